#pragma once

#include "datafiles/safefilewriter.h"

#include <QString>

#include <cstdint>

struct AVIOContext;

// An FFmpeg output that never leaves a half-written file: the muxer writes through an I/O context of
// ours into a SafeFileWriter (a temporary file in the target's folder), and only commit() puts the
// finished file in the target's place. Dropped or cancelled, the target stays as it was. The path is
// handled by Qt, so any name the file system takes (Chinese folders, long paths) works.
class SafeMediaOutput
{
public:
    explicit SafeMediaOutput(const QString &target);
    ~SafeMediaOutput();
    SafeMediaOutput(const SafeMediaOutput &) = delete;
    SafeMediaOutput &operator=(const SafeMediaOutput &) = delete;

    // Opens the temporary file and the I/O context; false (logged) when either fails.
    bool open();
    // The context to hand the muxer (AVFormatContext::pb); null until open() succeeded.
    AVIOContext *io() const { return m_io; }
    // Flushes the muxer's last bytes and replaces the target; false (target unchanged) when anything
    // failed on the way.
    bool commit();
    void cancel();

    bool hasFailed() const { return m_failed || m_file.hasFailed(); }
    QString target() const { return m_file.target(); }

private:
    static int writePacket(void *opaque, const unsigned char *buf, int size);
    static int64_t seekTo(void *opaque, int64_t offset, int whence);
    void releaseIo();

    SafeFileWriter m_file;
    AVIOContext *m_io = nullptr;
    int64_t m_pos = 0;
    int64_t m_size = 0;
    bool m_failed = false;
};
