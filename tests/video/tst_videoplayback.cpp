// The clip player engine on recordings made by the test (key frames every 2 s). Each picture is named
// by the nearest of the CLI's own decoded pictures, so the scaler's rounding does not matter.
#include "support/logcapture.h"
#include "support/videofixture.h"
#include "support/testwait.h"
#include "video/clipplayerstate.h"
#include "video/clipsession.h"
#include "video/videoplayback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int kW = 128;
const int kH = 96;
const int kFrameBytes = kW * kH * 4;

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// As if nothing had been played in this process yet: the first start of a process is the one whose
// tasks have not set the process-wide opened flag.
void forgetEarlierPlays()
{
    ClipPlayerState &g = ClipPlayerState::instance();
    g.opened = 0;
    g.paused = 0;
    g.stepMode = 0;
}

// Every picture as the engine hands it out, on the engine's own thread, marked with whether the stop
// had already returned then (queued delivery would mix up the order).
class PictureLog
{
public:
    explicit PictureLog(VideoPlayback *p)
    {
        QObject::connect(
            p, &VideoPlayback::recvVideoOneFrame, p,
            [this](QSharedPointer<QImage> image) {
                QMutexLocker locker(&m_lock);
                m_images.append(image);
                m_late.append(m_stopped.load());
            },
            Qt::DirectConnection);
    }
    void markStopped() { m_stopped = true; }
    int count() const
    {
        QMutexLocker locker(&m_lock);
        return m_images.size();
    }
    // Pictures handed out after markStopped().
    QVector<QSharedPointer<QImage>> late() const
    {
        QMutexLocker locker(&m_lock);
        QVector<QSharedPointer<QImage>> out;
        for (int i = 0; i < m_images.size(); ++i)
            if (m_late[i])
                out.append(m_images[i]);
        return out;
    }

private:
    mutable QMutex m_lock;
    QVector<QSharedPointer<QImage>> m_images;
    QVector<bool> m_late;
    std::atomic<bool> m_stopped{false};
};
// The pictures a player sends, gathered from before it starts: a picture sent while the test thread has not yet
// come to look (a busy machine) is kept, never missed.
class Pictures
{
public:
    explicit Pictures(VideoPlayback &p)
    {
        QObject::connect(&p, &VideoPlayback::recvVideoOneFrame, &m_context,
                         [this](QSharedPointer<QImage> image) { images.append(image); });
    }
    QVector<QSharedPointer<QImage>> images;
    int taken = 0; // those already handed to the test

private:
    QObject m_context;
};
} // namespace

class TestVideoPlayback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingOpenedYet();
    void windowLogged_data();
    void windowLogged();
    void frameDelays_data();
    void frameDelays();
    void windowFromNonKeyFrameLoops();
    void windowBetweenKeyFramesShowsPictures();
    void wholeFilePlaysOnce_data();
    void wholeFilePlaysOnce();
    void windowOfNumberedPictures_data();
    void windowOfNumberedPictures();
    void stopThenStartAnotherWindow();
    void unreadableFileThenGoodFile();
    void pauseStepModeAndReadAhead();
    void destroyedWhilePlaying();
    void firstStartStoppedAtOnce();
    void firstStartDeletedAtOnce();
    void firstStartStoppedThenAnotherFile();
    void deleteGivesUpOnAStuckTask();
    void opensLocalMp4FilesOnly();

private:
    // Index of the reference picture nearest to the image.
    int identify(const QImage &image) const;
    // The next count pictures (fewer when the timeout passes first).
    QVector<int> collect(Pictures &pictures, int count, int timeoutMs = TestWait::kLimitMs);

    QTemporaryDir m_dir;
    QString m_clip;  // 6 s
    QString m_short; // 2 s
    QByteArray m_ref;
    int m_refCount = 0;
};

