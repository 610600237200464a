// The rock-description workbook (geological list or segment list), the reading pattern every importer
// shares, and the two importers that read rock descriptions back.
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
#include "print/workbookreader.h"
#include "print/workbooksheet.h"

namespace
{

const QString kDepthSeparator = QStringLiteral("～");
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
    return rockNumberText(startDepth, decimals) + QStringLiteral(" ～ ") + rockNumberText(stopDepth, decimals);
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
        return {QString::asprintf("%.3f", m.start_depth),
                QString::asprintf("%.3f", m.stop_depth),
                QString::asprintf("%.3f", m.rock_len),
                QString::asprintf("%.3f", m.abs_height),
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
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) {
        *value = 0.0;
        return true;
    }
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
    // Not an integer: a number that would fit (such as 7.5) still gives 0, one that could never be an
    // integer of the field (too large, not finite) refuses its row.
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
                                      const std::function<void(const WorkbookSheet &)> &sheetRead)
{
    emit progressPrompt(10);
    m_nSkippedRows = 0;
    m_rowNotes.clear();
    m_strImportSheet.clear();
    WorkbookSheet sheet;
    QString error;
    if (!WorkbookReader::readFirstSheet(getFileName(), &sheet, &error)) {
        qWarning("读取工作簿 %s 失败: %s", qUtf8Printable(getFileName()), qUtf8Printable(error));
        emit progressPrompt(0);
        return false;
    }
    // The used range's last row and column bound the reading, wherever the range starts: a sheet whose
    // used range does not begin at A1 keeps its last rows and columns.
    const WorkbookSheet::Range used = sheet.usedRange();
    const int endColumn = lastColumn > 0 ? qMin(lastColumn, used.lastColumn) : used.lastColumn;
    if (opened) {
        const bool empty = sheet.isEmpty();
        opened(empty ? 0 : used.lastRow - used.firstRow + 1, empty ? 0 : used.lastColumn - used.firstColumn + 1);
    }
    m_strImportSheet = sheet.name();
    if (sheetRead)
        sheetRead(sheet);
    for (int row = 2; row <= used.lastRow; ++row) {
        startRow(row);
        bool kept = true;
        for (int column = firstColumn; column <= endColumn && kept; ++column) {
            if (!sheet.hasCell(row, column))
                continue;
            const QString text = sheet.cellText(row, column);
            if (!readCell(column, text)) {
                kept = false;
                ++m_nSkippedRows;
                qWarning("导入工作簿 %s: 第 %d 行第 %d 列的数值 \"%s\" 无法读取或超出范围，跳过该行",
                         qUtf8Printable(getFileName()), row, column, qUtf8Printable(text.left(40)));
            }
        }
        endRow(kept);
    }
    if (m_nSkippedRows > 0)
        qWarning("导入工作簿 %s: 共跳过 %d 行", qUtf8Printable(getFileName()), m_nSkippedRows);
    return true;
}

void ExcelOperation::finishImport()
{
    emit progressPrompt(80);
    emit progressPrompt(100);
    emit progressPrompt(1);
}

namespace
{

// Half a unit of the last decimal a number text shows: the list rounds depths and angles to its settings,
// so a value read back lies within this much of the value written.
double roundingOf(const QString &text)
{
    const QString t = text.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < t.size() && t.at(i).isDigit(); ++i)
            ++decimals;
    }
    return 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

double angleGap(double a, double b)
{
    const double d = std::fabs(a - b);
    return qMin(d, std::fabs(360.0 - d));
}

} // namespace

void ExcelOperation::setImportStoredMarks(const QList<RockDescInfo> &marks)
{
    m_importStoredMarks = marks;
}

