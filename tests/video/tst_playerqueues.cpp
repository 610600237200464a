/*
 * Checks the packet queue, the picture ring, the playback clocks and the pause logic without
 * decoding media or opening a window. The clock and pause tests run on a hand-set time that
 * QtTest's per-test hooks install and reset, so their readings are exact sums rather than
 * measurements. The two blocking tests instead use a real SDL thread and a short real wait: a
 * helper blocks in the call under test and reports through atomics, and the test then aborts the
 * queue and joins the thread.
 */
#include "video/packetfifo.h"
#include "video/picturering.h"
#include "video/playbackclock.h"
#include "video/playerstate.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QtTest>
#include <SDL.h>

#include <atomic>
#include <cmath>

namespace
{
// Seconds returned by fakeNow(). Tests move it by hand; init() puts it back to 100.0 so that one
// data row cannot shift the next.
double g_now = 100.0;
double fakeNow()
{
    return g_now;
}

// Returns a packet the caller must free. The duration is assigned after av_new_packet() because
// that call resets the packet's fields to defaults.
AVPacket *makePacket(int size, qint64 duration = 0)
{
    AVPacket *pkt = av_packet_alloc();
    av_new_packet(pkt, size);
    pkt->duration = duration;
    return pkt;
}

struct GetResult {
    // 99 is none of the results these tests expect from get() (1, 0, -1), so reading it means the
    // call has not returned yet.
    std::atomic<int> ret{99};
};

// The argument points at objects on the test's stack, so they must live until the thread is
// joined.
int blockedGet(void *arg)
{
    auto *args = static_cast<QPair<PacketFifo *, GetResult *> *>(arg);
    AVPacket *pkt = av_packet_alloc();
    args->second->ret = args->first->get(pkt, true, nullptr);
    av_packet_free(&pkt);
    return 0;
}

struct WritableArgs {
    PictureRing *ring;
    std::atomic<int> done{0};
    std::atomic<bool> gotNull{false};
};

int blockedPeekWritable(void *arg)
{
    auto *args = static_cast<WritableArgs *>(arg);
    args->gotNull = args->ring->peekWritable() == nullptr;
    // Set after gotNull, so done == 1 also means the result is in place.
    args->done = 1;
    return 0;
}
} // namespace

class TestPlayerQueues : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and again before each data row.
    void init()
    {
        PlaybackClock::setTimeSource(&fakeNow);
        g_now = 100.0;
    }
    void cleanup() { PlaybackClock::setTimeSource(nullptr); }

    void fifoCounters_data();
    void fifoCounters();
    void fifoSerialRisesWithFlushMarker();
    void abortedFifoRefusesAndReleases();
    void abortEndsBlockedGet();
    void ringKeepLast();
    void abortEndsBlockedWritablePeek();
    void clockReadings_data();
    void clockReadings();
    void clockSyncToSlave_data();
    void clockSyncToSlave();
    void togglePause();
};

void TestPlayerQueues::fifoCounters_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("gets");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<qint64>("duration");
    QTest::newRow("empty") << QList<int>{} << 0 << 0 << 0 << qint64(0);
    // Each queued packet costs 80 bytes on top of its payload, even an empty one: 107 + 240 = 347.
    QTest::newRow("three packets") << QList<int>{100, 0, 7} << 0 << 3 << (107 + 3 * 80) << qint64(3 * 512);
    QTest::newRow("three in, one out") << QList<int>{100, 20, 7} << 1 << 2 << (27 + 2 * 80) << qint64(2 * 512);
    QTest::newRow("all out") << QList<int>{5, 6} << 2 << 0 << 0 << qint64(0);
}

void TestPlayerQueues::fifoCounters()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, gets);
    QFETCH(int, count);
    QFETCH(int, bytes);
    QFETCH(qint64, duration);
    PacketFifo q;
    QCOMPARE(q.init(), 0);
    QVERIFY(q.isAborted());
    // Clearing the flag directly, instead of calling start(), keeps the flush marker out of the
    // counts.
    q.abortRequest = 0;
    for (int s : sizes) {
        AVPacket *pkt = makePacket(s, 512);
        QCOMPARE(q.put(pkt), 0);
        QCOMPARE(pkt->size, 0); // moved into the node
        av_packet_free(&pkt);
    }
    AVPacket *out = av_packet_alloc();
    for (int i = 0; i < gets; ++i) {
        QCOMPARE(q.get(out, false, nullptr), 1);
        QCOMPARE(out->size, sizes.at(i));
        av_packet_unref(out);
    }
    QCOMPARE(q.nbPackets(), count);
    QCOMPARE(q.size(), bytes);
    QCOMPARE(q.totalDuration(), duration);
    // Done after the counter checks because it removes a packet. With block set to false an empty
    // queue gives 0 instead of waiting.
    QCOMPARE(q.get(out, false, nullptr), count ? 1 : 0);
    av_packet_free(&out);
}

