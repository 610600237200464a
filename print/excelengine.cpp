/*
 * Keeps one workbook in memory and lets callers fill, read and save it through a current sheet. A
 * create or open call puts a model in place, the sheet calls choose where reads and writes land,
 * save hands the model to WorkbookWriter, and close drops it. The current sheet is stored as an
 * index from 0, with -1 for none, while selectSheet counts from 1. Without a valid current sheet,
 * writes do nothing and reads give empty results.
 */
#include "print/excelengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

#include "print/workbookreader.h"
#include "print/workbookwriter.h"

namespace
{

// The text a cell shows: a number under a format of fixed decimals ("0", "0.00", ...) with those decimals, as
// the spreadsheet needs room for them; any other value in its shortest form.
QString shownText(const QVariant &value, const WorkbookFormat &format)
{
    if (WorkbookSheet::isNumber(value)) {
        // The captured zeros after the point give the number of decimals: "0.00" captures two, so
        // 3.14159 is measured as "3.14". For "0" the group captures nothing and its length is 0.
        static const QRegularExpression fixed(QStringLiteral("^0(?:\\.(0+))?$"));
        const QRegularExpressionMatch match = fixed.match(format.numberFormat);
        // -1 means that no fixed format was recognised, and the number then falls through to its
        // shortest form.
        int decimals = -1;
        if (match.hasMatch())
            decimals = match.capturedLength(1);
        else if (format.numberFormat.isEmpty() && (format.numberFormatId == 1 || format.numberFormatId == 2))
            decimals = format.numberFormatId == 1 ? 0 : 2;
        if (decimals >= 0)
            return QString::number(value.toDouble(), 'f', decimals);
    }
    return WorkbookSheet::valueText(value);
}

} // namespace

ExcelEngine::ExcelEngine(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ExcelEngine"));
}

ExcelEngine::~ExcelEngine() = default;

void ExcelEngine::setFileName(QString path)
{
    m_strFileName = path;
}

QString ExcelEngine::getFileName() const
{
    return m_strFileName;
}

bool ExcelEngine::isOpened() const
{
    return m_bOpened;
}

// Starts an empty model and records the target name. Nothing reaches the disk before save().
bool ExcelEngine::createWorkbook(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    m_workbook.reset(new WorkbookModel);
    m_nCurrentSheet = 0;
    m_bNewFile = true;
    m_strFileName = fileName;
    return true;
}

// Same start as createWorkbook, but for a name given earlier through setFileName; without one it
// fails and leaves the present model alone.
bool ExcelEngine::openExcel()
{
    if (m_strFileName.isEmpty())
        return false;
    // A new model has exactly one sheet, which is what the spreadsheet is trimmed to here.
    m_workbook.reset(new WorkbookModel);
    m_nCurrentSheet = 0;
    m_bNewFile = true;
    return true;
}

// The file name is left as it is, so save() writes to the name set through setFileName and not to
// the template because it was read here.
bool ExcelEngine::createWorkbookFromTemplate(const QString &templatePath)
{
    if (templatePath.isEmpty())
        return false;
    // Reading goes into a separate model, so a template that can't be read leaves the present
    // workbook and sheet untouched.
    std::unique_ptr<WorkbookModel> model(new WorkbookModel);
    QString error;
    if (!WorkbookReader::read(templatePath, model.get(), &error)) {
        qWarning("createWorkbookFromTemplate: 无法读取模板 %s: %s", qUtf8Printable(templatePath),
                 qUtf8Printable(error));
        return false;
    }
    m_workbook = std::move(model);
    m_nCurrentSheet = 0;
    m_bNewFile = true;
    return true;
}

