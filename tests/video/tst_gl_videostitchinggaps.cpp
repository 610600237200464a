// A recording's gaps and the crew's pauses on the video page, under Xvfb: a recorder that paused (over a lunch
// break too) or dropped pictures, stamps on a place another picture took, and stitching paused and started
// again behind the survey or ahead of it, with the window system's clicks. Each survey is judged by its rows
// against the wall of their depths.
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "support/depthrecordingshapes.h"
#include "support/pinholerecording.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/stitchedsurvey.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/windowsysteminput.h"
#include "video/showvideowidget.h"
#include "video/videowidget.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdlib>

using namespace StitchedSurveys;

namespace
{

// The video page's controls a crew stitches with.
struct Controls {
    explicit Controls(ShowVideoWidget &page)
        : video(page.findChild<VideoWidget *>()), split(page.findChild<ShowSplitWidget *>()),
          start(page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting"))),
          play(page.findChild<QPushButton *>(QStringLiteral("btnPlay"))), engine(split->engine())
    {
    }
    VideoWidget *video;
    ShowSplitWidget *split;
    QPushButton *start, *play;
    ImageSplit *engine;
};

void click(QWidget *widget)
{
    queueClickFromWindowSystem(widget, widget->rect().center());
}

} // namespace

class TestGlVideoStitchingGaps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stitchingThroughGapsInTheRecording_data();
    void stitchingThroughGapsInTheRecording();
    void stampsOnATakenPlaceAreSaid();
    void resumedBehindTheSurveyIsAPullBack();
    void resumedAheadSaysTheStretchSkipped();
    void ringCameraPauseFilledWithTheWallNotFilmed();
    void depthFileStartingApartFromTheVideo_data();
    void depthFileStartingApartFromTheVideo();
    void eachDepthFileShapeStitchedAndSaid_data();
    void eachDepthFileShapeStitchedAndSaid();

private:
    // The page as a crew sees it, the video page's buttons in their places.
    static void showPage(ShowVideoWidget &page);
    // 启动拼接 and play, with the window system's clicks, to the picture of place `to` or later, then 暂停拼接: the
    // player stopped and every picture it sent come.
    static void stitchThenPause(const Controls &on, QSignalSpy &yuv, int to);
};

