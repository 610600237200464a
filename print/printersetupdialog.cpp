// The report set-up dialog's construction: its two columns of controls and their connections.
#include "print/printersetupdialog.h"

#include "app/screenfit.h"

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

#include "datafiles/miscutils.h"
#include "print/printersetupdialog_internal.h"
#include "report/wordoperation.h"

using namespace PrinterSetupDialogInternal;

namespace
{

// A font box's index i stands for size i + 8: index 0 is "8" and the last one, 18, is 18 + 8 = 26.
// The title, body and scale boxes share the same item list, so a change here moves the range of
// all three.
constexpr int kFontSizeCount = 19; // items "8" to "26"
// The highest choice for columns per page. The items run from 1, so index 0 means one column and
// index 9 means ten.
constexpr int kMaxCols = 10;

// Sets a size policy, keeping the widget's own height-for-width flag.
void setPolicy(QWidget *widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    // A newly built policy has the height-for-width flag cleared. The flag is therefore copied
    // from the widget's present policy before that policy is replaced; without the copy, a widget
    // whose height depends on its width would lose that behaviour.
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

// Hands back the same pointer with its own type, so that creating, naming and storing a control
// fit in one expression. The names are more than labels: initConnections has Qt find the controls
// by them, so a name has to match the middle part of its on_..._signal slot.
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

// Builds the whole form first, then connects it, then creates the layout checker. setupUi gives
// the combo and spin boxes their first values while nothing is connected, so building the form
// calls none of the slots that store settings. The real values arrive later, through setShareData
// or the showing of the dialog.
PrinterSetupDialog::PrinterSetupDialog(QWidget *parent) : QDialog(parent)
{
    initDialog();
    // A child of the dialog, so Qt deletes it with the dialog. The pointer is null until this
    // line, so nothing that runs inside initDialog may use it.
    m_layoutCheck = new WordOperation(this);
}

PrinterSetupDialog::~PrinterSetupDialog()
{
    // Gives up the dialog's share of the record; the record itself lives on while another holder
    // keeps a share. This happens before the base class deletes the child controls.
    m_fileHeader.reset();
}

void PrinterSetupDialog::initDialog()
{
    // The order is fixed: initConnections looks controls up by name and passes the member pointers
    // to connect, and both exist only once setupUi has run.
    setupUi();
    initConnections();
}

void PrinterSetupDialog::setupUi()
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(tr("打印输出设置"));
    resize(MiscUtils::getScaledSize(800, false), MiscUtils::getScaledSize(500, false));
    // Clears just the "?" title-bar button and keeps the other flags. Changing window flags hides
    // a widget that is already visible, so this belongs here, before the first showing.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Constructed on the dialog, the layout becomes the dialog's own. It stays empty until both
    // columns have been built below.
    hLayoutMain = named(new QHBoxLayout(this), "hLayoutMain");
    hLayoutMain->setSpacing(2);
    hLayoutMain->setContentsMargins(2, 2, 2, 2);

    // These two calls create widgetPage, groupBoxImage and widgetImageOptions, which the rest of
    // this method places and makes scrollable. The page column goes on the left, the image group
    // on the right.
    setupPageColumn();
    setupImageGroup();

    hLayoutMain->addWidget(widgetPage);
    hLayoutMain->addWidget(groupBoxImage);
    // On a laptop's screen the page settings and the output options scroll; the buttons (退出 among them) stay in
    // view under them.
    ScreenFit::scrollBody(widgetPage);
    ScreenFit::scrollBody(widgetImageOptions);
}

// Fills the left column from top to bottom: the table of custom parameters, the page settings
// group and the column notice. Each settings group is a child of groupBoxPageSetup and joins
// vLayoutPageSetup in the order in which it appears on screen.
void PrinterSetupDialog::setupPageColumn()
{
    QStringList fontSizes;
    for (int i = 0; i < kFontSizeCount; ++i)
        fontSizes << tr(qPrintable(QString::number(i + 8)));

    widgetPage = named(new QWidget(this), "widgetPage");
    vLayoutPage = named(new QVBoxLayout(widgetPage), "vLayoutPage");

    groupBoxOutPut = named(new QGroupBox(widgetPage), "groupBoxOutPut");
    groupBoxOutPut->setTitle(tr("自定义输出工程参数"));
    // Fixed vertically, the table's group keeps its preferred height and leaves spare height to
    // the rest of the column.
    setPolicy(groupBoxOutPut, QSizePolicy::Preferred, QSizePolicy::Fixed);
    gridLayoutOutPut = named(new QGridLayout(groupBoxOutPut), "gridLayoutOutPut");
    gridLayoutOutPut->setHorizontalSpacing(2);
    gridLayoutOutPut->setVerticalSpacing(6);
    gridLayoutOutPut->setContentsMargins(2, 2, 2, 2);
    tableWidgetCustomParams = named(new QTableWidget(groupBoxOutPut), "tableWidgetCustomParams");
    tableWidgetCustomParams->setColumnCount(2);
    tableWidgetCustomParams->setRowCount(0);
    tableWidgetCustomParams->setHorizontalHeaderLabels({tr("自定义标题"), tr("自定义内容")});
    // Both columns share the table's width equally and follow it when it changes; in this mode the
    // user can't drag them to another width.
    tableWidgetCustomParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidgetCustomParams->setFrameShape(QFrame::StyledPanel);
    tableWidgetCustomParams->setFrameShadow(QFrame::Sunken);
    // Tab goes on to the next control instead of walking the cells for ever; the arrows move between the cells
    // and F2, typing or a double-click edit one.
    tableWidgetCustomParams->setTabKeyNavigation(false);
    gridLayoutOutPut->addWidget(tableWidgetCustomParams, 0, 0);
    vLayoutPage->addWidget(groupBoxOutPut);

    groupBoxPageSetup = named(new QGroupBox(widgetPage), "groupBoxPageSetup");
    groupBoxPageSetup->setTitle(tr("页面设置"));
    vLayoutPageSetup = named(new QVBoxLayout(groupBoxPageSetup), "vLayoutPageSetup");
    vLayoutPage->addWidget(groupBoxPageSetup);

    // Said in the dialog where the columns are chosen, before any page is drawn; the page column has the
    // width for the whole sentence.
    labelColsNotice = named(new QLabel(widgetPage), "labelColsNotice");
    labelColsNotice->setWordWrap(true);
    labelColsNotice->setStyleSheet(QStringLiteral("color: #b00000;"));
    // A hidden widget takes no room in the layout, so the column closes up until
    // updateColumnsNotice has something to say.
    labelColsNotice->setVisible(false);
    vLayoutPage->addWidget(labelColsNotice);

    // Title.
    groupBoxTitle = named(new QGroupBox(groupBoxPageSetup), "groupBoxTitle");
    groupBoxTitle->setTitle(tr("标题"));
    hLayoutTitle = named(new QHBoxLayout(groupBoxTitle), "hLayoutTitle");
    labelTitleText = named(new QLabel(tr("内容："), groupBoxTitle), "labelTitleText");
    lEditTitleText = named(new QLineEdit(groupBoxTitle), "lEditTitleText");
    labelTitleTextFoneSize = named(new QLabel(tr("字体大小："), groupBoxTitle), "labelTitleTextFoneSize");
    cBoxTitleTextFontSize = named(new QComboBox(groupBoxTitle), "cBoxTitleTextFontSize");
    // Adding the first item to an empty combo box moves its index from -1 to 0 and emits
    // currentIndexChanged. With the connections not yet made, that change reaches no slot; filling
    // the box after initConnections would pass index 0 on as if the user had picked it.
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
    // The class declares no slot for this box or for the text field beside it, so the one is
    // hidden and the other disabled. The scale group below is treated the same way.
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
    // Hiding the group hides everything in it, so the controls below need no hiding of their own.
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
    // A spacer item is not a QObject and has no parent; the layout takes ownership of it here and
    // deletes it.
    hLayoutPageNum->addItem(hSpacerPageNum);
    vLayoutPageSetup->addWidget(groupBoxPageNum);

    // Mileage labels of the 3D cylinder pictures.
    groupBoxCylinderSetup = named(new QGroupBox(groupBoxPageSetup), "groupBoxCylinderSetup");
    groupBoxCylinderSetup->setTitle(tr("3D柱状图设置"));
    hLayoutCylinderSetup = named(new QHBoxLayout(groupBoxCylinderSetup), "hLayoutCylinderSetup");
    labelCylinderMileage = named(new QLabel(tr("里程格式"), groupBoxCylinderSetup), "labelCylinderMileage");
    cBoxCylinderMileage = named(new QComboBox(groupBoxCylinderSetup), "cBoxCylinderMileage");
    // The slot for this box receives the index, 0 for increasing and 1 for decreasing mileage, so
    // the order of the items carries meaning.
    cBoxCylinderMileage->addItems({tr("递增"), tr("递减")});
    labelCylinderMileagePrefix =
        named(new QLabel(tr("里程前缀："), groupBoxCylinderSetup), "labelCylinderMileagePrefix");
    lEditCylinderMileagePrefix = named(new QLineEdit(groupBoxCylinderSetup), "lEditCylinderMileagePrefix");
    // The casts give the list a single element type; a braced list of label, combo box and line
    // edit pointers would not compile in this loop. The list's order is also the order on screen,
    // from left to right.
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
    // The label and spin box pointers are taken by reference so that the new controls end up in
    // the class members. Taken by value, they would leave the members null, and initConnections
    // would then have no spin boxes to connect.
    auto addMargin = [this](QLabel *&label, const char *labelName, const QString &text, QSpinBox *&spin,
                            const char *spinName) {
        label = named(new QLabel(text, groupBoxPageMargin), labelName);
        spin = named(new QSpinBox(groupBoxPageMargin), spinName);
        // setValue clamps to this range, so a margin of 120 set later would show as 100. The range
        // therefore comes before the starting value of 20.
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

// Splits the right column in two: the options go into a grid on widgetImageOptions, and the
// buttons go straight into the group's own layout under it, which keeps them outside the part that
// scrolls. The options are created with groupBoxImage as parent, but adding them to the grid moves
// them to widgetImageOptions. The lookup by name still finds them, because it searches children at
// every depth.
void PrinterSetupDialog::setupImageGroup()
{
    groupBoxImage = named(new QGroupBox(this), "groupBoxImage");
    groupBoxImage->setTitle(tr("图像段设置"));
    groupBoxImage->setMinimumWidth(200);
    vLayoutImage = named(new QVBoxLayout(groupBoxImage), "vLayoutImage");
    widgetImageOptions = named(new QWidget(groupBoxImage), "widgetImageOptions");
    vLayoutImage->addWidget(widgetImageOptions);
    gridLayoutImage = named(new QGridLayout(widgetImageOptions), "gridLayoutImage");
    gridLayoutImage->setContentsMargins(0, 0, 0, 0);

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
    // These share row 0 with the output mode controls. That works because they are hidden; to show
    // them, give them a row of their own, or the two pairs will be drawn on top of each other.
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
    // One item per entry of kSectionLengths, in the same order, so the box's index is also the
    // index into that table. The text has one decimal: a length of 2 reads "2.0m".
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
    // Shares its cell with checkBoxCylinder3D, so only one of the two can be visible at a time.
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
    // Also one of the boxes that refresh the column notice, since it bears on how many columns a
    // page gets.
    checkBoxAutoMargin = named(new QCheckBox(tr("列数优先"), groupBoxImage), "checkBoxAutoMargin");
    gridLayoutImage->addWidget(checkBoxAutoMargin, 12, 0);
    checkBoxGapInfo = named(new QCheckBox(tr("输出裂隙分布"), groupBoxImage), "checkBoxGapInfo");
    gridLayoutImage->addWidget(checkBoxGapInfo, 13, 0);

    vSpacerImage = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // The expanding spacer below the last option takes up the spare height, so the rows above stay
    // together at the top. The grid owns it from here on.
    gridLayoutImage->addItem(vSpacerImage, 15, 0);

    // Creates one button, stores it in the member passed by reference and appends it below the
    // options, so the calls that follow set the order from top to bottom. Each name has to match
    // an on_<name>_clicked slot.
    auto addButton = [this](QPushButton *&button, const char *name, const QString &text) {
        button = named(new QPushButton(text, groupBoxImage), name);
        // Every button starts an output or opens another dialog: Enter in a text field only ends the typing.
        button->setAutoDefault(false);
        button->setMinimumSize(0, 40);
        // The fixed height keeps the buttons from stretching, so extra height in the group goes to
        // the options above them.
        setPolicy(button, QSizePolicy::Minimum, QSizePolicy::Fixed);
        vLayoutImage->addWidget(button);
    };
    addButton(btnProjectInfo, "btnProjectInfo", tr("工程信息"));
    addButton(btnExport2Word, "btnExport2Word", tr("打印到word"));
    addButton(btnExport2Image, "btnExport2Image", tr("打印到图片"));
    addButton(btnPrintPreview, "btnPrintPreview", tr("打印预览"));
    addButton(btnPrint, "btnPrint", tr("打印"));
    addButton(btnExit, "btnExit", tr("退出"));
}

void PrinterSetupDialog::initConnections()
{
    // Connects every slot named on_<object name>_<signal> to the child of that name, such as
    // on_cBoxCols_currentIndexChanged to cBoxCols. The matching happens at run time, so a misspelt
    // or renamed control still compiles and only gives a warning. Don't connect these slots by
    // hand as well, or they would run twice per change.
    QMetaObject::connectSlotsByName(this);
    // The slots from here on don't follow the naming pattern and need explicit connections.
    // cellChanged is also emitted when code alters an item, so filling the table calls
    // onCellChanged too.
    connect(tableWidgetCustomParams, &QTableWidget::cellChanged, this, &PrinterSetupDialog::onCellChanged);
    // Emitted on Enter or when the field loses focus, not at each keystroke.
    connect(lEditTitleText, &QLineEdit::editingFinished, this, &PrinterSetupDialog::onCustomTextEditingFinished);
    // All four margins share one slot, whose argument is the new value without saying which margin
    // it belongs to.
    for (QSpinBox *spin : {spinBoxLeftMargin, spinBoxRightMargin, spinBoxTopMargin, spinBoxBottomMargin})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &PrinterSetupDialog::onContentMarginChanged);

    // What the page layout depends on; connected after the slots that store the values, so the notice
    // is worked out from the new settings.
    for (QComboBox *box : {cBoxTitleTextFontSize, cBoxContentFontSize, cBoxScalerTextFontSize, cBoxOutputMode, cBoxRows,
                           cBoxCols, cBoxSectionLen})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &PrinterSetupDialog::updateColumnsNotice);
    // Only some of the check boxes are listed, those the column count depends on. An option that
    // comes to affect the page layout has to be added here, or the notice will go stale when it is
    // switched.
    for (QCheckBox *box : {checkBoxScaler, checkBoxElevation, checkBoxRockInfo, checkBoxAutoMargin, checkBoxTitleText})
        connect(box, &QCheckBox::stateChanged, this, &PrinterSetupDialog::updateColumnsNotice);
    // A second connection for each margin. Qt calls slots in the order they were connected, so a
    // change from 20 to 25 runs onContentMarginChanged first and updateColumnsNotice after it.
    for (QSpinBox *spin : {spinBoxLeftMargin, spinBoxRightMargin, spinBoxTopMargin, spinBoxBottomMargin})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &PrinterSetupDialog::updateColumnsNotice);
}
