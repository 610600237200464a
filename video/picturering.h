#pragma once

#include "video/queuedpicture.h"

#include <atomic>

class PacketFifo;
struct SDL_mutex;
struct SDL_cond;

// Fixed ring of decoded pictures between a decoder thread and the render thread. With keepLast the
// picture on screen stays in the ring (peekLast) so it can be drawn again while paused.
class PictureRing
{
public:
    static constexpr int kMaxEntries = 16;

    PictureRing() = default;
    ~PictureRing();
    PictureRing(const PictureRing &) = delete;
    PictureRing &operator=(const PictureRing &) = delete;

    int init(PacketFifo *queue, int maxSize, bool keepLast); // 0, or -12
    void destroy();

    QueuedPicture *peek();
    QueuedPicture *peekNext();
    QueuedPicture *peekLast();
    QueuedPicture *peekWritable(); // waits for room; null once the packet queue is aborted
    void push();
    void next();
    int remaining() const;
    void signal();
    void lock();
    void unlock();

    QueuedPicture entries[kMaxEntries];
    int readIndex = 0;
    int writeIndex = 0;
    std::atomic<int> size{0};
    int maxSize = 0;
    bool keepLast = false;
    std::atomic<int> readIndexShown{0};
    SDL_mutex *mutex = nullptr;
    SDL_cond *cond = nullptr;
    PacketFifo *pktq = nullptr;

private:
    static void unrefEntry(QueuedPicture *vp);
};
