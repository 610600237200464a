#pragma once

#include <QString>

class QProgressBar;
class QTextEdit;
class QWidget;

// How the tool dialogs show their worker's progress and info lines: a negative value is a failure,
// shown once as a "警告" box with the dialog's own text while the bar keeps its value; 0..100 moves
// the bar. Info lines become new paragraphs of the dialog's message box.
class ToolProgressProtocol
{
public:
    static void showProgress(QWidget *dialog, const char *context, QProgressBar *bar, int value,
                             const char *failureText);
    static void appendInfo(QTextEdit *box, const QString &text);
};
