/*
 * Runs a dialog modally and feeds it strokes one by one, either through Qt's window system queue
 * or through a real X server. A timer sends each stroke once the event filter has counted the key
 * or button releases of the previous one, so slow delivery cannot mix them up. Other modal windows
 * that open on the way are answered or closed first. The constructor does the whole run and
 * returns once the dialog has ended, with the ending, the focus after the strokes and the other
 * windows recorded.
 */
#include "support/dialogkeyrun.h"

#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "support/xscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWindow>

DialogKeyRun::DialogKeyRun(QDialog *dialog, const QStringList &strokes, Input input,
                           const std::function<void(QDialog *)> &whenShown)
    : m_input(input)
{
    // The filter sits on the application, so it also sees the windows the dialog opens.
    qApp->installEventFilter(this);
    // next is the stroke to send, awaited the total of m_releases to reach before it may go.
    int next = 0, awaited = 0;
    bool started = false, stayed = false, stuck = false, otherThisStroke = false;
    QList<QPointer<QWidget>> handled;
    QElapsedTimer since;
    // Started once and never restarted: the limit covers the whole run, not a single stroke.
    since.start();
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [&] {
        // The run is already decided, but the timer can still tick until exec() returns.
        if (stayed || stuck)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != dialog && modal->isVisible()) {
            const auto close = [modal] {
                if (auto *other = qobject_cast<QDialog *>(modal))
                    other->reject();
                else
                    modal->close();
            };
            if (!handled.contains(modal)) {
                const QString seen = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ") +
                                     ModalHelper::dialogText(modal);
                if (!m_answers.isEmpty()) {
                    // Answered as the user answers it: once it holds the keyboard.
                    QWindow *window = modal->windowHandle();
                    // Not marked as handled yet, so the next tick tries again until the window has
                    // the focus.
                    if (!window || !window->isExposed() || QGuiApplication::focusWindow() != window)
                        return;
                    const QString key = m_answers.takeFirst();
                    handled << modal;
                    otherThisStroke = true;
                    m_others << seen + QStringLiteral(" [") + key + QStringLiteral("]");
                    send(modal, key);
                    return;
                }
                // No answer was prepared, so the window is noted and closed at once.
                handled << modal;
                otherThisStroke = true;
                m_others << seen;
                close();
            } else if (since.elapsed() > TestWait::kLimitMs) {
                close(); // an answer it did not take
            }
            return;
        }
        // A held key: only the windows it opens are seen to meanwhile.
        if (!dialog->isVisible() || m_holding)
            return;
        if (since.elapsed() > TestWait::kLimitMs) {
            stuck = true;
            dialog->reject();
            return;
        }
        if (!started) {
            // Keys go where the window system has the focus: the dialog must have it first.
            QWindow *window = dialog->windowHandle();
            if (!window || !window->isExposed() || QGuiApplication::focusWindow() != window)
                return;
            // After whenShown the first stroke waits for the next tick, so that events it has
            // posted can be handled first.
            started = true;
            if (whenShown) {
                whenShown(dialog);
                return;
            }
        }
        // A stroke that opened another modal window lost its release to the window that one blocked.
        if (m_releases < awaited && !otherThisStroke)
            return;
        otherThisStroke = false;
        // Noted only now that the stroke has been delivered. A stroke that closes the dialog
        // leaves no entry, because the visibility check above returns first.
        if (next > 0)
            m_focusTrail << focusName();
        if (next == strokes.size()) {
            stayed = true;
            dialog->reject();
            return;
        }
        awaited = m_releases + send(dialog, strokes.at(next++));
    });
    timer.start();
    const int result = dialog->exec();
    timer.stop();
    qApp->removeEventFilter(this);
    // In the first two cases the reject() came from this run, so the result of exec() says nothing
    // about the dialog and is replaced.
    m_ending = stuck ? NoEnd : stayed ? StaysOpen : result;
}

QString DialogKeyRun::endingName(int ending)
{
    switch (ending) {
    case Accepted:
        return QStringLiteral("accepted");
    case Rejected:
        return QStringLiteral("rejected");
    case StaysOpen:
        return QStringLiteral("stays open");
    default:
        return QStringLiteral("did not take its keys");
    }
}

// Falls back from the object name to the button's label without its mnemonic, then to the class
// name; "-" means that nothing has the focus.
QString DialogKeyRun::focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("-");
    if (!focus->objectName().isEmpty())
        return focus->objectName();
    auto *button = qobject_cast<QAbstractButton *>(focus);
    if (button && !button->text().isEmpty())
        return button->text().remove(QLatin1Char('&'));
    return QString::fromLatin1(focus->metaObject()->className());
}

