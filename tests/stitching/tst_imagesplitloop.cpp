// The frame ring and the worker loop, with the engine in its own thread wired as the stitching page
// wires it.
#include <QtTest>

#include "stitching/imagesplit.h"
#include "support/filesizelimit.h"
#include "support/livestitchrun.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/testwait.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

RingFrameRenderer::Geometry smallGeometry()
{
    RingFrameRenderer::Geometry g;
    g.width = 64, g.height = 64, g.centerX = 32, g.centerY = 32, g.outerR = 30, g.innerR = 26;
    return g;
}

void push(ImageSplit &e, const QByteArray &yuv, int w, int h, int counter, double inclination = 0)
{
    const uchar *y = reinterpret_cast<const uchar *>(yuv.constData());
    e.pushFrame(counter, inclination, 0, 0, y, y + w * h, y + w * h + (w / 2) * (h / 2), w, h, 1);
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// The count row k of the survey's last strip carries: its own place, k rows' travel on from its frame's counter.
qint32 own(const ImageSplit &e, qint32 counter, int k)
{
    return counter + qint32(std::floor(k * e.mean() + 0.5));
}

// A running engine in its own thread, fed with rendered frames of one wall.
struct Run {
    RingFrameRenderer ring;
    ImageSplit *engine = new ImageSplit;
    QThread *thread = nullptr;
    QString path;
    QSignalSpy *spy = nullptr;
    QSignalSpy *ended = nullptr;

    Run(const RingFrameRenderer::Geometry &g, const QString &file, int displayHeight) : ring(g), path(file)
    {
        engine->setFileHeaderInfo(ring.fileHeader());
        engine->setQsiFilePath(file);
        engine->setDisplayHeight(displayHeight);
        thread = ImageSplit::moveToOwnThread(engine);
        spy = new QSignalSpy(engine, &ImageSplit::produceSplitImage);
        ended = new QSignalSpy(engine, &ImageSplit::splitLoopEnded);
    }
    ~Run()
    {
        delete spy;
        delete ended;
        ImageSplit::shutdown(engine, thread, TestWait::kLimitMs);
    }
    void start()
    {
        engine->setSplitEnabled(false);
        engine->startSplit();
        engine->postSplitTask();
        // The loop's first take goes to its first unwrap: feed frames once it polls.
        TestWait::until([this] { return engine->isPolling(); });
    }
    void frame(double offset, int counter, double inclination = 0)
    {
        const auto &g = ring.geometry();
        push(*engine, ring.renderYuv420(offset), g.width, g.height, counter, inclination);
    }
    // Pushes a frame and waits until the loop shows something of it; counting, because the signal may come
    // before a wait for it would start.
    bool frameShown(double offset, int counter, double inclination = 0)
    {
        const int before = spy->count();
        frame(offset, counter, inclination);
        return TestWait::forSignals(*spy, before + 1);
    }
    // Waits until the loop took every queued frame. The short pause after it only gives a frame that
    // must change nothing the time to show it did; what a frame must do is waited for by condition.
    bool idle()
    {
        const bool taken = TestWait::until([this] { return engine->queuedFrames() == 0; });
        QTest::qWait(100);
        return taken;
    }
    // The loop's first unwrap may be of a black frame, whose row sums give the next unwrap gain 0: preview
    // the wall twice, as the player's first frames do, before anything is stitched.
    bool warmUp(double offset, int counter)
    {
        const int before = spy->count();
        frame(offset, counter);
        frame(offset, counter);
        return TestWait::forSignals(*spy, before + 2) && spy->count() == before + 2;
    }
    bool stop()
    {
        engine->stopSplit();
        return TestWait::forSignals(*ended);
    }
};

} // namespace

class TestImageSplitLoop : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void slotsSizedFromTheFrame_data();
    void slotsSizedFromTheFrame();
    void ringDropsAbove44();
    void ringDecimatesFrom40();
    void fullRingDropsTheNewFrame();
    void otherFrameSizeDropped();
    void clearAndReset();
    void loopDropsAndDecimates();
    void previewAndFirstEnabledFrame();
    void firstFrameWithoutPreviewBeginsTheSurvey();
    void stepPaceBothWays();
    void headerRewrittenOn100mmSteps();
    void pullBackAndReturn_data();
    void pullBackAndReturn();
    void pullBackIntoFirstStrip();
    void stopWithFramesQueued();
    void finishRunGivesUpWhatItCannotStitchInTime();
    void endToEnd();
    void stallFilledForward_data();
    void stallFilledForward();
    void impossibleJumpSkipped_data();
    void impossibleJumpSkipped();
    void resumedFarAheadIsFilled();
    void refusedParametersEndAtOnce();
    void parametersRefusedWhileRunning();
    void destroyingARunningEngineWritesTheHeader_data();
    void destroyingARunningEngineWritesTheHeader();
    void emitSplitImageRules();

private:
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void TestImageSplitLoop::slotsSizedFromTheFrame_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("planes");
    QTest::addColumn<QString>("memory");
    QTest::newRow("896x512 keeps the usual size") << 896 << 512 << 917504 << "43.75";
    // 1280 x 720 4:2:0 is 1,382,400 bytes; 50 x (32 + 1,382,400) bytes = 65.92 MiB.
    QTest::newRow("1280x720") << 1280 << 720 << 1382400 << "65.92";
}

