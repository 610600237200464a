#pragma once

#include <QStringList>
#include <QTableWidget>
#include <QVector2D>
#include <QVector>

// The fracture list of the distribution page: dip direction, dip, description and depth range per row,
// read-only, with "数据序号" in the corner and rows numbered from 0.
class GapDataTableHelper : public QTableWidget
{
    Q_OBJECT
public:
    explicit GapDataTableHelper(QWidget *parent = nullptr);
    ~GapDataTableHelper() override;

    // One row per dip pair; a description or depth pair missing at that index shows an empty cell.
    void fillRows(const QVector<QVector2D> &dips, const QStringList &descriptions, const QVector<QVector2D> &depths);
    void clearData();
    QStringList headerLabels() const;

    // The printf formats of the angle and depth columns for the current decimal settings.
    static QString angleFormat(int decimals);
    // An angle in the format, or an empty text for one that was never measured.
    static QString angleText(const QByteArray &format, float value, bool measured);
    // The depth column: both depths with the decimals set (3 for any count but 0, 1 or 2), joined by " ~ ".
    static QString depthRangeText(double start, double stop, int decimals);

signals:
    void selectedChanged(const int selectedIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSelected(QTableWidgetItem *item);

private:
    void initTable();
    void connectSignals();
};
