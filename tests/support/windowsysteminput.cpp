#include "support/windowsysteminput.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

void queueDoubleClickFromWindowSystem(QWidget *widget, const QPoint &pos)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window)
        return;
    const QPointF local = widget->mapTo(top, pos);
    const QPointF global = widget->mapToGlobal(pos);
    // Time stamps of the queue's own, well inside the double-click interval whatever the machine's speed.
    static ulong stamp = 1000000;
    stamp += ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 10;
    using W = QWindowSystemInterface;
    const Qt::MouseButton left = Qt::LeftButton;
    W::handleMouseEvent<W::AsynchronousDelivery>(window, stamp, local, global, left, left, QEvent::MouseButtonPress);
    W::handleMouseEvent<W::AsynchronousDelivery>(window, stamp + 1, local, global, Qt::NoButton, left,
                                                 QEvent::MouseButtonRelease);
    W::handleMouseEvent<W::AsynchronousDelivery>(window, stamp + 2, local, global, left, left,
                                                 QEvent::MouseButtonPress);
    W::handleMouseEvent<W::AsynchronousDelivery>(window, stamp + 3, local, global, Qt::NoButton, left,
                                                 QEvent::MouseButtonRelease);
}
