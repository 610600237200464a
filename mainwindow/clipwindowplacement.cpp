#include "mainwindow/clipwindowplacement.h"

#include <algorithm>

namespace
{

// One axis: the start of a span of length size opened at pointer within [low, high].
int place(int pointer, int size, int low, int high)
{
    if (pointer + size - 1 <= high)
        return std::max(pointer, low);
    // The other side of the pointer: the span ends on it.
    if (pointer - size + 1 >= low)
        return pointer - size + 1;
    // Fits neither way: as far towards the start as the area allows, its start never off the area.
    return std::max(low, high - size + 1);
}

} // namespace

QPoint ClipWindowPlacement::topLeft(const QPoint &pointer, const QSize &frameSize, const QRect &area)
{
    if (area.isEmpty())
        return pointer;
    return QPoint(place(pointer.x(), frameSize.width(), area.left(), area.right()),
                  place(pointer.y(), frameSize.height(), area.top(), area.bottom()));
}

QSize ClipWindowPlacement::frameSize(const QSize &clientSize, const QMargins &margins)
{
    return QSize(clientSize.width() + margins.left() + margins.right(),
                 clientSize.height() + margins.top() + margins.bottom());
}