void TestGlVideoStitchingGaps::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestGlVideoStitchingGaps::showPage(ShowVideoWidget &page)
{
    page.resize(1600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

void TestGlVideoStitchingGaps::stitchThenPause(const Controls &on, QSignalSpy &yuv, int to)
{
    click(on.start);
    WAIT_COMPARE(on.start->text(), QStringLiteral("暂停拼接"));
    click(on.play);
    WAIT_VERIFY(!yuv.isEmpty() && placeOf(yuv.last()) >= to);
    click(on.start);
    WAIT_COMPARE(on.start->text(), QStringLiteral("启动拼接"));
    WAIT_COMPARE(on.video->isPlaying(), 0);
    QVERIFY(TestWait::quiet(yuv));
}

void TestGlVideoStitchingGaps::stitchingThroughGapsInTheRecording_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("pause");         // places without a picture after the 60th picture
    QTest::addColumn<int>("dropped");       // places without a picture after the 120th
    QTest::addColumn<bool>("stillInPause"); // the probe stands still through the pause, else it moves a pace a place
    QTest::newRow("25 fps B-frames 1 ms, a pause of 5 s and 10 dropped")
        << "25 fps B-frames 1 ms" << 125 << 10 << false;
    QTest::newRow("25 fps 1/12800, a pause of 5 s") << "25 fps 1/12800" << 125 << 0 << false;
    QTest::newRow("25 fps B-frames 1/12800, 10 dropped") << "25 fps B-frames 1/12800" << 0 << 10 << false;
    QTest::newRow("30 fps 1/15360, 10 dropped") << "30 fps 1/15360" << 0 << 10 << false;
    QTest::newRow("30 fps B-frames 90 kHz, a pause of 5 s and 10 dropped")
        << "30 fps B-frames 90 kHz" << 150 << 10 << false;
    // A lunch break: a pace a place no more, so the travel says nothing of the places; and longer than any
    // wait of the test for the next picture.
    QTest::newRow("25 fps 1/12800, a pause of 90 s, the probe still") << "25 fps 1/12800" << 2250 << 0 << true;
}

void TestGlVideoStitchingGaps::stitchingThroughGapsInTheRecording()
{
    // A recorder that paused, or dropped pictures, leaves places without a picture in its stamps, while the
    // depth file keeps a record for every place. Stitched to the end, the survey reaches the last picture,
    // every row shows the wall of its own depth (the wall no picture showed is black), the end says how many
    // pictures the recording lacks, and the pause costs no time.
    QFETCH(QString, shape);
    QFETCH(int, pause);
    QFETCH(int, dropped);
    QFETCH(bool, stillInPause);
    const RecordingShape recording = VideoFixture::shape(shape);
    WallRecording wall;
    QVERIFY(wall.scale.ok);
    const double rowsPerPulse = wall.scale.rowsPerPulse;
    const int H = wall.scale.H, pace = wall.scale.pace;
    const int pictures = 160, pauseAfter = 60;
    QVector<RecordingGap> gaps;
    if (pause > 0)
        gaps << RecordingGap{pauseAfter, pause};
    if (dropped > 0)
        gaps << RecordingGap{120, dropped};
    const QVector<int> places = VideoFixture::placesOf(pictures, gaps);
    // A record for every place, each half a strip on (every picture is stitched), but for the places of the
    // pause while the probe stands still.
    QVector<int> &counters = wall.counters;
    counters = {3000};
    for (int p = 1; p <= places.last(); ++p) {
        const bool standing = stillInPause && p > places[pauseAfter - 1] && p <= places[pauseAfter];
        counters << counters.last() + (standing ? 0 : pace);
    }
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK08.mp4"));
    QVERIFY(wall.encode(clip, recording, pictures, gaps));
    // The stamps have the gaps: as many pictures as drawn, over the span of every place.
    const QVector<qint64> stamps = VideoFixture::framePts(clip);
    QCOMPARE(stamps.size(), pictures);
    QCOMPARE(stamps.last() - stamps.first(), qint64(places.last()) * recording.ticksPerSecond() / recording.fps);
    QVERIFY(wall.writeDepthFile(dir.filePath(QStringLiteral("ZK08.qsv"))));

    ShowVideoWidget page;
    showPage(page);
    const QString path = dir.filePath(QStringLiteral("ZK08.qsi"));
    // Every picture follows the one before within the wait limit, the one after the pause too.
    const StitchedSurvey survey(stitchToTheEnd(page, clip, path));
    QVERIFY2(survey.fault().isEmpty(), qPrintable(survey.fault()));
    // The survey reaches the last picture, from the first.
    QCOMPARE(survey.counter(0), counters.first());
    QCOMPARE(survey.h.total_pulses, wall.scale.lastRowCounter(counters.last()));
    QVERIFY2(survey.fallingDepth().isEmpty(), qPrintable(survey.fallingDepth()));
    const QString offItsWall = wall.rowOffItsWall(survey);
    QVERIFY2(offItsWall.isEmpty(), qPrintable(offItsWall));
    // The wall of every place without a picture that the probe passed is black (less what the strips beside
    // it show); a probe standing still passed none.
    const int passed = (stillInPause ? 0 : pause) + dropped;
    const int unfilmed = (pause > 0 && !stillInPause ? 1 : 0) + (dropped > 0 ? 1 : 0);
    const int blackRows = survey.blackRows();
    QVERIFY2(blackRows >= passed * pace * rowsPerPulse * 0.5 - unfilmed * H, qPrintable(QString::number(blackRows)));
    if (unfilmed == 0)
        QCOMPARE(blackRows, 0);
    // The end says the pictures the recording lacks, and the wall never filmed, apart.
    auto *split = page.findChild<ShowSplitWidget *>();
    const QString said = split->lastRunMessage();
    QVERIFY2(said.startsWith(QStringLiteral("拼接图像已写入文件：%1\n").arg(QDir::toNativeSeparators(path))),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("录像本身丢失 %1 帧：时间戳中有 %1 个位置没有画面").arg(pause + dropped)),
             qPrintable(said));
    QVERIFY2(unfilmed > 0 ? said.contains(QStringLiteral("%1 处共约").arg(unfilmed))
                          : !said.contains(QStringLiteral("处共约")),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("深度记录有误")) && !said.contains(QStringLiteral("未拼接")),
             qPrintable(said));
    qInfo("%d rows, %d of them black", survey.h.rows, blackRows);
}

