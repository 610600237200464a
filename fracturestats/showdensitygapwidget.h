#pragma once

#include <QVector2D>
#include <QVector>
#include <QWidget>

class FisherDensityWidget;
class GapDensityGraphWidget;
class GapDensityTableWidget;
class MiniSplitter;
class QVBoxLayout;

// The fracture density page: the fracture table ordered by depth above the width/depth chart and the
// Fisher density stereonet. A click on a row highlights the same fracture in the chart.
class ShowDensityGapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowDensityGapWidget(QWidget *parent = nullptr);
    ~ShowDensityGapWidget() override;

    // One entry per fracture in each list, widths in metres as stored.
    void setData(QVector<QVector2D> dips, QVector<QVector2D> depths, QVector<double> widths);
    void clearData();

    // The fractures ordered by start depth: dip pairs and (width mm, start depth m) points, in one order.
    static void orderByDepth(const QVector<QVector2D> &dips, const QVector<QVector2D> &depths,
                             const QVector<double> &widths, QVector<QVector2D> *orderedDips,
                             QVector<QVector2D> *points);

private slots:
    void onSelectedChanged(const int selectedIndex);

private:
    QVBoxLayout *m_layout = nullptr;
    MiniSplitter *m_vSplitter = nullptr;
    MiniSplitter *m_hSplitter = nullptr;
    GapDensityTableWidget *m_tableWidget = nullptr;
    GapDensityGraphWidget *m_graphWidget = nullptr;
    FisherDensityWidget *m_fisherWidget = nullptr;
};
