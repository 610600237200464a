#include "filetools/tooljobs.h"

#include "app/dialogkeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

void ToolJobs::started()
{
    ++m_running;
    m_stopAsked = false;
}

void ToolJobs::ended()
{
    if (m_running > 0)
        --m_running;
    if (m_running > 0)
        return;
    m_stopAsked = false;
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
