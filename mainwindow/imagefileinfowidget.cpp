/*
 * Shows a survey's header values as a form, explains in a red note how the hole's attitude enters
 * the calculation, and hands the edited values back. setFileHeader turns the record into texts and
 * keeps them beside a copy of the header extension and the direction the rows record; the note is
 * worked out again from these at each change of the typed inclination. The confirm button only
 * checks the typed fields and closes the dialog, so nothing reaches the record until
 * updateDataFromWidget is called. That call passes on both the texts first shown and the texts now
 * entered.
 */
#include "mainwindow/imagefileinfowidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "app/dialogkeys.h"
#include "datafiles/miscutils.h"

#include <cmath>

ImageFileInfoWidget::ImageFileInfoWidget(QWidget *parent) : QDialog(parent)
{
    setupUi();
    // Binds the on_..._clicked slots to the children named btnConfirm and btnCancel, so it has to
    // follow setupUi, which creates and names them. Renaming a button or its slot alone still
    // compiles but leaves the click unconnected.
    QMetaObject::connectSlotsByName(this);
}

// The widgets are children of the dialog and Qt deletes them with it; the member pointers own
// nothing.
ImageFileInfoWidget::~ImageFileInfoWidget() = default;

// The edits created read-only are the ones enteredTexts leaves out. Making another field editable
// needs a line there as well, or what is typed into it is dropped.
QLineEdit *ImageFileInfoWidget::addEdit(const char *name, bool readOnly)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QLabel *ImageFileInfoWidget::addLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    return label;
}

