/*
 * Runs the player's read thread, decoders and filter graph without a window, on recordings mostly
 * made on the spot, and checks what arrives in the picture ring. HeadlessPlayer starts the threads
 * on a PlayerState and stands in for the display: it copies pictures out of the ring, and without
 * that the decoder soon waits for room. The tests steer a running player by setting fields of the
 * state, as for a seek or a new speed, and poll until its threads have answered. Others call the
 * helpers for opening, rotation, speed and picture numbers directly.
 */
#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "support/logcapture.h"
#include "video/playerhelpers.h"
#include "video/playerstate.h"
#include "video/videoplayer.h"
#include "support/videofixture.h"
#include "support/testwait.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>
#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace
{

// A copy of one ring slot. The slot is handed back as soon as it has been read, so a test that
// looks at pictures afterwards needs its own values.
struct Picture {
    double pts;
    int serial;
    int width;
    int height;
    QByteArray yuv; // packed planes, when asked for
    // What the panel is told once the picture is shown (kept only with an emitter).
    QSharedPointer<VideoFrameInfo> info = {};
};

// The read thread, the decoder threads and the graph without any window; the test empties the ring.
class HeadlessPlayer
{
public:
    // Fills in the state before the read thread starts, because the threads work from these
    // fields. An emitter makes the pictures carry the info for the panel; without one the info
    // stays null.
    explicit HeadlessPlayer(const QString &path, const QByteArray &speedFilter = QByteArray(),
                            VideoPlayer *emitter = nullptr)
    {
        state.emitter = emitter;
        state.filename = MiscUtils::toFfmpegPath(path);
        // With this one format allowed out of the graph, pack() can rely on three planes with
        // halved chroma.
        state.sinkPixelFormats = {AV_PIX_FMT_YUV420P};
        // No lock is needed here since no thread runs yet. A change during play has to hold
        // filterLock, as speedChangeRebuildsGraph() does.
        if (!speedFilter.isEmpty()) {
            state.hasSpeedFilter = true;
            state.speedFilter = speedFilter;
        }
        // The && keeps the read thread from starting when the queues could not be set up; ok is
        // true only if both steps returned 0.
        ok = state.initQueues() == 0 && state.startReadThread() == 0;
    }
    // Also runs when a failed QVERIFY leaves a test early. The body closes the state before the
    // members are destroyed.
    ~HeadlessPlayer() { state.close(); }

    // Takes every picture in the ring; returns how many.
    int drain(bool keepPixels = false)
    {
        // Each slot is copied before next() gives it back to the decoder. The other order would
        // let the decoder overwrite a picture while it is being read.
        int n = 0;
        while (state.pictq.remaining() > 0) {
            QueuedPicture *vp = state.pictq.peek();
            Picture p{vp->pts, vp->serial, vp->width, vp->height, {}, vp->info};
            if (keepPixels)
                p.yuv = pack(vp->frame);
            pictures.append(p);
            state.pictq.next();
            ++n;
        }
        return n;
    }
    // Drains until the decoder finished at the current serial and the ring is empty, or timeout.
    bool playToEnd(int timeoutMs = TestWait::kLimitMs, bool keepPixels = false)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            drain(keepPixels);
            // The decoder's finished value is the serial at which it met the end, 0 while it has
            // not. Comparing it with the queue's serial keeps an end reached before a seek from
            // counting as the end after it. The ring is checked as well because pictures may have
            // arrived since the drain above.
            if (state.videoDecoder.finished && state.videoDecoder.finished == state.videoq.serial.load() &&
                state.pictq.remaining() == 0)
                return true;
            // Gives up at once when opening failed and no read thread is left, instead of waiting
            // out the time limit.
            if (state.openFailed.load() && !state.readTid)
                return false;
            SDL_Delay(2);
        }
        return false;
    }
    // Packs the planes in the layout of the CLI's raw yuv420p output, so both can be compared byte
    // by byte. Rows are copied one at a time because linesize may be larger than the width. Chroma
    // sizes round up: a width of 65 gives 33. A 64 × 48 picture takes 3072 + 768 + 768 = 4608
    // bytes.
    static QByteArray pack(const AVFrame *f)
    {
        QByteArray out;
        for (int p = 0; p < 3; ++p) {
            const int w = p ? (f->width + 1) / 2 : f->width;
            const int h = p ? (f->height + 1) / 2 : f->height;
            for (int y = 0; y < h; ++y)
                out.append(reinterpret_cast<const char *>(f->data[p] + y * f->linesize[p]), w);
        }
        return out;
    }
    // Tests the condition before the clock, so one that already holds returns at once and each is
    // tried at least once. It only sleeps between tries and processes no Qt events.
    static bool waitFor(const std::function<bool()> &cond, int timeoutMs = TestWait::kLimitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > timeoutMs)
                return false;
            SDL_Delay(2);
        }
        return true;
    }

    PlayerState state;
    QVector<Picture> pictures;
    bool ok = false;
};

} // namespace

// Qt Test runs initTestCase() first and then the private slots in the order declared; a slot
// ending in _data supplies the rows for the slot of the same name. The tests share m_dir, so a new
// test needs file names of its own unless it means to reuse a file.
class TestPlayerDecoding : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void decodesEveryPictureOnce();
    void chineseFileName();
    void endOfFileStaysAtEnd();
    void seekDiscardsOldSerial();
    void readAheadStopsAtPacketLimit();
    void readAheadStopsAtByteLimit();
    void earlyDrop_data();
    void earlyDrop();
    void graphRebuiltOnSizeChange();
    void speedFilter_data();
    void speedFilter();
    void speedChangeRebuildsGraph();
    void textSubtitlesYieldNoPicture();
    void noVideoStreamReportsNothingOpen();
    void unreadableFileReportsNothingOpen();
    void rotationFilters_data();
    void rotationFilters();
    void rotatedRecordingMatchesCliAutorotation();
    void opensLocalMp4FilesOnly_data();
    void opensLocalMp4FilesOnly();
    void pagePlayerRefusesUrl();
    void frameIndexFromTimeStamp_data();
    void frameIndexFromTimeStamp();
    void frameIndexAfterSeekingBack();
    void recordingShapes_data();
    void recordingShapes();

