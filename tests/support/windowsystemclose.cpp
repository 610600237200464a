#include "support/windowsystemclose.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

bool closeFromWindowSystem(QWidget *widget)
{
    QWindow *window = widget->windowHandle();
    if (!window)
        return false;
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
    return !widget->isVisible();
}
