// The sample tables of a data file: image rows (pixel), depth-file records (videoh) and gamma samples
// (grdata), written in bulk when a file is added and read by depth window.
#include "database/databaseoperation.h"
#include "database/transactionscope.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QThread>

#include <cmath>

#include <sqlite3.h>

#include "app/tracemessage.h"
#include "datafiles/fileoperation.h"
#include "datafiles/imagerowinfo.h"

namespace
{

// A column's value as QSqlQuery::value(c).toDouble() / .toInt() give it: integers and reals as they are
// (a real rounded to the nearest integer), null as 0, text and blobs parsed as numbers (0 when not one).
// Each column is fetched once and read through its value: half the library calls of a window's rows. The
// statements read here belong to the GUI thread's connection and are used on that thread only.
QString valueText(sqlite3_value *value)
{
    // Ask for the text before the byte count: sqlite3_value_text may convert the value to UTF-8
    // first, and sqlite3_value_bytes then gives the length of that converted text.
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

double columnDouble(sqlite3_stmt *statement, int column)
{
    sqlite3_value *value = sqlite3_column_value(statement, column);
    // The type is read before any accessor runs, because a text conversion can change the value in
    // place and leave its reported type meaningless.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_NULL:
        return 0.0;
    default:
        return valueText(value).toDouble();
    }
}

// Results are narrowed to int, so stored integers and numbers parsed from text have to lie in int
// range to come through unchanged.
int columnInt(sqlite3_stmt *statement, int column)
{
    sqlite3_value *value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return int(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        // A real goes to the nearest integer instead of being cut off: 2.6 gives 3, where a plain
        // cast would give 2.
        return int(qRound64(sqlite3_value_double(value)));
    case SQLITE_NULL:
        return 0;
    default:
        return int(valueText(value).toLongLong());
    }
}

// Both inner selects are scalar, so the statement yields one row even when nothing matches, and
// the two columns are then null. The caller binds the same lower and upper bound twice, four
// parameters in all. The table name must come in already quoted, and the column name is inserted
// as it is.
QString indexRangeText(const QString &quotedTable, const QString &column)
{
    return QStringLiteral("SELECT (SELECT %2 FROM %1 WHERE depth >= ? AND depth <= ? ORDER BY id ASC LIMIT 1), "
                          "(SELECT %2 FROM %1 WHERE depth >= ? AND depth <= ? ORDER BY id DESC LIMIT 1)")
        .arg(quotedTable, column);
}

// Both bounds are inclusive and compare pixel_depth, the row number, not the depth.
// readDepthAngles reads the four result columns by position, so their order here must not change
// on its own.
QString depthAnglesText(const QString &quotedTable)
{
    return QStringLiteral("SELECT depth, angle_p, angle_r, angle_h FROM %1 WHERE pixel_depth >= ? AND "
                          "pixel_depth <= ? ORDER BY id")
        .arg(quotedTable);
}

// Rows written by one statement of a bulk insert: fewer statements to run, same values bound.
constexpr int kRowsPerStatement = 64;

// With columns a, b and rows = 2 the text ends in "(a, b) VALUES (?, ?), (?, ?)". The parameters
// of row r therefore start at r times the number of columns, which is how insertRows places its
// bindings.
QString insertStatement(const QString &quotedTable, const QStringList &columns, int rows = 1)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString group = QLatin1Char('(') + marks.join(", ") + QLatin1Char(')');
    QStringList groups;
    for (int r = 0; r < rows; ++r)
        groups << group;
    // The three-argument form of arg fills all places in one pass, so a percent sign inside a
    // table name is not taken for another placeholder.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(quotedTable, columns.join(", "), groups.join(", "));
}

// The fold asks each vector for at least n entries. Longer vectors pass, and their surplus entries
// are simply not written.
template <typename... Vectors> bool lengthsCover(int n, const Vectors &...vectors)
{
    return ((vectors.size() >= n) && ...);
}

// Millimetres of a depth in metres, halves upward.

} // namespace

