// The two importers that read rock descriptions back from a workbook: the current list and the old layout.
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

enum class AngleRead { Read, Unreadable, OutOfRange };

// A number with at most a plain unit after it ("45", "45°", "45 度"): anything else ("约60", a formula, "45'") is no
// angle the list can be trusted with.
AngleRead plainAngle(const QString &text, double min, double max, double *value)
{
    QString t = text.trimmed();
    if (t.endsWith(QChar(0x00B0)) || t.endsWith(QChar(0x5EA6))) // ° 度
        t.chop(1);
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return AngleRead::Unreadable;
    if (v < min || v > max)
        return AngleRead::OutOfRange;
    *value = v;
    return AngleRead::Read;
}

AngleRead readDipDirection(const QString &text, double *value)
{
    // The quadrant letters the list writes follow the number ("135.00SE"); letters before it are another notation.
    QString t = text.trimmed();
    QString letters = t.right(2).toUpper();
    if (letters == QLatin1String("NE") || letters == QLatin1String("NW") || letters == QLatin1String("SE") ||
        letters == QLatin1String("SW"))
        t.chop(2);
    else
        letters.clear();
    double v = 0.0;
    const AngleRead read = plainAngle(t, 0.0, 360.0, &v);
    if (read != AngleRead::Read)
        return read;
    *value = v;
    if (letters.isEmpty() || v > 90.0)
        return read;
    // The full-circle form names the quadrant the angle itself lies in; letters that do not fit it are the
    // acute form, counted from the north or south line.
    const QString fullCircle = QString((v < 90 || v >= 270) ? QLatin1Char('N') : QLatin1Char('S')) +
                               QString(v > 180 ? QLatin1Char('W') : QLatin1Char('E'));
    if (letters == fullCircle)
        return read;
    if (letters == QLatin1String("SE"))
        *value = 180.0 - v;
    else if (letters == QLatin1String("SW"))
        *value = 180.0 + v;
    else if (letters == QLatin1String("NW"))
        *value = 360.0 - v;
    return read;
}

AngleRead readDip(const QString &text, double *value)
{
    QString t = text.trimmed();
    if (t.startsWith(kDipSign))
        t.remove(0, kDipSign.size());
    return plainAngle(t, 0.0, 90.0, value);
}

// A title as typed in a spreadsheet, without blanks and with half-width brackets.
QString titleText(const QString &title)
{
    QString t;
    for (const QChar c : title)
        if (!c.isSpace())
            t.append(c);
    return t.replace(QChar(0xFF08), QLatin1Char('(')).replace(QChar(0xFF09), QLatin1Char(')'));
}

// A title's name: blanks, the width of the brackets and the unit after the name do not matter.
QString titleKey(const QString &title)
{
    QString t = titleText(title);
    const int bracket = t.indexOf(QLatin1Char('('));
    if (bracket > 0 && t.endsWith(QLatin1Char(')')))
        t.truncate(bracket);
    return t.toCaseFolded();
}

// The unit a title names in brackets after its name ("孔深(ft)" gives "ft"); empty where it names none.
QString titleUnit(const QString &title)
{
    const QString t = titleText(title);
    const int bracket = t.indexOf(QLatin1Char('('));
    if (bracket > 0 && t.endsWith(QLatin1Char(')')))
        return t.mid(bracket + 1, t.size() - bracket - 2);
    return QString();
}

// The units the list's depths and angles are in, as a title may name them.
bool isDepthUnit(const QString &unit)
{
    return unit.isEmpty() || unit.compare(QLatin1String("m"), Qt::CaseInsensitive) == 0 || unit == QStringLiteral("米");
}

bool isAngleUnit(const QString &unit)
{
    return unit.isEmpty() || unit == QStringLiteral("°") || unit == QStringLiteral("度") ||
           unit.compare(QLatin1String("deg"), Qt::CaseInsensitive) == 0;
}

} // namespace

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
    double v = 0.0;
    *ok = readDipDirection(text, &v) == AngleRead::Read;
    return *ok ? v : 0.0;
}