private:
    // Removed with everything in it when the test object goes.
    QTemporaryDir m_dir;
    QString m_clip; // 2 s, 64 × 48, key frames every second
};

// A failure here makes Qt Test skip the tests, which nearly all need the clip.
void TestPlayerDecoding::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(VideoFixture::h264(m_clip, 64, 48, 2.0));
}

void TestPlayerDecoding::decodesEveryPictureOnce()
{
    HeadlessPlayer p(m_clip);
    QVERIFY(p.ok);
    // Pixels are kept here, for the comparison with the CLI below.
    QVERIFY(p.playToEnd(TestWait::kLimitMs * 2, true));
    // 2 s at 25 pictures a second.
    QCOMPARE(p.pictures.size(), 50);
    // The CLI's decode of the same file, picture by picture.
    const QByteArray raw = VideoFixture::rawDecode(m_clip, QStringLiteral("yuv420p"));
    const int frameBytes = 64 * 48 * 3 / 2;
    QCOMPARE(raw.size(), 50 * frameBytes);
    for (int i = 0; i < 50; ++i) {
        // The stream counts 12800 ticks a second and 512 a picture, so picture 25 lies at 25 * 512
        // / 12800 = 1.0 s.
        QCOMPARE(p.pictures[i].pts, i * 512 / 12800.0);
        // A queue's first serial is 1; a seek raises it, as seekDiscardsOldSerial() shows.
        QCOMPARE(p.pictures[i].serial, 1);
        QVERIFY2(p.pictures[i].yuv == raw.mid(i * frameBytes, frameBytes), qPrintable(QString::number(i)));
    }
    // Reaching the end does not close the input, so a seek back remains possible.
    QVERIFY(p.state.hasOpenInput());
    QCOMPARE(p.state.showMode.load(), 0);
}

// The name has to survive the conversion by toFfmpegPath(): Qt creates the file, FFmpeg must find
// it under the same name.
void TestPlayerDecoding::chineseFileName()
{
    const QString path = m_dir.filePath(QStringLiteral("钻孔录像一.mp4"));
    QVERIFY(QFile::copy(m_clip, path));
    HeadlessPlayer p(path);
    QVERIFY(p.playToEnd());
    QCOMPARE(p.pictures.size(), 50);
}

// The clip gets a subtitle track so that two decoders have an end to reach. After that the player
// must rest: no loop to the start, no new serial.
void TestPlayerDecoding::endOfFileStaysAtEnd()
{
    const QString path = m_dir.filePath(QStringLiteral("subs.mp4"));
    const QString srt = m_dir.filePath(QStringLiteral("subs.srt"));
    QFile f(srt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\n00:00:00,000 --> 00:00:01,000\n深度 1.0 m\n\n");
    f.close();
    // The pictures are copied, not encoded again; only the subtitles are converted, to the text
    // format MP4 carries.
    QVERIFY(VideoFixture::run(
        {"-i", m_clip, "-i", srt, "-map", "0:v", "-map", "1:s", "-c:v", "copy", "-c:s", "mov_text", path}));
    HeadlessPlayer p(path);
    QVERIFY(p.playToEnd());
    // playToEnd() watches the video decoder only, so the reader's end and the subtitle decoder's
    // are waited for separately.
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.eof.load() == 1; }));
    // One null packet each: both decoders saw the end at their queue's serial.
    QVERIFY(
        HeadlessPlayer::waitFor([&] { return p.state.subtitleDecoder.finished == p.state.subtitleq.serial.load(); }));
    QCOMPARE(p.state.videoDecoder.finished, p.state.videoq.serial.load());
    // Nothing restarts: no seek, no more pictures, the serial stays.
    const int serial = p.state.videoq.serial.load();
    // Gives an unwanted restart time to show itself in the ring, the serial or the queue.
    SDL_Delay(300);
    QCOMPARE(p.drain(), 0);
    QCOMPARE(p.state.videoq.serial.load(), serial);
    QCOMPARE(p.state.eof.load(), 1);
    // The null packet that marks the end has been taken too, and no further one was queued.
    QCOMPARE(p.state.videoq.nbPackets(), 0);
}

// A seek raises the queue's serial, and pictures decoded under the old one may appear only before
// the first new picture.
void TestPlayerDecoding::seekDiscardsOldSerial()
{
    HeadlessPlayer p(m_clip);
    QVERIFY(p.ok);
    // Let the ring fill with old pictures, then seek to the key frame at 1 s.
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.pictq.remaining() == 3; }));
    // The position is in microseconds. It is written before seekRequest, because the read thread
    // acts as soon as it sees the request.
    p.state.seekPosition = 1000000;
    p.state.seekRelative = 0;
    p.state.seekRequest = 1;
    // The reader clears the request when it has carried out the seek. The serial is checked
    // straight afterwards, so it must be raised before the request is cleared.
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.seekRequest.load() == 0; }));
    QCOMPARE(p.state.videoq.serial.load(), 2);
    QVERIFY(p.playToEnd());
    int firstNew = -1;
    for (int i = 0; i < p.pictures.size(); ++i) {
        if (p.pictures[i].serial == 2 && firstNew < 0)
            firstNew = i;
        if (firstNew >= 0)
            QCOMPARE(p.pictures[i].serial, 2); // nothing old after the first new picture
    }
    // Old pictures take indexes 0 to 3 at most: three from the ring and one the decoder was still
    // holding.
    QVERIFY(firstNew >= 0 && firstNew <= 4); // at most the ring and the picture in the graph
    QCOMPARE(p.pictures[firstNew].pts, 1.0);
    // From the key frame at 1.0 s to the last picture at 1.96 s there are 25 pictures.
    QCOMPARE(p.pictures.size() - firstNew, 25);
    QCOMPARE(p.state.externalClock.serial, 0);
}