// Writes full blocks with one prepared statement and the remainder row by row with a second one.
// bindRow gets the row number, the query and the position of the row's first parameter, and must
// bind one value per column from there on. No transaction is opened here: rows written before a
// failure are undone only if the caller has wrapped the call in one.
bool DataBaseOperation::insertRows(const QString &table, const QStringList &columns, int n,
                                   const std::function<void(int, QSqlQuery &, int)> &bindRow)
{
    const int width = columns.size();
    // Integer division leaves the remainder for the second step: n = 150 gives 2 blocks, or 128
    // rows, and 22 rows for the single statement. Below 64 rows no block statement is prepared.
    const int chunks = n / kRowsPerStatement;
    bool ok = true;
    if (chunks > 0) {
        ok = pQuery->prepare(insertStatement(quoteIdentifier(table), columns, kRowsPerStatement));
        // ok is tested in the loop condition, so a failed prepare or a failed block ends the run
        // before anything more is bound.
        for (int c = 0; ok && c < chunks; ++c) {
            // With 7 columns, row 1 of a block binds from position 7 and row 63 from position 441,
            // which fills the 448 places of the statement.
            for (int r = 0; r < kRowsPerStatement; ++r)
                bindRow(c * kRowsPerStatement + r, *pQuery, r * width);
            ok = pQuery->exec();
        }
    }
    // An exact multiple of the block size, such as 128 rows, ends without preparing the one-row
    // statement.
    if (ok && chunks * kRowsPerStatement < n) {
        ok = pQuery->prepare(insertStatement(quoteIdentifier(table), columns));
        for (int i = chunks * kRowsPerStatement; ok && i < n; ++i) {
            // Each row is executed on its own here, so its values start at position 0.
            bindRow(i, *pQuery, 0);
            ok = pQuery->exec();
        }
    }
    // Both steps come together here, so a failure is reported once, with the error of the
    // statement that stopped the run.
    if (!ok) {
        qWarning("SQL 语句执行失败!");
        logError(__LINE__, pQuery->lastError());
        noteError(pQuery->lastError());
    }
    // Releases the statement's hold on the database before the caller goes on to end its
    // transaction. pQuery is shared by many methods of this class, so it is not left active.
    pQuery->finish();
    return ok;
}

// The length of pixels sets the number of rows, and entry i of each vector goes into row i. The
// rows are written in one transaction, and the return value tells whether that transaction was
// completed, not merely whether the inserts ran.
bool DataBaseOperation::insertPixelDataList(const QVector<int> &pixels, const QVector<int> &encoders,
                                            const QVector<double> &depths, const QVector<int> &anglesP,
                                            const QVector<int> &anglesR, const QVector<int> &anglesH,
                                            const QVector<int> &offsets)
{
    const QString name = getTableName(TablePixel);
    if (name.isEmpty() || !pDb || !pQuery)
        return false;
    const int n = pixels.size();
    // Checked before the transaction begins, because the binding below reads each vector with
    // at(i), which needs a valid index.
    if (!lengthsCover(n, encoders, depths, anglesP, anglesR, anglesH, offsets)) {
        qWarning("insertPixelDataList: 数据长度不一致 ... %d", n);
        return false;
    }
    TransactionScope transaction(*this, "insertPixelDataList");
    if (!transaction.isBegun())
        return false;
    QElapsedTimer timer;
    timer.start();
    // The positions bound here must follow the order of columnNames(TablePixel), since the
    // statement's column list is built from it. A column added there needs a binding here and in
    // the single-row insert and update.
    const bool ok = insertRows(name, columnNames(TablePixel), n, [&](int i, QSqlQuery &q, int at) {
        q.bindValue(at, pixels.at(i));
        q.bindValue(at + 1, encoders.at(i));
        q.bindValue(at + 2, round3(depths.at(i)));
        q.bindValue(at + 3, anglesP.at(i));
        q.bindValue(at + 4, anglesR.at(i));
        q.bindValue(at + 5, anglesH.at(i));
        q.bindValue(at + 6, offsets.at(i));
    });
    // The outcome of the inserts is handed to the transaction, which decides from it how to end.
    // The time logged afterwards therefore includes that step.
    const bool committed = transaction.finish(ok);
    qDebug("%d 条数据耗时 ... %dms", n, int(timer.elapsed()));
    return committed;
}

// Works like insertPixelDataList, with dataIdx setting the row count. The angles are real numbers
// here, so they pass through round3 as the depth does, while the integer angles of the image rows
// are bound unchanged.
bool DataBaseOperation::insertVideoHDataList(const QVector<int> &dataIdx, const QVector<int> &encoders,
                                             const QVector<double> &depths, const QVector<double> &anglesP,
                                             const QVector<double> &anglesR, const QVector<double> &anglesH,
                                             const QVector<int> &fileIdx)
{
    const QString name = getTableName(TableVideoH);
    if (name.isEmpty() || !pDb || !pQuery)
        return false;
    const int n = dataIdx.size();
    if (!lengthsCover(n, encoders, depths, anglesP, anglesR, anglesH, fileIdx)) {
        qWarning("insertVideoHDataList: 数据长度不一致 ... %d", n);
        return false;
    }
    TransactionScope transaction(*this, "insertVideoHDataList");
    if (!transaction.isBegun())
        return false;
    QElapsedTimer timer;
    timer.start();
    // The order of the bindings is tied to columnNames(TableVideoH), and file_idx comes last;
    // getVideoFileIdxList reads it by its position in the table.
    const bool ok = insertRows(name, columnNames(TableVideoH), n, [&](int i, QSqlQuery &q, int at) {
        q.bindValue(at, dataIdx.at(i));
        q.bindValue(at + 1, encoders.at(i));
        q.bindValue(at + 2, round3(depths.at(i)));
        q.bindValue(at + 3, round3(anglesP.at(i)));
        q.bindValue(at + 4, round3(anglesR.at(i)));
        q.bindValue(at + 5, round3(anglesH.at(i)));
        q.bindValue(at + 6, fileIdx.at(i));
    });
    const bool committed = transaction.finish(ok);
    qDebug("%d 条数据耗时 ... %dms", n, int(timer.elapsed()));
    return committed;
}

