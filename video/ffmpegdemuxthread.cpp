#include "video/ffmpegdemuxthread.h"

#include "video/clipplayerstate.h"
#include "video/clipsession.h"
#include "video/playerhelpers.h"

#include <QDebug>
#include <QMutex>
#include <QWaitCondition>

namespace
{

int clipInterruptCallback(void *opaque)
{
    return static_cast<ClipSession *>(opaque)->ioAbort.load();
}

// Seeks to the key frame the picture at the window start is decoded from (the file's start when unset),
// on the video stream: window times count from its first picture. A picture whose stamp was rounded a
// little below the start time is one of the window's, so the target lies the slack after the start. With
// B-frames a key frame is decoded ahead of pictures shown before it, and the demuxer may go by decode
// stamps: the target goes back by the decoder's reorder depth, so that it never lands on the key frame
// after the start's picture.
bool seekTo(AVFormatContext *ic, const ClipSession &s)
{
    qint64 target = 0;
    if (s.segmentStart != AV_NOPTS_VALUE) {
        const int reorder = s.codecpar ? qBound(0, s.codecpar->video_delay, 16) : 0;
        const double lead = reorder > 0 && s.frameRate.num > 0 ? reorder / av_q2d(s.frameRate) : 0.0;
        target = s.segmentStart + qint64((s.slackSeconds() - lead) * 1000000.0);
    }
    const qint64 ticks = s.streamStart + av_rescale_q(target, AV_TIME_BASE_Q, s.timeBase);
    if (avformat_seek_file(ic, s.videoStreamIndex, INT64_MIN, ticks, INT64_MAX, 0) < 0) {
        const qint64 start = s.segmentStart != AV_NOPTS_VALUE ? s.segmentStart : 0;
        qDebug("%s: could not seek to position %0.3f", s.fileName.constData(), double(start) / AV_TIME_BASE);
        return false;
    }
    return true;
}

} // namespace

void FfmpegDemuxThread::clearStop()
{
    if (m_next)
        m_next->demuxStop = 0;
}

void FfmpegDemuxThread::setStop()
{
    if (m_next)
        m_next->demuxStop = 1;
}

bool FfmpegDemuxThread::isRunning() const
{
    return m_next && !m_next->demuxStop.load() && !m_next->demuxDone.load();
}

