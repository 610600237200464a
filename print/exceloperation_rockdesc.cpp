// The rock-description workbook (geological list or segment list) and the reading pattern every importer
// shares; the two importers that read rock descriptions back are in exceloperation_rockdescimport.cpp.
#include "print/exceloperation.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/holediametersegments.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "print/workbookformat.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "numeric/miscutils_numeric.h"

namespace
{

const QString kDipSign = QStringLiteral("∠");

} // namespace

QStringList ExcelOperation::rockDescHeaderList(bool segmentList)
{
    if (segmentList)
        return {tr("段起点深度"), tr("段终点深度"), tr("岩芯段长度"),  tr("段终点绝对高程"),
                tr("段起点像素"), tr("段终点像素"), tr("岩性属性描述")};
    return {tr("孔号"), tr("孔深(m)"), tr("走向(°)"), tr("倾向(°)"), tr("倾角(°)"), tr("地质现象"), tr("备注")};
}

QString ExcelOperation::rockNumberText(double value, int decimals)
{
    const int d = (decimals == 0 || decimals == 1 || decimals == 2) ? decimals : 3;
    return QString::asprintf("%.*f", d, value);
}

QString ExcelOperation::rockDepthText(double startDepth, double stopDepth, int decimals)
{
    const int d = (decimals == 0 || decimals == 1 || decimals == 2) ? decimals : 3;
    return MiscUtils::depthText(startDepth, d) + QStringLiteral(" ～ ") + MiscUtils::depthText(stopDepth, d);
}

QString ExcelOperation::rockStrikeText(double d, int decimals)
{
    // A mark without a dip direction (the -100 of a gap width, a rectangle, or anything outside 0..360) has
    // no strike either: its cell stays empty rather than showing the marker as an angle.
    if (!MiscUtils::isDipDirection(d))
        return QString();
    if (d <= 90)
        return QStringLiteral("N") + rockNumberText(90 - d, decimals) + QStringLiteral("W");
    if (d <= 180)
        return QStringLiteral("N") + rockNumberText(d - 90, decimals) + QStringLiteral("E");
    if (d <= 270)
        return QStringLiteral("N") + rockNumberText(270 - d, decimals) + QStringLiteral("W");
    return QStringLiteral("N") + rockNumberText(d - 270, decimals) + QStringLiteral("E");
}

QString ExcelOperation::rockDipDirectionText(double d, int decimals, int angleFormat)
{
    if (!MiscUtils::isDipDirection(d))
        return QString();
    if (angleFormat == 0) {
        // Full circle: the angle itself with its quadrant letters.
        return rockNumberText(d, decimals) + ((d < 90 || d >= 270) ? QStringLiteral("N") : QStringLiteral("S")) +
               (d > 180 ? QStringLiteral("W") : QStringLiteral("E"));
    }
    if (angleFormat == 1) {
        // Acute: the angle from the north or south line towards east or west.
        if (d <= 90)
            return rockNumberText(d, decimals) + QStringLiteral("NE");
        if (d <= 180)
            return rockNumberText(180 - d, decimals) + QStringLiteral("SE");
        if (d <= 270)
            return rockNumberText(d - 180, decimals) + QStringLiteral("SW");
        return rockNumberText(360 - d, decimals) + QStringLiteral("NW");
    }
    return rockNumberText(d, decimals);
}

QString ExcelOperation::rockDipText(double dip, int decimals)
{
    return MiscUtils::isDip(dip) ? kDipSign + rockNumberText(dip, decimals) : QString();
}

QList<QVariant> ExcelOperation::rockDescRow(const RockDescInfo &m, bool segmentList)
{
    if (segmentList) {
        return {MiscUtils::depthText(m.start_depth, 3),
                MiscUtils::depthText(m.stop_depth, 3),
                MiscUtils::depthText(m.rock_len, 3),
                MiscUtils::depthText(m.abs_height, 3),
                QString::number(m.start_pixel),
                QString::number(m.stop_pixel),
                m.rock_desc};
    }
    const int depthDecimals = SystemConfig::getRockDepthDecimalLen();
    const int angleDecimals = SystemConfig::getRockAngleDecimalLen();
    const int angleFormat = SystemConfig::getCZAngleDescFormat();
    return {QStringLiteral(" "),
            rockDepthText(m.start_depth, m.stop_depth, depthDecimals),
            rockStrikeText(m.h_angle, angleDecimals),
            rockDipDirectionText(m.h_angle, angleDecimals, angleFormat),
            rockDipText(m.p_angle, angleDecimals),
            m.rock_desc,
            QStringLiteral(" ")};
}

void ExcelOperation::writeRockDescSheet(QString sheetName, const QList<QList<QVariant>> &rows)
{
    setSheetName(sheetName);
    setRangeValue(m_headerList);
    if (!rows.isEmpty())
        writeCurrentSheet(rows);
    autoFitColumns();
}