void TestPlayerQueues::fifoSerialRisesWithFlushMarker()
{
    PacketFifo q;
    QCOMPARE(q.init(), 0);
    q.start(); // flush marker: serial 1
    QCOMPARE(q.serial.load(), 1);
    AVPacket *pkt = makePacket(300);
    q.put(pkt);
    // Drops both the start marker and the 300-byte packet, which is why only the new marker is
    // counted below: one packet, 80 bytes.
    q.flush();
    QCOMPARE(q.serial.load(), 1); // flush alone keeps the serial
    q.put(PacketFifo::flushPacket());
    QCOMPARE(q.serial.load(), 2);
    QCOMPARE(q.size(), 80);
    QCOMPARE(q.nbPackets(), 1);
    q.put(pkt = makePacket(10));
    // The flush packet stays recognisable however often it is queued.
    QVERIFY(PacketFifo::flushPacket()->data == reinterpret_cast<uint8_t *>(PacketFifo::flushPacket()));
    AVPacket *out = av_packet_alloc();
    int serial = -1;
    bool flush = false;
    QCOMPARE(q.get(out, true, &serial, &flush), 1);
    QVERIFY(flush);
    QCOMPARE(serial, 2);
    QCOMPARE(q.get(out, true, &serial, &flush), 1);
    QVERIFY(!flush);
    QCOMPARE(out->size, 10);
    av_packet_free(&out);
    av_packet_free(&pkt);
}

// A refused put() still releases the payload, but the AVPacket itself stays with the caller.
// Aborting refuses new packets without dropping those already queued.
void TestPlayerQueues::abortedFifoRefusesAndReleases()
{
    PacketFifo q;
    QCOMPARE(q.init(), 0);
    AVPacket *pkt = makePacket(64);
    QCOMPARE(q.put(pkt), -1);
    QVERIFY(!pkt->buf); // released
    QCOMPARE(q.nbPackets(), 0);
    q.start();
    q.abort();
    QCOMPARE(q.put(pkt = makePacket(64)), -1);
    QCOMPARE(q.nbPackets(), 1); // only the start marker
    av_packet_free(&pkt);
}

void TestPlayerQueues::abortEndsBlockedGet()
{
    PacketFifo q;
    QCOMPARE(q.init(), 0);
    q.start();
    AVPacket *out = av_packet_alloc();
    // The marker has to be taken out first, or the thread's get() would return it at once instead
    // of blocking.
    QCOMPARE(q.get(out, true, nullptr), 1); // the marker
    av_packet_free(&out);
    GetResult result;
    QPair<PacketFifo *, GetResult *> args(&q, &result);
    SDL_Thread *t = SDL_CreateThread(blockedGet, "get", &args);
    QTest::qWait(50);
    QCOMPARE(result.ret.load(), 99); // still waiting
    q.abort();
    SDL_WaitThread(t, nullptr);
    QCOMPARE(result.ret.load(), -1);
}

// With keep-last set, the shown picture keeps its slot until the following next(). After the
// second next(), size is 2 (picture 1 held, picture 2 waiting) while remaining() is 1.
void TestPlayerQueues::ringKeepLast()
{
    PacketFifo q;
    QCOMPARE(q.init(), 0);
    q.start();
    PictureRing ring;
    QCOMPARE(ring.init(&q, 3, true), 0);
    for (int i = 0; i < 3; ++i) {
        QueuedPicture *vp = ring.peekWritable();
        QVERIFY(vp);
        vp->pts = i;
        ring.push();
    }
    QCOMPARE(ring.remaining(), 3);
    QCOMPARE(ring.peek()->pts, 0.0);
    ring.next(); // picture 0 is now on screen
    QCOMPARE(ring.remaining(), 2);
    QCOMPARE(ring.peekLast()->pts, 0.0);
    QCOMPARE(ring.peek()->pts, 1.0);
    QCOMPARE(ring.peekNext()->pts, 2.0);
    ring.next(); // picture 1 on screen
    QCOMPARE(ring.peekLast()->pts, 1.0);
    QCOMPARE(ring.remaining(), 1);
    QCOMPARE(ring.size.load(), 2);

    // Without keep-last, next() frees the slot straight away, so both counts fall to 0.
    PictureRing plain;
    QCOMPARE(plain.init(&q, 16, false), 0);
    plain.peekWritable()->pts = 5;
    plain.push();
    plain.next();
    QCOMPARE(plain.remaining(), 0);
    QCOMPARE(plain.size.load(), 0);
    PictureRing tooBig;
    // A request for 40 slots succeeds but is capped at 16.
    QCOMPARE(tooBig.init(&q, 40, false), 0);
    QCOMPARE(tooBig.maxSize, 16);
}

void TestPlayerQueues::abortEndsBlockedWritablePeek()
{
    PacketFifo q;
    QCOMPARE(q.init(), 0);
    q.start();
    PictureRing ring;
    QCOMPARE(ring.init(&q, 1, false), 0);
    // Fills the only slot, so the thread's peekWritable() has to wait.
    ring.peekWritable();
    ring.push();
    WritableArgs args;
    args.ring = &ring;
    SDL_Thread *t = SDL_CreateThread(blockedPeekWritable, "peek", &args);
    QTest::qWait(50);
    QCOMPARE(args.done.load(), 0);
    // The abort comes before the signal: a thread woken earlier would find the ring still full and
    // the queue running, and wait again.
    q.abort();
    ring.signal();
    SDL_WaitThread(t, nullptr);
    QVERIFY(args.gotNull.load());
}