void ImageFileInfoWidget::setupUi()
{
    setObjectName(QStringLiteral("ImageProjectInfoDlg"));
    // Takes the question-mark help button off the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("工程信息"));
    resize(MiscUtils::getScaledSize(550, false), MiscUtils::getScaledSize(320, false));
    gridLayout = new QGridLayout(this);

    labelHoleName = addLabel("labelHoleName", tr("钻孔编号："));
    lEditHoleName = addEdit("lEditHoleName", false);
    labelCenterPointX = addLabel("labelCenterPointX", tr("中心坐标X："));
    lEditCenterPointX = addEdit("lEditCenterPointX", true);
    labelDiameter = addLabel("labelDiameter", tr("钻孔直径(mm)："));
    lEditDiameter = addEdit("lEditDiameter", false);
    labelCenterPointY = addLabel("labelCenterPointY", tr("中心坐标Y："));
    lEditCenterPointY = addEdit("lEditCenterPointY", true);
    labelPulseCount = addLabel("labelPulseCount", tr("脉冲间距(mm)："));
    lEditPulseCount = addEdit("lEditPulseCount", true);
    labelOutsideDiameter = addLabel("labelOutsideDiameter", tr("光环外径："));
    lEditOutsideDiameter = addEdit("lEditOutsideDiameter", true);
    labelStartDeep = addLabel("labelStartDeep", tr("初始深度(cm)："));
    lEditStartDeep = addEdit("lEditStartDeep", false);
    labelInnerDiameter = addLabel("labelInnerDiameter", tr("光环内径："));
    lEditInnerDiameter = addEdit("lEditInnerDiameter", true);
    labelStopDeep = addLabel("labelStopDeep", tr("结束深度(cm)："));
    lEditStopDeep = addEdit("lEditStopDeep", false);
    labelImageBrightness = addLabel("labelImageBrightness", tr("图像亮度："));
    lEditImageBrightness = addEdit("lEditImageBrightness", true);
    labelMoveDirect = addLabel("labelMoveDirect", tr("运动方向："));
    lEditMoveDirect = addEdit("lEditMoveDirect", true);
    labelMagneticAngle = addLabel("labelMagneticAngle", tr("磁偏角："));
    lEditMagneticAngle = addEdit("lEditMagneticAngle", false);
    labelInstallMode = addLabel("labelInstallMode", tr("罗盘安装状态："));
    lEditInstallMode = addEdit("lEditInstallMode", true);
    labelHoleHeadAngle = addLabel("labelHoleHeadAngle", tr("钻孔方位角："));
    lEditHoleHeadAngle = addEdit("lEditHoleHeadAngle", false);
    labelHolePitchAngle = addLabel("labelHolePitchAngle", tr("钻孔倾斜角："));
    lEditHolePitchAngle = addEdit("lEditHolePitchAngle", false);
    labelOriginHeadAngle = addLabel("labelOriginHeadAngle", tr("起始方位角："));
    lEditOriginHeadAngle = addEdit("lEditOriginHeadAngle", false);

    // Two label and edit pairs to a row. The null cells of the last row are skipped by the loop
    // below, since the note on the inclination's sense takes them.
    QWidget *grid[8][4] = {
        {labelHoleName, lEditHoleName, labelCenterPointX, lEditCenterPointX},
        {labelDiameter, lEditDiameter, labelCenterPointY, lEditCenterPointY},
        {labelPulseCount, lEditPulseCount, labelOutsideDiameter, lEditOutsideDiameter},
        {labelStartDeep, lEditStartDeep, labelInnerDiameter, lEditInnerDiameter},
        {labelStopDeep, lEditStopDeep, labelImageBrightness, lEditImageBrightness},
        {labelMoveDirect, lEditMoveDirect, labelMagneticAngle, lEditMagneticAngle},
        {labelInstallMode, lEditInstallMode, labelHoleHeadAngle, lEditHoleHeadAngle},
        {labelHolePitchAngle, lEditHolePitchAngle, nullptr, nullptr},
    };
    // The sense of the typed inclination, beside it: the trajectory's design counts it the same way.
    labelHolePitchSense = addLabel("labelHolePitchSense", inclinationConventionText());
    labelHolePitchSense->setWordWrap(true);
    gridLayout->addWidget(labelHolePitchSense, 7, 2, 1, 2);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 4; ++c)
            if (grid[r][c])
                gridLayout->addWidget(grid[r][c], r, c);
    // The start-azimuth row shares its cells with the hole-inclination row and stays hidden.
    gridLayout->addWidget(labelOriginHeadAngle, 7, 0);
    gridLayout->addWidget(lEditOriginHeadAngle, 7, 1);

    // Says what the marks' attitudes are corrected by, so that nobody reads apparent attitudes as true ones
    // or types a hole attitude the file does not use.
    labelAttitudeNote = addLabel("labelAttitudeNote", QString());
    labelAttitudeNote->setWordWrap(true);
    // Room for both notes wrapped: a grid gives a wrapped label no more height than its one line otherwise.
    labelAttitudeNote->setMinimumHeight(labelAttitudeNote->fontMetrics().lineSpacing() * 7);
    labelAttitudeNote->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    gridLayout->addWidget(labelAttitudeNote, 8, 0, 1, 4);
    // textChanged also fires on setText, so filling the form runs the slot as typing does.
    connect(lEditHolePitchAngle, &QLineEdit::textChanged, this, &ImageFileInfoWidget::updateAttitudeNote);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout = new QHBoxLayout(widget);
    // The expanding spacer takes the spare width and keeps both buttons at the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnConfirm = new QPushButton(QStringLiteral("确定"), widget);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setMinimumSize(120, 40);
    btnCancel = new QPushButton(QStringLiteral("取消"), widget);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumWidth(120);
    horizontalLayout->addWidget(btnConfirm);
    horizontalLayout->addWidget(btnCancel);
    gridLayout->addWidget(widget, 9, 0, 1, 4);
    DialogKeys::setReturnButton(this, btnConfirm);

    // Both angle pairs now lie in the same cells of row 7; without this call they would be drawn
    // over each other.
    showHoleAngleRows();
}

