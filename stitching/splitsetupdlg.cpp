/*
 * Edits a shared file record through a form, with a ring preview beside it. Loading a record fills
 * the fields and the preview; after that each finished edit, selection or ring step goes straight
 * into the record, so confirming copies nothing. Ring steps pass through one bounds check that
 * updates record, text and preview together. Confirming first checks the typed texts, then the
 * stored record, and closes only when both pass. Without a record the edit handlers do nothing.
 */
#include "stitching/splitsetupdlg.h"

#include "app/dialogkeys.h"
#include "app/screenfit.h"
#include "datafiles/miscutils.h"
#include "stitching/projectinfoedit.h"
#include "stitching/splitorigwidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextCodec>

#include <cmath>
#include <cstring>
#include <limits>

// The form is built first because connectSlotsByName looks for existing children whose object
// names match the on_name_signal slots; run earlier, it would find none and the buttons and fields
// would do nothing.
SplitSetupDlg::SplitSetupDlg(QWidget *parent) : QDialog(parent)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
}

SplitSetupDlg::~SplitSetupDlg() = default;

// The object names given here are the wiring: renaming a widget without renaming its slot silently
// cuts the connection. The texts and first combo entries are placeholders that stay until
// setFileHeaderInfo loads a record.
void SplitSetupDlg::buildForm()
{
    setObjectName(QStringLiteral("SplitSetupDlg"));
    setWindowTitle(tr("拼接参数设置"));
    resize(1200, 600);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *hLayoutMain = new QHBoxLayout(this);
    hLayoutMain->setObjectName(QStringLiteral("hLayoutMain"));
    hLayoutMain->setContentsMargins(6, 6, 6, 6);
    auto *gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(20, 10, 20, 10);
    hLayoutMain->addLayout(gridLayout);
    pOrigWidget = new SplitOrigWidget(this);
    pOrigWidget->setObjectName(QStringLiteral("pOrigWidget"));
    pOrigWidget->setMinimumSize(900, 520);
    // The frame is drawn scaled to the preview: on a laptop's screen it yields room to the fields.
    ScreenFit::shrinkable(pOrigWidget);
    hLayoutMain->addWidget(pOrigWidget);

    auto label = [&](int row, const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        gridLayout->addWidget(l, row, 0);
    };
    auto edit = [&](int row, const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        gridLayout->addWidget(e, row, 1);
        return e;
    };
    auto combo = [&](int row, const char *name, const QStringList &items) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setCurrentIndex(0);
        gridLayout->addWidget(c, row, 1);
        return c;
    };
    // A read-only value between a - and a + button that repeat while held down.
    auto stepper = [&](int row, const char *widgetName, const char *layoutName, const char *subName,
                       const char *editName, const char *addName, const QString &text) {
        auto *w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(widgetName));
        auto *l = new QHBoxLayout(w);
        l->setObjectName(QString::fromLatin1(layoutName));
        l->setContentsMargins(0, 0, 0, 0);
        auto button = [&](const char *name, const char *icon) {
            auto *b = new QPushButton(w);
            b->setObjectName(QString::fromLatin1(name));
            b->setIcon(QIcon(QString::fromLatin1(icon)));
            b->setIconSize(QSize(25, 25));
            // Each repeat emits clicked again, so holding the button calls adjustRing once per
            // repeat, and every step is checked against the limits on its own.
            b->setAutoRepeat(true);
            return b;
        };
        l->addWidget(button(subName, ":/images/Resources/png/arrow_left.png"));
        auto *e = new QLineEdit(text, w);
        e->setObjectName(QString::fromLatin1(editName));
        // Typing is barred so that a ring value can change only through adjustRing, which keeps
        // the circles inside the frame.
        e->setReadOnly(true);
        l->addWidget(e);
        l->addWidget(button(addName, ":/images/Resources/png/arrow_right.png"));
        gridLayout->addWidget(w, row, 1);
        return e;
    };

    label(0, "labelMoveDirect", tr("运动方向："));
    cBoxMoveDirect = combo(0, "cBoxMoveDirect", {tr("前进"), tr("后退")});
    label(1, "labelHoleName", tr("钻孔编号："));
    lEditHoleName = edit(1, "lEditHoleName", tr("image-001"));
    label(2, "labelDiameter", tr("钻孔直径(mm)："));
    lEditDiameter = edit(2, "lEditDiameter", tr("100"));
    label(3, "labelPulseCount", tr("脉冲间距(mm)："));
    lEditPulseCount = edit(3, "lEditPulseCount", tr("0.434"));
    label(4, "labelStartDeep", tr("初始深度(cm)："));
    lEditStartDeep = edit(4, "lEditStartDeep", tr("0"));
    label(5, "labelAngleOffset", tr("角度偏差："));
    lEditAngleOffset = edit(5, "lEditAngleOffset", tr("0"));
    label(6, "labelInstallMode", tr("罗盘安装状态："));
    cBoxInstallMode = combo(6, "cBoxInstallMode", {tr("水平模式"), tr("垂直模式")});
    label(7, "labelCenterPointX", tr("中心坐标X："));
    lEditCenterPointX = stepper(7, "widgetCenterX", "horizontalLayout_2", "btnCenterPointXSub", "lEditCenterPointX",
                                "btnCenterPointXAdd", tr("448"));
    label(8, "labelCenterPointY", tr("中心坐标Y："));
    lEditCenterPointY = stepper(8, "widgetCenterY", "horizontalLayout_3", "btnCenterPointYSub", "lEditCenterPointY",
                                "btnCenterPointYAdd", tr("256"));
    label(9, "labelOutsideDiameter", tr("展开外径："));
    lEditOutsideDiameter = stepper(9, "widgetOut", "horizontalLayout_4", "btnOutsideDiameterSub",
                                   "lEditOutsideDiameter", "btnOutsideDiameterAdd", tr("250"));
    label(10, "labelInnerDiameter", tr("展开内径："));
    lEditInnerDiameter = stepper(10, "widgetIn", "horizontalLayout_5", "btnInnerDiameterSub", "lEditInnerDiameter",
                                 "btnInnerDiameterAdd", tr("230"));
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setMinimumHeight(35);
    gridLayout->addWidget(ok, 11, 0);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setMinimumHeight(35);
    gridLayout->addWidget(cancel, 11, 1);
    // Return confirms the form; the ring's steppers never take it.
    DialogKeys::setReturnButton(this, ok);
}

