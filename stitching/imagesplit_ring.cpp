// The frame ring between the GUI thread (pushFrame) and the worker loop (popFrame).
#include "stitching/imagesplit.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace
{

struct SlotHead {
    qint32 counter;
    qint32 pad;
    double inclination;
    double roll;
    double azimuth;
};
static_assert(sizeof(SlotHead) == ImageSplit::kSlotHeadBytes, "slot head is 32 bytes");

} // namespace

int ImageSplit::queuedFrames() const
{
    QMutexLocker lock(&m_ringMutex);
    int d = writeIndex - readIndex;
    if (d < 0)
        d += m_nRingSize;
    return d;
}

void ImageSplit::pushFrame(int counter, double inclination, double roll, double azimuth, const uchar *y, const uchar *u,
                           const uchar *v, int width, int height, int type)
{
    const qint64 pixels = qint64(width) * height;
    qint64 chroma = 0;
    if (type == 1)
        chroma = qint64(width / 2) * (height / 2);
    else if (type == 2)
        chroma = qint64(width / 2) * height;
    const qint64 planes = pixels + 2 * chroma;
    const bool planesGiven = type == 1 || type == 2;
    if (planesGiven && (width != m_nImageWidth || height != m_nImageHeight || width <= 0 || height <= 0 ||
                        planes > m_nSlotPlaneBytes || !y || !u || !v)) {
        // A frame of another size than the run's would be read with the wrong geometry or run past its
        // slot: drop it, and say so once per run.
        if (!m_bFrameSizeLogged.exchange(true))
            qWarning("pushFrame: 帧尺寸 %d x %d 与拼接参数 %d x %d 不符或超出缓冲区, 丢弃", width, height,
                     m_nImageWidth, m_nImageHeight);
        return;
    }

    QMutexLocker lock(&m_ringMutex);
    int queued = writeIndex - readIndex;
    if (queued < 0)
        queued += m_nRingSize;
    if (queued >= m_nRingSize - 1) {
        // One more would put the write index onto the read index and lose every queued frame.
        qWarning("pushFrame: 缓冲区已满, 丢弃新帧");
        noteRingDrops(1);
        return;
    }
    if (queued == 0) {
        // Nothing queued: the block of the slot just taken (the worker's previous frame, still in the
        // cache) is free, as is this one; writing into it spares a trip through memory the ring has not
        // touched for 50 frames.
        m_ringSlots[size_t(writeIndex)].swap(m_ringSlots[size_t((writeIndex + m_nRingSize - 1) % m_nRingSize)]);
    }
    uchar *slot = m_ringSlots[size_t(writeIndex)].data();
    SlotHead head = {counter, 0, inclination, roll, azimuth};
    std::memcpy(slot, &head, sizeof head);
    if (planesGiven) {
        uchar *p = slot + kSlotHeadBytes;
        std::memcpy(p, y, size_t(pixels));
        std::memcpy(p + pixels, u, size_t(chroma));
        std::memcpy(p + pixels + chroma, v, size_t(chroma));
    }
    writeIndex = (writeIndex + 1) % m_nRingSize;
}

bool ImageSplit::popFrame()
{
    int remaining = 0;
    {
        QMutexLocker lock(&m_ringMutex);
        if (readIndex == writeIndex)
            return false;
        int d = writeIndex - readIndex;
        if (d < 0)
            d += m_nRingSize;
        if (d > 44) {
            readIndex = writeIndex;
            noteRingDrops(d);
            qDebug("数据缓冲区溢出了，直接舍弃!\r\n");
            return false;
        }
        if (d > 39) {
            qDebug("缓冲区临界值，数据进行抽值!\r\n");
            qDebug("抽值前 readIndex, writeIndex ... %d, %d\r\n", readIndex, writeIndex);
            decimateFrames();
            int kept = writeIndex - readIndex;
            if (kept < 0)
                kept += m_nRingSize;
            noteRingDrops(d - kept);
            qDebug("抽值后 readIndex, writeIndex ... %d, %d\r\n", readIndex, writeIndex);
            return false;
        }
        // The slot's block becomes the work slot while the lock is held, and the previous work block takes
        // its place in the ring: a push can never write into the frame being worked on, and nothing is
        // copied (every block has the same size).
        m_workSlot.swap(m_ringSlots[size_t(readIndex)]);
        readIndex = (readIndex + 1) % m_nRingSize;
        remaining = writeIndex - readIndex;
        if (remaining < 0)
            remaining += m_nRingSize;
    }
    if (remaining > 0)
        qDebug("nDistance ... %d", remaining);
    return true;
}

void ImageSplit::noteRingDrops(int frames)
{
    // Frames dropped while only previewing take nothing from the file.
    if (!m_bSplitEnabled.load())
        return;
    m_nLostFrames += frames;
    m_nRingDrops += frames;
    m_nRingDropsSinceAdvance += frames;
}

void ImageSplit::decimateFrames()
{
    const int r = readIndex;
    int d = writeIndex - readIndex;
    if (d < 0)
        d += m_nRingSize;
    const int n = d / 2;
    // Blocks are exchanged rather than copied: a source slot is never read again after its exchange, and a
    // later destination gets its own source's block.
    for (int i = 1; i < n; ++i)
        m_ringSlots[size_t((r + i) % kRingSlots)].swap(m_ringSlots[size_t((r + 2 * i) % kRingSlots)]);
    writeIndex = (r + n) % kRingSlots;
}

void ImageSplit::clearFrameRing()
{
    QMutexLocker lock(&m_ringMutex);
    readIndex = writeIndex = 0;
    m_nRingSize = kRingSlots;
}

void ImageSplit::resetFrameRing()
{
    {
        QMutexLocker lock(&m_ringMutex);
        readIndex = writeIndex = 0;
        m_nRingSize = kRingSlots;
        for (std::vector<uchar> &slot : m_ringSlots)
            std::fill(slot.begin(), slot.end(), 0);
        std::fill(m_workSlot.begin(), m_workSlot.end(), 0);
    }
    m_bSplitEnabled.store(false);
}

qint32 ImageSplit::workSlotCounter() const
{
    qint32 c;
    std::memcpy(&c, m_workSlot.data(), 4);
    return c;
}

double ImageSplit::workSlotInclination() const
{
    double v;
    std::memcpy(&v, m_workSlot.data() + 8, 8);
    return v;
}
