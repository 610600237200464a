#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Answers the modal dialogs that appear, in order: a file dialog gets the file name typed in (an empty
// answer cancels it), a message box gets the button with the given label (no such button rejects it), or, for an
// answer "key:Return", "key:Enter", "key:Esc" or "key:Space", that key queued through the window system as a user's
// (a box still open after the wait limit is rejected directly and named in failures, so that a test never hangs).
// The text (or a file dialog's title) of every dialog met is recorded in texts; for a file dialog also the
// name it proposed and its filters (joined by ";;"). A progress dialog (Qt's or the program's) is left alone.
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(const QStringList &answers);
    QStringList texts;
    // A message box's informative text, at the same place as its text in texts (empty for other dialogs).
    QStringList details;
    QStringList proposed;
    QStringList filters;
    QStringList failures;
    // How many times it has looked for a dialog to answer: a test waits for a few more looks to show that what
    // stands on the screen is left alone.
    int looks() const { return m_looks; }

private:
    void poll();

    int m_looks = 0;

    QStringList m_answers;
    QTimer m_timer;
    // Dialogs answered and still shown: one whose question box has closed is active again until its answer
    // lands, and is not answered twice.
    QList<QPointer<QWidget>> m_answered;
    // The box last answered by a key, and since when.
    QPointer<QWidget> m_keyed;
    QElapsedTimer m_keyedSince;
};
