// Bringing rock and gamma tables written by earlier versions to the present layout. The layout is the
// version marker: each run reads the table's CREATE text and decides from the column names in it.
// Each migration runs in one transaction: on a failure the old table stays exactly as it was.
#include "database/databaseoperation.h"
#include "database/transactionscope.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <cmath>

#include "datafiles/holefilereader.h"
#include "datafiles/miscutils.h"

// Upgrades the rock and gamma tables in place, choosing the work from words found in the CREATE
// text that SQLite keeps. The two transfer methods are the entry points: they read that text, pick
// a version, open a transaction and hand over to a migrate method or to addColumn, whose bool
// result decides how the transaction is finished. The rock path adds columns and derives values
// for them from text the marks already hold. The gamma path adds one column, or resamples the log,
// rebuilds the table and renumbers the gamma marks. Result sets on the shared pQuery are finished
// before the updates start.
QString DataBaseOperation::tableCreateText(const QString &table)
{
    if (!pQuery)
        return QString();
    // Table names ignore ASCII case in SQLite, as they do in the existence check.
    pQuery->prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"));
    pQuery->addBindValue(table);
    if (!pQuery->exec())
        logError(__LINE__, pQuery->lastError());
    const QString text = pQuery->next() ? pQuery->value(0).toString() : QString();
    pQuery->finish();
    return text;
}

// SQLite accepts a NOT NULL column on an existing table only with a non-null default. The 0 also
// becomes the value of the rows already there, and rock_width is left at that. Only the table name
// is quoted: column and decl go into the statement as they are and must be plain literals.
bool DataBaseOperation::addColumn(const QString &table, const QString &column, const QString &decl)
{
    return execStatement(
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3 not null default 0").arg(quoteIdentifier(table), column, decl),
        {}, __LINE__);
}

// Derives desc_type from the number of points in coord_pos: two points give 2 if the text holds
// occurrence information and 1 if not, three or more give 4, and none or one gives 0, the same as
// the column default.
int DataBaseOperation::descTypeFromMark(const QString &coordPos, const QString &rockDesc)
{
    const int n = MiscUtils::parseCoordPos(coordPos).size();
    if (n == 2)
        return MiscUtils::hasOccurrenceInfo(rockDesc) ? 2 : 1;
    if (n >= 3)
        return 4;
    return 0;
}

