#pragma once

#include <QImage>
#include <QPointF>
#include <QSharedPointer>
#include <QVector>
#include <QVector3D>
#include <QWidget>

#include "datafiles/trackpointinfo.h"

class MiniSplitter;
class QVBoxLayout;
class Track2DShadowWidget;
class Track3DHelperWidget;
class TrackDataTableWidget;

// The trajectory page: the 3D view and the projection plots side by side above the station table. It
// hands each view its part of the series, keeps the selected station the same in all three, and
// composes the page image (A4 landscape at 300 dpi).
class ShowTrackWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowTrackWidget(QWidget *parent = nullptr);
    ~ShowTrackWidget() override;

    void clearTrackData();
    void updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                           const QVector<double> &depths, const QVector<double> &devLeftRight,
                           const QVector<double> &devUpDown, const QVector<int> &segmentStarts,
                           const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                           const QVector<QPointF> &southNorth, const QVector<char> &geoTypes,
                           const QVector<float> &declinations);
    void updateDesignData(const QVector<TrackPoint3D> &designLineBegin, const QVector<TrackPoint3D> &designLineEnd,
                          const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                          const QVector<QPointF> &southNorth, bool refit);
    void setMeasurePointRange(int first, int last);
    void setShadowViewIndex(int index);
    QSharedPointer<QImage> getTrackReportImage();
    // The page image from the four pictures: 3508 x 2480 (A4 landscape at 300 dpi), the 3D picture across
    // the top and the three plots below it; a null image when any picture is null.
    static QSharedPointer<QImage> composeReportImage(const QImage &view3D, const QImage &horizontal,
                                                     const QImage &westEast, const QImage &southNorth);

    Track3DHelperWidget *view3D() const { return m_track3D; }
    Track2DShadowWidget *shadowWidget() const { return m_shadow; }
    TrackDataTableWidget *tableWidget() const { return m_table; }

public slots:
    void onSelectedChanged(const int selectedIndex);

private:
    QVBoxLayout *m_layout = nullptr;
    MiniSplitter *m_vSplitter = nullptr;
    MiniSplitter *m_hSplitter = nullptr;
    Track3DHelperWidget *m_track3D = nullptr;
    Track2DShadowWidget *m_shadow = nullptr;
    TrackDataTableWidget *m_table = nullptr;
};
