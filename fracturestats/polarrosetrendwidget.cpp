/*
 * Keeps a Drawing value and shows it in a widget. The setters pass their argument to m_drawing and
 * ask for a repaint only when it returns true; paintEvent then draws at the current widget size.
 * Drawing::paint needs just a painter and a size, so the rose can also be drawn without this
 * widget.
 */
#include "fracturestats/polarrosetrendwidget.h"

#include <QPainter>

void PolarRoseTrendWidget::Drawing::paint(QPainter *painter, const QSize &size) const
{
    // tr comes from Q_DECLARE_TR_FUNCTIONS here, so the title is translated in the
    // PolarRoseTrendWidget context.
    paintRose(painter, size, tr("裂隙走向玫瑰图"));
}

PolarRoseTrendWidget::PolarRoseTrendWidget(QWidget *parent) : FractureDiagramWidget(parent) {}

PolarRoseTrendWidget::~PolarRoseTrendWidget() = default;

void PolarRoseTrendWidget::setData(const QVector<QVector2D> &data)
{
    if (m_drawing.setData(data))
        update();
}

void PolarRoseTrendWidget::clearData()
{
    if (m_drawing.clearData())
        update();
}

void PolarRoseTrendWidget::setAxisPenWidth(double width)
{
    if (m_drawing.setAxisPenWidth(width))
        update();
}

void PolarRoseTrendWidget::setDataPenWidth(double width)
{
    if (m_drawing.setDataPenWidth(width))
        update();
}

void PolarRoseTrendWidget::setScaleFontSize(double size)
{
    if (m_drawing.setScaleFontSize(size))
        update();
}

void PolarRoseTrendWidget::setTitleFontSize(double size)
{
    if (m_drawing.setTitleFontSize(size))
        update();
}

void PolarRoseTrendWidget::setPrintMode(bool printMode)
{
    if (m_drawing.setPrintMode(printMode))
        update();
}

void PolarRoseTrendWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawing.paint(&painter, size());
}
