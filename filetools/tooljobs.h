#pragma once

#include <QPointer>

#include <functional>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QTextEdit;
class QWidget;

// The jobs a tool dialog started on the worker that have not ended yet, and whether the user stopped them. A close
// of the dialog (Esc, its 退出, the title bar) must not leave a job running unseen with its end said nowhere: while
// one runs, the close asks whether to stop it, and the dialog stays open to say how it ended. One press starts one
// job: while one runs, the dialog's start button is disabled and a start that still reaches the dialog is dropped.
class ToolJobs
{
public:
    // The dialog's start button, disabled while a job runs; the focus it had goes to focus (a read-only text), so
    // that a held Space or Return lands on nothing that acts.
    void setStartButton(QAbstractButton *start, QWidget *focus);
    // A job was started from the dialog.
    void started();
    // The worker's word that one of them ended, however. The last one's end withdraws the question of a close: there
    // is nothing left to stop, and the dialog shows the end.
    void ended();
    bool isRunning() const { return m_running > 0; }
    int running() const { return m_running; }
    // The user asked to stop the running jobs: their end is no failure to box.
    bool isStopAsked() const { return m_stopAsked; }

    // Called by the dialog's done(): true when no job runs and the dialog may close. Otherwise asks question
    // (context's translation, 否 the answer of Return and Esc); on 是, while a job still runs, says stopping in
    // remind and calls stop. The dialog stays either way.
    bool allowClose(QDialog *dialog, const char *context, const char *question, const char *stopping, QTextEdit *remind,
                    const std::function<void()> &stop);

private:
    int m_running = 0;
    bool m_stopAsked = false;
    QPointer<QMessageBox> m_question; // the question of a close, while it is shown
    QPointer<QAbstractButton> m_start;
    QPointer<QWidget> m_focus;
};