// 20 s make 500 packets, far more than the limit, so reading stops because of the limit and not
// because the file ends.
void TestPlayerDecoding::readAheadStopsAtPacketLimit()
{
    const QString path = m_dir.filePath(QStringLiteral("long.mp4"));
    QVERIFY(VideoFixture::h264(path, 32, 32, 20.0));
    HeadlessPlayer p(path);
    QVERIFY(p.ok);
    // Nobody empties the ring: reading stops once the queue holds more than 25 packets over 1 s. Until the
    // picture ring is full the decoder still takes packets (and the reader tops the queue up again), so the
    // count is judged only once the decoder waits for room.
    QVERIFY(HeadlessPlayer::waitFor([&] {
        // Both conditions are needed: a count of 26 seen while the ring still has room may drop
        // again as the decoder takes a packet.
        return p.state.pictq.size.load() >= p.state.pictq.maxSize && p.state.videoq.nbPackets() >= 26;
    }));
    // Nothing more is read however long the reader is given.
    SDL_Delay(300);
    // 26 is the first count above 25. Any more would mean that the reader went on past its limit.
    const int n = p.state.videoq.nbPackets();
    QVERIFY2(n == 26, qPrintable(QString::number(n)));
    // 26 packets of 512 ticks make 13312, just over the 12800 of one second; 25 would make exactly
    // 12800, which is not more than a second.
    QVERIFY(p.state.videoq.totalDuration() * 512 / 512 > 12800); // more than 1 s of ticks
    QCOMPARE(p.state.eof.load(), 0);
}

void TestPlayerDecoding::readAheadStopsAtByteLimit()
{
    // Lossless noise: each picture is about a megabyte, so the byte limit stops reading first.
    const QString path = m_dir.filePath(QStringLiteral("noise.mp4"));
    // Each picture is a key frame without loss, so the packets are all large. 1.6 s give 40 of
    // them, about 40 MB in all, well beyond the limit of 15728640 bytes (15 MiB).
    QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", "nullsrc=size=1280x720:rate=25:duration=1.6", "-vf",
                               "noise=alls=100:allf=t", "-c:v", "libx264", "-qp", "0", "-g", "1", "-bf", "0", "-preset",
                               "ultrafast", "-pix_fmt", "yuv420p", path}));
    HeadlessPlayer p(path);
    QVERIFY(p.ok);
    // The decoder's threads take packets in bursts while it works: wait until reading has settled.
    int settled = 0, lastCount = -1;
    QVERIFY(HeadlessPlayer::waitFor(
        [&] {
            const int count = p.state.videoq.nbPackets();
            // Settled means the same count ten rounds running, about half a second, with the queue
            // above the limit. Any change starts the count again, and lastCount begins at -1 so
            // that the first round cannot count.
            settled = (count == lastCount && p.state.videoq.size() > 15728640) ? settled + 1 : 0;
            lastCount = count;
            SDL_Delay(50);
            return settled >= 10;
        },
        30000));
    const int bytes = p.state.videoq.size();
    const int n = p.state.videoq.nbPackets();
    // With no more than 25 packets queued the packet limit cannot have been what stopped the
    // reader.
    QVERIFY2(n <= 25, qPrintable(QString::number(n)));
    QVERIFY2(bytes > 15728640,
             qPrintable(QStringLiteral("%1 bytes in %2 packets, eof %3").arg(bytes).arg(n).arg(p.state.eof.load())));
    QVERIFY(bytes < 15728640 + 2 * 1024 * 1024); // stopped within one packet of the limit
    QCOMPARE(p.state.eof.load(), 0);
}

void TestPlayerDecoding::earlyDrop_data()
{
    // dpts is the picture's time and master the clock's reading, both in seconds. A row drops its
    // picture only if the picture is late, by no more than 10 s, on a clock of the same serial,
    // with further packets waiting.
    QTest::addColumn<double>("dpts");
    QTest::addColumn<double>("master");
    QTest::addColumn<double>("filterDelay");
    QTest::addColumn<bool>("serialMatches");
    QTest::addColumn<bool>("packetsQueued");
    QTest::addColumn<bool>("drop");
    QTest::newRow("behind the clock") << 1.0 << 1.2 << 0.0 << true << true << true;
    QTest::newRow("ahead of the clock") << 1.3 << 1.2 << 0.0 << true << true << false;
    // The picture is 0.05 s behind, but taking off the filter delay of -0.1 leaves 1.0 - 1.05 +
    // 0.1 = 0.05, which is not late.
    QTest::newRow("behind but filter slower") << 1.0 << 1.05 << -0.1 << true << true << false;
    // 10.5 s apart is taken for a jump in the time stamps rather than lateness, so the picture is
    // kept.
    QTest::newRow("more than 10 s behind") << 1.0 << 11.5 << 0.0 << true << true << false;
    QTest::newRow("clock of another serial") << 1.0 << 1.2 << 0.0 << false << true << false;
    QTest::newRow("queue empty") << 1.0 << 1.2 << 0.0 << true << false << false;
    QTest::newRow("no time stamp") << double(NAN) << 1.2 << 0.0 << true << true << false;
}

