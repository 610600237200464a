/*
 * Turns the first component of each data pair into sector counts and mean angles, and draws them
 * as a rose of dots and outlines. setData does the binning once through RoseBinning and keeps the
 * result; paintRose copies the settings into a PolarFrame::Style, lets PolarFrame draw the title
 * and axes, and then has drawData plot the stored counts on the same scale.
 */
#include "fracturestats/polarrosedrawing.h"

#include "datafiles/miscutils.h"
#include "fracturestats/polarframe.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

PolarRoseDrawing::PolarRoseDrawing(bool strike)
    : m_strike(strike), m_scaleFontSize(MiscUtils::getScaledSize(16, false)),
      m_titleFontSize(MiscUtils::getScaledSize(16, false))
{
}

bool PolarRoseDrawing::setData(const QVector<QVector2D> &data)
{
    QVector<double> values;
    values.reserve(data.size());
    for (const QVector2D &pair : data)
        values.append(double(pair.x()));
    const RoseBinning::Result result =
        m_strike ? RoseBinning::binStrikes(values) : RoseBinning::binDipDirections(values);
    m_counts = result.counts;
    m_means = result.means;
    m_outerValue = result.outerValue;
    m_ringStep = result.ringStep;
    return true;
}

// Puts the scale back to the class's starting values, so an emptied rose still shows a frame with
// usable count labels.
bool PolarRoseDrawing::clearData()
{
    m_counts.clear();
    m_means.clear();
    m_outerValue = 5;
    m_ringStep = 1;
    return true;
}

bool PolarRoseDrawing::setAxisPenWidth(double width)
{
    m_axisPenWidth = width;
    return true;
}

bool PolarRoseDrawing::setDataPenWidth(double width)
{
    m_dataPenWidth = width;
    return true;
}

bool PolarRoseDrawing::setScaleFontSize(double size)
{
    m_scaleFontSize = size;
    return true;
}

bool PolarRoseDrawing::setTitleFontSize(double size)
{
    m_titleFontSize = size;
    return true;
}

bool PolarRoseDrawing::setPrintMode(bool printMode)
{
    m_printMode = printMode;
    return true;
}

void PolarRoseDrawing::paintRose(QPainter *painter, const QSize &size, const QString &title) const
{
    PolarFrame::Style style;
    style.radius = m_radius;
    style.halfExtent = m_halfExtent;
    style.axisPenWidth = m_axisPenWidth;
    style.scaleFontSize = m_scaleFontSize;
    style.titleFontSize = m_titleFontSize;
    style.titleHeight = m_titleHeight;
    style.printMode = m_printMode;
    style.outerValue = m_outerValue;
    style.ringStep = m_ringStep;

    painter->save();
    const PolarFrame::Variant variant = m_strike ? PolarFrame::StrikeRose : PolarFrame::DipRose;
    // This must come first: it moves and scales the painter for the two calls below, and the scale
    // it returns is 0 when the diagram has no room. The surrounding save and restore undo that
    // transform.
    const double s = PolarFrame::drawTitle(painter, size, title, style, variant);
    if (s > 0.0) {
        PolarFrame::drawAxis(painter, s, style, variant);
        drawData(painter, s);
    }
    painter->restore();
}

void PolarRoseDrawing::drawData(QPainter *painter, double s) const
{
    if (m_counts.isEmpty() || m_means.isEmpty())
        return;
    // An empty binning leaves the outer value 0; the frame then stands for 5.
    const int outerValue = m_outerValue > 0 ? m_outerValue : 5;
    // The painter is scaled by s, so dividing by s keeps dot radius and pen width in pixels: a pen
    // of 1.5 at s = 2 is 0.75 units wide and again 1.5 pixels on screen.
    const double d = m_printMode ? 6.0 / s : MiscUtils::getScaledSize(2, false) / s;
    painter->setPen(QPen(Qt::blue, m_dataPenWidth / s));
    painter->setBrush(Qt::NoBrush);
    const int n = std::min(m_counts.size(), m_means.size());
    QPolygonF points;
    for (int k = 0; k < n; ++k) {
        const int c = m_counts[k];
        if (c > 0) {
            // A count of 3 with an outer value of 5 lies at 100 * 3 / 5 = 60 units from the
            // centre. A mean of 45 is passed as 315, because polarToXY turns counter-clockwise.
            const QPointF p = PolarFrame::polarToXY(m_radius * c / outerValue, m_fullAngle - m_means[k]);
            points.append(p);
            painter->setBrush(QBrush(Qt::blue, Qt::SolidPattern));
            painter->drawEllipse(QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d));
        } else if (!points.isEmpty()) {
            // A run of neighbouring sectors is outlined from the centre and back to it.
            points.prepend(QPointF(0.0, 0.0));
            painter->setBrush(Qt::NoBrush);
            painter->drawPolygon(points, Qt::OddEvenFill);
            points.clear();
        }
    }
    if (!points.isEmpty()) {
        // A run reaching the last sector is closed here. When every sector is filled the points
        // already form a ring round the centre, and adding the centre would cut a notch into it.
        if (points.size() < RoseBinning::kSectorCount)
            points.prepend(QPointF(0.0, 0.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(points, Qt::OddEvenFill);
    }
}
