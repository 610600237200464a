#pragma once

#include <QDialog>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "datafiles/lynxheader.h"
#include "filetools/tooljobs.h"

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The merge tool's dialog: two source files (image data files, MP4 recordings or depth files) and a
// destination; checks them, chooses the merge type and, for image data files, the merge mode, and
// starts the merge.
class MergeFileDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kSlots = 5;

    explicit MergeFileDialog(QWidget *parent = nullptr);
    ~MergeFileDialog() override;

    void getSrcFileList(QStringList &out) const;
    void getDstFileList(QStringList &out) const;
    int getMergeType() const { return m_nMergeType; }
    bool getOverlapFlag() const { return m_blOverlap; }

    int isFileCorrect(const QString &path, LYNXheader *header);
    QString getFileInfoText(const QString &path, const LYNXheader &header);
    // Start depth in m of the first row; true when the header cannot be read.
    bool getFileStartDepth(QString path, float pulseStep, float &depth);

    // Whether a merge started here has not ended yet, and how many.
    bool isMergeRunning() const { return m_jobs.isRunning(); }
    int runningMerges() const { return m_jobs.running(); }

    // While a merge runs, a close (Esc, 退出, the title bar) asks whether to stop it, and the dialog stays open to
    // show how it ended.
    void done(int result) override;

signals:
    void startMerge();
    // The user asked to stop the running merge.
    void stopMerge();

public slots:
    void onSeekFile();
    void on_btnSeekFileDst_clicked();
    void onStartupMerge();
    void onMergeProgressPrompt(int value);
    void onMergeInfoPrompt(QString text);
    // The worker's word that a merge started here has ended, whatever its progress said.
    void onMergeEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void closeWidget();
    void resetSlots();
    QString startFolder() const;
    void warn(const QString &text);

    QGridLayout *gridLayout = nullptr;
    QLabel *labelFileName[kSlots] = {};
    QLineEdit *lEditFileName[kSlots] = {};
    QPushButton *btnSeekFile[kSlots] = {};
    QLabel *labelFileNameDst = nullptr;
    QLineEdit *lEditFileNameDst = nullptr;
    QPushButton *btnSeekFileDst = nullptr;
    QProgressBar *progressBar = nullptr;
    QTextEdit *textEditRemind = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;

    QVector<QString> m_filePaths;
    QVector<QString> m_holeNumbers;
    QVector<int> m_holeDiameters;
    QVector<double> m_pulseSteps;
    QVector<int> m_moveDirs;
    QVector<int> m_compassModes;
    QVector<int> m_widths;
    // The depths (cm, exact) of the first and the last row of each picked survey: the worker places the
    // surveys by them.
    QVector<QPair<double, double>> m_rowDepths;
    QVector<char> m_used;
    int m_nMergeType = -1;
    bool m_blOverlap = false;
    ToolJobs m_jobs; // merges started here that have not reported their end
};
