#pragma once

#include "datafiles/surveyrowrule.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include "datafiles/lynxheader.h"

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The repair tool's dialog: detailed check, repair, mirror and header edit of image data files, and
// the groups of the MP4 repair and the depth-file upgrade. All work runs on the GUI thread.
class RepairFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RepairFileDialog(QWidget *parent = nullptr);
    ~RepairFileDialog() override;

    // The detailed check; also stores the row count and the surplus bytes once the width is accepted.
    int isFileCorrect(const QString &path, LYNXheader *header);
    bool repairQsiFile(const QString &source, const QString &destination, int code,
                       const QStringList &mayReplace = QStringList());
    bool mirrorQsiFile(const QString &source, const QString &destination, bool invert);

    // The message the dialog appends for a check code.
    static QString problemText(int code);
    // Stop depth in cm: start + s x pulse step x total / 10 to the nearest cm (halves up), s = -1 for
    // direction 2.
    static int stopDepth(int start, double pulseStep, qint32 total, qint32 moveDir);

    // Takes path as the chosen file (what the picker does after a choice): check, messages, enabling
    // rules, header editors.
    void chooseFile(const QString &path);
    void showFileHeader();

    int problemCode() const { return m_nProblemCode; }

    // Names of the MP4 repair: "<folder>/<name>-new<rest>" for "<folder>/<name><rest>" (name up to the
    // first dot of the file name), and that name with its last suffix replaced by "h264". Folders are
    // kept as they are.
    static QString mp4RepairDestination(const QString &source);
    static QString mp4RepairRawPath(const QString &destination);

public slots:
    void on_btnSeekSrcFile_clicked();
    void on_btnRepair_clicked();
    void on_btnMirror_clicked();
    void on_btnFileHeader_clicked();
    void on_lEditPulseCount_editingFinished();
    void on_lEditStartDeep_editingFinished();
    void on_lEditStopDeep_editingFinished();
    void on_btnMp4VideoSrc_clicked();
    void on_btnStartMp4VideoRepair_clicked();
    void on_btnQsvSrc_clicked();
    void on_btnStartQsvRepair_clicked();
    void onMergeInfoPrompt(QString text);

protected:
    void showEvent(QShowEvent *event) override;

    QLineEdit *lEditSrcFile = nullptr;
    QPushButton *btnSeekSrcFile = nullptr;
    QPushButton *btnRepair = nullptr;
    QPushButton *btnMirror = nullptr;
    QGroupBox *gBoxFileHeader = nullptr;
    QLineEdit *lEditHoleName = nullptr;
    QLineEdit *lEditDiameter = nullptr;
    QLineEdit *lEditPulseCount = nullptr;
    QLineEdit *lEditStartDeep = nullptr;
    QLineEdit *lEditStopDeep = nullptr;
    QComboBox *cBoxMoveDirect = nullptr;
    QComboBox *cBoxInstallMode = nullptr;
    QPushButton *btnFileHeader = nullptr;
    QGroupBox *gBoxVideo = nullptr;
    QGroupBox *gBoxVideoRepair = nullptr;
    QLineEdit *lEditMp4VideoSrc = nullptr;
    QPushButton *btnMp4VideoSrc = nullptr;
    QLineEdit *lEditMp4VideoDst = nullptr;
    QPushButton *btnMp4VideoDst = nullptr;
    QPushButton *btnStartMp4VideoRepair = nullptr;
    QGroupBox *gBoxQsvRepair = nullptr;
    QLineEdit *lEditQsvSrc = nullptr;
    QPushButton *btnQsvSrc = nullptr;
    QLineEdit *lEditQsvDst = nullptr;
    QPushButton *btnQsvDst = nullptr;
    QPushButton *btnStartQsvRepair = nullptr;
    QProgressBar *progressBar = nullptr;
    QTextEdit *textEditRemind = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;

    LYNXheader m_fileHeader = {};
    int m_nProblemCode = 0;
    qint64 m_nRowCount = 0;
    qint64 m_nRedundantBytes = 0;
    float m_fPulseStep = 0.0f;
    int m_startDepth = 0;
    int m_stopDepth = 0;
    QString m_strLastError;

private:
    void clearHeaderEditors();
    QStringList m_leftOut;           // what the last repair left out, a line a place
    SurveyRowRule::Result m_rowRule; // the last check's rows, sorted: what a repair of a row code leaves out
    // The counts the stop depth is taken from: the count of the last row the repair keeps (the header's total only
    // where the check did not sort the rows).
    qint32 m_stopCounts = 0;
    qint32 m_firstCounts = 0; // the count of the first row the repair keeps: the rows' length with m_stopCounts
    // The question before the header of the survey at path is rewritten in place, listing the changes; true: yes.
    bool confirmHeaderChange(const QString &path, const QStringList &changes);
    qint64 m_fileSize = 0;  // the chosen file's size when it was checked: the header change writes only into that file
    bool m_restart = false; // the last check's code 12 is a second run from zero
};
