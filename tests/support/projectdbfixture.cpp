/*
 * Gives tests a second, independent way into an SQLite file, plus a temporary folder to keep it
 * in. PlainSql holds only the name of its connection and looks the connection up for each
 * statement; column, scalar, tableNames and tableInfo all go through rows. Failures are not thrown
 * but kept in m_error, which a later success does not clear.
 */
#include "support/projectdbfixture.h"

#include <QAtomicInt>
#include <QSqlRecord>

namespace
{
// Numbers the connections, so that several PlainSql objects can exist at once without replacing
// each other's connection.
QAtomicInt g_serial;
}

QString sqlQuoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

PlainSql::PlainSql(const QString &path) : m_name(QStringLiteral("plain_check_%1").arg(g_serial.fetchAndAddOrdered(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open())
        m_error = db.lastError().text();
}

PlainSql::~PlainSql()
{
    {
        // The handle lives in an inner block because removeDatabase expects no QSqlDatabase object
        // to refer to the connection any more. The false keeps the lookup from reopening it.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool PlainSql::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

// A failed statement gives an empty list, just like a query without results; lastError tells them
// apart.
QList<QVariantList> PlainSql::rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantList> out;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

QVariantList PlainSql::column(const QString &sql, const QVariantList &values)
{
    QVariantList out;
    for (const QVariantList &row : rows(sql, values))
        out << row.value(0);
    return out;
}

QVariant PlainSql::scalar(const QString &sql, const QVariantList &values)
{
    const QList<QVariantList> r = rows(sql, values);
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

QStringList PlainSql::tableNames()
{
    QStringList names;
    for (const QVariant &v : column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                   "LIKE 'sqlite_%' ORDER BY name")))
        names << v.toString();
    return names;
}

QList<QVariantList> PlainSql::tableInfo(const QString &table)
{
    QList<QVariantList> out;
    for (const QVariantList &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(sqlQuoted(table))))
        out << QVariantList{row.value(1), row.value(2), row.value(3)};
    return out;
}

ProjectDbFixture::ProjectDbFixture()
{
    // The variable belongs to the whole process and stays set after the fixture is gone, so code
    // that reads it must run after this constructor.
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.filePath(QStringLiteral("root")).toUtf8());
}
