#pragma once

#include <QWidget>
#include <QImage>
#include <QPointF>
#include <QSharedPointer>
#include <QVector>
#include <QVector3D>

#include "datafiles/trackpointinfo.h"

// The trajectory page (3D view, projection plots, station table). For now an empty page whose
// report image is a null image.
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
};