bool ExcelEngine::openWorkbook(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    std::unique_ptr<WorkbookModel> model(new WorkbookModel);
    QString error;
    if (!WorkbookReader::read(path, model.get(), &error)) {
        qWarning("openWorkbook: 无法读取 %s: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    // The model and the sheet index have to be in place before the log lines, because usedRowCount
    // and usedColumnCount read the current sheet.
    m_workbook = std::move(model);
    m_nCurrentSheet = 0;
    const WorkbookSheet::Range used = m_workbook->sheet(0).usedRange();
    qDebug("Excel文件中表的个数 ... %s", qUtf8Printable(QString::number(m_workbook->sheetCount())));
    qDebug("行数为 ... %s", qUtf8Printable(QString::number(usedRowCount())));
    qDebug("列数为 ... %s", qUtf8Printable(QString::number(usedColumnCount())));
    qDebug("起始行为 ... %s", qUtf8Printable(QString::number(used.firstRow)));
    qDebug("起始列为 ... %s", qUtf8Printable(QString::number(used.firstColumn)));
    m_bOpened = true;
    // From here on save() writes back to the file that was opened.
    m_strFileName = path;
    return true;
}

// Writes the whole model under the stored name and keeps it in memory, so editing can go on and
// save can be called again.
bool ExcelEngine::save()
{
    if (!m_workbook)
        return false;
    if (!(m_bNewFile || m_bOpened) || m_strFileName.isEmpty())
        return false;
    QString error;
    if (!WorkbookWriter::write(*m_workbook, m_strFileName, &error)) {
        qWarning("save: 保存 %s 失败: %s", qUtf8Printable(QDir::toNativeSeparators(m_strFileName)),
                 qUtf8Printable(error));
        return false;
    }
    return true;
}

// The model is dropped even when saving fails; false is then the only sign that the changes were
// not written. Without saveFirst the result is true. The file name survives the call.
bool ExcelEngine::close(bool saveFirst)
{
    const bool ok = !saveFirst || save();
    m_workbook.reset();
    m_nCurrentSheet = -1;
    m_bOpened = false;
    return ok;
}

void ExcelEngine::selectSheet(int index)
{
    if (!m_workbook)
        return;
    if (index < 1 || index > m_workbook->sheetCount()) {
        // The application gives no sheet for a wrong number; later writes then go nowhere.
        qWarning("selectSheet: 没有第 %d 个表", index);
        m_nCurrentSheet = -1;
        return;
    }
    m_nCurrentSheet = index - 1;
}

void ExcelEngine::setSheetName(QString name)
{
    // This test also guarantees that the index used below is valid. A rejected name is only logged
    // and the sheet keeps its old one.
    if (!currentSheet())
        return;
    QString why;
    if (!m_workbook->renameSheet(m_nCurrentSheet, name, &why))
        qWarning("setSheetName: 表名 \"%s\" 无效 (%s)，保留 \"%s\"", qUtf8Printable(name), qUtf8Printable(why),
                 qUtf8Printable(m_workbook->sheet(m_nCurrentSheet).name()));
}

// The new sheet becomes the current one first, because setSheetName works on the current sheet. It
// stays in the workbook even if its name is rejected.
void ExcelEngine::appendSheet(QString name)
{
    if (!m_workbook)
        return;
    m_nCurrentSheet = m_workbook->appendSheet();
    setSheetName(name);
}

int ExcelEngine::sheetCount() const
{
    return m_workbook ? m_workbook->sheetCount() : 0;
}

// The index is checked on every call, since it may be -1 after selectSheet or close.
// sheetForWriting applies the same test for changes.
const WorkbookSheet *ExcelEngine::currentSheet() const
{
    if (!m_workbook || m_nCurrentSheet < 0 || m_nCurrentSheet >= m_workbook->sheetCount())
        return nullptr;
    return &m_workbook->sheet(m_nCurrentSheet);
}

WorkbookSheet *ExcelEngine::sheetForWriting()
{
    if (!m_workbook || m_nCurrentSheet < 0 || m_nCurrentSheet >= m_workbook->sheetCount())
        return nullptr;
    return &m_workbook->sheet(m_nCurrentSheet);
}

void ExcelEngine::setCellValue(int row, int column, QString text)
{
    WorkbookSheet *sheet = sheetForWriting();
    if (!sheet)
        return;
    // An empty text empties the cell, as typing nothing does.
    if (!sheet->setEnteredValue(row, column, text.isEmpty() ? QVariant() : QVariant(text)))
        qWarning("setCellValue: 单元格 %d, %d 在表外", row, column);
}

QVariant ExcelEngine::getCellValue(int row, int column) const
{
    const WorkbookSheet *sheet = currentSheet();
    return sheet ? sheet->cell(row, column) : QVariant();
}

// Writes the texts along row 1 from column 1; writeCurrentSheet starts at row 2 and so leaves this
// title row alone.
void ExcelEngine::setRangeValue(QStringList texts)
{
    WorkbookSheet *sheet = sheetForWriting();
    if (!sheet)
        return;
    // Every title gets its cell, also past column Z.
    for (int i = 0; i < texts.size() && i < WorkbookSheet::MaxColumns; ++i)
        sheet->setEnteredValue(1, i + 1, texts[i].isEmpty() ? QVariant() : QVariant(texts[i]));
}

// Rows are passed on as given, while columns are raised by one: 1, 0, 1, 3 merges columns 1 to 4
// of row 1.
void ExcelEngine::mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    WorkbookSheet *sheet = sheetForWriting();
    if (!sheet)
        return;
    // A range given the wrong way round means the same cells, as in the spreadsheet.
    const WorkbookSheet::Range range{qMin(firstRow, lastRow), qMin(firstColumn, lastColumn) + 1,
                                     qMax(firstRow, lastRow), qMax(firstColumn, lastColumn) + 1};
    if (range.isSingleCell())
        return;
    if (!sheet->mergeCells(range))
        qWarning("mergeCells: 区域 %d,%d:%d,%d 无效", firstRow, firstColumn, lastRow, lastColumn);
}

// Counts column widths in half-width units: East Asian wide characters take 2 and the rest 1, so
// "深度m" is 5.
int ExcelEngine::displayWidth(const QString &text)
{
    int width = 0;
    for (int i = 0; i < text.size(); ++i) {
        uint u = text.at(i).unicode();
        // A character beyond U+FFFF is stored as two QChars. Joining them counts it once and lets
        // it match the last range below; an unpaired surrogate counts as 1.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const bool wide =
            (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF) ||
            (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
            (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
            (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

void ExcelEngine::autoFitColumns()
{
    WorkbookSheet *sheet = sheetForWriting();
    if (!sheet)
        return;
    QMap<int, int> widths;
    const auto &cells = sheet->cells();
    for (const WorkbookSheet::Cell &cell : cells) {
        const int row = WorkbookSheet::keyRow(cell.key);
        const int column = WorkbookSheet::keyColumn(cell.key);
        bool acrossColumns = false;
        for (const WorkbookSheet::Range &r : sheet->merges()) {
            // Text in a cell merged over several columns has their combined width, so it must not
            // widen its own column. A merge within one column still counts.
            if (r.contains(row, column) && r.firstColumn != r.lastColumn)
                acrossColumns = true;
        }
        if (acrossColumns)
            continue;
        int widest = 0;
        // A cell with line breaks needs only the width of its longest line.
        for (const QString &line : shownText(cell.value, sheet->format(cell.format)).split(QLatin1Char('\n')))
            widest = qMax(widest, displayWidth(line));
        // The map creates a missing entry as 0, so the first cell of a column needs no special
        // case.
        int &w = widths[column];
        w = qMax(w, widest);
    }
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        // Columns whose cells show no text keep their width; wider ones are capped at 255.
        if (it.value() > 0)
            sheet->setColumnWidth(it.key(), qMin(it.value(), 255));
    }
}

int ExcelEngine::usedRowCount() const
{
    const WorkbookSheet *sheet = currentSheet();
    if (!sheet || sheet->isEmpty())
        return 0;
    const WorkbookSheet::Range r = sheet->usedRange();
    // This is the height of the used block, not its last row number: rows 3 to 10 give 8.
    return r.lastRow - r.firstRow + 1;
}

int ExcelEngine::usedColumnCount() const
{
    const WorkbookSheet *sheet = currentSheet();
    if (!sheet || sheet->isEmpty())
        return 0;
    const WorkbookSheet::Range r = sheet->usedRange();
    return r.lastColumn - r.firstColumn + 1;
}

// Returns a list of row lists, all equally long. Index 0 is the first used row and column, which
// need not be row 1 or column 1. An empty or absent sheet gives an empty list.
QVariant ExcelEngine::usedRangeValue() const
{
    const WorkbookSheet *sheet = currentSheet();
    QList<QList<QVariant>> rows;
    if (sheet && !sheet->isEmpty()) {
        const WorkbookSheet::Range r = sheet->usedRange();
        for (int row = r.firstRow; row <= r.lastRow; ++row) {
            QList<QVariant> values;
            values.reserve(r.lastColumn - r.firstColumn + 1);
            for (int column = r.firstColumn; column <= r.lastColumn; ++column)
                values << sheet->cell(row, column);
            rows << values;
        }
    }
    QVariant out;
    rowsToVariant(rows, out);
    return out;
}

void ExcelEngine::writeCurrentSheet(const QList<QList<QVariant>> &rows)
{
    WorkbookSheet *sheet = sheetForWriting();
    if (rows.isEmpty() || !sheet)
        return;
    // The first row fixes the width for all: extra values in longer rows are not written.
    const int columns = rows.first().size();
    const int count = rows.size();
    const QString range = QStringLiteral("A2:") + columnToLetters(columns) + QString::number(count + 1);
    qDebug("writeCurrentSheet: 写单元格, col ... %d, %s", columns, qUtf8Printable(range));
    // The rows start below the title row, so count rows end at row count + 1. The whole block is
    // refused before anything is written.
    if (columns < 1 || columns > WorkbookSheet::MaxColumns || count + 1 > WorkbookSheet::MaxRows) {
        qWarning("writeCurrentSheet: 区域 %s 超出表格", qUtf8Printable(range));
        return;
    }
    for (int r = 0; r < count; ++r) {
        const QList<QVariant> &values = rows[r];
        for (int c = 0; c < columns; ++c) {
            // A short row leaves its last cells empty, as a range write of a shorter row does.
            QVariant value = c < values.size() ? values[c] : QVariant();
            // Empty strings become invalid values, so they empty the cell just as in setCellValue.
            if (value.type() == QVariant::String && value.toString().isEmpty())
                value = QVariant();
            sheet->setEnteredValue(r + 2, c + 1, value);
        }
    }
    qDebug("writeCurrentSheet: 写单元格结束");
}

QString ExcelEngine::columnToLetters(int column)
{
    QString letters;
    while (column > 0) {
        // Letters have no zero digit, so a remainder of 0 stands for Z and is taken off before
        // dividing: 52 gives Z, then (52 - 26) / 26 = 1 gives A, which reads "AZ".
        int m = column % 26;
        if (m == 0)
            m = 26;
        letters.prepend(QChar('A' + m - 1));
        column = (column - m) / 26;
    }
    return letters;
}

void ExcelEngine::rowsToVariant(const QList<QList<QVariant>> &rows, QVariant &out)
{
    QVariantList list;
    list.reserve(rows.size());
    // Wrapping each row in a QVariant keeps it as one nested element; appending the bare list
    // would join all the rows into one flat list.
    for (const QList<QVariant> &row : rows)
        list << QVariant(row);
    out = QVariant(list);
}

// Reverses rowsToVariant. Rows are added to those already in the output, and a value that holds no
// list adds none.
void ExcelEngine::variantToRows(const QVariant &value, QList<QList<QVariant>> &rows)
{
    const QVariantList list = value.toList();
    for (const QVariant &row : list)
        rows.append(row.toList());
}

// Fills rows 2 to 1001 and columns A to CV with products, then saves. The result is false if the
// name is empty or the file can't be written.
bool ExcelEngine::writeTest(const QString &fileName)
{
    if (!createWorkbook(fileName))
        return false;
    QList<QList<QVariant>> rows;
    rows.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        QList<QVariant> row;
        row.reserve(100);
        for (int j = 0; j < 100; ++j)
            row << QVariant(i * j);
        rows << row;
    }
    selectSheet(1);
    writeCurrentSheet(rows);
    return close(true);
}

void ExcelEngine::readWorkbookTimed(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    if (!openWorkbook(path))
        return;
    qDebug("open cost: %lld ms", timer.elapsed());
    // Restarting the timer keeps the opening time out of the second figure, which covers both
    // copying the cells and unpacking them into rows.
    timer.restart();
    selectSheet(1);
    QList<QList<QVariant>> rows;
    variantToRows(usedRangeValue(), rows);
    qDebug("read data cost: %lld ms", timer.elapsed());
    close(false);
}