void TestVideoPlayback::initTestCase()
{
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    m_short = m_dir.filePath(QStringLiteral("short.mp4"));
    QVERIFY(VideoFixture::h264(m_clip, kW, kH, 6.0, 50));
    QVERIFY(VideoFixture::h264(m_short, kW, kH, 2.0, 50));
    m_ref = VideoFixture::rawDecode(m_clip, QStringLiteral("bgra"));
    m_refCount = m_ref.size() / kFrameBytes;
    QCOMPARE(m_refCount, 150);
}

int TestVideoPlayback::identify(const QImage &image) const
{
    const uchar *bits = image.constBits();
    int best = -1;
    qint64 bestSad = LLONG_MAX;
    for (int i = 0; i < m_refCount; ++i) {
        const uchar *ref = reinterpret_cast<const uchar *>(m_ref.constData()) + qint64(i) * kFrameBytes;
        qint64 sad = 0;
        for (int b = 0; b < kFrameBytes; b += 4)
            sad +=
                qAbs(int(bits[b]) - ref[b]) + qAbs(int(bits[b + 1]) - ref[b + 1]) + qAbs(int(bits[b + 2]) - ref[b + 2]);
        if (sad < bestSad) {
            bestSad = sad;
            best = i;
        }
    }
    return best;
}

QVector<int> TestVideoPlayback::collect(Pictures &pictures, int count, int timeoutMs)
{
    QVector<int> indexes;
    TestWait::until([&] { return pictures.images.size() - pictures.taken >= count; }, timeoutMs);
    const QVector<QSharedPointer<QImage>> images = pictures.images.mid(pictures.taken, count);
    pictures.taken += images.size();
    for (const auto &img : images) {
        if (img->format() != QImage::Format_RGB32 || img->size() != QSize(kW, kH))
            return {-1};
        indexes.append(identify(*img));
    }
    return indexes;
}

void TestVideoPlayback::nothingOpenedYet()
{
    VideoPlayback p;
    QCOMPARE(p.isPlaying(), -1);
    QCOMPARE(p.getPlayState(), -1);
    QVERIFY(!p.isStepMode());
    p.togglePause();
    p.toggleStepMode();
    p.stop();
    QCOMPARE(p.isPlaying(), -1);
    QVERIFY(!p.isStepMode());
}

void TestVideoPlayback::windowLogged_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<QString>("line");
    QTest::newRow("12 to 14 s") << 12.0 << 14.0 << "my_start_time, my_duration ... 12000000, 2000000";
    QTest::newRow("2500 to 2502 s") << 2500.0 << 2502.0 << "my_start_time, my_duration ... 2500000000, 2000000";
}

void TestVideoPlayback::windowLogged()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(QString, line);
    VideoPlayback p;
    LogCapture log;
    QVERIFY(p.start(m_clip, start, end)); // beyond this recording's end: nothing to show, nothing hangs
    QVERIFY(log.contains(line));
    WAIT_VERIFY(p.currentSession()->endOfFile.load() == 1);
    p.stop();
}

void TestVideoPlayback::frameDelays_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<int>("den");
    QTest::addColumn<int>("delay");
    QTest::newRow("25/1") << 25 << 1 << 40;
    QTest::newRow("30000/1001") << 30000 << 1001 << 34;
    QTest::newRow("unknown") << 0 << 0 << 40;
    QTest::newRow("10/1") << 10 << 1 << 100;
}

void TestVideoPlayback::frameDelays()
{
    QFETCH(int, num);
    QFETCH(int, den);
    QFETCH(int, delay);
    QCOMPARE(ClipPlayerState::frameDelayFor(num, den), delay);
}

void TestVideoPlayback::windowFromNonKeyFrameLoops()
{
    VideoPlayback p;
    LogCapture log;
    Pictures pictures(p);
    QVERIFY(p.start(m_clip, 1.4, 2.6));
    const QVector<int> got = collect(pictures, 45);
    p.stop();
    QVERIFY2(got.size() >= 45, qPrintable(QString::number(got.size())));
    // The first picture is the one at 1.4 s, though the key frame is at 0 s.
    QCOMPARE(got.first(), 35);
    for (int i : got)
        QVERIFY2(i >= 35 && i <= 65, qPrintable(QString::number(i)));
    // It loops: after the end of the window the start comes again.
    int restarts = 0;
    for (int i = 1; i < got.size(); ++i)
        if (got[i] < got[i - 1]) {
            ++restarts;
            QCOMPARE(got[i], 35);
        }
    QVERIFY(restarts >= 1);
    QCOMPARE(p.isPlaying(), 1);
}

