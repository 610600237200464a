/*
 * Passes packets and pictures between the playback tasks under three separate locks: for the
 * queue, the start gate and the emitter. The methods ending in Locked rely on the caller holding
 * queueLock, while abortQueue takes that non-recursive lock itself and must be called without it.
 */
#include "video/clipsession.h"

#include "video/videoplayback.h"

ClipSession::~ClipSession()
{
    QMutexLocker locker(&queueLock);
    clearLocked();
    avcodec_parameters_free(&codecpar);
}

int ClipSession::putLocked(AVPacket *pkt)
{
    if (aborted)
        return -1;
    Node *node = new (std::nothrow) Node;
    if (!node)
        return -1;
    node->pkt = av_packet_alloc();
    if (!node->pkt) {
        delete node;
        return -1;
    }
    // Leaves pkt blank; after a -1 above, the packet is untouched and still the caller's.
    av_packet_move_ref(node->pkt, pkt);
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++count;
    byteSize += node->pkt->size + kNodeOverhead;
    duration += node->pkt->duration;
    queueCond.wakeAll();
    return 0;
}

AVPacket *ClipSession::takeLocked()
{
    Node *node = first;
    if (!node)
        return nullptr;
    first = node->next;
    if (!first)
        last = nullptr;
    --count;
    byteSize -= node->pkt->size + kNodeOverhead;
    duration -= node->pkt->duration;
    AVPacket *pkt = node->pkt;
    delete node;
    return pkt;
}

void ClipSession::clearLocked()
{
    while (AVPacket *pkt = takeLocked())
        av_packet_free(&pkt);
    count = 0;
    byteSize = 0;
    duration = 0;
}

void ClipSession::abortQueue()
{
    QMutexLocker locker(&queueLock);
    aborted = true;
    // Wakes waiting tasks so they can see the flag; packets already queued stay there.
    queueCond.wakeAll();
}

void ClipSession::openGate(Gate state)
{
    QMutexLocker locker(&m_gateLock);
    // The first state wins: a stop after GateReady does not turn it into a failure.
    if (m_gate == GateClosed)
        m_gate = state;
    m_gateCond.wakeAll();
}

ClipSession::Gate ClipSession::waitGate()
{
    QMutexLocker locker(&m_gateLock);
    while (m_gate == GateClosed)
        m_gateCond.wait(&m_gateLock);
    return m_gate;
}

void ClipSession::emitPicture(QSharedPointer<QImage> image)
{
    QMutexLocker locker(&emitterLock);
    if (emitter && !videoStop.load())
        emitter->emitFrame(image);
}

void ClipSession::stopPictures()
{
    // Waits out an emitFrame running on another thread.
    QMutexLocker locker(&emitterLock);
    videoStop = 1;
}

bool ClipSession::beforeWindow(double seconds) const
{
    // At 25 fps the slack is 0.45 / 25 = 0.018 s, so a window starting at 2 s excludes times below
    // 1.982 s.
    return segmentStart != AV_NOPTS_VALUE && segmentLength != AV_NOPTS_VALUE &&
           seconds < segmentStart / 1000000.0 - slackSeconds();
}

bool ClipSession::afterWindow(double seconds) const
{
    return segmentStart != AV_NOPTS_VALUE && segmentLength != AV_NOPTS_VALUE &&
           seconds > (segmentStart + segmentLength) / 1000000.0 + slackSeconds();
}
