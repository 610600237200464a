/*
 * Makes recordings with the ffmpeg command and reads files back through ffmpeg and ffprobe, so
 * that tests can compare pictures and stamps. Drawn pictures are piped raw into the encoder by
 * encodeYuv420Timed(), with the stamp options its callers prepare. numberedYuv420() paints a
 * number into a picture and numberOf() reads it back after decoding, which lets checkPlaces() tell
 * which picture ended up at which stamp. Nothing is kept between calls: the helpers block until
 * their process ends, and a failure shows as false, an empty result or a describing text.
 */
#include "support/videofixture.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

QStringList RecordingShape::encoderArgs() const
{
    // ultrafast turns B-frames off; -bf after it puts them back in a fixed pattern with a pyramid, as
    // the default preset reorders.
    QStringList args{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", "-bf", bFrames ? "3" : "0"};
    if (timescale > 0)
        args << "-video_track_timescale" << QString::number(timescale);
    return args;
}

bool VideoFixture::run(const QStringList &args, int timeoutMs)
{
    QProcess ff;
    // Without -y an existing output file would make ffmpeg give up, since -nostdin leaves it
    // nobody to ask.
    ff.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    // waitForFinished() is also false when ffmpeg could not be started. After a timeout the
    // process is killed as ff goes out of scope.
    if (!ff.waitForFinished(timeoutMs) || ff.exitStatus() != QProcess::NormalExit || ff.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << args << ff.readAllStandardError();
        return false;
    }
    return true;
}

bool VideoFixture::h264(const QString &path, int width, int height, double seconds, int gop, const QStringList &extra)
{
    const QString source = QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds);
    // An equal -g and -keyint_min, with scene cut detection off, put the key frames exactly gop
    // pictures apart, whatever the picture shows.
    QStringList args{"-f",
                     "lavfi",
                     "-i",
                     source,
                     "-c:v",
                     "libx264",
                     "-pix_fmt",
                     "yuv420p",
                     "-bf",
                     "0",
                     "-g",
                     QString::number(gop),
                     "-keyint_min",
                     QString::number(gop),
                     "-sc_threshold",
                     "0",
                     "-preset",
                     "ultrafast"};
    // extra follows the fixed options, so an option repeated there replaces the earlier one. It
    // has to stand before path, because ffmpeg applies output options to the next output named.
    args << extra << path;
    return run(args);
}

