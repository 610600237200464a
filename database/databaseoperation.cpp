/*
 * Builds, opens and fills the project's SQLite tables and keeps an editable model on them, except
 * on the pixel table. A table type is a number that indexes the schema, the column lists, the sort
 * orders and the table names alike, so these must stay in step. Types 0 and 1 have fixed names;
 * the others have none until setCurrentHoleFile derives them from a data file's name, and an empty
 * name makes the methods here give up early. Single statements go through execStatement, which
 * keeps the failure for lastErrorCause, while beginTransaction and finishTransaction bracket
 * writes and nest by savepoints.
 */
#include "database/databaseoperation.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>

#include "app/apppaths.h"
#include "database/dbtablemodel.h"
#include "database/transactionscope.h"
#include "datafiles/miscutils.h"

namespace
{

// One column of a table: its name and its SQL type as they go into CREATE TABLE. "not null" is
// added by createTableStatements.
struct ColumnDef {
    const char *name;
    const char *decl;
};

// The columns of each table type, indexed by TableType, without the leading "id". In a model the
// id is column 0, so a column's model index is its position here plus one. Being a static inside a
// function, the list is ready whenever the initialiser of g_columnLists asks for it.
const QVector<QVector<ColumnDef>> &schema()
{
    static const QVector<QVector<ColumnDef>> tables = {
        {{"hole_num", "varchar(255)"},
         {"hole_diameter", "double"},
         {"detect_depth", "double"},
         {"file_path", "varchar(255)"},
         {"file_size", "double"},
         {"pixel_depth", "integer"},
         {"datetime", "integer"}},
        {{"desc_type", "integer"}, {"desc_info", "varchar(255)"}},
        {{"start_depth", "double"},
         {"stop_depth", "double"},
         {"start_pixel", "integer"},
         {"stop_pixel", "integer"},
         {"rock_len", "double"},
         {"abs_height", "double"},
         {"rock_desc", "varchar(255)"},
         {"coord_pos", "varchar(255)"},
         {"desc_type", "integer"},
         {"h_angle", "double"},
         {"p_angle", "double"},
         {"rock_width", "double"}},
        {{"pixel_depth", "integer"},
         {"encoder", "integer"},
         {"depth", "double"},
         {"angle_p", "integer"},
         {"angle_r", "integer"},
         {"angle_h", "integer"},
         {"pixel_offset", "integer"}},
        {{"data_idx", "integer"},
         {"encoder", "integer"},
         {"depth", "double"},
         {"angle_p", "double"},
         {"angle_r", "double"},
         {"angle_h", "double"},
         {"file_idx", "integer"}},
        {{"data_idx", "integer"},
         {"time", "integer"},
         {"depth", "double"},
         {"gr_data", "double"},
         {"temp_data", "double"},
         {"gr_data_2", "double"}},
        {{"start_depth", "double"},
         {"stop_depth", "double"},
         {"start_idx", "integer"},
         {"stop_idx", "integer"},
         {"rock_desc", "varchar(255)"},
         {"coord_pos", "varchar(255)"},
         {"desc_type", "integer"},
         {"mark_type", "integer"}},
    };
    return tables;
}

// Column name lists, built once at program start.
const QVector<QStringList> g_columnLists = [] {
    QVector<QStringList> lists;
    for (const auto &table : schema()) {
        QStringList names;
        for (const ColumnDef &c : table)
            names << QString::fromLatin1(c.name);
        lists << names;
    }
    return lists;
}();

// The order in which a type's model lists its rows; column counts the id as 0, and -1 means
// unsorted.
struct SortDef {
    int column;
    Qt::SortOrder order;
};
// Indexed by table type. Type 0 sorts by column 7, datetime, newest first; type 6 by column 3,
// start_idx; types 2, 4 and 5 by their first column after the id. The pixel entry is a placeholder
// that keeps the positions right, since selectTable returns before using it.
const SortDef kSorts[7] = {{7, Qt::DescendingOrder}, {1, Qt::AscendingOrder}, {1, Qt::AscendingOrder},
                           {-1, Qt::AscendingOrder}, {1, Qt::AscendingOrder}, {1, Qt::AscendingOrder},
                           {3, Qt::AscendingOrder}};

} // namespace

