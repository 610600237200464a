// The measuring tools: collecting points, live drawing and the sine traces of the attitude tools.
#include "imageview/imageplanarhelperwidget.h"

#include <QMouseEvent>
#include <QPainter>

void ImagePlanarHelperWidget::setToolType(int tool)
{
    m_nToolType = tool;
    m_blMarking = tool >= 1 && tool <= 6;
    setCursor(m_blMarking ? Qt::CrossCursor : Qt::ArrowCursor);
    m_mapPolygon.clear();
}

void ImagePlanarHelperWidget::markingPress(QMouseEvent *)
{
    update();
}

void ImagePlanarHelperWidget::cancelMarking() {}

void ImagePlanarHelperWidget::drawMarking(QPainter &) {}

void ImagePlanarHelperWidget::drawPointCircles(QPainter &, const QVector<QPoint> &, int, const QBrush &, const QPen &,
                                               int, int, const QRect &)
{
}

QPainterPath ImagePlanarHelperWidget::buildSinePath(double, double, double, double) const
{
    return QPainterPath();
}

QPainterPath ImagePlanarHelperWidget::buildFittedSinePath(const QVector<QPoint> &) const
{
    return QPainterPath();
}

QVector<QPoint> ImagePlanarHelperWidget::fitSineTrace(const QVector<QPoint> &) const
{
    return {};
}

void ImagePlanarHelperWidget::calcMapResult() {}