double ExcelOperation::dipDirectionFromText(const QString &text, bool *ok)
{
    QString t = text;
    QString letters;
    for (const char *quadrant : {"NW", "NE", "SW", "SE"}) {
        if (t.contains(QLatin1String(quadrant), Qt::CaseInsensitive)) {
            letters = QLatin1String(quadrant);
            t.remove(QLatin1String(quadrant), Qt::CaseInsensitive);
        }
    }
    double v = 0.0;
    *ok = importNumber(t, 0.0, 360.0, &v);
    if (!*ok || letters.isEmpty() || v > 90.0)
        return v;
    // The full-circle form names the quadrant the angle itself lies in; letters that do not fit it are the
    // acute form, counted from the north or south line.
    const QString fullCircle = QString((v < 90 || v >= 270) ? QLatin1Char('N') : QLatin1Char('S')) +
                               QString(v > 180 ? QLatin1Char('W') : QLatin1Char('E'));
    if (letters == fullCircle)
        return v;
    if (letters == QLatin1String("SE"))
        return 180.0 - v;
    if (letters == QLatin1String("SW"))
        return 180.0 + v;
    if (letters == QLatin1String("NW"))
        return 360.0 - v;
    return v;
}

int ExcelOperation::matchStoredMark(const RockDescInfo &row, const RowRounding &rounding,
                                    const QList<RockDescInfo> &stored, const QVector<bool> &taken, int preferred)
{
    auto fits = [&](const RockDescInfo &s) {
        if (std::fabs(s.start_depth - row.start_depth) > rounding.depth ||
            std::fabs(s.stop_depth - row.stop_depth) > rounding.depth)
            return false;
        if (rounding.hasDirection != MiscUtils::isDipDirection(s.h_angle) ||
            (rounding.hasDirection && angleGap(s.h_angle, row.h_angle) > rounding.direction))
            return false;
        if (rounding.hasDip != MiscUtils::isDip(s.p_angle) ||
            (rounding.hasDip && std::fabs(s.p_angle - row.p_angle) > rounding.dip))
            return false;
        return true;
    };
    // The list keeps the stored order, so the mark in the row's own place is tried first.
    if (preferred >= 0 && preferred < stored.size() && !taken.value(preferred) && fits(stored.at(preferred)))
        return preferred;
    for (int i = 0; i < stored.size(); ++i) {
        if (!taken.value(i) && fits(stored.at(i)))
            return i;
    }
    return -1;
}

void ExcelOperation::rebuildTrace(DataBaseOperation *dataBase, RockDescInfo *mark, double *lowAngle) const
{
    // Without the file's record the hole is unknown: the trace stays as a vertical hole shows it, lowest in the
    // dip direction, between the row's own depths.
    const QSharedPointer<FileHeader> header = m_pFileHeader;
    *lowAngle = mark->h_angle;
    if (!header)
        return;
    const double middle = (mark->start_depth + mark->stop_depth) / 2.0;
    double top = mark->start_depth;
    double bottom = mark->stop_depth;
    // A pick corrects by the hole's attitude at its bottom row and takes the diameter at its top: first as the
    // row's own depths place them, then once more where the trace itself lies.
    for (int pass = 0; pass < 2; ++pass) {
        ImageRowInfo row;
        const ImageRowInfo *rowAt = nullptr;
        int first = 0, last = 0;
        if (dataBase && dataBase->getpixelDepthRangeSql(bottom - 0.05, bottom + 0.05, first, last)) {
            const int bottomRow = (first + last) / 2;
            const QHash<int, QVector2D> attitudes = dataBase->getRowAttitudes({bottomRow});
            const auto found = attitudes.constFind(bottomRow);
            if (found != attitudes.constEnd()) {
                row.fAzimuth = found->x();
                row.fInclination = found->y();
                rowAt = &row;
            }
        }
        double extent = 0.0;
        // A plane along the hole, or a hole without a diameter, has no trace height: the row's depths stay.
        if (MiscUtils::calTraceFromTrueAngle(&header->headerExt, rowAt, mark->p_angle, mark->h_angle,
                                             HoleDiameterSegments::diameterMmAt(*header, top), *lowAngle, extent)) {
            top = middle - extent / 2.0;
            bottom = middle + extent / 2.0;
        }
    }
    mark->start_depth = top;
    mark->stop_depth = bottom;
}