void TestGlVideoStitchingGaps::stampsOnATakenPlaceAreSaid()
{
    // From picture 100 of 200 on, every picture is stamped one tick after the one before (a recorder whose
    // time step wrapped): all of them fall on place 99, which picture 99 took. Their depth is unknown: the
    // survey ends at picture 99, and the end says how many pictures were left out, and from which place.
    WallRecording wall;
    QVERIFY(wall.scale.ok);
    const int pictures = 200, from = 100;
    wall.moveEvenly(pictures, 6000, wall.scale.pace);
    const QVector<int> &counters = wall.counters;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK11.mp4"));
    const RecordingShape recording = VideoFixture::shape(QStringLiteral("25 fps 1/12800"));
    QVERIFY(VideoFixture::encodeYuv420Crowded(
        clip, recording, 896, 512, pictures, [&](int k) { return wall.pictureAt(k); }, from));
    const QVector<qint64> stamps = VideoFixture::framePts(clip);
    QCOMPARE(stamps.size(), pictures);
    QCOMPARE(stamps.at(from) - stamps.at(from - 1), qint64(1));
    QCOMPARE(stamps.last() - stamps.at(from - 1), qint64(pictures - from));
    QVERIFY(wall.writeDepthFile(dir.filePath(QStringLiteral("ZK11.qsv"))));

    ShowVideoWidget page;
    showPage(page);
    const QString path = dir.filePath(QStringLiteral("ZK11.qsi"));
    const StitchedSurvey survey(stitchToTheEnd(page, clip, path));
    QVERIFY2(survey.fault().isEmpty(), qPrintable(survey.fault()));
    QCOMPARE(survey.h.total_pulses, wall.scale.lastRowCounter(counters.at(from - 1)));
    QVERIFY2(survey.fallingDepth().isEmpty(), qPrintable(survey.fallingDepth()));
    QCOMPARE(survey.blackRows(), 0);
    const QString offItsWall = wall.rowOffItsWall(survey, false);
    QVERIFY2(offItsWall.isEmpty(), qPrintable(offItsWall));
    QCOMPARE(page.findChild<ShowSplitWidget *>()->lastRunMessage(),
             QStringLiteral("拼接图像已写入文件：%1\n有 %2 帧的时间戳落在前面画面已占的位置上（帧序号 %3 起），"
                            "无法确定其深度，未拼接。")
                 .arg(QDir::toNativeSeparators(path))
                 .arg(pictures - from)
                 .arg(from - 1));
}

