/*
 * Polls from a timer for the active popup or modal dialog and answers it from a queue of
 * expectations, while the code that opened it is still blocked in exec(). A tick deals with one
 * popup or one dialog: it takes the first expectation, runs its preparation, then presses a
 * button, sends a key or rejects. What was met and what went wrong collects in lists that the test
 * reads afterwards. The widget answered last is remembered, so that the ticks arriving while it
 * closes do not use up the next expectation.
 */
#include "support/modalhelper.h"

#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "support/xscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace
{

// The key's name as xdotool takes it.
QString xKeyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Space:
        return QStringLiteral("space");
    default:
        return QKeySequence(key).toString();
    }
}

QString plainLabel(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

} // namespace

ModalHelper::ModalHelper(QObject *parent) : QObject(parent)
{
    // The timer fires inside the dialogs' own exec() loops; it only looks, it never waits.
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalHelper::poll);
    m_timer.start();
}

ModalHelper::~ModalHelper() = default;

void ModalHelper::expect(const QString &expectedText, const QString &buttonLabel)
{
    m_expected.append({expectedText, buttonLabel, {}});
}

void ModalHelper::expect(const QString &expectedText, const QString &buttonLabel,
                         std::function<void(QWidget *)> prepare)
{
    m_expected.append({expectedText, buttonLabel, std::move(prepare)});
}

void ModalHelper::expectKey(const QString &expectedText, Qt::Key key, std::function<void(QWidget *)> prepare)
{
    // Built without a key first; the default Qt::Key_unknown is what tells poll() that an
    // expectation is answered by button or rejection.
    Expected e{expectedText, QString(), std::move(prepare)};
    e.key = key;
    m_expected.append(e);
}

QStringList ModalHelper::seenTexts() const
{
    QStringList texts;
    for (const Seen &s : m_seen)
        texts << s.text;
    return texts;
}

QString ModalHelper::report() const
{
    QStringList lines;
    for (const Seen &s : m_seen)
        lines << QStringLiteral("seen %1 \"%2\" -> %3%4")
                     .arg(s.className, s.text, s.pressed.isEmpty() ? "rejected" : s.pressed,
                          s.clicked.isEmpty() ? QString() : QStringLiteral(" (clicked %1)").arg(s.clicked));
    for (const Expected &e : m_expected)
        lines << QStringLiteral("still expected \"%1\" -> %2").arg(e.text, e.button);
    for (const QString &m : m_expectedMenus)
        lines << QStringLiteral("still expected menu action \"%1\"").arg(m);
    for (const QString &f : m_failures)
        lines << QStringLiteral("failure: ") + f;
    return lines.join(QLatin1Char('\n'));
}

QString ModalHelper::dialogText(QWidget *dialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        return box->text();
    return dialog->windowTitle();
}

void ModalHelper::typeFileName(QWidget *dialog, const QString &path)
{
    // QVERIFY2 returns from this function on failure, so the pointer is not null below.
    auto *files = qobject_cast<QFileDialog *>(dialog);
    QVERIFY2(files, "not a file dialog");
    // Typed into the name field as well: the dialog's file list fills asynchronously.
    files->selectFile(path);
    if (auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
}

bool ModalHelper::pressButton(QWidget *widget, const QString &label)
{
    // Only a visible button counts; the click is synchronous, so the dialog's handlers have run
    // when this returns.
    QAbstractButton *button = visibleButton(widget, label);
    if (button)
        button->click();
    return button != nullptr;
}

void ModalHelper::expectMenu(const QString &actionText)
{
    m_watchMenus = true;
    m_expectedMenus.append(actionText);
}

void ModalHelper::watchMenus()
{
    m_watchMenus = true;
}

bool ModalHelper::pollMenu()
{
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup || !popup->isVisible())
        return false;
    // The popup can stay active for some ticks after its answer. Returning true keeps poll() away
    // from the dialogs meanwhile.
    if (popup == m_lastMenu)
        return true; // still closing after our answer
    m_lastMenu = popup;

    QStringList texts;
    for (QAction *action : popup->actions())
        texts << plainLabel(action->text());
    m_menusSeen << texts;

    if (m_expectedMenus.isEmpty()) {
        m_failures << QStringLiteral("unexpected menu [%1]").arg(texts.join(QStringLiteral(", ")));
        popup->close();
        return true;
    }
    // Taken off the queue whether or not an action matches, so one wrong menu does not shift the
    // expectations of later ones.
    const QString wanted = m_expectedMenus.takeFirst();
    if (wanted.isEmpty()) {
        popup->close();
        return true;
    }
    for (QAction *action : popup->actions()) {
        // The first action containing the text wins: with "Save as" listed before "Save", wanting
        // "Save" triggers "Save as".
        if (plainLabel(action->text()).contains(wanted)) {
            // Closing first lets QMenu::exec return before the action's receivers run, as a click would.
            popup->close();
            action->trigger();
            return true;
        }
    }
    // The popup is closed here too, since its exec() would otherwise keep the test waiting.
    m_failures << QStringLiteral("menu [%1] has no action \"%2\"").arg(texts.join(QStringLiteral(", ")), wanted);
    popup->close();
    return true;
}