bool VideoFixture::withoutPicture(const QString &path, const QString &content)
{
    if (content == QLatin1String("sound"))
        return run({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", path});
    if (content != QLatin1String("text")) {
        qWarning() << "no recording without picture of" << content;
        return false;
    }
    QTemporaryDir dir;
    QFile cues(dir.filePath(QStringLiteral("cues.srt")));
    if (!dir.isValid() || !cues.open(QIODevice::WriteOnly))
        return false;
    cues.write("1\n00:00:00,000 --> 00:00:01,000\nwall\n\n2\n00:00:01,000 --> 00:00:02,000\nring\n");
    // Closing flushes the cues to disk before ffmpeg reads them. The folder is deleted when dir
    // goes out of scope, which is late enough because run() waits for ffmpeg to end.
    cues.close();
    return run({"-i", cues.fileName(), "-c:s", "mov_text", path});
}

QVector<RecordingShape> VideoFixture::shapes()
{
    // The names are both the row names of addShapeRows() and the keys of shape(), and the first
    // entry is what shape() falls back to, so renaming or reordering entries changes what tests
    // get.
    return {
        {QStringLiteral("25 fps 1/12800"), 25, false, 0},
        {QStringLiteral("25 fps B-frames 1/12800"), 25, true, 0},
        {QStringLiteral("25 fps B-frames 90 kHz"), 25, true, 90000},
        {QStringLiteral("25 fps 90 kHz"), 25, false, 90000},
        {QStringLiteral("30 fps 1/15360"), 30, false, 0},
        {QStringLiteral("30 fps B-frames 90 kHz"), 30, true, 90000},
        {QStringLiteral("25 fps B-frames 1 ms"), 25, true, 1000},
    };
}

RecordingShape VideoFixture::shape(const QString &name)
{
    const QVector<RecordingShape> all = shapes();
    for (const RecordingShape &s : all)
        if (s.name == name)
            return s;
    qWarning() << "no recording shape named" << name;
    return all.first();
}

void VideoFixture::addShapeRows()
{
    // Qt Test needs the column before the first row. The value type must be a declared metatype,
    // as RecordingShape is in the header.
    QTest::addColumn<RecordingShape>("shape");
    for (const RecordingShape &s : shapes())
        QTest::newRow(qPrintable(s.name)) << s;
}

bool VideoFixture::h264(const QString &path, const RecordingShape &shape, int width, int height, double seconds,
                        int gop)
{
    // The source runs at the shape's own rate, so the number of pictures depends on it: 2 seconds
    // give 50 at 25 fps and 60 at 30 fps.
    const QString source =
        QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(shape.fps).arg(seconds);
    QStringList args{"-f", "lavfi", "-i", source};
    args << shape.encoderArgs() << "-g" << QString::number(gop) << "-keyint_min" << QString::number(gop)
         << "-sc_threshold"
         << "0" << path;
    return run(args);
}

QVector<int> VideoFixture::placesOf(int count, const QVector<RecordingGap> &gaps)
{
    // g.before counts pictures, not places, and the gaps add up in whatever order they are listed.
    // Five pictures with the gap {2, 3} get the places 0, 1, 5, 6, 7.
    QVector<int> places;
    for (int k = 0; k < count; ++k) {
        int place = k;
        for (const RecordingGap &g : gaps)
            if (k >= g.before)
                place += g.places;
        places << place;
    }
    return places;
}

bool VideoFixture::encodeYuv420(const QString &path, const RecordingShape &shape, int width, int height, int count,
                                const std::function<QByteArray(int)> &frame, bool lossless, int gop,
                                const QVector<RecordingGap> &gaps, int firstPlace)
{
    QStringList timing;
    if (!gaps.isEmpty() || firstPlace > 0) {
        // Each picture stamped at its place; passed through as stamped, never filled up to the rate.
        QString expr = QStringLiteral("N+%1").arg(firstPlace);
        // gte() is 1 from picture g.before on and 0 before it, so the expression gives the same
        // places as placesOf(), moved by firstPlace. With the gap {2, 3} at 25 fps, picture 2
        // lands on place 5, at 0.2 s. The comma is escaped because a bare one would end the
        // filter.
        for (const RecordingGap &g : gaps)
            expr += QStringLiteral("+%1*gte(N\\,%2)").arg(g.places).arg(g.before);
        timing << "-vf" << QStringLiteral("setpts=(%1)/(%2*TB)").arg(expr).arg(shape.fps) << "-fps_mode"
               << "passthrough";
    }
    return encodeYuv420Timed(path, shape, width, height, count, frame, lossless, gop, timing);
}

// --- Stamps on taken places (stitching) ---
bool VideoFixture::encodeYuv420Crowded(const QString &path, const RecordingShape &shape, int width, int height,
                                       int count, const std::function<QByteArray(int)> &frame, int from)
{
    // Picture from - 1 is the one the later stamps crowd behind, so at least one picture has to
    // come first.
    if (shape.bFrames || from < 1) {
        qWarning() << "crowded stamps need a shape without B-frames and a picture before them";
        return false;
    }
    // In ticks of the track: the rate's own stamps up to picture from - 1, then one tick each.
    const int tps = shape.ticksPerSecond(), step = tps / shape.fps;
    // settb makes the filter count in ticks of the track, so that one tick can be told apart. At
    // 12800 ticks a second and 25 fps a step is 512: with from = 10, picture 9 is stamped 4608,
    // picture 10 is 4609 and picture 11 is 4610.
    const QString setpts = QStringLiteral("settb=1/%1,setpts=if(lt(N\\,%2)\\,N*%3\\,%4+N-%5)")
                               .arg(tps)
                               .arg(from)
                               .arg(step)
                               .arg(qint64(from - 1) * step)
                               .arg(from - 1);
    // The track time base is given outright so that the muxer keeps the ticks the stamps were
    // computed in, also for a shape that leaves it to the default.
    return encodeYuv420Timed(
        path, shape, width, height, count, frame, true, 25,
        {"-vf", setpts, "-fps_mode", "passthrough", "-video_track_timescale", QString::number(tps)});
}
// --- end of stamps on taken places ---

bool VideoFixture::encodeYuv420Timed(const QString &path, const RecordingShape &shape, int width, int height, int count,
                                     const std::function<QByteArray(int)> &frame, bool lossless, int gop,
                                     const QStringList &timing)
{
    // Raw video has no header, so pixel format, size and rate must be told before -i. The rate
    // also stamps the pictures evenly unless timing changes that. The input "-" is the pipe
    // written to below.
    QStringList args{"-nostdin", "-v",
                     "error",    "-y",
                     "-f",       "rawvideo",
                     "-pix_fmt", "yuv420p",
                     "-s",       QStringLiteral("%1x%2").arg(width).arg(height),
                     "-r",       QString::number(shape.fps),
                     "-i",       "-"};
    args << shape.encoderArgs() << "-g" << QString::number(gop) << "-keyint_min" << QString::number(gop)
         << "-sc_threshold"
         << "0";
    // x264 codes lossless only without B-frames (it turns them off at quantiser 0): a shape with B-frames
    // gets the finest quantiser that keeps them, its pictures within a few levels of the ones drawn.
    if (lossless)
        args << "-qp" << (shape.bFrames ? "1" : "0");
    // timing holds output options and therefore has to come before path.
    args << timing << path;
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), args);
    if (!ff.waitForStarted(60000)) {
        qWarning() << "ffmpeg did not start";
        return false;
    }
    // One full luma plane and two chroma planes of half the width and height: 192 x 96 gives 18432
    // + 2 * 4608 = 27648 bytes.
    const int frameBytes = width * height + 2 * ((width / 2) * (height / 2));
    for (int k = 0; k < count; ++k) {
        const QByteArray yuv = frame(k);
        // ffmpeg cuts the stream by byte count alone, so one picture of a wrong size would shift
        // all that follow.
        if (yuv.size() != frameBytes) {
            qWarning() << "picture" << k << "has" << yuv.size() << "bytes, expected" << frameBytes;
            ff.kill();
            ff.waitForFinished(60000);
            return false;
        }
        // write() only queues the bytes; the loop below waits until at most four pictures are
        // queued. A failed wait leaves just that inner loop, and the check of ffmpeg's exit after
        // the last picture decides the result.
        ff.write(yuv);
        // Keep the pipe's buffer small: a long recording is never held whole.
        while (ff.bytesToWrite() > 4 * frameBytes)
            if (!ff.waitForBytesWritten(120000))
                break;
    }
    // The closed pipe is the end of the input. Without it ffmpeg would wait for more pictures and
    // never finish the file.
    ff.closeWriteChannel();
    if (!ff.waitForFinished(300000) || ff.exitStatus() != QProcess::NormalExit || ff.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << args << ff.readAllStandardError();
        return false;
    }
    return true;
}

