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

FileProcessAssistant::~FileProcessAssistant()
{
    closeMediaInputFile();
    closeMediaOutputFile();
}

void FileProcessAssistant::setSourceFiles(const QStringList &files)
{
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

quint64 FileProcessAssistant::postJob(const FileToolJob &job)
{
    // The job travels by value with the call: the members are written on this object's own thread,
    // right before the operation that reads them, never while another operation runs.
    const quint64 number = ++m_postedJobs;
    QMetaObject::invokeMethod(
        this,
        [this, job, number]() {
            m_runningJobNumber = number;
            runJob(job);
            m_runningJobNumber = 0;
        },
        Qt::QueuedConnection);
    return number;
}

void FileProcessAssistant::runJob(const FileToolJob &job)
{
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
            text = tr("文件合并：%1 -> %2").arg(names, to);
            break;
        case FileToolJob::Split:
            text = tr("文件切割：%1").arg(names);
            break;
        case FileToolJob::Convert:
            text = tr("文件转换：%1 -> %2").arg(names, to);
            break;
        }
        const QMutexLocker lock(&m_runningMutex);
        m_runningJob = text;
    }
    struct Done {
        FileProcessAssistant *self;
        ~Done()
        {
            const QMutexLocker lock(&self->m_runningMutex);
            self->m_runningJob.clear();
        }
    } done{this};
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
    try {
        body();
    } catch (const std::bad_alloc &) {
        qWarning("%s: 内存不足, 操作失败", name);
        info(FileProcessAssistant::tr("内存不足，操作失败，没有生成文件！"));
        progress(-1);
    } catch (const std::length_error &) {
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
}
