#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "datafiles/grdatainfo.h"

class ConvertFileDialog;
struct FileToolJob;
class FileProcessAssistant;
class GrExportDataDlg;
class MergeFileDialog;
class QThread;
class RepairFileDialog;
class SplitFileDialog;
class TrackExportDataDlg;

// The data-file tool controller: owns the six tool dialogs and the worker that runs the long file
// operations on a thread of its own, and hands each started operation's parameters to the worker.
class FileProcess : public QObject
{
    Q_OBJECT
public:
    explicit FileProcess(QObject *parent = nullptr);
    // Stops a running operation between rows (its partial output is dropped), ends the worker thread
    // and waits for it, at most kStopWaitMs, then deletes the dialogs.
    ~FileProcess() override;

    // How long the end waits for a running operation to stop. One that waits on something other than its rows
    // longer is left to the end of the process, saying what it was working on: the program still ends.
    static constexpr int kStopWaitMs = 10000;

    // Each runs its dialog modally, unless that dialog is already visible.
    void showMergeDialog();
    void showSplitDialog();
    void showRepairDialog();
    void showConvertDialog();
    void showTrackExportDialog(QString file);
    void showGrExportDialog(QString file, QList<QSharedPointer<GrDataInfo>> data);

    FileProcessAssistant *worker() const { return pFileProcessAssistant; }
    QThread *workerThread() const { return pWorkerThread; }
    MergeFileDialog *mergeDialog() const { return pMergeFileDialog; }
    SplitFileDialog *splitDialog() const { return pSplitFileDialog; }
    RepairFileDialog *repairDialog() const { return pRepairFileDialog; }
    TrackExportDataDlg *trackExportDialog() const { return pTrackExportDataDlg; }
    ConvertFileDialog *convertDialog() const { return pConvertFileDialog; }
    GrExportDataDlg *grExportDialog() const { return pGrExportDataDlg; }

public slots:
    void onStartFileMerge();
    void onStartFileSplit();
    void onStartFileConvert();
    // The dialogs' stops: the jobs started from that dialog that have not ended stop between rows, leaving their
    // targets as they were.
    void onStopFileSplit();
    void onStopFileMerge();
    void onStopFileConvert();

private:
    void createObjects();
    void connectSignals();
    void stopWorker();
    // Posts job and keeps its number in jobs; running is how many of the dialog's jobs have not ended, this one
    // included.
    void postJob(const FileToolJob &job, QVector<quint64> &jobs, int running);
    void cancelJobs(const QVector<quint64> &jobs);

    FileProcessAssistant *pFileProcessAssistant = nullptr;
    QThread *pWorkerThread = nullptr;
    MergeFileDialog *pMergeFileDialog = nullptr;
    SplitFileDialog *pSplitFileDialog = nullptr;
    RepairFileDialog *pRepairFileDialog = nullptr;
    TrackExportDataDlg *pTrackExportDataDlg = nullptr;
    ConvertFileDialog *pConvertFileDialog = nullptr;
    GrExportDataDlg *pGrExportDataDlg = nullptr;
    // The worker's numbers of the jobs started from each dialog since it last had none running.
    QVector<quint64> m_splitJobs;
    QVector<quint64> m_mergeJobs;
    QVector<quint64> m_convertJobs;
};