// Opens no transaction of its own, so a caller can make these rows part of a larger one. The table
// name is passed in and is quoted by insertRows.
bool DataBaseOperation::insertGrDataRecords(const QString &table,
                                            const QList<QSharedPointer<GrDataFileRecord>> &records)
{
    return insertRows(table, columnNames(TableGrData), records.size(), [&](int i, QSqlQuery &q, int at) {
        // A null entry is written as a default record instead of being skipped, so the index of
        // each later sample still equals its place in the list.
        const GrDataFileRecord record = records.at(i) ? *records.at(i) : GrDataFileRecord();
        // data_idx is the place in the list, counted from 0. getGrDataInfoList later uses it as a
        // row number of the model.
        q.bindValue(at, qint64(i));
        q.bindValue(at + 1, qint64(record.time));
        // The record's depth is divided by 1000 for storage: 12345 becomes 12.345, the unit in
        // which depth windows are compared.
        q.bindValue(at + 2, round3(record.depth / 1000.0));
        q.bindValue(at + 3, round3(record.gr_data));
        q.bindValue(at + 4, round3(record.temp_data));
        q.bindValue(at + 5, round3(record.gr_data_2));
    });
}

bool DataBaseOperation::insertGrDataList(const QList<QSharedPointer<GrDataFileRecord>> &records)
{
    const QString name = getTableName(TableGrData);
    if (name.isEmpty() || !isTableExist(name))
        return false;
    TransactionScope transaction(*this, "insertGrDataList");
    if (!transaction.isBegun())
        return false;
    QElapsedTimer timer;
    timer.start();
    // The insert runs as the argument of finish, so ok is true only when the rows went in and the
    // transaction was completed. The model is refreshed after that, when the stored state is
    // settled.
    const bool ok = transaction.finish(insertGrDataRecords(name, records));
    qDebug("%d 条数据耗时 ... %dms", int(records.size()), int(timer.elapsed()));
    // The model, where there is one, shows the table as stored. None is made here: a writer without one (the
    // add of a data file) has no use for every sample read back into memory.
    if (pModelGrInfo)
        selectTable(TableGrData);
    return ok;
}

// The value list must keep the order of columnNames(TablePixel). No result is returned, so a
// caller that needs to know about success has to use the bulk insert.
void DataBaseOperation::insertPixelDataRow(int pixel, int encoder, double depth, int angleP, int angleR, int angleH,
                                           int offset)
{
    const QString name = getTableName(TablePixel);
    if (name.isEmpty())
        return;
    execStatement(insertStatement(quoteIdentifier(name), columnNames(TablePixel)),
                  {pixel, encoder, round3(depth), angleP, angleR, angleH, offset}, __LINE__);
}

// Rewrites the data columns of one row. index counts from 0 while id counts from 1, so index 0
// addresses the row with id 1.
bool DataBaseOperation::updatePixelDataRow(int index, int pixel, int encoder, double depth, int angleP, int angleR,
                                           int angleH, int offset)
{
    const QString name = getTableName(TablePixel);
    if (name.isEmpty())
        return false;
    QStringList sets;
    // The assignments are built from the same column list as the inserts, so the values can be
    // given in the same order, with the id last for the WHERE clause.
    for (const QString &c : columnNames(TablePixel))
        sets << c + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(quoteIdentifier(name), sets.join(", "));
    const bool ok =
        execStatement(sql, {pixel, encoder, round3(depth), angleP, angleR, angleH, offset, index + 1}, __LINE__);
    if (!ok)
        qWarning("SQL 语句执行失败 ... %s", qUtf8Printable(sql));
    return ok;
}

// Single-row counterpart of insertVideoHDataList: same column order and same rounding, but without
// a transaction opened here.
void DataBaseOperation::insertVideoHDataRow(int dataIdx, int encoder, double depth, double angleP, double angleR,
                                            double angleH, int fileIdx)
{
    const QString name = getTableName(TableVideoH);
    if (name.isEmpty())
        return;
    execStatement(insertStatement(quoteIdentifier(name), columnNames(TableVideoH)),
                  {dataIdx, encoder, round3(depth), round3(angleP), round3(angleR), round3(angleH), fileIdx}, __LINE__);
}