void ImageFileInfoWidget::showHoleAngleRows()
{
    labelHoleHeadAngle->setVisible(true);
    lEditHoleHeadAngle->setVisible(true);
    labelHolePitchAngle->setVisible(true);
    lEditHolePitchAngle->setVisible(true);
    // The hidden edit still takes part: setFileHeader fills it and enteredTexts reads it, so its
    // value comes back as it was shown.
    labelOriginHeadAngle->setVisible(false);
    lEditOriginHeadAngle->setVisible(false);
}

QString ImageFileInfoWidget::attitudeNote(const HoleDirection &hole)
{
    if (!hole.fixedAttitude())
        return tr("产状按图像各行记录的探头倾角和方位校正；此处的钻孔方位角、倾斜角不参与产状计算。");
    // Judged by magnitude, with the limit itself uncorrected: 20 and -15 end here, 20.5 and -30 go
    // on. Written as a negation so that a NaN ends here too. The 20 is repeated in both texts, so
    // a new limit has to be changed there as well.
    if (!(std::fabs(hole.inclination()) > 20.0))
        return hole.climbs() ? tr("产状未按钻孔倾斜校正（视产状）：钻孔倾斜角不大于20°时按竖直向上的孔计算。")
                             : tr("产状未按钻孔倾斜校正（视产状）：钻孔倾斜角不大于20°时按直孔计算。");
    return tr("产状按此处的钻孔方位角、倾斜角校正。");
}

QString ImageFileInfoWidget::directionNote(const HoleDirection &hole)
{
    // Up or down is what the rows record wherever they record it; the typed sign only where they record nothing.
    switch (hole.recordedByRows()) {
    case HoleDirection::RecordedUp:
        return tr("图像各行记录钻孔向上钻进（上仰）：产状按向上钻进的孔计算，不论此处钻孔倾斜角的正负。");
    case HoleDirection::RecordedDown:
        return tr("图像各行记录钻孔向下钻进（下俯）或水平：产状按此计算，不论此处钻孔倾斜角的正负。");
    case HoleDirection::NotRecorded:
        break;
    }
    // Reached only when the rows record no direction, so the typed sign decides below, unless the
    // hole has no fixed attitude.
    if (!hole.fixedAttitude())
        return tr("图像各行未记录探头倾角：产状按水平孔计算。");
    return hole.climbs() ? tr("图像各行未记录探头倾角：钻孔倾斜角为负，按向上钻进的孔计算。")
                         : tr("图像各行未记录探头倾角：按向下钻进的孔计算。");
}

QString ImageFileInfoWidget::referenceNote(const HoleDirection &hole)
{
    // What a column of the image means to the attitudes, as the rulers and the read-out say it.
    switch (hole.columnReference()) {
    case HoleDirection::FromLowSide:
        return tr(
            "图像各列自孔的低边起、自孔口沿孔向里看顺时针计角度（低边、左、高边、右；竖直孔以记录方位的反方向一侧为"
            "低边，竖直向上的孔以记录方位一侧为低边）。");
    case HoleDirection::AzimuthsLookingUp:
        return tr(
            "图像各列按方位角计，自孔口沿孔向上看顺时针（N、W、S、E），即钻孔绕其方位的水平线转至竖直向上时所见。");
    case HoleDirection::AzimuthsLookingDown:
        break;
    }
    // Stands after the switch so that every value without a text of its own gets the downward
    // reading and the function always returns one.
    return tr("图像各列按方位角计，自孔口沿孔向下看顺时针（N、E、S、W），即钻孔绕其方位的水平线转至竖直向下时所见。");
}

// A hole running 30 degrees below the horizontal is typed as 30, one rising by 30 degrees as -30;
// directionNote likewise names a negative angle as upward.
QString ImageFileInfoWidget::inclinationConventionText()
{
    return tr("自水平面起算，下俯为正、上仰为负（同设计倾斜角）");
}

