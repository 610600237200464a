/*
 * Draws a dashed line as one filled path of rectangles when canFill accepts the painter's state,
 * and through QPainter::drawLine otherwise.
 */
#include "imageview/dashlinepainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

bool DashLinePainter::canFill(const QPainter &painter)
{
    const QPen &pen = painter.pen();
    return pen.style() == Qt::DashLine && pen.capStyle() == Qt::SquareCap && !pen.isCosmetic() && pen.widthF() > 0 &&
           pen.dashOffset() == 0 && pen.brush().style() == Qt::SolidPattern &&
           !painter.testRenderHint(QPainter::Antialiasing);
}

void DashLinePainter::drawLine(QPainter &painter, const QLineF &line)
{
    // A line of zero length has no direction, so it leaves before the divisions by length below.
    const double length = line.length();
    if (!canFill(painter) || length <= 0) {
        painter.drawLine(line);
        return;
    }
    const double w = painter.pen().widthF();
    const QPointF along = (line.p2() - line.p1()) / length * (w / 2);
    const QPointF across(-along.y(), along.x());
    QPainterPath dashes;
    dashes.setFillRule(Qt::WindingFill);
    // With a pen 2 wide, dashes start at 0, 12 and 24; the first covers -1 to 9 with its caps, and
    // the last stops at the line's end plus its cap.
    for (double s = 0; s < length; s += 6 * w) {
        const QPointF a = line.pointAt(s / length) - along;
        const QPointF b = line.pointAt(qMin(s + 4 * w, length) / length) + along;
        dashes.moveTo(a + across);
        dashes.lineTo(b + across);
        dashes.lineTo(b - across);
        dashes.lineTo(a - across);
        dashes.closeSubpath();
    }
    painter.fillPath(dashes, painter.pen().brush());
}
