/*
 * Lets FFmpeg write through two callbacks, writePacket and seekTo, which get this object as their
 * opaque pointer and pass bytes and moves on to m_file, while m_pos and m_size track position and
 * length. m_failed is not reset once set: later writes are refused and commit() cancels instead of
 * replacing. open() comes first, then the writing through io(), then commit() or cancel().
 */
#include "filetools/safemediaoutput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <QDebug>

namespace
{

constexpr int kIoBufferBytes = 1 << 18;

} // namespace

SafeMediaOutput::SafeMediaOutput(const QString &target) : m_file(target) {}

SafeMediaOutput::~SafeMediaOutput()
{
    releaseIo();
}

bool SafeMediaOutput::open()
{
    if (!m_file.open())
        return false;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferBytes));
    if (buffer) {
        // The callback's buffer parameter lost its const in older FFmpeg releases only.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
        m_io = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &SafeMediaOutput::writePacket,
                                  &SafeMediaOutput::seekTo);
#else
        m_io = avio_alloc_context(
            buffer, kIoBufferBytes, 1, this, nullptr,
            [](void *opaque, uint8_t *buf, int size) { return writePacket(opaque, buf, size); },
            &SafeMediaOutput::seekTo);
#endif
    }
    // A failed av_malloc leaves m_io null too, so this branch covers both failures. The buffer is
    // still ours to free, and av_free accepts null.
    if (!m_io) {
        av_free(buffer);
        qWarning("SafeMediaOutput: 无法创建输出 ... %s", qUtf8Printable(m_file.target()));
        m_file.cancel();
        m_failed = true;
        return false;
    }
    return true;
}

int SafeMediaOutput::writePacket(void *opaque, const unsigned char *buf, int size)
{
    auto *self = static_cast<SafeMediaOutput *>(opaque);
    if (self->m_failed || !self->m_file.write(reinterpret_cast<const char *>(buf), size)) {
        self->m_failed = true;
        return AVERROR(EIO);
    }
    self->m_pos += size;
    // Seeking back must not shrink the size: after 1000 bytes, a seek to 0 and a 40-byte write
    // give m_pos 40 and m_size still 1000.
    self->m_size = qMax(self->m_size, self->m_pos);
    return size;
}

int64_t SafeMediaOutput::seekTo(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<SafeMediaOutput *>(opaque);
    if (whence & AVSEEK_SIZE)
        return self->m_size;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        target = self->m_pos + offset;
        break;
    case SEEK_END:
        target = self->m_size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || self->m_failed || !self->m_file.seek(target)) {
        self->m_failed = true;
        return AVERROR(EIO);
    }
    self->m_pos = target;
    return target;
}

bool SafeMediaOutput::commit()
{
    if (m_io) {
        // Bytes left in the I/O buffer reach writePacket here, so the flush must precede
        // releaseIo().
        avio_flush(m_io);
        if (m_io->error < 0)
            m_failed = true;
    }
    releaseIo();
    if (m_failed) {
        m_file.cancel();
        return false;
    }
    return m_file.commit();
}

void SafeMediaOutput::cancel()
{
    m_failed = true;
    releaseIo();
    m_file.cancel();
}

void SafeMediaOutput::releaseIo()
{
    if (!m_io)
        return;
    // avio_context_free does not free the buffer, and FFmpeg may have swapped the one from open(),
    // so the current pointer is freed first.
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}
