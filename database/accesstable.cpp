/*
 * Stores a table column by column: appending a row adds one element to every column, which keeps
 * m_rowCount equal to each column's length and lets value() check a row against it alone.
 */
#include "database/accesstable.h"

AccessTable::AccessTable(const QStringList &columns) : m_columns(columns), m_data(columns.size()) {}

int AccessTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant AccessTable::value(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_data.size())
        return QVariant();
    return m_data.at(column).at(row);
}

QVariant AccessTable::value(int row, const QString &column) const
{
    // An unknown name becomes -1, which the other overload answers with an invalid QVariant.
    return value(row, columnIndex(column));
}

void AccessTable::appendRow(const QVariantList &values)
{
    for (int c = 0; c < m_data.size(); ++c)
        m_data[c].append(c < values.size() ? values.at(c) : QVariant());
    ++m_rowCount;
}

void AccessTable::clear()
{
    m_columns.clear();
    m_data.clear();
    m_rowCount = 0;
}
