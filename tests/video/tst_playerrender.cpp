/*
 * Tests how the player chooses, times and draws its pictures, without decoding anything. A
 * RenderFixture builds a bare PlayerState, the test pushes pictures into its ring and calls
 * refresh() itself, and playback time moves only when the test raises g_now, which the clocks read
 * through fakeNow(). Drawing goes to a hidden, software-rendered SDL window whose pixels are read
 * back, while a signal spy on the shared VideoPlayer counts the records sent out. Order matters:
 * initTestCase() creates the player, window and renderer the drawing tests borrow, and init()
 * resets the time before each test. The other tests check geometry and colour helpers, a player
 * with nothing to play, and the widget's passing on of records.
 */
#include "support/logcapture.h"
#include "support/testwait.h"
#include "video/playerhelpers.h"
#include "video/playerstate.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <QSignalSpy>
#include <QtTest>
#include <SDL.h>

#include <cmath>
#include <thread>

namespace
{
// The test's time in seconds. It is a global because fakeNow() is a plain function with no state
// of its own.
double g_now = 1000.0;
double fakeNow()
{
    return g_now;
}

// A 4:2:0 picture whose top half has luma topY and bottom half bottomY; grey chroma.
AVFrame *makeFrame(int w, int h, int topY, int bottomY, qint64 dts = 0)
{
    // Format and size have to be set before av_frame_get_buffer(), which works out the planes from
    // them. The caller owns the frame until push() takes it over.
    AVFrame *f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 64);
    // Rows are stepped by linesize, which the alignment can make longer than the width. With h =
    // 48, rows 0 to 23 get topY and rows 24 to 47 get bottomY.
    for (int y = 0; y < h; ++y)
        memset(f->data[0] + y * f->linesize[0], y < h / 2 ? topY : bottomY, size_t(w));
    // The chroma planes are half size, rounded up: a height of 5 has 3 chroma rows. 128 is
    // neutral, so the grey value of a drawn pixel follows the luma alone.
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < (h + 1) / 2; ++y)
            memset(f->data[p] + y * f->linesize[p], 128, size_t((w + 1) / 2));
    f->color_range = AVCOL_RANGE_JPEG; // full range: Y 0 is black and 255 white
    // Comes out again as the dts of the yuvInfoChanged record, which lets a test tell which
    // picture was sent.
    f->pkt_dts = dts;
    return f;
}

// Turns a frame's planes upside down in place and negates its strides (a bottom-up picture).
void makeBottomUp(AVFrame *f)
{
    for (int p = 0; p < 3; ++p) {
        // Chroma has half the rows, rounded up: 48 luma rows go with 24 chroma rows.
        const int rows = p ? (f->height + 1) / 2 : f->height;
        // Moves the plane pointer to the last row (47 strides on for 48 rows), so that row is now
        // read first. This must come before the stride is negated, since the offset needs the
        // positive stride.
        f->data[p] += f->linesize[p] * (rows - 1);
        f->linesize[p] = -f->linesize[p];
    }
}

