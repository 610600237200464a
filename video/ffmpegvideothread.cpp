/*
 * Turns the packets queued in a ClipSession into QImages and hands them out at the pace of the
 * shared frame delay. The task waits at the session's gate, which the demux task opens once it has
 * filled in the stream's parameters, then sets up decoder and scaler and loops: take a packet,
 * decode it, drop pictures outside the window, convert, emit, sleep. Stopping works through flags
 * in the session, which the loops poll.
 */
#include "video/ffmpegvideothread.h"

#include "video/clipplayerstate.h"
#include "video/clipsession.h"
#include "video/videoplayback.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QDebug>
#include <QThread>

#include <cstring>

FfmpegVideoThread::~FfmpegVideoThread()
{
    qDebug("FfmpegVideoThread: 析构函数");
}

void FfmpegVideoThread::clearStop()
{
    if (m_next)
        m_next->videoStop = 0;
}

void FfmpegVideoThread::setStop()
{
    if (m_next)
        m_next->videoStop = 1;
}

// Looks at the two flags alone, so it does not tell whether the task has begun.
bool FfmpegVideoThread::isRunning() const
{
    return m_next && !m_next->videoStop.load() && !m_next->videoDone.load();
}

namespace
{

// Sleeps ms milliseconds in short slices, ending early once the task is asked to stop.
void sleepUnlessStopped(const ClipSession &s, int ms)
{
    // A delay of 12 ms is slept as 5, 5 and 2, so a stop is noticed within about one slice; a
    // delay of 0 or less returns at once.
    for (int slept = 0; slept < ms && !s.videoStop.load(); slept += 5)
        QThread::msleep(ulong(qMin(5, ms - slept)));
}

} // namespace

