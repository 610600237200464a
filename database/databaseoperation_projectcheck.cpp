// The look at a project file before it is opened: only a file the program can call its own is handed to
// SQLite for writing.
#include "database/databaseoperation.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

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
    // Read-only and immutable: no lock, no journal recovery, no log read, nothing written.
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?mode=ro&immutable=1";
    sqlite3 *db = nullptr;
    ProjectFileKind kind = NotADatabase;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_stmt *statement = nullptr;
        const char *sql = "SELECT count(*), sum(type = 'table' AND lower(name) = lower(?)) FROM sqlite_master";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray index = QByteArrayLiteral("table_primary_info");
            sqlite3_bind_text(statement, 1, index.constData(), index.size(), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                const int entries = sqlite3_column_int(statement, 0);
                const int indexTables = sqlite3_column_int(statement, 1);
                kind = indexTables > 0 ? ExistingProject : entries == 0 ? NewProjectFile : ForeignDatabase;
            }
        }
        if (kind == NotADatabase)
            qWarning("inspectProjectFile: 无法读取数据库 ... %s, %s", qUtf8Printable(path), sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (kind == ForeignDatabase)
        qWarning("inspectProjectFile: 数据库中没有文件索引表，不是本软件的工程 ... %s", qUtf8Printable(path));
    return kind;
}
