/*
 * Runs file jobs one at a time on the thread this object lives on. postJob numbers a job and
 * queues it; runJob later copies its settings into the members, which serve as the parameters of
 * the operation, and calls the function for its kind. Results leave as signals: text, progress
 * with -1 for failure or stop, and an end signal. Other threads share the set of cancelled numbers
 * and the text of the running job, each guarded by its own mutex.
 */
#include "filetools/fileprocessassistant.h"

#include "filetools/safemediaoutput.h"

#include <QDebug>
#include <QMetaObject>

#include <new>
#include <stdexcept>

FileProcessAssistant::FileProcessAssistant(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FileProcessAssistant"));
}

// FileProcess queues the deletion to the worker thread, so the media files are closed on the
// thread that ran the jobs.
FileProcessAssistant::~FileProcessAssistant()
{
    closeMediaInputFile();
    closeMediaOutputFile();
}

void FileProcessAssistant::setSourceFiles(const QStringList &files)
{
    // True when both lists use the same data block, so there is nothing to copy. Equal lists in
    // separate blocks are still assigned.
    if (files.isSharedWith(m_srcFileList))
        return;
    m_srcFileList = files;
}

void FileProcessAssistant::setDestFiles(const QStringList &files)
{
    if (files.isSharedWith(m_dstFileList))
        return;
    m_dstFileList = files;
}

void FileProcessAssistant::setMergeType(int type)
{
    m_nMergeType = type;
}

void FileProcessAssistant::setSplitMode(int mode)
{
    m_nSplitMode = mode;
}

void FileProcessAssistant::setSplitRanges(const QVector<DepthRange> &ranges)
{
    for (int i = 0; i < ranges.size(); ++i)
        qDebug("文件分割 i, start, end ... %d, %f, %f", i, double(ranges[i].first), double(ranges[i].second));
    if (ranges.isSharedWith(m_splitRanges))
        return;
    m_splitRanges = ranges;
}

void FileProcessAssistant::setPointInterval(double metres)
{
    m_dPointInterval = metres;
}

void FileProcessAssistant::setOverlap(bool overlap)
{
    m_blOverlap = overlap;
}

// Returns the number at once, before the job has run. isCancelled() takes 0 to mean that no job is
// running, so no job may carry that number.
quint64 FileProcessAssistant::postJob(const FileToolJob &job)
{
    // The job travels by value with the call: the members are written on this object's own thread,
    // right before the operation that reads them, never while another operation runs.
    const quint64 number = ++m_postedJobs;
    QMetaObject::invokeMethod(
        this,
        [this, job, number]() {
            // Set before the operation starts, so a cancel made while the job was still queued is
            // found too.
            m_runningJobNumber = number;
            runJob(job);
            m_runningJobNumber = 0;
            const QMutexLocker lock(&m_cancelMutex);
            // The job is over, so its number need not stay in the set.
            m_cancelledJobs.remove(number);
        },
        Qt::QueuedConnection);
    return number;
}

void FileProcessAssistant::runJob(const FileToolJob &job)
{
    // Once m_stop is set, a job still in the queue returns here without touching the members or
    // emitting a signal.
    if (m_stop)
        return;
    switch (job.kind) {
    case FileToolJob::MergeQsi:
    case FileToolJob::MergeMp4:
    case FileToolJob::MergeQsv:
        setSourceFiles(job.sourceFiles);
        setDestFiles(job.destFiles);
        setMergeType(job.mergeType);
        setOverlap(job.overlap);
        break;
    case FileToolJob::Split:
        setSplitMode(job.splitMode);
        // Only one of the two is written and the other keeps its value from an earlier job, so the
        // flag has to agree with splitMode.
        if (job.hasSplitRanges)
            setSplitRanges(job.splitRanges);
        else
            setPointInterval(job.pointInterval);
        setSourceFiles(job.sourceFiles);
        break;
    case FileToolJob::Convert:
        setSourceFiles(job.sourceFiles);
        setDestFiles(job.destFiles);
        break;
    }
    {
        const QString names = job.sourceFiles.join(tr("、"));
        const QString to = job.destFiles.join(tr("、"));
        QString text;
        switch (job.kind) {
        case FileToolJob::MergeQsi:
        case FileToolJob::MergeMp4:
        case FileToolJob::MergeQsv:
            // The two-argument arg() fills both places in one pass, so a "%2" inside a source path
            // is not taken for a placeholder. Sources a.qsi and b.qsi with destination c.qsi give
            // "文件合并：a.qsi、b.qsi -> c.qsi".
            text = tr("文件合并：%1 -> %2").arg(names, to);
            break;
        case FileToolJob::Split:
            text = tr("文件切割：%1").arg(names);
            break;
        case FileToolJob::Convert:
            text = tr("文件转换：%1 -> %2").arg(names, to);
            break;
        }
        // Locked after the text is built, so a reader on another thread waits for no more than the
        // assignment.
        const QMutexLocker lock(&m_runningMutex);
        m_runningJob = text;
    }
    // Clears the text on every way out of runJob, an exception included, so that a finished job is
    // not reported as running.
    struct Done {
        FileProcessAssistant *self;
        ~Done()
        {
            const QMutexLocker lock(&self->m_runningMutex);
            self->m_runningJob.clear();
        }
    } done{this};
    // Runs on the worker thread when the members and the text are set but the operation has not
    // begun.
    if (m_jobStartHook)
        m_jobStartHook(job);
    switch (job.kind) {
    case FileToolJob::MergeQsi:
        mergeQsiFileDoWorker();
        break;
    case FileToolJob::MergeMp4:
        mergeMp4FileDoWorker();
        break;
    case FileToolJob::MergeQsv:
        mergeQsvFileDoWorker();
        break;
    case FileToolJob::Split:
        splitFileDoWorker();
        break;
    case FileToolJob::Convert:
        convertFileDoWorker();
        break;
    }
}