// Builds the state by hand and starts no threads, so the clock, the serials and the queue hold
// exactly what the row asks for.
void TestPlayerDecoding::earlyDrop()
{
    QFETCH(double, dpts);
    QFETCH(double, master);
    QFETCH(double, filterDelay);
    QFETCH(bool, serialMatches);
    QFETCH(bool, packetsQueued);
    QFETCH(bool, drop);
    PlayerState st;
    QCOMPARE(st.initQueues(), 0);
    st.videoq.start();
    st.externalClock.set(master, st.externalClock.serial);
    // Paused after it is set, so that the time the test itself takes does not move the clock away
    // from the row's value.
    st.externalClock.paused = true; // hold its reading
    st.videoClock.set(0.0, st.videoq.serial.load());
    // A started queue has a serial of at least 1, so 0 stands for a decoder that is still at
    // another serial.
    st.videoDecoder.pktSerial = serialMatches ? st.videoq.serial.load() : 0;
    st.lastFilterDelay = filterDelay;
    AVPacket *out = av_packet_alloc();
    // Starting the queue puts a marker into it. Left there, it would count as a waiting packet and
    // spoil the row with the empty queue.
    st.videoq.get(out, false, nullptr); // the start marker
    if (packetsQueued) {
        // The content does not matter, since nothing decodes it; only its presence in the queue
        // does.
        AVPacket *pkt = av_packet_alloc();
        av_new_packet(pkt, 10);
        st.videoq.put(pkt);
        av_packet_free(&pkt);
    }
    av_packet_free(&out);
    AVFrame *frame = av_frame_alloc();
    // The frame carries the same time in ticks, 1.3 s being 16640; NAN becomes FFmpeg's mark for
    // no time stamp.
    frame->pts = std::isnan(dpts) ? AV_NOPTS_VALUE : qint64(dpts * 12800);
    QCOMPARE(st.earlyDropDue(frame, dpts), drop);
    av_frame_free(&frame);
}

// The picture size changes in the middle of one stream, without a seek. The graph must follow the
// new size while the serial stays 1.
void TestPlayerDecoding::graphRebuiltOnSizeChange()
{
    // Two raw H.264 streams of different sizes joined and remuxed without re-encoding.
    const QString a = m_dir.filePath(QStringLiteral("a.h264"));
    const QString b = m_dir.filePath(QStringLiteral("b.h264"));
    const QString joined = m_dir.filePath(QStringLiteral("joined.h264"));
    const QString path = m_dir.filePath(QStringLiteral("sizes.mp4"));
    // A raw H.264 stream has no container around it, so two of them can be joined by appending
    // their bytes. Each holds 0.4 s, 10 pictures.
    QVERIFY(VideoFixture::h264(a, 64, 48, 0.4, 25, {"-f", "h264"}));
    QVERIFY(VideoFixture::h264(b, 96, 64, 0.4, 25, {"-f", "h264"}));
    QFile fa(a), fb(b), fj(joined);
    QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fj.open(QIODevice::WriteOnly));
    fj.write(fa.readAll());
    fj.write(fb.readAll());
    // Closing writes out what is still buffered, before the CLI reads the file.
    fj.close();
    // Raw H.264 carries no container time stamps, so the rate is given ahead of the input.
    QVERIFY(VideoFixture::run({"-r", "25", "-i", joined, "-c", "copy", path}));

    // Created before the player, because the read and decoder threads may log as soon as they
    // start.
    LogCapture log;
    HeadlessPlayer p(path);
    QVERIFY(p.playToEnd());
    QCOMPARE(p.pictures.size(), 20);
    QCOMPARE(p.pictures.first().width, 64);
    QCOMPARE(p.pictures.last().width, 96);
    QCOMPARE(p.pictures.last().height, 64);
    // The first picture counts as a change too: the graph starts from an empty size, no format and
    // serial -1.
    QVERIFY(log.contains(QStringLiteral("Video frame changed from size:0x0 format:none serial:-1 to size:64x48 "
                                        "format:yuv420p serial:1")));
    QVERIFY(log.contains(QStringLiteral("Video frame changed from size:64x48 format:yuv420p serial:1 to "
                                        "size:96x64 format:yuv420p serial:1")));
}

// The index is the page's speed choice and the factor what it does to the time stamps: 2x halves
// them, 1/2 doubles them. An index outside the table falls back to normal speed.
void TestPlayerDecoding::speedFilter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("factor");
    QTest::newRow("normal 0") << 0 << "setpts = 1*PTS" << 1.0;
    QTest::newRow("normal 1") << 1 << "setpts = 1*PTS" << 1.0;
    QTest::newRow("2x") << 2 << "setpts = 0.50*PTS" << 0.5;
    // The text has two decimals, so the expected factor is 0.33 and not a third.
    QTest::newRow("3x") << 3 << "setpts = 0.33*PTS" << 0.33;
    QTest::newRow("4x") << 4 << "setpts = 0.25*PTS" << 0.25;
    QTest::newRow("1/2") << 5 << "setpts = 2.00*PTS" << 2.0;
    QTest::newRow("1/3") << 6 << "setpts = 3.00*PTS" << 3.0;
    QTest::newRow("1/4") << 7 << "setpts = 4.00*PTS" << 4.0;
    QTest::newRow("other") << 9 << "setpts = 1*PTS" << 1.0;
}

void TestPlayerDecoding::speedFilter()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(double, factor);
    QCOMPARE(QString::fromLatin1(PlayerHelpers::speedFilterText(index)), text);
    // Each text is compared, but only one faster and one slower speed are played through.
    if (index != 3 && index != 6)
        return;
    // The text, spaces included, parses and scales the decoded time stamps.
    HeadlessPlayer p(m_clip, text.toLatin1());
    QVERIFY(p.playToEnd());
    QCOMPARE(p.pictures.size(), 50);
    for (int i = 0; i < 50; ++i) {
        const double expected = factor * i * 512 / 12800.0;
        // One tick of tolerance, because scaled stamps have to land on whole ticks: at 0.33
        // picture 1 falls at 168.96.
        QVERIFY2(std::fabs(p.pictures[i].pts - expected) <= 1.0 / 12800,
                 qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(p.pictures[i].pts).arg(expected)));
    }
}

