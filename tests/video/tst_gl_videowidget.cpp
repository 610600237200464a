// The player end to end in a real X window (Xvfb, xcb platform): pictures, controls, resizes, failures.
#include "support/logcapture.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/windowsystemclose.h"
#include "video/playerstate.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <cstdio>

class TestGlVideoWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void playsEveryPictureAsTheCliDecodes_data();
    void playsEveryPictureAsTheCliDecodes();
    void everyPictureCarriesItsNumber_data();
    void everyPictureCarriesItsNumber();
    void pauseStepSeekStop();
    void resizeWhilePlaying();
    void windowClosedByTheWindowSystem_data();
    void windowClosedByTheWindowSystem();
    void failedPlayThenGoodPlay();
    void endsOnSigterm();

private:
    bool waitStatus(VideoWidget &w, int status, int timeoutMs = TestWait::kLimitMs);
    QTemporaryDir m_dir;
    QString m_clip;
    QByteArray m_raw; // the CLI's decode of m_clip, yuv420p
};

namespace
{
const int kW = 160;
const int kH = 120;
const int kFrameBytes = kW * kH * 3 / 2;

QByteArray recordBytes(const QSharedPointer<VideoYuvInfo> &r)
{
    QByteArray b(reinterpret_cast<const char *>(r->yData), r->ySize);
    b.append(reinterpret_cast<const char *>(r->uData), r->uSize);
    b.append(reinterpret_cast<const char *>(r->vData), r->vSize);
    return b;
}
} // namespace

void TestGlVideoWidget::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(VideoFixture::h264(m_clip, kW, kH, 6.0));
    m_raw = VideoFixture::rawDecode(m_clip, QStringLiteral("yuv420p"));
    QCOMPARE(m_raw.size(), 150 * kFrameBytes);
}

void TestGlVideoWidget::cleanup()
{
    qunsetenv("SDL_RENDER_DRIVER");
}

bool TestGlVideoWidget::waitStatus(VideoWidget &w, int status, int timeoutMs)
{
    return TestWait::until([&] { return w.status() == status; }, timeoutMs);
}

void TestGlVideoWidget::playsEveryPictureAsTheCliDecodes_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::newRow("renderer SDL picks") << QByteArray();
    QTest::newRow("software renderer") << QByteArray("software");
}

void TestGlVideoWidget::playsEveryPictureAsTheCliDecodes()
{
    QFETCH(QByteArray, driver);
    if (!driver.isEmpty())
        qputenv("SDL_RENDER_DRIVER", driver);
    VideoWidget w;
    w.resize(320, 240);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy yuv(&w, &VideoWidget::yuvInfoChanged);
    QSignalSpy base(&w, &VideoWidget::videoInfoChanged);
    w.play(m_clip);
    QVERIFY(w.player()->currentState());
    if (!driver.isEmpty())
        QCOMPARE(w.player()->rendererName(), QString::fromLatin1(driver));
    qInfo("renderer: %s", qPrintable(w.player()->rendererName()));
    QVERIFY(waitStatus(w, 0));
    WAIT_VERIFY(yuv.count() > 0);
    // Played to the end: the reader met the end and the last picture stays.
    QVERIFY(waitStatus(w, 2));
    // The reader meets the end well before the last picture is shown: wait for that picture, then for
    // anything still on its way.
    WAIT_COMPARE(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, qint64(149 * 512));
    QVERIFY(TestWait::quiet(yuv));
    QCOMPARE(base.count(), 1);
    const auto info = base.at(0).at(0).value<QSharedPointer<VideoBaseInfo>>();
    QCOMPARE(info->width, kW);
    // A loaded machine drops pictures that are late; those that are shown are exact.
    QVERIFY2(yuv.count() >= 20, qPrintable(QString::number(yuv.count())));
    QCOMPARE(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, qint64(149 * 512));
    qint64 lastIndex = -1;
    for (const auto &args : yuv) {
        const auto r = args.at(0).value<QSharedPointer<VideoYuvInfo>>();
        const qint64 index = r->frameIndex;
        QCOMPARE(r->dts, index * 512); // the probe's shape: decode stamps 512 ticks a picture, in order
        QVERIFY(index > lastIndex);
        lastIndex = index;
        QVERIFY(index >= 0 && index < 150);
        QVERIFY2(recordBytes(r) == m_raw.mid(int(index) * kFrameBytes, kFrameBytes),
                 qPrintable(QStringLiteral("picture %1").arg(index)));
    }
    int pos = 0, dur = 0;
    w.getPosition(pos, dur);
    QCOMPARE(dur, 6);
    QCOMPARE(pos, 5); // the last picture at 5.96 s
    w.stop();
    QCOMPARE(w.status(), -1);
}