void TestGlVideoStitchingGaps::resumedBehindTheSurveyIsAPullBack()
{
    // Stitching paused, the groove clicked back, stitching started again and the recording played to its
    // end, all with the window system's clicks: the survey is rewound to the wall filmed again, as after a
    // click back while stitching, never continued with depths running backwards.
    WallRecording wall;
    QVERIFY(wall.scale.ok);
    const int H = wall.scale.H, pace = wall.scale.pace;
    const int pictures = 200; // 8 s
    wall.moveEvenly(pictures, 5000, pace / 2);
    const QVector<int> &counters = wall.counters;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK09.mp4"));
    QVERIFY(wall.encode(clip, VideoFixture::shape(QStringLiteral("25 fps 1/12800")), pictures));
    QVERIFY(wall.writeDepthFile(dir.filePath(QStringLiteral("ZK09.qsv"))));

    ShowVideoWidget page;
    showPage(page);
    const Controls on(page);
    auto *slider = page.findChild<QSlider *>();
    QSignalSpy yuv(on.video, &VideoWidget::yuvInfoChanged);
    QSignalSpy shown(on.engine, &ImageSplit::produceSplitImage);
    QVERIFY(setUpAtTheStart(page, clip));
    // Stitched to about 5 s, then paused.
    stitchThenPause(on, yuv, 125);
    if (QTest::currentTestFailed())
        return;
    WAIT_VERIFY(on.engine->queuedFrames() == 0);
    const int stitchedTo = placeOf(yuv.last());
    // The groove clicked at 2 s: the player shows the key frame there (picture 50), previewed.
    WAIT_COMPARE(slider->maximum(), 8);
    const QRect r = slider->rect();
    const QPoint at(r.left() + int((r.width()) * 2.3 / 8.0), r.center().y());
    QCursor::setPos(slider->mapToGlobal(at));
    WAIT_COMPARE(slider->mapFromGlobal(QCursor::pos()), at);
    int before = yuv.count();
    queueClickFromWindowSystem(slider, at);
    WAIT_VERIFY(yuv.count() > before && placeOf(yuv.last()) <= 60);
    QVERIFY(TestWait::quiet(yuv));
    WAIT_VERIFY(on.engine->queuedFrames() == 0);
    QVERIFY(TestWait::quiet(shown));
    // Stitching again from there, played to the end.
    click(on.start);
    WAIT_COMPARE(on.start->text(), QStringLiteral("暂停拼接"));
    click(on.play);
    WAIT_VERIFY(on.video->status() == -1);
    WAIT_VERIFY(!on.split->lastRunMessage().isEmpty());
    const QString path = dir.filePath(QStringLiteral("ZK09.qsi"));
    QCOMPARE(on.split->lastRunMessage(), QStringLiteral("拼接图像已写入文件：%1").arg(QDir::toNativeSeparators(path)));
    const StitchedSurvey survey = StitchedSurvey::read(path);
    QVERIFY2(survey.fault().isEmpty(), qPrintable(survey.fault()));
    // The depths on disk never fall, every row is the wall of its depth, and the wall is there once: the
    // survey holds the rows of the wall from the first picture to the last, not those filmed twice again.
    QVERIFY2(survey.fallingDepth().isEmpty(), qPrintable(survey.fallingDepth()));
    const QString offItsWall = wall.rowOffItsWall(survey, false);
    QVERIFY2(offItsWall.isEmpty(), qPrintable(offItsWall));
    QVERIFY(survey.h.total_pulses > counters.last() - pace);
    // As many rows as the same recording stitched without a stop: the wall filmed again is written again,
    // not added.
    ShowVideoWidget once;
    showPage(once);
    const StitchedSurvey straight(stitchToTheEnd(once, clip, dir.filePath(QStringLiteral("ZK09-001.qsi"))));
    QVERIFY2(straight.fault().isEmpty(), qPrintable(straight.fault()));
    QVERIFY2(std::abs(survey.h.rows - straight.h.rows) <= H,
             qPrintable(QStringLiteral("%1 rows, %2 stitched without a stop (stitched to picture %3 before the click "
                                       "back)")
                            .arg(survey.h.rows)
                            .arg(straight.h.rows)
                            .arg(stitchedTo)));
}

void TestGlVideoStitchingGaps::resumedAheadSaysTheStretchSkipped()
{
    // 启动拼接 and play to picture 81, 暂停拼接, play on without stitching to picture 156, 启动拼接 and play to
    // the end, all with the window system's clicks. The recording lacks no picture: the end says that the
    // stitching skipped the stretch played while it was paused (its wall black, depths going on), never that
    // the recording lost pictures or that wall was not filmed.
    WallRecording wall;
    QVERIFY(wall.scale.ok);
    const double rowsPerMm = wall.scale.rowsPerMm;
    const int H = wall.scale.H, pace = wall.scale.pace;
    const int pictures = 250; // 10 s, half a pace a picture
    wall.moveEvenly(pictures, 5000, pace / 2);
    const QVector<int> &counters = wall.counters;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK12.mp4"));
    QVERIFY(wall.encode(clip, VideoFixture::shape(QStringLiteral("25 fps 1/12800")), pictures));
    QVERIFY(wall.writeDepthFile(dir.filePath(QStringLiteral("ZK12.qsv"))));

    ShowVideoWidget page;
    showPage(page);
    const Controls on(page);
    QVERIFY(setUpAtTheStart(page, clip));
    QSignalSpy yuv(on.video, &VideoWidget::yuvInfoChanged);
    stitchThenPause(on, yuv, 81);
    if (QTest::currentTestFailed())
        return;
    const int pausedAt = int(placeOf(yuv.last()));
    // Played on without stitching.
    click(on.play);
    WAIT_VERIFY(placeOf(yuv.last()) >= 156);
    click(on.start);
    WAIT_COMPARE(on.start->text(), QStringLiteral("暂停拼接"));
    const int resumedFrom = int(placeOf(yuv.last()));
    WAIT_VERIFY(on.video->status() == -1);
    WAIT_VERIFY(!on.split->lastRunMessage().isEmpty());

    const QString path = dir.filePath(QStringLiteral("ZK12.qsi"));
    const QString said = on.split->lastRunMessage();
    QVERIFY2(said.startsWith(QStringLiteral("拼接图像已写入文件：%1\n拼接暂停期间录像继续播放：1 段共约 ")
                                 .arg(QDir::toNativeSeparators(path))),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("录像本身丢失")) && !said.contains(QStringLiteral("未拍到")) &&
                 !said.contains(QStringLiteral("跳变")),
             qPrintable(said));
    // About the wall between the last picture stitched and the first stitched again, less the strip that
    // still shows: within the pictures played meanwhile, each half a pace.
    const double mm = said.section(QStringLiteral("共约 "), 1).section(QStringLiteral(" 毫米"), 0, 0).toDouble();
    const double mmPerPicture = (pace / 2) * 0.434;
    QVERIFY2(mm >= (resumedFrom - pausedAt - 4) * mmPerPicture - H / rowsPerMm &&
                 mm <= (resumedFrom - pausedAt + 8) * mmPerPicture,
             qPrintable(QStringLiteral("%1 mm between pictures %2 and %3").arg(mm).arg(pausedAt).arg(resumedFrom)));

    const StitchedSurvey survey = StitchedSurvey::read(path);
    QVERIFY2(survey.fault().isEmpty(), qPrintable(survey.fault()));
    QVERIFY2(survey.fallingDepth().isEmpty(), qPrintable(survey.fallingDepth()));
    QCOMPARE(qint64(survey.blackRows()), on.engine->pausedRows());
    QVERIFY(on.engine->pausedRows() > 0);
    QCOMPARE(on.engine->gapRows(), qint64(0));
    const QString offItsWall = wall.rowOffItsWall(survey);
    QVERIFY2(offItsWall.isEmpty(), qPrintable(offItsWall));
    QVERIFY(survey.h.total_pulses > counters.last() - pace);
}