void TestPlayerDecoding::speedChangeRebuildsGraph()
{
    LogCapture log;
    HeadlessPlayer p(m_clip);
    // A full ring proves that a graph with the old speed is already running, so the change below
    // has to rebuild it.
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.pictq.remaining() == 3; }));
    {
        // The decoder thread reads these fields. Setting all three under one lock keeps it from
        // seeing the flag together with the old text. The block ends before playToEnd(), so the
        // lock is free again while the decoder works.
        QMutexLocker locker(&p.state.filterLock);
        p.state.hasSpeedFilter = true;
        p.state.speedFilter = PlayerHelpers::speedFilterText(2);
        p.state.filterChanged = true;
    }
    QVERIFY(p.playToEnd());
    const QString line = QStringLiteral("Video frame changed from size:64x48 format:yuv420p serial:1 to size:64x48 "
                                        "format:yuv420p serial:1");
    // Size, format and serial are the same on both sides of the line: the flag alone caused the
    // rebuild, and exactly one.
    QCOMPARE(log.count(line), 1);
    // Taking the change clears the flag; left set, it would ask for a rebuild again.
    QVERIFY(!p.state.filterChanged);
    // Later pictures run at half their decoded time.
    QVERIFY(std::fabs(p.pictures.last().pts - 0.5 * 49 * 0.04) < 1e-3);
}

// Text cues are decoded but hold no bitmap to draw, so nothing may enter the subtitle ring.
void TestPlayerDecoding::textSubtitlesYieldNoPicture()
{
    const QString path = m_dir.filePath(QStringLiteral("subs2.mp4"));
    const QString srt = m_dir.filePath(QStringLiteral("subs2.srt"));
    QFile f(srt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\n00:00:00,000 --> 00:00:01,500\nfracture zone\n\n2\n00:00:01,500 --> 00:00:02,000\nend\n\n");
    f.close();
    QVERIFY(VideoFixture::run(
        {"-i", m_clip, "-i", srt, "-map", "0:v", "-map", "1:s", "-c:v", "copy", "-c:s", "mov_text", path}));
    HeadlessPlayer p(path);
    QVERIFY(p.playToEnd());
    QVERIFY(p.state.subtitleStream >= 0);
    // The ring is judged only after the subtitle decoder met the end; before that an empty ring
    // would prove nothing.
    QVERIFY(
        HeadlessPlayer::waitFor([&] { return p.state.subtitleDecoder.finished == p.state.subtitleq.serial.load(); }));
    QCOMPARE(p.state.subpq.size.load(), 0);
    QCOMPARE(p.pictures.size(), 50);
}

// The file itself opens, but without a video stream the player has nothing to show and must report
// a failure all the same.
void TestPlayerDecoding::noVideoStreamReportsNothingOpen()
{
    const QString path = m_dir.filePath(QStringLiteral("sound.m4a"));
    QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", path}));
    LogCapture log;
    HeadlessPlayer p(path);
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.openFailed.load() == 1; }));
    // Waited for separately, since the log line may come after the flag.
    QVERIFY(HeadlessPlayer::waitFor([&] {
        return log.contains(QStringLiteral("Failed to open file '%1' or configure filtergraph")
                                .arg(QString::fromUtf8(MiscUtils::toFfmpegPath(path))));
    }));
    QVERIFY(!p.state.hasOpenInput());
    // 0 when a recording plays, as in decodesEveryPictureOnce().
    QCOMPARE(p.state.showMode.load(), 2);
}

// Covers a file that is there but has no known format, and one that does not exist. Both end with
// the same flag.
void TestPlayerDecoding::unreadableFileReportsNothingOpen()
{
    const QString path = m_dir.filePath(QStringLiteral("garbage.mp4"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    HeadlessPlayer p(path);
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.openFailed.load() == 1; }));
    QVERIFY(!p.state.hasOpenInput());
    HeadlessPlayer missing(m_dir.filePath(QStringLiteral("missing.mp4")));
    QVERIFY(HeadlessPlayer::waitFor([&] { return missing.state.openFailed.load() == 1; }));
    QVERIFY(!missing.state.ic.load());
}

void TestPlayerDecoding::rotationFilters_data()
{
    // The angle the matrix is built from, the angle read back from it, brought into 0 to 360 (-270
    // becomes 90), and the filters that turn the picture upright.
    QTest::addColumn<double>("matrixAngle");
    QTest::addColumn<double>("theta");
    QTest::addColumn<QString>("filters");
    // The CLI's rotate=90 tag reads back as +90: the picture is turned back counter-clockwise.
    // The matrix of av_display_rotation_set(-90) is what the CLI's rotate=90 tag stores.
    QTest::newRow("CLI rotate=90") << -90.0 << 270.0 << "transpose=cclock";
    QTest::newRow("+90") << 90.0 << 90.0 << "transpose=clock";
    QTest::newRow("-270") << -270.0 << 90.0 << "transpose=clock";
    QTest::newRow("180") << 180.0 << 180.0 << "hflip,vflip";
    QTest::newRow("0") << 0.0 << 0.0 << "";
    QTest::newRow("45") << 45.0 << 45.0 << "rotate=45.000000*PI/180";
    QTest::newRow("-30") << -30.0 << 330.0 << "rotate=330.000390*PI/180"; // the matrix is 16.16 fixed point
}

void TestPlayerDecoding::rotationFilters()
{
    QFETCH(double, matrixAngle);
    QFETCH(double, theta);
    QFETCH(QString, filters);
    int32_t matrix[9];
    av_display_rotation_set(matrix, matrixAngle);
    const double got = PlayerHelpers::rotationFromMatrix(matrix);
    // The matrix holds fixed point numbers, so an odd angle comes back slightly off: -30 reads as
    // 330.00039.
    QVERIFY2(std::fabs(got - theta) < 1e-3, qPrintable(QString::number(got)));
    QStringList parts;
    // Written as name=arguments, or the name alone when there are none. No rotation gives an empty
    // list and so an empty text.
    for (const auto &f : PlayerHelpers::rotationFilters(got))
        parts << (f.second.isEmpty() ? f.first : f.first + "=" + f.second);
    QCOMPARE(parts.join(","), filters);
    // Without a matrix the picture counts as upright.
    QCOMPARE(PlayerHelpers::rotationFromMatrix(nullptr), 0.0);
}

