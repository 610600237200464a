#pragma once

#include <QByteArray>
#include <QFile>

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:", "RssAnon:", …), 0 where /proc cannot tell.
inline qint64 procStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const int length = int(qstrlen(field));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(length).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The process's peak resident memory so far (kB), 0 where /proc cannot tell. A test compares it before and
// after a read of a hostile file to show that the read's memory follows the file, not its header.
inline qint64 peakMemoryKb()
{
    return procStatusKb("VmHWM:");
}

// Starts the peak (VmHWM) again from the present resident size.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