void FfmpegDemuxThread::ffmpegDemuxTask()
{
    const QSharedPointer<ClipSession> session = m_next;
    if (!session)
        return;
    ClipSession &s = *session;
    ClipPlayerState &g = ClipPlayerState::instance();
    QMutex waitMutex;
    QWaitCondition readWait;
    AVPacket *pkt = nullptr;
    AVDictionary *opts = nullptr;
    const qint64 startUs = s.segmentStart;
    const qint64 lengthUs = s.segmentLength;
    const bool bounded = startUs != AV_NOPTS_VALUE && lengthUs != AV_NOPTS_VALUE;
    int lastPaused = 0;
    // A picture of the window was read since the last seek to its start: at the end of the file the window
    // starts again (one that lies wholly past the end has nothing to loop).
    bool windowRead = false;

    // Stopped before it began (a stop right after the start): nothing is opened, and the video task
    // waiting at the gate gives up too.
    if (s.demuxStop.load()) {
        s.openGate(ClipSession::GateFailed);
        s.demuxDone = 1;
        return;
    }
    AVFormatContext *ic = avformat_alloc_context();
    if (!ic) {
        s.openGate(ClipSession::GateFailed);
        s.demuxDone = 1;
        return;
    }
    g.opened = 1;
    ic->interrupt_callback.callback = clipInterruptCallback;
    ic->interrupt_callback.opaque = &s;
    av_dict_set(&opts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
    if (PlayerHelpers::openInput(&ic, s.fileName, &opts) < 0) {
        qDebug("demux_thread Couldn't open input stream.");
        qDebug("解码线程启动失败!");
        av_dict_free(&opts);
        s.openGate(ClipSession::GateFailed);
        s.demuxDone = 1;
        return;
    }
    av_dict_set(&opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
    av_dict_free(&opts);

    auto fail = [&] {
        s.openGate(ClipSession::GateFailed);
        avformat_close_input(&ic);
        s.demuxDone = 1;
    };
    if (avformat_find_stream_info(ic, nullptr) < 0) {
        qDebug("could't find stream infomation");
        fail();
        return;
    }
    int videoIndex = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = int(i);
            break;
        }
    }
    qDebug("is->videoindex ... %d", videoIndex);
    if (videoIndex < 0) {
        fail();
        return;
    }
    AVStream *st = ic->streams[videoIndex];
    if (!avcodec_find_decoder(st->codecpar->codec_id)) {
        fail();
        return;
    }
    s.codecpar = avcodec_parameters_alloc();
    if (!s.codecpar || avcodec_parameters_copy(s.codecpar, st->codecpar) < 0) {
        fail();
        return;
    }
    s.timeBase = st->time_base;
    s.videoStreamIndex = videoIndex;
    s.streamStart = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    s.frameRate = av_guess_frame_rate(ic, st, nullptr);
    if (startUs != AV_NOPTS_VALUE)
        seekTo(ic, s);
    if (st->avg_frame_rate.den) {
        const int delay = ClipPlayerState::frameDelayFor(st->avg_frame_rate.num, st->avg_frame_rate.den);
        g.frameDelay = delay;
        g.savedFrameDelay = delay;
    } else {
        g.frameDelay = 40;
    }
    if (st->codecpar->width <= 0 && st->codecpar->height <= 0) {
        qDebug("解码线程启动失败!");
        fail();
        return;
    }
    {
        QMutexLocker locker(&s.queueLock);
        s.clearLocked();
        s.aborted = false;
    }
    s.openGate(ClipSession::GateReady);

    pkt = av_packet_alloc();
    while (pkt && !s.demuxStop.load()) {
        const int paused = g.paused.load();
        if (paused != lastPaused) {
            lastPaused = paused;
            if (paused)
                av_read_pause(ic);
            else
                av_read_play(ic);
        }
        bool wait = false;
        {
            QMutexLocker locker(&s.queueLock);
            wait = s.byteSize > ClipSession::kMaxQueueBytes || s.aborted ||
                   (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
                   (s.count > ClipSession::kMinFrames && (s.duration == 0 || av_q2d(st->time_base) * s.duration > 1.0));
        }
        if (!wait) {
            if (!paused && s.loopRequest.load()) {
                s.loopRequest = 0;
                windowRead = false;
                seekTo(ic, s);
            }
            const int ret = av_read_frame(ic, pkt);
            if (ret < 0) {
                if ((ret == AVERROR_EOF || avio_feof(ic->pb)) && !s.endOfFile.load()) {
                    // The empty packet drains the decoder: the window's last pictures come out.
                    AVPacket *empty = av_packet_alloc();
                    empty->stream_index = videoIndex;
                    {
                        QMutexLocker locker(&s.queueLock);
                        s.putLocked(empty);
                    }
                    av_packet_free(&empty);
                    s.endOfFile = 1;
                    // A window that reaches the recording's end loops like any other.
                    if (bounded && windowRead)
                        s.loopRequest = 1;
                }
                if (ic->pb && ic->pb->error)
                    break;
                wait = true;
            } else {
                s.endOfFile = 0;
                // Packets from the key frame before the window start are kept: the decoder needs them, and
                // the video task shows only the window's pictures. The window has been read once a packet
                // is decoded after its end: every later one is decoded later still, and no picture is
                // shown before it is decoded. (A presentation stamp does not tell: with B-frames a picture
                // of the window may follow one shown after it.)
                const qint64 decoded = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
                if (bounded && pkt->stream_index == videoIndex && decoded != AV_NOPTS_VALUE &&
                    s.afterWindow(s.secondsOf(decoded))) {
                    s.loopRequest = 1;
                    av_packet_unref(pkt);
                    continue;
                }
                const qint64 shown = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : decoded;
                if (pkt->stream_index == videoIndex && shown != AV_NOPTS_VALUE && !s.beforeWindow(s.secondsOf(shown)))
                    windowRead = true;
                if (pkt->stream_index == videoIndex && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                    QMutexLocker locker(&s.queueLock);
                    if (s.putLocked(pkt) < 0)
                        av_packet_unref(pkt);
                } else {
                    av_packet_unref(pkt);
                }
                continue;
            }
        }
        if (wait) {
            QMutexLocker locker(&waitMutex);
            readWait.wait(&waitMutex, 10);
        }
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    qDebug("解码线程退出!");
    s.demuxDone = 1;
}