// A state with a video stream and a ring the test fills; no threads run.
struct RenderFixture {
    PlayerState st;
    // Owns the stream that st.videoSt points to, so it has to outlive the state's use of it.
    AVFormatContext *ic = nullptr;
    RenderFixture()
    {
        // The queues have to exist before videoq is started; push() later reads the serial this
        // queue counts.
        st.initQueues();
        st.videoq.start();
        ic = avformat_alloc_context();
        st.videoSt = avformat_new_stream(ic, nullptr);
        st.videoSt->time_base = AVRational{1, 12800};
        st.videoStream = 0;
        st.showMode = 0;
        // Starts the external clock at 0, level with the first picture's pts in the timing tests,
        // so neither clock is ahead at the beginning.
        st.externalClock.set(0.0, st.externalClock.serial);
    }
    ~RenderFixture()
    {
        // The stream belongs to ic. The state lets go of it before close(), and the context is
        // freed last, taking the stream with it.
        st.videoSt = nullptr;
        st.videoStream = -1;
        st.close();
        avformat_free_context(ic);
    }
    // Adds one picture to the ring. A negative serial stands for the queue's current one; an
    // explicit serial makes a picture from before a seek. Without a frame the entry has timing
    // only, which is enough while no renderer is set. The tests keep at most three pictures in the
    // ring.
    void push(double pts, int serial = -1, AVFrame *frame = nullptr, double duration = 0.04)
    {
        QueuedPicture *vp = st.pictq.peekWritable();
        vp->pts = pts;
        vp->duration = duration;
        vp->serial = serial < 0 ? st.videoq.serial.load() : serial;
        // Ring entries are reused, so both marks are cleared for each new picture. A mark left
        // from an earlier picture would keep this one from being uploaded or its record from being
        // sent.
        vp->uploaded = false;
        vp->yuvSent = false;
        vp->sar = AVRational{0, 1};
        if (frame) {
            vp->width = frame->width;
            vp->height = frame->height;
            vp->format = frame->format;
            // Moves the buffers into the ring's own frame and then frees the emptied shell, so the
            // caller must not use or free its frame after push().
            av_frame_move_ref(vp->frame, frame);
            av_frame_free(&frame);
        }
        st.pictq.push();
    }
    double refresh()
    {
        // One pass of the refresh, called directly. The wait starts at kRefreshRate and
        // videoRefresh() may change it; the result is how long the player would sleep before the
        // next pass.
        double remaining = PlayerState::kRefreshRate;
        st.videoRefresh(&remaining);
        // Cleared so that a redraw asked for in one pass does not carry over into the next.
        st.forceRefresh = 0;
        return remaining;
    }
    double shownPts() { return st.pictq.peekLast()->pts; }
};

// Reads one pixel back from the renderer. ARGB8888 has the same layout as QRgb, so the value needs
// no conversion, and the pitch of 4 bytes is one pixel.
QRgb pixelAt(SDL_Renderer *r, int x, int y)
{
    Uint32 px = 0;
    SDL_Rect rect{x, y, 1, 1};
    SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4);
    return QRgb(px);
}
} // namespace

class TestPlayerRender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        // QtTest runs init() and cleanup() around every test function and every data row, so each
        // row starts at the same time, and fakeNow() is taken out again afterwards.
        g_now = 1000.0;
        PlaybackClock::setTimeSource(&fakeNow);
    }
    void cleanup() { PlaybackClock::setTimeSource(nullptr); }

    void targetDelay_data();
    void targetDelay();
    void pictureDuration_data();
    void pictureDuration();
    void refreshWaitsForDuePicture();
    void lateDrop();
    void singleStepPausesAgain();
    void oldSerialSkipped();
    void pauseInTheStamps_data();
    void pauseInTheStamps();
    void displayRect_data();
    void displayRect();
    void conversionMode_data();
    void conversionMode();
    void drawUploadsOnceAndRedrawsWhilePaused();
    void bottomUpDrawnFlippedWithoutRecord();
    void failedDrawStillUnlocks();
    void playerWithoutInput();
    void positionWithSpeed_data();
    void positionWithSpeed();
    void widgetRelaysEveryRecordOnce();

private:
    // Created once in initTestCase() and shared by the tests. Whatever a test changes on the
    // player has to be put back for the next one.
    SDL_Window *m_window = nullptr;
    SDL_Renderer *m_renderer = nullptr;
    VideoPlayer *m_player = nullptr;
};

