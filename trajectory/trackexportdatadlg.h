#pragma once

#include <QDialog>
#include <QString>

#include "datafiles/lynxheader.h"

class QTextEdit;

// The trajectory export dialog: turns image data files into trajectory files (qsg).
class TrackExportDataDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TrackExportDataDlg(QWidget *parent = nullptr);
    ~TrackExportDataDlg() override;

    // The image data file open in the main window; the output path becomes
    // "<folder>/<base>_轨迹.qsg" beside it.
    void setSrcFilePath(const QString &path);
    QString srcFilePath() const { return m_strSrcFilePath; }
    QString outputFilePath() const { return m_strDstFilePath; }

    int isFileCorrect(const QString &path, LYNXheader *header);
    QString getFileInfoText(const QString &path, const LYNXheader &header);

private:
    QTextEdit *textEditSrcFile = nullptr;
    QString m_strSrcFilePath;
    QString m_strDstFilePath;
};
