#include "database/sqlitedatabasehelper.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>

#include <sqlite3.h>

#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const char *const kConnectionName = "kestrova";

// A worker thread's own read-only connection; removed when the thread ends.
struct ThreadReadConnection {
    QString name;
    QString path;
    ~ThreadReadConnection()
    {
        if (!name.isEmpty() && QSqlDatabase::contains(name)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
};

QThreadStorage<ThreadReadConnection *> g_readConnections;
QAtomicInt g_readConnectionSerial;
// A standard mutex rather than Qt's, so that the thread-sanitizer build sees it.
std::mutex g_pathMutex;

// A project file may come from anywhere. SQLite's settings for files it cannot trust: no writes to the
// catalogue or other internal tables through ordinary statements, no functions with side effects called
// from the file's own triggers and views, and damaged pages found while they are read rather than after.
bool hardenConnection(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    sqlite3 *raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                       ? *static_cast<sqlite3 *const *>(handle.constData())
                       : nullptr;
    if (!raw || sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
        qWarning("hardenConnection: 无法设置数据库的安全选项 ... %s", qUtf8Printable(db.databaseName()));
        return false;
    }
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA cell_size_check = ON"))) {
        qWarning("hardenConnection: %s", qUtf8Printable(pragma.lastError().text()));
        return false;
    }
    return true;
}

} // namespace

// A watched wait for another connection's lock. Lives as long as the helper, past its connection.
struct SqliteDataBaseHelper::LockWait {
    LockWaitWatch watch;
    int limitMs = 0;
    int sleptMs = 0;
    // waiting(true) was said for the current wait.
    bool said = false;

    void say(bool waiting)
    {
        if (said == waiting)
            return;
        said = waiting;
        if (watch.waiting)
            watch.waiting(waiting);
    }

    // SQLite's busy handler: the steps of SQLite's own timed wait, slept through the default file layer as SQLite
    // sleeps. count is 0 at the start of each wait.
    static int onBusy(void *data, int count)
    {
        // Shorter waits (another connection's brief statement) pass unsaid.
        constexpr int kSayAfterMs = 500;
        static const int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        auto *wait = static_cast<LockWait *>(data);
        if (count == 0)
            wait->sleptMs = 0;
        const int left = wait->limitMs - wait->sleptMs;
        if (left <= 0 || (wait->watch.giveUp && wait->watch.giveUp())) {
            wait->say(false);
            return 0;
        }
        if (wait->sleptMs >= kSayAfterMs)
            wait->say(true);
        const int step = qMin(count < int(std::size(kSteps)) ? kSteps[count] : 100, left);
        sqlite3_sleep(step);
        wait->sleptMs += step;
        return 1;
    }

    // SQLite's progress handler: a statement runs on, so no wait is under way.
    static int onProgress(void *data)
    {
        auto *wait = static_cast<LockWait *>(data);
        if (wait->said)
            wait->say(false);
        return 0;
    }
};

SqliteDataBaseHelper::SqliteDataBaseHelper() : QObject(nullptr), m_strConnectionName(kConnectionName) {}

SqliteDataBaseHelper::SqliteDataBaseHelper(const QString &connectionName)
    : QObject(nullptr), m_strConnectionName(connectionName)
{
}

SqliteDataBaseHelper::~SqliteDataBaseHelper()
{
    if (pDb)
        closeDataBase();
}

QString SqliteDataBaseHelper::connectionName()
{
    return QString::fromLatin1(kConnectionName);
}

QString SqliteDataBaseHelper::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void SqliteDataBaseHelper::logError(int line, const QSqlError &error)
{
    qWarning("line %d error ... %s", line, error.text().toUtf8().constData());
}

sqlite3 *SqliteDataBaseHelper::connectionHandle() const
{
    if (!pDb || !pDb->isOpen() || !pDb->driver())
        return nullptr;
    const QVariant handle = pDb->driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

sqlite3_stmt *SqliteDataBaseHelper::preparedStatement(const QString &sql)
{
    if (!pDb || !pDb->isOpen() || !pQuery)
        return nullptr;
    if (sqlite3_stmt *statement = m_statements.value(sql))
        return statement;
    sqlite3 *connection = connectionHandle();
    if (!connection)
        return nullptr;
    if (m_statements.size() >= 32)
        clearPreparedQueries();
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection, text.constData(), text.size(), &statement, nullptr) != SQLITE_OK) {
        qWarning("line %d error ... %s", __LINE__, sqlite3_errmsg(connection));
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.insert(sql, statement);
    return statement;
}

