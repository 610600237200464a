/*
 * Runs the stitching engine on its own thread and feeds it frames from the test's thread. Signal
 * spies and the engine's queue length tell when a frame has been taken or shown. start() must come
 * before waits on frames, and finish() empties the queue before it stops the loop.
 */
#include "support/livestitchrun.h"

#include <QTest>

#include <cmath>

LiveStitchRun::LiveStitchRun(const QString &path, int firstCounterAt) : firstCounter(firstCounterAt)
{
    setUp(path);
}

// The given record replaces the ring's own, and wall row 0 is at counter 0.
LiveStitchRun::LiveStitchRun(const QString &path, const RingFrameRenderer &camera,
                             const QSharedPointer<FileHeader> &cameraRecord)
    : ring(camera), record(cameraRecord)
{
    setUp(path);
}

void LiveStitchRun::setUp(const QString &path)
{
    engine->setFileHeaderInfo(record);
    engine->setQsiFilePath(path);
    engine->setDisplayHeight(2000);
    // Read after the record is set, while the engine is still on this thread.
    rowsPerPulse = engine->pulseStep() * engine->meanPixel();
    thread = ImageSplit::moveToOwnThread(engine);
    spy = new QSignalSpy(engine, &ImageSplit::produceSplitImage);
    ended = new QSignalSpy(engine, &ImageSplit::splitLoopEnded);
}

LiveStitchRun::~LiveStitchRun()
{
    // The spies go first, while the engine they listen to still exists.
    delete spy;
    delete ended;
    ImageSplit::shutdown(engine, thread, 30000);
}

int LiveStitchRun::counterAt(int offset) const
{
    // At 0.5 rows per pulse, row 10 is 20 pulses after the first counter.
    return firstCounter + int(std::lround(offset / rowsPerPulse));
}

bool LiveStitchRun::start()
{
    engine->setSplitEnabled(false);
    engine->startSplit();
    engine->postSplitTask();
    return QTest::qWaitFor([&] { return engine->isPolling(); }, 30000);
}

void LiveStitchRun::push(int offset, const QByteArray &frameYuv, int counterShift)
{
    const QByteArray yuv = frameYuv.isEmpty() ? ring.renderYuv420(offset) : frameYuv;
    const uchar *y = reinterpret_cast<const uchar *>(yuv.constData());
    const int w = ring.geometry().width, h = ring.geometry().height;
    // Planar 4:2:0: a 384 x 384 frame has 147456 brightness bytes, then two colour planes of 36864
    // each.
    engine->pushFrame(counterAt(offset) + counterShift, 0, 0, 0, y, y + w * h, y + w * h + (w / 2) * (h / 2), w, h, 1);
}

bool LiveStitchRun::picture(int counter, const QByteArray &frameYuv, double inclination, double roll, double azimuth)
{
    const uchar *y = reinterpret_cast<const uchar *>(frameYuv.constData());
    const int w = ring.geometry().width, h = ring.geometry().height;
    engine->pushFrame(counter, inclination, roll, azimuth, y, y + w * h, y + w * h + (w / 2) * (h / 2), w, h, 1);
    return QTest::qWaitFor([&] { return engine->queuedFrames() == 0; }, 30000);
}

bool LiveStitchRun::frame(int offset, const QByteArray &frameYuv)
{
    // Counted before the push, or a quick answer would be missed.
    const int before = spy->count();
    push(offset, frameYuv);
    return QTest::qWaitFor([&] { return spy->count() > before; }, 30000);
}

bool LiveStitchRun::finish()
{
    if (!QTest::qWaitFor([&] { return engine->queuedFrames() == 0; }, 30000))
        return false;
    engine->stopSplit();
    // The signal may have come already, and wait() only notices a new one.
    return ended->count() > 0 || ended->wait(30000);
}

bool LiveStitchRun::stitch(const QVector<int> &offsets)
{
    if (!start() || !frame(0) || !frame(0))
        return false;
    engine->setSplitEnabled(true);
    // An offset too close to the last shows nothing and fails here after the time limit.
    for (int o : offsets)
        if (!frame(o))
            return false;
    return finish();
}