void TestImageSplitLoop::slotsSizedFromTheFrame()
{
    QFETCH(int, w);
    QFETCH(int, h);
    RingFrameRenderer::Geometry g;
    g.width = w, g.height = h, g.centerX = w / 2, g.centerY = h / 2;
    RingFrameRenderer ring(g);
    ImageSplit e;
    LogCapture log;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    QTEST(int(e.slotPlaneBytes()), "planes");
    QFETCH(QString, memory);
    if (w == 1280)
        QVERIFY(log.contains(QStringLiteral("ImageSplit: 内存为 ... %1MB").arg(memory)));
    // A whole frame fits and comes back intact.
    const QByteArray yuv = RingFrameRenderer::patternYuv420(w, h);
    push(e, yuv, w, h, 7);
    QCOMPARE(e.queuedFrames(), 1);
    QVERIFY(e.popFrame());
    QCOMPARE(e.workSlotCounter(), 7);
    // Every byte of the three planes, past the usual slot size too, reaches the worker's copy.
    const QByteArray planes(reinterpret_cast<const char *>(e.workSlotPlanes()), yuv.size());
    QCOMPARE(planes.size(), w * h * 3 / 2);
    int firstDiff = -1;
    for (int i = 0; i < yuv.size() && firstDiff < 0; ++i)
        if (planes[i] != yuv[i])
            firstDiff = i;
    QCOMPARE(firstDiff, -1);
}

void TestImageSplitLoop::ringDropsAbove44()
{
    RingFrameRenderer ring(smallGeometry());
    ImageSplit e;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    const QByteArray yuv = RingFrameRenderer::blackYuv420(64, 64);
    for (int k = 0; k < 45; ++k)
        push(e, yuv, 64, 64, k);
    QCOMPARE(e.queuedFrames(), 45);
    LogCapture log;
    QVERIFY(!e.popFrame());
    QVERIFY(log.contains(QStringLiteral("数据缓冲区溢出了，直接舍弃!\r\n")));
    QCOMPARE(e.queuedFrames(), 0);
    // 39 are still taken one by one.
    for (int k = 0; k < 39; ++k)
        push(e, yuv, 64, 64, 100 + k);
    QVERIFY(e.popFrame());
    QCOMPARE(e.workSlotCounter(), 100);
    QCOMPARE(e.queuedFrames(), 38);
}

void TestImageSplitLoop::ringDecimatesFrom40()
{
    RingFrameRenderer ring(smallGeometry());
    ImageSplit e;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    const QByteArray yuv = RingFrameRenderer::blackYuv420(64, 64);
    // Start away from slot 0 so that the copies wrap around the ring.
    for (int k = 0; k < 30; ++k)
        push(e, yuv, 64, 64, -1);
    for (int k = 0; k < 30; ++k)
        QVERIFY(e.popFrame());
    for (int k = 0; k < 40; ++k)
        push(e, yuv, 64, 64, k);
    LogCapture log;
    QVERIFY(!e.popFrame());
    QVERIFY(log.contains(QStringLiteral("缓冲区临界值，数据进行抽值!\r\n")));
    QVERIFY(log.contains(QStringLiteral("抽值前 readIndex, writeIndex ... 30, 20\r\n")));
    QVERIFY(log.contains(QStringLiteral("抽值后 readIndex, writeIndex ... 30, 0\r\n")));
    QCOMPARE(e.queuedFrames(), 20);
    for (int k = 0; k < 20; ++k) {
        QVERIFY(e.popFrame());
        QCOMPARE(e.workSlotCounter(), 2 * k);
    }
    QVERIFY(!e.popFrame());
}

void TestImageSplitLoop::fullRingDropsTheNewFrame()
{
    RingFrameRenderer ring(smallGeometry());
    ImageSplit e;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    const QByteArray yuv = RingFrameRenderer::blackYuv420(64, 64);
    for (int k = 0; k < 49; ++k)
        push(e, yuv, 64, 64, k);
    QCOMPARE(e.queuedFrames(), 49);
    LogCapture log;
    push(e, yuv, 64, 64, 49);
    QVERIFY(log.contains(QStringLiteral("pushFrame: 缓冲区已满, 丢弃新帧")));
    QCOMPARE(e.queuedFrames(), 49); // not 0: the 49 waiting frames are kept
}

void TestImageSplitLoop::otherFrameSizeDropped()
{
    RingFrameRenderer ring(smallGeometry());
    ImageSplit e;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    LogCapture log;
    const QByteArray big = RingFrameRenderer::blackYuv420(1280, 720);
    push(e, big, 1280, 720, 1);
    push(e, big, 1280, 720, 2);
    QCOMPARE(e.queuedFrames(), 0);
    int lines = 0;
    for (const QString &m : log.messages())
        lines += m.startsWith(QStringLiteral("pushFrame: 帧尺寸 1280 x 720")) ? 1 : 0;
    QCOMPARE(lines, 1);
    // Frames of another size that would still fit a slot are dropped too: the run's geometry would read
    // them wrongly. (The line is said once per run, so nothing more is logged.)
    const QByteArray smaller = RingFrameRenderer::blackYuv420(32, 32);
    push(e, smaller, 32, 32, 3);
    const QByteArray wider = RingFrameRenderer::blackYuv420(96, 64);
    push(e, wider, 96, 64, 4);
    QCOMPARE(e.queuedFrames(), 0);
    // A frame of the run's size still goes in.
    const QByteArray right = RingFrameRenderer::blackYuv420(64, 64);
    push(e, right, 64, 64, 5);
    QCOMPARE(e.queuedFrames(), 1);
}

void TestImageSplitLoop::clearAndReset()
{
    RingFrameRenderer ring(smallGeometry());
    ImageSplit e;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    const QByteArray yuv = RingFrameRenderer::blackYuv420(64, 64);
    push(e, yuv, 64, 64, 1);
    push(e, yuv, 64, 64, 2);
    e.clearFrameRing();
    QCOMPARE(e.queuedFrames(), 0);
    e.setSplitEnabled(true);
    push(e, yuv, 64, 64, 3);
    e.resetFrameRing();
    QCOMPARE(e.queuedFrames(), 0);
    QVERIFY(!e.isSplitEnabled());
}

