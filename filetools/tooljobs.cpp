#include "filetools/tooljobs.h"

#include "app/dialogkeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTextEdit>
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

void ToolJobs::started()
{
    ++m_running;
    m_stopAsked = false;
}

void ToolJobs::ended()
{
    if (m_running > 0)
        --m_running;
    if (m_running > 0)
        return;
    m_stopAsked = false;
    if (m_question)
        m_question->reject();
}

bool ToolJobs::allowClose(QDialog *dialog, const char *context, const char *question, const char *stopping,
                          QTextEdit *remind, const std::function<void()> &stop)
{
    if (m_running == 0)
        return true;
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate(context, "提示"),
                    QCoreApplication::translate(context, question), QMessageBox::Yes | QMessageBox::No, dialog);
    box.setButtonText(QMessageBox::Yes, QCoreApplication::translate(context, "是"));
    box.setButtonText(QMessageBox::No, QCoreApplication::translate(context, "否"));
    DialogKeys::setSafeAnswer(&box, box.button(QMessageBox::No));
    m_question = &box;
    const int answer = box.exec();
    m_question = nullptr;
    // The job may have ended while the question was shown: nothing is left to stop.
    if (answer != QMessageBox::Yes || m_running == 0)
        return false;
    m_stopAsked = true;
    if (remind)
        remind->append(QCoreApplication::translate(context, stopping));
    stop();
    return false;
}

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
