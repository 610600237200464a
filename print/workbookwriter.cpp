#include "print/workbookwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QtDebug>

#include <cmath>
#include <cstdio>
#include <vector>

#include <xlsxwriter.h>

#include "datafiles/transientfile.h"
#include "print/excelengine.h"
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

lxw_color_t writerColor(int rgb)
{
    // The library takes 0 for "no colour" and has a constant of its own for black.
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// The library's formats of one workbook, each made once for all the cells that look alike.
class Formats
{
public:
    explicit Formats(lxw_workbook *wb) : m_wb(wb) {}

    // Null for the default format, which needs none.
    lxw_format *get(const WorkbookFormat &f)
    {
        if (f.isDefault())
            return nullptr;
        const QByteArray k = f.key();
        const auto it = m_made.constFind(k);
        if (it != m_made.constEnd())
            return it.value();
        lxw_format *x = workbook_add_format(m_wb);
        if (x)
            describe(x, f);
        m_made.insert(k, x);
        return x;
    }

private:
    static void describe(lxw_format *x, const WorkbookFormat &f)
    {
        if (f.fontName != QLatin1String(LXW_DEFAULT_FONT_NAME))
            format_set_font_name(x, f.fontName.toUtf8().constData());
        if (f.fontSize != 11.0)
            format_set_font_size(x, f.fontSize);
        if (f.bold)
            format_set_bold(x);
        if (f.italic)
            format_set_italic(x);
        if (f.strikeout)
            format_set_font_strikeout(x);
        if (f.underline > WorkbookFormat::NoUnderline && f.underline <= WorkbookFormat::DoubleAccounting)
            format_set_underline(x, uint8_t(f.underline));
        if (f.fontColor != WorkbookFormat::NoColor)
            format_set_font_color(x, writerColor(f.fontColor));
        if (!f.numberFormat.isEmpty())
            format_set_num_format(x, f.numberFormat.toUtf8().constData());
        else if (f.numberFormatId > 0 && f.numberFormatId < 164)
            format_set_num_format_index(x, uint8_t(f.numberFormatId));
        if (f.pattern > WorkbookFormat::NoPattern && f.pattern <= WorkbookFormat::LastPattern) {
            format_set_pattern(x, uint8_t(f.pattern));
            if (f.pattern == WorkbookFormat::SolidPattern) {
                // The library writes the colour of a solid fill given as its background into the file's
                // foreground, where the spreadsheet looks for it.
                if (f.patternColor != WorkbookFormat::NoColor)
                    format_set_bg_color(x, writerColor(f.patternColor));
            } else {
                if (f.patternColor != WorkbookFormat::NoColor)
                    format_set_fg_color(x, writerColor(f.patternColor));
                if (f.backgroundColor != WorkbookFormat::NoColor)
                    format_set_bg_color(x, writerColor(f.backgroundColor));
            }
        }
        using Setter = void (*)(lxw_format *, uint8_t);
        using ColorSetter = void (*)(lxw_format *, lxw_color_t);
        const Setter styles[] = {format_set_left, format_set_right, format_set_top, format_set_bottom};
        const ColorSetter colors[] = {format_set_left_color, format_set_right_color, format_set_top_color,
                                      format_set_bottom_color};
        for (int s = 0; s < WorkbookFormat::SideCount; ++s) {
            if (f.borderStyle[s] <= 0 || f.borderStyle[s] > WorkbookFormat::LastBorderStyle)
                continue;
            styles[s](x, uint8_t(f.borderStyle[s]));
            if (f.borderColor[s] != WorkbookFormat::NoColor)
                colors[s](x, writerColor(f.borderColor[s]));
        }
        // The library numbers the horizontal alignments from 1 and the vertical ones after them.
        if (f.horizontal > WorkbookFormat::General && f.horizontal <= WorkbookFormat::Distributed)
            format_set_align(x, uint8_t(LXW_ALIGN_NONE + f.horizontal));
        static const uint8_t vertical[] = {LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                           LXW_ALIGN_VERTICAL_JUSTIFY, LXW_ALIGN_VERTICAL_DISTRIBUTED};
        if (f.vertical > WorkbookFormat::AlignBottom && f.vertical <= WorkbookFormat::VDistributed)
            format_set_align(x, vertical[f.vertical]);
        if (f.wrap)
            format_set_text_wrap(x);
        if (f.shrink)
            format_set_shrink(x);
        if (f.indent > 0)
            format_set_indent(x, uint8_t(qMin(f.indent, 250)));
        // The file counts 91 .. 180 for text turned downwards and 255 for stacked text; the library takes
        // -90 .. 90 and 270.
        if (f.rotation > 0 && f.rotation <= 90)
            format_set_rotation(x, int16_t(f.rotation));
        else if (f.rotation > 90 && f.rotation <= 180)
            format_set_rotation(x, int16_t(90 - f.rotation));
        else if (f.rotation == 255)
            format_set_rotation(x, 270);
    }

    lxw_workbook *m_wb;
    QHash<QByteArray, lxw_format *> m_made;
};

lxw_error writeValue(lxw_worksheet *ws, lxw_row_t row, lxw_col_t column, const QVariant &value, lxw_format *format)
{
    if (value.type() == QVariant::Bool)
        return worksheet_write_boolean(ws, row, column, value.toBool() ? 1 : 0, format);
    if (WorkbookSheet::isNumber(value)) {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return worksheet_write_number(ws, row, column, number, format);
        // A workbook cannot hold nan or infinity as a number: keep what it was as text.
    }
    QString text = WorkbookSheet::valueText(value);
    if (text.isEmpty())
        return format ? worksheet_write_blank(ws, row, column, format) : LXW_NO_ERROR;
    if (text.size() > kMaxCellText) {
        qWarning("WorkbookWriter: the text of cell %u:%u is cut to %d characters", unsigned(row) + 1,
                 unsigned(column) + 1, kMaxCellText);
        text.truncate(kMaxCellText);
        if (text.at(text.size() - 1).isHighSurrogate())
            text.chop(1);
    }
    return worksheet_write_string(ws, row, column, text.toUtf8().constData(), format);
}

// The height a row takes by itself when a cell wraps text of several lines, as the spreadsheet grows a row
// of automatic height: the lines of the tallest such cell, each line wrapped again at the column's width,
// times the line height of its font. Rows of one line keep the default height (0 when none grows).
QMap<int, double> grownRowHeights(const WorkbookSheet &sheet)
{
    QMap<int, double> heights;
    for (const WorkbookSheet::Cell &cell : sheet.cells()) {
        const WorkbookFormat &f = sheet.format(cell.format);
        if (!f.wrap || cell.value.type() != QVariant::String)
            continue;
        const int row = WorkbookSheet::keyRow(cell.key);
        const int column = WorkbookSheet::keyColumn(cell.key);
        if (sheet.rowHeight(row) >= 0 || sheet.isMerged(row, column))
            continue;
        double width = sheet.columnWidth(column);
        if (width <= 0)
            width = 8.43; // the spreadsheet's default column
        const double perLine = qMax(1.0, std::floor(width * 11.0 / qMax(f.fontSize, 1.0)));
        int lines = 0;
        for (const QString &line : cell.value.toString().split(QLatin1Char('\n')))
            lines += qMax(1, int(std::ceil(ExcelEngine::displayWidth(line) / perLine)));
        if (lines < 2)
            continue;
        const double height = qMin(409.0, lines * f.fontSize * 15.0 / 11.0);
        heights[row] = qMax(heights.value(row), height);
    }
    return heights;
}

bool writeSheet(lxw_workbook *wb, Formats &formats, const WorkbookSheet &sheet, QString *error)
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
    QMap<int, double> heights = grownRowHeights(sheet);
    const auto &set = sheet.rowHeights();
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        heights.insert(it.key(), it.value());
    for (auto it = heights.cbegin(); it != heights.cend(); ++it)
        worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr);
    // Merged ranges first with no text and the format of their upper-left cell over the whole area, then
    // every cell with its own value and format, the upper-left ones included.
    for (const WorkbookSheet::Range &r : sheet.merges()) {
        lxw_format *format = formats.get(sheet.cellFormat(r.firstRow, r.firstColumn));
        const lxw_error e = worksheet_merge_range(ws, lxw_row_t(r.firstRow - 1), lxw_col_t(r.firstColumn - 1),
                                                  lxw_row_t(r.lastRow - 1), lxw_col_t(r.lastColumn - 1), "", format);
        if (e != LXW_NO_ERROR)
            return fail(error, QStringLiteral("merged range on sheet \"%1\": %2").arg(sheet.name(), lxw_strerror(e)));
    }
    // The library's format of each entry of the sheet's table, looked up once per entry rather than per cell.
    std::vector<lxw_format *> byIndex(size_t(sheet.formats().size()), nullptr);
    std::vector<char> resolved(byIndex.size(), 0);
    auto formatOf = [&](int index) -> lxw_format * {
        if (index < 0 || size_t(index) >= byIndex.size())
            return formats.get(sheet.format(index));
        if (!resolved[size_t(index)]) {
            byIndex[size_t(index)] = formats.get(sheet.format(index));
            resolved[size_t(index)] = 1;
        }
        return byIndex[size_t(index)];
    };
    const auto &cells = sheet.cells();
    for (const WorkbookSheet::Cell &cell : cells) {
        const lxw_error e =
            writeValue(ws, lxw_row_t(WorkbookSheet::keyRow(cell.key) - 1),
                       lxw_col_t(WorkbookSheet::keyColumn(cell.key) - 1), cell.value, formatOf(cell.format));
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
        return fail(error,
                    QStringLiteral("cannot write in folder %1: %2").arg(target.absolutePath(), out.errorString()));
    const QByteArray tempPath = QFile::encodeName(out.path());

    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(tempPath.constData(), &options);
    if (!wb)
        return fail(error, QStringLiteral("the writer could not start"));
    bool ok = true;
    Formats formats(wb);
    for (const WorkbookSheet &sheet : model.sheets()) {
        if (!writeSheet(wb, formats, sheet, error)) {
            ok = false;
            break;
        }
    }
    const lxw_error closed = workbook_close(wb); // frees the workbook in every case
    if (ok && closed != LXW_NO_ERROR)
        ok = fail(error, QStringLiteral("the workbook could not be written: %1").arg(lxw_strerror(closed)));
    if (!ok)
        return false; // the unnamed file goes with out
    if (!out.commit())
        return fail(error, QStringLiteral("cannot replace %1: %2").arg(fileName, out.errorString()));
    return true;
}
