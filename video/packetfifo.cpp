/*
 * Queues packets as linked nodes under one mutex and hands them out in order, each stamped with
 * the serial current when it was queued. After init the queue is still aborted, so start must run
 * before put accepts anything. A blocking get sleeps on the condition until a packet arrives or
 * abort wakes it. A non-null mutex means the condition exists too, which is why the methods test
 * the mutex alone.
 */
#include "video/packetfifo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}
#include <SDL.h>

#include <new>

PacketFifo::~PacketFifo()
{
    destroy();
}

AVPacket *PacketFifo::flushPacket()
{
    static AVPacket *pkt = [] {
        AVPacket *p = av_packet_alloc();
        p->data = reinterpret_cast<uint8_t *>(p);
        return p;
    }();
    return pkt;
}

int PacketFifo::init()
{
    destroy();
    mutex = SDL_CreateMutex();
    if (!mutex)
        return AVERROR(ENOMEM);
    cond = SDL_CreateCond();
    if (!cond) {
        SDL_DestroyMutex(mutex);
        mutex = nullptr;
        return AVERROR(ENOMEM);
    }
    abortRequest = 1;
    return 0;
}

// Needs the mutex held. On failure pkt is left untouched, so put can release it.
int PacketFifo::putLocked(AVPacket *pkt)
{
    const bool isFlush = (pkt == flushPacket());
    if (abortRequest.load())
        return -1;
    Node *node = new (std::nothrow) Node;
    if (!node)
        return -1;
    node->flush = isFlush;
    node->pkt = av_packet_alloc();
    if (!node->pkt) {
        delete node;
        return -1;
    }
    // Raised before it is stamped, so the marker itself carries the new serial: at serial 4, the
    // flush node and the packets after it get 5.
    if (isFlush)
        ++serial;
    else
        av_packet_move_ref(node->pkt, pkt);
    node->serial = serial.load();
    if (!last)
        first = node;
    else
        last->next = node;
    last = node;
    ++packetCount;
    // Read from the node because the move has blanked pkt. A 1000-byte packet adds 1080, a flush
    // marker 80.
    byteSize += node->pkt->size + kNodeOverhead;
    duration += node->pkt->duration;
    SDL_CondSignal(cond);
    return 0;
}

int PacketFifo::put(AVPacket *pkt)
{
    if (!mutex) {
        if (pkt != flushPacket())
            av_packet_unref(pkt);
        return -1;
    }
    SDL_LockMutex(mutex);
    const int ret = putLocked(pkt);
    SDL_UnlockMutex(mutex);
    if (ret < 0 && pkt != flushPacket())
        av_packet_unref(pkt);
    return ret;
}

int PacketFifo::putNull(int streamIndex)
{
    AVPacket *pkt = av_packet_alloc();
    if (!pkt)
        return -1;
    pkt->stream_index = streamIndex;
    const int ret = put(pkt);
    av_packet_free(&pkt);
    return ret;
}

int PacketFifo::get(AVPacket *pkt, bool block, int *outSerial, bool *isFlush)
{
    if (!mutex)
        return -1;
    int ret = 0;
    SDL_LockMutex(mutex);
    for (;;) {
        // Abort wins over queued packets, which stay until flush frees them. The test is repeated
        // after each wait, as a wake-up does not prove a packet is there.
        if (abortRequest.load()) {
            ret = -1;
            break;
        }
        Node *node = first;
        if (node) {
            first = node->next;
            if (!first)
                last = nullptr;
            --packetCount;
            // The totals must drop before the move, which resets the node's packet to size 0.
            byteSize -= node->pkt->size + kNodeOverhead;
            duration -= node->pkt->duration;
            av_packet_move_ref(pkt, node->pkt);
            if (outSerial)
                *outSerial = node->serial;
            if (isFlush)
                *isFlush = node->flush;
            av_packet_free(&node->pkt);
            delete node;
            ret = 1;
            break;
        }
        if (!block) {
            ret = 0;
            break;
        }
        SDL_CondWait(cond, mutex);
    }
    SDL_UnlockMutex(mutex);
    return ret;
}

void PacketFifo::flush()
{
    if (!mutex)
        return;
    SDL_LockMutex(mutex);
    Node *node = first;
    while (node) {
        Node *next = node->next;
        av_packet_free(&node->pkt);
        delete node;
        node = next;
    }
    first = last = nullptr;
    packetCount = 0;
    byteSize = 0;
    duration = 0;
    SDL_UnlockMutex(mutex);
}

void PacketFifo::start()
{
    if (!mutex)
        return;
    SDL_LockMutex(mutex);
    // Cleared first because putLocked refuses while it is set; one lock around both keeps other
    // puts from slipping in between.
    abortRequest = 0;
    putLocked(flushPacket());
    SDL_UnlockMutex(mutex);
}

void PacketFifo::abort()
{
    if (!mutex) {
        abortRequest = 1;
        return;
    }
    SDL_LockMutex(mutex);
    // Set under the mutex so that a consumer between its check and its wait cannot miss the
    // signal.
    abortRequest = 1;
    SDL_CondSignal(cond);
    SDL_UnlockMutex(mutex);
}

void PacketFifo::destroy()
{
    flush();
    if (cond)
        SDL_DestroyCond(cond);
    if (mutex)
        SDL_DestroyMutex(mutex);
    cond = nullptr;
    mutex = nullptr;
}
