/*
 * Turns a worker's numbers and lines into what a tool dialog shows, keeping no state of its own.
 */
#include "filetools/toolprogressprotocol.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextEdit>

void ToolProgressProtocol::showProgress(QWidget *dialog, const char *context, QProgressBar *bar, int value,
                                        const char *failureText)
{
    if (value < 0) {
        QMessageBox::warning(dialog, QCoreApplication::translate(context, "警告"),
                             QCoreApplication::translate(context, failureText), QMessageBox::Ok);
        return;
    }
    // Values above 100 are held at 100; a dialog without a bar passes null and still gets the
    // failure box.
    if (bar)
        bar->setValue(qMin(value, 100));
}

void ToolProgressProtocol::appendInfo(QTextEdit *box, const QString &text)
{
    if (box)
        box->append(text);
}
