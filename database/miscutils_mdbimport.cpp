// Import of rock descriptions from the Access databases of old projects.

#include "datafiles/miscutils.h"
#include "database/miscutils_database.h"

#include <QFileInfo>
#include <QVector2D>

#include <cmath>
#include <limits>

#include "database/accesstablesource.h"
#include "database/processaccesssource.h"

namespace
{

// Columns of an old rock-description table, by position (7 and 8 are not used).
enum OldRockColumn {
    kStartDepth = 0,
    kStopDepth = 1,
    kStartPixel = 2,
    kStopPixel = 3,
    kLength = 4,
    kElevation = 5,
    kDescription = 6,
    kPoints = 9,
};

const QString kPixelColumn = QStringLiteral("象素值");
const QString kDepthColumn = QStringLiteral("深度值"); // millimetres

// Towards zero, as a C cast would, but held to the int range so that a broken field cannot overflow.
int truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Nearest integer, halves upwards.
int roundHalfUp(double v)
{
    return truncToInt(std::floor(v + 0.5));
}

// The table of an old project is named after the data file's name up to its first dot.
QString oldTableName(const QString &dataFilePath)
{
    return QFileInfo(dataFilePath).baseName();
}

// Tool number of a stored mark from its point count and description (shared with the rock-table
// upgrade): two points are an attitude mark when the text carries an attitude, else a gap width;
// three or more a polygon; fewer nothing.
int toolNumberFor(const QString &coordPos, const QString &desc)
{
    const int points = MiscUtils::parseCoordPos(coordPos).size();
    if (points == 2)
        return MiscUtils::hasOccurrenceInfo(desc) ? 2 : 1;
    if (points >= 3)
        return 4;
    return 0;
}

// The pixel-to-depth table of an old project ("<base>_CP"), read once and kept as plain numbers: an
// import looks rows up in it for every mark of three or more points.
class DepthTable
{
public:
    DepthTable(AccessTableSource &db, const QString &dataFilePath)
        : m_db(db), m_name(oldTableName(dataFilePath) + QStringLiteral("_CP"))
    {
    }

    // Reads the table unless that was done; a failed read is tried again next time, as each mark of the
    // old program ran its own query.
    bool load()
    {
        if (m_loaded)
            return true;
        AccessTable cp;
        if (!m_db.readTable(m_name, cp, {kPixelColumn, kDepthColumn}))
            return false;
        m_pixels.clear();
        m_depths.clear();
        m_pixels.reserve(cp.rowCount());
        m_depths.reserve(cp.rowCount());
        for (int r = 0; r < cp.rowCount(); ++r) {
            const QVariant pixel = cp.value(r, 0);
            if (!pixel.isValid() || pixel.isNull())
                continue; // a null row number is in no range
            m_pixels.append(pixel.toDouble());
            m_depths.append(cp.value(r, 1).toDouble() / 1000.0);
        }
        m_loaded = true;
        return true;
    }
    QString error() const { return m_db.lastError(); }

    // The entries whose row lies in [first, last], in stored order: their rows and depths (metres).
    void select(int first, int last, QVector<int> &rows, QVector<double> &depths) const
    {
        rows.clear();
        depths.clear();
        for (int i = 0; i < m_pixels.size(); ++i) {
            const double p = m_pixels.at(i);
            if (p >= first && p <= last) {
                rows.append(truncToInt(p));
                depths.append(m_depths.at(i));
            }
        }
    }

private:
    AccessTableSource &m_db;
    QString m_name;
    bool m_loaded = false;
    QVector<double> m_pixels;
    QVector<double> m_depths;
};

// An old rock-description table has the ten columns read by position, and its depth and row columns
// hold numbers, texts of numbers, or nothing. A table of the same name that is something else (dates, texts) is refused
// before any of it is taken for marks.
bool looksLikeRockTable(const AccessTable &table)
{
    if (table.columnCount() <= kPoints)
        return false;
    auto isNumberOrNull = [](const QVariant &v) {
        if (!v.isValid() || v.isNull() || MiscUtils::isNumberValue(v))
            return true;
        if (v.userType() != QMetaType::QString)
            return false;
        // Some old tables keep numbers as text; a text that is a number counts as one.
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d);
    };
    for (int row = 0; row < table.rowCount(); ++row) {
        for (const int column : {int(kStartDepth), int(kStopDepth), int(kStartPixel), int(kStopPixel)}) {
            if (!isNumberOrNull(table.value(row, column)))
                return false;
        }
    }
    return true;
}