void TestPlayerRender::initTestCase()
{
    // Set before the player is created, because SDL reads the variable when its audio starts.
    qputenv("SDL_AUDIODRIVER", "dummy");
    m_player = new VideoPlayer; // dummy video driver on the offscreen platform
    QVERIFY(m_player->isInitialised());
    QCOMPARE(QByteArray(SDL_GetCurrentVideoDriver()), QByteArray("dummy"));
    // The draw tests count on this size: a 64 × 48 picture is scaled by exactly 5 and fills the
    // window without borders.
    m_window = SDL_CreateWindow("t", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    QVERIFY(m_window);
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    QVERIFY(m_renderer);
}

void TestPlayerRender::targetDelay_data()
{
    QTest::addColumn<double>("videoAhead"); // video clock minus external clock
    QTest::addColumn<double>("lastDuration");
    QTest::addColumn<double>("expected");
    // A lag is taken off the picture's duration, but never below zero: 0.04 - 0.05 would be -0.01,
    // so the expected delay is 0.
    QTest::newRow("50 ms behind: at once") << -0.05 << 0.04 << 0.0;
    QTest::newRow("30 ms behind, 40 ms pictures") << -0.03 << 0.04 << 0.04;
    // A longer picture tolerates a longer lag: 80 ms behind changes nothing at 200 ms a picture,
    // though 50 ms behind already counts at 40 ms a picture.
    QTest::newRow("behind within long picture") << -0.08 << 0.2 << 0.2;
    // Here the lag counts: 0.2 - 0.15 leaves 0.05.
    QTest::newRow("200 ms behind long pictures") << -0.15 << 0.2 << 0.05;
    // A video that is ahead waits longer. A short picture is shown for twice its duration (0.04
    // becomes 0.08), a long one gets the whole lead added (0.2 + 0.15 = 0.35).
    QTest::newRow("50 ms ahead, 40 ms pictures: doubled") << 0.05 << 0.04 << 0.08;
    QTest::newRow("150 ms ahead, 200 ms pictures: added") << 0.15 << 0.2 << 0.35;
    QTest::newRow("in step") << 0.01 << 0.04 << 0.04;
    // A difference this large is taken as a break in the stamps, not as a lag to make up, so the
    // duration stays as it is.
    QTest::newRow("beyond max frame duration") << 4000.0 << 0.04 << 0.04;
}

void TestPlayerRender::targetDelay()
{
    QFETCH(double, videoAhead);
    QFETCH(double, lastDuration);
    QFETCH(double, expected);
    RenderFixture fx;
    // Both clocks are set at the same frozen time, so their difference is exactly videoAhead,
    // apart from rounding, which the tolerance absorbs.
    fx.st.externalClock.set(10.0, fx.st.externalClock.serial);
    fx.st.videoClock.set(10.0 + videoAhead, fx.st.videoq.serial.load());
    QVERIFY(std::fabs(fx.st.computeTargetDelay(lastDuration) - expected) < 1e-9);
    // A clock of an old serial reads NaN: the picture keeps its duration.
    fx.st.videoClock.serial = -5;
    QCOMPARE(fx.st.computeTargetDelay(lastDuration), lastDuration);
}

void TestPlayerRender::pictureDuration_data()
{
    QTest::addColumn<double>("pts");
    QTest::addColumn<double>("nextPts");
    QTest::addColumn<bool>("sameSerial");
    QTest::addColumn<double>("expected");
    // The first picture's own duration is 0.5 in all rows. A result of 0.5 therefore shows the
    // fallback, and 0.04 shows the difference of the stamps.
    QTest::newRow("difference") << 1.0 << 1.04 << true << 0.04;
    QTest::newRow("NaN keeps duration") << double(NAN) << 1.04 << true << 0.5;
    QTest::newRow("not positive keeps duration") << 1.0 << 1.0 << true << 0.5;
    QTest::newRow("gap beyond max keeps duration") << 1.0 << 5000.0 << true << 0.5;
    // Across a serial change, as after a seek, the stamps do not belong together; a duration of 0
    // lets the new picture follow at once.
    QTest::newRow("serial change") << 1.0 << 1.04 << false << 0.0;
}

void TestPlayerRender::pictureDuration()
{
    QFETCH(double, pts);
    QFETCH(double, nextPts);
    QFETCH(bool, sameSerial);
    QFETCH(double, expected);
    PlayerState st;
    QueuedPicture a, b;
    a.pts = pts;
    a.duration = 0.5;
    a.serial = 1;
    b.pts = nextPts;
    b.serial = sameSerial ? 1 : 2;
    QVERIFY(std::fabs(st.vpDuration(&a, &b) - expected) < 1e-9);
}

void TestPlayerRender::refreshWaitsForDuePicture()
{
    RenderFixture fx;
    for (int i = 0; i < 3; ++i)
        fx.push(i * 0.04);
    fx.refresh(); // the first picture goes up at once
    QCOMPARE(fx.shownPts(), 0.0);
    QCOMPARE(fx.st.lastPosition, qint64(0));
    // The first picture went up at 1000.0 and lasts 40 ms. After 10 ms it must still be on screen;
    // another 30 ms complete its duration and the second one takes over, setting the video clock
    // to its own pts.
    g_now += 0.01;
    const double remaining = fx.refresh(); // not due for another 30 ms
    QCOMPARE(fx.shownPts(), 0.0);
    QVERIFY(std::fabs(remaining - 0.01) < 1e-9 || remaining <= 0.03 + 1e-9);
    g_now += 0.03;
    fx.refresh();
    QCOMPARE(fx.shownPts(), 0.04);
    QCOMPARE(fx.st.videoClock.pts, 0.04);
}

void TestPlayerRender::lateDrop()
{
    RenderFixture fx;
    fx.push(0.0);
    fx.refresh();
    fx.push(0.04);
    fx.push(0.08); // the ring holds three, the one on screen included
    // The external clock runs half a second ahead: the video is late, the first waiting picture goes.
    fx.st.externalClock.set(0.5, fx.st.externalClock.serial);
    g_now += 0.05;
    fx.refresh();
    // One refresh does both: it discards 0.04, which has a successor waiting, and shows 0.08. The
    // discarded picture is counted once.
    QCOMPARE(fx.shownPts(), 0.08);
    QCOMPARE(fx.st.lateDrops.load(), 1);
}

void TestPlayerRender::singleStepPausesAgain()
{
    RenderFixture fx;
    fx.push(0.0);
    fx.refresh();
    fx.st.togglePause();
    fx.push(0.04);
    // Two pictures wait, so that a step that went too far, or a late drop, would have a picture to
    // go to and would show up below.
    fx.push(0.08);
    g_now += 1.0;
    fx.refresh();
    QCOMPARE(fx.shownPts(), 0.0); // paused: nothing moves
    fx.st.stepToNextFrame();
    QCOMPARE(fx.st.paused.load(), 0);
    // Advances in ticks of 10 ms until the picture changes. The limit of 10 ticks keeps a step
    // that never comes from hanging the test; the comparison after the loop then fails.
    for (int i = 0; i < 10 && fx.shownPts() == 0.0; ++i) {
        g_now += 0.01;
        fx.refresh();
    }
    QCOMPARE(fx.shownPts(), 0.04); // exactly one picture, no late drop while stepping
    QCOMPARE(fx.st.lateDrops.load(), 0);
    // The step resumed playback for a single picture and paused again by itself, so the second
    // that passes next changes nothing.
    QCOMPARE(fx.st.paused.load(), 1);
    g_now += 1.0;
    fx.refresh();
    QCOMPARE(fx.shownPts(), 0.04);
}

void TestPlayerRender::oldSerialSkipped()
{
    RenderFixture fx;
    fx.push(0.0);
    fx.refresh();
    fx.st.videoq.put(PacketFifo::flushPacket()); // a seek: serial 2
    // Carries serial 1, from before the flush, while the next push takes the current serial.
    fx.push(0.04, 1);
    fx.push(5.0);
    g_now += 0.04;
    fx.refresh();
    // The picture at 5.0 is shown only 40 ms after the one at 0.0: the serial change makes the gap
    // in the stamps meaningless. The old picture is passed over without counting as a late drop.
    QCOMPARE(fx.shownPts(), 5.0);
    QCOMPARE(fx.st.lateDrops.load(), 0);
}

void TestPlayerRender::pauseInTheStamps_data()
{
    QTest::addColumn<bool>("everyPicture"); // a consumer takes every picture (stitching)
    QTest::addColumn<double>("pause");      // seconds without a picture in the stamps
    QTest::newRow("playback, a lunch break of 90 s") << false << 90.0;
    QTest::newRow("playback, a pause of 5 s") << false << 5.0;
    QTest::newRow("stitching, a lunch break of 90 s") << true << 90.0;
    // Within the clocks' own resync: a master clock left behind would hold back every later picture.
    QTest::newRow("stitching, a pause of 5 s") << true << 5.0;
}

void TestPlayerRender::pauseInTheStamps()
{
    // A recorder that paused leaves its stamps a pause apart. Plain playback keeps the recording's time and
    // shows the still picture for the pause; while every picture goes to the stitching, the pause costs no
    // time: the picture after it, and every later one, follows at the frame rate.
    QFETCH(bool, everyPicture);
    QFETCH(double, pause);
    // The tick puts the time just past the moment a picture is due, so that rounding in the added
    // times cannot decide the result.
    const double frame = 0.04, tick = 1e-6;
    RenderFixture fx;
    fx.st.emitter = m_player;
    m_player->setKeepEveryPicture(everyPicture);
    // Switches the shared player back even when a failing QCOMPARE leaves the function early;
    // otherwise the setting would reach later tests.
    struct Reset {
        VideoPlayer *p;
        ~Reset() { p->setKeepEveryPicture(false); }
    } reset{m_player};
    fx.push(0.0);
    fx.refresh();
    QCOMPARE(fx.shownPts(), 0.0);
    fx.push(pause);
    fx.push(pause + frame);
    g_now += frame + tick;
    fx.refresh();
    if (!everyPicture) {
        QCOMPARE(fx.shownPts(), 0.0);
        // For a pause of 5 s: the time goes from 0.04 to 4.96 and the first picture still stands,
        // then on to 5.00, where the second is due.
        g_now += pause - 2 * frame;
        fx.refresh();
        QCOMPARE(fx.shownPts(), 0.0);
        g_now += frame;
        fx.refresh();
        QCOMPARE(fx.shownPts(), pause);
        return;
    }
    QCOMPARE(fx.shownPts(), pause);
    // Pushed only now, after the ring has moved on by one picture and has room for it.
    fx.push(pause + 2 * frame);
    // After the pause was skipped, every 40 ms must bring exactly one picture: for 5 s, 5.04 and
    // then 5.08.
    for (int k = 1; k <= 2; ++k) {
        g_now += frame;
        fx.refresh();
        QCOMPARE(fx.shownPts(), pause + k * frame);
    }
    QCOMPARE(fx.st.lateDrops.load(), 0);
}

void TestPlayerRender::displayRect_data()
{
    QTest::addColumn<int>("areaW");
    QTest::addColumn<int>("areaH");
    QTest::addColumn<int>("picW");
    QTest::addColumn<int>("picH");
    QTest::addColumn<int>("sarNum");
    QTest::addColumn<int>("sarDen");
    QTest::addColumn<QRect>("expected");
    // 704 × 576 at 2:1 is 2.444 wide: 1280 wide, 1280 / 2.444 = 523.6 → 524 (even), centred.
    QTest::newRow("2:1 sample aspect") << 1280 << 720 << 704 << 576 << 2 << 1 << QRect(0, 98, 1280, 524);
    // A sample aspect of 0/1 means unknown and counts as square pixels. 720 high at 4:3 is 960
    // wide, leaving (1280 - 960) / 2 = 160 on each side.
    QTest::newRow("4:3 in 16:9: pillarbox") << 1280 << 720 << 640 << 480 << 0 << 1 << QRect(160, 0, 960, 720);
    QTest::newRow("16:9 exact") << 1280 << 720 << 1920 << 1080 << 1 << 1 << QRect(0, 0, 1280, 720);
    // The square picture takes the full height of 100. The odd pixel left over halves to 0, so x
    // stays 0.
    QTest::newRow("odd width rounds down to even") << 101 << 100 << 100 << 100 << 1 << 1 << QRect(0, 0, 100, 100);
    QTest::newRow("full height kept when the width fits")
        << 200 << 101 << 100 << 100 << 1 << 1 << QRect(50, 0, 100, 101);
    // The result is never smaller than 1 × 1, even for an area with no size.
    QTest::newRow("empty area") << 0 << 0 << 64 << 48 << 1 << 1 << QRect(0, 0, 1, 1);
}

void TestPlayerRender::displayRect()
{
    QFETCH(int, areaW);
    QFETCH(int, areaH);
    QFETCH(int, picW);
    QFETCH(int, picH);
    QFETCH(int, sarNum);
    QFETCH(int, sarDen);
    QFETCH(QRect, expected);
    const SDL_Rect r = PlayerHelpers::displayRect(0, 0, areaW, areaH, picW, picH, AVRational{sarNum, sarDen});
    QCOMPARE(QRect(r.x, r.y, r.w, r.h), expected);
    // An area that starts elsewhere moves the result by the same offset.
    const SDL_Rect shifted = PlayerHelpers::displayRect(10, 20, areaW, areaH, picW, picH, AVRational{sarNum, sarDen});
    QCOMPARE(QPoint(shifted.x, shifted.y), expected.topLeft() + QPoint(10, 20));
}

void TestPlayerRender::conversionMode_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("mode");
    // Full range decides before the colour space: this row is marked BT.709 too, yet expects the
    // JPEG mode.
    QTest::newRow("full range") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_JPEG) << int(AVCOL_SPC_BT709)
                                << int(SDL_YUV_CONVERSION_JPEG);
    QTest::newRow("BT.709") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_MPEG) << int(AVCOL_SPC_BT709)
                            << int(SDL_YUV_CONVERSION_BT709);
    QTest::newRow("BT.470BG") << int(AV_PIX_FMT_YUYV422) << int(AVCOL_RANGE_MPEG) << int(AVCOL_SPC_BT470BG)
                              << int(SDL_YUV_CONVERSION_BT601);
    QTest::newRow("SMPTE 170M") << int(AV_PIX_FMT_UYVY422) << int(AVCOL_RANGE_MPEG) << int(AVCOL_SPC_SMPTE170M)
                                << int(SDL_YUV_CONVERSION_BT601);
    QTest::newRow("unspecified") << int(AV_PIX_FMT_YUV420P) << int(AVCOL_RANGE_MPEG) << int(AVCOL_SPC_UNSPECIFIED)
                                 << int(SDL_YUV_CONVERSION_AUTOMATIC);
    // The mode applies to YUV formats only, so an RGB picture gets the automatic one whatever its
    // range and space say.
    QTest::newRow("RGB picture") << int(AV_PIX_FMT_RGB24) << int(AVCOL_RANGE_JPEG) << int(AVCOL_SPC_BT709)
                                 << int(SDL_YUV_CONVERSION_AUTOMATIC);
}