// Keeps a share of the caller's record, so later edits are visible to whoever else holds it. A
// null header leaves the fields and preview as they were and turns the edit handlers off.
void SplitSetupDlg::setFileHeaderInfo(QSharedPointer<FileHeader> header)
{
    m_pFileHeader = header;
    if (!header)
        return;
    const LYNXheader &h = header->lynxHeader;
    {
        // Filling the boxes is not an edit.
        const QSignalBlocker b1(cBoxMoveDirect), b2(cBoxInstallMode);
        // The record counts from 1 and the box from 0: a stored 1 selects the first entry. A
        // stored 0 gives index -1, which shows no selection.
        cBoxMoveDirect->setCurrentIndex(h.move_dir - 1);
        cBoxInstallMode->setCurrentIndex(h.compass_mode - 1);
    }
    // The line edits need no blocker, since setText does not emit editingFinished and so cannot
    // trigger the storing slots.
    lEditHoleName->setText(h.boreNumberText());
    lEditDiameter->setText(QString::number(h.bore_diameter));
    // Five decimals match the resolution of on_lEditPulseCount_editingFinished, which stores
    // hundred-thousandths, so leaving the field unchanged does not coarsen the value.
    lEditPulseCount->setText(QString::number(MiscUtils::getQsiFilePulseStep(header.data()), 'f', 5));
    lEditStartDeep->setText(QString::number(MiscUtils::getQsiFileBeginDepth(header.data())));
    lEditAngleOffset->setText(QString::number(h.declination));
    lEditCenterPointX->setText(QString::number(h.centre_x));
    lEditCenterPointY->setText(QString::number(h.centre_y));
    lEditOutsideDiameter->setText(QString::number(h.outer_radius));
    lEditInnerDiameter->setText(QString::number(h.inner_radius));
    updateRingPreview();
}

