#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows of one table of an Access database, as read by an AccessTableSource. Values are kept per
// column (a pixel-to-depth table of an old project has a row per image row, so this stays compact).
// A null field is an invalid QVariant.
class AccessTable
{
public:
    AccessTable() = default;
    explicit AccessTable(const QStringList &columns);

    QStringList columnNames() const { return m_columns; }
    int columnCount() const { return m_columns.size(); }
    int rowCount() const { return m_rowCount; }

    // Position of a column, -1 when absent. Access compares names without regard to case.
    int columnIndex(const QString &name) const;

    // The field at (row, column); an invalid QVariant when either is out of range.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;

    // Appends a row; missing trailing fields are null, surplus ones are dropped.
    void appendRow(const QVariantList &values);

    void clear();

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_data; // one vector per column
    int m_rowCount = 0;
};
