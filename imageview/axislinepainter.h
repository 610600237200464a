#pragma once

#include <QPoint>

class QPainter;

// Horizontal and vertical lines of the mark layer drawn as filled rectangles. The view draws hundreds of them
// at every repaint (the cross of each picked point, the dashed lines from each mark to its label), and a pen
// of width 2 sends each one, and each dash, through the general path stroker. For the pens the view uses
// (solid or dashed, square caps, whole-pixel width, no antialiasing, the painter at most moved by whole pixels)
// the rectangles cover exactly the pixels the stroker fills; any other line or pen is left to drawLine.
class AxisLinePainter
{
public:
    static void drawLine(QPainter &painter, const QPoint &from, const QPoint &to);
    // Whether drawLine fills rectangles for this line with the painter's current pen and state.
    static bool canFill(const QPainter &painter, const QPoint &from, const QPoint &to);
};
