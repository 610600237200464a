#pragma once

#include <QString>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QPushButton;
class QWidget;

// What Return and Esc do in the program's dialogs and questions.
//
// Qt makes the first push button of a dialog that may take Return its default when no button is set as one:
// in a form that is often a stepper, an "添加" or a file picker, which Return then presses from any field.
namespace DialogKeys
{

// Return in the dialog presses accept and no other button: every other push button of the dialog (a stepper,
// an add, a file picker, a delete, a start of a tool) is never its default and takes no Return, not even with
// the focus on it (Space still presses it). Without accept, Return presses nothing. Esc rejects the dialog as
// before. Call it once the dialog's buttons are built.
void setReturnButton(QDialog *dialog, QPushButton *accept);

// Return in this field of a dialog set up by setReturnButton ends the typing and presses nothing: the field
// holds input that another button than the accept one takes (a segment to add), which accepting would lose.
void keepReturnIn(QWidget *field);

// Return and Esc in the question give the answer safe: "否" where the other answer removes data or quits.
void setSafeAnswer(QMessageBox *box, QAbstractButton *safe);

// A question answered 是, 否 or 取消, titled "提示": Return answers 是, Esc and the window's close 取消 (which keeps
// everything as it was). Returns QMessageBox::Yes, QMessageBox::No or QMessageBox::Cancel.
int askYesNoCancel(QWidget *parent, const QString &text);

} // namespace DialogKeys