bool DataBaseOperation::insertGrDataRow(int dataIdx, const QSharedPointer<GrDataFileRecord> &record)
{
    const QString name = getTableName(TableGrData);
    if (name.isEmpty() || !isTableExist(name))
        return false;
    // As in the bulk insert, a null record is stored as a default one, so the index given by the
    // caller still gets a row.
    const GrDataFileRecord r = record ? *record : GrDataFileRecord();
    execStatement(insertStatement(quoteIdentifier(name), columnNames(TableGrData)),
                  {qint64(dataIdx), qint64(r.time), round3(r.depth / 1000.0), round3(r.gr_data), round3(r.temp_data),
                   round3(r.gr_data_2)},
                  __LINE__);
    // The model is reselected after each single row, which costs a read of the table; many samples
    // are better passed to insertGrDataList, which refreshes once.
    selectTable(TableGrData);
    return true;
}

// Keeps the two window statements of one table as ready text, so a scroll step does not build them
// again. Both are set together with the table name, so checking one text and the name is enough,
// and a switch to another data file's table rebuilds both.
void DataBaseOperation::updatePixelWindowSql(const QString &table)
{
    if (!m_pixelRangeSql.isEmpty() && table == m_windowSqlTable)
        return;
    const QString quoted = quoteIdentifier(table);
    m_pixelRangeSql = indexRangeText(quoted, QStringLiteral("pixel_depth"));
    m_pixelRowsSql = depthAnglesText(quoted);
    m_windowSqlTable = table;
}

// First and last value of a column over the rows of a depth window, in id order. False (and 0, 0)
// when no row lies in the window or the statement fails; failed tells the two apart.
bool DataBaseOperation::indexRange(int type, const QString &column, double start_h, double stop_h, int &first,
                                   int &last, bool *failed)
{
    first = 0;
    last = 0;
    if (failed)
        *failed = false;
    const QString table = getTableName(type);
    // A Qt database connection may be used only on the thread that created it. Calls on this
    // object's own thread go through its prepared statement, and calls from other threads use a
    // connection obtained through readConnectionName().
    if (QThread::currentThread() == thread()) {
        QString sql;
        // Only this pair has its text kept ready; other tables and columns get theirs built at
        // each call.
        if (type == TablePixel && column == QLatin1String("pixel_depth")) {
            updatePixelWindowSql(table);
            sql = m_pixelRangeSql;
        } else {
            sql = indexRangeText(quoteIdentifier(table), column);
        }
        sqlite3_stmt *statement = preparedStatement(sql);
        if (!statement) {
            if (failed)
                *failed = true;
            return false;
        }
        // SQLite numbers parameters from 1: pass 0 fills 1 and 2, pass 1 fills 3 and 4. The bounds
        // go through the same round3 as the depths did when they were stored, so a sample lying on
        // a bound compares alike on both sides.
        for (int pass = 0; pass < 2; ++pass) {
            sqlite3_bind_double(statement, 2 * pass + 1, round3(start_h));
            sqlite3_bind_double(statement, 2 * pass + 2, round3(stop_h));
        }
        const int step = sqlite3_step(statement);
        bool found = false;
        // A row comes back even for an empty window, so the null in column 0 is what tells that
        // nothing matched. With rows at depths 10.0, 10.1, 10.2 and 10.3 numbered 0 to 3, a window
        // of 10.1 to 10.2 gives first = 1 and last = 2.
        if (step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
            first = columnInt(statement, 0);
            last = columnInt(statement, 1);
            found = true;
        } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
            qWarning("line %d error ... %s", __LINE__, sqlite3_errmsg(sqlite3_db_handle(statement)));
            if (failed)
                *failed = true;
        }
        // Ends the read and makes the statement ready for its next use; left unreset, it could go
        // on holding a read lock. Reset keeps the old bindings, which does no harm because each
        // call binds all four again.
        sqlite3_reset(statement);
        return found;
    }
    QSqlQuery q(QSqlDatabase::database(readConnectionName()));
    q.setForwardOnly(true);
    q.prepare(indexRangeText(quoteIdentifier(table), column));
    // Qt counts positions from 0, so the passes fill 0 and 1, then 2 and 3, one less than on the
    // SQLite path.
    for (int pass = 0; pass < 2; ++pass) {
        q.bindValue(2 * pass, round3(start_h));
        q.bindValue(2 * pass + 1, round3(stop_h));
    }
    bool bad = false;
    if (!q.exec()) {
        logError(__LINE__, q.lastError());
        bad = true;
    }
    bool found = false;
    // After a failed exec, next() returns false, so the code falls through with found still false
    // and only the error is left to report.
    if (q.next() && !q.value(0).isNull()) {
        first = q.value(0).toInt();
        last = q.value(1).toInt();
        found = true;
    }
    if (q.lastError().isValid()) {
        logError(__LINE__, q.lastError());
        bad = true;
    }
    q.finish();
    if (failed)
        *failed = bad;
    return found;
}