void TestImageSplitLoop::loopDropsAndDecimates()
{
    Run run(smallGeometry(), file("ring.qsi"), 100);
    for (int k = 0; k < 45; ++k)
        run.frame(0, k, k);
    run.start();
    QVERIFY(run.idle());
    QCOMPARE(run.spy->count(), 0); // all 45 dropped at the first take
    QVERIFY(run.frameShown(0, 1, 99));
    QCOMPARE(run.spy->count(), 1);
    QCOMPARE(run.spy->at(0).at(1).value<QVector3D>().x(), 99.0f);
    QVERIFY(run.stop());

    // 40 waiting at the start: halved, then previewed one by one.
    Run second(smallGeometry(), file("ring2.qsi"), 100);
    for (int k = 0; k < 40; ++k)
        second.frame(0, k, k);
    second.start();
    QVERIFY(second.idle());
    // The first take only halves the queue; the oldest frame and every second one are previewed.
    WAIT_COMPARE(second.spy->count(), 20);
    for (int k = 0; k < 20; ++k)
        QCOMPARE(second.spy->at(k).at(1).value<QVector3D>().x(), float(2 * k));
}

void TestImageSplitLoop::previewAndFirstEnabledFrame()
{
    Run run(smallGeometry(), file("preview.qsi"), 100);
    run.start();
    QVERIFY(run.frameShown(0, 100)); // 43.4 mm: no header rewrite yet
    const QList<QVariant> args = run.spy->at(0);
    const int H = 4, W = 1286;
    QCOMPARE(args.at(0).value<QSharedPointer<QImage>>()->height(), H);
    QCOMPARE(args.at(0).value<QSharedPointer<QImage>>()->width(), W - 6);
    QCOMPARE(args.at(3).toInt(), 0); // rows - H
    QCOMPARE(args.at(4).toBool(), false);
    QCOMPARE(args.at(5).toBool(), false);
    QVERIFY(std::fabs(args.at(2).toDouble() - 100 * 0.434 / 1000) < 1e-9);
    // A preview writes no file: the name stays free for the run that stitches.
    QVERIFY(run.frameShown(0, 100));
    QVERIFY(run.idle());
    QVERIFY(!QFile::exists(run.path));
    // Switched on: the first frame creates the file with header A and the current strip before its
    // counter is looked at; the same counter then adds nothing.
    run.engine->setSplitEnabled(true);
    run.frame(0, 100);
    QVERIFY(run.idle());
    // The survey of one strip ends where its last row's wall is.
    WAIT_COMPARE(ProbeFileWriter::readHeader(run.path).total_pulses, own(*run.engine, 100, H - 1));
    QCOMPARE(run.spy->count(), 2);
    const LYNXheader a = ProbeFileWriter::readHeader(run.path);
    QCOMPARE(QByteArray(a.version), QByteArray("qsi Ver20.06"));
    QCOMPARE(a.rows, H);
    QCOMPARE(a.total_pulses, own(*run.engine, 100, H - 1));
    QCOMPARE(fileSize(run.path), qint64(512 + W * H * 2));
    QVERIFY(run.stop());
    // The end names the file stitched into, all writes whole.
    QCOMPARE(run.ended->first().at(0).toString(), run.path);
    QCOMPARE(run.ended->first().at(1).toBool(), false);
    QCOMPARE(run.engine->writtenFilePath(), run.path);
}