QByteArray VideoFixture::numberedYuv420(int width, int height, int n)
{
    const int cw = width / 2, ch = height / 2;
    // Luma and both chroma planes start at 128, a neutral gray; only luma is painted afterwards,
    // so the blocks stay colourless.
    QByteArray yuv(width * height, char(128));
    yuv.append(QByteArray(2 * cw * ch, char(128)));
    uchar *y = reinterpret_cast<uchar *>(yuv.data());
    // At width 192 a block is 16 pixels wide, and its painted part is columns 2 to 13 of it.
    const int block = width / 12;
    for (int bit = 0; bit < 12; ++bit) {
        // 235 and 16 are white and black in limited range video. Bits above the twelfth are not
        // drawn, so 4096 would read back as 0.
        const uchar value = (n >> bit) & 1 ? 235 : 16;
        // A margin of a sixth of a block on each side, so that blocks never bleed into each other.
        for (int r = height / 4; r < 3 * height / 4; ++r)
            for (int c = bit * block + block / 6; c < (bit + 1) * block - block / 6; ++c)
                y[r * width + c] = value;
    }
    return yuv;
}

int VideoFixture::numberOf(const QImage &picture)
{
    if (picture.isNull() || picture.width() < 12 || picture.height() < 4)
        return -1;
    // Kept as a fraction so that a picture scaled to a width not divisible by 12 is still sampled
    // in the middle of each block. At width 192, bit 3 is read at column 56 of its block 48 to 63.
    const double block = picture.width() / 12.0;
    int n = 0;
    for (int bit = 0; bit < 12; ++bit) {
        // The middle row lies well inside the blocks, which cover the middle half of the height.
        const int gray = qGray(picture.pixel(int((bit + 0.5) * block), picture.height() / 2));
        if (gray > 190)
            n |= 1 << bit;
        else if (gray > 64)
            return -1; // neither black nor white: not a numbered picture
    }
    return n;
}