void FfmpegVideoThread::ffmpegVideoTask()
{
    // The task's own reference keeps this session alive to the end, even when setSession() puts
    // another in m_next; from then on setStop() reaches the new one only.
    const QSharedPointer<ClipSession> session = m_next;
    if (!session)
        return;
    ClipSession &s = *session;
    ClipPlayerState &g = ClipPlayerState::instance();
    if (s.waitGate() != ClipSession::GateReady || s.videoStop.load()) {
        s.videoDone = 1;
        return;
    }

    AVFrame *frame = av_frame_alloc();
    AVFrame *converted = av_frame_alloc();
    AVCodecContext *ctx = avcodec_alloc_context3(nullptr);
    SwsContext *sws = nullptr;
    uint8_t *buffer = nullptr;
    AVPacket *pkt = nullptr;
    const bool bounded = s.segmentStart != AV_NOPTS_VALUE && s.segmentLength != AV_NOPTS_VALUE;
    // Declared before the first goto: C++ forbids a jump past an initialised variable in the same
    // scope, which is also why later locals sit in their own braces.
    int width = 0, height = 0;
    const AVCodec *codec = nullptr;

    if (!frame || !converted || !ctx || avcodec_parameters_to_context(ctx, s.codecpar) < 0)
        goto cleanup;
    ctx->pkt_timebase = s.timeBase;
    codec = avcodec_find_decoder(ctx->codec_id);
    qDebug("视频处理线程     ：解码器信息 %d x %d, 0x%x, %p, %p", ctx->width, ctx->height, unsigned(ctx->pix_fmt),
           static_cast<void *>(frame), static_cast<void *>(converted));
    if (!codec || avcodec_open2(ctx, codec, nullptr) < 0) {
        qDebug("video_thread avcodec_open2() failed. can not open video decoder");
        goto cleanup;
    }
    width = ctx->width;
    height = ctx->height;
    if (width <= 0 || height <= 0) {
        qDebug("video_thread: picture size %d x %d, nothing to show", width, height);
        goto cleanup;
    }
    {
        // Alignment 1 packs the rows without padding: 1920 pixels take 7680 bytes, the same as a
        // row of a 32-bit QImage.
        const int size = av_image_get_buffer_size(AV_PIX_FMT_BGRA, width, height, 1);
        buffer = size > 0 ? static_cast<uint8_t *>(av_malloc(size_t(size))) : nullptr;
    }
    if (!buffer ||
        av_image_fill_arrays(converted->data, converted->linesize, buffer, AV_PIX_FMT_BGRA, width, height, 1) < 0) {
        qDebug("video_thread: no picture buffer");
        goto cleanup;
    }
    sws = sws_getContext(width, height, ctx->pix_fmt, width, height, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr,
                         nullptr, nullptr);
    pkt = av_packet_alloc();
    if (!sws || !pkt) {
        qDebug("video_thread: the scaler cannot be made");
        goto cleanup;
    }
    qDebug("视频处理线程启动");

    while (!s.videoStop.load()) {
        if (g.paused.load()) {
            QThread::msleep(1);
            continue;
        }
        AVPacket *taken = nullptr;
        {
            QMutexLocker locker(&s.queueLock);
            // A packet or s.aborted ends this wait, not videoStop: stopping a task that sleeps on
            // an empty queue takes setting aborted and waking queueCond.
            while (!s.aborted && !(taken = s.takeLocked())) {
                qDebug("阻塞等待数据!");
                s.queueCond.wait(&s.queueLock);
            }
            if (s.aborted) {
                av_packet_free(&taken);
                qDebug("未获取到队列数据, 线程结束!");
                QThread::msleep(1);
                break;
            }
        }
        av_packet_move_ref(pkt, taken);
        av_packet_free(&taken);
        if (pkt->stream_index == s.videoStreamIndex) {
            // The demux task queues a packet without data at the end of the file; passing null
            // makes the decoder give out the pictures it still holds.
            const bool drain = !pkt->data;
            if (avcodec_send_packet(ctx, drain ? nullptr : pkt) < 0) {
                qDebug("无效数据帧!\r\n\r\n");
            } else {
                // One packet may yield no picture or several, so frames are taken until the
                // decoder has none ready.
                while (!s.videoStop.load() && avcodec_receive_frame(ctx, frame) == 0) {
                    const qint64 ts = frame->best_effort_timestamp;
                    // Pictures decoded from the key frame before the window only prime the decoder, and
                    // those decoded with the window's last ones lie after it.
                    if (bounded && ts != AV_NOPTS_VALUE &&
                        (s.beforeWindow(s.secondsOf(ts)) || s.afterWindow(s.secondsOf(ts)))) {
                        av_frame_unref(frame);
                        continue;
                    }
                    sws_scale(sws, frame->data, frame->linesize, 0, height, converted->data, converted->linesize);
                    av_frame_unref(frame);
                    if (!s.videoStop.load()) {
                        // Each picture gets its own image, because the next one overwrites buffer
                        // while a receiver may still hold this one.
                        QSharedPointer<QImage> image(new QImage(width, height, QImage::Format_RGB32));
                        if (!image->isNull() && image->bytesPerLine() == converted->linesize[0]) {
                            std::memcpy(image->bits(), buffer, size_t(image->sizeInBytes()));
                            s.emitPicture(image);
                        }
                    }
                    // Pictures skipped above never get here, so the run-up from the key frame
                    // costs no display time.
                    sleepUnlessStopped(s, g.frameDelay.load());
                }
            }
            // A drained decoder takes packets again only after a flush: the window that reached the end of
            // the file is read again from its start.
            if (drain)
                avcodec_flush_buffers(ctx);
        }
        av_packet_unref(pkt);
    }

// Reached from any step of the setup: these calls all accept null for what was not yet made.
cleanup:
    av_frame_free(&frame);
    av_frame_free(&converted);
    sws_freeContext(sws);
    av_free(buffer);
    av_packet_free(&pkt);
    {
        QMutexLocker locker(&s.queueLock);
        s.clearLocked();
    }
    avcodec_free_context(&ctx);
    qDebug("视频处理线程退出!");
    // Set last, once the queue is emptied and the decoder freed.
    s.videoDone = 1;
}