void TestGlVideoStitchingGaps::ringCameraPauseFilledWithTheWallNotFilmed()
{
    // The physical ring camera's recording (a pinhole of 268 px on the axis of a hole of 100 mm, 384 x 288, the ring
    // at 140 / 100 px), lowered 2 mm a picture, whose recorder paused for 80 places (160 mm) right after a picture
    // the step pace passes over; stitched to the end through the video page with the window system's clicks. That
    // picture and the first after the pause are stitched: the black rows stand for exactly the wall no picture
    // showed, the end says that much as not filmed, the band edges on either side lie at the engine's offset, and
    // the last strip's rows at their own places.
    PinholeRecording rec = PinholeRecording::narrow();
    const int pause = 80, after = 60;
    rec.lower(80 + pause + after, 11000.0, 2.0);
    const int lastBefore = rec.passedOverPlace(50);
    QVERIFY(lastBefore > 0);
    const int pictures = lastBefore + 1 + after, firstAfter = lastBefore + 1 + pause;
    rec.counters.resize(pictures + pause);
    rec.wall.bandEdgesMm =
        PinholeRecording::bandEdges(rec.lensMm(0) + rec.offsetMm() + 3, rec.lensMm(pictures + pause - 1) + 200);
    const QVector<RecordingGap> gaps{RecordingGap{lastBefore + 1, pause}};
    const QVector<int> places = VideoFixture::placesOf(pictures, gaps);
    QCOMPARE(places.last(), pictures + pause - 1);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK13.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, VideoFixture::shape(QStringLiteral("25 fps 1/12800")), 384, 288, pictures,
        [&](int k) { return rec.pictureAt(places[k]); }, true, 25, gaps));
    QVERIFY(rec.writeDepthFile(dir.filePath(QStringLiteral("ZK13.qsv"))));

    ShowVideoWidget page;
    showPage(page);
    const QString path = dir.filePath(QStringLiteral("ZK13.qsi"));
    QVERIFY(!stitchToTheEnd(page, clip, path).isEmpty());
    const PinholeSurvey s = PinholeSurvey::read(path);
    QVERIFY(s.ok);
    const QVector<PinholeSurvey::BlackBand> bands = s.blackBands();
    QCOMPARE(bands.size(), 1);
    const PinholeSurvey::BlackBand gap = bands.first();
    const double span = rec.pictureSpanMm();
    const double unfilmed = rec.lensMm(firstAfter) - rec.lensMm(lastBefore) - span;
    int edgesBefore = 0, edgesAfter = 0;
    QString whereBefore, whereAfter;
    const double offBefore = rec.edgesOff(s, s.depthMm(0), gap.fromMm, edgesBefore, &whereBefore);
    const double offAfter = rec.edgesOff(s, gap.toMm, s.depthMm(s.count() - 1), edgesAfter, &whereAfter);
    const QString said = page.findChild<ShowSplitWidget *>()->lastRunMessage();
    qInfo("unfilmed %.1f mm; %d black rows from %.1f to %.1f mm; band edges off by up to %.1f mm before (%d), %.1f mm "
          "after (%d): %s",
          unfilmed, gap.count, gap.fromMm, gap.toMm, offBefore, edgesBefore, offAfter, edgesAfter,
          qPrintable(QString(said).replace(QLatin1Char('\n'), QStringLiteral(" | "))));
    QVERIFY2(std::fabs(gap.fromMm - (rec.lensMm(lastBefore) + span)) <= 0.5, qPrintable(QString::number(gap.fromMm)));
    QVERIFY2(std::fabs(gap.toMm - rec.lensMm(firstAfter)) <= 0.5, qPrintable(QString::number(gap.toMm)));
    QVERIFY2(std::fabs(gap.count - unfilmed * rec.rowsPerMm) <= 2.0, qPrintable(QString::number(gap.count)));
    QVERIFY2(said.startsWith(QStringLiteral("拼接图像已写入文件：%1\n").arg(QDir::toNativeSeparators(path))),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("录像本身丢失 %1 帧").arg(pause)), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("1 处共约 %1 毫米井壁未拍到").arg(qRound(gap.toMm - gap.fromMm))),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("未拼接")), qPrintable(said));
    QVERIFY(edgesBefore >= 2 && edgesAfter >= 2);
    QVERIFY2(std::fabs(offBefore) <= 1.0, qPrintable(whereBefore));
    QVERIFY2(std::fabs(offAfter) <= 1.0, qPrintable(whereAfter));
    // The survey ends on the last picture stitched, its rows at their own places.
    const int n = s.count();
    int last = places.first();
    for (int k = 1; k < pictures; ++k)
        if (rec.counters[places[k]] - rec.counters[last] >= rec.pace)
            last = places[k];
    QCOMPARE(s.counter(n - rec.H), rec.counters[last]);
    const double lastOff = rec.stripOffItsPlaces(s, n - rec.H, last);
    QVERIFY2(std::fabs(lastOff) <= 0.5, qPrintable(QString::number(lastOff)));
    QCOMPARE(s.h.total_pulses, s.counter(n - 1));
}

