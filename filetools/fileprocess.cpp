/*
 * Connects the file-tool dialogs to one worker thread that carries out their long operations. The
 * merge, split or convert dialog signals a start, the matching slot copies its settings into a new
 * FileToolJob, and postJob queues that on the worker. Progress, text and end signals then go from
 * the worker straight to the dialog. Job numbers are kept per dialog, so a stop reaches the jobs
 * of that dialog and leaves the others alone. At the end the worker is stopped before the dialogs
 * are deleted, because its signals are connected to them.
 */
#include "filetools/fileprocess.h"

#include "filetools/convertfiledialog.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/filetooljob.h"
#include "filetools/grexportdatadlg.h"
#include "filetools/mergefiledialog.h"
#include "filetools/repairfiledialog.h"
#include "filetools/splitfiledialog.h"
#include "trajectory/trackexportdatadlg.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace
{

// Takes the pointer by reference so that the caller's own member becomes null; a null pointer
// passes through unharmed.
template <typename T> void drop(T *&p)
{
    delete p;
    p = nullptr;
}

} // namespace

FileProcess::FileProcess(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FileProcess"));
    // Must come before connectSignals(), which uses the worker and dialog pointers made here.
    createObjects();
    connectSignals();
}

FileProcess::~FileProcess()
{
    stopWorker();
    drop(pMergeFileDialog);
    drop(pSplitFileDialog);
    drop(pRepairFileDialog);
    drop(pTrackExportDataDlg);
    drop(pConvertFileDialog);
    drop(pGrExportDataDlg);
}

void FileProcess::createObjects()
{
    // Created without a parent because Qt refuses to move an object that has one to another
    // thread.
    pFileProcessAssistant = new FileProcessAssistant();
    pWorkerThread = new QThread();
    pWorkerThread->setObjectName(QStringLiteral("FileProcessThread"));
    // Direct: the worker is deleted on its own thread, and quit() may be called from any thread.
    connect(pFileProcessAssistant, &QObject::destroyed, pWorkerThread, &QThread::quit, Qt::DirectConnection);
    connect(pWorkerThread, &QThread::finished, pWorkerThread, &QObject::deleteLater);
    // From here on, calls queued to the worker run on pWorkerThread, one after another, once its
    // event loop has started.
    pFileProcessAssistant->moveToThread(pWorkerThread);
    pWorkerThread->start(QThread::InheritPriority);

    pMergeFileDialog = new MergeFileDialog();
    pSplitFileDialog = new SplitFileDialog();
    pRepairFileDialog = new RepairFileDialog();
    pTrackExportDataDlg = new TrackExportDataDlg();
    pConvertFileDialog = new ConvertFileDialog();
    pGrExportDataDlg = new GrExportDataDlg();
}

// The worker emits on its own thread and the dialogs live on this one, so its signals arrive as
// queued calls, in the order they were emitted. SIGNAL/SLOT names are matched at run time: after a
// rename or a changed parameter the code still builds, but the connection fails with a logged
// warning.
void FileProcess::connectSignals()
{
    connect(pMergeFileDialog, SIGNAL(startMerge()), this, SLOT(onStartFileMerge()));
    connect(pFileProcessAssistant, SIGNAL(mergeProgressPrompt(int)), pMergeFileDialog,
            SLOT(onMergeProgressPrompt(int)));
    connect(pFileProcessAssistant, SIGNAL(mergeInfoPrompt(QString)), pMergeFileDialog,
            SLOT(onMergeInfoPrompt(QString)));
    connect(pSplitFileDialog, SIGNAL(startSplit()), this, SLOT(onStartFileSplit()));
    connect(pSplitFileDialog, SIGNAL(stopSplit()), this, SLOT(onStopFileSplit()));
    connect(pFileProcessAssistant, SIGNAL(splitProgressPrompt(int)), pSplitFileDialog,
            SLOT(onSplitProgressPrompt(int)));
    connect(pFileProcessAssistant, SIGNAL(splitInfoPrompt(QString)), pSplitFileDialog,
            SLOT(onSplitInfoPrompt(QString)));
    connect(pFileProcessAssistant, SIGNAL(splitEnded()), pSplitFileDialog, SLOT(onSplitEnded()));
    connect(pConvertFileDialog, SIGNAL(startConvert()), this, SLOT(onStartFileConvert()));
    connect(pFileProcessAssistant, SIGNAL(convertProgressPrompt(int)), pConvertFileDialog,
            SLOT(onConvertProgressPrompt(int)));
    connect(pFileProcessAssistant, SIGNAL(convertInfoPrompt(QString)), pConvertFileDialog,
            SLOT(onConvertInfoPrompt(QString)));
    connect(pMergeFileDialog, SIGNAL(stopMerge()), this, SLOT(onStopFileMerge()));
    connect(pFileProcessAssistant, SIGNAL(mergeEnded()), pMergeFileDialog, SLOT(onMergeEnded()));
    connect(pConvertFileDialog, SIGNAL(stopConvert()), this, SLOT(onStopFileConvert()));
    connect(pFileProcessAssistant, SIGNAL(convertEnded()), pConvertFileDialog, SLOT(onConvertEnded()));
}

