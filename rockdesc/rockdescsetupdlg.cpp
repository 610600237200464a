/*
 * Edits the settings that govern how rock descriptions are shown and exported. setData() loads the
 * controls from the file header and SystemConfig, accept() keeps the dialog open while the
 * elevation is no number, and getData() compares the controls with the stored values and writes
 * the differences. The axis and the elevation belong to the file and raise its changed flag; the
 * other settings go to SystemConfig. In the lists the position of an entry is the number stored,
 * so the order of the entries is part of the meaning of a saved setting.
 */
#include "rockdesc/rockdescsetupdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/dialogkeys.h"
#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

namespace
{

// One example of each attitude notation (dip direction 56°, strike 34° off north, dip 23°), index = format.
const char *const kNotationExamples[] = {
    "56°, ∠23°",
    "N56°E, ∠23°",
    "NE56°, ∠23°",
    "倾向56°, 倾角23°",
    "倾向N56°E, 倾角23°",
    "倾向NE56°, 倾角23°",
    "走向N34°W，NE23°",
    "倾向56°, 走向34°, 倾角23",
    "倾向N56°E, 走向N34°W, 倾角23",
    "倾向NE56°, 走向NW34°, 倾角23",
    "N34°E, 56°NE, ∠23°(走向 + 倾向 + 倾角)",
    "56° ∠23°",
    "N56°E ∠23°",
    "NE56° ∠23°",
    "倾向56° 倾角23°",
    "倾向N56°E 倾角23°",
    "倾向NE56° 倾角23°",
    "走向N34°W NE23°",
    "倾向56° 走向34° 倾角23",
    "倾向N56°E 走向N34°W 倾角23",
    "倾向NE56° 走向NW34° 倾角23",
    "N34°E 56°NE ∠23°(走向 + 倾向 + 倾角)",
};

} // namespace