QString convertPoints(DepthTable &depthTable, const QString &oldPos, int imageWidth, int startPixel, int stopPixel)
{
    struct OldPoint {
        double depth; // metres
        int column;   // image pixels
        int row;
    };

    QString text = oldPos;
    text.remove(QLatin1Char(' '));
    const QStringList items = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);

    QVector<OldPoint> points;
    points.reserve(items.size());
    for (const QString &item : items) {
        const QStringList numbers = item.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (numbers.size() < 2) {
            // Neither a place on the wall nor (reliably) a depth: the point cannot be placed.
            qWarning("convertMdbCoordPos: 坐标点格式错误，已跳过 ... %s", qUtf8Printable(item));
            continue;
        }
        const double angle = numbers.at(1).toDouble();
        points.append({numbers.at(0).toDouble(), roundHalfUp(angle * imageWidth / 360.0), startPixel});
    }

    if (points.size() == 2) {
        // A two-point mark spans exactly its start and stop rows.
        points[0].row = startPixel;
        points[1].row = stopPixel;
    } else {
        if (!depthTable.load()) {
            qWarning("SQL 语句执行失败 ... %s", qUtf8Printable(depthTable.error()));
            return QString();
        }
        QVector<int> rows;
        QVector<double> depths;
        depthTable.select(startPixel, stopPixel, rows, depths);
        for (OldPoint &point : points) {
            if (depths.isEmpty())
                continue; // stays on the start row
            int best = 0;
            double bestDiff = std::fabs(point.depth - depths.at(0));
            for (int i = 1; i < depths.size(); ++i) {
                const double diff = std::fabs(point.depth - depths.at(i));
                if (diff < bestDiff) {
                    bestDiff = diff;
                    best = i;
                }
            }
            // The row the nearest entry names, which is start + position only when the table has
            // every row of the range, in order.
            point.row = rows.at(best);
        }
    }

    QString result;
    for (const OldPoint &point : points)
        result += QStringLiteral("(%1, %2); ").arg(point.column).arg(point.row);
    return result;
}

} // namespace

int MiscUtils::importRockDescFromMdb(QList<QSharedPointer<RockDescInfo>> &out, int imageWidth,
                                     const QString &dataFilePath, const QString &dbPath)
{
    // libmdb runs in a process of its own: a damaged file costs the import, not the program.
    ProcessAccessSource reader;
    return importRockDescFromMdb(reader, out, imageWidth, dataFilePath, dbPath);
}

int MiscUtils::importRockDescFromMdb(AccessTableSource &db, QList<QSharedPointer<RockDescInfo>> &out, int imageWidth,
                                     const QString &dataFilePath, const QString &dbPath)
{
    if (!db.open(dbPath)) {
        qWarning("数据库打开失败 ... %s", qUtf8Printable(dbPath));
        return -1;
    }

    const QStringList tables = db.tableNames();
    for (const QString &name : tables)
        qDebug("数据库表为 ... %s", qUtf8Printable(name));

    const QString tableName = oldTableName(dataFilePath);
    if (!tables.contains(tableName, Qt::CaseSensitive)) {
        db.close();
        return -2;
    }

    qDebug("image_w ... %d", imageWidth);

    AccessTable table;
    if (!db.readTable(tableName, table)) {
        qWarning("SQL 语句执行失败 ... %s", qUtf8Printable(db.lastError()));
        db.close();
        return -3;
    }

    if (!looksLikeRockTable(table)) {
        qWarning("importRockDescFromMdb: 表 %s 不是岩性描述表（列数 %d），未导入", qUtf8Printable(tableName),
                 table.columnCount());
        db.close();
        return -4;
    }

    DepthTable depthTable(db, dataFilePath);
    QList<QSharedPointer<RockDescInfo>> records;
    records.reserve(table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        auto info = QSharedPointer<RockDescInfo>::create();
        info->start_depth = table.value(row, kStartDepth).toDouble();
        info->stop_depth = table.value(row, kStopDepth).toDouble();
        info->start_pixel = truncToInt(table.value(row, kStartPixel).toDouble());
        info->stop_pixel = truncToInt(table.value(row, kStopPixel).toDouble());
        info->rock_len = table.value(row, kLength).toDouble();
        info->abs_height = table.value(row, kElevation).toDouble();
        // Old versions kept line breaks of a description as "|".
        info->rock_desc = table.value(row, kDescription).toString().replace(QLatin1Char('|'), QLatin1Char('\n'));

        info->coord_pos = convertPoints(depthTable, table.value(row, kPoints).toString(), imageWidth, info->start_pixel,
                                        info->stop_pixel);
        qDebug("strNewPos ... %s", qUtf8Printable(info->coord_pos));

        info->desc_type = toolNumberFor(info->coord_pos, info->rock_desc);

        const QVector2D attitude = parseOccurrenceText(info->rock_desc);
        info->h_angle = attitude.x();
        info->p_angle = attitude.y();

        records.append(info);
    }

    db.close();
    out.append(records);
    return 0;
}

QString MiscUtils::convertMdbCoordPos(AccessTableSource &db, const QString &dataFilePath, const QString &oldPos,
                                      int imageWidth, int startPixel, int stopPixel)
{
    DepthTable depthTable(db, dataFilePath);
    return convertPoints(depthTable, oldPos, imageWidth, startPixel, stopPixel);
}