// The worker must still exist. For example, a second merge started while the first runs comes with
// running = 2, so both numbers are kept and a stop reaches both; a later start with running = 1
// empties the list first.
void FileProcess::postJob(const FileToolJob &job, QVector<quint64> &jobs, int running)
{
    // The dialog's earlier jobs have all ended: their numbers are of no more use.
    if (running <= 1)
        jobs.clear();
    jobs << pFileProcessAssistant->postJob(job);
}

// The list may still hold numbers of jobs that have ended. Numbers are not reused, so these cannot
// stop a later job.
void FileProcess::cancelJobs(const QVector<quint64> &jobs)
{
    if (!pFileProcessAssistant)
        return;
    // Called directly from this thread: a queued call would wait behind the very operation it is
    // meant to stop.
    for (quint64 job : jobs)
        pFileProcessAssistant->requestCancel(job);
}

void FileProcess::stopWorker()
{
    if (!pWorkerThread)
        return;
    QThread *thread = pWorkerThread;
    // Cleared first, so a second call returns at once.
    pWorkerThread = nullptr;
    // The thread deletes itself when it finishes; here it is waited for and deleted directly.
    disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QString running;
    if (pFileProcessAssistant) {
        FileProcessAssistant *worker = pFileProcessAssistant;
        worker->requestStop();
        // Read before the deletion is queued, because after that the worker may vanish at any
        // moment. The text is empty when no job is running.
        running = worker->runningJobText();
        // Runs after the operation in progress, which stops at its next row; jobs queued behind it
        // are dropped. Deleting the worker quits the thread.
        QMetaObject::invokeMethod(
            worker, [worker]() { delete worker; }, Qt::QueuedConnection);
        // Cleared at once so that cancelJobs() cannot reach an object the other thread may be
        // deleting.
        pFileProcessAssistant = nullptr;
    } else {
        // With no worker there is no destroyed signal to end the event loop, so it is ended here.
        thread->quit();
    }
    if (thread->wait(kStopWaitMs)) {
        // The thread has ended, so its object may go. Destroying a QThread that is still running
        // aborts the program, which is why the path below leaves the object in place.
        delete thread;
        return;
    }
    // Stuck outside its rows (a read that never returns): the program must end all the same, and give up the
    // one-instance guard, rather than wait for it. The thread goes with the process, or deletes itself should it
    // still end before.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (running.isEmpty())
        running = tr("（未知）");
    qWarning("stopWorker: 文件工具的操作未能按时停止, 程序结束时放弃它 ... %s", qUtf8Printable(running));
    // A message box needs a QApplication; with a plain QCoreApplication, or none, the cast gives
    // null and the log line is the only report.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, tr("警告"),
                             tr("文件工具的操作未能在 %1 秒内停止，程序结束时放弃了它：\n%2\n"
                                "它未完成的输出没有放到目标位置，目标保持原样；目标文件夹中可能留下未完成的临时文件。")
                                 .arg(kStopWaitMs / 1000)
                                 .arg(running));
}

