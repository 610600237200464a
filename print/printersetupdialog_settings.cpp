// The report set-up dialog's controls loaded from the settings and the open file's record, and the
// controls each output mode offers.
#include "print/printersetupdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "print/printersetupdialog_internal.h"
#include "report/wordoperation.h"

using namespace PrinterSetupDialogInternal;

namespace
{

// Marks a depth in the settings as not set yet. loadSettings replaces a stored start or stop of
// this value once a file is open.
constexpr double kDepthNotSet = -100.0;

} // namespace

// The pointer is taken over first because loadSettings reads the record through it; a null pointer
// gives empty parameter cells. The range from setFileDepthRange is not reset here, so to count in
// this load it has to be set for the new file beforehand.
void PrinterSetupDialog::setShareData(const QSharedPointer<FileHeader> &fileHeader)
{
    m_fileHeader = fileHeader;
    loadSettings();
}

// Takes effect at the next load or depth edit, since the fields are not refreshed here. A range
// that isValid turns down clears the flag, and the header's own figures are used again.
void PrinterSetupDialog::setFileDepthRange(double start, double stop)
{
    m_rowsRange.start = start;
    m_rowsRange.stop = stop;
    m_blRowsRangeKnown = m_rowsRange.isValid();
}

// Works out the range from the header and lets the rows' range replace both ends when it begins
// elsewhere. m_fileHeader must not be null, so callers test it first. With a start of 100, 50000
// pulses and a step of 2, the length is 50000 * 2 / 1000 = 100 and the stop 200, or 0 when
// move_dir is 2.
void PrinterSetupDialog::fileDepthRange(double *start, double *stop) const
{
    const FileHeader *header = m_fileHeader.data();
    *start = header->headerExt.dStartDepth;
    const double sign = header->lynxHeader.move_dir == 2 ? -1.0 : 1.0;
    *stop = *start + sign * header->lynxHeader.total_pulses * MiscUtils::getQsiFilePulseStep(header) / 1000.0;
    if (m_blRowsRangeKnown && !m_rowsRange.beginsAt(*start)) {
        *start = m_rowsRange.start;
        *stop = m_rowsRange.stop;
    }
}

// Brings the controls in line with the settings and the record, for a new file and at each
// showing. It does not only read: with a file open, an unset depth range is written to the
// settings on the way.
void PrinterSetupDialog::loadSettings()
{
    // While this is set, updateColumnsNotice returns at once, so calls made during the filling do
    // not repeat the layout check.
    m_blLoading = true;
    // 1. The ten project parameters. Clearing the contents also clears the current cell, so the cell
    // slot ignores the items put in here.
    tableWidgetCustomParams->clearContents();
    tableWidgetCustomParams->setRowCount(FileHeaderExt::kParamCount);
    for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
        QString name;
        QString value;
        if (m_fileHeader) {
            // The size bounds the read, because a slot filled to its last byte has no terminator.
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

    // setText does not emit editingFinished, so loading the title does not report the file as
    // changed.
    lEditTitleText->setText(SystemConfig::getRecTitleText());
    cBoxTitleTextFontSize->setCurrentIndex(SystemConfig::getRecTitleFontSize());

    spinBoxLeftMargin->setValue(SystemConfig::getRecPageLeftMargin());
    spinBoxRightMargin->setValue(SystemConfig::getRecPageRightMargin());
    spinBoxTopMargin->setValue(SystemConfig::getRecPageTopMargin());
    spinBoxBottomMargin->setValue(SystemConfig::getRecPageBottomMargin());

    // Counts become indexes: 3 rows select item 2. A stored 0 gives -1, which clears the selection
    // and which the slots ignore.
    cBoxRows->setCurrentIndex(SystemConfig::getRecImageRows() - 1);
    cBoxCols->setCurrentIndex(SystemConfig::getRecImageCols() - 1);

    const double sectionLen = SystemConfig::getRecSectionLen();
    // A stored length outside the table finds no match; the box then keeps its earlier selection
    // and the setting stays as it is.
    for (int i = 0; i < kSectionLengthCount; ++i) {
        if (sameValue(kSectionLengths[i], sectionLen)) {
            cBoxSectionLen->setCurrentIndex(i);
            break;
        }
    }

    // 7. to 9. Depth range: an unset range takes the file's whole length.
    if (m_fileHeader) {
        double start = 0.0, end = 0.0;
        fileDepthRange(&start, &end);
        qDebug("start_depth, stop_depth ... %f, %f", start, end);

        if (sameValue(SystemConfig::getRecStartDepth(), kDepthNotSet)) {
            SystemConfig::setRecStartDepth(start);
            lEditStartDepth->setText(depthText(start));
        } else {
            lEditStartDepth->setText(depthText(SystemConfig::getRecStartDepth()));
        }
        // Read once the start is settled, because a stop equal to the start also counts as unset.
        // For a file from 10 to 60, a stored pair of -100 and -100 becomes 10 and 60, and a pair
        // of 20 and 20 becomes 20 and 60.
        const double stop = SystemConfig::getRecStopDepth();
        if (sameValue(stop, kDepthNotSet) || sameValue(stop, SystemConfig::getRecStartDepth())) {
            SystemConfig::setRecStopDepth(end);
            lEditStopDepth->setText(depthText(end));
        } else {
            lEditStopDepth->setText(depthText(stop));
        }
    } else {
        // Nothing is written without a file, so an unset range stays unset until one arrives.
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
    // Called directly because the box's slot returns early when the index equals the stored mode.
    // The 3D check box has to be loaded before this, since its state decides whether the mileage
    // controls are enabled.
    updateOutputModeControls(SystemConfig::getRecImageOutputMode());

    cBoxCylinderMileage->setCurrentIndex(SystemConfig::getMileageFormat());
    lEditCylinderMileagePrefix->setText(SystemConfig::getMileagePrefix());
    m_blLoading = false;
    // The flag has to be cleared first, or this call would return without doing anything.
    updateColumnsNotice();
}

void PrinterSetupDialog::updateColumnsNotice()
{
    if (m_blLoading)
        return;
    QString notice;
    const int requested = SystemConfig::getRecImageCols();
    // Only the general mode has columns; one column always stays.
    if (m_fileHeader && SystemConfig::getRecImageOutputMode() == 0 && requested > 1) {
        // The layout check has to be given the current file before it is asked for columns; the
        // argument selects printing (true) or export (false).
        m_layoutCheck->setShareData(m_fileHeader);
        const int printCols = m_layoutCheck->fittedColumns(true);
        const int exportCols = m_layoutCheck->fittedColumns(false);
        notice = WordOperation::columnsLoweredNotice(
            requested, printCols, exportCols, m_fileHeader->headerExt.nHoleDiameter, SystemConfig::getRecSectionLen());
    }
    // Compared before the label changes: a notice already on show is not logged again at the next
    // showing.
    if (!notice.isEmpty() && notice != labelColsNotice->text())
        qWarning("%s", qUtf8Printable(notice));
    labelColsNotice->setText(notice);
    labelColsNotice->setVisible(!notice.isEmpty());
}

void PrinterSetupDialog::showEvent(QShowEvent *event)
{
    // The project information, the hole diameters and the settings may have changed since the file was
    // opened: every showing starts from what the pages will print. Loading writes nothing into the record,
    // so a text the user typed into the table stays as typed.
    loadSettings();
    QDialog::showEvent(event);
}

// Disables the whole list and then enables what the mode offers, so the result does not depend on
// the previous mode, and a mode other than 0 or 1 leaves all of them off. Only widgets in the list
// are handled; cBoxRows is not among them and is left alone in both modes.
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