RockDescSetupDlg::RockDescSetupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RockDescDlg"));
    setWindowTitle(tr("岩性描述设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(400, false), MiscUtils::getScaledSize(290, false));
    // Creates the named widgets that connectSlotsByName() needs next; it ties the two toggled
    // slots to radioBtnDepth and radioBtnHigh by those names.
    setupUi();
    QMetaObject::connectSlotsByName(this);
}

RockDescSetupDlg::~RockDescSetupDlg() = default;

void RockDescSetupDlg::setupUi()
{
    auto label = [](QWidget *parent, const char *name, const QString &text) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // The position of an item becomes the stored setting. New items belong at the end: one put in
    // front would shift the meaning of values already saved.
    auto combo = [](QWidget *parent, const char *name, const QStringList &items) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    groupBoxDepth = new QGroupBox(tr("深度显示设置"), this);
    groupBoxDepth->setObjectName(QStringLiteral("groupBoxDepth"));
    gridLayout = new QGridLayout(groupBoxDepth);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Both radio buttons have groupBoxDepth as parent, which makes Qt treat them as one exclusive
    // pair. getData() counts on this and asks only radioBtnDepth.
    radioBtnDepth = new QRadioButton(tr("深度"), groupBoxDepth);
    radioBtnDepth->setObjectName(QStringLiteral("radioBtnDepth"));
    radioBtnHigh = new QRadioButton(tr("高程"), groupBoxDepth);
    radioBtnHigh->setObjectName(QStringLiteral("radioBtnHigh"));
    labelStartDepth = label(groupBoxDepth, "labelStartDepth", tr("起始深度："));
    lEditStartDepth = new QLineEdit(groupBoxDepth);
    lEditStartDepth->setObjectName(QStringLiteral("lEditStartDepth"));
    labelStartDepthUnit = label(groupBoxDepth, "labelStartDepthUnit", tr("米"));
    labelAbsHigh = label(groupBoxDepth, "labelAbsHigh", tr("孔口绝对高程："));
    lEditAbsHigh = new QLineEdit(groupBoxDepth);
    lEditAbsHigh->setObjectName(QStringLiteral("lEditAbsHigh"));
    labelAbsHighUnit = label(groupBoxDepth, "labelAbsHighUnit", tr("米"));
    for (QLineEdit *edit : {lEditStartDepth, lEditAbsHigh})
        edit->setFixedHeight(edit->sizeHint().height());
    gridLayout->addWidget(radioBtnDepth, 0, 0);
    gridLayout->addWidget(labelStartDepth, 0, 1);
    gridLayout->addWidget(lEditStartDepth, 0, 2);
    gridLayout->addWidget(labelStartDepthUnit, 0, 3);
    gridLayout->addWidget(radioBtnHigh, 1, 0);
    gridLayout->addWidget(labelAbsHigh, 1, 1);
    gridLayout->addWidget(lEditAbsHigh, 1, 2);
    gridLayout->addWidget(labelAbsHighUnit, 1, 3);
    verticalLayout->addWidget(groupBoxDepth);

    groupBoxCZDesc = new QGroupBox(tr("岩性描述设置"), this);
    groupBoxCZDesc->setObjectName(QStringLiteral("groupBoxCZDesc"));
    gridLayout_2 = new QGridLayout(groupBoxCZDesc);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    QStringList notations;
    // Entries n and n + 11 show the same notation, first with commas and then with blanks: 3 is
    // "倾向56°, 倾角23°" and 14 is "倾向56° 倾角23°". The signs and Chinese characters take several bytes
    // each, hence fromUtf8().
    for (const char *text : kNotationExamples)
        notations << QString::fromUtf8(text);
    labelCZDescMode = label(groupBoxCZDesc, "labelCZDescMode", tr("产状表述格式："));
    cBoxCZDescMode = combo(groupBoxCZDesc, "cBoxCZDescMode", notations);
    labelCZDispMode = label(groupBoxCZDesc, "labelCZDispMode", tr("角度显示方式："));
    // Stored as 0 for "全角" and 1 for "锐角".
    cBoxCZDispMode = combo(groupBoxCZDesc, "cBoxCZDispMode", {tr("全角"), tr("锐角")});
    labelRockDescMode = label(groupBoxCZDesc, "labelRockDescMode", tr("岩性导出格式："));
    // The higher number comes first: "V2.0" is stored as 0 and "V1.0" as 1.
    cBoxRockDescMode = combo(groupBoxCZDesc, "cBoxRockDescMode", {QStringLiteral("V2.0"), QStringLiteral("V1.0")});
    gridLayout_2->addWidget(labelCZDescMode, 0, 0);
    gridLayout_2->addWidget(cBoxCZDescMode, 0, 1);
    gridLayout_2->addWidget(labelCZDispMode, 1, 0);
    gridLayout_2->addWidget(cBoxCZDispMode, 1, 1);
    gridLayout_2->addWidget(labelRockDescMode, 2, 0);
    gridLayout_2->addWidget(cBoxRockDescMode, 2, 1);
    verticalLayout->addWidget(groupBoxCZDesc);

    groupBoxDecimalLen = new QGroupBox(tr("显示数字设置"), this);
    groupBoxDecimalLen->setObjectName(QStringLiteral("groupBoxDecimalLen"));
    gridLayout_3 = new QGridLayout(groupBoxDecimalLen);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    // Here position and text agree, so the index can be stored directly as the number of decimals:
    // choosing "2" stores 2.
    const QStringList decimals = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    labelDecimalDepth = label(groupBoxDecimalLen, "labelDecimalDepth", tr("深度小数位数："));
    cBoxDecimalDepth = combo(groupBoxDecimalLen, "cBoxDecimalDepth", decimals);
    labelDecimalAngle = label(groupBoxDecimalLen, "labelDecimalAngle", tr("角度小数位数："));
    cBoxDecimalAngle = combo(groupBoxDecimalLen, "cBoxDecimalAngle", decimals);
    labelDecimalArea = label(groupBoxDecimalLen, "labelDecimalArea", tr("面积小数位数："));
    cBoxDecimalArea = combo(groupBoxDecimalLen, "cBoxDecimalArea", decimals);
    gridLayout_3->addWidget(labelDecimalDepth, 0, 0);
    gridLayout_3->addWidget(cBoxDecimalDepth, 0, 1);
    gridLayout_3->addWidget(labelDecimalAngle, 1, 0);
    gridLayout_3->addWidget(cBoxDecimalAngle, 1, 1);
    gridLayout_3->addWidget(labelDecimalArea, 2, 0);
    gridLayout_3->addWidget(cBoxDecimalArea, 2, 1);
    verticalLayout->addWidget(groupBoxDecimalLen);

    buttonBoxExit = new QDialogButtonBox(this);
    buttonBoxExit->setObjectName(QStringLiteral("buttonBoxExit"));
    // The button box emits accepted() for YesRole and rejected() for NoRole. accepted() is tied to
    // the accept() of this class, so "确定" passes through the elevation check, while "取消" closes
    // without it.
    QPushButton *ok = buttonBoxExit->addButton(tr("确定"), QDialogButtonBox::YesRole);
    buttonBoxExit->addButton(tr("取消"), QDialogButtonBox::NoRole);
    connect(buttonBoxExit, &QDialogButtonBox::accepted, this, &RockDescSetupDlg::accept);
    connect(buttonBoxExit, &QDialogButtonBox::rejected, this, &RockDescSetupDlg::reject);
    DialogKeys::setReturnButton(this, ok);
    verticalLayout->addWidget(buttonBoxExit);
}

bool RockDescSetupDlg::parseElevation(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    // accept() passes null because it needs only the verdict. On failure the caller's variable
    // keeps its old value.
    if (value)
        *value = v;
    return true;
}

bool RockDescSetupDlg::elevationChanged(double typed, double stored)
{
    // Adding 1 keeps the relative test usable around an elevation of 0, where a bare comparison
    // would have nothing to scale by.
    const double a = 1.0 + typed;
    const double b = 1.0 + stored;
    // With 0 stored and 0.001 typed, the difference times 1e12 is about 1e9, far above 1, so it
    // counts as changed. Around 1000 the two may differ by about 1e-9 and still count as equal.
    // Equal values give 0, which is never greater than the right side.
    return std::fabs(a - b) * 1e12 > std::min(std::fabs(a), std::fabs(b));
}

// The elevation is checked whichever axis is chosen, since getData() reads the field in both
// cases.
void RockDescSetupDlg::accept()
{
    // An elevation that is no number would silently move every elevation shown and stored: refuse it.
    if (!parseElevation(lEditAbsHigh->text(), nullptr)) {
        QMessageBox::warning(this, tr("警告"), tr("孔口绝对高程必须是数字，请重新输入！"), QMessageBox::Ok);
        lEditAbsHigh->setFocus();
        // Leaving without QDialog::accept() keeps the dialog open with the text as typed.
        return;
    }
    QDialog::accept();
}

void RockDescSetupDlg::setData(QSharedPointer<FileHeader> *fileHeader)
{
    // Both the outer pointer and the shared pointer behind it may be null; the controls then keep
    // what they show.
    if (!fileHeader || !*fileHeader)
        return;
    const FileHeader &h = **fileHeader;
    if (h.nFileType != 0 && h.nFileType != 5)
        return;
    const bool elevation = h.headerExt.blElevationAxis != 0;
    radioBtnDepth->setChecked(!elevation);
    radioBtnHigh->setChecked(elevation);
    // The two slots are called directly because setChecked() emits toggled() only when the state
    // changes. Both buttons start unchecked, so for a file on the elevation axis radioBtnDepth
    // would emit nothing and the start depth row would stay enabled.
    on_radioBtnDepth_toggled(!elevation);
    on_radioBtnHigh_toggled(elevation);
    // The start depth is for display only: getData() does not read this field back.
    lEditStartDepth->setReadOnly(true);
    lEditStartDepth->setText(MiscUtils::depthText(h.headerExt.dStartDepth, 3));
    lEditAbsHigh->setText(MiscUtils::depthText(h.headerExt.dMouthElevation, 3));
    cBoxCZDescMode->setCurrentIndex(SystemConfig::getCZDescFormat());
    cBoxCZDispMode->setCurrentIndex(SystemConfig::getCZAngleDescFormat());
    cBoxRockDescMode->setCurrentIndex(SystemConfig::getRockDescListMode());
    cBoxDecimalDepth->setCurrentIndex(SystemConfig::getRockDepthDecimalLen());
    cBoxDecimalAngle->setCurrentIndex(SystemConfig::getRockAngleDecimalLen());
    cBoxDecimalArea->setCurrentIndex(SystemConfig::getRockAreaDecimalLen());
}

int RockDescSetupDlg::getData(QSharedPointer<FileHeader> *fileHeader)
{
    if (!fileHeader || !*fileHeader)
        return 0;
    FileHeader &h = **fileHeader;
    // Collects one bit for each kind of change: a new axis together with a new elevation returns
    // 0x01 | 0x08 = 0x09.
    int changes = 0;

    const bool elevation = !radioBtnDepth->isChecked();
    // Compared as yes or no, so a stored value other than 1 that is not 0 already counts as the
    // elevation axis and is not rewritten.
    if (elevation != (h.headerExt.blElevationAxis != 0)) {
        h.headerExt.blElevationAxis = elevation ? 1 : 0;
        // Raised only for the axis and the elevation, the two values kept in the header itself.
        h.blChanged = 1;
        qDebug("纵坐标显示模式改变!");
        changes |= 0x01;
    }
    if (cBoxCZDescMode->currentIndex() != SystemConfig::getCZDescFormat()) {
        // Takes effect in SystemConfig at once; the bit only tells the caller that it happened.
        SystemConfig::setCZDescFormat(cBoxCZDescMode->currentIndex());
        qDebug("产状表述格式改变 ... %d", cBoxCZDescMode->currentIndex());
        changes |= 0x02;
    }
    if (cBoxCZDispMode->currentIndex() != SystemConfig::getCZAngleDescFormat()) {
        SystemConfig::setCZAngleDescFormat(cBoxCZDispMode->currentIndex());
        qDebug("产状显示方式改变 ... %d", cBoxCZDispMode->currentIndex());
        changes |= 0x04;
    }
    double typed = 0.0;
    // accept() let only numbers through; a text that still is none leaves the stored elevation alone.
    if (parseElevation(lEditAbsHigh->text(), &typed) && elevationChanged(typed, h.headerExt.dMouthElevation)) {
        h.headerExt.dMouthElevation = typed;
        h.blChanged = 1;
        qDebug("高程深度改变!");
        changes |= 0x08;
    }
    if (cBoxRockDescMode->currentIndex() != SystemConfig::getRockDescListMode()) {
        SystemConfig::setRockDescListMode(cBoxRockDescMode->currentIndex());
        qDebug("岩性导出模式改变!");
        changes |= 0x10;
    }
    // The decimals too wait for "确定": a key that only moved through the list must not change the marks. A list
    // showing no entry (a stored value it does not hold) leaves the stored value alone.
    const auto writeDecimals = [](const QComboBox *box, int stored, void (*set)(int)) {
        // The setter comes in as a plain function pointer, so the three lists share one rule and
        // differ only in the setting they write.
        if (box->currentIndex() >= 0 && box->currentIndex() != stored)
            set(box->currentIndex());
    };
    writeDecimals(cBoxDecimalDepth, SystemConfig::getRockDepthDecimalLen(), &SystemConfig::setRockDepthDecimalLen);
    writeDecimals(cBoxDecimalAngle, SystemConfig::getRockAngleDecimalLen(), &SystemConfig::setRockAngleDecimalLen);
    writeDecimals(cBoxDecimalArea, SystemConfig::getRockAreaDecimalLen(), &SystemConfig::setRockAreaDecimalLen);
    // The decimals set no bit, so 0 can come back although a number of decimals was stored. A
    // caller that redraws only on a nonzero result would not notice them.
    return changes;
}

void RockDescSetupDlg::on_radioBtnDepth_toggled(bool checked)
{
    // The casts give the list a single element type, which a loop over a braced list needs, as
    // labels and line edits are different classes.
    for (QWidget *w : {static_cast<QWidget *>(labelStartDepth), static_cast<QWidget *>(lEditStartDepth),
                       static_cast<QWidget *>(labelStartDepthUnit)})
        w->setEnabled(checked);
}

void RockDescSetupDlg::on_radioBtnHigh_toggled(bool checked)
{
    // The counterpart for the elevation row. As the radio buttons exclude each other, a switch
    // toggles both, so one row is enabled as the other is disabled.
    for (QWidget *w : {static_cast<QWidget *>(labelAbsHigh), static_cast<QWidget *>(lEditAbsHigh),
                       static_cast<QWidget *>(labelAbsHighUnit)})
        w->setEnabled(checked);
}