bool SqliteDataBaseHelper::beginReadTransaction()
{
    if (!pQuery)
        return false;
    sqlite3 *connection = connectionHandle();
    if (!connection || !sqlite3_get_autocommit(connection))
        return false;
    sqlite3_stmt *begin = preparedStatement(QStringLiteral("BEGIN"));
    if (!begin)
        return false;
    const int step = sqlite3_step(begin);
    sqlite3_reset(begin);
    if (step != SQLITE_DONE) {
        qWarning("line %d error ... %s", __LINE__, sqlite3_errmsg(connection));
        return false;
    }
    return true;
}

void SqliteDataBaseHelper::endReadTransaction(bool begun)
{
    sqlite3 *connection = begun ? connectionHandle() : nullptr;
    if (!connection || sqlite3_get_autocommit(connection))
        return;
    sqlite3_stmt *commit = preparedStatement(QStringLiteral("COMMIT"));
    const int step = commit ? sqlite3_step(commit) : SQLITE_ERROR;
    if (commit)
        sqlite3_reset(commit);
    if (step == SQLITE_DONE && sqlite3_get_autocommit(connection))
        return;
    // A transaction left open would keep the project locked against every other writer and swallow this
    // connection's later writes: give it up.
    qWarning("line %d error ... %s", __LINE__, sqlite3_errmsg(connection));
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteDataBaseHelper::isTransactionOpen() const
{
    sqlite3 *connection = connectionHandle();
    return connection && !sqlite3_get_autocommit(connection);
}

int SqliteDataBaseHelper::connectionErrorCode() const
{
    sqlite3 *connection = connectionHandle();
    return connection ? (sqlite3_errcode(connection) & 0xff) : 0;
}

int SqliteDataBaseHelper::connectionSystemError() const
{
    sqlite3 *connection = connectionHandle();
    return connection ? sqlite3_system_errno(connection) : 0;
}

void SqliteDataBaseHelper::clearPreparedQueries()
{
    // A statement left unfinalized would keep SQLite from closing the connection.
    for (sqlite3_stmt *statement : qAsConst(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
}

bool SqliteDataBaseHelper::openDataBase(const QString &path)
{
    if (!pDb)
        pDb = new QSqlDatabase();
    if (QSqlDatabase::contains(m_strConnectionName)) {
        *pDb = QSqlDatabase::database(m_strConnectionName, false);
        qDebug("数据库已经存在，直接打开!");
    } else {
        *pDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strConnectionName);
        qDebug("创建数据库成功!");
    }
    // The statement objects of the previous project must not outlive its connection's reopening.
    clearPreparedQueries();
    delete pQuery;
    pQuery = nullptr;
    if (pDb->isOpen())
        pDb->close();

    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        m_strDbFilePath = path;
    }
    // SQLite makes a new database file rw-r--r-- whatever the user's mask: made here first, a new project gets a
    // plain create's mode, so that the group sharing its folder can write it when the mask says so (its journal
    // takes the project's mode). An existing file is left as it is.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':'))) {
        const int made = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0)
            ::close(made);
    }
    pDb->setDatabaseName(path);
    m_openErrorText.clear();
    if (!pDb->open()) {
        m_openErrorText = pDb->lastError().text();
        qWarning("openDataBase: %s ... %s", qUtf8Printable(path), qUtf8Printable(m_openErrorText));
        return false;
    }
    // Before the first look at the catalogue, which waits for another program's write lock as any statement does.
    applyBusyWait();
    if (!hardenConnection(*pDb)) {
        pDb->close();
        return false;
    }
    // SQLite opens any file lazily; reading the catalogue is what tells a project from a file that is
    // not one (or a damaged one). Such a file is refused, never treated as a new project.
    {
        QSqlQuery probe(*pDb);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
            m_openErrorText = probe.lastError().text();
            qWarning("openDataBase: 不是有效的数据库文件 ... %s, %s", qUtf8Printable(path),
                     qUtf8Printable(m_openErrorText));
            probe.finish();
            probe = QSqlQuery();
            pDb->close();
            return false;
        }
    }
    pQuery = new QSqlQuery(*pDb);
    qDebug("打开数据库成功!");
    return true;
}