void TestVideoPlayback::windowBetweenKeyFramesShowsPictures()
{
    VideoPlayback p;
    Pictures pictures(p);
    QVERIFY(p.start(m_clip, 2.2, 2.8));
    const QVector<int> got = collect(pictures, 30);
    p.stop();
    QVERIFY2(got.size() >= 30, qPrintable(QString::number(got.size())));
    QCOMPARE(got.first(), 55);
    for (int i : got)
        QVERIFY2(i >= 55 && i <= 70, qPrintable(QString::number(i)));
    QVERIFY(got.count(55) >= 2); // shown again, loop after loop
}

void TestVideoPlayback::wholeFilePlaysOnce_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::newRow("empty window") << 5.0 << 5.0;
    QTest::newRow("end before start") << 1.5 << 0.5;
    QTest::newRow("negative start") << -1.0 << 1.0;
}

void TestVideoPlayback::wholeFilePlaysOnce()
{
    QFETCH(double, start);
    QFETCH(double, end);
    VideoPlayback p;
    LogCapture log;
    Pictures pictures(p);
    QVERIFY(p.start(m_short, start, end));
    const QVector<int> got = collect(pictures, 50, 30000);
    QVERIFY(collect(pictures, 1, 800).isEmpty()); // played once: nothing restarts
    p.stop();
    QVERIFY(log.contains(QStringLiteral("my_start_time, my_duration ... %1, %1").arg(LLONG_MIN)));
    QCOMPARE(got.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(got[i], i);
}

void TestVideoPlayback::windowOfNumberedPictures_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("bFrames");
    QTest::addColumn<int>("timescale");
    QTest::addColumn<QStringList>("remux"); // copied again with these muxer arguments; none: as recorded
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Key frames at 0, 25 and 50. From the picture before a key frame (the seek must not land on that key
    // frame) to one whose B-frames are decoded after later pictures.
    for (const RecordingShape &shape : VideoFixture::shapes())
        QTest::newRow(qPrintable(shape.name))
            << shape.fps << shape.bFrames << shape.timescale << QStringList() << 24 << 40;
    // Window times count from the first picture, whatever its stamp: B-frames without an edit list start at
    // two pictures' ticks, a recording cut from a longer one at its time in that one.
    QTest::newRow("25 fps B-frames 1/12800, first stamp 1024")
        << 25 << true << 0 << QStringList{"-use_editlist", "0"} << 24 << 40;
    QTest::newRow("30 fps 1/15360, first stamp at 10 s")
        << 30 << false << 0 << QStringList{"-output_ts_offset", "10"} << 24 << 40;
    // Stamps rounded to whole milliseconds: picture 22 is stamped 733 ms, before its time of 733.3 ms.
    QTest::newRow("30 fps B-frames 1 ms") << 30 << true << 1000 << QStringList() << 22 << 40;
}

// A window of picture times plays exactly its pictures, first to last, loop after loop.
void TestVideoPlayback::windowOfNumberedPictures()
{
    QFETCH(int, fps);
    QFETCH(bool, bFrames);
    QFETCH(int, timescale);
    QFETCH(QStringList, remux);
    QFETCH(int, first);
    QFETCH(int, last);
    const RecordingShape recording{QString::fromLatin1(QTest::currentDataTag()), fps, bFrames, timescale};
    static int serial = 0;
    const QString path = m_dir.filePath(QStringLiteral("numbered-%1.mp4").arg(++serial));
    QVERIFY(VideoFixture::numbered(path, recording, 75));
    if (!remux.isEmpty()) {
        const QString copy = path + QStringLiteral(".mp4");
        QVERIFY(VideoFixture::run(QStringList{"-i", path, "-c", "copy"} + remux + QStringList{copy}));
        QVERIFY(QFile::remove(path) && QFile::rename(copy, path));
    }
    VideoPlayback p;
    QObject context;
    QVector<int> numbers;
    int restarts = 0;
    connect(&p, &VideoPlayback::recvVideoOneFrame, &context, [&](QSharedPointer<QImage> image) {
        const int n = VideoFixture::numberOf(*image);
        if (!numbers.isEmpty() && n < numbers.last())
            ++restarts;
        numbers.append(n);
    });
    QVERIFY(p.start(path, double(first) / recording.fps, double(last) / recording.fps));
    WAIT_VERIFY(restarts >= 2);
    p.stop();
    // Two whole passes and the start of a third.
    QVector<int> window;
    for (int n = first; n <= last; ++n)
        window.append(n);
    const QVector<int> expected = window + window + window.mid(0, numbers.size() - 2 * window.size());
    // As text, so that a failure shows the pictures.
    const auto text = [](const QVector<int> &list) {
        QStringList parts;
        for (int n : list)
            parts << QString::number(n);
        return parts.join(' ');
    };
    QCOMPARE(text(numbers.mid(0, expected.size())), text(expected));
}

void TestVideoPlayback::stopThenStartAnotherWindow()
{
    VideoPlayback p;
    QObject context;
    QVector<QSharedPointer<QImage>> images;
    connect(&p, &VideoPlayback::recvVideoOneFrame, &context, [&](QSharedPointer<QImage> img) { images.append(img); });
    QVERIFY(p.start(m_clip, 1.0, 1.6));
    WAIT_VERIFY(images.size() >= 3);
    p.stop();
    const int oldCount = images.size();
    QVERIFY(p.start(m_clip, 4.0, 4.6));
    WAIT_VERIFY(images.size() >= oldCount + 20);
    p.stop();
    int firstNew = -1;
    for (int i = 0; i < images.size(); ++i) {
        const int index = identify(*images[i]);
        if (firstNew < 0 && index >= 100)
            firstNew = i;
        if (firstNew >= 0)
            QVERIFY2(index >= 100 && index <= 115, qPrintable(QStringLiteral("%1 after the new window").arg(index)));
    }
    QVERIFY(firstNew >= 0);
    // Every picture is an image of its own.
    for (int i = 1; i < images.size(); ++i)
        QVERIFY(images[i].data() != images[i - 1].data() && images[i]->constBits() != images[i - 1]->constBits());
}

void TestVideoPlayback::unreadableFileThenGoodFile()
{
    VideoPlayback p;
    LogCapture log;
    QVERIFY(p.start(m_dir.filePath(QStringLiteral("missing.mp4")), 1.0, 2.0));
    WAIT_VERIFY(log.contains(QStringLiteral("解码线程启动失败!")));
    QVERIFY(log.contains(QStringLiteral("demux_thread Couldn't open input stream.")));
    // The video task did not stay at the gate.
    WAIT_VERIFY(p.currentSession()->videoDone.load() == 1);
    const QString chinese = m_dir.filePath(QStringLiteral("钻孔片段.mp4"));
    QVERIFY(QFile::copy(m_clip, chinese));
    // Gathered from the start: the window's first picture may come before this thread looks, on a busy machine.
    Pictures pictures(p);
    QVERIFY(p.start(chinese, 1.0, 1.6));
    if (qEnvironmentVariableIsSet("DEMO_BUSY"))
        QThread::msleep(200);
    const QVector<int> got = collect(pictures, 5);
    p.stop();
    QCOMPARE(got.size(), 5);
    QCOMPARE(got.first(), 25);
}

void TestVideoPlayback::pauseStepModeAndReadAhead()
{
    VideoPlayback p;
    Pictures pictures(p);
    QVERIFY(p.start(m_clip, -1.0, 0.0)); // whole file
    const QVector<int> first = collect(pictures, 2);
    QCOMPARE(first.size(), 2);
    QCOMPARE(ClipPlayerState::instance().frameDelay.load(), 40);
    p.togglePause();
    QCOMPARE(p.isPlaying(), 0);
    QCOMPARE(p.getPlayState(), 1);
    // While paused the reader fills the queue to 26 packets (more than 25 over more than a second).
    WAIT_VERIFY(p.currentSession()->count >= 26);
    QTest::qWait(200);
    QCOMPARE(p.currentSession()->count, 26);
    pictures.taken = pictures.images.size();      // those sent before the pause
    QVERIFY(collect(pictures, 1, 300).isEmpty()); // no picture while paused
    p.togglePause();
    QCOMPARE(p.isPlaying(), 1);
    // Slow-step mode: one picture a second, and the delay in force before comes back.
    p.toggleStepMode();
    QVERIFY(p.isStepMode());
    QCOMPARE(ClipPlayerState::instance().frameDelay.load(), 1000);
    p.toggleStepMode();
    QVERIFY(!p.isStepMode());
    QCOMPARE(ClipPlayerState::instance().frameDelay.load(), 40);
    p.stop();
    const QString ntsc = m_dir.filePath(QStringLiteral("ntsc.mp4"));
    QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=1", "-c:v", "libx264",
                               "-pix_fmt", "yuv420p", "-bf", "0", ntsc}));
    QVERIFY(p.start(ntsc, 0.0, 0.5));
    WAIT_COMPARE(ClipPlayerState::instance().frameDelay.load(), 34);
    p.stop();
}

