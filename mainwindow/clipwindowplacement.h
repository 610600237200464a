#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the clip window opens for a depth picked with the mouse: beside the picked place and wholly on the
// screen that holds the pointer. Kept apart from the view stack so that the rule is checked without a screen.
class ClipWindowPlacement
{
public:
    // The top-left corner of the window's frame (title bar and borders included, frameSize) for a pick at
    // pointer on a screen whose usable area is area: the corner at the pointer, as before; where the frame
    // would cross the area's right or bottom edge it opens on the pointer's other side, as a menu does, so that
    // the picked place stays in sight; a frame that fits neither way is moved into the area, and one larger than
    // the area keeps its top-left corner (and so its title bar) on it.
    static QPoint topLeft(const QPoint &pointer, const QSize &frameSize, const QRect &area);

    // The frame of a window of clientSize whose window manager adds margins around it.
    static QSize frameSize(const QSize &clientSize, const QMargins &margins);
};
