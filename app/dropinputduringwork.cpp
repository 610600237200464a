#include "app/dropinputduringwork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace
{

// Eats the user's input to one window: keys, clicks, the wheel and the window's close.
class InputDrop : public QObject
{
public:
    explicit InputDrop(QWidget *window) : m_window(window) {}

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        if (!m_window)
            return false;
        if (receiver == m_window->windowHandle())
            return true;
        auto *widget = qobject_cast<QWidget *>(receiver);
        return widget && widget->window() == m_window;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

DropInputDuringWork::~DropInputDuringWork()
{
    if (!m_window)
        return;
    InputDrop drop(m_window->window());
    QCoreApplication::instance()->installEventFilter(&drop);
    // What the window system queued while the work held the thread is delivered now, and dropped. The second pass
    // takes input the first only read from the display connection.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&drop);
}