// The CLI turns rotated recordings by itself when it decodes, so its output shows how the player's
// pictures must look.
void TestPlayerDecoding::rotatedRecordingMatchesCliAutorotation()
{
    const QString plain = m_dir.filePath(QStringLiteral("wide.mp4"));
    const QString path = m_dir.filePath(QStringLiteral("rotated.mp4"));
    QVERIFY(VideoFixture::h264(plain, 64, 32, 0.4));
    // Only the tag is added; the stored pictures remain 64 × 32.
    QVERIFY(VideoFixture::run({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", path}));
    HeadlessPlayer p(path);
    QVERIFY(p.playToEnd(TestWait::kLimitMs * 2, true));
    QCOMPARE(p.pictures.size(), 10);
    // The size is checked on its own because the byte count cannot tell: 64 × 32 and 32 × 64 both
    // take 3072 bytes.
    QCOMPARE(p.pictures.first().width, 32);
    QCOMPARE(p.pictures.first().height, 64);
    const QByteArray raw = VideoFixture::rawDecode(path, QStringLiteral("yuv420p"));
    const int frameBytes = 32 * 64 * 3 / 2;
    QCOMPARE(raw.size(), 10 * frameBytes);
    for (int i = 0; i < 10; ++i)
        QVERIFY2(p.pictures[i].yuv == raw.mid(i * frameBytes, frameBytes), qPrintable(QString::number(i)));
}

void TestPlayerDecoding::opensLocalMp4FilesOnly_data()
{
    // A name starting with @ or containing such a mark refers to a file the test makes; the mark
    // is replaced by its path. Several rows give other content an .mp4 name, so the decision has
    // to come from the content.
    QTest::addColumn<QString>("name"); // a file the row writes, or a path of its own
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line"); // the log line, %1 for the path; empty when it opens
    const QString notLocal = QStringLiteral("不是本地文件, 拒绝打开 ... %1");
    const QString notMp4 = QStringLiteral("不是 MP4 视频文件, 拒绝打开 ... %1");
    QTest::newRow("MP4 recording") << "@clip" << QByteArray() << "";
    QTest::newRow("file URL of it") << "file:@clip" << QByteArray() << "";
    // Opens, because openInput() judges the container only. The missing video stream is noticed
    // later, as in noVideoStreamReportsNothingOpen().
    QTest::newRow("sound only MP4") << "@sound" << QByteArray() << "";
    QTest::newRow("http URL") << "http://127.0.0.1:9/clip.mp4" << QByteArray() << notLocal;
    QTest::newRow("rtsp URL") << "rtsp://127.0.0.1:9/live" << QByteArray() << notLocal;
    QTest::newRow("concat protocol") << "concat:@clip|@clip" << QByteArray() << notLocal;
    QTest::newRow("HLS playlist") << "playlist.m3u8"
                                  << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                                                "http://127.0.0.1:9/part.ts\n#EXT-X-ENDLIST\n")
                                  << notMp4;
    QTest::newRow("concat script named .mp4")
        << "script.mp4" << QByteArray("ffconcat version 1.0\nfile 'clip.mp4'\nfile '/etc/passwd'\n") << notMp4;
    QTest::newRow("Matroska video") << "@mkv" << QByteArray() << notMp4;
    QTest::newRow("PNG picture named .mp4") << "@png" << QByteArray() << notMp4;
    // No format recognises these bytes, so the line gives FFmpeg's own error and not the refusal
    // of a format that is not MP4.
    QTest::newRow("noise") << "noise.mp4" << QByteArray(4096, '\x5a')
                           << QStringLiteral("视频文件打开失败 ... %1: Invalid data found when processing input");
    QTest::newRow("missing") << "missing.mp4" << QByteArray()
                             << QStringLiteral("视频文件打开失败 ... %1: No such file or directory");
}

void TestPlayerDecoding::opensLocalMp4FilesOnly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    // The made files, by their mark in the row's name.
    const QString sound = m_dir.filePath(QStringLiteral("tone.m4a"));
    const QString mkv = m_dir.filePath(QStringLiteral("matroska.mp4"));
    const QString png = m_dir.filePath(QStringLiteral("picture.mp4"));
    // The function runs once for each row, so a made file is written only by the row that needs
    // it.
    if (name.contains(QLatin1String("@sound")) && !QFile::exists(sound))
        QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:a", "aac", sound}));
    if (name.contains(QLatin1String("@mkv")) && !QFile::exists(mkv))
        QVERIFY(VideoFixture::h264(mkv, 32, 32, 0.4, 25, {"-f", "matroska"}));
    if (name.contains(QLatin1String("@png")) && !QFile::exists(png))
        QVERIFY(VideoFixture::run(
            {"-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1", "-f", "image2", "-c:v", "png", png}));
    QString path = name;
    // Replaces each occurrence, so the concat row gets the clip's path twice.
    path.replace(QLatin1String("@clip"), m_clip)
        .replace(QLatin1String("@sound"), sound)
        .replace(QLatin1String("@mkv"), mkv)
        .replace(QLatin1String("@png"), png);
    // What has neither a colon nor a leading slash is a plain name, placed in the test's
    // directory. With no content nothing is written, which keeps missing.mp4 missing.
    if (!path.contains(QLatin1Char(':')) && !path.startsWith(QLatin1Char('/'))) {
        path = m_dir.filePath(name);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
    }
    LogCapture log;
    AVFormatContext *ic = nullptr;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "scan_all_pmts", "1", 0); // as the players ask: the caller's own options stay
    const int ret = PlayerHelpers::openInput(&ic, MiscUtils::toFfmpegPath(path), &options);
    // The caller's entry is still there, and the limits on protocols and formats used for opening
    // do not show up in the caller's dictionary.
    QVERIFY(av_dict_get(options, "scan_all_pmts", nullptr, 0));
    QVERIFY(!av_dict_get(options, "protocol_whitelist", nullptr, 0));
    QVERIFY(!av_dict_get(options, "format_whitelist", nullptr, 0));
    av_dict_free(&options);
    if (line.isEmpty()) {
        QVERIFY2(ret >= 0, qPrintable(log.messages().join(QLatin1Char('\n'))));
        QCOMPARE(QString::fromLatin1(ic->iformat->name), QString::fromLatin1(PlayerHelpers::playableFormats()));
        avformat_close_input(&ic);
    } else {
        QVERIFY(ret < 0);
        // After a failure there is no context left for the caller to close.
        QVERIFY(!ic);
        const QString expected = line.arg(QString::fromUtf8(MiscUtils::toFfmpegPath(path)));
        QVERIFY2(log.contains(expected), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }
}

// The same refusal as in opensLocalMp4FilesOnly(), reached here through the read thread as a page
// would start it.
void TestPlayerDecoding::pagePlayerRefusesUrl()
{
    // FFmpeg's concat protocol would play the recording twice over.
    LogCapture log;
    const QString url = QStringLiteral("concat:%1|%1").arg(m_clip);
    HeadlessPlayer p(url);
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.openFailed.load() == 1; }, 30000));
    QVERIFY(HeadlessPlayer::waitFor(
        [&] {
            return log.contains(
                QStringLiteral("不是本地文件, 拒绝打开 ... %1").arg(QString::fromUtf8(MiscUtils::toFfmpegPath(url))));
        },
        30000));
    QVERIFY(!p.state.hasOpenInput());
}

