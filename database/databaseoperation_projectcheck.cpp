// The look at a project file before it is opened: only a file the program can call its own is opened as the
// project.
#include "database/databaseoperation.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace
{

// How long the look waits for another program's write lock on the file (as long as the window's own connection
// waits) before it calls the project busy.
constexpr int kBusyWaitMs = 5000;

} // namespace

DataBaseOperation::ProjectFileKind DataBaseOperation::inspectProjectFile(const QString &path)
{
    const QFileInfo info(path);
    // A write-ahead log beside the file would be read into it (or deleted, beside an empty file) by the first
    // connection; this program never writes one, so it belongs to another program or another database.
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        qWarning("inspectProjectFile: 数据库旁有 -wal 文件 ... %s", qUtf8Printable(path));
        return WriteAheadLogBeside;
    }
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return NewProjectFile;
    if (!info.isFile())
        return NotADatabase;
    {
        QFile file(path);
        static const QByteArray magic("SQLite format 3", 16);
        if (!file.open(QIODevice::ReadOnly) || file.read(16) != magic) {
            qWarning("inspectProjectFile: 不是数据库文件 ... %s", qUtf8Printable(path));
            return NotADatabase;
        }
    }
    // An ordinary connection, as the program's own will be: a rollback journal left by a write cut short (a kill,
    // a power cut) is rolled back by this first reader, under SQLite's locks, before anything is judged, and a
    // write under way in another program is waited for rather than read half-done. Read-write where the file
    // allows it, so that the roll-back can happen; nothing else is written, and no file is created.
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    sqlite3 *db = nullptr;
    ProjectFileKind kind = NotADatabase;
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_busy_timeout(db, kBusyWaitMs);
        sqlite3_stmt *statement = nullptr;
        const char *sql = "SELECT count(*), sum(type = 'table' AND lower(name) = lower(?)) FROM sqlite_master";
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray index = QByteArrayLiteral("table_primary_info");
            sqlite3_bind_text(statement, 1, index.constData(), index.size(), SQLITE_TRANSIENT);
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                const int entries = sqlite3_column_int(statement, 0);
                const int indexTables = sqlite3_column_int(statement, 1);
                kind = indexTables > 0 ? ExistingProject : entries == 0 ? NewProjectFile : ForeignDatabase;
            }
        }
        // The catalogue is read first of all, so a lock is what makes even the preparing wait.
        if ((rc & 0xff) == SQLITE_BUSY) {
            kind = ProjectBusy;
            qWarning("inspectProjectFile: 工程正被其他程序写入 ... %s", qUtf8Printable(path));
        } else if (kind == NotADatabase) {
            qWarning("inspectProjectFile: 无法读取数据库 ... %s, %s", qUtf8Printable(path), sqlite3_errmsg(db));
        }
        sqlite3_finalize(statement);
    } else {
        qWarning("inspectProjectFile: 无法打开数据库 ... %s, %s", qUtf8Printable(path), sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    if (kind == ForeignDatabase)
        qWarning("inspectProjectFile: 数据库中没有文件索引表，不是本软件的工程 ... %s", qUtf8Printable(path));
    return kind;
}