bool VideoFixture::numbered(const QString &path, const RecordingShape &shape, int count, int width, int height)
{
    // The default lossy coding is enough here, because numberOf() only has to tell black from
    // white.
    return encodeYuv420(path, shape, width, height, count, [&](int k) { return numberedYuv420(width, height, k); });
}

bool VideoFixture::numberedWithPause(const QString &path, const RecordingShape &shape, int count, int pauseFirst,
                                     int pauseLast, int width, int height)
{
    // The pictures of the pause are never coded; the others carry their place as their number and are
    // stamped at it.
    const QVector<RecordingGap> gaps{RecordingGap{pauseFirst, pauseLast - pauseFirst + 1}};
    // count includes the places of the pause. With count 10 and a pause from 4 to 6, seven
    // pictures are coded, and they carry the numbers 0, 1, 2, 3, 7, 8, 9.
    const QVector<int> places = placesOf(count - gaps.first().places, gaps);
    return encodeYuv420(
        path, shape, width, height, places.size(), [&](int k) { return numberedYuv420(width, height, places[k]); },
        false, 25, gaps);
}

QByteArray VideoFixture::rawDecode(const QString &path, const QString &pixelFormat, const QStringList &extraIn)
{
    QProcess ff;
    QStringList args{"-nostdin", "-v", "error"};
    // extraIn stands before -i, where ffmpeg takes options for the input or for the whole run. The
    // decoded pictures come through standard output and are held in memory whole, which suits
    // short recordings only.
    args << extraIn << "-i" << path << "-f"
         << "rawvideo"
         << "-pix_fmt" << pixelFormat << "-";
    ff.start(QStringLiteral("ffmpeg"), args);
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0)
        return QByteArray();
    return ff.readAllStandardOutput();
}

QString VideoFixture::probe(const QString &path, const QString &entries)
{
    QProcess ff;
    // noprint_wrappers leaves out the section lines around the values; checkPlaces() relies on
    // that when it cuts the key off the front.
    ff.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of",
                                         "default=noprint_wrappers=1", path});
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
        return QString();
    return QString::fromUtf8(ff.readAllStandardOutput());
}