// Reads the ring from the record rather than from the texts, so the preview shows what is stored.
// Without a record the preview keeps its last ring.
void SplitSetupDlg::updateRingPreview()
{
    if (!m_pFileHeader)
        return;
    const LYNXheader &h = m_pFileHeader->lynxHeader;
    pOrigWidget->setRingInfo(h.outer_radius, h.inner_radius, h.centre_x, h.centre_y);
}

// Every frame switches the preview's refresh flag on, and nothing in this dialog switches it off
// again.
void SplitSetupDlg::setYuvInfo(QSharedPointer<VideoYuvInfo> yuvInfo)
{
    pOrigWidget->setRefreshEnabled(true);
    pOrigWidget->setYuvInfo(yuvInfo);
}

// Applies the step to local copies, tests the result and only then stores it. A refused step
// changes neither the record, the text nor the preview, so a held button simply stops at the
// limit.
void SplitSetupDlg::adjustRing(int kind, int delta)
{
    if (!m_pFileHeader)
        return;
    LYNXheader &h = m_pFileHeader->lynxHeader;
    const int W = h.width, H = h.rows;
    qDebug("pixel_wide, pixel_height ... %d, %d\r\n", W, H);
    // Working in int keeps the sum from wrapping at the 16-bit range before the bounds are tested.
    int X = h.centre_x, Y = h.centre_y, Ro = h.outer_radius, Ri = h.inner_radius;
    QLineEdit *field = nullptr;
    bool ok = false;
    switch (kind) {
    case CenterX:
        X += delta;
        // The outer circle must stay inside the frame on both sides. With a width of 900 and an
        // outer radius of 250, X may run from 250 to 650.
        ok = Ro <= X && X <= W - Ro;
        field = lEditCenterPointX;
        if (ok)
            h.centre_x = qint16(X);
        break;
    case CenterY:
        Y += delta;
        // The same rule vertically: with 512 rows and an outer radius of 250, Y may run from 250
        // to 262, six rows either way from 256.
        ok = Ro <= Y && Y <= H - Ro;
        field = lEditCenterPointY;
        if (ok)
            h.centre_y = qint16(Y);
        break;
    case InnerRadius:
        Ri += delta;
        // The ring stays at least 20 wide and its hole at least 10 in radius. With an outer radius
        // of 250, 230 is the largest inner radius, so a further step up is refused.
        ok = Ri >= 10 && Ri <= Ro - 20;
        field = lEditInnerDiameter;
        if (ok)
            h.inner_radius = qint16(Ri);
        break;
    case OuterRadius:
        Ro += delta;
        // The lower bound keeps the ring 20 wide; the others are the distances from the centre to
        // the four frame edges. With the centre at row 256 of 512, the radius cannot pass 256
        // however wide the frame is.
        ok = Ro >= Ri + 20 && Ro <= X && Ro <= W - X && Ro <= Y && Ro <= H - Y;
        field = lEditOutsideDiameter;
        if (ok)
            h.outer_radius = qint16(Ro);
        break;
    default:
        // Leaves before the code below can use field, which is still null for an unknown kind.
        return;
    }
    if (!ok)
        return;
    // Picks the one value that moved; the other three locals still equal the record, so all four
    // can go to the preview.
    const int value = kind == CenterX ? X : kind == CenterY ? Y : kind == InnerRadius ? Ri : Ro;
    field->setText(QString::number(value));
    pOrigWidget->setRingInfo(Ro, Ri, X, Y);
}

// This slot and the seven after it are bound by name and differ only in the ring value and the
// sign; the limits are all in adjustRing.
void SplitSetupDlg::on_btnCenterPointXSub_clicked()
{
    qDebug("中心坐标X -\r\n");
    adjustRing(CenterX, -1);
}

void SplitSetupDlg::on_btnCenterPointXAdd_clicked()
{
    qDebug("中心坐标X +\r\n");
    adjustRing(CenterX, 1);
}

