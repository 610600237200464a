/*
 * Closes widgets through Qt's window-system interface, either at once or as a queued event that
 * waits for an event loop. A close given while a job runs has its answer registered with modal
 * before the close is queued, so the answer is ready when the question appears.
 */
#include "support/windowsystemclose.h"

#include "support/modalhelper.h"
#include "support/windowsysteminput.h"

#include <QString>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

bool closeFromWindowSystem(QWidget *widget)
{
    QWindow *window = widget->windowHandle();
    if (!window)
        return false;
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
    // Delivery was synchronous, so the widget has already answered: a refused close leaves it
    // visible and gives false.
    return !widget->isVisible();
}

bool queueCloseTheWay(QWidget *dialog, const QString &close)
{
    if (close == QLatin1String("Esc")) {
        queueKeyFromWindowSystem(dialog, Qt::Key_Escape);
        return true;
    }
    if (close == QStringLiteral("退出"))
        return queueButtonClickFromWindowSystem(dialog, close);
    queueCloseFromWindowSystem(dialog);
    return true;
}

bool closeWhileTheJobRuns(ModalHelper &modal, QWidget *dialog, const QString &question, const QString &close,
                          const QString &answer)
{
    modal.setAnswerThroughWindowSystem(true);
    if (answer == QLatin1String("Return") || answer == QLatin1String("Esc"))
        modal.expectKey(question, answer == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
    else
        modal.expect(question, answer);
    return queueCloseTheWay(dialog, close);
}