DataBaseOperation::DataBaseOperation()
{
    init();
}

DataBaseOperation::DataBaseOperation(const QString &connectionName) : SqliteDataBaseHelper(connectionName)
{
    init();
}

DataBaseOperation::~DataBaseOperation()
{
    // The models go before the connection that the base class closes.
    for (QSqlTableModel **model : {&pModelDrillHole, &pModelRockDescTemp, &pModelRockProperty, &pModelVideoH,
                                   &pModelGrInfo, &pModelGrRockInfo}) {
        delete *model;
        *model = nullptr;
    }
}

// Sets the two names that do not depend on a data file. The names of types 2 to 6 stay empty, and
// their tables out of reach, until setCurrentHoleFile runs.
void DataBaseOperation::init()
{
    m_strTableNames[TablePrimaryInfo] = QStringLiteral("table_primary_info");
    m_strTableNames[TableRockDescTemp] = QStringLiteral("table_primary_rock_desc_temp");
    pModelDrillHole = nullptr;
    pModelRockDescTemp = nullptr;
    pModelRockProperty = nullptr;
    pModelVideoH = nullptr;
    pModelGrInfo = nullptr;
    pModelGrRockInfo = nullptr;
}

// An unknown type gives an empty list, so a caller that takes columns by position must pass a
// valid type.
const QStringList &DataBaseOperation::columnNames(int type)
{
    static const QStringList empty;
    if (type < 0 || type >= g_columnLists.size())
        return empty;
    return g_columnLists.at(type);
}

// Cuts at the first dot, not the last: "K-12[b].v1.dat" becomes "K_12(b)". Different files can
// therefore end at one name, as "K-12.dat" and "K_12.dat" do, which is why duplicates are looked
// for with isSameTableBase rather than by comparing paths.
QString DataBaseOperation::tableBaseName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The SQL module's table model takes any name holding both square brackets for an already quoted
    // one and then cannot find the table; such names use round brackets instead.
    name.replace(QLatin1Char('['), QLatin1Char('('));
    name.replace(QLatin1Char(']'), QLatin1Char(')'));
    return name;
}

bool DataBaseOperation::isSameTableBase(const QString &pathA, const QString &pathB)
{
    return isSameTableName(tableBaseName(pathA), tableBaseName(pathB));
}

// Folds just the letters below 128, as SQLite does for identifiers: "K12" equals "k12", but "É"
// and "é" remain different names. A full Unicode comparison would report clashes that SQLite does
// not have.
bool DataBaseOperation::isSameTableName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        if (x.unicode() < 128)
            x = x.toLower();
        if (y.unicode() < 128)
            y = y.toLower();
        if (x != y)
            return false;
    }
    return true;
}

QString DataBaseOperation::tablePrefix(const QString &path)
{
    return QStringLiteral("table_") + tableBaseName(path);
}

// Changes names only: "K-12.dat" gives "table_K_12_rock" and its siblings. Nothing is created or
// read here, and models already selected stay on the former file's tables until selectTable is
// called for their type.
void DataBaseOperation::setCurrentHoleFile(const QString &path)
{
    m_strCurrentFilePath = path;
    const QString prefix = tablePrefix(path);
    m_strTableNames[TableRock] = prefix + QStringLiteral("_rock");
    m_strTableNames[TablePixel] = prefix + QStringLiteral("_pixel");
    m_strTableNames[TableVideoH] = prefix + QStringLiteral("_videoh");
    m_strTableNames[TableGrData] = prefix + QStringLiteral("_grdata");
    m_strTableNames[TableGrRock] = prefix + QStringLiteral("_grrock");
}

