// Surveys stitched on the video page as a crew stitches them, under Xvfb: recordings of every shape, and a
// machine too busy to stitch as fast as the recording plays. Each survey is judged by its rows against the wall
// of their depths. A recording's gaps and the crew's pauses: tst_gl_videostitchinggaps.
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/ringframerenderer.h"
#include "support/stitchedsurvey.h"
#include "support/testpaths.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "video/showvideoinfowidget.h"
#include "video/showvideowidget.h"
#include "video/videopagerules.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace StitchedSurveys;

class TestGlVideoStitching : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stitchingFollowsEachPicturesDepth_data();
    void stitchingFollowsEachPicturesDepth();
    void slowStitchingKeepsEveryPicture();
};

void TestGlVideoStitching::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestGlVideoStitching::stitchingFollowsEachPicturesDepth_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("metres");
    QTest::newRow("the probe's own, 2 m") << "25 fps 1/12800" << 2;
    QTest::newRow("B-frames at 1/12800, 2 m") << "25 fps B-frames 1/12800" << 2;
    QTest::newRow("B-frames at 90 kHz, 2 m") << "25 fps B-frames 90 kHz" << 2;
    QTest::newRow("B-frames at 1/12800, 6 m") << "25 fps B-frames 1/12800" << 6;
    QTest::newRow("B-frames at 1 ms, 2 m") << "25 fps B-frames 1 ms" << 2;
}

void TestGlVideoStitching::stitchingFollowsEachPicturesDepth()
{
    // A survey from 28.00 m stitched as a user does it: 拼接设置, 确定, back to the start, 启动拼接, and the
    // recording played to its end. Picture k shows the wall k rows on, and its depth record says so: every
    // row of the survey is the wall of its own depth, whatever the shape of the recording.
    QFETCH(QString, shape);
    QFETCH(int, metres);
    const RecordingShape recording = VideoFixture::shape(shape);
    RingFrameRenderer ring;
    // A wide hole: a fortieth of a row a millimetre keeps metres of wall to tens of rows and pictures.
    const QSharedPointer<FileHeader> record = ring.fileHeader(0.434, 10952, 0, 1, 2800);
    const StitchScale scale(record);
    QVERIFY(scale.ok);
    const double rowsPerPulse = scale.rowsPerPulse, rowsPerMm = scale.rowsPerMm;
    const int H = scale.H, pace = scale.pace;
    // A row a picture: the engine stitches every tenth picture (half a strip on). Stitching takes every
    // picture, so which pictures it stitches is known: the recording ends on one of them, and the survey
    // must reach it (a place taken from the decode stamp, which with B-frames runs ahead and is missing for
    // the last pictures, ends short).
    const int wallRows = int(std::lround(metres * 1000.0 * rowsPerMm));
    QVector<int> counters;
    for (int k = 0; k <= wallRows + 20; ++k)
        counters << int(std::lround(k / rowsPerPulse));
    const int pictures = lastStitchedPicture(counters, pace, wallRows) + 1;
    counters.resize(pictures);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK07.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, recording, 896, 512, pictures, [&](int k) { return ring.renderYuv420(k); }, true));
    if (recording.bFrames)
        QVERIFY(!VideoFixture::probe(clip, QStringLiteral("stream=has_b_frames")).contains(QStringLiteral("=0")));
    QVERIFY(ring.writeDepthFile(dir.filePath(QStringLiteral("ZK07.qsv")), counters, record));

    ShowVideoWidget page;
    page.resize(1600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *split = page.findChild<ShowSplitWidget *>();
    ImageSplit *engine = split->engine();
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    QSignalSpy shown(engine, &ImageSplit::produceSplitImage);
    page.openVideoFile(clip);
    WAIT_VERIFY(yuv.count() >= 2);
    // The set-up's own check of the recording against its depth file holds for this shape (a refusal
    // would be a box in the way).
    qint64 first = -1, last = -1;
    page.findChild<ShowVideoInfoWidget *>()->getFrameIndex(first, last);
    QVERIFY2(VideoPageRules::framesMatch(pictures, first, last),
             qPrintable(QStringLiteral("%1 records, pictures %2 .. %3").arg(pictures).arg(first).arg(last)));
    QTimer::singleShot(0, page.findChild<SplitSetupDlg *>(), &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QVERIFY(page.isStitchReady());
    WAIT_COMPARE(video->isPlaying(), 0);
    // Back to the start: the preview shows the first picture, at the first depth.
    QVERIFY(TestWait::quiet(yuv));
    const int before = yuv.count();
    QCOMPARE(video->seek(0), 0);
    WAIT_VERIFY(yuv.count() > before && placeOf(yuv.last()) == 0);
    QVERIFY(TestWait::quiet(yuv));
    WAIT_VERIFY(engine->queuedFrames() == 0);
    // The engine's strip of that picture may come after a quiet spell on a loaded machine: waited for, never read
    // from an empty spy.
    WAIT_VERIFY(!shown.isEmpty());
    QVERIFY(TestWait::quiet(shown));
    QCOMPARE(shown.last().at(2).toDouble(), counters.first() * engine->pulseStep() / 1000.0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnPlay")), Qt::LeftButton);
    // The stitching page while it stitches the last pictures.
    WAIT_VERIFY(video->status() == -1 || (!yuv.isEmpty() && placeOf(yuv.last()) >= pictures - 8));
    split->grab().save(TestPaths::binaryDir() +
                       QStringLiteral("/stitch_page_%1_%2m.png")
                           .arg(QString(shape).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('/')))
                           .arg(metres));
    WAIT_COMPARE(video->status(), -1);
    WAIT_VERIFY(!split->lastRunMessage().isEmpty());
    // The end names the survey and nothing else: no picture was lost, however busy the machine.
    const QString survey = dir.filePath(QStringLiteral("ZK07.qsi"));
    const QString said = split->lastRunMessage();
    QCOMPARE(said, QStringLiteral("拼接图像已写入文件：%1").arg(QDir::toNativeSeparators(survey)));
    auto *box = split->findChild<QMessageBox *>(QStringLiteral("runEndedBox"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), said);
    box->close();

    // The header agrees with the rows on disk: their number, and the last row's count.
    QFile f(survey);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.size() >= 512);
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    const int W = 1286, C = 1280;
    QCOMPARE(h.width, W);
    QCOMPARE(bytes.size(), 512 + h.rows * W * 2);
    QCOMPARE(h.data_size, h.rows * W * 2);
    QCOMPARE(h.file_length, 512 + h.rows * W * 2);

    auto rowAt = [&](int r) { return reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W; };
    auto counterOf = [&](int r) {
        qint32 c;
        std::memcpy(&c, rowAt(r) + C, 4);
        return c;
    };
    QCOMPARE(h.total_pulses, counterOf(h.rows - 1));
    // The survey reaches the last picture, and ends where its last strip's wall does.
    QCOMPARE(h.total_pulses, counters.last() + qint32(std::floor((H - 1) * engine->mean() + 0.5)));
    QVERIFY2(h.rows >= H + wallRows - 2 * H, qPrintable(QString::number(h.rows)));
    // The first rows are the wall drawn at the first depth (28.00 m), and every row is the wall of its own
    // depth within the engine's scale: the wall it shows (row r shows wall row r) lies in the strip of
    // the depth its row records. Wall a lost picture never showed is black, and counted as such.
    QCOMPARE(counterOf(0), counters.first());
    qint64 blackRows = 0;
    for (int r = 0; r < h.rows; ++r) {
        const quint16 *row = rowAt(r);
        if (std::all_of(row, row + C, [](quint16 p) { return p == 0; })) {
            ++blackRows;
            continue;
        }
        const double wallRowOfDepth = counterOf(r) * rowsPerPulse;
        QVERIFY2(r - wallRowOfDepth > -1.5 && r - wallRowOfDepth < H + 1.5,
                 qPrintable(QStringLiteral("row %1 records the depth of wall row %2").arg(r).arg(wallRowOfDepth)));
        // The engine's scale as for frames handed over uncoded, and a few levels more for the coding of
        // B-frames, which cannot be lossless.
        for (int c = 0; c < C; c += 11) {
            const double d = ImageSplit::grayOf565(row[c]) - ring.wall(r, c);
            QVERIFY2(d >= -24.0 && d <= 12.0, qPrintable(QStringLiteral("row %1 col %2: %3").arg(r).arg(c).arg(d)));
        }
    }
    // Every picture was taken: no wall is missing.
    QCOMPARE(blackRows, qint64(0));
    QCOMPARE(engine->gapRows(), qint64(0));
    qInfo("%d rows to %.2f m", h.rows, 28.0 + h.total_pulses * 0.434 / 1000.0);
}