void TestVideoPlayback::destroyedWhilePlaying()
{
    const int before = threadCount();
    int received = 0;
    QObject context;
    {
        auto *p = new VideoPlayback;
        connect(p, &VideoPlayback::recvVideoOneFrame, &context, [&] { ++received; });
        QVERIFY(p->start(m_clip, 0.0, 6.0));
        WAIT_VERIFY(received >= 3);
        delete p; // returns once both tasks ended
    }
    QCoreApplication::processEvents();
    const int atDelete = received;
    QTest::qWait(300);
    QCOMPARE(received, atDelete);
    WAIT_VERIFY(threadCount() <= before);
}

void TestVideoPlayback::firstStartStoppedAtOnce()
{
    forgetEarlierPlays();
    VideoPlayback p;
    PictureLog pictures(&p);
    QVERIFY(p.start(m_clip, 3.3, 3.9));
    p.stop();
    pictures.markStopped();
    const QSharedPointer<ClipSession> session = p.currentSession();
    // Both tasks end by themselves; once they have, nothing more can come.
    QTRY_VERIFY_WITH_TIMEOUT(session->demuxDone.load() == 1 && session->videoDone.load() == 1, 30000);
    QCOMPARE(pictures.late().size(), 0);
}

void TestVideoPlayback::firstStartDeletedAtOnce()
{
    // Whether a task has begun when the engine goes depends on the threads: try it a number of times.
    for (int round = 0; round < 20; ++round) {
        forgetEarlierPlays();
        LogCapture log;
        auto *p = new VideoPlayback;
        QVERIFY(p->start(m_clip, 3.3, 3.9));
        const QWeakPointer<ClipSession> session = p->currentSession();
        delete p; // returns
        // Every task ended or never ran: nothing holds the session any more, so no picture can come. And it
        // returned because the tasks stopped, not because the engine gave up waiting for them.
        QTRY_VERIFY_WITH_TIMEOUT(session.isNull(), 30000);
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(QStringLiteral("不再等待")), qPrintable(line));
    }
}