void ExcelOperation::importRockDescFromExcel(DataBaseOperation *dataBase, int rowWidthWords,
                                             QList<QSharedPointer<RockDescInfo>> *out)
{
    constexpr int kDepthColumn = 2;
    QList<QSharedPointer<RockDescInfo>> marks;
    QVector<RowRounding> roundings;
    QVector<int> sheetRows;
    QVector<bool> reversedRows;
    QSharedPointer<RockDescInfo> current;
    RowRounding rounding;
    int sheetRow = 0;
    bool hasDepth = false;   // the depth cell gave the row its depths
    bool hasContent = false; // a cell the row shows holds more than blanks
    bool reversed = false;
    RowNote refusal = AngleOutOfRange;
    // Rows whose depth cell lies in a merge below the merge's first row: the spreadsheet shows them the first row's
    // depth, which is no depth of their own, and whatever a file keeps under the merge is not shown at all.
    std::vector<char> depthMerged;
    auto inDepthMerge = [&depthMerged](int row) {
        return row >= 0 && size_t(row) < depthMerged.size() && depthMerged[size_t(row)];
    };
    const double depthMin = importDepthMin();
    const double depthMax = importDepthMax();
    m_nRestoredMarks = 0;
    m_nRebuiltMarks = 0;
    m_nExtentRebuiltMarks = 0;
    auto note = [this](int row, RowNote what) { m_rowNotes.append({row, what}); };
    const bool read = readWorkbookRows(
        kDepthColumn, 6,
        [&](int row) {
            current = QSharedPointer<RockDescInfo>::create();
            rounding = RowRounding();
            sheetRow = row;
            hasDepth = hasContent = reversed = false;
            refusal = AngleOutOfRange;
        },
        [&](int column, const QString &text) {
            if (column == kDepthColumn && inDepthMerge(sheetRow))
                return true;
            const bool blank = text.trimmed().isEmpty();
            if (!blank)
                hasContent = true;
            RockDescInfo &m = *current;
            switch (column) {
            case kDepthColumn: {
                // A blank depth cell is no depth: the row's end decides whether the row is a mark without one.
                if (blank)
                    return true;
                QString t;
                for (const QChar c : text) {
                    if (!c.isSpace())
                        t.append(c);
                }
                // Typed into a spreadsheet, the range takes the half-width tilde as often as the full-width one.
                t.replace(QLatin1Char('~'), kDepthSeparator);
                const QStringList parts = t.split(kDepthSeparator);
                // Each depth must be a number of its own: one that is not, or a range with an end missing, would
                // read as 0 m, a place the sheet never named. The row is refused (its cell's own text logged).
                auto depthOf = [](const QString &part, double *depth) {
                    bool ok = false;
                    *depth = part.toDouble(&ok);
                    return ok && std::isfinite(*depth);
                };
                double start = 0.0, stop = 0.0;
                if (!depthOf(parts.at(0), &start) || (parts.size() >= 2 && !depthOf(parts.at(1), &stop))) {
                    refusal = DepthUnreadable;
                    return false;
                }
                if (parts.size() < 2)
                    stop = start;
                if (start < depthMin || start > depthMax || stop < depthMin || stop > depthMax) {
                    refusal = OutsideImage;
                    return false;
                }
                // Typed deeper end first: the mark spans the same depths, top first.
                if (start > stop) {
                    std::swap(start, stop);
                    reversed = true;
                }
                rounding.depth = parts.size() >= 2 ? qMax(roundingOf(parts.at(0)), roundingOf(parts.at(1)))
                                                   : roundingOf(parts.at(0));
                m.start_depth = start;
                m.stop_depth = stop;
                hasDepth = true;
                break;
            }
            case 4: {
                bool ok = false;
                m.h_angle = dipDirectionFromText(text, &ok);
                if (!ok)
                    return false;
                rounding.hasDirection = true;
                rounding.direction = roundingOf(text);
                break;
            }
            case 5: {
                QString t = text;
                t.remove(kDipSign);
                if (!importNumber(t, 0.0, 90.0, &m.p_angle))
                    return false;
                rounding.hasDip = true;
                rounding.dip = roundingOf(t);
                break;
            }
            case 6:
                m.rock_desc = text;
                break;
            default: // the strike is never read
                return true;
            }
            m.rock_len = m.stop_depth - m.start_depth;
            return true;
        },
        [&](bool kept) {
            if (!kept) {
                note(sheetRow, refusal);
                return;
            }
            // A row without a depth would become a mark at 0 m, where the sheet never put one; a row that shows
            // nothing at all in the columns read is no mark, and no row the user needs to find.
            if (!hasDepth) {
                if (!hasContent)
                    return;
                ++m_nSkippedRows;
                const bool merged = inDepthMerge(sheetRow);
                note(sheetRow, merged ? DepthMerged : DepthBlank);
                qWarning("导入工作簿 %s: 第 %d 行没有孔深（%s），跳过该行", qUtf8Printable(getFileName()), sheetRow,
                         merged ? "合并单元格" : "空白");
                return;
            }
            marks.append(current);
            roundings.append(rounding);
            sheetRows.append(sheetRow);
            reversedRows.append(reversed);
        },
        nullptr,
        [&](const WorkbookSheet &sheet) {
            // Every merge over the depth column marks its rows below the first; counted once per row however many
            // merges a damaged file lays over it.
            const int lastRow = sheet.usedRange().lastRow;
            std::vector<int> cover(size_t(qMax(0, lastRow)) + 2, 0);
            for (const WorkbookSheet::Range &r : sheet.merges()) {
                if (r.firstColumn > kDepthColumn || r.lastColumn < kDepthColumn)
                    continue;
                const int from = qMax(1, r.firstRow + 1);
                const int to = qMin(r.lastRow, lastRow);
                if (from > to)
                    continue;
                ++cover[size_t(from)];
                --cover[size_t(to) + 1];
            }
            depthMerged.assign(cover.size(), 0);
            int depth = 0;
            for (size_t row = 0; row < cover.size(); ++row) {
                depth += cover[row];
                depthMerged[row] = depth > 0;
            }
        });
    if (!read)
        return;

    emit progressPrompt(60);
    double surveyFirst = 0.0, surveyLast = 0.0;
    const bool survey = importDepthRange(&surveyFirst, &surveyLast);
    const int w = rowWidthWords - 6; // pixels per image row without the trailer words
    QVector<bool> taken(m_importStoredMarks.size(), false);
    QList<QSharedPointer<RockDescInfo>> kept;
    // Said for every row taken: its depths typed the wrong way round, and a mark reaching beyond the survey's rows
    // (no page shows that part, and a report counts only what reaches into its range).
    auto noteTaken = [&](int k) {
        const RockDescInfo &m = *marks.at(k);
        if (reversedRows.at(k))
            note(sheetRows.at(k), Reversed);
        if (survey && MiscUtils::markDepthFit(m, surveyFirst, surveyLast) != MiscUtils::MarkDepthFit::Inside) {
            note(sheetRows.at(k), OutsideSurvey);
            qWarning("导入工作簿 %s: 第 %d 行的深度 %.3f ~ %.3f 超出测量范围 %.3f ~ %.3f",
                     qUtf8Printable(getFileName()), sheetRows.at(k), m.start_depth, m.stop_depth, surveyFirst,
                     surveyLast);
        }
        kept.append(marks.at(k));
    };
    for (int k = 0; k < marks.size(); ++k) {
        RockDescInfo &m = *marks[k];
        // The list holds no tool type, no points and no pixel rows: a row that still reads as one of the
        // stored marks gets them back from that mark, with the row's description.
        const int match = matchStoredMark(m, roundings.at(k), m_importStoredMarks, taken, k);
        if (match >= 0) {
            taken[match] = true;
            const QString description = m.rock_desc;
            m = m_importStoredMarks.at(match);
            m.rock_desc = description;
            m.id = kept.size() + 1;
            ++m_nRestoredMarks;
            noteTaken(k);
            continue;
        }
        m.id = kept.size() + 1;
        const bool attitude = MiscUtils::isDipDirection(m.h_angle) && MiscUtils::isDip(m.p_angle);
        // Where the plane of the row's attitude cuts this hole, about the middle of the row's depths: the low
        // point's wall angle and the trace's depths, as a pick on that plane gives them.
        double lowAngle = m.h_angle;
        const double typedStart = m.start_depth;
        const double typedStop = m.stop_depth;
        if (attitude)
            rebuildTrace(dataBase, &m, &lowAngle);
        // Said only where the list would show other depths than were typed.
        const double typedHalfUnit = roundings.at(k).depth;
        const bool extentRebuilt = std::fabs(m.start_depth - typedStart) > typedHalfUnit ||
                                   std::fabs(m.stop_depth - typedStop) > typedHalfUnit;
        m.rock_len = m.stop_depth - m.start_depth;
        // As a pick stores it: the elevation of the trajectory at the trace's bottom.
        m.abs_height = MiscUtils::getElevation(m_pFileHeader ? m_pFileHeader->headerExt.dMouthElevation : 0.0,
                                               m_trackDataList, m.stop_depth);
        // The pixel rows through the service's connection of this thread; without a service they stay 0.
        int first = 0, last = 0;
        bool found = true;
        if (dataBase) {
            found = dataBase->getpixelDepthRangeSql(m.start_depth - 0.05, m.start_depth + 0.05, first, last);
            m.start_pixel = (first + last) / 2;
            first = last = 0;
            found = dataBase->getpixelDepthRangeSql(m.stop_depth - 0.05, m.stop_depth + 0.05, first, last) && found;
            m.stop_pixel = (first + last) / 2;
        }
        // A row whose depths lie on no image row, or an image without columns, would give points off the
        // image: the row is refused rather than stored where nothing can show it.
        if (!found || w <= 0) {
            ++m_nSkippedRows;
            note(sheetRows.at(k), OutsideImage);
            qWarning("导入工作簿 %s: 第 %d 行的深度 %.3f ~ %.3f 不在图像上，跳过该行", qUtf8Printable(getFileName()),
                     sheetRows.at(k), m.start_depth, m.stop_depth);
            continue;
        }
        if (attitude) {
            // The trace is lowest at its low point and highest half a turn away.
            const int x = int(std::floor(double(w) * lowAngle / 360.0 + 0.5)) % w;
            const int crest = (x + w / 2) % w;
            m.desc_type = 2;
            m.coord_pos = QStringLiteral("(%1, %2); (%3, %4)").arg(crest).arg(m.start_pixel).arg(x).arg(m.stop_pixel);
        } else {
            // No attitude to draw a trace from: the depth extent as a width mark on the first column.
            m.desc_type = 1;
            m.coord_pos = QStringLiteral("(0, %1); (0, %2)").arg(m.start_pixel).arg(m.stop_pixel);
        }
        ++m_nRebuiltMarks;
        if (extentRebuilt)
            ++m_nExtentRebuiltMarks;
        noteTaken(k);
    }
    std::stable_sort(m_rowNotes.begin(), m_rowNotes.end(),
                     [](const NotedRow &a, const NotedRow &b) { return a.row < b.row; });
    if (m_nSkippedRows > 0)
        qWarning("导入工作簿 %s: 共跳过 %d 行", qUtf8Printable(getFileName()), m_nSkippedRows);
    if (out)
        out->append(kept);
    finishImport();
}

