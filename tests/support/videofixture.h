#pragma once

// Short recordings made at run time with the ffmpeg command from its lavfi test sources, and a plain
// decode through the ffmpeg command to compare against. Nothing here is committed as a binary.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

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

    // The MD5 of every decoded picture of the first video stream, in order (the ffmpeg command's
    // framemd5 muxer); empty when the file does not decode.
    static QStringList frameHashes(const QString &path, const QStringList &extraIn = {});

    // (pts, dts, duration) of every packet of the stream ("v:0", "a:0"), in the stream's time base, in
    // file order, as ffprobe reports them; a missing value is INT64_MIN.
    static QVector<QVector<qint64>> packetTimes(const QString &path, const QString &stream = QStringLiteral("v:0"));

    // Empty when the packets are stamped 0, 1, 2 ... frames: expected packets, pts = dts = k x step and
    // every duration = step, step being the first duration; otherwise what differs.
    static QString unevenStamps(const QVector<QVector<qint64>> &packets, int expected);
};