QStringList VideoFixture::frameHashes(const QString &path, const QStringList &extraIn)
{
    QProcess ff;
    QStringList args{"-nostdin", "-v", "error"};
    args << extraIn << "-i" << path << "-map"
         << "0:v:0"
         << "-f"
         << "framemd5"
         << "-";
    ff.start(QStringLiteral("ffmpeg"), args);
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0)
        return QStringList();
    QStringList hashes;
    for (const QByteArray &line : ff.readAllStandardOutput().split('\n')) {
        // Lines starting with # are the header of the framemd5 output; the others describe one
        // picture each, with the hash as the last field.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

QVector<QVector<qint64>> VideoFixture::packetTimes(const QString &path, const QString &stream)
{
    QProcess ff;
    ff.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries",
                                         "packet=pts,dts,duration", "-of", "csv=p=0", path});
    QVector<QVector<qint64>> rows;
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
        return rows;
    for (const QByteArray &line : ff.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // This drops the empty piece after the last line break. Fields beyond the third are
        // ignored.
        if (fields.size() < 3)
            continue;
        QVector<qint64> row;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const qint64 v = fields[i].toLongLong(&ok);
            // ffprobe writes N/A for a missing value. The smallest number keeps it apart from a
            // real stamp of 0.
            row << (ok ? v : std::numeric_limits<qint64>::min());
        }
        rows << row;
    }
    return rows;
}

QString VideoFixture::unevenStamps(const QVector<QVector<qint64>> &packets, int expected)
{
    if (packets.size() != expected)
        return QStringLiteral("%1 packets, expected %2").arg(packets.size()).arg(expected);
    // value() gives 0 for an empty list, so no packets at all are reported as a difference even
    // when expected is 0.
    const qint64 step = packets.value(0).value(2);
    if (step <= 0)
        return QStringLiteral("first duration %1").arg(step);
    for (int k = 0; k < packets.size(); ++k) {
        const QVector<qint64> &p = packets[k];
        // With a step of 512, packet 3 must have pts and dts 1536. Reordered pictures cannot pass,
        // as their pts and dts differ.
        if (p.size() < 3 || p[0] != k * step || p[1] != k * step || p[2] != step)
            return QStringLiteral("packet %1: pts %2 dts %3 duration %4, step %5")
                .arg(k)
                .arg(p.value(0))
                .arg(p.value(1))
                .arg(p.value(2))
                .arg(step);
    }
    return QString();
}

QVector<int> VideoFixture::decodedNumbers(const QString &path, int width, int height)
{
    // Passed through as the decoder gives them out: no picture is dropped or repeated for its stamps.
    const QByteArray gray = rawDecode(path, QStringLiteral("gray"), {"-vsync", "passthrough"});
    QVector<int> numbers;
    const int bytes = width * height;
    // Bytes that do not divide into whole pictures mean the file has another size than the one
    // given.
    if (gray.isEmpty() || gray.size() % bytes != 0)
        return numbers;
    for (int at = 0; at < gray.size(); at += bytes) {
        // The line length is passed because QImage would otherwise expect lines padded to four
        // bytes. The image only refers to the bytes in gray, which must outlive it.
        const QImage picture(reinterpret_cast<const uchar *>(gray.constData()) + at, width, height, width,
                             QImage::Format_Grayscale8);
        numbers << numberOf(picture);
    }
    return numbers;
}

