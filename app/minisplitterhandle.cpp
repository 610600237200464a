/*
 * Shows only the handle's contents rectangle, through a mask, and leaves the margins around it to
 * the mouse.
 */
#include "app/minisplitterhandle.h"

#include <QPaintEvent>
#include <QPainter>

MiniSplitterHandle::MiniSplitterHandle(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
    setMask(QRegion(contentsRect()));
    setAttribute(Qt::WA_MouseNoMask, true);
}

MiniSplitterHandle::~MiniSplitterHandle() = default;

void MiniSplitterHandle::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
}

void MiniSplitterHandle::resizeEvent(QResizeEvent *event)
{
    // A horizontal splitter has upright handles, so the margins go left and right: 5 pixels of
    // width leave a line of 5 - 2 - 2 = 1. The mask is set afterwards because the margins change
    // contentsRect().
    if (orientation() == Qt::Horizontal)
        setContentsMargins(2, 0, 2, 0);
    else
        setContentsMargins(0, 2, 0, 2);
    setMask(QRegion(contentsRect()));
    QSplitterHandle::resizeEvent(event);
}