void TestPlayerDecoding::frameIndexFromTimeStamp_data()
{
    // A 25 fps stream in 1/12800 ticks: 512 ticks a picture.
    QTest::addColumn<qint64>("start");
    // The index is the distance from start in ticks, times rate / 12800, rounded to the nearest
    // picture and kept between 0 and the last place. It is -1 when there is no stamp or no rate.
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("index");
    const qint64 none = AV_NOPTS_VALUE;
    QTest::newRow("first picture") << qint64(0) << qint64(500) << qint64(256000) << qint64(0) << 25 << qint64(0);
    QTest::newRow("5.12 s") << qint64(0) << qint64(500) << qint64(256000) << qint64(128 * 512) << 25 << qint64(128);
    QTest::newRow("last picture") << qint64(0) << qint64(500) << qint64(256000) << qint64(499 * 512) << 25
                                  << qint64(499);
    // Place 600 is held at 499, the last of 500.
    QTest::newRow("stamp past the end") << qint64(0) << qint64(500) << qint64(256000) << qint64(600 * 512) << 25
                                        << qint64(499);
    QTest::newRow("stream starting at 4 s")
        << qint64(51200) << qint64(500) << qint64(256000) << qint64(51200 + 3 * 512) << 25 << qint64(3);
    // 200 of 512 ticks late is 10.39 pictures and gives 10; the 300 ticks of the next row are
    // 10.59 and give 11.
    QTest::newRow("a little late rounds down")
        << qint64(0) << qint64(500) << qint64(256000) << qint64(10 * 512 + 200) << 25 << qint64(10);
    QTest::newRow("more than half late rounds up")
        << qint64(0) << qint64(500) << qint64(256000) << qint64(10 * 512 + 300) << 25 << qint64(11);
    // Without a picture count the duration sets the end: 256000 / 512 = 500 places, so 499 is the
    // last.
    QTest::newRow("end from the duration")
        << qint64(0) << qint64(0) << qint64(256000) << qint64(520 * 512) << 25 << qint64(499);
    // With neither count nor duration there is no upper end, and place 700 stands.
    QTest::newRow("end unknown") << qint64(0) << qint64(0) << none << qint64(700 * 512) << 25 << qint64(700);
    // A recorder that paused (or dropped pictures) leaves places without a picture: 400 pictures over 500
    // places. Its later pictures lie past its count, each at its own place, up to the last of the span.
    QTest::newRow("paused recording, a picture past its count")
        << qint64(0) << qint64(400) << qint64(256000) << qint64(450 * 512) << 25 << qint64(450);
    QTest::newRow("paused recording, its last picture")
        << qint64(0) << qint64(400) << qint64(256000) << qint64(499 * 512) << 25 << qint64(499);
    QTest::newRow("before the start") << qint64(0) << qint64(500) << qint64(256000) << qint64(-4 * 512) << 25
                                      << qint64(0);
    QTest::newRow("no time stamp") << qint64(0) << qint64(500) << qint64(256000) << none << 25 << qint64(-1);
    QTest::newRow("no rate") << qint64(0) << qint64(500) << qint64(256000) << qint64(512) << 0 << qint64(-1);
    QTest::newRow("hostile stamps") << qint64(INT64_MIN + 1) << qint64(500) << qint64(256000) << qint64(INT64_MAX) << 25
                                    << qint64(499);
    // The distance is 2^64 - 2 ticks, more than a signed 64-bit number holds. Divided by 512 it
    // lies just under 2^55 and rounds to it, so the subtraction must not overflow on the way.
    QTest::newRow("hostile stamps, end unknown")
        << qint64(INT64_MIN + 1) << qint64(0) << none << qint64(INT64_MAX) << 25 << (qint64(1) << 55);
}

void TestPlayerDecoding::frameIndexFromTimeStamp()
{
    QFETCH(qint64, start);
    QFETCH(qint64, frames);
    QFETCH(qint64, duration);
    QFETCH(qint64, pts);
    QFETCH(int, rate);
    QFETCH(qint64, index);
    // A bare stream with just the fields the calculation reads; no file is opened. The context
    // owns the stream and frees it.
    AVFormatContext *ic = avformat_alloc_context();
    QVERIFY(ic);
    AVStream *st = avformat_new_stream(ic, nullptr);
    QVERIFY(st);
    st->time_base = AVRational{1, 12800};
    st->start_time = start;
    st->nb_frames = frames;
    st->duration = duration;
    QCOMPARE(PlayerHelpers::frameIndexOf(pts, st, AVRational{rate, 1}), index);
    avformat_free_context(ic);
}

