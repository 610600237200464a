// The video page playing real recordings under Xvfb: controls in each state, the slider, the end of
// the recording (with and without a stitching run), the stream panel against ffprobe and the picture on the
// screen, and a destructor that leaves no thread behind. Surveys stitched through the page: tst_gl_videostitching.
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/videofixture.h"
#include "support/testwait.h"
#include "support/xscreen.h"
#include "video/playerhelpers.h"
#include "video/showvideoinfowidget.h"
#include "video/showvideowidget.h"
#include "video/videopagerules.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceIcon(const char *name)
{
    return iconImage(QIcon(QStringLiteral(":/images/Resources/png/") + QLatin1String(name)));
}

qint64 frameIndexOf(const QList<QVariant> &args)
{
    return args.at(0).value<QSharedPointer<VideoYuvInfo>>()->frameIndex;
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

QString ffprobeValue(const QString &path, const QString &entry)
{
    const QString out = VideoFixture::probe(path, entry);
    const QString key = entry.section(QLatin1Char('='), 1) + QLatin1Char('=');
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    return QString();
}

} // namespace

class TestGlShowVideoWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void controlsThroughPlayPauseStepStop();
    void stopsAtTheEndOfTheRecording_data();
    void stopsAtTheEndOfTheRecording();
    void stitchingRunEndsWithTheRecording();
    void sliderClickSeeksDragDoesNot();
    void panelAgreesWithFfprobe();
    void lastPictureOfEachShape_data();
    void lastPictureOfEachShape();
    void frameNumberAfterSeekingBack_data();
    void frameNumberAfterSeekingBack();
    void panelNamesThePictureOnScreen_data();
    void panelNamesThePictureOnScreen();
    void sameFileAgainAfterItEnded();
    void destroyedWhilePlayingLeavesNoThread();

private:
    QWidget *w(ShowVideoWidget &page, const char *name) { return page.findChild<QWidget *>(QLatin1String(name)); }
    QTemporaryDir m_dir;
    QString m_clip; // 2.6 s with a depth file beside it
};

void TestGlShowVideoWidget::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_clip = m_dir.filePath(QStringLiteral("hole1.mp4"));
    QVERIFY(VideoFixture::h264(m_clip, 160, 120, 2.6));
    QVector<DepthFrameInfo> records(65);
    for (int i = 0; i < records.size(); ++i)
        records[i].nIndex = i;
    QVERIFY(
        ProbeFileWriter::writeQsv(m_dir.filePath(QStringLiteral("hole1.qsv")), ProbeFileWriter::qsvHeader(), records));
}

void TestGlShowVideoWidget::controlsThroughPlayPauseStepStop()
{
    ShowVideoWidget page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *play = page.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    page.openVideoFile(m_clip);
    WAIT_COMPARE(video->status(), 0);
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_pause_ali.png"));
    for (const char *name : {"btnPlay", "btnStop", "horizontalSlider", "btnStepPlay", "btnSplitSetup"})
        QVERIFY2(w(page, name)->isEnabled(), name);
    QVERIFY(!w(page, "btnStartSpliting")->isEnabled());
    QVERIFY(!w(page, "cBoxSpeed")->isEnabled());
    WAIT_VERIFY(yuv.count() >= 1);

    QTest::mouseClick(play, Qt::LeftButton); // pause
    QCOMPARE(video->isPlaying(), 0);
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QVERIFY(TestWait::quiet(yuv)); // a picture already on its way may still come
    const int atPause = yuv.count();
    page.on_btnStepPlay_clicked();
    WAIT_COMPARE(yuv.count(), atPause + 1);
    QCOMPARE(video->isPlaying(), 0);
    QTest::mouseClick(play, Qt::LeftButton); // resume
    QCOMPARE(video->isPlaying(), 1);
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_pause_ali.png"));

    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStop")), Qt::LeftButton);
    QCOMPARE(video->status(), -1);
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QVERIFY(!w(page, "btnSplitSetup")->isEnabled());
    QVERIFY(!page.isDepthFileFound());
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCurrTime"))->text(), QStringLiteral("00:00:00"));
    QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("cBoxSpeed"))->currentIndex(), 0);
    // Play again from stopped: the button opens the same file anew.
    QTest::mouseClick(play, Qt::LeftButton);
    WAIT_COMPARE(video->status(), 0);
    QVERIFY(w(page, "btnSplitSetup")->isEnabled());
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::stopsAtTheEndOfTheRecording_data()
{
    QTest::addColumn<RecordingShape>("shape");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("duration"); // the stop time shown while it plays
    // The last picture lies a frame before the end, never on a whole second; in every shape recorders write.
    for (const RecordingShape &shape : VideoFixture::shapes()) {
        QTest::newRow(qPrintable(shape.name + QStringLiteral(", 3 s"))) << shape << 3.0 << "00:00:03";
        QTest::newRow(qPrintable(shape.name + QStringLiteral(", 2.6 s"))) << shape << 2.6 << "00:00:02";
    }
}