void TestVideoPlayback::firstStartStoppedThenAnotherFile()
{
    forgetEarlierPlays();
    VideoPlayback p;
    PictureLog pictures(&p);
    QVERIFY(p.start(m_clip, 3.3, 3.9));
    const QSharedPointer<ClipSession> first = p.currentSession();
    p.stop();
    pictures.markStopped();
    QVERIFY(p.start(m_short, 0.4, 1.0));
    QTRY_VERIFY_WITH_TIMEOUT(pictures.late().size() >= 20, 30000);
    p.stop();
    QTRY_VERIFY_WITH_TIMEOUT(first->demuxDone.load() == 1 && first->videoDone.load() == 1, 30000);
    // The short file's first two seconds are the long one's: 0.4 to 1.0 s are its pictures 10 to 25, the
    // stopped window's are 82 to 97.
    const QVector<QSharedPointer<QImage>> late = pictures.late();
    for (const auto &image : late) {
        const int index = identify(*image);
        QVERIFY2(index >= 10 && index <= 25, qPrintable(QString::number(index)));
    }
}

void TestVideoPlayback::deleteGivesUpOnAStuckTask()
{
    // Opening a named pipe blocks in the system until someone writes to it: no stop flag reaches it.
    const QString fifo = m_dir.filePath(QStringLiteral("stuck.mp4"));
    const QByteArray fifoName = QFile::encodeName(fifo);
    QCOMPARE(mkfifo(fifoName.constData(), 0600), 0);
    const int before = threadCount();
    forgetEarlierPlays();
    LogCapture log;
    auto *p = new VideoPlayback;
    QVERIFY(p->start(fifo, 0.0, 1.0));
    QSharedPointer<ClipSession> session = p->currentSession();
    // The demux task has begun; nothing between here and the open looks at a stop flag.
    QTRY_VERIFY_WITH_TIMEOUT(ClipPlayerState::instance().opened.load() == 1, 30000);
    delete p; // returns after its bounded wait
    bool loggedGiveUp = false;
    for (const QString &line : log.messages())
        loggedGiveUp = loggedGiveUp || line.contains(QStringLiteral("不再等待"));
    QVERIFY(loggedGiveUp);
    QCOMPARE(session->demuxDone.load(), 0);
    // Let the open return: a writer comes and goes without writing. The task then ends and its thread
    // and worker are cleaned up. The system may also end the open by itself (a signal interrupts it, and
    // the stop flag then ends the task): then no reader waits and there is nothing to let go.
    int writer = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        session->demuxDone.load() == 1 || (writer = ::open(fifoName.constData(), O_WRONLY | O_NONBLOCK)) >= 0, 30000);
    if (writer >= 0)
        ::close(writer);
    QTRY_VERIFY_WITH_TIMEOUT(session->demuxDone.load() == 1, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= before, 30000);
    const QWeakPointer<ClipSession> released = session;
    session.clear();
    QTRY_VERIFY_WITH_TIMEOUT(released.isNull(), 30000);
}

