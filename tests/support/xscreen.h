#pragma once

// Real input through the X server and the X screen as the server holds it, for tests that drive the
// program in a process of its own on a virtual display. Input goes through the xdotool command, which
// sends it with the XTEST extension, so the program receives it as it receives a user's mouse and keys.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QProcess;

namespace XScreen
{

// Whether the xdotool command is installed.
bool inputAvailable();

// Runs xdotool with the arguments; its standard output, or a null string when it failed.
QString xdotool(const QStringList &args);

void moveTo(const QPoint &at);
void click(const QPoint &at);
// A click of the right button: a context menu opens on its press.
void rightClick(const QPoint &at);
void doubleClick(const QPoint &at);
// Keys by their X names, as xdotool takes them: "Return", "Escape", "ctrl+a".
void key(const QString &keys);
void type(const QString &text);

// The first mapped top-level window of the process whose title matches the pattern (a regular expression);
// 0 when there is none.
qulonglong visibleWindow(qint64 pid, const QString &titlePattern);
// The window's place on the screen; empty when it is gone.
QRect windowGeometry(qulonglong window);
// The window with the frame its window manager put around it (title bar and borders), as the manager says in
// _NET_FRAME_EXTENTS; the window alone when no manager framed it.
QRect frameGeometry(qulonglong window);
// Puts the pointer over the window. Without a window manager the X server sends the keys to the window under
// the pointer, as it does for a user; setting the focus by hand would also change which window Qt holds for
// active, which repaints whole windows and so hides faults of painting.
void pointInto(qulonglong window);

// Closes the window as a window manager's close button does: the WM_DELETE_WINDOW message of the WM_PROTOCOLS
// protocol, sent from a connection of this process's own to the X server. False when it could not be sent.
bool sendDeleteWindow(qulonglong window);
// Whether a window manager runs on the display (it names itself on the root window, as EWMH asks).
bool windowManagerRunning();
// Starts a window manager (openbox) on the display in the process and waits until it names itself; false, with the
// reason in why, when it does not start. stopWindowManager ends it (terminated, killed after the wait limit).
bool startWindowManager(QProcess &process, QString *why);
void stopWindowManager(QProcess &process);

// The whole screen as the X server shows it. A widget's own grab paints it afresh, which hides what the
// user sees.
QImage grabScreen();

} // namespace XScreen
