#pragma once

#include <QImage>
#include <QPointF>
#include <QVector>
#include <QWidget>

class QTabWidget;
class QVBoxLayout;
class TrackCurveHelperWidget;

// The three projection plots of the trajectory page in tabs: horizontal, west-east and south-north.
class Track2DShadowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit Track2DShadowWidget(QWidget *parent = nullptr);
    ~Track2DShadowWidget() override;

    void updateMeasureData(const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                           const QVector<QPointF> &southNorth);
    void updateDesignData(const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                          const QVector<QPointF> &southNorth, bool refit);
    void clearTrackData();
    void setSelectedIndex(int index);
    void setCurrentTab(int index);
    // The picture of plot 0 or 1; any other value gives plot 2.
    QImage grabShadowImage(int index);

    TrackCurveHelperWidget *curveWidget(int index) const;
    QTabWidget *tabWidget() const { return m_tabWidget; }

public slots:
    void onSelectedChanged(const int selectedIndex);

signals:
    void selectedChanged(int selectedIndex);

private:
    QVBoxLayout *m_layout = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    TrackCurveHelperWidget *m_plots[3] = {nullptr, nullptr, nullptr};
};