void TestPlayerRender::conversionMode()
{
    QFETCH(int, format);
    QFETCH(int, range);
    QFETCH(int, space);
    QFETCH(int, mode);
    // Only the fields are read, so the frame needs no buffers.
    AVFrame *f = av_frame_alloc();
    f->format = format;
    f->color_range = AVColorRange(range);
    f->colorspace = AVColorSpace(space);
    PlayerHelpers::setYuvConversionMode(f);
    QCOMPARE(int(SDL_GetYUVConversionMode()), mode);
    // The conversion mode is global in SDL. Passing null sets it back to automatic, which also
    // leaves it neutral for the tests that draw later.
    PlayerHelpers::setYuvConversionMode(nullptr);
    QCOMPARE(int(SDL_GetYUVConversionMode()), int(SDL_YUV_CONVERSION_AUTOMATIC));
    av_frame_free(&f);
}

void TestPlayerRender::drawUploadsOnceAndRedrawsWhilePaused()
{
    RenderFixture fx;
    fx.st.renderer = m_renderer;
    fx.st.window = m_window;
    fx.st.emitter = m_player;
    QSignalSpy spy(m_player, &VideoPlayer::yuvInfoChanged);
    fx.push(0.0, -1, makeFrame(64, 48, 255, 0, 512));
    fx.refresh();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, qint64(512));
    QCOMPARE(fx.st.width, 320); // read from the window at the first draw
    // 64 × 48 in 320 × 240 fills it: white top half, black bottom half.
    QCOMPARE(qGray(pixelAt(m_renderer, 160, 20)) > 240, true);
    QCOMPARE(qGray(pixelAt(m_renderer, 160, 220)) < 15, true);
    SDL_Texture *texture = fx.st.videoTexture;
    QVERIFY(texture);
    // Paused with a forced refresh: drawn again, no new upload, no new record.
    fx.st.togglePause();
    fx.st.forceRefresh = 1;
    fx.refresh();
    QCOMPARE(spy.count(), 1);
    QVERIFY(fx.st.videoTexture == texture);
    // A renderer rebuilt (a resize) has the picture on screen uploaded again, but it is no new picture: no new
    // record, which stitching would take for a second picture of its place.
    for (QueuedPicture &vp : fx.st.pictq.entries)
        vp.uploaded = false;
    fx.st.forceRefresh = 1;
    fx.refresh();
    QCOMPARE(spy.count(), 1);
    // Only the uploaded marks were cleared while yuvSent stayed set. The mark being back shows
    // that the upload was repeated, and the unchanged count shows that the record was not.
    QVERIFY(fx.st.pictq.peekLast()->uploaded);
    // The next picture of the same size reuses the texture.
    fx.st.togglePause();
    // The halves are swapped against the first picture, so the dark top half shows that the kept
    // texture received new pixels.
    fx.push(0.04, -1, makeFrame(64, 48, 0, 255, 1024));
    g_now += 0.05;
    fx.refresh();
    QCOMPARE(spy.count(), 2);
    QVERIFY(fx.st.videoTexture == texture);
    QCOMPARE(qGray(pixelAt(m_renderer, 160, 20)) < 15, true);
    // A new size makes a new texture.
    fx.push(0.08, -1, makeFrame(32, 24, 255, 255, 1536));
    g_now += 0.05;
    fx.refresh();
    // Stay 0 if the query fails, so the comparison fails as well.
    int w = 0, h = 0;
    SDL_QueryTexture(fx.st.videoTexture, nullptr, nullptr, &w, &h);
    QCOMPARE(QSize(w, h), QSize(32, 24));
    fx.st.videoTexture = nullptr;
    SDL_DestroyTexture(texture == fx.st.videoTexture ? nullptr : fx.st.videoTexture);
}

