/*
 * Polls for the active modal dialog from a timer, which keeps firing inside the dialog's own event
 * loop while the test is blocked in it. Each new dialog takes the next answer, is logged, and gets
 * its reaction as a queued call or key, so that poll() has returned before the dialog closes.
 */
#include "support/dialoganswerer.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>

DialogAnswerer::DialogAnswerer(const QStringList &answers) : m_answers(answers)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start(20);
}

void DialogAnswerer::poll()
{
    ++m_looks;
    if (m_keyed && m_keyed->isVisible() && m_keyedSince.elapsed() > TestWait::kLimitMs) {
        failures << QStringLiteral("\"%1\" did not take its key").arg(ModalHelper::dialogText(m_keyed));
        QMetaObject::invokeMethod(m_keyed, "reject", Qt::QueuedConnection);
        m_keyed.clear();
    }
    // A dialog that has closed is forgotten, so the same object shown again counts as new and
    // takes another answer.
    m_answered.erase(std::remove_if(m_answered.begin(), m_answered.end(),
                                    [](const QPointer<QWidget> &w) { return !w || !w->isVisible(); }),
                     m_answered.end());
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || m_answered.contains(modal))
        return;
    // A progress dialog asks nothing: it is left to run and to close by itself. The program's own shows
    // when an import or a tool runs long, as on a busy machine.
    if (qobject_cast<QProgressDialog *>(modal) || modal->inherits("ProgressDialog"))
        return;
    m_answered << modal;
    // With the answers used up this is empty, which cancels a file dialog and rejects a message
    // box that has no button of that label.
    const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        texts << dialog->windowTitle();
        // An empty entry keeps details in step with texts. proposed and filters grow for file
        // dialogs only and have their own numbering.
        details << QString();
        // Read before the answer is typed, which would replace the proposal.
        proposed << dialog->selectedFiles().value(0);
        filters << dialog->nameFilters().join(QStringLiteral(";;"));
        if (answer.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        ModalHelper::typeFileName(dialog, answer);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        texts << box->text();
        details << box->informativeText();
        static const QHash<QString, Qt::Key> keys = {{QStringLiteral("key:Return"), Qt::Key_Return},
                                                     {QStringLiteral("key:Enter"), Qt::Key_Enter},
                                                     {QStringLiteral("key:Esc"), Qt::Key_Escape},
                                                     {QStringLiteral("key:Space"), Qt::Key_Space}};
        if (keys.contains(answer)) {
            m_keyed = box;
            m_keyedSince.start();
            queueKeyFromWindowSystem(box, keys.value(answer));
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            // text() returns a copy, so the button keeps its mnemonic while "&Yes" matches the
            // answer "Yes".
            if (button->text().remove(QLatin1Char('&')) == answer) {
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
                return;
            }
        }
        QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
    } else {
        // Any other modal window is just closed, yet it has used up an answer.
        texts << modal->windowTitle();
        details << QString();
        QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
    }
}
