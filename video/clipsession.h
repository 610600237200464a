#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class VideoPlayback;

// One playback of the clip player: what its demux task and its video task share. A start makes a new
// session; a stop raises the flags of the session it was meant for, so a later start never clears them.
// The queue, its lock and its condition live as long as the session, that is until both tasks let go.
class ClipSession
{
public:
    struct Node {
        AVPacket *pkt = nullptr;
        Node *next = nullptr;
    };
    static constexpr int kNodeOverhead = 80;
    static constexpr int kMaxQueueBytes = 20 * 1024 * 1024;
    static constexpr int kMinFrames = 25;

    ClipSession() = default;
    ~ClipSession();
    ClipSession(const ClipSession &) = delete;
    ClipSession &operator=(const ClipSession &) = delete;

    // Packet queue, all under queueLock.
    int putLocked(AVPacket *pkt); // moves the packet in; -1 when aborted
    AVPacket *takeLocked();       // null when empty
    void clearLocked();
    void abortQueue();

    // Start gate: opened when the decoder is ready, when the start failed, and on stop.
    enum Gate { GateClosed, GateReady, GateFailed };
    void openGate(Gate state);
    Gate waitGate();

    // Hands a picture to the engine unless the video task was asked to stop.
    void emitPicture(QSharedPointer<QImage> image);
    // Asks the video task to stop; no picture is handed out once this has returned, so an engine that
    // gave up waiting for a task can go.
    void stopPictures();

    QByteArray fileName;
    qint64 segmentStart = AV_NOPTS_VALUE;  // µs
    qint64 segmentLength = AV_NOPTS_VALUE; // µs
    VideoPlayback *emitter = nullptr;
    QRecursiveMutex emitterLock; // a receiver on the video task's thread may stop the engine

    std::atomic<int> demuxStop{0};
    std::atomic<int> videoStop{0};
    std::atomic<int> ioAbort{0};
    std::atomic<int> loopRequest{0};
    std::atomic<int> endOfFile{0};
    std::atomic<int> demuxDone{0};
    std::atomic<int> videoDone{0};

    // Made by the demux task, opened and freed by the video task.
    AVCodecParameters *codecpar = nullptr;
    AVRational timeBase{1, 25};
    int videoStreamIndex = -1;
    // Set by the demux task before the decoder is ready: the first picture's stamp (window times count
    // from it) and the stream's frame rate (0/1 when unknown).
    qint64 streamStart = 0;
    AVRational frameRate{0, 1};

    // Seconds from the stream's first picture to a stamp in stream ticks.
    double secondsOf(qint64 ts) const { return (double(ts) - double(streamStart)) * av_q2d(timeBase); }
    // Less than half a picture period: a picture whose stamp was rounded to the track's ticks (a 30 fps
    // stream in a 1 ms track) still counts as lying at its own time.
    double slackSeconds() const { return frameRate.num > 0 && frameRate.den > 0 ? 0.45 / av_q2d(frameRate) : 1e-6; }
    // Whether a time (seconds from the first picture) lies in the bounded window, give or take the slack.
    bool beforeWindow(double seconds) const;
    bool afterWindow(double seconds) const;

    QMutex queueLock;
    QWaitCondition queueCond;
    Node *first = nullptr;
    Node *last = nullptr;
    int count = 0;
    int byteSize = 0;
    qint64 duration = 0;
    bool aborted = false;

private:
    QMutex m_gateLock;
    QWaitCondition m_gateCond;
    Gate m_gate = GateClosed;
};