void TestGlVideoStitchingGaps::depthFileStartingApartFromTheVideo_data()
{
    QTest::addColumn<int>("firstIndex"); // the frame index of the depth file's first record
    // Started 2 s after the recording: its first record is picture 50's, and it runs 2 s past the recording's end.
    QTest::newRow("depth file 2 s after the video") << 50;
    // Started 2 s before it: 50 records of places before the recording's first picture.
    QTest::newRow("depth file 2 s before the video") << -50;
}

void TestGlVideoStitchingGaps::depthFileStartingApartFromTheVideo()
{
    // The physical ring camera's recording lowered 2 mm a picture, with a depth file that began apart from the
    // video: its records are numbered by the pictures they belong to, not by their place in the file. Stitched to
    // the end through the video page, each picture takes the record of its own index: band edges lie at the
    // engine's offset over the whole survey (by place in the file every picture took the depth of the picture 50
    // places on or back, 100 mm off), the last strip's rows at their picture's places, and the end says that the
    // pictures were paired by index, and which had no record.
    QFETCH(int, firstIndex);
    const int pictures = 150, lead = 50;
    PinholeRecording rec = PinholeRecording::narrow();
    // Place k of the video is the probe's place k + lead: the depth file's records reach 50 places either side.
    rec.lower(pictures + 2 * lead, 11000.0, 2.0);
    auto travel = [&](qint64 index) { return rec.counters[int(index + lead)]; };
    rec.wall.bandEdgesMm =
        PinholeRecording::bandEdges(rec.lensMm(0) + rec.offsetMm() + 3, rec.lensMm(rec.counters.size() - 1) + 200);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK14.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, VideoFixture::shape(QStringLiteral("25 fps 1/12800")), 384, 288, pictures,
        [&](int k) { return rec.pictureAt(k + lead); }, true));
    QVector<DepthFrameInfo> records;
    const int count = firstIndex > 0 ? pictures : pictures - firstIndex;
    for (int i = 0; i < count; ++i) {
        DepthFrameInfo r;
        r.nIndex = firstIndex + i;
        r.nEncoder = travel(r.nIndex);
        records << r;
    }
    QVERIFY(ProbeFileWriter::writeQsv(dir.filePath(QStringLiteral("ZK14.qsv")), rec.record->lynxHeader, records));

    ShowVideoWidget page;
    showPage(page);
    const QString path = dir.filePath(QStringLiteral("ZK14.qsi"));
    QVERIFY(!stitchToTheEnd(page, clip, path).isEmpty());
    const PinholeSurvey s = PinholeSurvey::read(path);
    QVERIFY(s.ok);
    const int n = s.count();
    QVERIFY(n > 2 * rec.H);
    // The pictures stitched: from the first with a record, each a step pace on from the one before.
    const int firstStitched = qMax(0, firstIndex);
    int last = firstStitched;
    for (int k = firstStitched + 1; k < pictures; ++k)
        if (travel(k) - travel(last) >= rec.pace)
            last = k;
    int edges = 0;
    QString where;
    const double off = rec.edgesOff(s, s.depthMm(0), s.depthMm(n - 1), edges, &where);
    const double lastOff = rec.stripOffItsPlaces(s, n - rec.H, last + lead);
    const QString said = page.findChild<ShowSplitWidget *>()->lastRunMessage();
    qInfo("%d rows from %.1f to %.1f mm; band edges off by up to %.1f mm (%d); the last strip off its places by up to "
          "%.1f mm: %s",
          n, s.depthMm(0), s.depthMm(n - 1), off, edges, lastOff,
          qPrintable(QString(said).replace(QLatin1Char('\n'), QStringLiteral(" | "))));
    QCOMPARE(s.counter(0), travel(firstStitched));
    QCOMPARE(s.counter(n - rec.H), travel(last));
    QVERIFY(edges >= 4);
    QVERIFY2(std::fabs(off) <= 1.0, qPrintable(where));
    QVERIFY2(std::fabs(lastOff) <= 0.5, qPrintable(QString::number(lastOff)));
    QVERIFY2(s.black(0) == false && s.blackBands().isEmpty(), "black rows");
    QVERIFY2(said.startsWith(QStringLiteral("拼接图像已写入文件：%1\n").arg(QDir::toNativeSeparators(path))),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("深度记录的帧序号为 %1 ~ %2，与记录在文件中的位置不同")
                               .arg(firstIndex)
                               .arg(firstIndex + count - 1)),
             qPrintable(said));
    // Pictures before the depth file's first record have none: left out, and said with their numbers.
    QVERIFY2(
        firstIndex > 0
            ? said.contains(
                  QStringLiteral("~ %1 之间）在深度文件中没有帧序号相同的记录，没有深度，未拼接").arg(firstIndex - 1))
            : !said.contains(QStringLiteral("未拼接")),
        qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("圆环中心和半径")), qPrintable(said));
}