void ExcelOperation::importOldRockDescFromExcel(QList<QSharedPointer<RockDescInfo>> *out)
{
    QList<QSharedPointer<RockDescInfo>> marks;
    QSharedPointer<RockDescInfo> current;
    const double depthMin = importDepthMin();
    const double depthMax = importDepthMax();
    const double deepest = MiscUtils::kMaxHoleDepthM;
    const bool read = readWorkbookRows(
        1, 9, [&](int) { current = QSharedPointer<RockDescInfo>::create(); },
        [&](int column, const QString &text) {
            RockDescInfo &m = *current;
            switch (column) {
            case 1: {
                // The file holds the id minus one; the id must stay a positive integer.
                int id = 0;
                if (!importInteger(text, 0, std::numeric_limits<int>::max() - 1, &id))
                    return false;
                m.id = id + 1;
                return true;
            }
            case 2:
                return importNumber(text, depthMin, depthMax, &m.start_depth);
            case 3:
                return importNumber(text, depthMin, depthMax, &m.stop_depth);
            case 4:
                return importNumber(text, 0.0, deepest, &m.rock_len);
            case 5:
                return importNumber(text, -deepest - kMaxElevation, kMaxElevation, &m.abs_height);
            case 6:
                return importInteger(text, 0, std::numeric_limits<int>::max(), &m.start_pixel);
            case 7:
                return importInteger(text, 0, std::numeric_limits<int>::max(), &m.stop_pixel);
            case 8:
                m.rock_desc = text;
                return true;
            case 9:
                m.coord_pos = text;
                return true;
            default:
                return true;
            }
        },
        [&](bool kept) {
            if (kept)
                marks.append(current);
        });
    if (!read)
        return;
    if (out)
        out->append(marks);
    finishImport();
}
