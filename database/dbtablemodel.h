#pragma once

#include <QSqlTableModel>

// The table model of the project database. Its ORDER BY names the sort column as a quoted identifier
// only: the framework's own clause prepends the bare table name, which breaks for file names holding
// quotes, blanks or brackets. Every select reads the whole table, not only the first batch of rows.
class DbTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    DbTableModel(QObject *parent, const QSqlDatabase &db);

    bool select() override;
    void setSort(int column, Qt::SortOrder order) override;
    // Writes all pending changes; afterwards the model again holds every row.
    bool submitAllRows();
    void fetchAllRows();

protected:
    QString orderByClause() const override;

private:
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
