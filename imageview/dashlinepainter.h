#pragma once

#include <QLineF>

class QPainter;

// A sloping dashed line of the mark layer (a label's connector) filled dash by dash. Qt's stroker works out a
// join and two caps for every dash of a dashed pen, and a connector of a label far down the column has
// hundreds. For a solid-coloured, square-capped Qt::DashLine pen without antialiasing each dash is the
// rectangle the stroker fills (4 pens on and 2 off from the line's start, half a pen past each end and to each
// side); all of them are filled as one path. The pixels are the stroker's but where a rectangle's edge falls
// within rounding of a pixel centre. Any other pen is left to drawLine.
class DashLinePainter
{
public:
    static void drawLine(QPainter &painter, const QLineF &line);
    // Whether drawLine fills the dashes itself with the painter's current pen and state.
    static bool canFill(const QPainter &painter);
};