void TestGlShowVideoWidget::stopsAtTheEndOfTheRecording()
{
    // The page stops by itself once the last picture is shown, and only then: as the stop button does.
    QFETCH(RecordingShape, shape);
    QFETCH(double, seconds);
    QFETCH(QString, duration);
    const QString clip = m_dir.filePath(QStringLiteral("end%1.mp4").arg(seconds));
    QVERIFY(VideoFixture::h264(clip, shape, 160, 120, seconds));
    const int pictures = int(std::lround(seconds * shape.fps));
    ShowVideoWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *play = page.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    // The row's waits share one limit: a row whose end never comes fails alone, within it, and the rows
    // after it still run within the time the whole test has.
    const QDeadlineTimer row(TestWait::kLimitMs);
    auto left = [&row] { return int(std::max<qint64>(0, row.remainingTime())); };
    page.openVideoFile(clip);
    QTRY_COMPARE_WITH_TIMEOUT(video->status(), 0, left());
    QTRY_COMPARE_WITH_TIMEOUT(page.findChild<QLabel *>(QStringLiteral("labelStopTime"))->text(), duration, left());
    QTRY_COMPARE_WITH_TIMEOUT(video->status(), -1, left());
    // The last picture was shown (pictures on time may be skipped on a busy machine, never the last): its
    // place, by its presentation stamp (a decode stamp runs ahead of it with B-frames, and the last pictures
    // have none).
    QTRY_VERIFY_WITH_TIMEOUT(!yuv.isEmpty() && frameIndexOf(yuv.last()) == pictures - 1, left());
    QVERIFY(!w(page, "btnSplitSetup")->isEnabled());
    QVERIFY(!w(page, "btnStartSpliting")->isEnabled());
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCurrTime"))->text(), QStringLiteral("00:00:00"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelStopTime"))->text(), QStringLiteral("00:00:00"));
    // Play from the end starts the recording again.
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(video->status(), 0, left());
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::stitchingRunEndsWithTheRecording()
{
    // Stitching while the recording plays to its end: the run ends as a stop ends it, its survey whole and
    // its end said.
    RingFrameRenderer ring;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK06.mp4"));
    QVERIFY(VideoFixture::h264(clip, 896, 512, 3.0));
    QVector<int> counters; // one record a picture, 9 pulses apart
    for (int k = 0; k < 75; ++k)
        counters << 3000 + 9 * k;
    QVERIFY(ring.writeDepthFile(dir.filePath(QStringLiteral("ZK06.qsv")), counters));
    ShowVideoWidget page;
    page.resize(1600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *split = page.findChild<ShowSplitWidget *>();
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    page.openVideoFile(clip);
    WAIT_VERIFY(yuv.count() >= 2);
    QTimer::singleShot(0, page.findChild<SplitSetupDlg *>(), &QDialog::accept);
    page.on_btnSplitSetup_clicked(); // pauses, and steps two pictures into the stitching page
    QVERIFY(page.isStitchReady());
    // The second step has shown its picture and paused again before the user presses play.
    WAIT_COMPARE(video->isPlaying(), 0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnPlay")), Qt::LeftButton);
    WAIT_COMPARE(video->status(), -1);
    QVERIFY(!split->isVisible());
    WAIT_VERIFY(!split->lastRunMessage().isEmpty());
    QVERIFY(!split->engine()->isRunning());
    const QString survey = dir.filePath(QStringLiteral("ZK06.qsi"));
    QVERIFY2(split->lastRunMessage().contains(QDir::toNativeSeparators(survey)), qPrintable(split->lastRunMessage()));
    const LYNXheader h = ProbeFileWriter::readHeader(survey);
    QCOMPARE(QByteArray(h.version), QByteArray("qsi Ver20.06"));
    QVERIFY(h.rows >= 20);
    QCOMPARE(QFileInfo(survey).size(), 512 + qint64(h.rows) * h.width * 2);
    QVERIFY(h.total_pulses > counters.first());
}

void TestGlShowVideoWidget::sliderClickSeeksDragDoesNot()
{
    ShowVideoWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *slider = page.findChild<QSlider *>();
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    page.openVideoFile(m_clip);
    WAIT_COMPARE(slider->maximum(), 2);
    WAIT_VERIFY(yuv.count() >= 2);
    page.on_btnPlay_clicked(); // pause, so the picture after the seek stays
    QVERIFY(TestWait::quiet(yuv));
    // Dragging the handle moves it without seeking.
    const int before = yuv.count();
    page.on_horizontalSlider_actionTriggered(QAbstractSlider::SliderMove);
    QTest::qWait(300);
    QCOMPARE(yuv.count(), before);
    // A click on the groove at its middle seeks to half the duration (1 s, a key frame).
    const QPoint middle(slider->width() / 2, slider->height() / 2);
    QCursor::setPos(slider->mapToGlobal(middle));
    WAIT_COMPARE(slider->mapFromGlobal(QCursor::pos()), middle);
    QTest::mouseClick(slider, Qt::LeftButton, {}, middle);
    WAIT_VERIFY(yuv.count() > before);
    QCOMPARE(yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>()->dts, qint64(25 * 512));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCurrTime"))->text(), QStringLiteral("00:00:01"));
    QVERIFY(!page.findChild<QComboBox *>(QStringLiteral("cBoxSpeed"))->isEnabled());
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::panelAgreesWithFfprobe()
{
    ShowVideoWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    QSignalSpy base(video, &VideoWidget::videoInfoChanged);
    page.openVideoFile(m_clip);
    WAIT_COMPARE(base.count(), 1);
    auto label = [&](const char *name) { return page.findChild<QLabel *>(QLatin1String(name))->text(); };
    QCOMPARE(label("labelInFormat"), ffprobeValue(m_clip, QStringLiteral("format=format_long_name")));
    QCOMPARE(label("labelCodec"), ffprobeValue(m_clip, QStringLiteral("stream=codec_long_name")));
    const qint64 bitRate = ffprobeValue(m_clip, QStringLiteral("format=bit_rate")).toLongLong();
    QVERIFY(bitRate > 0);
    QCOMPARE(label("labelBitrate"), QString::asprintf("%5.2fkbps", bitRate / 1000.0));
    // The demuxer's extensions as the CLI lists them.
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-h", "demuxer=mov"});
    QVERIFY(ff.waitForFinished(30000));
    const QString help = QString::fromUtf8(ff.readAllStandardOutput());
    const QString line = help.section(QStringLiteral("Common extensions: "), 1).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(label("labelInExt") + QLatin1Char('.'), line);
    QCOMPARE(label("labelVideoSize"), QStringLiteral("160 x 120"));
    QCOMPARE(label("labelInType"), QStringLiteral("file"));
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::lastPictureOfEachShape_data()
{
    VideoFixture::addShapeRows();
}

void TestGlShowVideoWidget::lastPictureOfEachShape()
{
    // The panel's last picture is the recording's own, whatever its rate, so that the stitching set-up takes a
    // depth file of a record a picture and refuses one a sixth short (what a 30 fps recording counted at 25 a
    // second would let pass).
    QFETCH(RecordingShape, shape);
    const int pictures = 60;
    const QString clip = m_dir.filePath(QStringLiteral("last-picture.mp4"));
    QVERIFY(VideoFixture::numbered(clip, shape, pictures));
    ShowVideoWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    QSignalSpy base(video, &VideoWidget::videoInfoChanged);
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    page.openVideoFile(clip);
    WAIT_VERIFY(base.count() >= 1 && yuv.count() >= 1);
    qint64 first = -1, last = -1;
    page.findChild<ShowVideoInfoWidget *>()->getFrameIndex(first, last);
    QCOMPARE(first, qint64(0));
    QCOMPARE(last, qint64(pictures - 1));
    QVERIFY(VideoPageRules::framesMatch(pictures, first, last));
    QVERIFY(!VideoPageRules::framesMatch(pictures * 5 / 6, first, last));
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::frameNumberAfterSeekingBack_data()
{
    VideoFixture::addShapeRows();
}

void TestGlShowVideoWidget::frameNumberAfterSeekingBack()
{
    QFETCH(RecordingShape, shape);
    const QString clip = m_dir.filePath(QStringLiteral("seek-back.mp4"));
    // Long enough that a busy machine, which may show the page's number seconds late, pauses well before the end.
    QVERIFY(VideoFixture::h264(clip, shape, 160, 120, 8.0));
    ShowVideoWidget page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *number = page.findChild<QLabel *>(QStringLiteral("labelFrameIndex"));
    auto *pts = page.findChild<QLabel *>(QStringLiteral("labelFramePTS"));
    QSignalSpy frames(video, &VideoWidget::frameInfoChanged);
    page.openVideoFile(clip);
    QTRY_VERIFY_WITH_TIMEOUT(number->text().toInt() >= 40, 30000);
    page.on_btnPlay_clicked(); // pause
    // Back to 1.04 s: decoding starts again at the key frame before it (every 25 pictures).
    const int before = frames.count();
    QCOMPARE(video->seek(1.04), 0);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(number->text().toInt() < 40, 30000);
    // The number is the picture's own, its stamp in the track's ticks at the recording's rate (not a count
    // of the pictures decoded since opening).
    const qint64 ticksPerPicture = shape.ticksPerSecond() / shape.fps;
    QCOMPARE(number->text().toLongLong(), (pts->text().toLongLong() + ticksPerPicture / 2) / ticksPerPicture);
    QVERIFY(number->text().toInt() >= 25);
    // The stream order too, without B-frames, is the same place, not a count of pictures decoded.
    if (!shape.bFrames)
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelPacketIdx"))->text(), number->text());
    page.grab().save(QDir::temp().filePath(QStringLiteral("orbis-frame-number.png")));
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::panelNamesThePictureOnScreen_data()
{
    VideoFixture::addShapeRows();
}

void TestGlShowVideoWidget::panelNamesThePictureOnScreen()
{
    // Paused and stepped picture by picture, the frame panel names the picture on the screen, not one of those
    // decoded ahead of it.
    QFETCH(RecordingShape, shape);
    QString tag = shape.name;
    const QString clip =
        m_dir.filePath(QStringLiteral("panel-%1.mp4").arg(tag.remove(QRegularExpression(QStringLiteral("\\W")))));
    QVERIFY(VideoFixture::numbered(clip, shape, 150));
    ShowVideoWidget page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto label = [&](const char *name) { return page.findChild<QLabel *>(QLatin1String(name))->text(); };
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    QSignalSpy frames(video, &VideoWidget::frameInfoChanged);
    page.openVideoFile(clip);
    WAIT_VERIFY(yuv.count() >= 10);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnPlay")), Qt::LeftButton); // pause
    QCOMPARE(video->isPlaying(), 0);
    QVERIFY(TestWait::quiet({&yuv, &frames}));
    // The picture on screen is the one last handed on for display; its number is drawn in it.
    auto shownNumber = [&] {
        const auto r = yuv.last().at(0).value<QSharedPointer<VideoYuvInfo>>();
        return VideoFixture::numberOf(QImage(r->yData, r->width, r->height, r->width, QImage::Format_Grayscale8));
    };
    // The picture the X server shows in the player's window.
    auto screenNumber = [&] {
        const QImage screen = XScreen::grabScreen();
        const QRect place(video->mapToGlobal(QPoint(0, 0)), video->size());
        const SDL_Rect r = PlayerHelpers::displayRect(0, 0, place.width(), place.height(), 192, 96, AVRational{1, 1});
        return VideoFixture::numberOf(screen.copy(place.x() + r.x, place.y() + r.y, r.w, r.h));
    };
    for (int step = 0; step < 6; ++step) {
        if (step > 0) {
            const int before = yuv.count();
            QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStepPlay")), Qt::LeftButton);
            WAIT_VERIFY(yuv.count() > before);
            QVERIFY(TestWait::quiet({&yuv, &frames}));
        }
        const int n = shownNumber();
        QVERIFY(n >= 0);
        WAIT_COMPARE(screenNumber(), n);
        const QString where = QStringLiteral("step %1: picture %2 shown, panel says %3 / %4 / %5")
                                  .arg(step)
                                  .arg(n)
                                  .arg(label("labelFrameIndex"), label("labelFramePTS"), label("labelDispTime"));
        QVERIFY2(label("labelFrameIndex") == QString::number(n), qPrintable(where));
        // Stamps count from the first picture (with B-frames and an edit list the first is at 0 too), rounded
        // to the track's ticks.
        const qint64 pts = label("labelFramePTS").toLongLong();
        QVERIFY2(qAbs(double(pts) - double(n) * shape.ticksPerSecond() / shape.fps) <= 1.0, qPrintable(where));
        QVERIFY2(label("labelDispTime").endsWith(QLatin1Char('s')) &&
                     qAbs(label("labelDispTime").chopped(1).toDouble() - double(n) / shape.fps) < 0.0015,
                 qPrintable(where));
    }
    // As the X server shows it: the player draws into its own native window, which a widget grab does not see.
    XScreen::grabScreen()
        .copy(QRect(page.mapToGlobal(QPoint(0, 0)), page.size()))
        .save(QDir::temp().filePath(QStringLiteral("orbis-video-page-paused.png")));
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::sameFileAgainAfterItEnded()
{
    ShowVideoWidget page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    page.openVideoFile(m_clip);
    WAIT_COMPARE(video->status(), 0);
    {
        // Chosen again while it plays: it plays on.
        LogCapture log;
        page.openVideoFile(m_clip);
        QVERIFY(!log.contains(QStringLiteral("停止视频播放器!")));
        QCOMPARE(video->status(), 0);
    }
    // The recording ends; the user goes to another page and comes back: play is off.
    WAIT_COMPARE(video->status(), -1);
    page.hide();
    page.show();
    QVERIFY(!w(page, "btnPlay")->isEnabled());
    // Choosing the same recording plays it again.
    page.openVideoFile(m_clip);
    WAIT_COMPARE(video->status(), 0);
    QVERIFY(w(page, "btnPlay")->isEnabled());
    QVERIFY(w(page, "btnSplitSetup")->isEnabled());
    page.on_btnStop_clicked();
}

void TestGlShowVideoWidget::destroyedWhilePlayingLeavesNoThread()
{
    const int threadsBefore = threadCount();
    {
        auto *page = new ShowVideoWidget;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QSignalSpy yuv(page->findChild<VideoWidget *>(), &VideoWidget::yuvInfoChanged);
        page->openVideoFile(m_clip);
        WAIT_VERIFY(yuv.count() >= 2);
        QVERIFY(threadCount() > threadsBefore + 2); // read, render and decoder threads run
        delete page;
    }
    WAIT_COMPARE(threadCount(), threadsBefore);
}

QTEST_MAIN(TestGlShowVideoWidget)
#include "tst_gl_showvideowidget.moc"
