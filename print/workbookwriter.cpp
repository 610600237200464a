#include "print/workbookwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cmath>
#include <cstdio>

#include <sys/stat.h>

#include <xlsxwriter.h>

#include "datafiles/transientfile.h"

#include "print/workbookmodel.h"

namespace
{

// The spreadsheet's limit for the text of one cell.
constexpr int kMaxCellText = 32767;

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

lxw_error writeValue(lxw_worksheet *ws, lxw_row_t row, lxw_col_t column, const QVariant &value)
{
    if (value.type() == QVariant::Bool)
        return worksheet_write_boolean(ws, row, column, value.toBool() ? 1 : 0, nullptr);
    if (WorkbookSheet::isNumber(value)) {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return worksheet_write_number(ws, row, column, number, nullptr);
        // A workbook cannot hold nan or infinity as a number: keep what it was as text.
    }
    QString text = WorkbookSheet::valueText(value);
    if (text.isEmpty())
        return LXW_NO_ERROR;
    if (text.size() > kMaxCellText) {
        qWarning("WorkbookWriter: the text of cell %u:%u is cut to %d characters", unsigned(row) + 1,
                 unsigned(column) + 1, kMaxCellText);
        text.truncate(kMaxCellText);
        if (text.at(text.size() - 1).isHighSurrogate())
            text.chop(1);
    }
    return worksheet_write_string(ws, row, column, text.toUtf8().constData(), nullptr);
}

bool writeSheet(lxw_workbook *wb, const WorkbookSheet &sheet, QString *error)
{
    QString why;
    if (!WorkbookModel::isValidSheetName(sheet.name(), &why))
        return fail(error, QStringLiteral("sheet name \"%1\": %2").arg(sheet.name(), why));
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheet.name().toUtf8().constData());
    if (!ws)
        return fail(error, QStringLiteral("the writer refused sheet \"%1\"").arg(sheet.name()));
    const auto &widths = sheet.columnWidths();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    // Merged ranges first with no text (that writes nothing), then every value, the upper-left ones included.
    for (const WorkbookSheet::Range &r : sheet.merges()) {
        const lxw_error e = worksheet_merge_range(ws, lxw_row_t(r.firstRow - 1), lxw_col_t(r.firstColumn - 1),
                                                  lxw_row_t(r.lastRow - 1), lxw_col_t(r.lastColumn - 1), "", nullptr);
        if (e != LXW_NO_ERROR)
            return fail(error, QStringLiteral("merged range on sheet \"%1\": %2").arg(sheet.name(), lxw_strerror(e)));
    }
    const auto &cells = sheet.cells();
    for (const WorkbookSheet::Cell &cell : cells) {
        const lxw_error e = writeValue(ws, lxw_row_t(WorkbookSheet::keyRow(cell.key) - 1),
                                       lxw_col_t(WorkbookSheet::keyColumn(cell.key) - 1), cell.value);
        if (e != LXW_NO_ERROR)
            return fail(error, QStringLiteral("cell on sheet \"%1\": %2").arg(sheet.name(), lxw_strerror(e)));
    }
    return true;
}

} // namespace

bool WorkbookWriter::write(const WorkbookModel &model, const QString &fileName, QString *error)
{
    if (fileName.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    if (model.sheetCount() == 0)
        return fail(error, QStringLiteral("the workbook has no sheet"));
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        return fail(error, QStringLiteral("folder %1 does not exist").arg(target.absolutePath()));

    // Written to a file that has no name until it is complete, so a process killed mid-write leaves
    // neither a half workbook nor a hidden copy beside it. The writer library opens it by path.
    TransientFile out(target.absoluteFilePath());
    if (!out.open())
        return fail(error, QStringLiteral("cannot write in folder %1: %2").arg(target.absolutePath(), out.errorString()));
    const QByteArray tempPath = QFile::encodeName(out.path());

    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(tempPath.constData(), &options);
    if (!wb)
        return fail(error, QStringLiteral("the writer could not start"));
    bool ok = true;
    for (const WorkbookSheet &sheet : model.sheets()) {
        if (!writeSheet(wb, sheet, error)) {
            ok = false;
            break;
        }
    }
    const lxw_error closed = workbook_close(wb); // frees the workbook in every case
    if (ok && closed != LXW_NO_ERROR)
        ok = fail(error, QStringLiteral("the workbook could not be written: %1").arg(lxw_strerror(closed)));
    if (!ok)
        return false; // the unnamed file goes with out
    // The workbook gets the usual permissions, or those of the file it replaces.
    struct stat old = {};
    out.setPermissions(::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0
                           ? unsigned(old.st_mode & 07777)
                           : 0644u);
    if (!out.commit())
        return fail(error, QStringLiteral("cannot replace %1: %2").arg(fileName, out.errorString()));
    return true;
}