void ImageFileInfoWidget::updateAttitudeNote()
{
    bool ok = false;
    const double typed = lEditHolePitchAngle->text().trimmed().toDouble(&ok);
    // A copy, so that typing only previews the note and leaves both m_ext and the record alone.
    FileHeaderExt ext = m_ext;
    ext.dHoleInclination = ok && std::isfinite(typed) ? typed : 0.0;
    const HoleDirection hole = HoleDirection::of(ext, m_rows);
    labelAttitudeNote->setText(attitudeNote(hole) + QLatin1Char('\n') + directionNote(hole) + QLatin1Char('\n') +
                               referenceNote(hole));
}

void ImageFileInfoWidget::setFileHeader(QSharedPointer<FileHeader> *fileHeader)
{
    // Leaves before anything is set, so the kept texts, extension and row direction still belong
    // to what the form shows.
    if (!fileHeader || !*fileHeader || !ProjectInfoEdit::canFill(**fileHeader))
        return;
    const ProjectInfoEdit::Texts t = ProjectInfoEdit::formTexts(**fileHeader);
    lEditHoleName->setText(t.holeName);
    lEditDiameter->setText(t.diameter);
    lEditPulseCount->setText(t.pulseStep);
    lEditStartDeep->setText(t.startDepth);
    lEditStopDeep->setText(t.stopDepth);
    lEditMoveDirect->setText(t.moveDirect);
    lEditInstallMode->setText(t.installMode);
    lEditCenterPointX->setText(t.centreX);
    lEditCenterPointY->setText(t.centreY);
    lEditOutsideDiameter->setText(t.outerRing);
    lEditInnerDiameter->setText(t.innerRing);
    lEditImageBrightness->setText(t.brightness);
    lEditHoleHeadAngle->setText(t.holeAzimuth);
    lEditHolePitchAngle->setText(t.holeInclination);
    lEditOriginHeadAngle->setText(t.startAzimuth);
    lEditOriginHeadAngle->setEnabled(t.startAzimuthEnabled);
    lEditMagneticAngle->setText(t.declination);
    // Kept exactly as filled in: both the check on confirming and the write-back measure the
    // entered texts against this set.
    m_shown = t;
    m_ext = (*fileHeader)->headerExt;
    // Taken once per fill from the whole record, so that the note need not go back to the file at
    // each keystroke.
    m_rows = HoleDirection::of(fileHeader->data()).recordedByRows();
    // Needed although setText may already have run the slot: that run still used the previous
    // m_ext and m_rows, and an unchanged inclination text does not fire it at all.
    updateAttitudeNote();
}

ProjectInfoEdit::Texts ImageFileInfoWidget::enteredTexts() const
{
    // Starting from the shown texts lets the read-only fields come back identical, so they cannot
    // pass for edits.
    ProjectInfoEdit::Texts t = m_shown;
    t.holeName = lEditHoleName->text();
    t.diameter = lEditDiameter->text();
    t.startDepth = lEditStartDeep->text();
    t.stopDepth = lEditStopDeep->text();
    t.holeAzimuth = lEditHoleHeadAngle->text();
    t.holeInclination = lEditHolePitchAngle->text();
    t.startAzimuth = lEditOriginHeadAngle->text();
    t.declination = lEditMagneticAngle->text();
    return t;
}

int ImageFileInfoWidget::updateDataFromWidget(QSharedPointer<FileHeader> *fileHeader)
{
    if (!fileHeader || !*fileHeader)
        return 0;
    return ProjectInfoEdit::apply(**fileHeader, m_shown, enteredTexts());
}

void ImageFileInfoWidget::on_btnConfirm_clicked()
{
    // A field typed as no number would be stored as 0: named, and the dialog stays open with the text as typed.
    const QString why = ProjectInfoEdit::unreadableField(m_shown, enteredTexts());
    if (!why.isEmpty()) {
        QMessageBox::warning(this, tr("提示"), why, QMessageBox::Ok);
        return;
    }
    // Closes with Accepted and stores nothing; the edits keep their texts for updateDataFromWidget
    // to read afterwards.
    accept();
}

void ImageFileInfoWidget::on_btnCancel_clicked()
{
    // Closes with Rejected; the typed texts stay in the edits until the next fill.
    reject();
}
