/*
 * Turns positions, keys and text given for a widget into events on the QWindow of its top-level
 * window, put in Qt's window-system queue. The functions return before the program reacts; an
 * event loop or deliverQueuedWindowSystemInput then hands the events over in the order they were
 * queued. A widget whose window has no QWindow yet gets no input, and the call returns quietly.
 * Two things outlive a call: the mouse time stamp, which grows with each use, and the window the
 * pointer was last sent into, which decides whether an enter event goes first.
 */
#include "support/windowsysteminput.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace
{

using W = QWindowSystemInterface;

// Time stamps of the queue's own: two clicks are a double-click only when meant to be, whatever the machine's
// speed.
ulong nextStamp()
{
    static ulong stamp = 1000000;
    // Ten double-click intervals per call: with an interval of 400 ms the stamps go 1004000,
    // 1008000 and so on, so clicks of separate calls are too far apart to pair up.
    stamp += ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 10;
    return stamp;
}

void queueClicks(QWidget *widget, const QPoint &pos, int clicks, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window)
        return;
    const QPointF local = widget->mapTo(top, pos);
    const QPointF global = widget->mapToGlobal(pos);
    const ulong stamp = nextStamp();
    for (int i = 0; i < clicks; ++i) {
        // From one stamp s, two clicks are pressed at s and s + 2 and released at s + 1 and s + 3,
        // near enough to pair as a double-click. The first button argument is what is down after
        // the event, hence none on release.
        W::handleMouseEvent<W::AsynchronousDelivery>(window, stamp + ulong(2 * i), local, global, button, button,
                                                     QEvent::MouseButtonPress);
        W::handleMouseEvent<W::AsynchronousDelivery>(window, stamp + ulong(2 * i + 1), local, global, Qt::NoButton,
                                                     button, QEvent::MouseButtonRelease);
    }
}

QString plainLabel(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

} // namespace

void queueDoubleClickFromWindowSystem(QWidget *widget, const QPoint &pos)
{
    queueClicks(widget, pos, 2);
}

void queueClickFromWindowSystem(QWidget *widget, const QPoint &pos)
{
    queueClicks(widget, pos, 1);
}

void queueMouseMoveFromWindowSystem(QWidget *widget, const QPoint &pos)
{
    QWindow *window = widget->window()->windowHandle();
    if (!window)
        return;
    const QPointF local = widget->mapTo(widget->window(), pos);
    const QPointF global = widget->mapToGlobal(pos);
    // The window system tells a window that the pointer came in before it moves there, whether the window is
    // active or not; within the window, the move itself tells the widgets it leaves and enters.
    static QPointer<QWindow> pointerWindow;
    // The guarded pointer turns null when its window is destroyed, so a later window is entered
    // even if it reuses the address.
    if (pointerWindow != window) {
        W::handleEnterEvent<W::AsynchronousDelivery>(window, local, global);
        pointerWindow = window;
    }
    W::handleMouseEvent<W::AsynchronousDelivery>(window, nextStamp(), local, global, Qt::NoButton, Qt::NoButton,
                                                 QEvent::MouseMove);
}

void queueRightClickFromWindowSystem(QWidget *widget, const QPoint &pos)
{
    queueClicks(widget, pos, 1, Qt::RightButton);
}

QAbstractButton *visibleButton(QWidget *dialog, const QString &label)
{
    // Both labels are stripped, so "&Save" and "Save" match.
    const QString wanted = plainLabel(label);
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->isVisible() && plainLabel(button->text()) == wanted)
            return button;
    return nullptr;
}

bool queueButtonClickFromWindowSystem(QWidget *dialog, const QString &label)
{
    QAbstractButton *button = visibleButton(dialog, label);
    if (button)
        queueClickFromWindowSystem(button, button->rect().center());
    return button != nullptr;
}

void queueKeyFromWindowSystem(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *window = widget->window()->windowHandle();
    if (!window)
        return;
    // Keys other than the four below go out with an empty text.
    QString text;
    if (key == Qt::Key_Return)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Space)
        text = QStringLiteral(" ");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(0x1b));
    else if (key == Qt::Key_Tab)
        text = QStringLiteral("\t");
    W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyPress, key, modifiers, text);
    W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyRelease, key, modifiers, text);
}

void queueHeldKeyFromWindowSystem(QWidget *widget, Qt::Key key, int repeats)
{
    QWindow *window = widget->window()->windowHandle();
    if (!window)
        return;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    const auto send = [&](QEvent::Type type, bool repeat) {
        W::handleExtendedKeyEvent(window, type, key, Qt::NoModifier, 0, 0, 0, text, repeat, 1, false);
    };
    // With repeats 2 the window gets press, release, press, release, press, release; only the
    // outer pair is not flagged as a repeat.
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

void queueTextFromWindowSystem(QWidget *widget, const QString &text)
{
    QWindow *window = widget->window()->windowHandle();
    if (!window)
        return;
    // 'a' goes out as key 0x41 with text "a", while a character beyond ASCII is sent as
    // Key_unknown and is known by its text alone.
    for (const QChar c : text) {
        // Qt's key codes of printable ASCII are their upper-case character codes.
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        const QString one(c);
        W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyPress, key, Qt::NoModifier, one);
        W::handleKeyEvent<W::AsynchronousDelivery>(window, QEvent::KeyRelease, key, Qt::NoModifier, one);
    }
}

void queueActivationFromWindowSystem(QWidget *widget)
{
    // A null widget is a real request, no active window, and goes on with a null window; a widget
    // without a QWindow returns, or it would read as that request.
    QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    if (widget && !window)
        return;
    W::handleWindowActivated<W::AsynchronousDelivery>(window, Qt::ActiveWindowFocusReason);
}

void queueCloseFromWindowSystem(QWidget *widget)
{
    if (QWindow *window = widget->window()->windowHandle())
        W::handleCloseEvent<W::AsynchronousDelivery>(window);
}

void deliverQueuedWindowSystemInput()
{
    W::flushWindowSystemEvents();
}
