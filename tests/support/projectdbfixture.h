#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

// Plain-SQL access to a project file, on a connection of its own, for checking what the project
// database layer wrote. Each instance opens and closes its own uniquely named connection.
class PlainSql
{
public:
    explicit PlainSql(const QString &path);
    ~PlainSql();
    PlainSql(const PlainSql &) = delete;
    PlainSql &operator=(const PlainSql &) = delete;

    // Runs a statement with bound values; returns false (and records the error) on failure.
    bool exec(const QString &sql, const QVariantList &values = {});
    // First column of every result row.
    QVariantList column(const QString &sql, const QVariantList &values = {});
    // First column of the first row (invalid when there is none).
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Every row, each a list of its columns.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    QStringList tableNames();
    // (name, declared type, not null) of each column, in order.
    QList<QVariantList> tableInfo(const QString &table);
    QString lastError() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

// A temporary data root and project folder for one test.
class ProjectDbFixture
{
public:
    ProjectDbFixture();
    QString path(const QString &fileName) const { return m_dir.filePath(fileName); }
    QString projectPath() const { return path(QStringLiteral("project.db")); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// "name" with embedded quotes doubled.
QString sqlQuoted(const QString &name);
