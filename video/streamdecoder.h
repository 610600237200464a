#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}
#include <QtGlobal>

#include <atomic>

class PacketFifo;
class PictureRing;
struct SDL_cond;
struct SDL_Thread;

// Decoder of one stream: takes packets from its queue, skips those of an older serial, and hands out
// pictures or subtitles. Runs in its own SDL thread started by start().
class StreamDecoder
{
public:
    StreamDecoder() = default;
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;

    int init(AVCodecContext *context, PacketFifo *queue, SDL_cond *emptyQueueCond);
    int start(int (*fn)(void *), const char *threadName, void *arg);
    void abort(PictureRing *ring);
    void destroy();
    // 1 a picture or subtitle, 0 end of stream, -1 aborted.
    int decodeFrame(AVFrame *frame, AVSubtitle *sub);

    AVPacket *pendingPacket = nullptr;
    PacketFifo *queue = nullptr;
    AVCodecContext *avctx = nullptr;
    int pktSerial = -1;
    // Serial of the packets the decoder has given its last picture of; read by the read and render threads.
    std::atomic<int> finished{0};
    bool packetPending = false;
    SDL_cond *emptyQueueCond = nullptr;
    qint64 startPts = AV_NOPTS_VALUE;
    AVRational startPtsTb{0, 1};
    qint64 nextPts = AV_NOPTS_VALUE;
    AVRational nextPtsTb{0, 1};
    SDL_Thread *thread = nullptr;
    bool pendingIsFlush = false;
};
