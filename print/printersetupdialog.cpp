#include "print/printersetupdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"

namespace
{

// Section lengths (m) offered by the section-length combo box, in item order.
constexpr double kSectionLengths[] = {0.5, 1.0, 1.5, 2.0,  2.5,  3.0,  3.5,  4.0,  5.0,
                                      6.0, 7.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0};
constexpr int kSectionLengthCount = int(sizeof(kSectionLengths) / sizeof(kSectionLengths[0]));

constexpr int kFontSizeCount = 19; // items "8" to "26"
constexpr int kMaxCols = 10;
constexpr double kDepthNotSet = -100.0;

// Depths and section lengths are equal in the framework's fuzzy sense, shifted by 1 so that 0 compares too.
bool sameValue(double a, double b)
{
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

bool isChecked(int state)
{
    return state == Qt::Checked;
}

// A depth field's number; text that is no finite number counts as 0.
double depthFieldValue(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString depthText(double depth)
{
    return QString::number(depth, 'f', 2);
}

// Sets a size policy, keeping the widget's own height-for-width flag.
void setPolicy(QWidget *widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

PrinterSetupDialog::PrinterSetupDialog(QWidget *parent) : QDialog(parent)
{
    initDialog();
}

PrinterSetupDialog::~PrinterSetupDialog()
{
    m_fileHeader.reset();
}

void PrinterSetupDialog::initDialog()
{
    setupUi();
    initConnections();
}

void PrinterSetupDialog::setupUi()
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(tr("打印输出设置"));
    resize(MiscUtils::getScaledSize(800, false), MiscUtils::getScaledSize(500, false));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    hLayoutMain = named(new QHBoxLayout(this), "hLayoutMain");
    hLayoutMain->setSpacing(2);
    hLayoutMain->setContentsMargins(2, 2, 2, 2);

    setupPageColumn();
    setupImageGroup();

    hLayoutMain->addWidget(widgetPage);
    hLayoutMain->addWidget(groupBoxImage);
}

void PrinterSetupDialog::setupPageColumn()
{
    QStringList fontSizes;
    for (int i = 0; i < kFontSizeCount; ++i)
        fontSizes << tr(qPrintable(QString::number(i + 8)));

    widgetPage = named(new QWidget(this), "widgetPage");
    vLayoutPage = named(new QVBoxLayout(widgetPage), "vLayoutPage");

    groupBoxOutPut = named(new QGroupBox(widgetPage), "groupBoxOutPut");
    groupBoxOutPut->setTitle(tr("自定义输出工程参数"));
    setPolicy(groupBoxOutPut, QSizePolicy::Preferred, QSizePolicy::Fixed);
    gridLayoutOutPut = named(new QGridLayout(groupBoxOutPut), "gridLayoutOutPut");
    gridLayoutOutPut->setHorizontalSpacing(2);
    gridLayoutOutPut->setVerticalSpacing(6);
    gridLayoutOutPut->setContentsMargins(2, 2, 2, 2);
    tableWidgetCustomParams = named(new QTableWidget(groupBoxOutPut), "tableWidgetCustomParams");
    tableWidgetCustomParams->setColumnCount(2);
    tableWidgetCustomParams->setRowCount(0);
    tableWidgetCustomParams->setHorizontalHeaderLabels({tr("自定义标题"), tr("自定义内容")});
    tableWidgetCustomParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidgetCustomParams->setFrameShape(QFrame::StyledPanel);
    tableWidgetCustomParams->setFrameShadow(QFrame::Sunken);
    gridLayoutOutPut->addWidget(tableWidgetCustomParams, 0, 0);
    vLayoutPage->addWidget(groupBoxOutPut);

    groupBoxPageSetup = named(new QGroupBox(widgetPage), "groupBoxPageSetup");
    groupBoxPageSetup->setTitle(tr("页面设置"));
    vLayoutPageSetup = named(new QVBoxLayout(groupBoxPageSetup), "vLayoutPageSetup");
    vLayoutPage->addWidget(groupBoxPageSetup);

    // Title.
    groupBoxTitle = named(new QGroupBox(groupBoxPageSetup), "groupBoxTitle");
    groupBoxTitle->setTitle(tr("标题"));
    hLayoutTitle = named(new QHBoxLayout(groupBoxTitle), "hLayoutTitle");
    labelTitleText = named(new QLabel(tr("内容："), groupBoxTitle), "labelTitleText");
    lEditTitleText = named(new QLineEdit(groupBoxTitle), "lEditTitleText");
    labelTitleTextFoneSize = named(new QLabel(tr("字体大小："), groupBoxTitle), "labelTitleTextFoneSize");
    cBoxTitleTextFontSize = named(new QComboBox(groupBoxTitle), "cBoxTitleTextFontSize");
    cBoxTitleTextFontSize->addItems(fontSizes);
    checkBoxTitleText = named(new QCheckBox(tr("打印标题"), groupBoxTitle), "checkBoxTitleText");
    hLayoutTitle->addWidget(labelTitleText);
    hLayoutTitle->addWidget(lEditTitleText);
    hLayoutTitle->addWidget(labelTitleTextFoneSize);
    hLayoutTitle->addWidget(cBoxTitleTextFontSize);
    hLayoutTitle->addWidget(checkBoxTitleText);
    vLayoutPageSetup->addWidget(groupBoxTitle);

    // Body text: only its font size is a setting.
    groupBoxContent = named(new QGroupBox(groupBoxPageSetup), "groupBoxContent");
    groupBoxContent->setTitle(tr("正文"));
    hLayoutContent = named(new QHBoxLayout(groupBoxContent), "hLayoutContent");
    labelContentText = named(new QLabel(tr("内容："), groupBoxContent), "labelContentText");
    labelContentText->setEnabled(false);
    lEditContentText = named(new QLineEdit(groupBoxContent), "lEditContentText");
    lEditContentText->setEnabled(false);
    labelContentFontSize = named(new QLabel(tr("字体大小："), groupBoxContent), "labelContentFontSize");
    cBoxContentFontSize = named(new QComboBox(groupBoxContent), "cBoxContentFontSize");
    cBoxContentFontSize->addItems(fontSizes);
    checkBoxContent = named(new QCheckBox(tr("打印内容"), groupBoxContent), "checkBoxContent");
    checkBoxContent->setVisible(false);
    hLayoutContent->addWidget(labelContentText);
    hLayoutContent->addWidget(lEditContentText);
    hLayoutContent->addWidget(labelContentFontSize);
    hLayoutContent->addWidget(cBoxContentFontSize);
    hLayoutContent->addWidget(checkBoxContent);
    vLayoutPageSetup->addWidget(groupBoxContent);

    // Scale text: only its font size is a setting.
    groupBoxScaler = named(new QGroupBox(groupBoxPageSetup), "groupBoxScaler");
    groupBoxScaler->setTitle(tr("刻度"));
    hLayoutScaler = named(new QHBoxLayout(groupBoxScaler), "hLayoutScaler");
    labelScalerText = named(new QLabel(tr("内容："), groupBoxScaler), "labelScalerText");
    labelScalerText->setEnabled(false);
    lEditScalerText = named(new QLineEdit(groupBoxScaler), "lEditScalerText");
    lEditScalerText->setEnabled(false);
    labelScalerTextFontSize = named(new QLabel(tr("字体大小："), groupBoxScaler), "labelScalerTextFontSize");
    cBoxScalerTextFontSize = named(new QComboBox(groupBoxScaler), "cBoxScalerTextFontSize");
    cBoxScalerTextFontSize->addItems(fontSizes);
    checkBoxScalerText = named(new QCheckBox(tr("打印刻度"), groupBoxScaler), "checkBoxScalerText");
    checkBoxScalerText->setVisible(false);
    hLayoutScaler->addWidget(labelScalerText);
    hLayoutScaler->addWidget(lEditScalerText);
    hLayoutScaler->addWidget(labelScalerTextFontSize);
    hLayoutScaler->addWidget(cBoxScalerTextFontSize);
    hLayoutScaler->addWidget(checkBoxScalerText);
    vLayoutPageSetup->addWidget(groupBoxScaler);

    // Page numbers: not offered.
    groupBoxPageNum = named(new QGroupBox(groupBoxPageSetup), "groupBoxPageNum");
    groupBoxPageNum->setTitle(tr("页码"));
    groupBoxPageNum->setEnabled(false);
    groupBoxPageNum->setVisible(false);
    hLayoutPageNum = named(new QHBoxLayout(groupBoxPageNum), "hLayoutPageNum");
    labelPageNumStyle = named(new QLabel(tr("样式"), groupBoxPageNum), "labelPageNumStyle");
    cBoxPageNumStyle = named(new QComboBox(groupBoxPageNum), "cBoxPageNumStyle");
    cBoxPageNumStyle->addItems({tr("1"), tr("-1-"), tr("第 1 页"), tr("第 1 页 共 1 页")});
    checkBoxPageNum = named(new QCheckBox(tr("打印页码"), groupBoxPageNum), "checkBoxPageNum");
    hSpacerPageNum = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    hLayoutPageNum->addWidget(labelPageNumStyle);
    hLayoutPageNum->addWidget(cBoxPageNumStyle);
    hLayoutPageNum->addWidget(checkBoxPageNum);
    hLayoutPageNum->addItem(hSpacerPageNum);
    vLayoutPageSetup->addWidget(groupBoxPageNum);

    // Mileage labels of the 3D cylinder pictures.
    groupBoxCylinderSetup = named(new QGroupBox(groupBoxPageSetup), "groupBoxCylinderSetup");
    groupBoxCylinderSetup->setTitle(tr("3D柱状图设置"));
    hLayoutCylinderSetup = named(new QHBoxLayout(groupBoxCylinderSetup), "hLayoutCylinderSetup");
    labelCylinderMileage = named(new QLabel(tr("里程格式"), groupBoxCylinderSetup), "labelCylinderMileage");
    cBoxCylinderMileage = named(new QComboBox(groupBoxCylinderSetup), "cBoxCylinderMileage");
    cBoxCylinderMileage->addItems({tr("递增"), tr("递减")});
    labelCylinderMileagePrefix =
        named(new QLabel(tr("里程前缀："), groupBoxCylinderSetup), "labelCylinderMileagePrefix");
    lEditCylinderMileagePrefix = named(new QLineEdit(groupBoxCylinderSetup), "lEditCylinderMileagePrefix");
    for (QWidget *w :
         {static_cast<QWidget *>(labelCylinderMileage), static_cast<QWidget *>(cBoxCylinderMileage),
          static_cast<QWidget *>(labelCylinderMileagePrefix), static_cast<QWidget *>(lEditCylinderMileagePrefix)}) {
        setPolicy(w, QSizePolicy::Preferred, QSizePolicy::Fixed);
        hLayoutCylinderSetup->addWidget(w);
    }
    vLayoutPageSetup->addWidget(groupBoxCylinderSetup);

    // Page margins, mm.
    groupBoxPageMargin = named(new QGroupBox(groupBoxPageSetup), "groupBoxPageMargin");
    groupBoxPageMargin->setTitle(tr("页边距"));
    hLayoutPageMargin = named(new QHBoxLayout(groupBoxPageMargin), "hLayoutPageMargin");
    auto addMargin = [this](QLabel *&label, const char *labelName, const QString &text, QSpinBox *&spin,
                            const char *spinName) {
        label = named(new QLabel(text, groupBoxPageMargin), labelName);
        spin = named(new QSpinBox(groupBoxPageMargin), spinName);
        spin->setRange(0, 100);
        spin->setSingleStep(1);
        spin->setValue(20);
        hLayoutPageMargin->addWidget(label);
        hLayoutPageMargin->addWidget(spin);
    };
    addMargin(labelLeftMargin, "labelLeftMargin", tr("左边距："), spinBoxLeftMargin, "spinBoxLeftMargin");
    addMargin(labelRightMargin, "labelRightMargin", tr("右边距："), spinBoxRightMargin, "spinBoxRightMargin");
    addMargin(labelTopMargin, "labelTopMargin", tr("上边距："), spinBoxTopMargin, "spinBoxTopMargin");
    addMargin(labelBottomMargin, "labelBottomMargin", tr("下边距："), spinBoxBottomMargin, "spinBoxBottomMargin");
    vLayoutPageSetup->addWidget(groupBoxPageMargin);
}

void PrinterSetupDialog::setupImageGroup()
{
    groupBoxImage = named(new QGroupBox(this), "groupBoxImage");
    groupBoxImage->setTitle(tr("图像段设置"));
    groupBoxImage->setMinimumWidth(200);
    gridLayoutImage = named(new QGridLayout(groupBoxImage), "gridLayoutImage");

    labelOutputMode = named(new QLabel(tr("输出模式："), groupBoxImage), "labelOutputMode");
    cBoxOutputMode = named(new QComboBox(groupBoxImage), "cBoxOutputMode");
    cBoxOutputMode->addItems({tr("一般模式"), tr("仅展开图")});
    gridLayoutImage->addWidget(labelOutputMode, 0, 0);
    gridLayoutImage->addWidget(cBoxOutputMode, 0, 1);

    // One row per page is all the pages lay out; the row count stays a hidden setting.
    labelRows = named(new QLabel(tr("每页行数："), groupBoxImage), "labelRows");
    labelRows->setVisible(false);
    cBoxRows = named(new QComboBox(groupBoxImage), "cBoxRows");
    cBoxRows->addItem(tr("1"));
    cBoxRows->setVisible(false);
    gridLayoutImage->addWidget(labelRows, 0, 0);
    gridLayoutImage->addWidget(cBoxRows, 0, 1);

    labelCols = named(new QLabel(tr("每页列数："), groupBoxImage), "labelCols");
    cBoxCols = named(new QComboBox(groupBoxImage), "cBoxCols");
    for (int i = 1; i <= kMaxCols; ++i)
        cBoxCols->addItem(tr(qPrintable(QString::number(i))));
    gridLayoutImage->addWidget(labelCols, 1, 0);
    gridLayoutImage->addWidget(cBoxCols, 1, 1);

    labelSectionLen = named(new QLabel(tr("每段长度："), groupBoxImage), "labelSectionLen");
    cBoxSectionLen = named(new QComboBox(groupBoxImage), "cBoxSectionLen");
    for (double len : kSectionLengths)
        cBoxSectionLen->addItem(tr(qPrintable(QString::number(len, 'f', 1) + QLatin1Char('m'))));
    gridLayoutImage->addWidget(labelSectionLen, 2, 0);
    gridLayoutImage->addWidget(cBoxSectionLen, 2, 1);

    labelStartDepth = named(new QLabel(tr("起始深度(m)："), groupBoxImage), "labelStartDepth");
    lEditStartDepth = named(new QLineEdit(groupBoxImage), "lEditStartDepth");
    gridLayoutImage->addWidget(labelStartDepth, 3, 0);
    gridLayoutImage->addWidget(lEditStartDepth, 3, 1);
    labelStopDepth = named(new QLabel(tr("结束深度(m)："), groupBoxImage), "labelStartDepth");
    lEditStopDepth = named(new QLineEdit(groupBoxImage), "lEditStopDepth");
    gridLayoutImage->addWidget(labelStopDepth, 4, 0);
    gridLayoutImage->addWidget(lEditStopDepth, 4, 1);

    checkBoxScaler = named(new QCheckBox(tr("输出比例尺"), groupBoxImage), "checkBoxScaler");
    checkBoxDepthScale = named(new QCheckBox(tr("输出深度刻度"), groupBoxImage), "checkBoxDepthScale");
    gridLayoutImage->addWidget(checkBoxScaler, 5, 0);
    gridLayoutImage->addWidget(checkBoxDepthScale, 5, 1);

    checkBoxElevation = named(new QCheckBox(tr("输出高程标尺"), groupBoxImage), "checkBoxElevation");
    checkBoxCylinderSingle = named(new QCheckBox(tr("输出独立3D图片"), groupBoxImage), "checkBoxCylinderSingle");
    checkBoxCylinderSingle->setVisible(false);
    checkBoxCylinder3D = named(new QCheckBox(tr("输出3D柱状图"), groupBoxImage), "checkBoxCylinder3D");
    gridLayoutImage->addWidget(checkBoxElevation, 6, 0);
    gridLayoutImage->addWidget(checkBoxCylinderSingle, 6, 1);
    gridLayoutImage->addWidget(checkBoxCylinder3D, 6, 1);

    checkBoxElevationVal = named(new QCheckBox(tr("输出高程刻度"), groupBoxImage), "checkBoxElevationVal");
    checkBoxFisher = named(new QCheckBox(tr("输出几何分析图"), groupBoxImage), "checkBoxFisher");
    gridLayoutImage->addWidget(checkBoxElevationVal, 7, 0);
    gridLayoutImage->addWidget(checkBoxFisher, 7, 1);

    checkBoxRockInfo = named(new QCheckBox(tr("输出岩性描述信息"), groupBoxImage), "checkBoxRockInfo");
    gridLayoutImage->addWidget(checkBoxRockInfo, 8, 0);
    checkBoxRockMark = named(new QCheckBox(tr("输出岩性标记"), groupBoxImage), "checkBoxRockMark");
    gridLayoutImage->addWidget(checkBoxRockMark, 9, 0);
    checkBoxRockMarkNo = named(new QCheckBox(tr("输出岩性标记序号"), groupBoxImage), "checkBoxRockMarkNo");
    gridLayoutImage->addWidget(checkBoxRockMarkNo, 10, 0);
    checkBoxVarRadium = named(new QCheckBox(tr("输出可变孔径"), groupBoxImage), "checkBoxVarRadium");
    gridLayoutImage->addWidget(checkBoxVarRadium, 11, 0);
    checkBoxAutoMargin = named(new QCheckBox(tr("列数优先"), groupBoxImage), "checkBoxAutoMargin");
    gridLayoutImage->addWidget(checkBoxAutoMargin, 12, 0);
    checkBoxGapInfo = named(new QCheckBox(tr("输出裂隙分布"), groupBoxImage), "checkBoxGapInfo");
    gridLayoutImage->addWidget(checkBoxGapInfo, 13, 0);

    vSpacerImage = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayoutImage->addItem(vSpacerImage, 15, 0);

    auto addButton = [this](QPushButton *&button, const char *name, const QString &text, int row) {
        button = named(new QPushButton(text, groupBoxImage), name);
        button->setMinimumSize(0, 40);
        setPolicy(button, QSizePolicy::Minimum, QSizePolicy::Preferred);
        // The first button shares its row with the spacer that takes the group's spare height: it sits
        // at the bottom of that row instead of growing with it.
        gridLayoutImage->addWidget(button, row, 0, 1, 2, row == 15 ? Qt::AlignBottom : Qt::Alignment());
    };
    addButton(btnProjectInfo, "btnProjectInfo", tr("工程信息"), 15);
    addButton(btnExport2Word, "btnExport2Word", tr("打印到word"), 16);
    addButton(btnExport2Image, "btnExport2Image", tr("打印到图片"), 17);
    addButton(btnPrintPreview, "btnPrintPreview", tr("打印预览"), 18);
    addButton(btnPrint, "btnPrint", tr("打印"), 19);
    addButton(btnExit, "btnExit", tr("退出"), 20);
}

void PrinterSetupDialog::initConnections()
{
    QMetaObject::connectSlotsByName(this);
    connect(tableWidgetCustomParams, &QTableWidget::cellChanged, this, &PrinterSetupDialog::onCellChanged);
    connect(lEditTitleText, &QLineEdit::editingFinished, this, &PrinterSetupDialog::onCustomTextEditingFinished);
    for (QSpinBox *spin : {spinBoxLeftMargin, spinBoxRightMargin, spinBoxTopMargin, spinBoxBottomMargin})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &PrinterSetupDialog::onContentMarginChanged);
}

void PrinterSetupDialog::setShareData(const QSharedPointer<FileHeader> &fileHeader)
{
    m_fileHeader = fileHeader;
    loadSettings();
}

void PrinterSetupDialog::loadSettings()
{
    // 1. The ten project parameters. Clearing the contents also clears the current cell, so the cell
    // slot ignores the items put in here.
    tableWidgetCustomParams->clearContents();
    tableWidgetCustomParams->setRowCount(FileHeaderExt::kParamCount);
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
        QString name;
        QString value;
        if (m_fileHeader) {
            name = LYNXheader::fieldText(m_fileHeader->headerExt.customParamName[i], FileHeaderExt::kTextSize);
            value = LYNXheader::fieldText(m_fileHeader->headerExt.customParamValue[i], FileHeaderExt::kTextSize);
        }
        tableWidgetCustomParams->setItem(i, 0, new QTableWidgetItem(name));
        tableWidgetCustomParams->setItem(i, 1, new QTableWidgetItem(value));
    }

    // 2. to 6. Fonts, title, margins, grid and section length. Each control's slot compares with the
    // stored value, so setting the stored value writes nothing.
    cBoxContentFontSize->setCurrentIndex(SystemConfig::getRecTextFontSize());
    checkBoxContent->setChecked(true);
    cBoxScalerTextFontSize->setCurrentIndex(SystemConfig::getRecHeaderFontSize());
    cBoxPageNumStyle->setCurrentIndex(-1);
    groupBoxPageNum->setEnabled(false);

    lEditTitleText->setText(SystemConfig::getRecTitleText());
    cBoxTitleTextFontSize->setCurrentIndex(SystemConfig::getRecTitleFontSize());

    spinBoxLeftMargin->setValue(SystemConfig::getRecPageLeftMargin());
    spinBoxRightMargin->setValue(SystemConfig::getRecPageRightMargin());
    spinBoxTopMargin->setValue(SystemConfig::getRecPageTopMargin());
    spinBoxBottomMargin->setValue(SystemConfig::getRecPageBottomMargin());

    cBoxRows->setCurrentIndex(SystemConfig::getRecImageRows() - 1);
    cBoxCols->setCurrentIndex(SystemConfig::getRecImageCols() - 1);

    const double sectionLen = SystemConfig::getRecSectionLen();
    for (int i = 0; i < kSectionLengthCount; ++i) {
        if (sameValue(kSectionLengths[i], sectionLen)) {
            cBoxSectionLen->setCurrentIndex(i);
            break;
        }
    }

    // 7. to 9. Depth range: an unset range takes the file's whole length.
    if (m_fileHeader) {
        const FileHeader *header = m_fileHeader.data();
        const double start = header->headerExt.dStartDepth;
        const double sign = header->lynxHeader.move_dir == 2 ? -1.0 : 1.0;
        const double end =
            start + sign * header->lynxHeader.total_pulses * MiscUtils::getQsiFilePulseStep(header) / 1000.0;
        qDebug("start_depth, stop_depth ... %f, %f", start, end);

        if (sameValue(SystemConfig::getRecStartDepth(), kDepthNotSet)) {
            SystemConfig::setRecStartDepth(start);
            lEditStartDepth->setText(depthText(start));
        } else {
            lEditStartDepth->setText(depthText(SystemConfig::getRecStartDepth()));
        }
        const double stop = SystemConfig::getRecStopDepth();
        if (sameValue(stop, kDepthNotSet) || sameValue(stop, SystemConfig::getRecStartDepth())) {
            SystemConfig::setRecStopDepth(end);
            lEditStopDepth->setText(depthText(end));
        } else {
            lEditStopDepth->setText(depthText(stop));
        }
    } else {
        lEditStartDepth->setText(depthText(SystemConfig::getRecStartDepth()));
        lEditStopDepth->setText(depthText(SystemConfig::getRecStopDepth()));
    }

    // 10. Check boxes.
    checkBoxRockInfo->setChecked(SystemConfig::getBlRecRockInfo());
    checkBoxRockMark->setChecked(SystemConfig::getBlRecRockMark());
    checkBoxRockMarkNo->setChecked(SystemConfig::getBlRecRockMarkNo());
    checkBoxElevation->setChecked(SystemConfig::getBlRecElevation());
    checkBoxCylinderSingle->setChecked(SystemConfig::getBlRecSingleCylinder());
    checkBoxCylinder3D->setChecked(SystemConfig::getBlRecCylinder3D());
    checkBoxFisher->setChecked(SystemConfig::getBlRecFisher());
    checkBoxElevationVal->setChecked(SystemConfig::getBlRecElevationVal());
    checkBoxScaler->setChecked(SystemConfig::getBlRecScaler());
    checkBoxAutoMargin->setChecked(SystemConfig::getBlRecAutoMargin());
    checkBoxGapInfo->setChecked(SystemConfig::getBlRecRockGapInfo());
    checkBoxVarRadium->setChecked(SystemConfig::getBlRecVarRadium());
    checkBoxDepthScale->setChecked(SystemConfig::getBlRecDepth());

    // 11. and 12. Output mode and the cylinder mileage.
    cBoxOutputMode->setCurrentIndex(SystemConfig::getRecImageOutputMode());
    checkBoxTitleText->setChecked(SystemConfig::getBlRecTitle());
    updateOutputModeControls(SystemConfig::getRecImageOutputMode());

    cBoxCylinderMileage->setCurrentIndex(SystemConfig::getMileageFormat());
    lEditCylinderMileagePrefix->setText(SystemConfig::getMileagePrefix());
}

void PrinterSetupDialog::updateOutputModeControls(int mode)
{
    const QList<QWidget *> modeControls = {labelCols,
                                           cBoxCols,
                                           checkBoxScaler,
                                           checkBoxElevation,
                                           checkBoxElevationVal,
                                           checkBoxRockInfo,
                                           checkBoxRockMark,
                                           checkBoxRockMarkNo,
                                           checkBoxVarRadium,
                                           checkBoxDepthScale,
                                           checkBoxCylinderSingle,
                                           checkBoxAutoMargin,
                                           checkBoxGapInfo,
                                           checkBoxTitleText,
                                           checkBoxCylinder3D,
                                           checkBoxFisher,
                                           cBoxCylinderMileage,
                                           lEditCylinderMileagePrefix};
    for (QWidget *w : modeControls)
        w->setEnabled(false);

    if (mode == 0) {
        for (QWidget *w : modeControls) {
            if (w != checkBoxCylinderSingle && w != cBoxCylinderMileage && w != lEditCylinderMileagePrefix)
                w->setEnabled(true);
        }
        // The mileage controls follow the 3D box only here, not when the box is toggled.
        if (checkBoxCylinder3D->isChecked()) {
            cBoxCylinderMileage->setEnabled(true);
            lEditCylinderMileagePrefix->setEnabled(true);
        }
    } else if (mode == 1) {
        checkBoxDepthScale->setEnabled(true);
        checkBoxCylinderSingle->setEnabled(true);
    }
}

// A combo box loaded with a stored value outside its items reports index -1; storing that would put
// 0 rows or columns (which the pages divide by) or a font index of -1 into the settings.

void PrinterSetupDialog::on_cBoxTitleTextFontSize_currentIndexChanged(int index)
{
    if (index < 0 || index == SystemConfig::getRecTitleFontSize())
        return;
    qDebug("标题栏字体改变");
    SystemConfig::setRecTitleFontSize(index);
}

void PrinterSetupDialog::on_cBoxContentFontSize_currentIndexChanged(int index)
{
    if (index < 0 || index == SystemConfig::getRecTextFontSize())
        return;
    qDebug("正文字体改变");
    SystemConfig::setRecTextFontSize(index);
}

void PrinterSetupDialog::on_cBoxScalerTextFontSize_currentIndexChanged(int index)
{
    if (index < 0 || index == SystemConfig::getRecHeaderFontSize())
        return;
    qDebug("刻度字体改变");
    SystemConfig::setRecHeaderFontSize(index);
}

void PrinterSetupDialog::on_cBoxOutputMode_currentIndexChanged(int index)
{
    if (index < 0 || index == SystemConfig::getRecImageOutputMode())
        return;
    qDebug("图片输出模式改变");
    SystemConfig::setRecImageOutputMode(index);
    updateOutputModeControls(index);
}

void PrinterSetupDialog::on_cBoxRows_currentIndexChanged(int index)
{
    if (index < 0 || index + 1 == SystemConfig::getRecImageRows())
        return;
    qDebug("打印行数改变");
    SystemConfig::setRecImageRows(index + 1);
}

void PrinterSetupDialog::on_cBoxCols_currentIndexChanged(int index)
{
    if (index < 0 || index + 1 == SystemConfig::getRecImageCols())
        return;
    qDebug("打印列数改变");
    SystemConfig::setRecImageCols(index + 1);
}

void PrinterSetupDialog::on_cBoxSectionLen_currentIndexChanged(int index)
{
    qDebug("index, sectionLen ... %d, %f", index, SystemConfig::getRecSectionLen());
    if (index >= 0 && index < kSectionLengthCount) {
        const double len = kSectionLengths[index];
        if (sameValue(len, SystemConfig::getRecSectionLen()))
            return;
        SystemConfig::setRecSectionLen(len);
    }
    qDebug("打印段长改变");
}

void PrinterSetupDialog::on_lEditStartDepth_editingFinished()
{
    double v = depthFieldValue(lEditStartDepth);
    const double stored = SystemConfig::getRecStartDepth();
    if (sameValue(v, stored))
        return;
    // Without a file there is no depth to check against or fall back to: keep what is stored.
    if (!m_fileHeader) {
        lEditStartDepth->setText(depthText(stored));
        return;
    }
    if (v >= SystemConfig::getRecStopDepth()) {
        v = m_fileHeader->headerExt.dStartDepth;
        lEditStartDepth->setText(depthText(v));
    }
    SystemConfig::setRecStartDepth(v);
}

void PrinterSetupDialog::on_lEditStopDepth_editingFinished()
{
    double v = depthFieldValue(lEditStopDepth);
    const double stored = SystemConfig::getRecStopDepth();
    if (sameValue(v, stored))
        return;
    if (!m_fileHeader) {
        lEditStopDepth->setText(depthText(stored));
        return;
    }
    if (SystemConfig::getRecStartDepth() >= v) {
        const FileHeader *header = m_fileHeader.data();
        v = header->headerExt.dStartDepth +
            MiscUtils::getQsiFilePulseStep(header) * header->lynxHeader.total_pulses / 1000.0;
        lEditStopDepth->setText(depthText(v));
    }
    SystemConfig::setRecStopDepth(v);
}

void PrinterSetupDialog::on_checkBoxScaler_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecScaler())
        return;
    qDebug("on_checkBoxScaler_stateChanged: state ... %d", state);
    SystemConfig::setBlRecScaler(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxDepthScale_stateChanged(int state)
{
    qDebug("blFlag, blRecDepth ... %d, %d", int(isChecked(state)), int(SystemConfig::getBlRecDepth()));
    if (isChecked(state) == SystemConfig::getBlRecDepth())
        return;
    qDebug("on_checkBoxDepthScale_stateChanged: state ... %d", state);
    SystemConfig::setBlRecDepth(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxElevation_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecElevation())
        return;
    qDebug("on_checkBoxElevation_stateChanged: state ... %d", state);
    SystemConfig::setBlRecElevation(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxCylinderSingle_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecSingleCylinder())
        return;
    qDebug("on_checkBoxCylinderSingle_stateChanged: state ... %d", state);
    SystemConfig::setBlRecSingleCylinder(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxCylinder3D_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecCylinder3D())
        return;
    qDebug("on_checkBoxCylinder3D_stateChanged: state ... %d", state);
    SystemConfig::setBlRecCylinder3D(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxFisher_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecFisher())
        return;
    qDebug("on_checkBoxFisher_stateChanged: state ... %d", state);
    SystemConfig::setBlRecFisher(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxElevationVal_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecElevationVal())
        return;
    qDebug("on_checkBoxElevationVal_stateChanged: state ... %d", state);
    SystemConfig::setBlRecElevationVal(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxRockInfo_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecRockInfo())
        return;
    qDebug("on_checkBoxRockInfo_stateChanged: state ... %d", state);
    SystemConfig::setBlRecRockInfo(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxRockMark_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecRockMark())
        return;
    qDebug("on_checkBoxRockMark_stateChanged: state ... %d", state);
    SystemConfig::setBlRecRockMark(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxRockMarkNo_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecRockMarkNo())
        return;
    qDebug("on_checkBoxRockMarkNo_stateChanged: state ... %d", state);
    SystemConfig::setBlRecRockMarkNo(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxVarRadium_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecVarRadium())
        return;
    qDebug("on_checkBoxVarRadium_stateChanged: state ... %d", state);
    SystemConfig::setBlRecVarRadium(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxAutoMargin_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecAutoMargin())
        return;
    qDebug("on_checkBoxAutoMargin_stateChanged: state ... %d", state);
    SystemConfig::setBlRecAutoMargin(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxGapInfo_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecRockGapInfo())
        return;
    qDebug("on_checkBoxGapInfo_stateChanged: state ... %d", state);
    SystemConfig::setBlRecRockGapInfo(isChecked(state));
}

void PrinterSetupDialog::on_checkBoxTitleText_stateChanged(int state)
{
    if (isChecked(state) == SystemConfig::getBlRecTitle())
        return;
    qDebug("on_checkBoxTitleText_stateChanged: state ... %d", state);
    SystemConfig::setBlRecTitle(isChecked(state));
}

void PrinterSetupDialog::onContentMarginChanged(int value)
{
    const QObject *from = sender();
    int (*getter)() = nullptr;
    void (*setter)(int) = nullptr;
    if (from == spinBoxLeftMargin) {
        getter = &SystemConfig::getRecPageLeftMargin;
        setter = &SystemConfig::setRecPageLeftMargin;
    } else if (from == spinBoxRightMargin) {
        getter = &SystemConfig::getRecPageRightMargin;
        setter = &SystemConfig::setRecPageRightMargin;
    } else if (from == spinBoxTopMargin) {
        getter = &SystemConfig::getRecPageTopMargin;
        setter = &SystemConfig::setRecPageTopMargin;
    } else if (from == spinBoxBottomMargin) {
        getter = &SystemConfig::getRecPageBottomMargin;
        setter = &SystemConfig::setRecPageBottomMargin;
    } else {
        return;
    }
    if (value == getter())
        return;
    qDebug("内容边距改变");
    setter(value);
}

void PrinterSetupDialog::on_cBoxCylinderMileage_currentIndexChanged(int index)
{
    if (index < 0 || index == SystemConfig::getMileageFormat())
        return;
    qDebug("里程格式改变");
    SystemConfig::setMileageFormat(index);
}

void PrinterSetupDialog::on_lEditCylinderMileagePrefix_editingFinished()
{
    const QString text = lEditCylinderMileagePrefix->text();
    if (text == SystemConfig::getMileagePrefix())
        return;
    qDebug("里程前缀编辑完成");
    SystemConfig::setMileagePrefix(text);
}

void PrinterSetupDialog::onCustomTextEditingFinished()
{
    if (sender() != lEditTitleText)
        return;
    // Rewritten on every Enter: the main window marks the open file as changed.
    SystemConfig::setRecTitleText(lEditTitleText->text());
    qDebug("用户自定义信息更改");
    emit printCustomTextChanged();
}

void PrinterSetupDialog::onCellChanged(int row, int column)
{
    if (!tableWidgetCustomParams->currentItem() || !m_fileHeader)
        return;
    if (row < 0 || row >= FileHeaderExt::kParamCount)
        return;
    const QTableWidgetItem *item = tableWidgetCustomParams->item(row, column);
    if (!item)
        return;
    FileHeaderExt &ext = m_fileHeader->headerExt;
    char *slot = column != 0 ? ext.customParamValue[row] : ext.customParamName[row];
    // At most the slot's 128 bytes; a longer text is cut there and carries no terminator.
    CompanionFile::setSlotText(slot, FileHeaderExt::kTextSize, item->data(Qt::EditRole).toString());
    qDebug("当双击修改了表格中的数据");
    emit printCustomTextChanged();
}

void PrinterSetupDialog::on_btnProjectInfo_clicked()
{
    emit projectInfoCilcked();
}

void PrinterSetupDialog::on_btnExport2Word_clicked()
{
    emit outputWordCilcked();
}

void PrinterSetupDialog::on_btnExport2Image_clicked()
{
    emit outputImageCilcked();
}

void PrinterSetupDialog::on_btnPrintPreview_clicked()
{
    emit printPreviewCilcked();
}

void PrinterSetupDialog::on_btnPrint_clicked()
{
    emit printCilcked();
}

void PrinterSetupDialog::on_btnExit_clicked()
{
    reject();
}
