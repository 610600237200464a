#pragma once

#include <QStringList>
#include <QTableWidget>
#include <QVector2D>
#include <QVector>

// The fracture table of the density page: dip direction, dip, start depth, width (whole millimetres) and
// dip class per row, read-only, rows numbered from 0 under the corner "数据序号".
class GapDensityTableHelper : public QTableWidget
{
    Q_OBJECT
public:
    explicit GapDensityTableHelper(QWidget *parent = nullptr);
    ~GapDensityTableHelper() override;

    // dips: (dip direction, dip); points: (width mm, start depth m), the same length and order. Rows follow
    // the dip pairs; a missing point leaves its cells empty.
    void fillRows(const QVector<QVector2D> &dips, const QVector<QVector2D> &points);
    QStringList headerLabels() const { return m_headerLabels; }

    // "缓倾角(0 ~ 30)" below 30, "中倾角(30 ~ 60)" below 60, "陡倾角(60 ~ 90)" for the rest (negative dips too).
    static QString dipClass(float dip);

signals:
    void selectedChanged(const int selectedIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSelected(QTableWidgetItem *item);

private:
    QStringList m_headerLabels;
};