// An empty result means a type out of range or a per-file type before a file is set. Callers test
// for it before they build SQL or index the schema by type.
QString DataBaseOperation::getTableName(int type) const
{
    if (type < 0 || type > 6)
        return QString();
    return m_strTableNames[type];
}

bool DataBaseOperation::isDataTableExist(int type)
{
    const QString name = getTableName(type);
    if (name.isEmpty())
        return false;
    return isTableExist(name);
}

// True also when there is no connection or the query fails, for example on a missing table, so
// true does not prove that the table exists.
bool DataBaseOperation::isTableEmpty(int type)
{
    const QString name = getTableName(type);
    if (name.isEmpty() || !pDb || !pQuery)
        return true;
    if (!pQuery->exec(QStringLiteral("SELECT id FROM ") + quoteIdentifier(name) + QStringLiteral(" LIMIT 1"))) {
        logError(__LINE__, pQuery->lastError());
        return true;
    }
    const bool empty = !pQuery->next();
    // An unfinished SELECT would keep its read lock on the project and could block a later drop of
    // the table.
    pQuery->finish();
    return empty;
}

// Adding 0.5 before the floor sends halves upward on both sides of zero: 0.0625 m is 62.5 mm and
// gives 63, while -0.0625 m gives -62.
int DataBaseOperation::depthMm(double metres)
{
    const double limit = MiscUtils::kMaxHoleDepthM * 1000.0;
    const double mm = std::floor(metres * 1000.0 + 0.5);
    // Not-a-number has to be caught before the clamp, because it compares false with both limits
    // and its conversion to int is undefined. Infinities are handled by the clamp.
    if (std::isnan(mm))
        return 0;
    return int(qBound(-limit, mm, limit));
}

double DataBaseOperation::round3(double value)
{
    // Not-a-number, infinities and very large values take the text route, outside the range in
    // which the arithmetic below is used.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        return QString::number(value, 'f', 3).toDouble();
    }
    // Round the exact value of value * 1000 (the product plus its rounding error) to the nearest
    // integer, ties away from zero, as the three-decimal text does; no text is built, so bulk
    // writes of a million rows stay cheap.
    const double scaled = value * 1000.0;
    // The fused multiply-add yields exactly what the rounding of value * 1000 lost, so a product
    // that merely looks like a half is still put on its true side.
    const double error = std::fma(value, 1000.0, -scaled);
    const double below = std::floor(scaled);
    // The distance from the midpoint between below and the next integer. For 2.0625, scaled is
    // 2062.5, below 2062 and side 0, a tie that goes up to 2.063. For -2.0625, below is already
    // -2063, and the tie stays there, away from zero.
    const double side = (scaled - below - 0.5) + error;
    double whole = below;
    if (side > 0.0 || (side == 0.0 && scaled > 0.0))
        whole = below + 1.0;
    return whole / 1000.0;
}

// Runs one statement on the shared pQuery, so it must not be called while another result on pQuery
// is still being read. The values fill the question marks in order; line is the caller's line for
// the log.
bool DataBaseOperation::execStatement(const QString &sql, const QVariantList &values, int line)
{
    if (!pDb || !pQuery)
        return false;
    if (!pQuery->prepare(sql)) {
        logError(line, pQuery->lastError());
        return false;
    }
    for (const QVariant &v : values)
        pQuery->addBindValue(v);
    const bool ok = pQuery->exec();
    if (!ok) {
        // The failure is recorded before finish, while the query and the connection still hold it.
        logError(line, pQuery->lastError());
        noteError(pQuery->lastError());
    }
    pQuery->finish();
    return ok;
}