bool ExcelOperation::dipFromText(const QString &text, double *dip)
{
    return readDip(text, dip) == AngleRead::Read;
}

QString ExcelOperation::geologicalTitlesMismatch(const WorkbookSheet &sheet)
{
    // The columns read, by the titles the list is written with; the description's may be left blank.
    const QStringList titles = rockDescHeaderList(false);
    // A title's unit is the unit the column's numbers are read in: one of another (孔深(ft), 倾角(rad)) would have
    // them taken as metres and degrees.
    const struct {
        int column;
        QString title;
        QString fallback;
        bool mayBeBlank;
        bool (*unitRead)(const QString &);
        QString unit;
    } expected[] = {{2, titles.value(1), QStringLiteral("孔深(m)"), false, isDepthUnit, QStringLiteral("m")},
                    {4, titles.value(3), QStringLiteral("倾向(°)"), false, isAngleUnit, QStringLiteral("°")},
                    {5, titles.value(4), QStringLiteral("倾角(°)"), false, isAngleUnit, QStringLiteral("°")},
                    {6, titles.value(5), QStringLiteral("地质现象"), true, nullptr, QString()}};
    QStringList found;
    for (const auto &e : expected) {
        const QString text = sheet.cellText(1, e.column).trimmed();
        if (text.isEmpty() && e.mayBeBlank)
            continue;
        const QString key = titleKey(text);
        if (key == titleKey(e.title) || key == titleKey(e.fallback)) {
            if (!e.unitRead || e.unitRead(titleUnit(text)))
                continue;
            found << tr("%1 列为“%2”（单位应为 %3）").arg(columnName(e.column), text.left(40), e.unit);
            continue;
        }
        found << (text.isEmpty() ? tr("%1 列没有标题").arg(columnName(e.column))
                                 : tr("%1 列为“%2”").arg(columnName(e.column), text.left(40)));
    }
    return found.join(QStringLiteral("，"));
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
        if (MiscUtils::calTraceFromTrueAngle(HoleDirection::of(header.data()), rowAt, mark->p_angle, mark->h_angle,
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
    int refusalColumn = 0;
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
    auto note = [this](int row, RowNote what, int column = 0) { m_rowNotes.append({row, what, column}); };
    const bool read = readWorkbookRows(
        kDepthColumn, 6,
        [&](int row) {
            current = QSharedPointer<RockDescInfo>::create();
            rounding = RowRounding();
            sheetRow = row;
            hasDepth = hasContent = reversed = false;
            refusal = AngleOutOfRange;
            refusalColumn = 0;
        },
        [&](int column, const QString &text) {
            if (column == kDepthColumn && inDepthMerge(sheetRow))
                return true;
            const bool blank = text.trimmed().isEmpty();
            if (!blank)
                hasContent = true;
            RockDescInfo &m = *current;
            // A depth or angle the sheet shows as a percentage, a date or a time is not the number the cell holds.
            if (!blank && (column == kDepthColumn || column == 4 || column == 5) && cellShownOtherwise(&refusal)) {
                refusalColumn = column;
                return false;
            }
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
                    refusalColumn = kDepthColumn;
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
            // A blank angle cell is no angle; one that is no number is never read as 0 (an attitude of 0° that
            // nobody measured): the row is refused with its column named.
            case 4: {
                if (blank)
                    return true;
                const AngleRead read = readDipDirection(text, &m.h_angle);
                if (read != AngleRead::Read) {
                    refusal = read == AngleRead::Unreadable ? AngleUnreadable : AngleOutOfRange;
                    refusalColumn = column;
                    return false;
                }
                rounding.hasDirection = true;
                rounding.direction = roundingOf(text);
                break;
            }
            case 5: {
                if (blank)
                    return true;
                const AngleRead read = readDip(text, &m.p_angle);
                if (read != AngleRead::Read) {
                    refusal = read == AngleRead::Unreadable ? AngleUnreadable : AngleOutOfRange;
                    refusalColumn = column;
                    return false;
                }
                rounding.hasDip = true;
                rounding.dip = roundingOf(QString(text).remove(kDipSign));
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
                note(sheetRow, refusal, refusalColumn);
                return;
            }
            // A row without a depth would become a mark at 0 m, where the sheet never put one; a row that shows
            // nothing at all in the columns read is no mark, and no row the user needs to find.
            if (!hasDepth) {
                if (!hasContent)
                    return;
                ++m_nSkippedRows;
                const bool merged = inDepthMerge(sheetRow);
                note(sheetRow, merged ? DepthMerged : DepthBlank, kDepthColumn);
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
            // The columns are read by place: a sheet whose titles there are not the list's own (another program's
            // list, whose depth column may happen to line up) would give its other columns' numbers as angles.
            const QString mismatch = geologicalTitlesMismatch(sheet);
            if (!mismatch.isEmpty()) {
                m_strImportRefusal =
                    tr("工作表“%1”第 1 行的列标题不是本程序岩性表的标题（%2），未读取任何行。\n应为：B 列“孔深(m)”，"
                       "D 列“倾向(°)”，E 列“倾角(°)”，F 列“地质现象”。")
                        .arg(sheet.name(), mismatch);
                return false;
            }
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
            return true;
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
    auto noteTaken = [&](int k, bool clipped) {
        const RockDescInfo &m = *marks.at(k);
        if (reversedRows.at(k))
            note(sheetRows.at(k), Reversed);
        if (clipped) {
            note(sheetRows.at(k), ClippedToSurvey);
            qWarning("导入工作簿 %s: 第 %d 行的深度超出测量范围，截至 %.3f ~ %.3f", qUtf8Printable(getFileName()),
                     sheetRows.at(k), m.start_depth, m.stop_depth);
        } else if (survey && MiscUtils::markDepthFit(m, surveyFirst, surveyLast) != MiscUtils::MarkDepthFit::Inside) {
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
            noteTaken(k, false);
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
        // A mark is stored on image rows, its depths those of its rows: a part reaching beyond the survey's rows is
        // cut off at them (and said), rather than stored at depths no row of it has.
        bool clipped = false;
        if (survey) {
            const double top = qMax(m.start_depth, surveyFirst), bottom = qMin(m.stop_depth, surveyLast);
            if (top <= bottom && (top != m.start_depth || bottom != m.stop_depth)) {
                m.start_depth = top;
                m.stop_depth = bottom;
                clipped = true;
            }
        }
        m.rock_len = m.stop_depth - m.start_depth;
        // As a pick stores it: the elevation of the trajectory at the trace's bottom.
        m.abs_height = MiscUtils::getElevation(m_pFileHeader ? m_pFileHeader->headerExt.dMouthElevation : 0.0,
                                               m_trackDataList, m.stop_depth);
        // The pixel rows through the service's connection of this thread; without a service they stay 0.
        // The row in the middle of those about a depth is the depth's own only where the window lies wholly on the
        // survey: near its ends the window shrinks to the rows on both sides alike.
        auto rowAt = [&](double depth, int *row) {
            double half = 0.05;
            if (survey)
                half = qBound(0.0005, qMin(depth - surveyFirst, surveyLast - depth), 0.05);
            int first = 0, last = 0;
            const bool found = dataBase->getpixelDepthRangeSql(depth - half, depth + half, first, last);
            *row = (first + last) / 2;
            return found;
        };
        bool found = true;
        if (dataBase) {
            found = rowAt(m.start_depth, &m.start_pixel);
            found = rowAt(m.stop_depth, &m.stop_pixel) && found;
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
        noteTaken(k, clipped);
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
            // Depths, the length and the elevation the sheet shows as a percentage, a date or a time are not the
            // numbers the cells hold.
            RowNote shown = CellPercentage;
            if (column >= 2 && column <= 5 && cellShownOtherwise(&shown))
                return false;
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
