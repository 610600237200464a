#pragma once

// Short recordings made at run time with the ffmpeg command from its lavfi test sources, and a plain
// decode through the ffmpeg command to compare against. Nothing here is committed as a binary.

#include <QByteArray>
#include <QString>
#include <QStringList>

class VideoFixture
{
public:
    // Runs ffmpeg with the arguments (quiet, overwriting); false and a warning when it fails.
    static bool run(const QStringList &args, int timeoutMs = 120000);

    // H.264 without B-frames from testsrc, 25 fps (time base 1/12800: 512 ticks per picture), key frames
    // every gop pictures; extra arguments go before the output path.
    static bool h264(const QString &path, int width, int height, double seconds, int gop = 25,
                     const QStringList &extra = {});

    // The CLI's raw decode of a file (autorotated), in the given pixel format ("yuv420p", "bgra").
    static QByteArray rawDecode(const QString &path, const QString &pixelFormat, const QStringList &extraIn = {});

    // Output of ffprobe for the file's format and first video stream, as key=value lines.
    static QString probe(const QString &path, const QString &entries);
};