void DataBaseOperation::noteError(const QSqlError &error)
{
    m_lastErrorText = error.text();
    // The driver gives SQLite's code with a failed statement, not with a failed commit: the connection still has it.
    bool known = false;
    // An extended SQLite code keeps its primary code in the low byte: 517 (busy snapshot) gives 5,
    // SQLITE_BUSY. Without this the comparisons in lastErrorCause would miss such variants.
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    m_lastErrorCode = known && code != SQLITE_OK ? code : connectionErrorCode();
    const bool inSystem =
        m_lastErrorCode == SQLITE_IOERR || m_lastErrorCode == SQLITE_FULL || m_lastErrorCode == SQLITE_CANTOPEN;
    // The system's error number is asked for only with codes that come from file access; with
    // others it would not explain the failure.
    m_lastSystemError = inSystem ? connectionSystemError() : 0;
}

void DataBaseOperation::clearError()
{
    m_lastErrorText.clear();
    m_lastErrorCode = 0;
    m_lastSystemError = 0;
}

// The order of the tests decides the message: a lock comes first, then a read-only project, then
// the system's reason, and the driver's own text is the last resort.
QString DataBaseOperation::lastErrorCause() const
{
    // This test has to come first, because isReadOnly looks at the project's state and would
    // otherwise report a cause where nothing had failed.
    if (m_lastErrorText.isEmpty() && m_lastErrorCode == 0)
        return QString();
    if (m_lastErrorCode == SQLITE_BUSY || m_lastErrorCode == SQLITE_LOCKED || isBusyErrorText(m_lastErrorText))
        return tr("工程正被其他程序写入（如同事的程序），等待超时，请稍后再试");
    // Checked, not guessed: the file or its folder (where the journal goes) refuses writes.
    if (m_lastErrorCode == SQLITE_READONLY || isReadOnly())
        return tr("工程数据库为只读（文件或所在文件夹不可写）");
    if (m_lastSystemError != 0)
        return AppPaths::systemReason(m_lastSystemError);
    // A full disk for which no system number was obtained still gets the system's wording for that
    // case.
    if (m_lastErrorCode == SQLITE_FULL)
        return AppPaths::systemReason(ENOSPC);
    return m_lastErrorText;
}

// The first call opens a real transaction, and further calls inside it add savepoints. A
// successful call must be matched by one finishTransaction, or m_transactionDepth no longer tells
// what is open. The savepoints can share one name because SQLite resolves it to the most recent
// one, which is the one that finishes first.
bool DataBaseOperation::beginTransaction()
{
    if (!pDb || !pQuery)
        return false;
    if (m_transactionDepth > 0) {
        // A transaction that SQLite ended after a failure takes no more writes: they would land on their own.
        if (!isTransactionOpen() || !execStatement(QStringLiteral("SAVEPOINT nested"), {}, __LINE__))
            return false;
        ++m_transactionDepth;
        return true;
    }
    // Only an outermost transaction clears the old failure; a nested one leaves what the enclosing
    // transaction has recorded.
    clearError();
    // The write lock is taken at the start: a transaction that read first could not wait for another
    // connection's lock when it comes to write (SQLite refuses it at once to avoid a deadlock).
    if (!execStatement(QStringLiteral("BEGIN IMMEDIATE"), {}, __LINE__))
        return false;
    m_transactionDepth = 1;
    return true;
}