void ExcelOperation::createRockDescExcelDoWorker()
{
    // The header stays alive for the whole task even if the main window drops the file meanwhile.
    const QSharedPointer<FileHeader> header = m_pFileHeader;
    const bool segmentList = SystemConfig::getRockDescListMode() != 0;

    if (!openExcel()) {
        qWarning("createRockDescExcelDoWorker: 无法创建工作簿 %s", qUtf8Printable(getFileName()));
        close(false);
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(10);
    selectSheet(1);
    m_rowList.clear();
    emit progressPrompt(20);

    const double mouth = header ? header->headerExt.dMouthElevation : 0.0;
    for (const QSharedPointer<RockDescInfo> &mark : qAsConst(m_rockDescInfoList)) {
        if (!mark) {
            m_rowList.append(rockDescRow(RockDescInfo(), segmentList));
            continue;
        }
        // The elevation as the hole stands now: a stored one keeps the mouth elevation and trajectory of its pick.
        RockDescInfo row = *mark;
        row.rock_desc = MiscUtils::markDescriptionWithElevations(*mark, mouth, m_trackDataList);
        row.abs_height = MiscUtils::getElevation(mouth, m_trackDataList, row.stop_depth);
        m_rowList.append(rockDescRow(row, segmentList));
    }

    const QString holeNumber =
        header ? LYNXheader::fieldText(header->lynxHeader.bore_number, int(sizeof(header->lynxHeader.bore_number)))
               : QString();
    writeRockDescSheet(holeNumber, m_rowList);
    emit progressPrompt(80);

    if (!segmentList) {
        setCellValue(2, 1, holeNumber);
        if (!m_rowList.isEmpty())
            mergeCells(2, 0, m_rowList.size() + 1, 0);
        // The hole number came after the widths were fitted: column A is its only room.
        autoFitColumns();
    }
    emit progressPrompt(90);
    // A workbook that was not written is a failure, not a success; an existing file keeps its content.
    if (!close(true)) {
        qWarning("createRockDescExcelDoWorker: 保存 %s 失败", qUtf8Printable(getFileName()));
        emit progressPrompt(0);
        return;
    }
    emit progressPrompt(100);
    emit progressPrompt(1);
}

bool ExcelOperation::importNumber(const QString &text, double min, double max, double *value)
{
    // A cell of blanks holds nothing: the field keeps its default, as where no cell is.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A text that is no number is no value of the field: read as 0 it would place a mark or a fracture where the
    // sheet never put one.
    if (!ok)
        return false;
    // Qt reads "nan", "inf" and "1e300" as numbers: none of them is a depth or an angle, and converting
    // them on (to pixel columns, to integers) is undefined.
    if (!std::isfinite(v) || v < min || v > max)
        return false;
    *value = v;
    return true;
}

bool ExcelOperation::importInteger(const QString &text, int min, int max, int *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) {
        if (v < min || v > max)
            return false;
        *value = v;
        return true;
    }
    if (text.trimmed().isEmpty())
        return true;
    // Not an integer: a number that would fit (such as 7.5) still gives 0, one that could never be an
    // integer of the field (too large, not finite) or no number at all refuses its row.
    double number = 0.0;
    if (!importNumber(text, double(min), double(max), &number))
        return false;
    *value = 0;
    return true;
}

void ExcelOperation::setImportDepthRange(double first, double last)
{
    m_bImportDepthRange = std::isfinite(first) && std::isfinite(last);
    m_dImportDepthFirst = qMin(first, last);
    m_dImportDepthLast = qMax(first, last);
}

bool ExcelOperation::importDepthRange(double *first, double *last) const
{
    *first = m_dImportDepthFirst;
    *last = m_dImportDepthLast;
    return m_bImportDepthRange;
}

double ExcelOperation::importDepthMin() const
{
    return m_bImportDepthRange ? m_dImportDepthFirst - kDepthSlack : 0.0;
}

double ExcelOperation::importDepthMax() const
{
    return m_bImportDepthRange ? m_dImportDepthLast + kDepthSlack : MiscUtils::kMaxHoleDepthM;
}

