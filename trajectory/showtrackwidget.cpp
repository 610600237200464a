#include "trajectory/showtrackwidget.h"

ShowTrackWidget::ShowTrackWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowTrackWidget"));
}

ShowTrackWidget::~ShowTrackWidget() = default;

void ShowTrackWidget::clearTrackData() {}

void ShowTrackWidget::updateMeasureData(const QVector<TrackPoint3D> &, const QVector<QVector3D> &,
                                        const QVector<double> &, const QVector<double> &, const QVector<double> &,
                                        const QVector<int> &, const QVector<QPointF> &, const QVector<QPointF> &,
                                        const QVector<QPointF> &, const QVector<char> &, const QVector<float> &)
{
}

void ShowTrackWidget::updateDesignData(const QVector<TrackPoint3D> &, const QVector<TrackPoint3D> &,
                                       const QVector<QPointF> &, const QVector<QPointF> &, const QVector<QPointF> &,
                                       bool)
{
}

void ShowTrackWidget::setMeasurePointRange(int, int) {}
void ShowTrackWidget::setShadowViewIndex(int) {}

QSharedPointer<QImage> ShowTrackWidget::getTrackReportImage()
{
    return QSharedPointer<QImage>::create();
}
