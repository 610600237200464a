#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QAbstractButton;
class QWidget;

// Input queued the way the window system queues it: it reaches the window's QWindow first and the widget only
// when an event loop next takes user input, as a real user's mouse and keys do. Application event filters see it
// on its way through the window, which a programmatic click or QTest's widget events skip.

// A double-click of the left button at pos (in widget's coordinates).
void queueDoubleClickFromWindowSystem(QWidget *widget, const QPoint &pos);
// A click of the left button at pos (in widget's coordinates).
void queueClickFromWindowSystem(QWidget *widget, const QPoint &pos);
// The pointer moved to pos (in widget's coordinates), no button held: the widget under it gets the pointer (its
// enter), the one it left loses it, as when a user moves the mouse. A window the pointer was not in is entered first,
// as the window system tells it (active or not).
void queueMouseMoveFromWindowSystem(QWidget *widget, const QPoint &pos);
// A click of the right button at pos (in widget's coordinates): a context menu opens on its press.
void queueRightClickFromWindowSystem(QWidget *widget, const QPoint &pos);
// The visible button of dialog whose label is label (mnemonic ampersands ignored); null when there is none.
QAbstractButton *visibleButton(QWidget *dialog, const QString &label);
// A click on the middle of that button; false when there is no such button.
bool queueButtonClickFromWindowSystem(QWidget *dialog, const QString &label);
// A key pressed and released in widget's window (Return, Space, Escape and Tab carry their texts).
void queueKeyFromWindowSystem(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key held down until the keyboard repeats it: pressed, then repeats times released and pressed again as the
// X server's auto-repeat sends it (each flagged as a repeat), then released.
void queueHeldKeyFromWindowSystem(QWidget *widget, Qt::Key key, int repeats);
// The text typed key by key in widget's window, each character a key pressed and released with its text (ASCII
// letters, digits and punctuation carry their own key codes).
void queueTextFromWindowSystem(QWidget *widget, const QString &text);
// The window system makes widget's window the active one (null: no window of the program is active), as when the
// user leaves the program or comes back to it.
void queueActivationFromWindowSystem(QWidget *widget);
// The window's close (its title-bar button) queued as the window system queues it.
void queueCloseFromWindowSystem(QWidget *widget);
// Delivers everything the window system has queued so far, before it returns: what a test queued has then reached
// the program, taken or dropped.
void deliverQueuedWindowSystemInput();