// False covers both an empty window and a failed read. Without an image table the output values
// are left as the caller set them; in the other cases indexRange sets them.
bool DataBaseOperation::getpixelDepthRangeSql(double start_h, double stop_h, int &start_pixel, int &stop_pixel)
{
    if (getTableName(TablePixel).isEmpty())
        return false;
    QElapsedTimer timer;
    timer.start();
    const bool found = indexRange(TablePixel, QStringLiteral("pixel_depth"), start_h, stop_h, start_pixel, stop_pixel);
    qCDebug(lcWindow, "getpixelDepthRangeSql: start_h, stop_h, start_pixel, stop_pixel ... %f, %f, %d, %d", start_h,
            stop_h, start_pixel, stop_pixel);
    qCDebug(lcWindow, "getpixelDepthRangeSql: 耗时 ... %dms", int(timer.elapsed()));
    return found;
}

// Without the gamma table the outputs stay untouched, and with an empty window they become 0 and
// 0. A caller that must tell an empty window from sample 0 needs indexRange itself, as
// getGrDataInfoList does.
void DataBaseOperation::getGrDataIndexRangeSql(double start_h, double stop_h, int &start_idx, int &stop_idx)
{
    if (!isDataTableExist(TableGrData))
        return;
    QElapsedTimer timer;
    timer.start();
    indexRange(TableGrData, QStringLiteral("data_idx"), start_h, stop_h, start_idx, stop_idx);
    qDebug("getGrDataIndexRangeSql: start_h, stop_h, start_idx, stop_idx ... %f, %f, %d, %d", start_h, stop_h,
           start_idx, stop_idx);
    qDebug("getGrDataIndexRangeSql: 耗时 ... %dms", int(timer.elapsed()));
}

// Same contract as getGrDataIndexRangeSql, for the depth-file records: untouched outputs without a
// table, 0 and 0 when no record lies in the window.
void DataBaseOperation::getVideoIndexRangeSql(double start_h, double stop_h, int &start_idx, int &stop_idx)
{
    if (!isDataTableExist(TableVideoH))
        return;
    QElapsedTimer timer;
    timer.start();
    indexRange(TableVideoH, QStringLiteral("data_idx"), start_h, stop_h, start_idx, stop_idx);
    qDebug("getVideoIndexRangeSql: start_h, stop_h, start_idx, stop_idx ... %f, %f, %d, %d", start_h, stop_h, start_idx,
           stop_idx);
    qDebug("getVideoIndexRangeSql: 耗时 ... %dms", int(timer.elapsed()));
}

// Appends to both vectors without clearing them, one entry each per row, so they grow in step.
// Rows read before a failure stay in them; the caller has to cut them off if it wants all or
// nothing, as getPixelWindow does.
bool DataBaseOperation::readDepthAngles(const QString &table, int startPixel, int stopPixel, QVector<float> &vecDepth,
                                        QVector<QVector3D> &angles)
{
    if (QThread::currentThread() == thread()) {
        // A display window is a hundred rows and more at every scroll step: read straight from SQLite.
        updatePixelWindowSql(table);
        sqlite3_stmt *statement = preparedStatement(m_pixelRowsSql);
        if (!statement)
            return false;
        sqlite3_bind_int(statement, 1, startPixel);
        sqlite3_bind_int(statement, 2, stopPixel);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            vecDepth.append(float(columnDouble(statement, 0)));
            angles.append(QVector3D(float(columnInt(statement, 1)), float(columnInt(statement, 2)),
                                    float(columnInt(statement, 3))));
        }
        // The loop ends on anything but a row. Only SQLITE_DONE means the rows were read to the
        // end; a busy or damaged database ends it too and makes the result false.
        if (step != SQLITE_DONE)
            qWarning("line %d error ... %s", __LINE__, sqlite3_errmsg(sqlite3_db_handle(statement)));
        sqlite3_reset(statement);
        return step == SQLITE_DONE;
    }
    QSqlQuery q(QSqlDatabase::database(readConnectionName()));
    q.setForwardOnly(true);
    q.prepare(depthAnglesText(quoteIdentifier(table)));
    q.bindValue(0, startPixel);
    q.bindValue(1, stopPixel);
    bool ok = q.exec();
    if (!ok)
        logError(__LINE__, q.lastError());
    while (q.next()) {
        vecDepth.append(float(q.value(0).toDouble()));
        angles.append(QVector3D(float(q.value(1).toInt()), float(q.value(2).toInt()), float(q.value(3).toInt())));
    }
    // next() also returns false on an error in the middle of the rows, so the error is checked
    // after the loop. Testing ok first keeps a failed exec from being logged twice.
    if (ok && q.lastError().isValid()) {
        logError(__LINE__, q.lastError());
        ok = false;
    }
    q.finish();
    return ok;
}