// Stitching switched on before the player handed over any picture (a click right after the set-up): the first
// frame begins the survey at its own depth, as a previewed one would, never as a jump from counter 0.
void TestImageSplitLoop::firstFrameWithoutPreviewBeginsTheSurvey()
{
    RingFrameRenderer::Geometry g;
    Run run(g, file("nopreview.qsi"), 300);
    run.start();
    const int H = run.engine->stripRows();
    run.engine->setSplitEnabled(true);
    QVERIFY(run.frameShown(0, 4016));
    QVERIFY(run.idle());
    WAIT_COMPARE(ProbeFileWriter::readHeader(run.path).total_pulses, own(*run.engine, 4016, H - 1));
    QVERIFY(run.stop());
    const LYNXheader h = ProbeFileWriter::readHeader(run.path);
    QCOMPARE(h.rows, H);
    QCOMPARE(fileSize(run.path), 512 + qint64(H) * 1286 * 2);
    QCOMPARE(run.engine->gapCount(), 0);
    QFile f(run.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (int r = 0; r < H; ++r) {
        const char *row = bytes.constData() + 512 + r * 1286 * 2;
        QCOMPARE(qFromLittleEndian<qint32>(row + 1280 * 2), own(*run.engine, 4016, r));
        bool ink = false;
        for (int x = 0; x < 1280 && !ink; ++x)
            ink = qFromLittleEndian<quint16>(row + 2 * x) != 0;
        QVERIFY2(ink, qPrintable(QStringLiteral("row %1 is black").arg(r)));
    }
}

void TestImageSplitLoop::stepPaceBothWays()
{
    // Default ring: 8 pulses a step. Within 7 up or 6 down nothing happens.
    RingFrameRenderer::Geometry g;
    Run run(g, file("pace.qsi"), 300);
    run.start();
    QVERIFY(run.frameShown(0, 1000));
    run.engine->setSplitEnabled(true);
    const int pace = run.engine->stepPace();
    QCOMPARE(pace, 8);
    run.frame(0, 1000 + pace - 1);
    run.frame(0, 1000 - (pace - 2));
    QVERIFY(run.idle());
    QCOMPARE(run.spy->count(), 1);
    QVERIFY(run.frameShown(10, 1000 + pace + 4));
    QCOMPARE(run.spy->count(), 2);
    LogCapture log;
    QVERIFY(run.frameShown(0, 1000 + pace + 4 - (pace - 1)));
    QVERIFY(log.contains(QStringLiteral("进入回拉模式")));
    QCOMPARE(run.spy->last().at(4).toBool(), true);
    QVERIFY(run.stop());
}

void TestImageSplitLoop::headerRewrittenOn100mmSteps()
{
    RingFrameRenderer::Geometry g;
    Run run(g, file("rewrite.qsi"), 300);
    LogCapture log;
    run.start();
    QVERIFY(run.frameShown(0, 0));
    // 807 pulses of 0.434 mm are 350.2 mm: three whole 100 mm units, one rewrite per frame taken.
    run.frame(0, 807);
    QVERIFY(run.idle());
    WAIT_COMPARE(log.count(QStringLiteral("重写文件头 ... 1")), 1);
    QCOMPARE(log.count(QStringLiteral("重写文件头 ... 2")), 0);
    run.frame(0, 807);
    run.frame(0, 807);
    run.frame(0, 807);
    QVERIFY(run.idle());
    WAIT_COMPARE(log.count(QStringLiteral("重写文件头 ... 3")), 1);
    QCOMPARE(log.count(QStringLiteral("重写文件头 ... 4")), 0);
    QVERIFY(run.stop());
}

void TestImageSplitLoop::pullBackAndReturn_data()
{
    QTest::addColumn<int>("displayHeight");
    QTest::addColumn<int>("backRows");
    QTest::addColumn<QString>("line");
    // Rows after the advances: 20 + 12 * 6 = 92.
    QTest::newRow("view lower than the rows") << 30 << 24 << "回拉高于一屏";
    QTest::newRow("view between") << 80 << 24 << "存在需要两次处理的情况";
    QTest::newRow("view higher than the rows") << 300 << 24 << "回拉小于一屏";
}

void TestImageSplitLoop::pullBackAndReturn()
{
    QFETCH(int, displayHeight);
    QFETCH(int, backRows);
    QFETCH(QString, line);
    RingFrameRenderer::Geometry g;
    Run run(g, file("pull.qsi"), displayHeight);
    const double rowsPerPulse = 0.434 * run.engine->meanPixel();
    auto counterAt = [&](double offset) { return 1000 + int(std::lround(offset / rowsPerPulse)); };
    run.start();
    QVERIFY(run.warmUp(0, counterAt(0)));
    run.engine->setSplitEnabled(true);
    for (int k = 1; k <= 6; ++k)
        run.frame(12 * k, counterAt(12 * k));
    WAIT_COMPARE(run.spy->count(), 8);
    LogCapture log;
    // Back up by backRows rows.
    const double back = 72 - backRows;
    run.frame(back, counterAt(back));
    QVERIFY(run.idle());
    auto seen = [&] {
        for (const QString &m : log.messages())
            if (m.startsWith(line))
                return true;
        return false;
    };
    WAIT_VERIFY2(seen() && run.spy->count() >= 9, qPrintable(line));
    const int afterPull = run.spy->count();
    QVERIFY(afterPull >= 9);
    for (int k = 8; k < afterPull; ++k)
        QCOMPARE(run.spy->at(k).at(4).toBool(), true);
    // Forward again: the return path finds the row of the counter and goes on from there.
    run.frame(back + 12, counterAt(back + 12));
    QVERIFY(run.idle());
    WAIT_VERIFY(log.contains(QStringLiteral("error_flag ... 0")));
    QVERIFY(run.stop());
    const LYNXheader h = ProbeFileWriter::readHeader(run.path);
    QVERIFY(h.rows > 20 && h.rows <= 92);
    QCOMPARE(h.data_size, h.rows * 1286 * 2);
    QCOMPARE(h.file_length, 512 + h.data_size);
    // The file is never shortened.
    QVERIFY(fileSize(run.path) >= 512 + 92 * 1286 * 2);
}

void TestImageSplitLoop::pullBackIntoFirstStrip()
{
    RingFrameRenderer::Geometry g;
    Run run(g, file("pullfirst.qsi"), 300);
    const double rowsPerPulse = 0.434 * run.engine->meanPixel();
    auto counterAt = [&](double offset) { return 1000 + int(std::lround(offset / rowsPerPulse)); };
    run.start();
    QVERIFY(run.warmUp(0, counterAt(0)));
    run.engine->setSplitEnabled(true);
    run.frame(12, counterAt(12));
    WAIT_COMPARE(run.spy->count(), 3);
    run.frame(-30, counterAt(-30));
    WAIT_COMPARE(run.spy->count(), 4);
    const QList<QVariant> args = run.spy->at(3);
    QCOMPARE(args.at(3).toInt(), 0);
    QCOMPARE(args.at(4).toBool(), true);
    QCOMPARE(args.at(0).value<QSharedPointer<QImage>>()->height(), 20);
    QVERIFY(run.stop());
    const LYNXheader h = ProbeFileWriter::readHeader(run.path);
    QCOMPARE(h.rows, 20);
    QCOMPARE(h.total_pulses, own(*run.engine, counterAt(-30), 19));
    QCOMPARE(h.data_size, 20 * 1286 * 2);
    // The strip of that frame is the file's first strip; the longer file is kept.
    QFile f(run.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    f.seek(512 + 1280 * 2);
    qint32 c;
    f.read(reinterpret_cast<char *>(&c), 4);
    QCOMPARE(c, counterAt(-30));
    QCOMPARE(f.size(), qint64(512 + 32 * 1286 * 2));
}

void TestImageSplitLoop::stopWithFramesQueued()
{
    // A stop takes the frames queued when it was asked (the last pictures of a recording reach the survey),
    // never frames pushed after it. The engine is slowed so that it is still on a frame while two frames are
    // queued, the stop is asked and eight more are pushed; that all of it happened within the engine's one
    // frame is checked, and tried again with a slower engine when it did not.
    RingFrameRenderer::Geometry g;
    RingFrameRenderer ring(g);
    const int H = 20, shown = 3, after = 8;
    QVector<int> offsets;
    QVector<QByteArray> frames;
    for (int k = 1; k <= shown + after; ++k) {
        offsets << 10 * k;
        frames << ring.renderYuv420(offsets.last());
    }
    bool ordered = false;
    for (int delayMs = 1000; !ordered && delayMs <= 16000; delayMs *= 4) {
        Run run(g, file("stopq.qsi"), 300);
        const double rowsPerPulse = 0.434 * run.engine->meanPixel();
        auto counterOf = [&](int k) { return 3000 + int(std::lround(offsets[k] / rowsPerPulse)); };
        run.start();
        QVERIFY(run.warmUp(0, 3000));
        run.engine->setSplitEnabled(true);
        run.engine->setExtraFrameDelay(delayMs);
        push(*run.engine, frames[0], g.width, g.height, counterOf(0));
        // Taken: the engine now works on it and then waits delayMs before it takes anything else.
        WAIT_VERIFY(run.engine->queuedFrames() == 0);
        QElapsedTimer clock;
        clock.start();
        for (int k = 1; k < shown; ++k)
            push(*run.engine, frames[k], g.width, g.height, counterOf(k));
        run.engine->stopSplit();
        for (int k = shown; k < shown + after; ++k)
            push(*run.engine, frames[k], g.width, g.height, counterOf(k));
        ordered = clock.elapsed() < delayMs;
        run.engine->setExtraFrameDelay(0);
        QVERIFY(TestWait::forSignals(*run.ended));
        if (!ordered)
            continue;
        QVERIFY(!run.engine->isRunning());
        QCOMPARE(run.engine->queuedFrames(), after);
        const LYNXheader h = ProbeFileWriter::readHeader(run.path);
        QCOMPARE(QByteArray(h.version), QByteArray("qsi Ver20.06"));
        QCOMPARE(h.total_pulses, own(*run.engine, counterOf(shown - 1), H - 1));
        QCOMPARE(h.rows, H + offsets[shown - 1]);
        QCOMPARE(fileSize(run.path), 512 + qint64(h.rows) * 1286 * 2);
    }
    QVERIFY2(ordered, "the frames were never pushed within the slowed engine's frame");
}

void TestImageSplitLoop::finishRunGivesUpWhatItCannotStitchInTime()
{
    // A close waits for the frames queued at its stop only so long: with ten frames queued behind an engine
    // that takes a second a frame, the first limit (five seconds) cannot be met whatever the machine. The
    // frames not begun are then given up, the frame under way ends the run, and the survey's header tells
    // the rows on disk.
    RingFrameRenderer::Geometry g;
    Run run(g, file("closeq.qsi"), 300);
    const double rowsPerPulse = 0.434 * run.engine->meanPixel();
    auto counterOf = [&](int k) { return 3000 + int(std::lround(10 * k / rowsPerPulse)); };
    run.start();
    QVERIFY(run.warmUp(0, 3000));
    run.engine->setSplitEnabled(true);
    run.engine->setExtraFrameDelay(1000);
    run.frame(10, counterOf(1));
    WAIT_VERIFY(run.engine->queuedFrames() == 0);
    const int queued = 10;
    for (int k = 2; k < 2 + queued; ++k)
        run.frame(10 * k, counterOf(k));
    QVERIFY(run.engine->finishRun(5000));
    QVERIFY(!run.engine->isRunning());
    QVERIFY(TestWait::forSignals(*run.ended));
    QVERIFY2(run.engine->queuedFrames() > 0, "every frame was stitched: the limit was never reached");
    const LYNXheader h = ProbeFileWriter::readHeader(run.path);
    QCOMPARE(fileSize(run.path), 512 + qint64(h.rows) * 1286 * 2);
    QFile f(run.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.seek(512 + (qint64(h.rows) - 1) * 1286 * 2 + 1280 * 2));
    qint32 last = 0;
    QCOMPARE(f.read(reinterpret_cast<char *>(&last), 4), qint64(4));
    QCOMPARE(h.total_pulses, last);
    QVERIFY(h.total_pulses > counterOf(1));
    QVERIFY(h.total_pulses < counterOf(1 + queued));
}

void TestImageSplitLoop::endToEnd()
{
    RingFrameRenderer::Geometry g;
    RingFrameRenderer ring(g);
    Run run(g, file("e2e.qsi"), 300);
    const double rowsPerPulse = 0.434 * run.engine->meanPixel();
    const QVector<int> advances{10, 12, 14, 11, 16, 10, 13, 15, 12};
    QVector<int> offsets{0}, counters{2000};
    for (int a : advances) {
        offsets << offsets.last() + a;
        counters << 2000 + int(std::lround(offsets.last() / rowsPerPulse));
    }
    run.start();
    QVERIFY(run.warmUp(0, counters[0]));
    run.engine->setSplitEnabled(true);
    for (int k = 1; k < offsets.size(); ++k) {
        QVERIFY(run.frameShown(offsets[k], counters[k]));
    }
    QVERIFY(run.stop());

    const int H = 20, W = 1286, C = 1280, rows = H + offsets.last();
    QFile f(run.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), 512 + rows * W * 2);
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    QCOMPARE(h.rows, rows);
    QCOMPARE(h.width, W);
    QCOMPARE(h.header_size, 512);
    QCOMPARE(h.data_size, rows * W * 2);
    QCOMPARE(h.file_length, 512 + rows * W * 2);
    QCOMPARE(h.total_pulses, own(*run.engine, counters.last(), H - 1));
    QCOMPARE(QByteArray(h.version), QByteArray("qsi Ver20.06"));
    for (int r = 0; r < rows; ++r) {
        const quint16 *row = reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
        int k = 0;
        while (k + 1 < offsets.size() && offsets[k + 1] <= r)
            ++k;
        qint32 counter;
        std::memcpy(&counter, row + C, 4);
        QCOMPARE(counter, r >= rows - H ? own(*run.engine, counters.last(), r - (rows - H)) : counters[k]);
        for (int c = 0; c < C; c += 7) {
            const double d = ImageSplit::grayOf565(row[c]) - ring.wall(r, c);
            QVERIFY2(d >= -20.3 && d <= 9.0, qPrintable(QString("row %1 col %2: %3").arg(r).arg(c).arg(d)));
        }
    }
}

void TestImageSplitLoop::stallFilledForward_data()
{
    QTest::addColumn<int>("stall");
    // A jump shorter than two strips, the shortest whose filler could reach back past the last strip's
    // rows, and two longer ones.
    QTest::newRow("2 frames") << 2;
    QTest::newRow("7 frames") << 7;
    QTest::newRow("13 frames") << 13;
    QTest::newRow("20 frames") << 20;
}

void TestImageSplitLoop::stallFilledForward()
{
    // A run at 10 rows a frame loses `stall` frames: the wall it jumps past becomes black rows, every row's
    // counter is at least the one before it, and the end of the run names the loss. The rows written before
    // the stall outnumber the longest jump (21 frames, 210 rows), so the file holds wall that a jump could
    // wrongly be filled with, reversed, at every row of the table.
    QFETCH(int, stall);
    const int H = 20;
    LiveStitchRun run(file("stall.qsi"), 2000);
    const int advance = 10, before = 24, afterStall = 6;
    QVector<int> offsets;
    for (int k = 1; k <= before; ++k)
        offsets << k * advance;
    for (int k = 1; k <= afterStall; ++k)
        offsets << (before + stall + k) * advance;
    QVERIFY(run.stitch(offsets));
    QCOMPARE(run.engine->lostFrames(), stall);
    QCOMPARE(run.engine->gapCount(), 1);
    const QString summary = run.engine->runSummary();
    QVERIFY2(summary.contains(QStringLiteral("丢失 %1 帧").arg(stall)), qPrintable(summary));
    // The wall not seen: the stall's travel by the encoder less the strip's 20 rows, in millimetres, as the
    // black rows' counts hold it (to half a pulse).
    const int jump = run.counterAt(offsets[before]) - run.counterAt(offsets[before - 1]);
    const double unseenMm = jump * run.engine->pulseStep() - H / run.engine->meanPixel();
    QVERIFY2(std::fabs(run.engine->gapMm() - unseenMm) <= 0.5 * run.engine->pulseStep(),
             qPrintable(QString::number(run.engine->gapMm())));
    QVERIFY2(summary.contains(QStringLiteral("约 %1 毫米").arg(run.engine->gapMm(), 0, 'f', 0)), qPrintable(summary));

    const int W = 1286, C = 1280;
    QFile f(file("stall.qsi"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    QCOMPARE(qint64(bytes.size()), 512 + qint64(h.rows) * W * 2);
    const quint16 *data = reinterpret_cast<const quint16 *>(bytes.constData() + 512);
    qint32 prev = 0;
    int firstBlack = -1, blackRows = 0;
    for (int r = 0; r < h.rows; ++r) {
        const quint16 *row = data + size_t(r) * W;
        qint32 counter;
        std::memcpy(&counter, row + C, 4);
        QVERIFY2(counter >= prev, qPrintable(QString("row %1: counter %2 after %3").arg(r).arg(counter).arg(prev)));
        prev = counter;
        bool black = true;
        for (int c = 0; c < C && black; ++c)
            black = row[c] == 0;
        if (black) {
            if (firstBlack < 0)
                firstBlack = r;
            QCOMPARE(r, firstBlack + blackRows); // one band
            ++blackRows;
        }
    }
    // The band starts where the last frame before the stall ended; the black rows' counts stand for the wall
    // the end of the run says.
    QCOMPARE(firstBlack, H + before * advance);
    QCOMPARE(qint64(blackRows), run.engine->gapRows());
    QVERIFY(blackRows > 0);
    qint32 blackFrom, blackTo;
    std::memcpy(&blackFrom, data + size_t(firstBlack) * W + C, 4);
    std::memcpy(&blackTo, data + size_t(firstBlack + blackRows) * W + C, 4);
    QCOMPARE(run.engine->gapMm(), (blackTo - blackFrom) * run.engine->pulseStep());
    QCOMPARE(prev, own(*run.engine, run.counterAt(offsets.last()), H - 1));
}

void TestImageSplitLoop::impossibleJumpSkipped_data()
{
    QTest::addColumn<int>("jump"); // counts added to one frame's depth record
    QTest::newRow("10^9 counts on") << 1000000000;
    QTest::newRow("10^9 counts back") << -1000000000;
    // 11,521 pulses of 0.434 mm are 5.0001 m.
    QTest::newRow("just past the ceiling") << 11521;
}

void TestImageSplitLoop::impossibleJumpSkipped()
{
    // One depth record jumps further than the probe can travel between two frames: its frame is skipped,
    // nothing fills the jump, the survey goes on as if the frame never came, and the end of the run says it.
    // Should a jump be filled after all, the disk is full at 64 MB.
    QFETCH(int, jump);
    FileSizeLimit limit(qint64(64) << 20);
    QVERIFY(limit.isActive());
    const int H = 20, W = 1286, C = 1280;
    LiveStitchRun run(file("jump.qsi"), 2000);
    QCOMPARE(run.engine->pulseStep(), 0.434);
    const int advance = 10, before = 24, after = 6;
    QVERIFY(run.start() && run.frame(0) && run.frame(0));
    run.engine->setSplitEnabled(true);
    for (int k = 1; k <= before; ++k)
        QVERIFY(run.frame(k * advance));
    // The probe has not moved on, its depth record has.
    run.push(before * advance, QByteArray(), jump);
    for (int k = before + 1; k <= before + after; ++k)
        QVERIFY(run.frame(k * advance));
    QVERIFY(run.finish());
    const int last = (before + after) * advance;

    QCOMPARE(run.engine->skippedJumps(), 1);
    QCOMPARE(run.engine->gapCount(), 0);
    QVERIFY(!run.engine->writeFailed());
    const QString summary = run.engine->runSummary();
    QVERIFY2(summary.contains(QStringLiteral("有 1 帧的深度比前一帧跳变超过 5 米")), qPrintable(summary));
    const LYNXheader h = ProbeFileWriter::readHeader(file("jump.qsi"));
    QCOMPARE(h.rows, H + last);
    QCOMPARE(QFileInfo(file("jump.qsi")).size(), 512 + qint64(h.rows) * W * 2);
    QCOMPARE(h.total_pulses, own(*run.engine, run.counterAt(last), H - 1));
    QFile f(file("jump.qsi"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const quint16 *data = reinterpret_cast<const quint16 *>(bytes.constData() + 512);
    qint32 prev = 0;
    for (int r = 0; r < h.rows; ++r) {
        qint32 counter;
        std::memcpy(&counter, data + size_t(r) * W + C, 4);
        QVERIFY2(counter >= prev && counter <= own(*run.engine, run.counterAt(last), H - 1),
                 qPrintable(QString("row %1: counter %2 after %3").arg(r).arg(counter).arg(prev)));
        prev = counter;
    }
}

void TestImageSplitLoop::resumedFarAheadIsFilled()
{
    // Stitching paused, the recording played on for 6 m without stitching, stitching started again: the
    // frame after the pause lies further from the survey's end than the probe travels between two frames,
    // but it follows the frames previewed. The wall between is filled with black rows, counted as skipped
    // while paused (never as lost, never as a damaged depth), and every frame after it is stitched.
    const int H = 20, W = 1286, C = 1280;
    LiveStitchRun run(file("ahead.qsi"), 2000);
    const int advance = 10, before = 8, after = 6;
    // 6.08 m of travel in steps of 434 mm, each shown in the preview.
    const int step = 1000, steps = 14;
    QVERIFY(run.start() && run.frame(0) && run.frame(0));
    run.engine->setSplitEnabled(true);
    for (int k = 1; k <= before; ++k)
        QVERIFY(run.frame(k * advance));
    run.engine->setSplitEnabled(false);
    for (int k = 1; k <= steps; ++k) {
        const int shown = run.spy->count();
        run.push(before * advance, QByteArray(), k * step);
        QVERIFY(TestWait::forSignals(*run.spy, shown + 1));
    }
    run.engine->setSplitEnabled(true);
    for (int k = before + 1; k <= before + after; ++k) {
        run.push(k * advance, QByteArray(), steps * step);
        WAIT_VERIFY(run.engine->queuedFrames() == 0);
    }
    QVERIFY(run.finish());
    const qint32 last = run.counterAt((before + after) * advance) + steps * step;

    QCOMPARE(run.engine->skippedJumps(), 0);
    QCOMPARE(run.engine->gapCount(), 0);
    QCOMPARE(run.engine->pausedStretches(), 1);
    QVERIFY(!run.engine->writeFailed());
    const QString summary = run.engine->runSummary();
    QVERIFY2(summary.startsWith(QStringLiteral("拼接暂停期间录像继续播放：1 段共约 60")), qPrintable(summary));
    QVERIFY2(!summary.contains(QStringLiteral("丢失")) && !summary.contains(QStringLiteral("跳变")),
             qPrintable(summary));
    const LYNXheader h = ProbeFileWriter::readHeader(file("ahead.qsi"));
    QCOMPARE(h.total_pulses, own(*run.engine, last, H - 1));
    QCOMPARE(QFileInfo(file("ahead.qsi")).size(), 512 + qint64(h.rows) * W * 2);
    // The survey before the pause, the black rows of the stretch skipped, then the wall after it.
    QFile f(file("ahead.qsi"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const quint16 *data = reinterpret_cast<const quint16 *>(bytes.constData() + 512);
    qint32 prev = 0;
    qint64 black = 0;
    for (int r = 0; r < h.rows; ++r) {
        const quint16 *row = data + size_t(r) * W;
        qint32 counter;
        std::memcpy(&counter, row + C, 4);
        QVERIFY2(counter >= prev && counter <= own(*run.engine, last, H - 1),
                 qPrintable(QString("row %1: counter %2 after %3").arg(r).arg(counter).arg(prev)));
        prev = counter;
        if (std::all_of(row, row + C, [](quint16 p) { return p == 0; }))
            ++black;
    }
    QCOMPARE(black, run.engine->pausedRows());
    QVERIFY(h.rows > H + (before + after - 1) * advance + black - H);
}

void TestImageSplitLoop::refusedParametersEndAtOnce()
{
    RingFrameRenderer::Geometry g;
    g.innerR = 250;
    RingFrameRenderer ring(g);
    ImageSplit e;
    QVERIFY(!e.setFileHeaderInfo(ring.fileHeader()));
    e.setQsiFilePath(file("never.qsi"));
    QSignalSpy ended(&e, &ImageSplit::splitLoopEnded);
    LogCapture log;
    e.startSplit();
    e.cameraImageSplitTask(); // returns at once on this thread
    QCOMPARE(ended.count(), 1);
    QVERIFY(log.contains(QStringLiteral("拼接参数无效，拼接线程直接退出")));
    QVERIFY(!QFile::exists(file("never.qsi")));
}

void TestImageSplitLoop::parametersRefusedWhileRunning()
{
    Run run(smallGeometry(), file("busy.qsi"), 100);
    run.start();
    WAIT_VERIFY(run.engine->isRunning());
    LogCapture log;
    RingFrameRenderer::Geometry other = smallGeometry();
    other.innerR = 20;
    QVERIFY(!run.engine->setFileHeaderInfo(RingFrameRenderer(other).fileHeader()));
    QVERIFY(!run.engine->setQsiFilePath(file("other.qsi")));
    QVERIFY(log.contains(QStringLiteral("setFileHeaderInfo: 拼接线程运行中，不能修改参数")));
    QCOMPARE(run.engine->stripRows(), 4);
    QVERIFY(run.stop());
    QVERIFY(run.engine->setFileHeaderInfo(RingFrameRenderer(other).fileHeader()));
    QCOMPARE(run.engine->stripRows(), 10);
}

void TestImageSplitLoop::destroyingARunningEngineWritesTheHeader_data()
{
    QTest::addColumn<QVector<int>>("advances"); // wall rows of the frames stitched after the first strip
    QTest::addColumn<int>("back");              // wall row of the last frame, a pull-back
    QTest::addColumn<int>("rows");              // the logical rows after it
    QTest::addColumn<int>("lastRowAt");         // wall row of the strip the last of them came from
    // Strips of 20 rows at wall rows 12 and 26; the pull-back of 14 rows (12 pulses x 0.434 mm x 2.738
    // rows/mm, made even) ends inside the last strip.
    QTest::newRow("back inside the last strip") << QVector<int>{12, 26} << 12 << 32 << 26;
    // Strips at 12, 26 and 40; the pull-back of 28 rows ends inside the strip at 26, before the last.
    QTest::newRow("back past the last strip") << QVector<int>{12, 26, 40} << 12 << 32 << 26;
}

void TestImageSplitLoop::destroyingARunningEngineWritesTheHeader()
{
    QFETCH(QVector<int>, advances);
    QFETCH(int, back);
    QFETCH(int, rows);
    QFETCH(int, lastRowAt);
    RingFrameRenderer::Geometry g;
    RingFrameRenderer ring(g);
    const QString path = file("teardown.qsi");
    ImageSplit *engine = new ImageSplit;
    engine->setFileHeaderInfo(ring.fileHeader());
    engine->setQsiFilePath(path);
    engine->setDisplayHeight(300);
    QThread *thread = ImageSplit::moveToOwnThread(engine);
    QPointer<QThread> guard(thread);
    QSignalSpy spy(engine, &ImageSplit::produceSplitImage);
    const double rowsPerPulse = 0.434 * engine->meanPixel();
    engine->setSplitEnabled(false);
    engine->startSplit();
    engine->postSplitTask();
    WAIT_VERIFY(engine->isPolling());
    // Counters stay below 100 mm of travel, so only strips and the teardown write the header; every strip
    // does, so what only the teardown can record is a logical end moved without a strip: a pull-back.
    auto counterAt = [&](double offset) { return 10 + int(std::lround(offset / rowsPerPulse)); };
    auto pushAt = [&](double offset) { push(*engine, ring.renderYuv420(offset), 896, 512, counterAt(offset)); };
    pushAt(0);
    pushAt(0);
    WAIT_COMPARE(spy.count(), 2);
    engine->setSplitEnabled(true);
    for (int a : advances)
        pushAt(a);
    WAIT_COMPARE(spy.count(), 2 + advances.size());
    const int written = 20 + advances.last();
    WAIT_COMPARE(ProbeFileWriter::readHeader(path).rows, written);
    pushAt(back);
    WAIT_COMPARE(spy.count(), 3 + advances.size());
    // No stop: the owner goes away mid-run, right after the pull-back.
    const double pulsesPerRow = engine->mean();
    QVERIFY(ImageSplit::shutdown(engine, thread, TestWait::kLimitMs));
    QVERIFY(thread->isFinished());
    const LYNXheader h = ProbeFileWriter::readHeader(path);
    // The pull-back is in the header, and the last count is that of the row now last: the survey ends
    // where its rows end, never at the deepest strip the pull-back took back. The rows of the strip it ends
    // on carry their own places.
    QCOMPARE(h.rows, rows);
    QCOMPARE(h.data_size, rows * 1286 * 2);
    QCOMPARE(h.total_pulses, counterAt(lastRowAt) + qint32(std::floor((rows - 1 - lastRowAt) * pulsesPerRow + 0.5)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.seek(512 + (qint64(rows) - 1) * 1286 * 2 + 1280 * 2));
    qint32 lastRowCounter = 0;
    QCOMPARE(f.read(reinterpret_cast<char *>(&lastRowCounter), 4), qint64(4));
    QCOMPARE(h.total_pulses, lastRowCounter);
    QCOMPARE(f.size(), qint64(512 + written * 1286 * 2)); // never shortened
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WAIT_VERIFY(guard.isNull());
}

void TestImageSplitLoop::emitSplitImageRules()
{
    RingFrameRenderer ring(smallGeometry());
    ImageSplit e;
    QVERIFY(e.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(e.initMap());
    QSignalSpy spy(&e, &ImageSplit::produceSplitImage);
    LogCapture log;
    e.setDisplayHeight(3);
    e.emitSplitImage(e.strip(), 5, 0, false, false);
    QVERIFY(log.contains(QStringLiteral("拼接高度小于0，直接返回!")));
    QCOMPARE(spy.count(), 0);
    e.stripData()[0] = 0x1234;
    e.emitSplitImage(e.strip(), 5, 4, true, true);
    QCOMPARE(spy.count(), 1);
    QSharedPointer<QImage> img = spy.at(0).at(0).value<QSharedPointer<QImage>>();
    QCOMPARE(img->height(), 3);
    QCOMPARE(img->format(), QImage::Format_RGB16);
    QCOMPARE(reinterpret_cast<const quint16 *>(img->constScanLine(0))[0], quint16(0x1234));
    e.emitSplitImage(nullptr, 0, 2, false, false);
    img = spy.at(1).at(0).value<QSharedPointer<QImage>>();
    QCOMPARE(img->pixelColor(10, 1), QColor(Qt::white));
    // No view height: nothing is emitted rather than an empty image.
    e.setDisplayHeight(0);
    e.emitSplitImage(e.strip(), 0, 4, false, false);
    QCOMPARE(spy.count(), 2);
}

QTEST_MAIN(TestImageSplitLoop)
#include "tst_imagesplitloop.moc"
