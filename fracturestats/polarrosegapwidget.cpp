/*
 * Shows the dip-direction rose on screen: each setter passes its value to the Drawing and requests
 * a repaint if that returns true, and paintEvent draws the result at the widget's current size.
 * Binning and plotting are left to PolarRoseDrawing, constructed with strike set to false.
 */
#include "fracturestats/polarrosegapwidget.h"

#include <QPainter>

// Supplies just the title, translated in the PolarRoseGapWidget context; paintRose restores the
// painter's state before returning.
void PolarRoseGapWidget::Drawing::paint(QPainter *painter, const QSize &size) const
{
    paintRose(painter, size, tr("裂隙倾向玫瑰图"));
}

PolarRoseGapWidget::PolarRoseGapWidget(QWidget *parent) : FractureDiagramWidget(parent) {}

PolarRoseGapWidget::~PolarRoseGapWidget() = default;

void PolarRoseGapWidget::setData(const QVector<QVector2D> &data)
{
    if (m_drawing.setData(data))
        update();
}

void PolarRoseGapWidget::clearData()
{
    if (m_drawing.clearData())
        update();
}

void PolarRoseGapWidget::setAxisPenWidth(double width)
{
    if (m_drawing.setAxisPenWidth(width))
        update();
}

void PolarRoseGapWidget::setDataPenWidth(double width)
{
    if (m_drawing.setDataPenWidth(width))
        update();
}

void PolarRoseGapWidget::setScaleFontSize(double size)
{
    if (m_drawing.setScaleFontSize(size))
        update();
}

void PolarRoseGapWidget::setTitleFontSize(double size)
{
    if (m_drawing.setTitleFontSize(size))
        update();
}

void PolarRoseGapWidget::setPrintMode(bool printMode)
{
    if (m_drawing.setPrintMode(printMode))
        update();
}

void PolarRoseGapWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawing.paint(&painter, size());
}
