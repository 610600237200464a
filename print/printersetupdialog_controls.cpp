// The report set-up dialog's edits: each control writes its change to the settings (the project
// parameters to the open file's record), and the output buttons pass their request on.
#include "print/printersetupdialog.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>

#include <cmath>

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "trajectory/companionfile.h"
#include "print/printersetupdialog_internal.h"

using namespace PrinterSetupDialogInternal;

namespace
{

// A depth field's number; text that is no finite number counts as 0.
double depthFieldValue(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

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
    // Only a change of mode gets this far. loadSettings sets the box to the stored index, which
    // ends at the return above, so it calls updateOutputModeControls itself.
    updateOutputModeControls(index);
}

// The settings hold a count while the box holds an index from 0: item 2 is stored as 3 rows, and
// loadSettings subtracts the 1 again. The columns slot below works the same way.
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
    // The item's position picks the length, so the box's items must keep the order of
    // kSectionLengths: index 4 is 2.5 m, index 8 is 5.0 m. An index of -1 or past the table stores
    // nothing and only reaches the log line at the end.
    if (index >= 0 && index < kSectionLengthCount) {
        const double len = kSectionLengths[index];
        if (sameValue(len, SystemConfig::getRecSectionLen()))
            return;
        SystemConfig::setRecSectionLen(len);
    }
    qDebug("打印段长改变");
}

// A start smaller than the stored stop is stored as typed. With a stop of 50, typing 50 or 60 is
// replaced by the start that fileDepthRange gives, and the user is told. An accepted text stays in
// the field as typed, without being reformatted.
void PrinterSetupDialog::on_lEditStartDepth_editingFinished()
{
    double v = depthFieldValue(lEditStartDepth);
    const double stored = SystemConfig::getRecStartDepth();
    if (sameValue(v, stored))
        return;
    // Without a file there is no depth to check against or fall back to: keep what is stored.
    if (!m_fileHeader) {
        // setText does not emit editingFinished, so putting the stored depth back does not run
        // this slot again.
        lEditStartDepth->setText(depthText(stored));
        return;
    }
    const double typed = v;
    const double stop = SystemConfig::getRecStopDepth();
    const bool replaced = v >= stop;
    if (replaced) {
        double fileStop = 0.0;
        // fileDepthRange dereferences the header without a test; the return for a missing file
        // above is what allows this call. Only the start is used here.
        fileDepthRange(&v, &fileStop);
        lEditStartDepth->setText(depthText(v));
    }
    SystemConfig::setRecStartDepth(v);
    // Stored and shown first: the box takes the focus, and the field's second "finished" then finds nothing new.
    if (replaced)
        QMessageBox::information(this, tr("提示"),
                                 tr("起始深度 %1 m 不小于结束深度 %2 m，已改为图像数据的起始深度 %3 m。")
                                     .arg(depthText(typed), depthText(stop), depthText(v)),
                                 QMessageBox::Ok);
}

// Mirror of the start slot: the new stop has to be larger than the stored start. With a start of
// 10, typing 10.5 is stored, while 10 or 8 is replaced, shown in the field and reported. Text that
// is no number is treated like a typed 0.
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
    const double typed = v;
    const double start = SystemConfig::getRecStartDepth();
    const bool replaced = start >= v;
    if (replaced) {
        const FileHeader *header = m_fileHeader.data();
        v = header->headerExt.dStartDepth +
            MiscUtils::getQsiFilePulseStep(header) * header->lynxHeader.total_pulses / 1000.0;
        if (m_blRowsRangeKnown && !m_rowsRange.beginsAt(header->headerExt.dStartDepth))
            v = m_rowsRange.stop;
        lEditStopDepth->setText(depthText(v));
    }
    SystemConfig::setRecStopDepth(v);
    if (replaced)
        QMessageBox::information(this, tr("提示"),
                                 tr("结束深度 %1 m 不大于起始深度 %2 m，已改为图像数据的结束深度 %3 m。")
                                     .arg(depthText(typed), depthText(start), depthText(v)),
                                 QMessageBox::Ok);
}

// The check box slots from here to the title one share a pattern: the state becomes a bool, is
// compared with the setting and is written only on a difference. isChecked is true for Qt::Checked
// (2) alone, so 0 and the partial state 1 both count as off. A new option needs such a slot, a
// line in loadSettings and, if it depends on the mode, an entry in updateOutputModeControls.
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

// One slot for the four margin boxes: sender() tells which box changed, and the matching getter
// and setter are picked as plain function pointers, which works because these SystemConfig
// functions are static. When the right box goes from 12 to 15, the getter returns 12, the values
// differ and the setter stores 15.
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
        // sender() is null when the slot is called directly instead of through a signal. Leaving
        // here for that and for any other object keeps the two pointers from being called while
        // null.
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
    // The slot reads the title field whatever triggered it, so a signal from another object, or a
    // direct call, is turned away here.
    if (sender() != lEditTitleText)
        return;
    // Rewritten on every Enter: the main window marks the open file as changed.
    SystemConfig::setRecTitleText(lEditTitleText->text());
    qDebug("用户自定义信息更改");
    emit printCustomTextChanged();
}

// Copies an edited cell into the open file's record. Items set by code change cells too, so the
// test for a current item separates user edits from the filling in loadSettings. The record is
// changed in memory only: printCustomTextChanged tells the listeners, and nothing here saves the
// file.
void PrinterSetupDialog::onCellChanged(int row, int column)
{
    if (!tableWidgetCustomParams->currentItem() || !m_fileHeader)
        return;
    // The row indexes fixed arrays of kParamCount entries, so one outside them would write past
    // their end.
    if (row < 0 || row >= FileHeaderExt::kParamCount)
        return;
    const QTableWidgetItem *item = tableWidgetCustomParams->item(row, column);
    if (!item)
        return;
    FileHeaderExt &ext = m_fileHeader->headerExt;
    // Column 0 holds the names and the other column the values, the layout loadSettings fills.
    char *slot = column != 0 ? ext.customParamValue[row] : ext.customParamName[row];
    // At most the slot's 128 bytes; a longer text is cut there and carries no terminator.
    CompanionFile::setSlotText(slot, FileHeaderExt::kTextSize, item->data(Qt::EditRole).toString());
    qDebug("当双击修改了表格中的数据");
    emit printCustomTextChanged();
}

// The output slots below work like this one: they emit a signal without data and leave the dialog
// open. The edits have been written by their own slots, so a receiver finds the choices in the
// settings and the record.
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
    // Closes the dialog with the Rejected result but takes nothing back: edits were stored as they
    // were made.
    reject();
}
