#pragma once

#include <QByteArray>
#include <QFile>

// The process's peak resident memory so far (kB), 0 where /proc cannot tell. A test compares it before and
// after a read of a hostile file to show that the read's memory follows the file, not its header.
inline qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
