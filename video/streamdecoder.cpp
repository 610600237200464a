/*
 * Turns the packets of one stream's queue into video frames or subtitles. init() takes over the
 * codec context and allocates the reusable packet, start() opens the queue before launching the
 * thread, and that thread is expected to loop on decodeFrame(). Packets and decoder are matched by
 * serial: when the queue's serial moves on, older packets are dropped. abort() joins the thread
 * and has to come before destroy(), which frees the packet and context the thread uses.
 */
#include "video/streamdecoder.h"

#include "video/packetfifo.h"
#include "video/picturering.h"

#include <QDebug>
#include <SDL.h>

StreamDecoder::~StreamDecoder()
{
    destroy();
}

int StreamDecoder::init(AVCodecContext *context, PacketFifo *q, SDL_cond *cond)
{
    destroy();
    pendingPacket = av_packet_alloc();
    if (!pendingPacket)
        return AVERROR(ENOMEM);
    avctx = context;
    queue = q;
    emptyQueueCond = cond;
    startPts = AV_NOPTS_VALUE;
    // No packet taken yet, so decodeFrame() fetches one before it asks the codec for output.
    pktSerial = -1;
    finished = 0;
    packetPending = false;
    return 0;
}

int StreamDecoder::start(int (*fn)(void *), const char *threadName, void *arg)
{
    queue->start();
    thread = SDL_CreateThread(fn, threadName, arg);
    if (!thread) {
        qDebug("SDL_CreateThread(): %s", SDL_GetError());
        return AVERROR(ENOMEM);
    }
    return 0;
}

void StreamDecoder::abort(PictureRing *ring)
{
    // Both wake-ups precede the join, since SDL_WaitThread blocks until the thread function
    // returns. The queue is flushed only once that thread is gone.
    if (queue)
        queue->abort();
    if (ring)
        ring->signal();
    if (thread)
        SDL_WaitThread(thread, nullptr);
    thread = nullptr;
    if (queue)
        queue->flush();
}

void StreamDecoder::destroy()
{
    av_packet_free(&pendingPacket);
    avcodec_free_context(&avctx);
    packetPending = false;
}

int StreamDecoder::decodeFrame(AVFrame *frame, AVSubtitle *sub)
{
    // Subtitles skip the receive call below, so ret has to be EAGAIN for the inner loop to end
    // after one pass.
    int ret = AVERROR(EAGAIN);
    for (;;) {
        // With pktSerial 3 and queue serial 4, the codec's remaining output is stale: draining is
        // skipped and packets are discarded until one of serial 4 arrives.
        if (queue->serial.load() == pktSerial) {
            do {
                if (queue->isAborted())
                    return -1;
                if (avctx->codec_type == AVMEDIA_TYPE_VIDEO) {
                    ret = avcodec_receive_frame(avctx, frame);
                    if (ret >= 0)
                        frame->pts = frame->best_effort_timestamp;
                }
                if (ret == AVERROR_EOF) {
                    finished = pktSerial;
                    // After end of stream the codec accepts no more packets until it is flushed.
                    avcodec_flush_buffers(avctx);
                    return 0;
                }
                if (ret >= 0)
                    return 1;
            } while (ret != AVERROR(EAGAIN));
        }

        AVPacket *pkt = pendingPacket;
        bool isFlush = false;
        do {
            if (queue->nbPackets() == 0 && emptyQueueCond)
                SDL_CondSignal(emptyQueueCond);
            if (packetPending) {
                packetPending = false;
                isFlush = pendingIsFlush;
            } else {
                int serial = 0;
                if (queue->get(pkt, true, &serial, &isFlush) < 0)
                    return -1;
                pktSerial = serial;
            }
            if (queue->serial.load() == pktSerial)
                break;
            av_packet_unref(pkt);
        } while (true);

        if (isFlush) {
            avcodec_flush_buffers(avctx);
            finished = 0;
            nextPts = startPts;
            nextPtsTb = startPtsTb;
            av_packet_unref(pkt);
            continue;
        }
        if (avctx->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            int gotFrame = 0;
            ret = avcodec_decode_subtitle2(avctx, sub, &gotFrame, pkt);
            if (ret < 0) {
                ret = AVERROR(EAGAIN);
            } else {
                if (gotFrame && !pkt->data) {
                    packetPending = true;
                    pendingIsFlush = false;
                    return 1; // keep the null packet to drain further subtitles
                }
                // No subtitle from a packet with data means more input is needed; none from a null
                // packet means the stream is drained.
                ret = gotFrame ? 0 : (pkt->data ? AVERROR(EAGAIN) : AVERROR_EOF);
            }
            av_packet_unref(pkt);
            if (ret == 0)
                return 1;
            if (ret == AVERROR_EOF) {
                finished = pktSerial;
                return 0;
            }
        } else {
            if (avcodec_send_packet(avctx, pkt) == AVERROR(EAGAIN)) {
                qDebug("Receive_frame and send_packet both returned EAGAIN, which is an API violation.");
                // The packet is kept for the next round, after output has been received; if the
                // serial has changed by then, it is dropped instead.
                packetPending = true;
                pendingIsFlush = false;
            } else {
                av_packet_unref(pkt);
            }
        }
    }
}
