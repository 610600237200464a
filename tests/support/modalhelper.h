#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the modal dialogs that a command opens, in order, from inside their own event loops.
// Each expected dialog names a piece of its text and the label of the button to press (mnemonic
// ampersands are ignored). A modal dialog nobody expected is rejected, so a test never hangs, and
// is reported in failures(). Use it like this:
//
//     ModalHelper modal;
//     modal.expect("确认退出", "是");
//     action->trigger();
//     QVERIFY2(modal.isDone(), qPrintable(modal.report()));
class ModalHelper : public QObject
{
    Q_OBJECT
public:
    struct Seen {
        QString className;
        QString title;
        QString text;
        QString pressed; // empty when the dialog was rejected; "key <name>" when it was answered by a key
        QString clicked; // the button a message box reports clicked, whatever pressed it
    };

    explicit ModalHelper(QObject *parent = nullptr);
    ~ModalHelper() override;

    // The next modal dialog must show a text containing expectedText (empty: any text); press the
    // button whose label is buttonLabel. An empty label rejects the dialog (as Esc would).
    void expect(const QString &expectedText, const QString &buttonLabel);
    // As above, running prepare on the dialog first (typing a text, ticking a box); no button is pressed when
    // prepare closed the dialog. A nested dialog that prepare opens needs a second ModalHelper made inside
    // prepare: Qt does not fire this helper's timer again while its own poll is running.
    void expect(const QString &expectedText, const QString &buttonLabel, std::function<void(QWidget *)> prepare);

    // The next modal dialog must show a text containing expectedText; answer it with the key, queued through the
    // window system as a user's key is. A dialog that has not closed within the wait limit after the key is
    // reported in failures() and rejected directly. seen() then tells which button a message box took it for.
    // prepare, when given, runs on the dialog first, as for expect.
    void expectKey(const QString &expectedText, Qt::Key key, std::function<void(QWidget *)> prepare = {});

    // Answers given from now on go through the window system, as a user's: a button is clicked with queued mouse
    // events on the dialog's QWindow and a rejection is the Escape key, so that they pass every event filter a
    // user's input passes. A dialog that has not closed within the wait limit after its answer is reported in
    // failures() and rejected directly, so that a test never hangs on it.
    void setAnswerThroughWindowSystem(bool on) { m_throughWindowSystem = on; }
    // Keys of expectKey go through the X server instead, as a user's do (tests under Xvfb): each once the dialog
    // is the active window, where the X server sends it.
    void setKeysThroughXServer(bool on) { m_keysThroughXServer = on; }

    // Popup menus (QMenu::exec runs its own loop too). Once watched, the next popup must offer an
    // action whose text contains actionText; it is triggered (an empty text closes the menu unchosen).
    // A popup nobody expected is closed and reported. Menus are watched only after one of these calls,
    // so tests that open popups of their own are left alone.
    void expectMenu(const QString &actionText);
    void watchMenus();
    // Action texts of every popup met so far.
    const QList<QStringList> &menusSeen() const { return m_menusSeen; }

    // Every dialog met so far, expected or not.
    const QList<Seen> &seen() const { return m_seen; }
    QStringList seenTexts() const;
    // Mismatched texts, missing buttons and unexpected dialogs.
    const QStringList &failures() const { return m_failures; }
    int pendingCount() const { return m_expected.size(); }
    // All expectations met and nothing unexpected happened.
    bool isDone() const { return m_expected.isEmpty() && m_expectedMenus.isEmpty() && m_failures.isEmpty(); }
    // A readable account for failure messages.
    QString report() const;

    // The text a dialog shows: a message box's text, else its window title.
    static QString dialogText(QWidget *dialog);
    // Presses the button labelled label inside widget; false when there is none.
    static bool pressButton(QWidget *widget, const QString &label);
    // Types path into a file dialog's name field and selects it, as a user does before pressing Return (or before
    // the caller accepts the dialog); a failure of the test where dialog is no file dialog.
    static void typeFileName(QWidget *dialog, const QString &path);

private:
    struct Expected {
        QString text;
        QString button;
        std::function<void(QWidget *)> prepare;
        Qt::Key key = Qt::Key_unknown;
    };
    void poll();
    bool pollMenu();

    QTimer m_timer;
    QList<Expected> m_expected;
    QList<Seen> m_seen;
    QStringList m_failures;
    QPointer<QWidget> m_lastHandled;
    bool m_throughWindowSystem = false;
    bool m_answeredByKey = false;
    bool m_keysThroughXServer = false;
    QElapsedTimer m_sinceAnswer;
    bool m_watchMenus = false;
    QStringList m_expectedMenus;
    QList<QStringList> m_menusSeen;
    QPointer<QWidget> m_lastMenu;
};