// Depth above 1 ends a savepoint, otherwise the transaction itself. For example, at depth 2 an
// inner failure undoes just the inner write, returns false and leaves depth 1 for the outer caller
// to commit or roll back.
bool DataBaseOperation::finishTransaction(bool ok, const char *what)
{
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        // The failure is saved because the clean-up statements can fail as well, notably when
        // SQLite has already ended the whole transaction, and would then replace the real cause.
        const QString error = m_lastErrorText;
        const int code = m_lastErrorCode;
        const int systemError = m_lastSystemError;
        if (ok && execStatement(QStringLiteral("RELEASE nested"), {}, __LINE__))
            return true;
        // The failed write's part goes; the enclosing transaction is its caller's to finish.
        execStatement(QStringLiteral("ROLLBACK TO nested"), {}, __LINE__);
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so it still
        // has to be released.
        execStatement(QStringLiteral("RELEASE nested"), {}, __LINE__);
        if (!error.isEmpty()) {
            m_lastErrorText = error;
            m_lastErrorCode = code;
            m_lastSystemError = systemError;
        }
        qWarning("%s: 已回滚", what);
        return false;
    }
    // The depth drops to 0 before the outcome is known, since both a commit and a rollback end
    // here.
    m_transactionDepth = 0;
    if (ok) {
        if (pDb->commit())
            return true;
        // The text is taken now, before the rollback below uses the connection again. A commit
        // refused by a lock leaves the transaction open, which is why control falls through to
        // that rollback.
        noteError(pDb->lastError());
        qWarning("%s: 提交失败 ... %s", what, qUtf8Printable(m_lastErrorText));
    }
    // Nothing of a failed write stays: the table is as it was before the call.
    if (!pDb->rollback())
        logError(__LINE__, pDb->lastError());
    qWarning("%s: 已回滚", what);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Table lifecycle and models

QSqlTableModel *&DataBaseOperation::modelSlot(int type)
{
    // Shared by the types without a model, such as TablePixel. It is reset at each use, so a
    // pointer written through an earlier reference is not handed out later.
    static QSqlTableModel *none = nullptr;
    switch (type) {
    case TablePrimaryInfo:
        return pModelDrillHole;
    case TableRockDescTemp:
        return pModelRockDescTemp;
    case TableRock:
        return pModelRockProperty;
    case TableVideoH:
        return pModelVideoH;
    case TableGrData:
        return pModelGrInfo;
    case TableGrRock:
        return pModelGrRockInfo;
    default:
        none = nullptr;
        return none;
    }
}

QSqlTableModel *DataBaseOperation::modelOf(int type) const
{
    return const_cast<DataBaseOperation *>(this)->modelSlot(type);
}

// Null for the pixel table, and for other types until selectTable has made the model. The object
// keeps ownership: releaseTableModels and the destructor delete the model, and a pointer kept
// beyond that dangles.
QSqlTableModel *DataBaseOperation::getTableModel(int type) const
{
    return modelOf(type);
}

// Creates the model on first use and afterwards points the same object at the current table name,
// so views attached to it survive a change of file. Errors from the model are logged with the
// step's number, 1 to 4, and do not change the result.
bool DataBaseOperation::selectTable(int type)
{
    const QString name = getTableName(type);
    if (name.isEmpty() || type < 0 || type > 6)
        return false;
    if (!pDb)
        return false;
    // The pixel table is read by SQL statements and has no model, so there is nothing to select.
    if (type == TablePixel)
        return true;
    QSqlTableModel *&model = modelSlot(type);
    if (!model)
        model = new DbTableModel(this, *pDb);
    model->setTable(name);
    if (model->lastError().isValid())
        logError(1, model->lastError());
    // Edits stay in the model until they are submitted explicitly.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (model->lastError().isValid())
        logError(2, model->lastError());
    model->setSort(kSorts[type].column, kSorts[type].order);
    if (model->lastError().isValid())
        logError(3, model->lastError());
    model->select();
    if (model->lastError().isValid())
        logError(4, model->lastError());
    static_cast<DbTableModel *>(model)->fetchAllRows();
    return true;
}

// The caller must pass a type within the schema and a name that is not in use. For type 1 the
// column list reads "id integer primary key autoincrement, desc_type integer not null, desc_info
// varchar(255) not null".
bool DataBaseOperation::createTableStatements(int type, const QString &name)
{
    QStringList columns;
    // With autoincrement SQLite does not give a deleted row's id to a later row of the same table,
    // which matters because marks are matched by id.
    columns << QStringLiteral("id integer primary key autoincrement");
    for (const ColumnDef &c : schema().at(type))
        columns << QStringLiteral("%1 %2 not null").arg(QLatin1String(c.name), QLatin1String(c.decl));
    // Both parts go in through a single arg call: a file name may itself contain "%2", and a
    // chained second call would substitute inside it.
    bool ok = execStatement(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(name), columns.join(", ")), {},
                            __LINE__);
    if (ok && type == TableVideoH) {
        // Index names share one namespace across the whole database, so the table's name is part
        // of the index name.
        const QString index = QStringLiteral("index_") + name + QStringLiteral("_data_idx");
        ok = execStatement(
            QStringLiteral("CREATE INDEX %1 ON %2 (data_idx)").arg(quoteIdentifier(index), quoteIdentifier(name)), {},
            __LINE__);
    }
    return ok;
}