bool ExcelOperation::readWorkbookRows(int firstColumn, int lastColumn, const std::function<void(int)> &startRow,
                                      const std::function<bool(int, const QString &)> &readCell,
                                      const std::function<void(bool)> &endRow,
                                      const std::function<void(int, int)> &opened,
                                      const std::function<bool(const WorkbookSheet &)> &sheetRead)
{
    emit progressPrompt(10);
    m_nSkippedRows = 0;
    m_rowNotes.clear();
    m_strImportSheet.clear();
    m_strImportRefusal.clear();
    WorkbookSheet sheet;
    QString error;
    if (!WorkbookReader::readFirstSheet(getFileName(), &sheet, &error)) {
        qWarning("读取工作簿 %s 失败: %s", qUtf8Printable(getFileName()), qUtf8Printable(error));
        m_strImportRefusal = error.contains(QLatin1String("than the reader accepts"))
                                 ? tr("工作簿过大，超出可读取的范围。")
                                 : tr("文件无法作为 Excel 工作簿读取（已损坏、不完整或不是 .xlsx 格式）。");
        emit progressPrompt(0);
        return false;
    }
    // The used range's last row and column bound the reading, wherever the range starts: a sheet whose
    // used range does not begin at A1 keeps its last rows and columns.
    const WorkbookSheet::Range used = sheet.usedRange();
    const int endColumn = lastColumn > 0 ? qMin(lastColumn, used.lastColumn) : used.lastColumn;
    m_strImportSheet = sheet.name();
    // Every row is looked at (and a list's rows looked up in the project): a sheet far longer than any list of marks
    // or templates is refused at once with its length, rather than read for minutes.
    const int dataRows = sheet.isEmpty() ? 0 : used.lastRow - 1;
    if (dataRows > kMaxImportRows) {
        qWarning("导入工作簿 %s: 工作表有 %d 行，超过 %d 行，未读取", qUtf8Printable(getFileName()), dataRows,
                 kMaxImportRows);
        m_strImportRefusal =
            tr("工作表“%1”有 %2 行数据，超过可导入的 %3 行。").arg(m_strImportSheet).arg(dataRows).arg(kMaxImportRows);
        emit progressPrompt(0);
        return false;
    }
    if (opened) {
        const bool empty = sheet.isEmpty();
        opened(empty ? 0 : used.lastRow - used.firstRow + 1, empty ? 0 : used.lastColumn - used.firstColumn + 1);
    }
    if (sheetRead && !sheetRead(sheet)) {
        qWarning("导入工作簿 %s: %s", qUtf8Printable(getFileName()), qUtf8Printable(m_strImportRefusal));
        emit progressPrompt(0);
        return false;
    }
    for (int row = 2; row <= used.lastRow; ++row) {
        startRow(row);
        bool kept = true;
        for (int column = firstColumn; column <= endColumn && kept; ++column) {
            if (!sheet.hasCell(row, column))
                continue;
            const QString text = sheet.cellText(row, column);
            // The importers read the number a cell holds; its format may show another (135 % holds 1.35).
            m_cellShownAs = WorkbookSheet::isNumber(sheet.cell(row, column)) ? shownAs(sheet.cellFormat(row, column))
                                                                             : ShownAs::Number;
            if (!readCell(column, text)) {
                kept = false;
                ++m_nSkippedRows;
                if (m_cellShownAs != ShownAs::Number)
                    qWarning("导入工作簿 %s: 第 %d 行第 %d 列的数值 %s 的单元格格式为%s，显示的不是该数值，跳过该行",
                             qUtf8Printable(getFileName()), row, column, qUtf8Printable(text.left(40)),
                             m_cellShownAs == ShownAs::Percentage ? "百分比" : "日期或时间");
                else
                    qWarning("导入工作簿 %s: 第 %d 行第 %d 列的数值 \"%s\" 无法读取或超出范围，跳过该行",
                             qUtf8Printable(getFileName()), row, column, qUtf8Printable(text.left(40)));
            }
        }
        m_cellShownAs = ShownAs::Number;
        endRow(kept);
    }
    if (m_nSkippedRows > 0)
        qWarning("导入工作簿 %s: 共跳过 %d 行", qUtf8Printable(getFileName()), m_nSkippedRows);
    return true;
}

bool ExcelOperation::cellShownOtherwise(RowNote *note) const
{
    if (m_cellShownAs == ShownAs::Number)
        return false;
    *note = m_cellShownAs == ShownAs::Percentage ? CellPercentage : CellDateTime;
    return true;
}

ExcelOperation::ShownAs ExcelOperation::shownAs(const WorkbookFormat &format)
{
    const QString code = format.numberFormat;
    if (code.isEmpty()) {
        // The built-in formats: 9 and 10 percentages; 14 to 22 and 45 to 47 dates and times, 27 to 36 and 50 to 58
        // the dates and times the spreadsheet numbers for East Asian languages.
        const int id = format.numberFormatId;
        if (id == 9 || id == 10)
            return ShownAs::Percentage;
        if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
            return ShownAs::DateTime;
        return ShownAs::Number;
    }
    // What a format text shows of the value: quoted and escaped text, fill and padding characters and what stands in
    // brackets (a colour, a condition, a locale) show none of it; the elapsed-time brackets [h], [mm], [ss] do.
    QString shown;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const int end = code.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                break;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            bool elapsed = !inside.isEmpty();
            for (const QChar e : inside)
                elapsed = elapsed && (e == QLatin1Char('h') || e == QLatin1Char('m') || e == QLatin1Char('s'));
            if (elapsed)
                shown += inside;
            i = end;
        } else {
            shown += c;
        }
    }
    shown.remove(QLatin1String("general"), Qt::CaseInsensitive);
    if (shown.contains(QLatin1Char('%')))
        return ShownAs::Percentage;
    const QString lower = shown.toLower();
    for (const QChar c : lower) {
        if (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') || c == QLatin1Char('h') ||
            c == QLatin1Char('s'))
            return ShownAs::DateTime;
    }
    if (lower.contains(QLatin1String("a/p")) || shown.contains(QStringLiteral("上午/下午")))
        return ShownAs::DateTime;
    return ShownAs::Number;
}

QString ExcelOperation::columnName(int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters;
}

void ExcelOperation::finishImport()
{
    emit progressPrompt(80);
    emit progressPrompt(100);
    emit progressPrompt(1);
}
