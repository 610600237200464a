#include "filetools/tooljobs.h"

#include "app/dialogkeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

void ToolJobs::setStartButton(QAbstractButton *start, QWidget *focus)
{
    m_start = start;
    m_focus = focus;
}

void ToolJobs::started()
{
    ++m_running;
    m_stopAsked = false;
    if (!m_start)
        return;
    // Disabling a focused button would hand the focus on to the next button (退出): a held key would then ask to
    // stop the job it has just started.
    // Its window's focus, also while another window is active: the keys go there once the dialog is active again.
    if (m_start->window()->focusWidget() == m_start && m_focus)
        m_focus->setFocus(Qt::OtherFocusReason);
    m_start->setEnabled(false);
}

void ToolJobs::ended()
{
    if (m_running > 0)
        --m_running;
    if (m_running > 0)
        return;
    m_stopAsked = false;
    if (m_start)
        m_start->setEnabled(true);
    if (m_question)
        m_question->reject();
}

bool ToolJobs::allowClose(QDialog *dialog, const char *context, const char *question, const char *stopping,
                          QTextEdit *remind, const std::function<void()> &stop)
{
    if (m_running == 0)
        return true;
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate(context, "提示"),
                    QCoreApplication::translate(context, question), QMessageBox::Yes | QMessageBox::No, dialog);
    box.setButtonText(QMessageBox::Yes, QCoreApplication::translate(context, "是"));
    box.setButtonText(QMessageBox::No, QCoreApplication::translate(context, "否"));
    DialogKeys::setSafeAnswer(&box, box.button(QMessageBox::No));
    m_question = &box;
    const int answer = box.exec();
    m_question = nullptr;
    // The job may have ended while the question was shown: nothing is left to stop.
    if (answer != QMessageBox::Yes || m_running == 0)
        return false;
    m_stopAsked = true;
    if (remind)
        remind->append(QCoreApplication::translate(context, stopping));
    stop();
    return false;
}