// Starts the type afresh: an existing table is dropped with its rows. Use openDataTable to keep
// what is there.
bool DataBaseOperation::createDataTable(int type)
{
    if (!pDb)
        return false;
    const QString name = getTableName(type);
    if (name.isEmpty())
        return false;
    if (isTableExist(name)) {
        qDebug("如果数据表存在，则删除！");
        if (!dropTable(name)) {
            logError(__LINE__, pQuery ? pQuery->lastError() : QSqlError());
            return false;
        }
    }
    if (!createTableStatements(type, name))
        return false;
    // The template table is not left empty: it starts with the built-in descriptions, and
    // inserting them also selects its model.
    if (type == TableRockDescTemp) {
        QList<QSharedPointer<RockDescTempInfo>> defaults;
        MiscUtils::getRockDescTempList(defaults);
        if (!insertRockDescTempList(defaults))
            return false;
    }
    return true;
}

void DataBaseOperation::openDataTable(int type, bool select)
{
    // The existence test protects the data, since createDataTable would drop a table that is
    // already there.
    if (!isDataTableExist(type))
        createDataTable(type);
    // Projects written before these indexes existed get them when the file is opened.
    ensureDepthIndexes(type);
    if (select)
        selectTable(type);
}

// Can be called on every opening, because an index that exists is left alone. False also means
// that the table itself is missing.
bool DataBaseOperation::ensureDepthIndexes(int type)
{
    QStringList columns;
    if (type == TablePixel)
        columns << QStringLiteral("depth") << QStringLiteral("pixel_depth");
    else if (type == TableGrData)
        columns << QStringLiteral("depth");
    else
        return true;
    const QString name = getTableName(type);
    if (name.isEmpty() || !pDb || !isTableExist(name))
        return false;
    bool ok = true;
    for (const QString &column : columns) {
        const QString index = QStringLiteral("index_") + name + QLatin1Char('_') + column;
        // The statement stands before "&& ok" so that a failure on the first index does not keep
        // the second from being tried.
        ok = execStatement(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                               .arg(quoteIdentifier(index), quoteIdentifier(name), column),
                           {}, __LINE__) &&
             ok;
    }
    return ok;
}

bool DataBaseOperation::dropDataTable(int type)
{
    const QString name = getTableName(type);
    if (name.isEmpty())
        return false;
    return dropTable(name);
}

// A failed drop is just logged here, because createDataTable tries the drop again before it
// creates the table and refills the defaults.
void DataBaseOperation::resetRockDescTempTable()
{
    if (dropTable(getTableName(TableRockDescTemp)))
        qDebug("resetRockDescTempTable: 删除模板表成功!");
    else
        qDebug("resetRockDescTempTable: 删除模板表失败!");
    createDataTable(TableRockDescTemp);
    selectTable(TableRockDescTemp);
}

// Leaves an empty gamma table rather than none; the result is that of the creation, not of the
// first drop.
bool DataBaseOperation::removeGrDataTable()
{
    if (dropTable(getTableName(TableGrData)))
        qDebug("removeGrDataTable: 删除测井曲线数据表成功!");
    else
        qDebug("removeGrDataTable: 删除测井曲线数据表失败!");
    const bool ok = createDataTable(TableGrData);
    selectTable(TableGrData);
    return ok;
}