void TestGlVideoStitching::slowStitchingKeepsEveryPicture()
{
    // A recording is a file: stitched on a machine too busy to stitch as fast as it plays, the playback
    // waits, and the survey is the one a quick machine makes from every picture.
    WallRecording wall;
    QVERIFY(wall.scale.ok);
    const int H = wall.scale.H;
    const int pictures = 150;
    wall.moveEvenly(pictures, 4000, wall.scale.pace);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK10.mp4"));
    QVERIFY(wall.encode(clip, VideoFixture::shape(QStringLiteral("25 fps B-frames 1/12800")), pictures));
    QVERIFY(wall.writeDepthFile(dir.filePath(QStringLiteral("ZK10.qsv"))));
    QByteArray surveys[2];
    QString said[2];
    for (int run = 0; run < 2; ++run) {
        ShowVideoWidget page;
        page.resize(1600, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *split = page.findChild<ShowSplitWidget *>();
        // The first run's engine takes 80 ms a frame: half the pace of the recording.
        split->engine()->setExtraFrameDelay(run == 0 ? 80 : 0);
        const QString path = dir.filePath(run == 0 ? QStringLiteral("ZK10.qsi") : QStringLiteral("ZK10-001.qsi"));
        surveys[run] = stitchToTheEnd(page, clip, path);
        QVERIFY(!surveys[run].isEmpty());
        said[run] = split->lastRunMessage();
        QCOMPARE(said[run], QStringLiteral("拼接图像已写入文件：%1").arg(QDir::toNativeSeparators(path)));
        QCOMPARE(split->engine()->ringDrops(), 0);
    }
    const StitchedSurvey slow(surveys[0]), quick(surveys[1]);
    QVERIFY2(slow.fault().isEmpty(), qPrintable(slow.fault()));
    QCOMPARE(slow.h.total_pulses, wall.scale.lastRowCounter(wall.counters.last()));
    QCOMPARE(slow.h.rows, quick.h.rows);
    // Row for row the same survey, but for the first strip, which is the picture previewed before the
    // run (its brightness levelled against whatever the set-up showed before it).
    for (int r = H; r < slow.h.rows; ++r)
        QVERIFY2(std::memcmp(slow.row(r), quick.row(r), StitchedSurvey::W * 2) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(r)));
}

QTEST_MAIN(TestGlVideoStitching)
#include "tst_gl_videostitching.moc"
