#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "datafiles/lynxheader.h"
#include "filetools/tooljobs.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The conversion tool's dialog: one image data file (qsi) into one stitching-conversion file (qsb).
class ConvertFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConvertFileDialog(QWidget *parent = nullptr);
    ~ConvertFileDialog() override;

    // The source list replaces out; the destination text is appended to out.
    void getSrcFileList(QStringList &out) const;
    void getDstFileList(QStringList &out) const;

    int isFileCorrect(const QString &path, LYNXheader *header);
    QString getFileInfoText(const QString &path, const LYNXheader &header);
    // The path with ".qsb" added when its file name has no suffix (the folders are not looked at).
    static QString withQsbSuffix(const QString &path);
    // Start depth in m of the first row; true when the header cannot be read.
    bool getFileStartDepth(QString path, float pulseStep, float &depth);

    // Whether a conversion started here has not ended yet, and how many.
    bool isConvertRunning() const { return m_jobs.isRunning(); }
    int runningConversions() const { return m_jobs.running(); }

    // While a conversion runs, a close (Esc, 退出, the title bar) asks whether to stop it, and the dialog stays open to
    // show how it ended.
    void done(int result) override;

signals:
    void startConvert();
    // The user asked to stop the running conversion.
    void stopConvert();

public slots:
    void onSeekFile();
    void on_btnSeekFileDst_clicked();
    void onStartupConvert();
    void onConvertProgressPrompt(int value);
    void onConvertInfoPrompt(QString text);
    // The worker's word that a conversion started here has ended, whatever its progress said.
    void onConvertEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void closeWidget();
    QString startFolder() const;

    QLabel *labelFileName = nullptr;
    QLineEdit *lEditFileName = nullptr;
    QPushButton *btnSeekFile = nullptr;
    QLabel *labelFileNameDst = nullptr;
    QLineEdit *lEditFileNameDst = nullptr;
    QPushButton *btnSeekFileDst = nullptr;
    QProgressBar *progressBar = nullptr;
    QTextEdit *textEditRemind = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;
    QStringList m_srcFileList;
    ToolJobs m_jobs; // conversions started here that have not reported their end
};
