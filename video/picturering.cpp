/*
 * Passes decoded pictures from a writer to a reader through a fixed array used as a ring. The
 * writer fills the slot from peekWritable and then calls push; the reader looks with peek and
 * moves on with next. Each side advances its own index outside the lock, while the shared size
 * changes under the mutex, whose condition wakes a writer waiting for room.
 */
#include "video/picturering.h"

#include "video/packetfifo.h"

#include <QDebug>
#include <SDL.h>

PictureRing::~PictureRing()
{
    destroy();
}

void PictureRing::unrefEntry(QueuedPicture *vp)
{
    if (vp->frame)
        av_frame_unref(vp->frame);
    avsubtitle_free(&vp->sub);
    vp->info.reset();
}

int PictureRing::init(PacketFifo *queue, int requested, bool keep)
{
    destroy();
    mutex = SDL_CreateMutex();
    if (!mutex) {
        qDebug("SDL_CreateMutex(): %s", SDL_GetError());
        return AVERROR(ENOMEM);
    }
    cond = SDL_CreateCond();
    if (!cond) {
        qDebug("SDL_CreateCond(): %s", SDL_GetError());
        SDL_DestroyMutex(mutex);
        mutex = nullptr;
        return AVERROR(ENOMEM);
    }
    pktq = queue;
    // Clamped to 1..16, so the modulo in the peek methods has a non-zero divisor after init; a
    // request of 20 gives 16.
    maxSize = qBound(1, requested, kMaxEntries);
    keepLast = keep;
    readIndex = writeIndex = 0;
    size = 0;
    readIndexShown = 0;
    for (int i = 0; i < maxSize; ++i) {
        entries[i].frame = av_frame_alloc();
        if (!entries[i].frame)
            return AVERROR(ENOMEM);
    }
    return 0;
}

void PictureRing::destroy()
{
    for (auto &e : entries) {
        unrefEntry(&e);
        av_frame_free(&e.frame);
    }
    if (cond)
        SDL_DestroyCond(cond);
    if (mutex)
        SDL_DestroyMutex(mutex);
    cond = nullptr;
    mutex = nullptr;
}

QueuedPicture *PictureRing::peek()
{
    // With readIndex 2, the shown flag at 1 and maxSize 3, this is slot 0, the picture after the
    // shown one.
    return &entries[(readIndex + readIndexShown.load()) % maxSize];
}

QueuedPicture *PictureRing::peekNext()
{
    return &entries[(readIndex + readIndexShown.load() + 1) % maxSize];
}

QueuedPicture *PictureRing::peekLast()
{
    return &entries[readIndex];
}

QueuedPicture *PictureRing::peekWritable()
{
    SDL_LockMutex(mutex);
    while (size.load() >= maxSize && !pktq->isAborted())
        SDL_CondWait(cond, mutex);
    SDL_UnlockMutex(mutex);
    if (pktq->isAborted())
        return nullptr;
    return &entries[writeIndex];
}

void PictureRing::push()
{
    if (++writeIndex == maxSize)
        writeIndex = 0;
    SDL_LockMutex(mutex);
    ++size;
    SDL_CondSignal(cond);
    SDL_UnlockMutex(mutex);
}

void PictureRing::next()
{
    // With keepLast the first call only marks the current picture as shown. Later calls release it
    // and leave the flag at 1, so its successor becomes the kept picture.
    if (keepLast && !readIndexShown.load()) {
        readIndexShown = 1;
        return;
    }
    unrefEntry(&entries[readIndex]);
    if (++readIndex == maxSize)
        readIndex = 0;
    SDL_LockMutex(mutex);
    --size;
    SDL_CondSignal(cond);
    SDL_UnlockMutex(mutex);
}

int PictureRing::remaining() const
{
    // The kept picture still fills a slot, so size 3 with one shown leaves 2.
    return size.load() - readIndexShown.load();
}

void PictureRing::signal()
{
    SDL_LockMutex(mutex);
    SDL_CondSignal(cond);
    SDL_UnlockMutex(mutex);
}

void PictureRing::lock()
{
    SDL_LockMutex(mutex);
}

void PictureRing::unlock()
{
    SDL_UnlockMutex(mutex);
}