bool SqliteDataBaseHelper::closeDataBase()
{
    // A wait said and then won may have ended in a statement too short to reach the progress handler.
    if (m_lockWait)
        m_lockWait->say(false);
    clearPreparedQueries();
    if (pQuery) {
        delete pQuery;
        pQuery = nullptr;
        qDebug("删除pQuery");
    }
    if (pDb && pDb->isOpen()) {
        qDebug("删除pDb");
        pDb->close();
        delete pDb;
        pDb = nullptr;
    }
    QSqlDatabase::removeDatabase(m_strConnectionName);
    return true;
}

bool SqliteDataBaseHelper::isDataBaseOpen() const
{
    return pDb != nullptr;
}

bool SqliteDataBaseHelper::isReadOnly() const
{
    if (!pDb || !pDb->isOpen())
        return false;
    const QFileInfo file(m_strDbFilePath);
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        return true;
    const QVariant handle = pDb->driver() ? pDb->driver()->handle() : QVariant();
    sqlite3 *raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                       ? *static_cast<sqlite3 *const *>(handle.constData())
                       : nullptr;
    return raw && sqlite3_db_readonly(raw, "main") == 1;
}

void SqliteDataBaseHelper::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    applyBusyWait();
}

void SqliteDataBaseHelper::setLockWaitWatch(const LockWaitWatch &watch)
{
    if (!m_lockWait)
        m_lockWait.reset(new LockWait);
    m_lockWait->watch = watch;
    applyBusyWait();
}

void SqliteDataBaseHelper::applyBusyWait()
{
    sqlite3 *connection = connectionHandle();
    if (!connection || m_busyTimeoutMs < 0)
        return;
    if (!m_lockWait) {
        sqlite3_busy_timeout(connection, m_busyTimeoutMs);
        return;
    }
    m_lockWait->limitMs = m_busyTimeoutMs;
    sqlite3_busy_handler(connection, &LockWait::onBusy, m_lockWait.get());
    // Often enough to say soon that a wait is over, rarely enough to cost nothing beside the statements' work.
    sqlite3_progress_handler(connection, 1000, &LockWait::onProgress, m_lockWait.get());
}

bool SqliteDataBaseHelper::isBusyErrorText(const QString &text)
{
    // The driver keeps SQLite's text but not always its code (a failed commit loses it).
    return text.contains(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
}

qint64 SqliteDataBaseHelper::dataVersion()
{
    sqlite3_stmt *statement = preparedStatement(QStringLiteral("PRAGMA data_version"));
    if (!statement)
        return -1;
    const int step = sqlite3_step(statement);
    const qint64 version = step == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    if (step != SQLITE_ROW)
        qWarning("line %d error ... %s", __LINE__, sqlite3_errmsg(sqlite3_db_handle(statement)));
    sqlite3_reset(statement);
    return version;
}

bool SqliteDataBaseHelper::isTableExist(const QString &tableName, bool *failed)
{
    if (failed)
        *failed = true;
    if (!pDb || !pQuery)
        return false;
    pQuery->prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"));
    pQuery->addBindValue(tableName);
    if (!pQuery->exec()) {
        logError(__LINE__, pQuery->lastError());
        return false;
    }
    if (!pQuery->next()) {
        pQuery->finish();
        return false;
    }
    if (failed)
        *failed = false;
    const int count = pQuery->value(0).toInt();
    pQuery->finish();
    if (count != 0) {
        qDebug("isTableExist: 数据表 %s 存在!", qUtf8Printable(tableName));
        return true;
    }
    qDebug("isTableExist: 数据表 %s 不存在!", qUtf8Printable(tableName));
    return false;
}

bool SqliteDataBaseHelper::dropTable(const QString &tableName)
{
    if (!pDb || !pQuery || tableName.isEmpty())
        return false;
    const bool ok = pQuery->exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(tableName));
    pQuery->finish();
    return ok;
}

QString SqliteDataBaseHelper::readConnectionName()
{
    if (QThread::currentThread() == thread())
        return m_strConnectionName;
    QString path;
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        path = m_strDbFilePath;
    }
    ThreadReadConnection *conn = g_readConnections.localData();
    if (conn && conn->path != path) {
        g_readConnections.setLocalData(nullptr); // deletes the old one
        conn = nullptr;
    }
    if (!conn) {
        conn = new ThreadReadConnection;
        conn->name =
            QStringLiteral("%1_read_%2").arg(m_strConnectionName).arg(g_readConnectionSerial.fetchAndAddOrdered(1));
        conn->path = path;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn->name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            qWarning("readConnectionName: %s", qUtf8Printable(db.lastError().text()));
        else if (!hardenConnection(db))
            db.close();
        g_readConnections.setLocalData(conn);
    }
    return conn->name;
}