// A picture's number must come from its time stamp. A running count would be right on the first
// play and wrong after a seek.
void TestPlayerDecoding::frameIndexAfterSeekingBack()
{
    // 500 pictures, key frames every second.
    const QString path = m_dir.filePath(QStringLiteral("five-hundred.mp4"));
    QVERIFY(VideoFixture::h264(path, 32, 32, 20.0));
    // Declared before the HeadlessPlayer so that it outlives the threads that are given it as
    // emitter.
    VideoPlayer player;
    QVector<QPair<qint64, int>> records; // (pts, frameIndex) as the panel gets them
    QVector<int> orders;                 // the panel's stream order of each
    // What each picture carries for the panel, told once the picture is shown.
    const auto takeRecords = [&](const QVector<Picture> &pictures) {
        // Starts where the last call stopped, so the second call adds only the pictures played
        // after the seek. A picture without info is recorded as -1 and fails the comparisons.
        for (int i = records.size(); i < pictures.size(); ++i) {
            const QSharedPointer<VideoFrameInfo> info = pictures[i].info;
            records.append(info ? qMakePair(qint64(info->pts), info->frameIndex) : qMakePair(qint64(-1), -1));
            orders.append(info ? info->streamOrder : -1);
        }
    };
    HeadlessPlayer p(path, QByteArray(), &player);
    QVERIFY(p.ok);
    QVERIFY(p.playToEnd(60000));
    QCOMPARE(p.pictures.size(), 500);
    takeRecords(p.pictures);
    // Marks where the pictures after the seek begin.
    const int played = records.size();
    QCOMPARE(played, 500);
    for (int i = 0; i < played; ++i) {
        QCOMPARE(records[i], qMakePair(qint64(i) * 512, i));
        QCOMPARE(orders[i], i);
    }
    // Back to 5.12 s: the decoder starts again at the key frame at 5 s.
    p.state.seekPosition = 5120000;
    p.state.seekRelative = 0;
    p.state.seekRequest = 1;
    QVERIFY(HeadlessPlayer::waitFor([&] { return p.state.seekRequest.load() == 0; }, 30000));
    // The end of the first play does not count here: the seek raised the queue's serial, and
    // playToEnd() wants the decoder finished at the new one.
    QVERIFY(p.playToEnd(60000));
    takeRecords(p.pictures);
    QVERIFY(records.size() > played);
    // The key frame at 5 s is picture 5 * 25 = 125; a count of decoded pictures would say 500.
    QCOMPARE(records[played].second, 125);
    bool saw128 = false;
    for (int i = played; i < records.size(); ++i) {
        QCOMPARE(records[i].second, int(records[i].first / 512));
        QVERIFY(records[i].second <= 499);
        // Without B-frames the stream order is the picture's place too, never a count of pictures decoded.
        QCOMPARE(orders[i], records[i].second);
        // The position asked for, 5.12 s, is picture 5.12 * 25 = 128, which must come up on the
        // way from the key frame.
        saw128 = saw128 || records[i].second == 128;
    }
    QVERIFY(saw128);
    QCOMPARE(records.last().second, 499);
}

void TestPlayerDecoding::recordingShapes_data()
{
    VideoFixture::addShapeRows();
}

void TestPlayerDecoding::recordingShapes()
{
    // Every shape of the table is what it says, and the player numbers each of its pictures by its place
    // in the recording, whatever the time base, the rate or the order the pictures are decoded in.
    QFETCH(RecordingShape, shape);
    const int count = 40;
    const QString path = m_dir.filePath(QStringLiteral("shape.mp4"));
    QVERIFY(VideoFixture::numbered(path, shape, count));
    const QString info = VideoFixture::probe(path, QStringLiteral("stream=time_base,r_frame_rate"));
    QVERIFY2(info.contains(QStringLiteral("time_base=1/%1").arg(shape.ticksPerSecond())), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("r_frame_rate=%1/1").arg(shape.fps)), qPrintable(info));
    const QVector<QVector<qint64>> packets = VideoFixture::packetTimes(path);
    QCOMPARE(packets.size(), count);
    // In a stream with B-frames some packets have a presentation time that differs from their
    // decode time; without them the two are equal throughout.
    const bool reordered =
        std::any_of(packets.begin(), packets.end(), [](const QVector<qint64> &p) { return p.value(0) != p.value(1); });
    QCOMPARE(reordered, shape.bFrames);

    VideoPlayer player;
    HeadlessPlayer p(path, QByteArray(), &player);
    QVERIFY(p.ok);
    QVERIFY(p.playToEnd(60000, true));
    QCOMPARE(p.pictures.size(), count);
    QVector<int> indexes;
    // A missing info becomes -1, which matches no place, so it fails below instead of being read
    // through a null pointer.
    for (const Picture &pic : qAsConst(p.pictures))
        indexes.append(pic.info ? pic.info->frameIndex : -1);
    for (int k = 0; k < count; ++k) {
        const Picture &pic = p.pictures[k];
        // The brightness plane comes first in the packed bytes, with no padding between rows, so
        // the row length is given as the width. QImage does not copy the bytes; they stay valid
        // because pic refers into p.pictures.
        const QImage luma(reinterpret_cast<const uchar *>(pic.yuv.constData()), pic.width, pic.height, pic.width,
                          QImage::Format_Grayscale8);
        // The number drawn in the picture shows that it is picture k, independently of any time
        // stamp; the next check holds the player's index against the same k.
        QCOMPARE(VideoFixture::numberOf(luma), k);
        QCOMPARE(indexes[k], k);
    }
}

QTEST_MAIN(TestPlayerDecoding)
#include "tst_playerdecoding.moc"
