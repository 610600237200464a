#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// A small always-on-top box showing how far a long operation has come. It only displays what its
// caller gives it: a prompt, a percentage with its bar, and a result line.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

    void setPromptText(const QString &text);
    void resetProgress();
    void setProgress(int percent);
    void setResultText(const QString &text);
    void setTitle(const QString &title);
    // Shows or hides the cancel button; a task that can stop half-way shows it while it runs.
    void setCancelVisible(bool visible);
    // Shows or hides the exit button, which closes the dialog; a task that failed shows it, so that its result
    // can be put away.
    void setExitVisible(bool visible);
    // While kept, Esc and the title bar's close leave the box as it is: the task it shows runs on, and only its
    // own end or its cancel puts the box away.
    void setKeptWhileRunning(bool kept) { m_kept = kept; }
    bool isKeptWhileRunning() const { return m_kept; }

public slots:
    void reject() override;

signals:
    // The cancel button was pressed; the dialog itself stays as it is, the caller stops its task.
    void cancelClicked();

private slots:
    void on_btnExit_clicked();
    void on_btnCancel_clicked();

private:
    void setupUi();

    QGridLayout *m_gridLayoutMain = nullptr;
    QLabel *m_labelProgressName = nullptr;
    QLabel *m_labelProgress = nullptr;
    QLabel *m_labelPrompt = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_btnExit = nullptr;
    QPushButton *m_btnCancel = nullptr;
    bool m_kept = false;
};