void TestPlayerRender::bottomUpDrawnFlippedWithoutRecord()
{
    RenderFixture fx;
    fx.st.renderer = m_renderer;
    fx.st.window = m_window;
    fx.st.emitter = m_player;
    QSignalSpy spy(m_player, &VideoPlayer::yuvInfoChanged);
    AVFrame *f = makeFrame(64, 48, 255, 0);
    makeBottomUp(f); // rows now run upwards in memory: the picture's first row is black
    fx.push(0.0, -1, f);
    fx.refresh();
    // An emitter is set, so the missing record is due to the negative strides alone.
    QCOMPARE(spy.count(), 0);
    // push() does not set this mark, so it comes from the drawing.
    QVERIFY(fx.st.pictq.peekLast()->flipVertical);
    // Uploaded in memory order and drawn flipped: the picture's first (black) row is on top.
    QCOMPARE(qGray(pixelAt(m_renderer, 160, 20)) < 15, true);
    QCOMPARE(qGray(pixelAt(m_renderer, 160, 220)) > 240, true);
}

void TestPlayerRender::failedDrawStillUnlocks()
{
    RenderFixture fx;
    fx.st.renderer = m_renderer;
    fx.st.window = m_window;
    LogCapture log;
    AVFrame *f = makeFrame(64, 48, 255, 255);
    // Negating one chroma stride alone gives a mix of signs, which the upload has to refuse before
    // it reads the planes.
    f->linesize[1] = -f->linesize[1];
    fx.push(0.0, -1, f);
    // Paints the window red beforehand. A pixel without red then shows that the draw cleared it to
    // black; the white picture, had it been drawn, would have red as well.
    SDL_SetRenderDrawColor(m_renderer, 255, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    fx.refresh();
    QVERIFY(log.contains(QStringLiteral("Mixed negative and positive linesizes are not supported.")));
    // SDL_TryLockMutex() returns 0 when it gets the lock, which is why it has to be released right
    // after.
    QCOMPARE(SDL_TryLockMutex(fx.st.renderMutex), 0);
    SDL_UnlockMutex(fx.st.renderMutex);
    // Cleared to black before the failed upload: the clear was drawn.
    QCOMPARE(qRed(pixelAt(m_renderer, 160, 120)), 0);
}

void TestPlayerRender::playerWithoutInput()
{
    VideoPlayer player;
    QCOMPARE(player.status(), -1);
    QCOMPARE(player.isPlaying(), -1);
    // Start at 7 so that -1 can only have been written by getPosition().
    int pos = 7, dur = 7;
    player.getPosition(pos, dur);
    QCOMPARE(pos, -1);
    QCOMPARE(dur, -1);
    QCOMPARE(player.seek(1.0), -1);
    QCOMPARE(player.setSpeed(2), -1);
    QCOMPARE(player.waitPictureShown(QStringLiteral("x"), nullptr), -1);
    player.resizeRenderer(100, 100); // before any play: nothing
    player.togglePause();
    player.stepFrame();
    // Without X11 the player cannot draw into a widget: play fails cleanly, saying why.
    LogCapture log;
    player.play(QStringLiteral("/nonexistent.mp4"), 1);
    QCOMPARE(player.status(), -1);
    QVERIFY(!player.currentState());
    QVERIFY(log.contains(QStringLiteral("播放器初始化失败退出!")));
    QVERIFY(log.contains(QStringLiteral(
        "Failed to create window or renderer: the video driver cannot draw into a window of this window system")));
    // Stopping after a failed play is allowed, and the player goes on answering as if nothing had
    // been opened.
    player.stop();
    QCOMPARE(player.setSpeed(3), -1);
}

void TestPlayerRender::positionWithSpeed_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    // The index selects a speed and is not itself the factor: 2 doubles, 4 makes four times, and
    // 5, 6 and 7 divide by 2, 3 and 4. Index 0 leaves the position as it is.
    QTest::newRow("no speed set") << 5 << 0 << 5;
    QTest::newRow("normal") << 5 << 1 << 5;
    QTest::newRow("2x, 5 s filtered") << 5 << 2 << 10;
    QTest::newRow("4x") << 3 << 4 << 12;
    QTest::newRow("1/3, 3 s filtered") << 3 << 6 << 1;
    // Whole seconds are cut, not rounded: 5 / 2 gives 2, and 7 / 4 in the next row gives 1.
    QTest::newRow("1/2, 5 s") << 5 << 5 << 2;
    QTest::newRow("1/4, 7 s") << 7 << 7 << 1;
}

