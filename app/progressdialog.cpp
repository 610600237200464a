/*
 * Shows the progress of a task in a small box that stays on top. The caller drives it: it clears
 * the box with resetProgress(), reports through setProgress() and gives the outcome to
 * setResultText(). The cancel button only emits a signal, while Esc, the window's close and the
 * exit button all pass through reject(), where m_kept can hold the box open.
 */
#include "app/progressdialog.h"

#include "app/dialogkeys.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressDialog::ProgressDialog(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    setupUi();
    // Has to follow setupUi(), as the button slots are found by object name.
    QMetaObject::connectSlotsByName(this);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(tr("进度"));
    resize(200, 150);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint);

    m_gridLayoutMain = new QGridLayout(this);
    m_gridLayoutMain->setObjectName(QStringLiteral("gridLayoutMain"));
    m_gridLayoutMain->setContentsMargins(6, 6, 6, 6);

    m_labelProgressName = new QLabel(tr("完成进度："), this);
    m_labelProgressName->setObjectName(QStringLiteral("labelProgressName"));
    m_gridLayoutMain->addWidget(m_labelProgressName, 0, 0, 1, 1);
    m_labelProgress = new QLabel(this);
    m_labelProgress->setObjectName(QStringLiteral("labelProgress"));
    m_gridLayoutMain->addWidget(m_labelProgress, 0, 1, 1, 1);

    m_progressBar = new QProgressBar(this);
    // The percentage stands in labelProgress, so the bar draws no text of its own.
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximum(100);
    m_progressBar->setMinimum(0);
    m_progressBar->setValue(0);
    m_gridLayoutMain->addWidget(m_progressBar, 1, 0, 1, 2);

    m_labelPrompt = new QLabel(this);
    m_labelPrompt->setObjectName(QStringLiteral("labelPrompt"));
    m_labelPrompt->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    m_gridLayoutMain->addWidget(m_labelPrompt, 2, 0, 1, 2);

    m_btnExit = new QPushButton(this);
    m_btnExit->setObjectName(QStringLiteral("btnExit"));
    m_btnExit->setMinimumSize(0, 40);
    m_btnExit->setText(tr("退出"));
    // Both buttons start hidden and take no room in the grid until the caller shows them.
    m_btnExit->hide();
    m_gridLayoutMain->addWidget(m_btnExit, 3, 0, 1, 2);

    m_btnCancel = new QPushButton(this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setMinimumSize(0, 40);
    m_btnCancel->setText(tr("取消"));
    m_btnCancel->hide();
    m_gridLayoutMain->addWidget(m_btnCancel, 4, 0, 1, 2);
    // A Return meant for another window must not stop the task under way: Return presses nothing here.
    DialogKeys::setReturnButton(this, nullptr);
}

void ProgressDialog::setPromptText(const QString &text)
{
    // Goes to the label beside the percentage; labelPrompt, under the bar, holds the result text
    // instead.
    m_labelProgressName->setText(text);
}

// Clears the percentage, the result and the bar for another run; the prompt, the title and the
// buttons stay as they are.
void ProgressDialog::resetProgress()
{
    m_labelProgress->clear();
    m_labelPrompt->clear();
    m_progressBar->setValue(0);
}

void ProgressDialog::setProgress(int percent)
{
    m_labelProgress->setText(QString::number(percent) + tr("%"));
    // The bar runs from 0 to 100 and ignores a value outside: 120 would show as "120%" with the
    // bar left where it was.
    m_progressBar->setValue(percent);
}

void ProgressDialog::setResultText(const QString &text)
{
    m_labelPrompt->setText(text);
}

void ProgressDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
}

void ProgressDialog::setCancelVisible(bool visible)
{
    m_btnCancel->setVisible(visible);
}

void ProgressDialog::setExitVisible(bool visible)
{
    m_btnExit->setVisible(visible);
}

void ProgressDialog::on_btnCancel_clicked()
{
    emit cancelClicked();
}

void ProgressDialog::reject()
{
    // QDialog turns Esc and the window's close into reject(), and ignores the close if the dialog
    // is still visible afterwards, so this one check covers both. accept() and hide() do not pass
    // here and still put the box away.
    if (m_kept)
        return;
    QDialog::reject();
}

void ProgressDialog::on_btnExit_clicked()
{
    // Goes through the check in reject(), so the exit button does nothing while the box is kept.
    reject();
}
