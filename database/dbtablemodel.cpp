/*
 * Keeps its own copy of the sort column and order, because the base class does not expose them,
 * and builds the ORDER BY clause from that copy.
 */
#include "database/dbtablemodel.h"

#include <QSqlRecord>

DbTableModel::DbTableModel(QObject *parent, const QSqlDatabase &db) : QSqlTableModel(parent, db) {}

bool DbTableModel::select()
{
    const bool ok = QSqlTableModel::select();
    fetchAllRows();
    return ok;
}

bool DbTableModel::submitAllRows()
{
    // submitAll re-selects through select(), which fetches every row.
    return submitAll();
}

void DbTableModel::fetchAllRows()
{
    while (canFetchMore())
        fetchMore();
}

void DbTableModel::setSort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    QSqlTableModel::setSort(column, order);
}

QString DbTableModel::orderByClause() const
{
    if (m_sortColumn < 0 || m_sortColumn >= record().count())
        return QString();
    QString name = record().fieldName(m_sortColumn);
    // A quote inside a quoted identifier is doubled: descending on a column a"b gives ORDER BY
    // "a""b" DESC.
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("ORDER BY \"%1\" %2")
        .arg(name, m_sortOrder == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC"));
}
