#pragma once

#include <QtGlobal>

#include <atomic>

struct AVPacket;
struct SDL_mutex;
struct SDL_cond;

// Thread-safe FIFO of demuxed packets for one stream. Putting the process-wide flush packet marks a
// discontinuity (a seek): the serial rises and the node is flagged, so decoders can drop older data.
class PacketFifo
{
public:
    struct Node {
        AVPacket *pkt = nullptr;
        Node *next = nullptr;
        int serial = 0;
        bool flush = false;
    };

    static constexpr int kNodeOverhead = 80; // bytes of bookkeeping counted per queued packet

    PacketFifo() = default;
    ~PacketFifo();
    PacketFifo(const PacketFifo &) = delete;
    PacketFifo &operator=(const PacketFifo &) = delete;

    // The one packet that marks a discontinuity; its data points to itself. Never freed.
    static AVPacket *flushPacket();

    int init();             // 0, or -12 when the lock cannot be made; the queue starts aborted
    void start();           // clears the abort and puts the flush packet
    int put(AVPacket *pkt); // takes the packet's data (moved); -1 refused (packet released)
    int putNull(int streamIndex);
    // 1 a packet was taken (moved into pkt), -1 aborted, 0 empty when not blocking.
    int get(AVPacket *pkt, bool block, int *serial, bool *isFlush = nullptr);
    void flush();
    void abort();
    void destroy();

    bool isAborted() const { return abortRequest.load() != 0; }
    int nbPackets() const { return packetCount.load(); }
    int size() const { return byteSize.load(); }
    qint64 totalDuration() const { return duration.load(); }

    Node *first = nullptr;
    Node *last = nullptr;
    std::atomic<int> packetCount{0};
    std::atomic<int> byteSize{0};
    std::atomic<qint64> duration{0};
    std::atomic<int> abortRequest{1};
    std::atomic<int> serial{0};
    SDL_mutex *mutex = nullptr;
    SDL_cond *cond = nullptr;

private:
    int putLocked(AVPacket *pkt);
};