void ModalHelper::poll()
{
    // Popups go first, because a menu may be open on top of a modal dialog; the dialog waits for a
    // later tick.
    if (m_watchMenus && pollMenu())
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // reject() ends a QDialog's exec() with the rejected result; a modal widget of another class
    // can only be closed.
    auto rejectDirectly = [modal]() {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    };
    // The QPointer turns null when the dialog is destroyed, so a new dialog that happens to get
    // the same address is not taken for the old one.
    if (modal == m_lastHandled) {
        // Still closing after our answer; one given through the window system may never arrive.
        if ((m_throughWindowSystem || m_answeredByKey) && m_sinceAnswer.isValid() &&
            m_sinceAnswer.elapsed() > TestWait::kLimitMs) {
            m_failures << QStringLiteral("dialog \"%1\" did not take its answer").arg(dialogText(modal));
            // An invalid timer fails the check above, so the failure is reported once and not on
            // every tick.
            m_sinceAnswer.invalidate();
            rejectDirectly();
        }
        return;
    }
    // A key through the X server reaches the window that has the X focus.
    if (m_keysThroughXServer && !m_expected.isEmpty() && m_expected.first().key != Qt::Key_unknown &&
        !modal->isActiveWindow())
        return;
    // Set only after the focus check above, which returns without touching any state, so a dialog
    // still waiting for focus is looked at afresh on the next tick.
    m_lastHandled = modal;
    m_sinceAnswer.start();
    m_answeredByKey = false;

    Seen seen{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), dialogText(modal), {}, {}};
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // The entry is appended further down, so the handler keeps its future index; a pointer
        // into the list could go stale as the list grows.
        const int index = m_seen.size();
        connect(box, &QMessageBox::buttonClicked, this, [this, index](QAbstractButton *button) {
            if (index < m_seen.size())
                m_seen[index].clicked = plainLabel(button->text());
        });
    }
    // Escape through the window system is only queued, and the dialog closes later; the direct way
    // closes it before returning.
    auto reject = [this, modal, rejectDirectly]() {
        if (m_throughWindowSystem)
            queueKeyFromWindowSystem(modal, Qt::Key_Escape);
        else
            rejectDirectly();
    };

    if (m_expected.isEmpty()) {
        m_failures << QStringLiteral("unexpected dialog \"%1\"").arg(seen.text);
        m_seen << seen;
        reject();
        return;
    }
    // A wrong text is recorded but the dialog is still answered as planned, so the command under
    // test runs on and the expectations after it stay in step.
    const Expected expected = m_expected.takeFirst();
    if (!expected.text.isEmpty() && !seen.text.contains(expected.text))
        m_failures << QStringLiteral("dialog \"%1\" does not show \"%2\"").arg(seen.text, expected.text);
    if (expected.prepare) {
        // The preparation may close or even delete the dialog; the QPointer shows this without
        // touching a dead widget. The dialog then counts as seen, with no button pressed.
        QPointer<QWidget> alive(modal);
        expected.prepare(modal);
        if (!alive || !alive->isVisible()) {
            m_seen << seen;
            return;
        }
    }
    if (expected.key != Qt::Key_unknown) {
        // Puts this dialog under the wait limit even when other answers are given directly, since
        // a key may be ignored.
        m_answeredByKey = true;
        if (m_keysThroughXServer)
            XScreen::key(xKeyName(expected.key));
        else
            queueKeyFromWindowSystem(modal, expected.key);
        seen.pressed = QStringLiteral("key ") + QKeySequence(expected.key).toString();
        m_seen << seen;
        return;
    }
    if (expected.button.isEmpty()) {
        m_seen << seen;
        reject();
        return;
    }
    // Through the window system, true means that the click was queued, not that the dialog has
    // taken it.
    const bool pressed = m_throughWindowSystem ? queueButtonClickFromWindowSystem(modal, expected.button)
                                               : pressButton(modal, expected.button);
    if (!pressed) {
        m_failures << QStringLiteral("dialog \"%1\" has no button \"%2\"").arg(seen.text, expected.button);
        m_seen << seen;
        reject();
        return;
    }
    seen.pressed = expected.button;
    m_seen << seen;
}
