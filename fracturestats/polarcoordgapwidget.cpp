/*
 * Draws fractures as circles on a polar grid whose title, rings and labels come from PolarFrame.
 * The widget forwards its setters to one Drawing and repaints when they report a change. In paint
 * the title step comes first, because it also moves the origin to the centre and sets the scale
 * that the grid and the markers then share. Lengths meant in pixels are divided by that scale.
 */
#include "fracturestats/polarcoordgapwidget.h"

#include "datafiles/miscutils.h"
#include "fracturestats/polarframe.h"

#include <QPainter>

PolarCoordGapWidget::Drawing::Drawing()
    : m_scaleFontSize(MiscUtils::getScaledSize(16, false)), m_titleFontSize(MiscUtils::getScaledSize(16, false))
{
}

bool PolarCoordGapWidget::Drawing::setData(const QVector<QVector2D> &data)
{
    m_data = data;
    // The old index would point at an unrelated fracture in the new data.
    m_selectedIndex = -1;
    return true;
}

bool PolarCoordGapWidget::Drawing::clearData()
{
    // An already empty plot reports no change, so the widget does not repaint.
    if (m_data.isEmpty())
        return false;
    m_data.clear();
    return true;
}

bool PolarCoordGapWidget::Drawing::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return false;
    m_selectedIndex = index;
    return true;
}

bool PolarCoordGapWidget::Drawing::setAxisPenWidth(double width)
{
    m_axisPenWidth = width;
    return true;
}

bool PolarCoordGapWidget::Drawing::setDataPenWidth(double width)
{
    m_dataPenWidth = width;
    return true;
}

bool PolarCoordGapWidget::Drawing::setScaleFontSize(double size)
{
    m_scaleFontSize = size;
    return true;
}

bool PolarCoordGapWidget::Drawing::setTitleFontSize(double size)
{
    m_titleFontSize = size;
    return true;
}

bool PolarCoordGapWidget::Drawing::setPrintMode(bool printMode)
{
    m_printMode = printMode;
    return true;
}

void PolarCoordGapWidget::Drawing::paint(QPainter *painter, const QSize &size) const
{
    PolarFrame::Style style;
    style.radius = m_radius;
    style.halfExtent = m_halfExtent;
    style.axisPenWidth = m_axisPenWidth;
    style.scaleFontSize = m_scaleFontSize;
    style.titleFontSize = m_titleFontSize;
    style.titleHeight = m_titleHeight;
    style.printMode = m_printMode;
    style.maxDip = m_maxDip;
    style.angleStep = m_angleStep;

    painter->save();
    // Leaves the painter centred and scaled, which is why save and restore enclose the whole
    // drawing. A result of 0 means there is no room above the title band; only the title is drawn
    // then, and nothing gets divided by that scale.
    const double s = PolarFrame::drawTitle(painter, size, tr("裂隙极坐标分布图"), style);
    if (s > 0.0) {
        // The grid has to come before the markers, since its circle is filled with white and would
        // cover them.
        PolarFrame::drawAxis(painter, s, style, PolarFrame::PolePlot);
        drawData(painter, s);
    }
    painter->restore();
}

void PolarCoordGapWidget::Drawing::drawData(QPainter *painter, double s) const
{
    if (m_data.isEmpty())
        return;
    // Half the marker size in plot units. In print mode a scale of 2 gives 3 units, which the
    // painter enlarges to 6 pixels again, so markers keep their size however large the plot is.
    const double d = m_printMode ? 6.0 / s : MiscUtils::getScaledSize(4, false) / s;
    painter->setBrush(Qt::NoBrush);
    for (int i = 0; i < m_data.size(); ++i) {
        // Print mode never highlights, so a selection made on screen does not show up in printed
        // images.
        const bool selected = !m_printMode && m_selectedIndex != -1 && m_selectedIndex == i;
        painter->setPen(QPen(selected ? Qt::red : Qt::blue, m_dataPenWidth / s));
        // polarToXY counts angles anticlockwise from the top, so subtracting from 360 makes the
        // direction run clockwise. Direction 90 with dip 45 gives radius 100 * 45 / 90 = 50 and
        // angle 270, which is the point (50, 0), halfway out to the east.
        const QPointF p = PolarFrame::polarToXY(m_radius * m_data[i].y() / m_maxDip, m_fullAngle - m_data[i].x());
        painter->drawEllipse(QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d));
    }
}

PolarCoordGapWidget::PolarCoordGapWidget(QWidget *parent) : FractureDiagramWidget(parent) {}

PolarCoordGapWidget::~PolarCoordGapWidget() = default;

void PolarCoordGapWidget::setData(const QVector<QVector2D> &data)
{
    if (m_drawing.setData(data))
        update();
}

void PolarCoordGapWidget::clearData()
{
    if (m_drawing.clearData())
        update();
}

void PolarCoordGapWidget::setSelectedIndex(int index)
{
    if (m_drawing.setSelectedIndex(index))
        update();
}

void PolarCoordGapWidget::setAxisPenWidth(double width)
{
    if (m_drawing.setAxisPenWidth(width))
        update();
}

void PolarCoordGapWidget::setDataPenWidth(double width)
{
    if (m_drawing.setDataPenWidth(width))
        update();
}

void PolarCoordGapWidget::setScaleFontSize(double size)
{
    if (m_drawing.setScaleFontSize(size))
        update();
}

void PolarCoordGapWidget::setTitleFontSize(double size)
{
    if (m_drawing.setTitleFontSize(size))
        update();
}

void PolarCoordGapWidget::setPrintMode(bool printMode)
{
    if (m_drawing.setPrintMode(printMode))
        update();
}

// Takes degrees and returns y growing downwards as on screen: angle 0 gives (0, -r), straight up,
// and 90 gives (-r, 0), to the left.
QPointF PolarCoordGapWidget::polarToXY(double r, double theta)
{
    return PolarFrame::polarToXY(r, theta);
}

void PolarCoordGapWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawing.paint(&painter, size());
}
