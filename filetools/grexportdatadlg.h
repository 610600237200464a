#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include "datafiles/grdatainfo.h"

class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

// The gamma export dialog ("导出测井数据"): writes the open file's gamma samples (depth, temperature,
// gamma), thinned to a point spacing, to "<base>.txt" beside the data file. It states the range it writes from
// when shown, and where the file went (or that it could not be written) after an export. GUI thread only.
class GrExportDataDlg : public QDialog
{
    Q_OBJECT
public:
    explicit GrExportDataDlg(QWidget *parent = nullptr);
    ~GrExportDataDlg() override;

    // Keeps the path and shares the caller's list (the samples are not changed).
    void setData(const QString &path, const QList<QSharedPointer<GrDataInfo>> &records);
    QString dataFilePath() const { return m_strFilePath; }
    const QList<QSharedPointer<GrDataInfo>> &records() const { return m_grDataList; }

public slots:
    void on_btnSeekSrcFile_clicked();
    void on_btnExport_clicked();
    void onInfoPrompt(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The depths and count of the samples the export writes from, as the dialog states them.
    QString rangeText() const;

    QVBoxLayout *verticalLayout = nullptr;
    QLabel *labelSrcFile = nullptr;
    QLineEdit *textEditSrcFile = nullptr;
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

    QString m_strFilePath;
    QList<QSharedPointer<GrDataInfo>> m_grDataList;
};