void TestVideoPlayback::opensLocalMp4FilesOnly()
{
    // A script for FFmpeg's concat demuxer, named like a recording: it would play the clip (and could name
    // any file, or a URL).
    const QString script = m_dir.filePath(QStringLiteral("script.mp4"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ffconcat version 1.0\nfile 'clip.mp4'\n");
    f.close();
    const QString url = QStringLiteral("concat:%1|%1").arg(m_clip);
    VideoPlayback p;
    PictureLog pictures(&p);
    LogCapture log;
    QVERIFY(p.start(script, 1.0, 2.0));
    QTRY_VERIFY_WITH_TIMEOUT(p.currentSession()->demuxDone.load() == 1, 30000);
    QVERIFY(log.contains(QStringLiteral("不是 MP4 视频文件, 拒绝打开 ... %1").arg(script)));
    QVERIFY(log.contains(QStringLiteral("解码线程启动失败!")));
    QVERIFY(p.start(url, 1.0, 2.0));
    QTRY_VERIFY_WITH_TIMEOUT(p.currentSession()->demuxDone.load() == 1, 30000);
    QVERIFY(log.contains(QStringLiteral("不是本地文件, 拒绝打开 ... %1").arg(url)));
    QTRY_VERIFY_WITH_TIMEOUT(p.currentSession()->videoDone.load() == 1, 30000);
    p.stop();
    QCOMPARE(pictures.count(), 0);
}

QTEST_MAIN(TestVideoPlayback)
#include "tst_videoplayback.moc"
