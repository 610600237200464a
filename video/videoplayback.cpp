#include "video/videoplayback.h"

#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "video/clipplayerstate.h"
#include "video/clipsession.h"
#include "video/ffmpegdemuxthread.h"
#include "video/ffmpegvideothread.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>
#include <QTimer>

#include <cmath>

ClipPlayerState &ClipPlayerState::instance()
{
    static ClipPlayerState state;
    return state;
}

int ClipPlayerState::frameDelayFor(int num, int den)
{
    if (num <= 0 || den <= 0)
        return 40;
    return int(std::ceil(1000.0 / (double(num) / double(den))));
}

VideoPlayback::VideoPlayback()
{
    qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
    createWorkers();
}

namespace
{

// How long an engine that goes waits for its tasks once they were asked to stop. A task stuck in the
// system (opening a file that never answers) must not freeze the window for good.
constexpr int kStopWaitMs = 10000;

// A thread whose task did not stop in time is left to end on its own; it and its worker go once it has.
void leaveToFinish(QThread *thread, QObject *worker)
{
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        delete worker;
        delete thread;
    }
}

} // namespace

VideoPlayback::~VideoPlayback()
{
    stop();
    // Wait for both tasks: a video task sleeping its frame delay must not emit through a deleted engine.
    m_demuxThread->quit();
    m_videoThread->quit();
    const QDeadlineTimer deadline(kStopWaitMs);
    const bool demuxEnded = m_demuxThread->wait(deadline);
    const bool videoEnded = m_videoThread->wait(deadline);
    if (!demuxEnded || !videoEnded) {
        // Every session was stopped, so nothing comes through this engine any more.
        qWarning("片段播放任务停止后 %d 秒内未结束 (读取 %d, 解码 %d), 不再等待", kStopWaitMs / 1000, int(!demuxEnded),
                 int(!videoEnded));
    }
    if (demuxEnded) {
        delete m_demuxWorker;
        delete m_demuxThread;
    } else {
        leaveToFinish(m_demuxThread, m_demuxWorker);
    }
    if (videoEnded) {
        delete m_videoWorker;
        delete m_videoThread;
    } else {
        leaveToFinish(m_videoThread, m_videoWorker);
    }
}

void VideoPlayback::createWorkers()
{
    m_demuxWorker = new FfmpegDemuxThread;
    m_demuxThread = new QThread;
    m_demuxWorker->moveToThread(m_demuxThread);
    m_demuxThread->start(QThread::InheritPriority);
    m_videoWorker = new FfmpegVideoThread;
    m_videoThread = new QThread;
    m_videoWorker->moveToThread(m_videoThread);
    m_videoThread->start(QThread::InheritPriority);
    m_demuxRunning = false;
    m_videoRunning = false;
}

bool VideoPlayback::start(const QString &path, double startSeconds, double endSeconds)
{
    ClipPlayerState &g = ClipPlayerState::instance();
    // A task of an earlier start that is still running was stopped; the new one runs after it.
    if (m_session && (m_demuxRunning || m_videoRunning))
        stop();
    auto session = QSharedPointer<ClipSession>::create();
    session->emitter = this;
    session->fileName = MiscUtils::toFfmpegPath(path);
    g.paused = 0;
    if (startSeconds >= 0)
        session->segmentStart = qint64(std::ceil(startSeconds * 1000000.0));
    if (endSeconds > startSeconds && startSeconds >= 0) {
        session->segmentLength = qint64(std::ceil((endSeconds - startSeconds) * 1000000.0));
    } else {
        session->segmentStart = AV_NOPTS_VALUE;
        session->segmentLength = AV_NOPTS_VALUE;
    }
    qDebug("my_start_time, my_duration ... %lld, %lld", static_cast<long long>(session->segmentStart),
           static_cast<long long>(session->segmentLength));
    m_session = session;

    FfmpegVideoThread *videoWorker = m_videoWorker;
    QTimer::singleShot(0, videoWorker, [videoWorker, session] {
        videoWorker->setSession(session);
        videoWorker->ffmpegVideoTask();
    });
    m_videoRunning = true;
    FfmpegDemuxThread *demuxWorker = m_demuxWorker;
    QTimer::singleShot(0, demuxWorker, [demuxWorker, session] {
        demuxWorker->setSession(session);
        demuxWorker->ffmpegDemuxTask();
    });
    m_demuxRunning = true;
    return true;
}

void VideoPlayback::stop()
{
    // Whether or not its tasks have begun: a stop right after the first start of the process comes before
    // the demux task has marked anything as opened, and must end that session all the same.
    if (!m_session)
        return;
    qDebug("停止video线程 ... %d", int(m_videoRunning));
    m_session->abortQueue();
    m_session->stopPictures();
    m_videoRunning = false;
    qDebug("停止Demux线程 ... %d", int(m_demuxRunning));
    m_session->ioAbort = 1;
    m_session->demuxStop = 1;
    m_demuxRunning = false;
    // A video task still waiting for the decoder gives up.
    m_session->openGate(ClipSession::GateFailed);
}

int VideoPlayback::isPlaying() const
{
    const ClipPlayerState &g = ClipPlayerState::instance();
    if (!g.opened.load())
        return -1;
    return g.paused.load() ? 0 : 1;
}

void VideoPlayback::togglePause()
{
    ClipPlayerState &g = ClipPlayerState::instance();
    if (g.opened.load())
        g.paused = !g.paused.load();
}

bool VideoPlayback::isStepMode() const
{
    const ClipPlayerState &g = ClipPlayerState::instance();
    return g.opened.load() && g.stepMode.load() > 0;
}

void VideoPlayback::toggleStepMode()
{
    ClipPlayerState &g = ClipPlayerState::instance();
    if (!g.opened.load())
        return;
    if (g.stepMode.load()) {
        g.frameDelay = g.savedFrameDelay.load();
        g.stepMode = 0;
    } else {
        g.savedFrameDelay = g.frameDelay.load();
        g.frameDelay = 1000;
        g.stepMode = 1;
    }
    qDebug("video_play_delay ... %d", g.frameDelay.load());
}

int VideoPlayback::getPlayState() const
{
    const ClipPlayerState &g = ClipPlayerState::instance();
    if (!g.opened.load())
        return -1;
    if (m_session && m_session->endOfFile.load())
        return 2;
    return g.paused.load();
}

QByteArray VideoPlayback::getFileName() const
{
    return m_session ? m_session->fileName : QByteArray();
}

void VideoPlayback::emitFrame(QSharedPointer<QImage> image)
{
    emit recvVideoOneFrame(image);
}