void TestGlVideoWidget::everyPictureCarriesItsNumber_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("speed"); // the page's speed index; 1 is normal
    for (const RecordingShape &shape : VideoFixture::shapes())
        QTest::newRow(qPrintable(shape.name)) << shape.name << 1;
    QTest::newRow("25 fps B-frames 90 kHz, twice as fast") << "25 fps B-frames 90 kHz" << 2;
}

void TestGlVideoWidget::everyPictureCarriesItsNumber()
{
    // Every picture handed on carries its place in the recording, the number drawn in it: with B-frames
    // too, whose last pictures come without a decode stamp, in any time base, and at another speed.
    QFETCH(QString, shape);
    QFETCH(int, speed);
    const int count = 40;
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).remove(QRegularExpression(QStringLiteral("\\W")));
    const QString clip = m_dir.filePath(QStringLiteral("numbered%1.mp4").arg(tag));
    QVERIFY(VideoFixture::numbered(clip, VideoFixture::shape(shape), count));
    VideoWidget w;
    w.resize(320, 240);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy yuv(&w, &VideoWidget::yuvInfoChanged);
    w.play(clip);
    QVERIFY(waitStatus(w, 0));
    if (speed != 1)
        QCOMPARE(w.setSpeed(speed), 0);
    // The last picture is shown, then nothing more comes.
    WAIT_VERIFY(!yuv.isEmpty() && yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->frameIndex == count - 1);
    QVERIFY(TestWait::quiet(yuv));
    QVERIFY2(yuv.count() >= 10, qPrintable(QString::number(yuv.count())));
    for (const auto &args : yuv) {
        const auto r = args.at(0).value<QSharedPointer<VideoYuvInfo>>();
        const QImage luma(r->yData, r->width, r->height, r->width, QImage::Format_Grayscale8);
        QCOMPARE(r->frameIndex, qint64(VideoFixture::numberOf(luma)));
    }
    w.stop();
}

void TestGlVideoWidget::pauseStepSeekStop()
{
    VideoWidget w;
    w.resize(320, 240);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy yuv(&w, &VideoWidget::yuvInfoChanged);
    w.play(m_clip);
    WAIT_VERIFY(yuv.count() >= 1);
    w.togglePause();
    QCOMPARE(w.isPlaying(), 0);
    QCOMPARE(w.status(), 1);
    QVERIFY(TestWait::quiet(yuv)); // a picture already on its way may still come
    const int atPause = yuv.count();
    QTest::qWait(300);
    QCOMPARE(yuv.count(), atPause); // nothing new while paused
    const qint64 before = yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts;
    w.stepFrame();
    WAIT_COMPARE(yuv.count(), atPause + 1);
    QTest::qWait(300);
    QCOMPARE(yuv.count(), atPause + 1); // exactly one picture, then paused again
    QCOMPARE(w.isPlaying(), 0);
    QCOMPARE(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, before + 512);
    // A seek while paused shows the picture at the key frame and pauses again; a second seek
    // before the reader took the first is dropped.
    PlayerState *st = w.player()->currentState();
    QCOMPARE(w.seek(1.0), 0);
    if (st->seekRequest.load()) {
        QCOMPARE(w.seek(0.2), 0); // still pending: dropped
        QCOMPARE(st->seekPosition, qint64(1000000));
    }
    WAIT_VERIFY(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts == 25 * 512);
    QTest::qWait(300);
    QCOMPARE(w.isPlaying(), 0);
    QCOMPARE(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, qint64(25 * 512));
    w.togglePause();
    QCOMPARE(w.isPlaying(), 1);
    WAIT_VERIFY(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts > 30 * 512);
    QCOMPARE(w.setSpeed(2), 0);
    w.stop();
    QCOMPARE(w.status(), -1);
    QCOMPARE(w.setSpeed(2), -1);
}

void TestGlVideoWidget::resizeWhilePlaying()
{
    VideoWidget w;
    w.resize(320, 240);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy yuv(&w, &VideoWidget::yuvInfoChanged);
    w.play(m_clip);
    WAIT_VERIFY(yuv.count() >= 2);
    for (int i = 0; i < 20; ++i) {
        w.resize(320 + 16 * i, 240 + 8 * (i % 5));
        QTest::qWait(15);
    }
    w.resize(640, 360);
    const int count = yuv.count();
    WAIT_VERIFY(yuv.count() > count + 5);
    QVERIFY(waitStatus(w, 2));
    // The new renderer draws the new size: the picture (4:3) fills the height of the grown widget.
    PlayerState *st = w.player()->currentState();
    QVERIFY(st);
    WAIT_COMPARE(st->width, 640);
    WAIT_COMPARE(st->height, 360);
    w.stop();
}

