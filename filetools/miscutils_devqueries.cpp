// Developer queries on the tables that the project database keeps for one image data file. Each runs on
// a read-only connection of its own, named after the function.
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

#include "database/databaseoperation.h"
#include "database/sqlitedatabasehelper.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace
{

// Adds the named connection and removes it again on every way out of the function, so that the next
// call does not meet a duplicate connection name. Declare it before any database or query object, so
// that those are gone when the connection is removed.
class OwnConnection
{
public:
    OwnConnection(const QString &name, const QString &dbPath) : m_name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        // Only reading: a path with no database behind it fails here instead of becoming an empty file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    ~OwnConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection &) = delete;
    OwnConnection &operator=(const OwnConnection &) = delete;

    // Opens the database; a file that SQLite cannot read counts as not opened.
    bool open(const QString &dbPath)
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        bool ok = db.open();
        if (ok) {
            QSqlQuery probe(db);
            ok = probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        if (!ok)
            qWarning("数据库打开失败 ... %s", qUtf8Printable(dbPath));
        return ok;
    }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The database's own spelling of the data file's table of that kind ("rock", "pixel"), found the way
// SQLite matches names (ASCII case ignored); empty when there is none.
QString findTable(const QStringList &tables, const QString &dataFilePath, const QString &kind)
{
    const QString wanted =
        QStringLiteral("table_") + DataBaseOperation::tableBaseName(dataFilePath) + QLatin1Char('_') + kind;
    for (const QString &t : tables) {
        if (DataBaseOperation::isSameTableName(t, wanted))
            return t;
    }
    return QString();
}

double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

void logQueryError(const QSqlQuery &q)
{
    qWarning("SQL 语句执行失败 ... %s", qUtf8Printable(q.lastError().text()));
}

} // namespace

int MiscUtils::extractRockListFromDb(QString dataFilePath, QString dbPath)
{
    OwnConnection connection(QStringLiteral("extractRockListFromDb"), dbPath);
    if (!connection.open(dbPath))
        return -1;
    const QSqlDatabase db = connection.database();
    const QStringList tables = db.tables();
    for (const QString &t : tables)
        qDebug("数据库表为 ... %s", qUtf8Printable(t));
    const QString table = findTable(tables, dataFilePath, QStringLiteral("rock"));
    if (table.isEmpty())
        return -2;
    // The name comes from a file name: it is checked against the database's tables above and quoted
    // here, so it can only ever name that table.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM ") + SqliteDataBaseHelper::quoteIdentifier(table))) {
        logQueryError(q);
        return -3;
    }
    return 0;
}

int MiscUtils::extractGrd2TxtFromDb(QList<QSharedPointer<GrDataInfo>> grDataList, QString dataFilePath, QString dbPath)
{
    OwnConnection connection(QStringLiteral("extractGrd2TxtFromDb"), dbPath);
    if (!connection.open(dbPath))
        return -1;
    const QSqlDatabase db = connection.database();
    const QString table = findTable(db.tables(), dataFilePath, QStringLiteral("pixel"));
    if (table.isEmpty())
        return -2;
    if (grDataList.isEmpty())
        return 0;

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT pixel_depth, depth, angle_h, angle_p, angle_r FROM %1 "
                                  "WHERE depth >= ? AND depth <= ?")
                       .arg(SqliteDataBaseHelper::quoteIdentifier(table)))) {
        logQueryError(q);
        return -3;
    }
    for (int k = 0; k < grDataList.size(); ++k) {
        if (!grDataList.at(k))
            continue;
        const double d = grDataList.at(k)->depth;
        q.bindValue(0, round3(d - 0.02));
        q.bindValue(1, round3(d + 0.02));
        if (!q.exec()) {
            logQueryError(q);
            return -3;
        }
        // The nearest row's attitude would make a record for k that nothing keeps: only whether a row
        // matched shows.
        const bool found = q.next();
        q.finish();
        if (!found)
            qDebug("此深度数据未匹配到 ... %d, %f", k, d);
    }
    return 0;
}