// With 12 moved to 40 and 40 moved to 68, "12) 40)" becomes "40) 68)"; two replacements in turn
// would make it "68) 68)". When both old indexes are equal, a match gets newStart and newStop is
// not used.
QString DataBaseOperation::replaceCoordIndexes(const QString &text, int oldStart, int newStart, int oldStop,
                                               int newStop)
{
    // Whole numbers followed by ")", in one pass, so that 12) inside 112) and a just written index stay.
    const QString start = QString::number(oldStart);
    const QString stop = QString::number(oldStop);
    const QRegularExpression re(
        QStringLiteral("(?<![0-9])(%1)\\)").arg(oldStart == oldStop ? start : start + QLatin1Char('|') + stop));
    QString out;
    int last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        out += QString::number(m.captured(1) == start ? newStart : newStop) + QLatin1Char(')');
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

// The steps build on each other: version 2 runs all of them, version 3 starts at the two angles,
// version 4 gets rock_width alone. Must run inside the caller's transaction, as a false return can
// leave columns added and part of the rows filled, which the roll-back has to undo.
bool DataBaseOperation::migrateRockTable(const QString &table, int version)
{
    QElapsedTimer timer;
    const QString quoted = quoteIdentifier(table);
    if (version == 2) {
        timer.start();
        if (!addColumn(table, QStringLiteral("desc_type"), QStringLiteral("integer")))
            return false;
        qDebug("transferRockTableNew: 耗时20 ... %dms", int(timer.elapsed()));
        timer.start();
        if (!pQuery->exec(QStringLiteral("SELECT id, rock_desc, coord_pos FROM %1").arg(quoted))) {
            logError(__LINE__, pQuery->lastError());
            return false;
        }
        // Entry i of ids belongs to entry i of types. The rows are collected first so that no
        // UPDATE changes the table while the SELECT over it is still open.
        QVector<qint64> ids;
        QVector<int> types;
        while (pQuery->next()) {
            ids << pQuery->value(0).toLongLong();
            types << descTypeFromMark(pQuery->value(2).toString(), pQuery->value(1).toString());
        }
        pQuery->finish();
        for (int i = 0; i < ids.size(); ++i) {
            if (!execStatement(QStringLiteral("UPDATE %1 SET desc_type = ? WHERE id = ?").arg(quoted),
                               {types.at(i), ids.at(i)}, __LINE__))
                return false;
        }
        qDebug("transferRockTableNew: 耗时21 ... %dms", int(timer.elapsed()));
    }
    if (version == 2 || version == 3) {
        timer.start();
        if (!addColumn(table, QStringLiteral("h_angle"), QStringLiteral("double")))
            return false;
        qDebug("transferRockTableNew: 耗时30 ... %dms", int(timer.elapsed()));
        timer.start();
        if (!addColumn(table, QStringLiteral("p_angle"), QStringLiteral("double")))
            return false;
        qDebug("transferRockTableNew: 耗时31 ... %dms", int(timer.elapsed()));
        timer.start();
        if (!pQuery->exec(QStringLiteral("SELECT id, rock_desc FROM %1").arg(quoted))) {
            logError(__LINE__, pQuery->lastError());
            return false;
        }
        QVector<qint64> ids;
        QVector<QVector2D> attitudes;
        while (pQuery->next()) {
            ids << pQuery->value(0).toLongLong();
            attitudes << MiscUtils::parseOccurrenceText(pQuery->value(1).toString());
        }
        pQuery->finish();
        for (int i = 0; i < ids.size(); ++i) {
            // QVector2D holds floats, so 12.3 widened to double reads about 12.30000019; round3 is
            // applied before the value is stored.
            if (!execStatement(QStringLiteral("UPDATE %1 SET h_angle = ?, p_angle = ? WHERE id = ?").arg(quoted),
                               {round3(double(attitudes.at(i).x())), round3(double(attitudes.at(i).y())), ids.at(i)},
                               __LINE__))
                return false;
        }
        qDebug("transferRockTableNew: 耗时32 ... %dms", int(timer.elapsed()));
    }
    timer.start();
    if (!addColumn(table, QStringLiteral("rock_width"), QStringLiteral("double")))
        return false;
    qDebug("transferRockTableNew: 耗时4 ... %dms", int(timer.elapsed()));
    return true;
}

void DataBaseOperation::transferRockTableNew()
{
    const QString table = getTableName(TableRock);
    if (table.isEmpty() || !pDb || !pQuery)
        return;
    QElapsedTimer timer;
    timer.start();
    const QString create = tableCreateText(table);
    // A case-sensitive search through the whole CREATE text, not a parsed column list: a new
    // column's name must not be contained in another name there, or the column would seem present
    // too early.
    const auto has = [&](const char *column) { return create.contains(QLatin1String(column)); };
    if (create.isEmpty() || (has("desc_type") && has("h_angle") && has("p_angle") && has("rock_width"))) {
        qDebug("检测到新版本的岩性描述表");
        qDebug("transferRockTableNew: 耗时0 ... %dms", int(timer.elapsed()));
        return;
    }
    qDebug("检测到旧版本的岩性描述表，启动转换!");
    qDebug("transferRockTableNew: 耗时1 ... %dms", int(timer.elapsed()));
    // The latest layout is tested first. A table with desc_type but without both angles is version
    // 3: it gets h_angle, p_angle and rock_width and keeps its desc_type values.
    const int version = (has("h_angle") && has("p_angle")) ? 4 : has("desc_type") ? 3 : 2;
    qDebug("transferRockTableNew: version ... %d", version);
    TransactionScope transaction(*this, "transferRockTableNew");
    if (!transaction.isBegun())
        return;
    if (!transaction.finish(migrateRockTable(table, version)))
        qWarning("transferRockTableNew: 岩性描述表转换失败，保持原表不变!");
    if (pModelRockProperty)
        selectTable(TableRock);
}

namespace
{

// Gamma samples lie where the file's image rows do, give or take what the add path allows (a log started
// above the camera or run on below it).
constexpr double kGammaMarginM = HoleFileReader::kMinGrdJumpLimitMm / 1000.0;

} // namespace

// Gives the smallest and largest image depth, held within kMaxHoleDepthM on both sides of 0. False
// means that no range is known (no pixel table, no rows, a failed query); low and high are then
// both 0, so a caller may ignore the result.
bool DataBaseOperation::imageDepthRange(double &low, double &high)
{
    low = high = 0.0;
    const QString pixels = getTableName(TablePixel);
    if (!pQuery || !isTableExist(pixels))
        return false;
    if (!pQuery->exec(QStringLiteral("SELECT min(depth), max(depth) FROM %1").arg(quoteIdentifier(pixels)))) {
        logError(__LINE__, pQuery->lastError());
        return false;
    }
    bool found = false;
    // min() and max() over an empty table still return one row, holding NULLs, so next() alone
    // does not prove that there are image rows.
    if (pQuery->next() && !pQuery->value(0).isNull()) {
        const double limit = MiscUtils::kMaxHoleDepthM;
        const double a = pQuery->value(0).toDouble(), b = pQuery->value(1).toDouble();
        // A non-finite depth becomes 0 rather than the limit, so that an infinite value does not
        // stretch the range to the full hole depth.
        low = std::isfinite(a) ? qBound(-limit, a, limit) : 0.0;
        high = std::isfinite(b) ? qBound(-limit, b, limit) : 0.0;
        found = true;
    }
    pQuery->finish();
    return found;
}

bool DataBaseOperation::getPixelDepthSpan(double &first, double &last)
{
    return imageDepthRange(first, last);
}

// Rebuilds the gamma table from the rows in pModelGrInfo, which must be non-null and loaded from
// the old table. The samples are copied out before the drop, as the table no longer holds them
// afterwards. Gamma marks point at samples by position, so they are renumbered to the new grid.
// After a false return the old table may already be dropped, and the caller must roll back.
bool DataBaseOperation::migrateGrDataTable(const QString &table)
{
    QSqlTableModel *model = pModelGrInfo;
    // The resampling fills a 1 mm grid from 0 m to the deepest sample: one sample far below the file's image
    // (a damaged or hostile project) would make it millions of samples long. Such samples are refused.
    double imageLow = 0.0, imageHigh = 0.0;
    // The result is not needed: without an image both bounds are 0, and samples within
    // kGammaMarginM of 0 m are accepted.
    imageDepthRange(imageLow, imageHigh);
    const double low = imageLow - kGammaMarginM, high = imageHigh + kGammaMarginM;
    int refused = 0;
    QList<QSharedPointer<GrDataInfo>> samples;
    for (int row = 0; row < model->rowCount(); ++row) {
        const double depth = model->data(model->index(row, 3)).toDouble();
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused along with the outliers.
        if (!(depth >= low && depth <= high)) {
            ++refused;
            continue;
        }
        auto s = QSharedPointer<GrDataInfo>::create();
        s->id = model->data(model->index(row, 0)).toInt();
        s->data_idx = model->data(model->index(row, 1)).toInt();
        s->time = model->data(model->index(row, 2)).toLongLong();
        s->depth = model->data(model->index(row, 3)).toDouble();
        s->gr_data = model->data(model->index(row, 4)).toDouble();
        s->temp_data = model->data(model->index(row, 5)).toDouble();
        s->gr_data_2 = 0.0;
        samples << s;
    }
    if (refused > 0)
        qWarning("migrateGrDataTable: 伽玛采样深度超出成像深度范围 %.3f - %.3f m, 视为损坏记录, 忽略 %d 条", low, high,
                 refused);
    MiscUtils::interpolateGrDataList(samples);
    QList<QSharedPointer<GrDataFileRecord>> records;
    for (const auto &s : samples) {
        auto r = QSharedPointer<GrDataFileRecord>::create();
        r->depth = depthMm(s->depth);
        r->time = s->time;
        r->gr_data = s->gr_data;
        r->temp_data = s->temp_data;
        r->gr_data_2 = 0.0;
        records << r;
    }

    // The table is replaced by one in the present layout, refilled, all inside the caller's transaction.
    if (!dropTable(table)) {
        logError(__LINE__, pQuery->lastError());
        return false;
    }
    if (!createTableStatements(TableGrData, table) || !insertGrDataRecords(table, records))
        return false;

    const QString marksTable = getTableName(TableGrRock);
    if (!isTableExist(marksTable))
        return true;
    const QString quotedMarks = quoteIdentifier(marksTable);
    if (!pQuery->exec(QStringLiteral("SELECT id, start_depth, stop_depth, start_idx, stop_idx, rock_desc, coord_pos, "
                                     "desc_type, mark_type FROM %1")
                          .arg(quotedMarks))) {
        logError(__LINE__, pQuery->lastError());
        return false;
    }
    QList<GrRockDescInfo> marks;
    while (pQuery->next()) {
        GrRockDescInfo m;
        m.id = pQuery->value(0).toInt();
        m.start_depth = pQuery->value(1).toDouble();
        m.stop_depth = pQuery->value(2).toDouble();
        m.start_idx = pQuery->value(3).toInt();
        m.stop_idx = pQuery->value(4).toInt();
        m.rock_desc = pQuery->value(5).toString();
        m.coord_pos = pQuery->value(6).toString();
        m.desc_type = pQuery->value(7).toInt();
        m.mark_type = pQuery->value(8).toInt();
        marks << m;
    }
    pQuery->finish();
    if (marks.isEmpty())
        return true;
    // Records lie 1 mm apart, so an index is a depth in millimetres less that of the first record.
    // With the first at 0, a mark from 1.250 m to 1.300 m gets the indexes 1250 and 1300.
    const int first = records.isEmpty() ? 0 : records.first()->depth;
    for (GrRockDescInfo &m : marks) {
        const int newStart = depthMm(m.start_depth) - first;
        const int newStop = depthMm(m.stop_depth) - first;
        // Has to come before the two assignments below: it searches the text for the old indexes,
        // which m still holds here.
        m.coord_pos = replaceCoordIndexes(m.coord_pos, m.start_idx, newStart, m.stop_idx, newStop);
        m.start_idx = newStart;
        m.stop_idx = newStop;
        if (!execStatement(QStringLiteral("UPDATE %1 SET start_idx = ?, stop_idx = ?, coord_pos = ? WHERE id = ?")
                               .arg(quotedMarks),
                           {m.start_idx, m.stop_idx, textValue(m.coord_pos), m.id}, __LINE__))
            return false;
    }
    return true;
}

void DataBaseOperation::transferGrDataTableNew()
{
    qDebug("\r\n迁移旧的测井数据表到新格式");
    if (!isDataTableExist(TableGrData))
        return;
    const QString table = getTableName(TableGrData);
    QElapsedTimer timer;
    timer.start();
    const QString create = tableCreateText(table);
    if (create.isEmpty() || create.contains(QLatin1String("gr_data_2"))) {
        qDebug("检测到新版本 V3.0 的测井数据表");
        qDebug("transferGrDataTableNew: 耗时0 ... %d ms", int(timer.elapsed()));
        return;
    }
    qDebug("检测到旧版本的测井数据表，启动转换!");
    qDebug("transferGrDataTableNew: 耗时1 ... %d ms", int(timer.elapsed()));
    QSqlTableModel *model = pModelGrInfo;
    if (!model)
        return;
    const int rows = model->rowCount();
    if (rows == 0) {
        qDebug("测井数据表为空，直接退出!");
        return;
    }
    // Widened to 64 bits before the subtraction, so that two depths far apart cannot overflow int.
    // The first and last model rows are taken as the ends of the log.
    const qint64 span = qint64(depthMm(model->data(model->index(rows - 1, 3)).toDouble())) -
                        depthMm(model->data(model->index(0, 3)).toDouble());
    int version = 2;
    // More rows than millimetres between the ends means that the log is on the 1 mm grid already:
    // 1001 rows from 0 to 1000 mm exceed the span of 1000, and adding gr_data_2 is enough. 11 rows
    // over the same stretch do not, and are resampled. A single row has span 0 and counts as
    // version 3.
    if (rows > span) {
        qDebug("新版本V2.0测井数据表 ... %lld, %d", static_cast<long long>(span + 1), rows);
        version = 3;
    }
    qDebug("transferGrDataTableNew: version ... %d", version);
    timer.start();
    TransactionScope transaction(*this, "transferGrDataTableNew");
    if (!transaction.isBegun())
        return;
    const bool ok = version == 3 ? addColumn(table, QStringLiteral("gr_data_2"), QStringLiteral("double"))
                                 : migrateGrDataTable(table);
    if (!transaction.finish(ok))
        qWarning("transferGrDataTableNew: 测井数据表转换失败，保持原表不变!");
    qDebug("transferGrDataTableNew: 耗时30 ... %dms", int(timer.elapsed()));
    // Selected again after a failure too. The marks follow because the resampling path rewrites
    // their indexes.
    selectTable(TableGrData);
    if (pModelGrRockInfo)
        selectTable(TableGrRock);
}
