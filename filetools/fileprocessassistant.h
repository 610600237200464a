#pragma once

#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include "filetools/filetooljob.h"

struct AVCodecContext;
struct AVFormatContext;
class SafeMediaOutput;

// The file-tool worker: runs the long operations of the merge, split and conversion tools on a thread
// of its own, one at a time in the order they were started. Progress goes out on each tool's signal
// pair: 0..100 done, 100 finished, a negative value failed.
class FileProcessAssistant : public QObject
{
    Q_OBJECT
public:
    using DepthRange = QPair<float, float>;

    explicit FileProcessAssistant(QObject *parent = nullptr);
    ~FileProcessAssistant() override;

    void setSourceFiles(const QStringList &files);
    void setDestFiles(const QStringList &files);
    void setMergeType(int type);
    void setSplitMode(int mode);
    void setSplitRanges(const QVector<DepthRange> &ranges);
    void setPointInterval(double metres);
    void setOverlap(bool overlap);

    // Posts a job from any thread: on the worker's thread its parameters become the members and the
    // operation of its kind runs. Jobs posted after a stop request are dropped. Returns the job's number, by
    // which requestCancel names it.
    quint64 postJob(const FileToolJob &job);

    // Asks the running operation to stop between rows, dropping its partial output; later jobs are
    // dropped. Used at shutdown.
    void requestStop() { m_stop = true; }
    // Asks the job numbered job (postJob's number) to stop between rows, dropping its partial output, whether it
    // runs now or starts later; other jobs run. The user's stop of one operation. Any thread.
    void requestCancel(quint64 job);
    bool isStopRequested() const { return m_stop || isCancelled(); }
    // Whether the job running now was stopped by requestCancel.
    bool isCancelled() const;
    // What the operation running now works on, for a stop that did not come in time ("文件合并：a.qsi、b.qsi ->
    // c.qsi"); empty between operations. Any thread.
    QString runningJobText() const;

    // Called on the worker thread at the start of each job, after its parameters were taken over.
    void setJobStartHook(std::function<void(const FileToolJob &)> hook) { m_jobStartHook = std::move(hook); }
    // Called by the split at each step that changes the file system (a piece written, the new set put in
    // place), by the merge and the conversion after each block of rows written ("block") and by the MP4 merge after
    // each packet ("packet"), with the step's name; lets a test stop the process, or hold the job, at every such
    // moment.
    void setStepHook(std::function<void(const char *)> hook) { m_stepHook = std::move(hook); }

    // The name pattern of the pieces an earlier split of the source named baseName left ("<base>_<n>cm.qsi"
    // in interval mode, "<base>_<n>cm_<m>cm.qsi" in depth mode); only these are ever removed.
    static QString pieceNamePattern(const QString &baseName, bool intervalMode);
    // The folder a split of source puts its pieces in: "<base>_文件分割" by depth, "<base>_<n>cm" by an interval of
    // n cm.
    static QString splitFolder(const QString &source, bool intervalMode, qint64 intervalCm);
    // The files in folder that a split of the survey named baseName puts its new set in place of (an earlier set,
    // or a file of the user's at a piece's name), sorted.
    static QStringList splitMembers(const QString &folder, const QString &baseName, bool intervalMode);

    // How two surveys to be merged lie, by the depths (cm) of their first and last rows taken: one overlapping the
    // other from above (it is the primary, copied whole), apart (only a depth-adaptive merge joins them), the same
    // range (the same survey twice, as a copy of it), or one wholly inside the other (equal starts included).
    // The last two add nothing to a merge: the dialog and the worker refuse them with mergeRefusal's words.
    enum class MergeOrder { FirstPrimary, SecondPrimary, Apart, Same, FirstInside, SecondInside };
    static MergeOrder mergeOrder(double a1, double b1, double a2, double b2);
    // The words for Same and the Inside orders, in context; empty for the others.
    static QString mergeRefusal(const char *context, MergeOrder order, double a1, double b1, double a2, double b2);

    // The gamma log and depth files beside a survey ("<name>.grd", "<name>-1.qsv", "<name>-2.qsv", ..., in any
    // letter case), as the add reads them; the merge leaves them out and says so.
    static QStringList sideFilesOf(const QString &surveyPath);