// Appends to the caller's vectors and passes on no status, so a failed read shows only in the log
// and in missing rows. Use getPixelWindow where failure must be told apart.
void DataBaseOperation::getDepthAngleValue(int startPixel, int stopPixel, QVector<float> &vecDepth,
                                           QVector<QVector3D> &angles)
{
    const QString name = getTableName(TablePixel);
    if (name.isEmpty())
        return;
    QElapsedTimer timer;
    timer.start();
    readDepthAngles(name, startPixel, stopPixel, vecDepth, angles);
    qCDebug(lcWindow, "getDepthAngleValue: vecPixel ... %d, %d", startPixel, stopPixel);
    if (!vecDepth.isEmpty())
        qCDebug(lcWindow, "getDepthAngleValue: vecDepth ... %f, %f", double(vecDepth.first()), double(vecDepth.last()));
    qCDebug(lcWindow, "getDepthAngleValue: 耗时 ... %dms", int(timer.elapsed()));
}

// Finds the row numbers of a depth window and reads their depths and angles in one go. On failure
// the row numbers are 0 and the vectors are back to their earlier length.
bool DataBaseOperation::getPixelWindow(double start_h, double stop_h, int &start_pixel, int &stop_pixel,
                                       QVector<float> &depths, QVector<QVector3D> &angles)
{
    start_pixel = 0;
    stop_pixel = 0;
    const QString name = getTableName(TablePixel);
    if (name.isEmpty()) {
        qWarning("getPixelWindow: 未选择数据文件");
        return false;
    }
    // Both statements read one state of the project, locked once.
    const bool begun = QThread::currentThread() == thread() && beginReadTransaction();
    bool failed = false;
    indexRange(TablePixel, QStringLiteral("pixel_depth"), start_h, stop_h, start_pixel, stop_pixel, &failed);
    // The lengths are noted because the read appends: if a caller comes with 10 entries and the
    // read fails after 3 rows, the vectors are cut from 13 back to 10.
    const int depthCount = depths.size();
    const int angleCount = angles.size();
    const bool ok = !failed && readDepthAngles(name, start_pixel, stop_pixel, depths, angles);
    // Reached on success and on failure alike; an early return above it would leave the read
    // transaction open.
    endReadTransaction(begun);
    if (!ok) {
        qWarning("getPixelWindow: 读取深度窗口失败 ... %s, %f, %f", qUtf8Printable(name), start_h, stop_h);
        start_pixel = 0;
        stop_pixel = 0;
        depths.resize(depthCount);
        angles.resize(angleCount);
    }
    qCDebug(lcWindow, "getPixelWindow: %f, %f ... rows %d..%d, %d", start_h, stop_h, start_pixel, stop_pixel,
            int(depths.size()));
    return ok;
}

// Gives each row's azimuth as x and inclination as y. A row with no stored angles has no entry in
// the result, so callers should test for the key instead of relying on a default value.
QHash<int, QVector2D> DataBaseOperation::getRowAttitudes(const QVector<int> &rows)
{
    QHash<int, QVector2D> attitudes;
    for (int row : rows) {
        // Each row costs a query of its own, so a repeated row number is answered from the hash.
        if (attitudes.contains(row))
            continue;
        QVector<float> depths;
        QVector<QVector3D> angles;
        getDepthAngleValue(row, row, depths, angles);
        if (angles.isEmpty())
            continue;
        ImageRowInfo info;
        // The raw angles are turned into azimuth and inclination by FileOperation, and info serves
        // only to carry the two results out.
        FileOperation::setRowAngles(info, angles.first());
        attitudes.insert(row, QVector2D(info.fAzimuth, info.fInclination));
    }
    return attitudes;
}

// Each output pointer may be null when the caller does not want that value. Without a table or
// query nothing is written; when no such row exists, the outputs are set to 0.
void DataBaseOperation::getPixelDataRow(int row, int *lPixel, int *lPEC, double *dDepth, int *sDirection1,
                                        int *sDirection2, int *sDirection3, int *sOffset)
{
    const QString name = getTableName(TablePixel);
    if (name.isEmpty() || !pQuery)
        return;
    pQuery->prepare(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(quoteIdentifier(name)));
    // row counts from 0 and id from 1, the same shift as in updatePixelDataRow.
    pQuery->addBindValue(row + 1);
    if (!pQuery->exec())
        logError(__LINE__, pQuery->lastError());
    const bool has = pQuery->next();
    // Columns are read by position after SELECT *, with the id at 0 and the data columns from 1.
    // The has test supplies 0 where there is no current record to read from.
    const auto value = [&](int column) { return has ? pQuery->value(column) : QVariant(0); };
    const int pixel = value(1).toInt(), encoder = value(2).toInt(), p = value(4).toInt(), r = value(5).toInt(),
              h = value(6).toInt(), offset = value(7).toInt();
    const double depth = value(3).toDouble();
    // The values have been copied out above, since the query's record is gone after finish().
    pQuery->finish();
    if (lPixel)
        *lPixel = pixel;
    if (lPEC)
        *lPEC = encoder;
    if (dDepth)
        *dDepth = depth;
    if (sDirection1)
        *sDirection1 = p;
    if (sDirection2)
        *sDirection2 = r;
    if (sDirection3)
        *sDirection3 = h;
    if (sOffset)
        *sOffset = offset;
    qDebug("lPixel, lPEC, dDepth, sDirection1, sDirection2, sDirection3, sOffset ... %d, %d, %f, %d, %d, %d, %d", pixel,
           encoder, depth, p, r, h, offset);
}

