/*
 * Gives both constructors the same thin, non-collapsing setup and puts MiniSplitterHandle in place
 * of Qt's own handle.
 */
#include "app/minisplitter.h"

#include "app/minisplitterhandle.h"

MiniSplitter::MiniSplitter(QWidget *parent) : QSplitter(parent)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

MiniSplitter::MiniSplitter(Qt::Orientation orientation) : QSplitter(orientation)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

MiniSplitter::~MiniSplitter() = default;

// QSplitter calls this as panes are added, and owns the handle as its parent.
QSplitterHandle *MiniSplitter::createHandle()
{
    return new MiniSplitterHandle(orientation(), this);
}