    QStringList sourceFiles() const { return m_srcFileList; }
    QStringList destFiles() const { return m_dstFileList; }
    int mergeType() const { return m_nMergeType; }
    int splitMode() const { return m_nSplitMode; }
    QVector<DepthRange> splitRanges() const { return m_splitRanges; }
    double pointInterval() const { return m_dPointInterval; }
    bool overlap() const { return m_blOverlap; }

signals:
    void mergeProgressPrompt(int value);
    void mergeInfoPrompt(QString text);
    void splitProgressPrompt(int value);
    void splitInfoPrompt(QString text);
    // Once after each split, however it ended (its progress may reach 100 before its set is in place).
    void splitEnded();
    void convertProgressPrompt(int value);
    void convertInfoPrompt(QString text);
    // Once after each merge (of any type) and each conversion, however it ended.
    void mergeEnded();
    void convertEnded();

public slots:
    void mergeQsiFileDoWorker();
    void mergeMp4FileDoWorker();
    void mergeQsvFileDoWorker();
    void splitFileDoWorker();
    void convertFileDoWorker();

public:
    // --- MP4 copy of the merge tool (fileprocessassistant_mp4.cpp); worker thread only ---
    // Opens a source and prepares one (unopened) decoder context per stream; 0 or an FFmpeg error.
    int openMediaInputFile(const char *filename);
    // Creates the output context for the target named by filename, then createOutputStreams.
    int openMediaOutputFile(const char *filename);
    // One output stream per input stream with the input's parameters, the file and the header.
    int createOutputStreams(const char *filename);
    int closeMediaInputFile();
    int closeMediaOutputFile();
    // Encoder drain kept for a re-encoding copy; the copy opens no encoder, so both find none and return.
    int flushEncoder(unsigned int streamIndex);
    int encodeWriteFrame(unsigned int streamIndex);

private:
    void runJob(const FileToolJob &job);
    // The bodies of the three row-copying slots. The slots run them so that a failed allocation ends
    // the operation as a reported failure instead of ending the program.
    void convertFile();
    void splitFile();
    void mergeQsiFile();
    void jobStep(const char *name)
    {
        if (m_stepHook)
            m_stepHook(name);
    }
    // The end of a job the user stopped: nothing of it under the target's name, which stays as it was.
    void mergeStopped(const QString &destination);
    void convertStopped(const QString &destination);
    void mergeMp4File();
    bool mp4CopyPackets(int sourceIndex, qint64 bytesBefore, qint64 bytesTotal, qint64 *frameNumber, QString *failure);
    QString mp4AppendRefusal() const;

    struct StreamContext {
        AVCodecContext *dec_ctx;
        AVCodecContext *enc_ctx;
    };

    QStringList m_srcFileList;
    QStringList m_dstFileList;
    int m_nMergeType = 0;
    int m_nSplitMode = 0;
    QVector<DepthRange> m_splitRanges;
    double m_dPointInterval = 0.0;
    bool m_blOverlap = false;

    AVFormatContext *ifmt_ctx = nullptr;
    AVFormatContext *ofmt_ctx = nullptr;
    StreamContext *stream_ctx = nullptr;
    unsigned int m_nStreamCtx = 0;
    int m_videoIdxOut = -1;
    int m_nFrameRateNum = 0; // the output's frame rate, from the first source
    int m_nFrameRateDen = 1;
    // Frames the source copied last presents its first picture after decoding it (0 without B-frames).
    qint64 m_nMp4Delay = 0;
    int m_nLastProgress = 0;
    std::unique_ptr<SafeMediaOutput> m_mediaOutput;

    std::atomic_bool m_stop{false};
    std::atomic<quint64> m_postedJobs{0};
    std::atomic<quint64> m_runningJobNumber{0};
    mutable QMutex m_cancelMutex;
    QSet<quint64> m_cancelledJobs; // numbers of the jobs the user stopped that have not ended
    mutable QMutex m_runningMutex;
    QString m_runningJob;
    std::function<void(const FileToolJob &)> m_jobStartHook;
    std::function<void(const char *)> m_stepHook;
};
