#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

// Owns one named SQLite connection to the project and the statement object that every raw statement
// of the project database runs on. Everything here belongs to the thread that made it: the window's
// helper, on the GUI thread, owns the connection "kestrova"; a worker thread that must read the project
// uses a read-only connection of its own (readConnectionName), and one that writes it (the add of a data
// file) a helper of its own under another connection name.
class SqliteDataBaseHelper : public QObject
{
    Q_OBJECT
public:
    SqliteDataBaseHelper();
    // A helper whose connection is registered under connectionName instead of "kestrova".
    explicit SqliteDataBaseHelper(const QString &connectionName);
    ~SqliteDataBaseHelper() override;

    // Opens the project file (an empty project file is created when none exists). A file that is not
    // an SQLite database, or is damaged, is refused and left untouched.
    bool openDataBase(const QString &path);
    bool closeDataBase();
    bool isDataBaseOpen() const;
    // Whether the open project cannot take writes: SQLite opened it read-only, or the file or its folder (where
    // the journal goes) cannot be written.
    bool isReadOnly() const;
    // How long a statement of the connection waits for another connection's lock on the project file before it
    // fails as busy. Set before openDataBase, it holds from the open's first look at the file on.
    void setBusyTimeout(int milliseconds);
    // Lets the caller follow and end the connection's waits for another connection's lock (the busy timeout still
    // bounds each wait). Called on the thread running the statement: waiting(true) once a wait has lasted long
    // enough to be worth saying, waiting(false) after it, as soon as a statement runs on, it is given up or the
    // connection closes. A wait ends at once, its statement failing as busy, when giveUp() returns true. Set before
    // openDataBase, as the timeout.
    struct LockWaitWatch {
        std::function<void(bool waiting)> waiting;
        std::function<bool()> giveUp;
    };
    void setLockWaitWatch(const LockWaitWatch &watch);
    // Why the last openDataBase failed (the driver's text); empty after a successful open.
    QString openErrorText() const { return m_openErrorText; }
    // Whether an error text is SQLite's word for a lock of another connection that outlasted the busy timeout.
    static bool isBusyErrorText(const QString &text);
    // SQLite's mark of the project as this connection last saw it (PRAGMA data_version): it changes once another
    // connection (another program, or a worker's connection of ours) has committed a write, never for this
    // connection's own writes. -1 when no project is open or the file cannot be read. GUI thread only.
    qint64 dataVersion();
    // Table names in SQLite ignore ASCII case, so the check does too. failed (when given) tells a look that could
    // not be made (a lock that outlasted the wait, a damaged file; the statement's error is kept) from a table that
    // is not there.
    bool isTableExist(const QString &tableName, bool *failed = nullptr);
    bool dropTable(const QString &tableName);

    QSqlQuery *getSqlQuery() const { return pQuery; }
    QSqlDatabase *getSqlDataBase() const { return pDb; }
    QString getDataBaseFilePath() const { return m_strDbFilePath; }
    void resetDataBasePointer() { pDb = nullptr; }
    void resetQueryPointer() { pQuery = nullptr; }

    // The name under which the connection is registered ("kestrova").
    static QString connectionName();
    // A read-only connection to the project file for the calling thread (the GUI thread's own
    // connection name when called there). Each worker thread gets its own, removed when it ends.
    QString readConnectionName();

    // A statement of the GUI thread's connection, prepared once and kept while the project stays open: the
    // statements a scroll step runs are parsed once, not at every step, and their rows are read without a
    // QVariant each. Finalized before the connection closes or reopens. Null when no project is open or the
    // statement cannot be prepared. The caller resets it after use.
    sqlite3_stmt *preparedStatement(const QString &sql);

    // "name" with embedded quotes doubled, ready to stand in a statement.
    static QString quoteIdentifier(const QString &name);
    // Logs a failed statement as "line %d error ... %s".
    static void logError(int line, const QSqlError &error);

protected:
    // One read transaction of the GUI thread's connection across several statements: the project file is locked
    // and checked for changes once instead of at each statement. Begins nothing (false) when no project is open
    // or a transaction is already open on the connection; endReadTransaction(true) ends what the begin opened and
    // never leaves the connection inside a transaction. Callers begin, run their reads and end, in one call.
    bool beginReadTransaction();
    void endReadTransaction(bool begun);
    // Whether a transaction is open on the connection (SQLite ends one by itself after some failures).
    bool isTransactionOpen() const;
    // SQLite's primary result code of the connection's last call (0 without a connection), and the system's error
    // number of its last failure in the system (0 when none): read at once after a failure, before anything else
    // runs on the connection.
    int connectionErrorCode() const;
    int connectionSystemError() const;

    QString m_strConnectionName;
    QString m_strDbFilePath;
    QSqlDatabase *pDb = nullptr;
    QSqlQuery *pQuery = nullptr;

private:
    // The open connection's SQLite handle, or null.
    sqlite3 *connectionHandle() const;
    void clearPreparedQueries();
    QHash<QString, sqlite3_stmt *> m_statements;
    // The busy timeout, or the watched wait, on the open connection.
    void applyBusyWait();
    // Negative: the driver's own.
    int m_busyTimeoutMs = -1;
    struct LockWait;
    std::unique_ptr<LockWait> m_lockWait;
    QString m_openErrorText;
};