void SplitSetupDlg::on_btnCenterPointYSub_clicked()
{
    qDebug("中心坐标Y -\r\n");
    adjustRing(CenterY, -1);
}

void SplitSetupDlg::on_btnCenterPointYAdd_clicked()
{
    qDebug("中心坐标Y +\r\n");
    adjustRing(CenterY, 1);
}

// The stored value is a radius, so one step changes the circle's diameter by two.
void SplitSetupDlg::on_btnOutsideDiameterSub_clicked()
{
    qDebug("光环外径 -\r\n");
    adjustRing(OuterRadius, -1);
}

void SplitSetupDlg::on_btnOutsideDiameterAdd_clicked()
{
    qDebug("光环外径 +\r\n");
    adjustRing(OuterRadius, 1);
}

void SplitSetupDlg::on_btnInnerDiameterSub_clicked()
{
    qDebug("光环内径 -\r\n");
    adjustRing(InnerRadius, -1);
}

void SplitSetupDlg::on_btnInnerDiameterAdd_clicked()
{
    qDebug("光环内径 +\r\n");
    adjustRing(InnerRadius, 1);
}

// Stores a cleaned copy of the name and leaves the typed text in the box as it is.
void SplitSetupDlg::on_lEditHoleName_editingFinished()
{
    if (!m_pFileHeader)
        return;
    QString text = lEditHoleName->text();
    // Drops asterisks, slashes, plus signs, dots and spaces: "A-1/2.b" is stored as "A-12b".
    text.remove(QRegularExpression(QStringLiteral("[*/+. ]")));
    // Cut at the last whole character within 39 bytes, as the project information dialog does.
    const QByteArray bytes = ProjectInfoEdit::holeNumberBytes(text);
    char *field = m_pFileHeader->lynxHeader.bore_number;
    // Zeroing the whole array first keeps the tail of a longer earlier name from showing behind a
    // shorter one.
    std::memset(field, 0, sizeof m_pFileHeader->lynxHeader.bore_number);
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), 39)));
}

// The range fits qint16, so the cast loses nothing. 0 and 1 are stored here but refused later by
// unusableField, which asks for at least 2.
void SplitSetupDlg::on_lEditDiameter_editingFinished()
{
    // A text that is no number of the field is kept out of the header; 确定 names it.
    int value = 0;
    if (m_pFileHeader && typedInteger(lEditDiameter, 0, 32767, &value))
        m_pFileHeader->lynxHeader.bore_diameter = qint16(value);
}

// Unlike the whole-number fields, a text that cannot be read replaces the stored step with 0
// instead of leaving the old value.
void SplitSetupDlg::on_lEditPulseCount_editingFinished()
{
    if (!m_pFileHeader)
        return;
    bool ok = false;
    const float mm = lEditPulseCount->text().toFloat(&ok);
    // Converts millimetres to whole hundred-thousandths, rounding to the nearest: 0.434 becomes
    // 43400. Adding 0.5 before floor keeps a float slightly below the typed value from losing a
    // unit. Infinity and NaN become 0, as they must not reach the int cast.
    const double units = ok && std::isfinite(mm) ? std::floor(double(mm) * 100000 + 0.5) : 0.0;
    // Out-of-range values store 0, which the acceptance check then names.
    const int stored = std::fabs(units) < 2147483647.0 ? int(units) : 0;
    MiscUtils::setQsiFilePulseStep(m_pFileHeader.data(), stored);
}

// The limits are those of int itself, so negative depths are accepted and only text that is no int
// is left out.
void SplitSetupDlg::on_lEditStartDeep_editingFinished()
{
    int value = 0;
    if (m_pFileHeader &&
        typedInteger(lEditStartDeep, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &value))
        MiscUtils::setQsiFileBeginDepth(m_pFileHeader.data(), value);
}

// The limits are exactly those of qint16, so negative offsets are kept and the cast cannot change
// the value.
void SplitSetupDlg::on_lEditAngleOffset_editingFinished()
{
    int value = 0;
    if (m_pFileHeader && typedInteger(lEditAngleOffset, -32768, 32767, &value))
        m_pFileHeader->lynxHeader.declination = qint16(value);
}

