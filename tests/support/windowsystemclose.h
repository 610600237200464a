#pragma once

class ModalHelper;
class QString;
class QWidget;

// Closes a shown top-level widget the way the window system does (title-bar button): the widget
// gets a spontaneous close event. Returns whether the widget accepted it and is now hidden.
bool closeFromWindowSystem(QWidget *widget);

// A close of a dialog whose job runs, given the way a user gives it (close: "Esc", its "退出" button, or else the
// title bar) through the window system, with the question it then asks expected by modal and answered by answer
// ("Return" and "Esc" as keys, else the label of the button clicked). False where the close could not be given or
// the title bar closed the dialog at once; the caller waits for modal.
bool closeWhileTheJobRuns(ModalHelper &modal, QWidget *dialog, const QString &question, const QString &close,
                          const QString &answer);
