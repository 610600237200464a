#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

// Runs a dialog modally, as the program does, and gives it keys as a user does once it is the active window, each
// after the one before has been handled. The strokes:
//   "Return", "Enter" (the keypad's), "Esc", "Tab", "Space",
//   "Up", "Down", "Left", "Right"                           a key pressed and released;
//   "hold:Space"                                            the key held until the keyboard has repeated it
//                                                           eight times, then released;
//   "type:text"                                             the text typed key by key;
//   "focus:name", "clear:name"                              the user's click into the named field (and, for
//                                                           "clear", the text selected away);
//   "click:label"                                           a click on the dialog's button of that label;
//   "then:key"                                              the next other modal window that opens (a question)
//                                                           is answered with this key instead of being closed.
// Keys go through the window system's queue into the dialog's window (offscreen tests), or through the X server
// as a user's keys do (tests under Xvfb with a window manager). Any other modal window that opens meanwhile (a
// file picker, a warning) is noted and closed, or answered as a "then:" stroke said. The dialog stays open when the
// last stroke has been handled and it is still shown; it is then rejected directly, so that its state can be looked at
// afterwards. whenShown, when given, runs once the dialog is the active window, before the first stroke (a file picked,
// as the user picks it).
class DialogKeyRun : public QObject
{
public:
    enum Ending { Accepted = 1, Rejected = 0, StaysOpen = -1, NoEnd = -2 };
    enum class Input { WindowSystemQueue, XServer };

    DialogKeyRun(QDialog *dialog, const QStringList &strokes, Input input = Input::WindowSystemQueue,
                 const std::function<void(QDialog *)> &whenShown = {});

    // Accepted, Rejected, StaysOpen, or NoEnd when the keys were not all taken within the wait limit.
    int ending() const { return m_ending; }
    // "class: text or title" of every other modal window that opened ("… [key]" when answered with a key).
    const QStringList &others() const { return m_others; }
    // Where the keyboard focus was once each stroke had been handled: the object name of the focus widget, a
    // button's label where it has no name, else its class; "-" where no widget had the focus.
    const QStringList &focusTrail() const { return m_focusTrail; }

    static QString endingName(int ending);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sends one stroke into the window of dialog (the dialog or a question it opened); the number of key and
    // button releases (modifiers left aside) it makes.
    int send(QWidget *dialog, const QString &stroke);
    static QString focusName();

    Input m_input;
    int m_releases = 0;
    int m_ending = NoEnd;
    QStringList m_others;
    QStringList m_focusTrail;
    QStringList m_answers; // keys of "then:" strokes not yet used
    int m_spacePresses = 0;
    bool m_holding = false;
};