QVector<qint64> VideoFixture::framePts(const QString &path)
{
    QProcess ff;
    ff.start(QStringLiteral("ffprobe"),
             {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts", "-of", "csv=p=0", path});
    QVector<qint64> stamps;
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
        return stamps;
    for (const QByteArray &line : ff.readAllStandardOutput().split('\n')) {
        // Only the first field is the stamp; anything ffprobe adds after it on the line is left
        // aside.
        const QByteArray field = line.trimmed().split(',').value(0);
        if (line.trimmed().isEmpty())
            continue;
        bool ok = false;
        const qint64 v = field.toLongLong(&ok);
        stamps << (ok ? v : std::numeric_limits<qint64>::min());
    }
    return stamps;
}

namespace
{
// Declared ahead so that the two public checks can call it; they differ only in byNumber and in
// where the size comes from.
QString checkPlaces(const QString &path, int fps, QVector<int> *numbers, int width, int height, bool byNumber);
}

QString VideoFixture::misplacedPictures(const QString &path, int fps, QVector<int> *numbers, int width, int height)
{
    return checkPlaces(path, fps, numbers, width, height, false);
}

QString VideoFixture::picturesOffTheirNumber(const QString &path, int fps, QVector<int> *numbers)
{
    // The size is fixed to the default of numbered() and numberedWithPause(), so the file must
    // have been made with it.
    return checkPlaces(path, fps, numbers, 192, 96, true);
}

namespace
{
QString checkPlaces(const QString &path, int fps, QVector<int> *numbers, int width, int height, bool byNumber)
{
    using VF = VideoFixture;
    const QVector<int> decoded = VF::decodedNumbers(path, width, height);
    // Handed out before the first check, so that the caller has the numbers also when a difference
    // is reported.
    if (numbers)
        *numbers = decoded;
    if (decoded.isEmpty())
        return QStringLiteral("no picture decoded");
    for (int j = 0; j < decoded.size(); ++j) {
        if (decoded[j] < 0)
            return QStringLiteral("picture %1 carries no number").arg(j);
        // Strictly rising numbers rule out repeated as well as swapped pictures, while skipped
        // numbers pass here.
        if (j > 0 && decoded[j] <= decoded[j - 1])
            return QStringLiteral("picture %1 carries %2 after %3").arg(j).arg(decoded[j]).arg(decoded[j - 1]);
    }
    // probe() answers with a line such as time_base=1/12800; mid(10) cuts off the key and the
    // equals sign.
    const QStringList base = VF::probe(path, QStringLiteral("stream=time_base")).trimmed().mid(10).split('/');
    const qint64 num = base.value(0).toLongLong(), den = base.value(1).toLongLong();
    // A base that could not be read gives 0 and stops here, before the division. 1/12800 at 25 fps
    // passes with a step of 512; 1/1000 at 30 fps is refused, as 1000 / 30 is not whole.
    if (num <= 0 || den <= 0 || den % (num * fps) != 0)
        return QStringLiteral("time base %1 holds no whole frame at %2 fps").arg(base.join('/')).arg(fps);
    const qint64 step = den / (num * fps);
    const QVector<qint64> shown = VF::framePts(path);
    if (shown.size() != decoded.size())
        return QStringLiteral("%1 presentation stamps for %2 pictures").arg(shown.size()).arg(decoded.size());
    for (int j = 0; j < shown.size(); ++j) {
        // For the numbers 0, 1, 5 and a step of 512, the third picture is expected at 2560 by
        // number and at 1024 by order.
        const qint64 expected = (byNumber ? decoded[j] : j) * step;
        if (shown[j] != expected)
            return QStringLiteral("picture %1 (number %2) presented at %3, expected %4 (a frame is %5)")
                .arg(j)
                .arg(decoded[j])
                .arg(shown[j])
                .arg(expected)
                .arg(step);
    }
    const QVector<QVector<qint64>> packets = VF::packetTimes(path);
    if (packets.size() != decoded.size())
        return QStringLiteral("%1 packets for %2 pictures").arg(packets.size()).arg(decoded.size());
    for (int k = 0; k < packets.size(); ++k) {
        // Packets come in file order, which is decode order, so it is dts that must rise. With
        // B-frames pts goes back and forth here and is only held to be no earlier than dts.
        if (k > 0 && packets[k][1] <= packets[k - 1][1])
            return QStringLiteral("packet %1 decoded at %2 after %3").arg(k).arg(packets[k][1]).arg(packets[k - 1][1]);
        if (packets[k][1] > packets[k][0])
            return QStringLiteral("packet %1 decoded at %2, presented at %3")
                .arg(k)
                .arg(packets[k][1])
                .arg(packets[k][0]);
        // This holds with byNumber too: lost pictures may leave a gap in the stamps, but not a
        // longer packet.
        if (packets[k][2] != step)
            return QStringLiteral("packet %1 lasts %2, a frame is %3").arg(k).arg(packets[k][2]).arg(step);
    }
    return QString();
}
} // namespace