// Reads the loaded model, not the database, and returns false when there is none. An empty model
// gives 0 and 0 with a true result.
bool DataBaseOperation::getGrDataDepthRange(int &start, int &stop) const
{
    const QSqlTableModel *model = pModelGrInfo;
    if (!model)
        return false;
    const int rows = model->rowCount();
    // The range starts at the first logged sample: the samples above it lead the table, so the first logged
    // row is found by halving.
    const auto logged = [model](int row) {
        return model->data(model->index(row, 2)).toLongLong() != GrDataInfo::kNotLoggedTime;
    };
    // Narrows to the first logged row. With 8 rows and row 3 the first logged one: mid 4 is
    // logged, so hi = 4; mid 2 is not, so lo = 3; mid 3 is logged, so hi = 3 and the search ends
    // with lo = 3.
    int lo = 0, hi = rows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (logged(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // When no sample is logged, lo ends at rows, which is no valid row, so the range starts from
    // row 0 instead.
    const int first = lo < rows ? lo : 0;
    start = rows > 0 ? DataBaseOperation::depthMm(model->data(model->index(first, 3)).toDouble()) : 0;
    stop = rows > 0 ? DataBaseOperation::depthMm(model->data(model->index(rows - 1, 3)).toDouble()) : 0;
    if (start < 0)
        start = 0;
    return true;
}

// Minimum and maximum are asked for separately, because SQLite can answer a lone min or max from
// an index but not both in one select. If one statement fails its output keeps the caller's value,
// and the other is still tried. An empty table gives null, read as 0. The column name goes into
// the text unquoted.
bool DataBaseOperation::columnRange(const QString &column, double &minValue, double &maxValue)
{
    if (!pQuery)
        return false;
    const QString table = quoteIdentifier(getTableName(TableGrData));
    bool ok = true;
    if (!pQuery->exec(QStringLiteral("SELECT min(%1) FROM %2").arg(column, table))) {
        logError(__LINE__, pQuery->lastError());
        ok = false;
    } else if (pQuery->next()) {
        minValue = pQuery->value(0).toDouble();
    }
    pQuery->finish();
    if (!pQuery->exec(QStringLiteral("SELECT max(%1) FROM %2").arg(column, table))) {
        logError(__LINE__, pQuery->lastError());
        ok = false;
    } else if (pQuery->next()) {
        maxValue = pQuery->value(0).toDouble();
    }
    pQuery->finish();
    return ok;
}

// The range covers the whole table, including samples marked as not logged, because columnRange
// has no depth or time condition.
bool DataBaseOperation::getGrDataValueRange(double &minValue, double &maxValue)
{
    const bool ok = columnRange(QStringLiteral("gr_data"), minValue, maxValue);
    qDebug("获取测井数据伽玛值范围 ... %f, %f", minValue, maxValue);
    return ok;
}

bool DataBaseOperation::getGrData2ValueRange(double &minValue, double &maxValue)
{
    const bool ok = columnRange(QStringLiteral("gr_data_2"), minValue, maxValue);
    qDebug("获取测井数据伽玛值2范围 ... %f, %f", minValue, maxValue);
    return ok;
}

bool DataBaseOperation::getTempDataValueRange(double &minValue, double &maxValue)
{
    const bool ok = columnRange(QStringLiteral("temp_data"), minValue, maxValue);
    qDebug("获取测井数据温度值范围 ... %f, %f", minValue, maxValue);
    return ok;
}

namespace
{

// Reads by position, with id at 0 and the data columns after it, in the order insertGrDataRecords
// binds them. A changed column order in the table has to be carried through here.
QSharedPointer<GrDataInfo> grDataFromModel(const QSqlTableModel *model, int row)
{
    const QSqlRecord r = model->record(row);
    auto info = QSharedPointer<GrDataInfo>::create();
    info->id = r.value(0).toInt();
    info->data_idx = r.value(1).toInt();
    info->time = r.value(2).toLongLong();
    info->depth = r.value(3).toDouble();
    info->gr_data = r.value(4).toDouble();
    info->temp_data = r.value(5).toDouble();
    info->gr_data_2 = r.value(6).toDouble();
    return info;
}

} // namespace

// The database finds the index range and the model supplies the samples, so both must be present
// and in step. Samples are appended to what the list already holds.
bool DataBaseOperation::getGrDataInfoList(QList<QSharedPointer<GrDataInfo>> &list, double start_h, double stop_h)
{
    if (!isDataTableExist(TableGrData) || !pModelGrInfo)
        return false;
    int start_idx = 0, stop_idx = 0;
    QElapsedTimer timer;
    timer.start();
    // A window that holds no sample gives an empty list, not the first sample.
    const bool found = indexRange(TableGrData, QStringLiteral("data_idx"), start_h, stop_h, start_idx, stop_idx);
    qDebug("getGrDataIndexRangeSql: start_h, stop_h, start_idx, stop_idx ... %f, %f, %d, %d", start_h, stop_h,
           start_idx, stop_idx);
    qDebug("getGrDataIndexRangeSql: 耗时 ... %dms", int(timer.elapsed()));
    if (!found)
        return true;
    const int rows = pModelGrInfo->rowCount();
    // data_idx serves as the model's row number, which holds while samples are numbered from 0 in
    // table order. The limits keep the access inside the model: a range of 3 to 6 with 5 rows
    // loaded reads rows 3 and 4.
    for (int n = qMax(0, start_idx); n <= stop_idx && n < rows; ++n) {
        QSharedPointer<GrDataInfo> sample = grDataFromModel(pModelGrInfo, n);
        // Samples above the first logged depth were never measured: they are not handed on.
        if (sample->isLogged())
            list.append(sample);
    }
    if (!list.isEmpty())
        qDebug("start_h, stop_h, depth0, depth1 ... %f, %f, %d, %d", start_h, stop_h, list.first()->id,
               list.last()->id);
    return true;
}

// Walks the whole model and keeps only logged samples, appending them to the list. True means the
// table and model were there, so the list can still be empty.
bool DataBaseOperation::getAllGrDataInfoList(QList<QSharedPointer<GrDataInfo>> &list)
{
    if (!isDataTableExist(TableGrData) || !pModelGrInfo)
        return false;
    for (int n = 0; n < pModelGrInfo->rowCount(); ++n) {
        QSharedPointer<GrDataInfo> sample = grDataFromModel(pModelGrInfo, n);
        if (sample->isLogged())
            list.append(sample);
    }
    if (!list.isEmpty())
        qDebug("获取测井数据 depth0, depth1 ... %d, %d", list.first()->id, list.last()->id);
    return true;
}

bool DataBaseOperation::getVideoFileIdxList(QVector<quint8> &fileIdx)
{
    if (!isDataTableExist(TableVideoH) || !pModelVideoH)
        return false;
    // Column 7 is file_idx, after the id and six other data columns. One entry is appended per
    // model row, and the cast to quint8 keeps only values from 0 to 255 intact.
    for (int n = 0; n < pModelVideoH->rowCount(); ++n)
        fileIdx.append(quint8(pModelVideoH->data(pModelVideoH->index(n, 7)).toInt()));
    return true;
}

// Fills both vectors with two entries: position 0 for the record with the lowest data_idx of the
// file, position 1 for the highest. Without the table the vectors are left as they were, not
// cleared.
void DataBaseOperation::getVideoFileIdxRange(QVector<int> &dataIdx, QVector<double> &depths, int fileIdx)
{
    if (!isDataTableExist(TableVideoH))
        return;
    dataIdx.clear();
    depths.clear();
    const QString table = quoteIdentifier(getTableName(TableVideoH));
    // The order of the passes fixes the order of the results, ascending for the first record and
    // descending for the last. The depths belong to those records and are not the smallest and
    // largest depth of the file.
    const struct {
        const char *log;
        const char *order;
    } passes[] = {{"获取最小值 strSql ... %s", "ASC"}, {"获取最大值 strSql ... %s", "DESC"}};
    for (const auto &pass : passes) {
        const QString sql =
            QStringLiteral("SELECT data_idx, depth FROM %1 WHERE file_idx = ? ORDER BY data_idx %2 LIMIT 1")
                .arg(table, QLatin1String(pass.order));
        qDebug(pass.log, qUtf8Printable(sql));
        pQuery->prepare(sql);
        pQuery->addBindValue(fileIdx);
        if (!pQuery->exec())
            logError(__LINE__, pQuery->lastError());
        if (pQuery->next()) {
            dataIdx.append(pQuery->value(0).toInt());
            depths.append(pQuery->value(1).toDouble());
        } else {
            // A file without records still gets its pair of zeros in each pass, so callers can
            // index both positions without checking the length.
            dataIdx.append(0);
            depths.append(0.0);
        }
        // The second pass prepares a new statement on the same pQuery, so the first result is
        // released before that.
        pQuery->finish();
    }
}
