#pragma once

#include <QDialog>
#include <QPair>
#include <QString>
#include <QVector>

#include "datafiles/lynxheader.h"
#include "filetools/tooljobs.h"

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;

// The split tool's dialog: one image data file, cut by up to two depth ranges (m) or into pieces of a
// fixed length (cm); the pieces go into a folder beside the source.
class SplitFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SplitFileDialog(QWidget *parent = nullptr);
    ~SplitFileDialog() override;

    int getSplitMode() const;
    QString getSourceFile() const;
    double getPointInterval() const;
    void getDepthRanges(QVector<QPair<float, float>> &out) const;

    int isFileCorrect(const QString &path, LYNXheader *header);
    QString getFileInfoText(const QString &path, const LYNXheader &header);

    // Whether a split started here has not ended yet.
    bool isSplitRunning() const { return m_jobs.isRunning(); }
    int runningSplits() const { return m_jobs.running(); }

signals:
    void startSplit();
    // The user asked to stop the running split.
    void stopSplit();

public slots:
    void on_btnSrcFileName_clicked();
    void on_radioButtonDepth_toggled(bool checked);
    void on_radioButtonPoint_toggled(bool checked);
    void onStartupSplit();
    void onSplitProgressPrompt(int value);
    void onSplitInfoPrompt(QString text);
    // The worker's word that a split started here has ended, whatever its progress said.
    void onSplitEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    // While a split runs, a close (Esc, 退出, the title bar) asks whether to stop it, and the dialog stays open to
    // show how it ended.
    void done(int result) override;

private:
    void applySplitMode(bool point);
    // Asks before files at the pieces' names are replaced, then starts the split.
    void startIfAllowed(const QString &source, bool intervalMode, int intervalCm);
    void closeWidget();

    QGroupBox *gBoxFileInfo = nullptr;
    QLabel *labelSrcFileName = nullptr;
    QLineEdit *lEditSrcFileName = nullptr;
    QPushButton *btnSrcFileName = nullptr;
    QRadioButton *radioButtonDepth = nullptr;
    QRadioButton *radioButtonPoint = nullptr;
    QGroupBox *gBoxDepth = nullptr;
    QLineEdit *lEditFileStartDepth1 = nullptr;
    QLineEdit *lEditFileStopDepth1 = nullptr;
    QLineEdit *lEditFileStartDepth2 = nullptr;
    QLineEdit *lEditFileStopDepth2 = nullptr;
    QGroupBox *gBoxPoint = nullptr;
    QLabel *labelPointInterval = nullptr;
    QLineEdit *lEditPointInterval = nullptr;
    QProgressBar *progressBar = nullptr;
    QTextEdit *textEditRemind = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;
    ToolJobs m_jobs; // splits started here that have not reported their end
};
