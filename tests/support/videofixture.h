#pragma once

// Short recordings made at run time with the ffmpeg command from its lavfi test sources, and a plain
// decode through the ffmpeg command to compare against. Nothing here is committed as a binary.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QImage;

// One way a recorder writes its H.264 recordings: the frame rate, whether pictures are reordered
// (B-frames: decode stamps run ahead of presentation stamps, start below zero, and the last pictures
// leave the decoder with no decode stamp), and the MP4 track's time base (1/timescale s; 0 takes the
// muxer's default, 512 ticks a picture: 1/12800 at 25 fps, 1/15360 at 30 fps).
struct RecordingShape {
    QString name;
    int fps = 25;
    bool bFrames = false;
    int timescale = 0;

    // Ticks per second of the track's time base.
    int ticksPerSecond() const { return timescale > 0 ? timescale : 512 * fps; }
    // The encoder and muxer arguments of this shape (before the output path).
    QStringList encoderArgs() const;
};

Q_DECLARE_METATYPE(RecordingShape)

// Places a recording lacks, as a recorder that paused or dropped pictures leaves them: before picture
// `before` (0 the first picture recorded), `places` places of the frame rate have no picture, and every
// later picture is stamped that much later.
struct RecordingGap {
    int before = 0;
    int places = 0;
};

Q_DECLARE_METATYPE(RecordingGap)

class VideoFixture
{
public:
    // Runs ffmpeg with the arguments (quiet, overwriting); false and a warning when it fails.
    static bool run(const QStringList &args, int timeoutMs = 120000);

    // H.264 without B-frames from testsrc, 25 fps (time base 1/12800: 512 ticks per picture), key frames
    // every gop pictures; extra arguments go before the output path.
    static bool h264(const QString &path, int width, int height, double seconds, int gop = 25,
                     const QStringList &extra = {});

    // A recording without picture, in the container the path's suffix names: content "sound" (one second of
    // an AAC tone) or "text" (a subtitle track alone, two cues).
    static bool withoutPicture(const QString &path, const QString &content = QStringLiteral("sound"));

    // The shapes recorders write, as a table for _data() functions: the probe's own (25 fps, no
    // B-frames, 1/12800) first, then ffmpeg's x264 defaults (B-frames), a 90 kHz track, 30 fps and a 1 ms
    // track. A rule that holds for one shape only fails on another.
    static QVector<RecordingShape> shapes();
    static RecordingShape shape(const QString &name); // one of shapes() by name; the first when unknown
    // The rows of a _data() function over every shape: one column "shape" (a RecordingShape).
    static void addShapeRows();

    // testsrc recorded in the given shape, key frames every gop pictures.
    static bool h264(const QString &path, const RecordingShape &shape, int width, int height, double seconds,
                     int gop = 25);

    // count pictures made by frame(k) (planar 4:2:0, width x height, even sizes) recorded in the given
    // shape; lossless when lossless (so a decoded picture is the one drawn), else x264's default quality.
    // x264 has no lossless coding with B-frames: a shape with them is coded at its finest quantiser
    // instead (a picture within a few levels of the one drawn), so that it keeps its B-frames.
    // With gaps, picture k is stamped at its place (placesOf), not at k. firstPlace: the first picture is stamped
    // that many places after 0 (a recorder whose clock ran before its first picture), every other picture as much.
    static bool encodeYuv420(const QString &path, const RecordingShape &shape, int width, int height, int count,
                             const std::function<QByteArray(int)> &frame, bool lossless = false, int gop = 25,
                             const QVector<RecordingGap> &gaps = {}, int firstPlace = 0);
    // The place (whole frames from the first) of each of count pictures recorded with the gaps.
    static QVector<int> placesOf(int count, const QVector<RecordingGap> &gaps);

    // --- Stamps on taken places (stitching) ---
    // As encodeYuv420 (lossless, a shape without B-frames), but from picture `from` on every picture is stamped
    // one tick of the track after the one before, as by a recorder whose time step wrapped: they all lie on
    // the place of picture from - 1.
    static bool encodeYuv420Crowded(const QString &path, const RecordingShape &shape, int width, int height, int count,
                                    const std::function<QByteArray(int)> &frame, int from);
    // --- end of stamps on taken places ---

    // A picture that carries its number n (0 .. 4095): gray, with a row of twelve blocks across its middle,
    // black for a 0 bit and white for a 1 bit, lowest bit on the left. Survives lossy coding and scaling.
    static QByteArray numberedYuv420(int width, int height, int n);
    // The number a numbered picture carries, as any player shows it; -1 when the picture carries none.
    static int numberOf(const QImage &picture);
    // count numbered pictures 0 .. count - 1, recorded in the given shape.
    static bool numbered(const QString &path, const RecordingShape &shape, int count, int width = 192, int height = 96);
    // As numbered, with a pause of the recorder: places pauseFirst .. pauseLast have no picture, and every
    // other picture keeps its place (its stamp) on the recording's grid.
    static bool numberedWithPause(const QString &path, const RecordingShape &shape, int count, int pauseFirst,
                                  int pauseLast, int width = 192, int height = 96);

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

    // The number every picture of a file of numbered pictures carries, as the ffmpeg command decodes it:
    // each picture once, in the order the decoder gives them out, whatever their stamps; -1 for a picture
    // that carries none. Empty when the file does not decode.
    static QVector<int> decodedNumbers(const QString &path, int width = 192, int height = 96);
    // The presentation stamp of every decoded picture of the first video stream, in the order the decoder
    // gives them out (ffprobe's frame pts), in the stream's time base; a missing one is INT64_MIN.
    static QVector<qint64> framePts(const QString &path);
    // Empty when a file of numbered pictures (width x height) shows them as a player ordering by
    // presentation stamps does, at fps pictures a second: the decoder gives every picture out in rising
    // number, the pictures' presentation stamps are 0, 1, 2 ... frames in that order, the decode stamps rise
    // packet by packet and every packet lasts one frame, a frame being a whole number of ticks of the
    // stream's time base; otherwise what differs. numbers, when given, gets the numbers decoded.
    static QString misplacedPictures(const QString &path, int fps, QVector<int> *numbers = nullptr, int width = 192,
                                     int height = 96);
    // As misplacedPictures, but each picture is presented at the place its number gives (number n at n
    // frames), so that pictures lost between two kept ones leave a gap in the stamps.
    static QString picturesOffTheirNumber(const QString &path, int fps, QVector<int> *numbers = nullptr);

private:
    // encodeYuv420 with the given arguments on the pictures' stamps (none: the rate's own).
    static bool encodeYuv420Timed(const QString &path, const RecordingShape &shape, int width, int height, int count,
                                  const std::function<QByteArray(int)> &frame, bool lossless, int gop,
                                  const QStringList &timing);
};
