#pragma once

#include <QStringList>
#include <QTableWidget>

class QAbstractButton;

// A read-only numeric table with a text in its top-left corner and whole-row multi-selection.
// labels[0] is the corner text; labels[k] (k >= 1) heads column k - 1.
class DataTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    DataTableWidget(int rows, int columns, const QStringList &labels, QWidget *parent = nullptr);
    ~DataTableWidget() override;

    void setTableData(const QList<QStringList> &data);
    void clearTable();
    void setSelectedRow(int row);
    // Top and bottom row of the first selected range (-1 and -1 without a selection); the range is deselected.
    void takeSelectedRange(int &topRow, int &bottomRow);
    void setCornerText(const QString &text);
    void setHeaderText(int labelIndex, const QString &text);
    void setHeaderLabels(const QStringList &labels);
    QStringList getHeaderLabels() const;

signals:
    void selectedChanged(int row);
    void measurePointDataChanged(int row, int column, float value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onSelected(QTableWidgetItem *item);
    void onCellChanged(int row, int column);

private:
    QAbstractButton *cornerButton() const;

    int m_rowCount = 0;
    int m_columnCount = 0;
    QStringList m_labels;
};
