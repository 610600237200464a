/*
 * Drives another process's windows on an X display and reads back what the server holds. Mouse,
 * keys and window search run the xdotool command, one process per call, and wait for it. Geometry,
 * close messages and the window manager check open a short xcb connection of their own, so no
 * connection is shared between calls. The window numbers visibleWindow returns are what the
 * geometry, pointer and close functions take. openbox runs in a QProcess the caller owns, from
 * startWindowManager to stopWindowManager.
 */
#include "support/xscreen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "support/testwait.h"

namespace XScreen
{

bool inputAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

QString xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    // A command that could not start also ends here, as waitForFinished then returns false.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return QString();
    // search answers 1 when it found nothing: an empty answer, not a failure.
    if (process.exitCode() != 0 && args.value(0) != QLatin1String("search"))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void moveTo(const QPoint &at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
}

void click(const QPoint &at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void rightClick(const QPoint &at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
}

void doubleClick(const QPoint &at)
{
    // Both clicks in one command, so a busy machine cannot stretch them past the double-click interval.
    xdotool(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay", "1", "1"});
}

void key(const QString &keys)
{
    xdotool({"key", keys});
}

void type(const QString &text)
{
    xdotool({"type", "--delay", "5", text});
}

qulonglong visibleWindow(qint64 pid, const QString &titlePattern)
{
    // --all asks for a window that meets each condition, process and title together; without it
    // either would do.
    const QString out =
        xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", titlePattern});
    // One window number per line; with no output the first is an empty string, which converts to
    // 0.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed().toULongLong();
}

void pointInto(qulonglong window)
{
    const QRect at = windowGeometry(window);
    if (!at.isEmpty())
        moveTo(at.center());
}

namespace
{

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 0 lets the server create a name it does not know yet, so a valid atom comes back unless
    // the request fails.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

} // namespace

QRect windowGeometry(qulonglong window)
{
    // From the X server itself: under a window manager that puts each window in a frame of its own, xdotool's
    // answer counts the frame's offset twice.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    QRect place;
    // xcb_connect returns an object even when it fails, which must still be disconnected; the
    // check keeps requests off it.
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t id = xcb_window_t(window);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        xcb_translate_coordinates_reply_t *at =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
        // Either reply is null when the window is gone, and place stays empty.
        if (size && at)
            place = QRect(at->dst_x, at->dst_y, size->width, size->height);
        std::free(size);
        std::free(at);
    }
    xcb_disconnect(c);
    return place;
}

QRect frameGeometry(qulonglong window)
{
    QRect place = windowGeometry(window);
    if (place.isEmpty())
        return place;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window), atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        // Left, right, top and bottom.
        if (reply && xcb_get_property_value_length(reply) == 16) {
            const auto *e = static_cast<const quint32 *>(xcb_get_property_value(reply));
            // A window at 100,100 of 800x600 with extents 1, 1, 20, 5 becomes 99,80 of 802x625.
            place.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
        std::free(reply);
    }
    xcb_disconnect(c);
    return place;
}

bool sendDeleteWindow(qulonglong window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    bool sent = false;
    if (!xcb_connection_has_error(c)) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = atom(c, "WM_PROTOCOLS");
        event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With no event mask the server passes the message to the client that created the window.
        // The checked request waits for the server's verdict, so sent means the message was
        // accepted, not that the window closed.
        xcb_generic_error_t *error =
            xcb_request_check(c, xcb_send_event_checked(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                                                        reinterpret_cast<const char *>(&event)));
        sent = !error;
        std::free(error);
    }
    xcb_disconnect(c);
    return sent;
}

bool windowManagerRunning()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    bool running = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        // The property holds a window's number once a manager has named itself; where it is
        // missing, its length is 0.
        running = reply && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
    }
    xcb_disconnect(c);
    return running;
}

bool startWindowManager(QProcess &process, QString *why)
{
    process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process.waitForStarted(TestWait::kLimitMs)) {
        *why = QStringLiteral("openbox is needed (scripts/install-deps.sh installs it)");
        return false;
    }
    // A started process is not yet a manager that frames windows, so this waits for its name on
    // the root window.
    if (!TestWait::until([] { return windowManagerRunning(); })) {
        *why = QStringLiteral("openbox started but did not name itself on the display");
        return false;
    }
    return true;
}

void stopWindowManager(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(TestWait::kLimitMs))
        process.kill();
}

QImage grabScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Window 0 stands for the whole screen; without a primary screen the image is null.
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

} // namespace XScreen