// Qt delivers a key first to the window and then to the widget, and an application filter sees
// both; counting only at the QWindow counts it once. Events that did not come from the window
// system are not spontaneous and are left out. Nothing is held back.
bool DialogKeyRun::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && event->spontaneous() && qobject_cast<QWindow *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A capital letter typed through the X server also releases Shift, while send() promises
        // one release per character.
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            ++m_releases;
    }
    if (event->type() == QEvent::KeyPress && event->spontaneous() && qobject_cast<QWindow *>(watched) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space)
        ++m_spacePresses;
    if (event->type() == QEvent::MouseButtonRelease && event->spontaneous() && qobject_cast<QWindow *>(watched))
        ++m_releases;
    return false;
}

// Returns how many releases the caller must wait for. Strokes that send no input, and those that
// fail with a warning, return 0, and the run goes on with the next.
int DialogKeyRun::send(QWidget *dialog, const QString &stroke)
{
    // Everything after the first colon, so "type:a:b" types "a:b".
    const QString name = stroke.section(QLatin1Char(':'), 1);
    if (stroke.startsWith(QLatin1String("then:"))) {
        // Only stored here, so "then:Esc" must come before the stroke that opens the window it
        // answers.
        m_answers << name;
        return 0;
    }
    if (stroke.startsWith(QLatin1String("click:"))) {
        QAbstractButton *button = visibleButton(dialog, name);
        if (!button) {
            qWarning("DialogKeyRun: no button %s", qPrintable(name));
            return 0;
        }
        if (m_input == Input::XServer)
            XScreen::click(button->mapToGlobal(button->rect().center()));
        else
            queueClickFromWindowSystem(button, button->rect().center());
        return 1;
    }
    if (stroke == QLatin1String("hold:Space")) {
        const int repeats = 8;
        if (m_input == Input::XServer) {
            // Held down until the X server's auto-repeat has sent the repeats, however long that takes.
            const int releasesBefore = m_releases, pressesBefore = m_spacePresses;
            m_holding = true;
            XScreen::xdotool({QStringLiteral("keydown"), QStringLiteral("space")});
            QElapsedTimer held;
            held.start();
            // Handling events here is what lets the filter count the presses. The first press and
            // 8 repeats make 9.
            while (m_spacePresses - pressesBefore < repeats + 1 && held.elapsed() < TestWait::kLimitMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            XScreen::xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
            m_holding = false;
            if (m_spacePresses - pressesBefore < repeats + 1)
                qWarning("DialogKeyRun: the X server did not repeat the held key");
            return m_releases - releasesBefore + 1;
        }
        queueHeldKeyFromWindowSystem(dialog, Qt::Key_Space, repeats);
        return repeats + 1;
    }
    if (stroke.startsWith(QLatin1String("type:"))) {
        if (m_input == Input::XServer)
            XScreen::type(name);
        else
            queueTextFromWindowSystem(dialog, name);
        return name.size();
    }
    if (stroke.startsWith(QLatin1String("focus:")) || stroke.startsWith(QLatin1String("clear:"))) {
        QWidget *field = dialog->findChild<QWidget *>(name);
        if (!field) {
            qWarning("DialogKeyRun: no field %s", qPrintable(name));
            return 0;
        }
        // With the mouse as reason a line edit does not select its text, as it would on Tab, so
        // typing adds to what is there unless "clear:" is used.
        field->setFocus(Qt::MouseFocusReason);
        auto *edit = qobject_cast<QLineEdit *>(field);
        if (edit && stroke.startsWith(QLatin1String("clear:")))
            edit->clear();
        return 0;
    }
    struct Key {
        Qt::Key key;
        const char *xName;
    };
    // Return and Enter are different keys: Enter is the one on the keypad, hence KP_Enter here and
    // the keypad modifier below.
    static const QMap<QString, Key> keys = {
        {QStringLiteral("Return"), {Qt::Key_Return, "Return"}}, {QStringLiteral("Enter"), {Qt::Key_Enter, "KP_Enter"}},
        {QStringLiteral("Esc"), {Qt::Key_Escape, "Escape"}},    {QStringLiteral("Tab"), {Qt::Key_Tab, "Tab"}},
        {QStringLiteral("Space"), {Qt::Key_Space, "space"}},    {QStringLiteral("Up"), {Qt::Key_Up, "Up"}},
        {QStringLiteral("Down"), {Qt::Key_Down, "Down"}},       {QStringLiteral("Left"), {Qt::Key_Left, "Left"}},
        {QStringLiteral("Right"), {Qt::Key_Right, "Right"}}};
    if (!keys.contains(stroke)) {
        qWarning("DialogKeyRun: unknown stroke %s", qPrintable(stroke));
        return 0;
    }
    const Key key = keys.value(stroke);
    if (m_input == Input::XServer)
        XScreen::key(QLatin1String(key.xName));
    else
        queueKeyFromWindowSystem(dialog, key.key, key.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    return 1;
}