void TestGlVideoWidget::windowClosedByTheWindowSystem_data()
{
    QTest::addColumn<QString>("state"); // the player's when the window is closed
    QTest::newRow("playing") << QStringLiteral("playing");
    QTest::newRow("paused") << QStringLiteral("paused");
    QTest::newRow("waiting for a consumer without room") << QStringLiteral("waiting");
}

void TestGlVideoWidget::windowClosedByTheWindowSystem()
{
    // The program's shape: the video widget inside a window that the window system closes. Qt destroys the closed
    // window's native windows at once, the video widget's among them, while the widgets live on until the program
    // deletes them; the play ends before its window goes, so that nothing is drawn into a window that is gone.
    QFETCH(QString, state);
    QWidget window;
    auto *w = new VideoWidget;
    (new QVBoxLayout(&window))->addWidget(w);
    window.resize(320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy yuv(w, &VideoWidget::yuvInfoChanged);
    w->play(m_clip);
    WAIT_VERIFY(yuv.count() >= 2);
    if (state == QLatin1String("paused")) {
        w->togglePause();
        QCOMPARE(w->isPlaying(), 0);
    } else if (state == QLatin1String("waiting")) {
        // As stitching holds it: the player waits with the next picture until the consumer has room.
        w->player()->setKeepEveryPicture(true, [] { return false; });
        QVERIFY(TestWait::quiet(yuv));
        QCOMPARE(w->isPlaying(), 1);
    }
    QVERIFY(w->internalWinId());
    QVERIFY(closeFromWindowSystem(&window));
    QCOMPARE(w->internalWinId(), WId(0)); // gone with the closed window, the widget still there
    QVERIFY2(!w->player()->currentState(), "the play outlived the window it draws into");
    QCOMPARE(w->status(), -1);

    // Shown again, the window has native windows anew, and a play draws into the new one.
    w->player()->setKeepEveryPicture(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    yuv.clear();
    w->play(m_clip);
    WAIT_VERIFY(yuv.count() >= 2);
    QCOMPARE(w->status(), 0);
    w->stop();
}

void TestGlVideoWidget::failedPlayThenGoodPlay()
{
    VideoWidget w;
    w.resize(320, 240);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    LogCapture log;
    // No window: the play fails and says so; SDL stays up for the next one.
    w.player()->play(m_clip, 0);
    QVERIFY(log.contains(QStringLiteral("播放器初始化失败退出!")));
    QCOMPARE(w.status(), -1);
    // A file that cannot be opened: a state without input, closed by the next play.
    w.play(m_dir.filePath(QStringLiteral("missing.mp4")));
    QTest::qWait(200);
    QCOMPARE(w.status(), -1);
    int pos = 0, dur = 0;
    w.getPosition(pos, dur);
    QCOMPARE(pos, -1);
    QCOMPARE(dur, -1);
    QSignalSpy yuv(&w, &VideoWidget::yuvInfoChanged);
    w.play(m_clip);
    WAIT_VERIFY(yuv.count() >= 5);
    QCOMPARE(w.status(), 0);
    w.stop();
}

void TestGlVideoWidget::endsOnSigterm()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORBIS_SIGTERM_CHILD"), m_clip);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    QByteArray out;
    TestWait::until([&] {
        child.waitForReadyRead(100);
        out += child.readAll();
        return out.contains("playing");
    });
    QVERIFY2(out.contains("playing"), out.constData());
    ::kill(pid_t(child.processId()), SIGTERM);
    QVERIFY(child.waitForFinished(TestWait::kLimitMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // ended by the signal, as a program should
}

// In the child: play a recording until a signal ends the process.
static int runSigtermChild(int argc, char **argv, const QString &clip)
{
    QApplication app(argc, argv);
    VideoWidget w;
    w.resize(160, 120);
    w.show();
    w.play(clip);
    QTimer::singleShot(300, [] {
        std::printf("playing\n");
        std::fflush(stdout);
    });
    return app.exec();
}

int main(int argc, char **argv)
{
    const QString clip = qEnvironmentVariable("ORBIS_SIGTERM_CHILD");
    if (!clip.isEmpty())
        return runSigtermChild(argc, argv, clip);
    QApplication app(argc, argv);
    TestGlVideoWidget tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gl_videowidget.moc"
