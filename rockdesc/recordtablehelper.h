#pragma once

#include <QList>
#include <QStringList>
#include <QTableWidget>

class QAbstractButton;

// The record tables of the mark edit and dip check dialogs: whole rows selected one at a time, read-only
// centred cells, rows labelled from 0 and "序号" in the corner. A subclass names its headers and fills its rows;
// one that reports clicks calls connectClickSignal().
class RecordTableHelper : public QTableWidget
{
    Q_OBJECT
public:
    explicit RecordTableHelper(QWidget *parent = nullptr);
    ~RecordTableHelper() override;

    // Makes row current (its cell in column 2) when it is not already; emits nothing, unlike a click.
    void setSelectedRow(int row);

    // "%.0f", "%.1f", "%.2f" for 0, 1 and 2 decimals, "%.3f" for any other count.
    static QString numberText(double value, int decimals);
    // Both depths with that many decimals (3 for any other count) in the one rounding of depths, joined by " ~ ".
    static QString depthRangeText(double start, double stop, int decimals);

signals:
    // The row clicked with the mouse; moving the current row by keyboard or from code does not emit it.
    void selectIndexChanged(int selectedIndex);

protected:
    // headerTexts starts with the corner's "序号", which is not a column; the other columns stretch except
    // contentColumns, which resize to their contents.
    void setUpTable(const QStringList &headerTexts, const QList<int> &contentColumns);
    void connectClickSignal();
    // Empties the table and gives it rows rows labelled 0 to rows - 1.
    void resetRows(int rows);
    // A read-only cell, centred both ways.
    void setCellText(int row, int column, const QString &text);

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSelected(QTableWidgetItem *item);

private:
    QAbstractButton *m_cornerButton = nullptr;
};