void TestPlayerRender::positionWithSpeed()
{
    QFETCH(int, last);
    QFETCH(int, index);
    QFETCH(int, expected);
    QCOMPARE(VideoPlayer::scaledPosition(last, index), expected);
}

void TestPlayerRender::widgetRelaysEveryRecordOnce()
{
    VideoWidget widget;
    widget.resize(100, 100); // before any play: nothing happens
    QCOMPARE(widget.status(), -1);
    QSignalSpy yuv(&widget, &VideoWidget::yuvInfoChanged);
    QSignalSpy frames(&widget, &VideoWidget::frameInfoChanged);
    QSignalSpy base(&widget, &VideoWidget::videoInfoChanged);
    QSharedPointer<VideoFrameInfo> frameInfo(new VideoFrameInfo);
    frameInfo->frameIndex = 41;
    QSharedPointer<VideoBaseInfo> baseInfo(new VideoBaseInfo);
    baseInfo->codecName = QStringLiteral("H.264");
    // Emitted from another thread, as the player threads do.
    std::thread t([&] {
        const AVFrame *none = nullptr;
        (void)none;
        // A 4 × 4 picture in 4:2:0: 16 luma bytes and 2 × 2 = 4 bytes for each chroma plane, which
        // the strides 4, 2 and 2 match.
        uint8_t y[16] = {}, u[4] = {}, v[4] = {};
        const uint8_t *planes[3] = {y, u, v};
        const int strides[3] = {4, 2, 2};
        widget.player()->updateYuvInfo(planes, strides, 4, 4, 2048);
        emit widget.player()->frameInfoChanged(frameInfo);
        emit widget.player()->videoInfoChanged(baseInfo);
    });
    // Joined before the checks, since the thread uses locals of this function by reference.
    t.join();
    WAIT_COMPARE(yuv.count(), 1);
    WAIT_COMPARE(frames.count(), 1);
    WAIT_COMPARE(base.count(), 1);
    // Runs whatever is still waiting in the event queue, so that a record passed on twice would
    // raise the count checked next.
    QCoreApplication::processEvents();
    QCOMPARE(yuv.count(), 1);
    QCOMPARE(yuv.at(0).at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, qint64(2048));
    // Compares the pointers, so the widget has to pass on the very same record and not a copy.
    QVERIFY(frames.at(0).at(0).value<QSharedPointer<VideoFrameInfo>>() == frameInfo);
    QVERIFY(base.at(0).at(0).value<QSharedPointer<VideoBaseInfo>>() == baseInfo);
}

// The class is declared in a .cpp file, so its moc output has to be included at the end; without
// it the test would not link.
QTEST_MAIN(TestPlayerRender)
#include "tst_playerrender.moc"
