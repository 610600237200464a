#include "imageview/axislinepainter.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdlib>

bool AxisLinePainter::canFill(const QPainter &painter, const QPoint &from, const QPoint &to)
{
    if (from.x() != to.x() && from.y() != to.y())
        return false;
    const QPen &pen = painter.pen();
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::DashLine)
        return false;
    if (pen.capStyle() != Qt::SquareCap || pen.isCosmetic() || pen.brush().style() != Qt::SolidPattern)
        return false;
    const qreal w = pen.widthF();
    // Even widths only: the stroker rounds the half pixels of odd ones its own way.
    if (w < 2 || w > 64 || w != std::floor(w) || int(w) % 2 != 0)
        return false;
    if (pen.style() == Qt::DashLine && pen.dashOffset() != 0)
        return false;
    if (painter.testRenderHint(QPainter::Antialiasing))
        return false;
    const QTransform t = painter.worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    return true;
}

void AxisLinePainter::drawLine(QPainter &painter, const QPoint &from, const QPoint &to)
{
    if (!canFill(painter, from, to) || from == to) {
        painter.drawLine(from, to);
        return;
    }
    const int w = int(painter.pen().widthF());
    const QColor colour = painter.pen().color();
    // The stroker fills the pixels whose centres lie in the line widened by half the pen on each side and
    // lengthened by half the pen at each square end: along the line a piece [s, e] (distances from `from`)
    // covers the pixels from + s - w/2 .. from + e + w/2 - 1 in the line's direction, across it w pixels from
    // the line's row or column less w/2.
    const bool horizontal = from.y() == to.y();
    const int a = horizontal ? from.x() : from.y();
    const int b = horizontal ? to.x() : to.y();
    const int across = horizontal ? from.y() : from.x();
    const int length = std::abs(b - a);
    const int direction = b > a ? 1 : -1;
    const int before = w / 2;
    const int acrossFirst = across - before;
    auto fillPiece = [&](int s, int e) {
        // Pixel centres in [a + s - w/2, a + e + w/2) going forward, mirrored going back.
        int first, last;
        if (direction > 0) {
            first = a + s - before;
            last = a + e + (w - before) - 1;
        } else {
            first = a - e - (w - before);
            last = a - s + before - 1;
        }
        const QRect r = horizontal ? QRect(first, acrossFirst, last - first + 1, w)
                                   : QRect(acrossFirst, first, w, last - first + 1);
        painter.fillRect(r, colour);
    };
    if (painter.pen().style() == Qt::SolidLine) {
        fillPiece(0, length);
        return;
    }
    // Qt's dash line: dashes of 4 pens and gaps of 2, from the line's start.
    const int dash = 4 * w, period = 6 * w;
    for (int s = 0; s < length; s += period)
        fillPiece(s, std::min(s + dash, length));
}