void FileProcess::showMergeDialog()
{
    // exec() runs its own event loop, so this function can be entered again while the dialog is
    // open; the test prevents a second exec() on the same dialog. The other show functions do the
    // same.
    if (pMergeFileDialog->isVisible())
        return;
    pMergeFileDialog->exec();
}

void FileProcess::showSplitDialog()
{
    if (pSplitFileDialog->isVisible())
        return;
    pSplitFileDialog->exec();
}

void FileProcess::showRepairDialog()
{
    if (pRepairFileDialog->isVisible())
        return;
    pRepairFileDialog->exec();
}

void FileProcess::showConvertDialog()
{
    if (pConvertFileDialog->isVisible())
        return;
    pConvertFileDialog->exec();
}

void FileProcess::showTrackExportDialog(QString file)
{
    if (pTrackExportDataDlg->isVisible())
        return;
    // Set after the visibility test, so a dialog already open keeps the file it was opened with.
    pTrackExportDataDlg->setSrcFilePath(file);
    pTrackExportDataDlg->exec();
}

void FileProcess::showGrExportDialog(QString file, QList<QSharedPointer<GrDataInfo>> data)
{
    if (pGrExportDataDlg->isVisible())
        return;
    pGrExportDataDlg->setData(file, data);
    pGrExportDataDlg->exec();
}

void FileProcess::onStartFileMerge()
{
    FileToolJob job;
    pMergeFileDialog->getSrcFileList(job.sourceFiles);
    pMergeFileDialog->getDstFileList(job.destFiles);
    job.mergeType = pMergeFileDialog->getMergeType();
    job.overlap = pMergeFileDialog->getOverlapFlag();
    // Type 0 gives MergeQsi, 1 gives MergeMp4 and every other value MergeQsv.
    job.kind = job.mergeType == 0   ? FileToolJob::MergeQsi
               : job.mergeType == 1 ? FileToolJob::MergeMp4
                                    : FileToolJob::MergeQsv;
    postJob(job, m_mergeJobs, pMergeFileDialog->runningMerges());
}

void FileProcess::onStartFileSplit()
{
    qDebug("onStartFileSplit: 启动分割文件");
    FileToolJob job;
    job.kind = FileToolJob::Split;
    job.splitMode = pSplitFileDialog->getSplitMode();
    if (job.splitMode != 0) {
        job.pointInterval = pSplitFileDialog->getPointInterval();
    } else {
        pSplitFileDialog->getDepthRanges(job.splitRanges);
        // Tells runJob() to pass on the ranges instead of the point interval, even when the list
        // of ranges is empty.
        job.hasSplitRanges = true;
    }
    // A split has one source and sets no destination; runJob() does not pass one on for this kind.
    job.sourceFiles = QStringList{pSplitFileDialog->getSourceFile()};
    postJob(job, m_splitJobs, pSplitFileDialog->runningSplits());
}

void FileProcess::onStopFileSplit()
{
    qDebug("onStopFileSplit: 停止分割文件");
    cancelJobs(m_splitJobs);
}

void FileProcess::onStopFileMerge()
{
    qDebug("onStopFileMerge: 停止合并文件");
    cancelJobs(m_mergeJobs);
}

void FileProcess::onStopFileConvert()
{
    qDebug("onStopFileConvert: 停止转换文件");
    cancelJobs(m_convertJobs);
}

void FileProcess::onStartFileConvert()
{
    qDebug("onStartFileConvert: 启动转换文件");
    FileToolJob job;
    job.kind = FileToolJob::Convert;
    pConvertFileDialog->getSrcFileList(job.sourceFiles);
    // The dialog appends to the list it is given, so the list has to start empty; a new job for
    // each start ensures that.
    pConvertFileDialog->getDstFileList(job.destFiles);
    postJob(job, m_convertJobs, pConvertFileDialog->runningConversions());
}