// This only records the number; the operation stops when it next asks isCancelled(). A queued job
// stays in the queue, and its number waits in the set.
void FileProcessAssistant::requestCancel(quint64 job)
{
    const QMutexLocker lock(&m_cancelMutex);
    m_cancelledJobs.insert(job);
}

bool FileProcessAssistant::isCancelled() const
{
    // Read once, so the number tested against 0 is the one looked up.
    const quint64 running = m_runningJobNumber;
    if (running == 0)
        return false;
    const QMutexLocker lock(&m_cancelMutex);
    return m_cancelledJobs.contains(running);
}

QString FileProcessAssistant::runningJobText() const
{
    const QMutexLocker lock(&m_runningMutex);
    return m_runningJob;
}

namespace
{

// Runs one row-copying operation; a buffer that cannot be had (a header that still claims more than the
// machine holds) ends it as a failure with its reason, never the program.
template <typename Body, typename Info, typename Progress>
void runGuarded(Body body, Info info, Progress progress, const char *name)
{
    // Just the two exceptions that an oversized buffer raises are handled; others pass through.
    try {
        body();
    } catch (const std::bad_alloc &) {
        qWarning("%s: 内存不足, 操作失败", name);
        info(FileProcessAssistant::tr("内存不足，操作失败，没有生成文件！"));
        progress(-1);
    } catch (const std::length_error &) {
        // Standard containers throw length_error, which is not a bad_alloc, when asked for more
        // than their maximum size.
        qWarning("%s: 缓冲区过大, 操作失败", name);
        info(FileProcessAssistant::tr("内存不足，操作失败，没有生成文件！"));
        progress(-1);
    }
}

} // namespace

void FileProcessAssistant::convertFileDoWorker()
{
    runGuarded([this] { convertFile(); }, [this](const QString &t) { emit convertInfoPrompt(t); },
               [this](int v) { emit convertProgressPrompt(v); }, "convertFileDoWorker");
    // Sent after success, failure and stop alike, so the dialog can count the job as ended.
    // Running out of memory, for instance, gives the text, then -1, then this signal.
    emit convertEnded();
}

void FileProcessAssistant::splitFileDoWorker()
{
    runGuarded([this] { splitFile(); }, [this](const QString &t) { emit splitInfoPrompt(t); },
               [this](int v) { emit splitProgressPrompt(v); }, "splitFileDoWorker");
    emit splitEnded();
}

void FileProcessAssistant::mergeQsiFileDoWorker()
{
    runGuarded([this] { mergeQsiFile(); }, [this](const QString &t) { emit mergeInfoPrompt(t); },
               [this](int v) { emit mergeProgressPrompt(v); }, "mergeQsiFileDoWorker");
    emit mergeEnded();
}

void FileProcessAssistant::mergeMp4FileDoWorker()
{
    mergeMp4File();
    // Both merge functions here report through the same signal, so the dialog needs one slot for
    // the end of a merge.
    emit mergeEnded();
}

// Does not emit mergeEnded: the function that ran the operation does so afterwards, and a second
// one would count the job's end twice.
void FileProcessAssistant::mergeStopped(const QString &destination)
{
    qDebug("mergeFileDoWorker: 用户停止了文件合并");
    emit mergeInfoPrompt(tr("文件合并已停止：没有生成合并文件，文件 %1 保持原样").arg(destination));
    emit mergeProgressPrompt(-1);
}

// This only reports. The caller must have left the destination untouched, because the text tells
// the user so.
void FileProcessAssistant::convertStopped(const QString &destination)
{
    qDebug("convertFileDoWorker: 用户停止了文件转换");
    emit convertInfoPrompt(tr("文件转换已停止：没有生成转换文件，文件 %1 保持原样").arg(destination));
    emit convertProgressPrompt(-1);
}
