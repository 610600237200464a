#pragma once

class ModalHelper;
class QString;
class QWidget;

// Closes a shown top-level widget the way the window system does (title-bar button): the widget
// gets a spontaneous close event. Returns whether the widget accepted it and is now hidden.
bool closeFromWindowSystem(QWidget *widget);

// A close of a dialog queued the way a user gives it through the window system: close "Esc", a click on its "退出"
// button, or else its title bar's close. False where it has no 退出 button.
bool queueCloseTheWay(QWidget *dialog, const QString &close);

// A close of a dialog whose job runs, queued as queueCloseTheWay does, with the question it then asks expected by
// modal and answered by answer ("Return" and "Esc" as keys, else the label of the button clicked). False where the
// close could not be given; the caller waits for modal.
bool closeWhileTheJobRuns(ModalHelper &modal, QWidget *dialog, const QString &question, const QString &close,
                          const QString &answer);