void TestGlVideoStitchingGaps::eachDepthFileShapeStitchedAndSaid_data()
{
    QTest::addColumn<QString>("depthShape");
    QTest::addColumn<QString>("shape");
    for (const QString &depth : DepthRecordingShapes::names()) {
        const QStringList shapes = DepthRecordingShapes::recordingShapes(depth);
        // Every recording shape where the stamps decide the pairing; the first and last of the others.
        const QStringList tried = depth == QStringLiteral("first picture stamped 2 s in")
                                      ? shapes
                                      : QStringList{shapes.first(), shapes.last()};
        for (const QString &shape : tried)
            QTest::newRow(qPrintable(depth + ", " + shape)) << depth << shape;
    }
}

void TestGlVideoStitchingGaps::eachDepthFileShapeStitchedAndSaid()
{
    // The physical ring camera's recording with each depth file a recorder leaves, stitched to the end through the
    // video page, the set-up accepting every one of them: each picture takes the record of its own frame index, so
    // the band edges lie at the engine's offset over the whole survey, and the end says how the records were paired
    // in words true of the shape: a depth file begun apart from the recording, records written twice, the numbering
    // of a recording stamped after 0, every picture no record holds (those before stitching was switched on too),
    // and a wall that begins above the depth file's start depth.
    QFETCH(QString, depthShape);
    QFETCH(QString, shape);
    const bool longShape = depthShape == QStringLiteral("a picture and its record dropped every 50");
    const DepthRecording rec = DepthRecordingShapes::make(depthShape, longShape ? 200 : 150);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK15.mp4"));
    QVERIFY(rec.encode(clip, VideoFixture::shape(shape)));
    QVERIFY(rec.writeDepthFile(dir.filePath(QStringLiteral("ZK15.qsv"))));

    ShowVideoWidget page;
    showPage(page);
    const QString path = dir.filePath(QStringLiteral("ZK15.qsi"));
    QVERIFY(!stitchToTheEnd(page, clip, path).isEmpty());
    const PinholeSurvey s = PinholeSurvey::read(path);
    QVERIFY(s.ok);
    const int n = s.count();
    QVERIFY(n > 2 * rec.rec.H);
    int edges = 0;
    QString where;
    const double off = rec.rec.edgesOff(s, s.depthMm(0), s.depthMm(n - 1), edges, &where);
    const QString said = page.findChild<ShowSplitWidget *>()->lastRunMessage();
    qInfo("%d rows from %.1f to %.1f mm; band edges off by up to %.1f mm (%d): %s", n, s.depthMm(0), s.depthMm(n - 1),
          off, edges, qPrintable(QString(said).replace(QLatin1Char('\n'), QStringLiteral(" | "))));
    QVERIFY(edges >= 4);
    QVERIFY2(std::fabs(off) <= 1.0, qPrintable(where));
    // The survey begins at the first picture with a record.
    const QVector<int> places = rec.places();
    int firstStitched = -1;
    for (int p : places)
        if (firstStitched < 0 && rec.hasRecord(p))
            firstStitched = p;
    QCOMPARE(s.counter(0), rec.rec.counters[firstStitched + rec.lead]);
    QVERIFY2(said.startsWith(QStringLiteral("拼接图像已写入文件：%1").arg(QDir::toNativeSeparators(path))),
             qPrintable(said));

    // The words of the shape, and none that is not true of it.
    const bool apart = depthShape.startsWith(QStringLiteral("depth file begun"));
    QVERIFY2(said.contains(QStringLiteral("深度文件与录像不是从同一帧开始")) == apart, qPrintable(said));
    const bool twice = depthShape == QStringLiteral("a record written twice every 50");
    QVERIFY2(
        said.contains(QStringLiteral("深度文件中有 %1 条记录的帧序号与前面的记录相同（重复写入，第一处为帧序号 49）")
                          .arg(rec.records.size() - places.size())) == twice,
        qPrintable(said));
    qint64 firstWithout = -1, lastWithout = -1;
    const int without = rec.picturesWithoutRecord(&firstWithout, &lastWithout);
    QVERIFY2(without > 0
                 ? said.contains(QStringLiteral("有 %1 帧（帧序号 %2 ~ %3 之间）在深度文件中没有帧序号相同的记录，"
                                                "没有深度，未拼接。")
                                     .arg(without)
                                     .arg(firstWithout)
                                     .arg(lastWithout))
                 : !said.contains(QStringLiteral("未拼接")),
             qPrintable(said));
    const bool stamped = depthShape == QStringLiteral("first picture stamped 2 s in");
    QVERIFY2(said.contains(
                 QStringLiteral("录像第一帧的时间戳在 2.00 秒处：深度记录的帧序号按时间戳从 0 起算（录像第一帧为第 50 "
                                "帧）")) == stamped,
             qPrintable(said));
    const bool above = depthShape == QStringLiteral("counts beginning above the start depth");
    QVERIFY2(said.contains(QStringLiteral("在深度文件的起始深度 0.00 m 之上（第一帧拼接画面的深度记录脉冲数为 %1）")
                               .arg(rec.rec.counters[firstStitched + rec.lead])) == above,
             qPrintable(said));
    const bool dropped = depthShape == QStringLiteral("a picture and its record dropped every 50");
    QVERIFY2(said.contains(QStringLiteral("录像本身丢失 %1 帧").arg(rec.gaps.size())) == dropped, qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("圆环中心和半径")), qPrintable(said));
}

QTEST_MAIN(TestGlVideoStitchingGaps)
#include "tst_gl_videostitchinggaps.moc"