// Every row starts from 10.0 set at t=100. For example, 10 s at speed 0.9 gives 10 + 9 = 19.0.
void TestPlayerQueues::clockReadings_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("serialMoved");
    QTest::addColumn<double>("expected");
    QTest::newRow("real time") << 1.0 << false << 2.5 << false << 12.5;
    QTest::newRow("speed 0.9 gains 0.9 s per second") << 0.9 << false << 1.0 << false << 10.9;
    QTest::newRow("speed 0.9 over 10 s") << 0.9 << false << 10.0 << false << 19.0;
    QTest::newRow("paused stays") << 1.0 << true << 5.0 << false << 10.0;
    QTest::newRow("stale serial") << 1.0 << false << 1.0 << true << double(NAN);
}

void TestPlayerQueues::clockReadings()
{
    QFETCH(double, speed);
    QFETCH(bool, paused);
    QFETCH(double, elapsed);
    QFETCH(bool, serialMoved);
    QFETCH(double, expected);
    int queueSerial = 3;
    PlaybackClock c;
    // The clock keeps the pointer, so raising queueSerial later makes its reading stale, and a
    // stale clock reads NaN.
    c.init(&queueSerial);
    QVERIFY(std::isnan(c.get()));
    c.set(10.0, 3);
    c.speed = speed;
    c.paused = paused;
    g_now += elapsed;
    if (serialMoved)
        ++queueSerial;
    // NaN compares unequal even to itself, so it needs its own check.
    if (std::isnan(expected))
        QVERIFY(std::isnan(c.get()));
    else
        QVERIFY2(std::fabs(c.get() - expected) < 1e-9, qPrintable(QString::number(c.get(), 'f', 9)));
}

// The limit is exclusive: a gap of exactly 10 s keeps the master, 10.5 s replaces it. The gap
// counts in both directions, and a NaN slave is never copied.
void TestPlayerQueues::clockSyncToSlave_data()
{
    QTest::addColumn<double>("master");
    QTest::addColumn<double>("slave");
    QTest::addColumn<double>("expected");
    QTest::newRow("close: kept") << 5.0 << 14.0 << 5.0;
    QTest::newRow("exactly 10 s: kept") << 5.0 << 15.0 << 5.0;
    QTest::newRow("beyond 10 s: synced") << 5.0 << 15.5 << 15.5;
    QTest::newRow("beyond 10 s behind: synced") << 30.0 << 19.0 << 19.0;
    QTest::newRow("master NaN: synced") << double(NAN) << 3.0 << 3.0;
    QTest::newRow("slave NaN: kept") << 5.0 << double(NAN) << 5.0;
}

void TestPlayerQueues::clockSyncToSlave()
{
    QFETCH(double, master);
    QFETCH(double, slave);
    QFETCH(double, expected);
    int slaveSerial = 7;
    PlaybackClock ext, vid;
    // Pointing the clock at its own serial means it can never look stale.
    ext.init(&ext.serial);
    vid.init(&slaveSerial);
    ext.set(master, std::isnan(master) ? -1 : ext.serial);
    if (!std::isnan(master))
        ext.set(master, 0), ext.init(&ext.serial), ext.set(master, 0);
    vid.set(slave, 7);
    ext.syncToSlave(vid);
    QCOMPARE(ext.get(), expected);
    // Only rows where a sync happened get here; the slave's serial is taken over along with its
    // time.
    if (expected == slave && expected != master)
        QCOMPARE(ext.serial, 7);
}

void TestPlayerQueues::togglePause()
{
    PlayerState st;
    QCOMPARE(st.initQueues(), 0);
    st.videoq.start();
    // Uses the queue's current serial, otherwise the clock would read NaN.
    st.videoClock.set(4.0, st.videoq.serial.load());
    st.externalClock.set(4.0, 0);
    st.frameTimer = 100.0;
    st.togglePause(); // pause at t=100
    QCOMPARE(st.paused.load(), 1);
    QVERIFY(st.videoClock.paused && st.externalClock.paused);
    g_now = 103.0;
    QCOMPARE(st.externalClock.get(), 4.0);
    st.togglePause(); // resume at t=103: the frame timer moves by the 3 s spent paused
    QCOMPARE(st.paused.load(), 0);
    QVERIFY(!st.videoClock.paused && !st.externalClock.paused);
    QCOMPARE(st.frameTimer, 103.0);
    g_now = 104.0;
    // Resumed from 4.0 at t=103, so one second later it reads 5.0.
    QCOMPARE(st.externalClock.get(), 5.0);
    // The video clock keeps its drift across the pause (the next picture sets it again).
    QCOMPARE(st.videoClock.get(), 8.0);
}

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPlayerQueues)
#include "tst_playerqueues.moc"
