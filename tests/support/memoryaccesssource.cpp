/*
 * Serves tables from memory and logs each open, effective close and read request. Names and tables
 * sit in two parallel lists filled together, so an index found in one is valid in the other. Reads
 * work only between a successful open() and close(); a failure leaves its reason in m_lastError.
 */
#include "support/memoryaccesssource.h"

void MemoryAccessSource::addTable(const QString &name, const AccessTable &table)
{
    m_names << name;
    m_tables << table;
}

bool MemoryAccessSource::open(const QString &path)
{
    close();
    ++m_openCount;
    m_openedPath = path;
    if (m_openFails) {
        m_lastError = QStringLiteral("not an Access database: %1").arg(path);
        return false;
    }
    m_open = true;
    return true;
}

void MemoryAccessSource::close()
{
    if (m_open)
        ++m_closeCount;
    m_open = false;
}

QStringList MemoryAccessSource::tableNames() const
{
    return m_open ? m_names : QStringList();
}

bool MemoryAccessSource::readTable(const QString &table, AccessTable &out, const QStringList &columns)
{
    // Cleared and logged before any check, so a refused read leaves an empty result and still
    // shows in tablesRead().
    out.clear();
    m_tablesRead << table;
    if (!m_open) {
        m_lastError = QStringLiteral("no database is open");
        return false;
    }
    int index = m_names.indexOf(table);
    // Runs only when the exact spelling was not found, so an exact match beats an earlier name
    // differing in case.
    for (int i = 0; i < m_names.size() && index < 0; ++i) {
        if (m_names.at(i).compare(table, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0 || m_readFails.contains(m_names.at(index))) {
        m_lastError = QStringLiteral("cannot read table %1").arg(table);
        return false;
    }
    const AccessTable &source = m_tables.at(index);
    if (columns.isEmpty()) {
        out = source;
        return true;
    }
    QVector<int> picked;
    QStringList names;
    for (const QString &name : columns) {
        const int c = source.columnIndex(name);
        if (c < 0) {
            m_lastError = QStringLiteral("no column named %1 in table %2").arg(name, table);
            return false;
        }
        picked << c;
        // The result carries the source's spelling of the column.
        names << source.columnNames().at(c);
    }
    out = AccessTable(names);
    for (int r = 0; r < source.rowCount(); ++r) {
        QVariantList row;
        for (int c : picked)
            row << source.value(r, c);
        out.appendRow(row);
    }
    return true;
}