// The models go before the connection closes, because their queries still belong to it. The slots
// become null, so a later selectTable builds new models.
void DataBaseOperation::releaseTableModels()
{
    struct Entry {
        QSqlTableModel **model;
        const char *name;
    };
    const Entry entries[] = {{&pModelDrillHole, "pModelDrillHole"},
                             {&pModelRockDescTemp, "pModelRockDescTemp"},
                             {&pModelRockProperty, "pModelRockProperty"},
                             {&pModelVideoH, "pModelVideoH"},
                             {&pModelGrInfo, "pModelGrInfo"},
                             {&pModelGrRockInfo, "pModelGrRockInfo"}};
    for (const Entry &e : entries) {
        if (*e.model) {
            delete *e.model;
            *e.model = nullptr;
            qDebug("删除 %s", e.name);
        }
    }
    closeDataBase();
}

// Needs an open transaction and a valid pQuery, both of which its callers ensure. The statement is
// prepared once and run for each entry, stopping at the first failure; undoing the rows already
// written is left to the caller's rollback.
bool DataBaseOperation::insertTemplates(const QList<QSharedPointer<RockDescTempInfo>> &list)
{
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
            .arg(quoteIdentifier(getTableName(TableRockDescTemp)), columnNames(1).at(0), columnNames(1).at(1));
    if (!pQuery->prepare(sql)) {
        logError(__LINE__, pQuery->lastError());
        return false;
    }
    for (const auto &t : list) {
        // A null entry is not skipped: it becomes a row with type -1 and an empty text.
        pQuery->bindValue(0, t ? t->desc_type : -1);
        pQuery->bindValue(1, textValue(t ? t->desc_info : QString()));
        if (!pQuery->exec()) {
            qWarning("SQL 语句执行失败!");
            logError(__LINE__, pQuery->lastError());
            pQuery->finish();
            return false;
        }
    }
    // The statement is reset before the caller commits or rolls back, on the failing path above as
    // well.
    pQuery->finish();
    return true;
}

// Appends to the templates already stored; replaceRockDescTempList is the one that clears them
// first.
bool DataBaseOperation::insertRockDescTempList(const QList<QSharedPointer<RockDescTempInfo>> &list)
{
    if (getTableName(TableRockDescTemp).isEmpty() || !pDb || !pQuery)
        return false;
    TransactionScope transaction(*this, "insertRockDescTempList");
    if (!transaction.isBegun())
        return false;
    QElapsedTimer timer;
    timer.start();
    const bool ok = transaction.finish(insertTemplates(list));
    qDebug("%d 条数据耗时 ... %dms", int(list.size()), int(timer.elapsed()));
    // The model is re-read after the transaction has ended, whether it succeeded or not, so that
    // it shows what the table really holds.
    selectTable(TableRockDescTemp);
    return ok;
}

bool DataBaseOperation::replaceRockDescTempList(const QList<QSharedPointer<RockDescTempInfo>> &list)
{
    const QString table = getTableName(TableRockDescTemp);
    if (table.isEmpty() || !pDb || !pQuery)
        return false;
    // A missing table is created first, outside the transaction below. It arrives with the
    // defaults, which the DELETE then removes again.
    if (!isTableExist(table) && !createDataTable(TableRockDescTemp))
        return false;
    QList<QSharedPointer<RockDescTempInfo>> templates;
    MiscUtils::getRockDescTempList(templates);
    // The defaults are put in front here, so list should hold just the additional templates; a
    // default repeated in it would be stored twice.
    templates << list;
    TransactionScope transaction(*this, "replaceRockDescTempList");
    if (!transaction.isBegun())
        return false;
    // The insert runs only after the DELETE has succeeded, and both share the transaction, so a
    // failed row brings the old templates back.
    const bool ok =
        transaction.finish(execStatement(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(table)), {}, __LINE__) &&
                           insertTemplates(templates));
    selectTable(TableRockDescTemp);
    return ok;
}
