#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "datafiles/lynxheader.h"
#include "datafiles/trackfileheader.h"

class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

// The trajectory export dialog "导出轨迹数据": turns image data files into trajectory files (qsg) for the
// separate trajectory program, and can start that program on the last file written.
class TrackExportDataDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TrackExportDataDlg(QWidget *parent = nullptr);
    ~TrackExportDataDlg() override;

    // The image data file open in the main window; the output path becomes
    // "<folder>/<base>_轨迹.qsg" beside it (base name up to the first dot).
    void setSrcFilePath(const QString &path);
    QString srcFilePath() const { return m_strSrcFilePath; }
    QString outputFilePath() const { return m_strDstFilePath; }
    QStringList acceptedFiles() const { return m_fileList; }

    int isFileCorrect(const QString &path, LYNXheader *header);
    QString getFileInfoText(const QString &path, const LYNXheader &header);

    // The checks after the file dialog: one refusal box per file that fails the header check, the
    // others become the accepted files. An empty choice only disables the export.
    void chooseSourceFiles(const QStringList &files);
    // The qsg writer; true when the file was written. Refusals and failures are shown in a box.
    bool exportTrackFile(const QString &imagePath, const QString &qsgPath, double spacingCm);
    static void fillTrackFileHeader(TrackFileHeader &header, const LYNXheader &source);
    // "<folder>/<base>_轨迹.qsg" for an image data file.
    static QString outputPathFor(const QString &imagePath);

public slots:
    void on_btnSeekSrcFile_clicked();
    void on_btnExport_clicked();
    void onOpenWithTrack();
    void onInfoPrompt(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupUi();
    void updateOpenWithButton(bool enable);

    QVBoxLayout *verticalLayout = nullptr;
    QLabel *labelSrcFile = nullptr;
    QTextEdit *textEditSrcFile = nullptr;
    QPushButton *btnSeekSrcFile = nullptr;
    QPushButton *btnExport = nullptr;
    QGroupBox *gBoxFileHeader = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *labelMeasurePtGap = nullptr;
    QLineEdit *lEditMeasurePtGap = nullptr;
    QLabel *labelMeasurePtGapUnit = nullptr;
    QProgressBar *progressBar = nullptr;
    QTextEdit *textEditRemind = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;
    QPushButton *btnOpenWith = nullptr;

    char m_header[512];
    QStringList m_fileList;
    QString m_strSrcFilePath;
    QString m_strDstFilePath;
};