// Reverses the shift made when the record is loaded: index 0 is stored as 1, index 1 as 2. Index
// -1 means no selection and must not be stored as 0.
void SplitSetupDlg::on_cBoxMoveDirect_currentIndexChanged(int index)
{
    if (m_pFileHeader && index >= 0)
        m_pFileHeader->lynxHeader.move_dir = index + 1;
}

void SplitSetupDlg::on_cBoxInstallMode_currentIndexChanged(int index)
{
    if (m_pFileHeader && index >= 0)
        m_pFileHeader->lynxHeader.compass_mode = index + 1;
}

// Tests in a fixed order and reports the first problem found, so a record with several faults is
// corrected one message at a time. It reads only stored values and needs no dialog.
QString SplitSetupDlg::unusableField(const FileHeader &header)
{
    const LYNXheader &h = header.lynxHeader;
    if (h.bore_diameter < 2)
        return tr("钻孔直径不能小于2mm，请修改！");
    // Written as a negated comparison so that a NaN step would be refused along with zero and
    // negative ones.
    if (!(MiscUtils::getHeaderPulseStep(&h) > 0))
        return tr("脉冲间距必须大于0，请修改！");
    // The inner radius must be at least 1, which also forces the outer one to 2 or more.
    if (h.inner_radius < 1 || h.inner_radius >= h.outer_radius)
        return tr("展开内径必须小于展开外径，请修改！");
    // Both sizes must be positive and even: 512 rows pass, 511 fail.
    if (h.width <= 0 || h.rows <= 0 || h.width % 2 != 0 || h.rows % 2 != 0)
        // The frame size comes from the depth file's header, not from the video: say which fields.
        return tr("深度文件（.qsv）文件头的图像宽度、图像高度为 %1 × %2，须为正偶数，无法拼接！")
            .arg(h.width)
            .arg(h.rows);
    return QString();
}

// Surrounding blanks are ignored, but an empty text, "12.5", "0x10" or a number beyond int fails.
// The output is written only on success, so the caller's value survives a failure.
bool SplitSetupDlg::typedInteger(const QLineEdit *edit, int min, int max, int *value)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// The texts are checked before the record because a refused text left the older value in the
// record, which could pass unusableField while the box shows something else.
void SplitSetupDlg::on_btnOk_clicked()
{
    // A field whose text is no whole number of its range was never stored (once it became 0): named, and the
    // dialog stays open.
    const struct {
        const QLineEdit *edit;
        QString name;
        // These limits must stay equal to those in the editingFinished slots; otherwise a text
        // could pass here without having been stored.
        int min, max;
    } typed[] = {{lEditDiameter, tr("钻孔直径(mm)"), 0, 32767},
                 {lEditStartDeep, tr("初始深度(cm)"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
                 {lEditAngleOffset, tr("角度偏差"), -32768, 32767}};
    for (const auto &field : typed) {
        int value = 0;
        if (!typedInteger(field.edit, field.min, field.max, &value)) {
            // At most 20 characters are quoted, which keeps a long pasted text from stretching the
            // message.
            const QString typedText = field.edit->text().trimmed().left(20);
            // A field open to the whole int range gets the message without limits, as quoting them
            // would not help the user.
            QMessageBox::information(this, tr("提示"),
                                     field.max == std::numeric_limits<int>::max()
                                         ? tr("%1“%2”不是整数，请修改！").arg(field.name, typedText)
                                         : tr("%1“%2”不是 %3 ～ %4 之间的整数，请修改！")
                                               .arg(field.name, typedText)
                                               .arg(field.min)
                                               .arg(field.max));
            return;
        }
    }
    // A record the engine would refuse is never accepted: the field is named and the dialog stays open.
    if (m_pFileHeader) {
        // Catches values that are readable but unusable, such as a diameter of 1, which passes the
        // text check above.
        const QString why = unusableField(*m_pFileHeader);
        if (!why.isEmpty()) {
            QMessageBox::information(this, tr("提示"), why);
            return;
        }
    }
    accept();
}

void SplitSetupDlg::on_btnCancel_clicked()
{
    reject();
}
