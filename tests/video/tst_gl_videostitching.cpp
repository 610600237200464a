// Surveys stitched on the video page as a crew stitches them, under Xvfb: recordings of every shape, with a
// pause or dropped pictures, stitching paused and started again behind the survey, and a machine too busy to
// stitch as fast as the recording plays. Each survey is judged by its rows against the wall of their depths.
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/ringframerenderer.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/windowsysteminput.h"
#include "video/showvideoinfowidget.h"
#include "video/showvideowidget.h"
#include "video/videopagerules.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

qint64 frameIndexOf(const QList<QVariant> &args)
{
    return args.at(0).value<QSharedPointer<VideoYuvInfo>>()->frameIndex;
}
// The last of the pictures (0 .. counters.size() - 1, at least `from`) that a run taking every picture
// stitches: picture 0 is previewed, stitching goes on with picture 1, and a picture is stitched once its
// counter is pace pulses past the one last stitched.
int lastStitchedPicture(const QVector<int> &counters, int pace, int from = 0)
{
    int last = 0, prev = counters.value(0);
    for (int k = 1; k < counters.size(); ++k) {
        if (counters[k] - prev >= pace) {
            prev = counters[k];
            last = k;
            if (k >= from)
                break;
        }
    }
    return last;
}

// Whether a survey row (C pixels) shows the wall of the depth its trailer records: the wall rows of the strip
// of that depth (depthRow, the wall row at its counter, to H rows on). why says what the row shows instead.
bool showsWallOfItsDepth(const quint16 *row, int C, double depthRow, int H, const RingFrameRenderer &ring, QString *why)
{
    double best = 1e300, bestRow = depthRow;
    auto tryRow = [&](double w) {
        double sum = 0;
        for (int c = 0; c < C; c += 11) {
            const double d = ImageSplit::grayOf565(row[c]) - ring.wall(w, c) + 6.0;
            sum += d * d;
        }
        if (sum < best)
            best = sum, bestRow = w;
    };
    // Rows are whole, the wall's place at a depth is not: the nearest half row, then the nearest twentieth.
    for (double w = depthRow - 2; w <= depthRow + H + 2; w += 0.5)
        tryRow(w);
    const double coarse = bestRow;
    for (double w = coarse - 0.5; w <= coarse + 0.5; w += 0.05)
        tryRow(w);
    // The engine's scale as for frames handed over uncoded, a few levels more for the coding of B-frames,
    // which cannot be lossless, and for a wall row between two survey rows or a seam through it: some
    // levels on the whole row, never the tens by which wall of another place is off (about 55).
    const int samples = (C + 10) / 11;
    const double rms = std::sqrt(best / samples);
    if (rms > 20.0) {
        *why = QStringLiteral("nearest wall row %1 (depth at %2) is %3 levels off").arg(bestRow).arg(depthRow).arg(rms);
        return false;
    }
    return true;
}

// The engine's scale for a record: rows a millimetre and a pulse, the rows of a strip and the pulses between two
// strips.
struct StitchScale {
    double rowsPerMm = 0, rowsPerPulse = 0;
    int H = 0, pace = 0;
    bool ok = false;
    explicit StitchScale(const QSharedPointer<FileHeader> &record)
    {
        ImageSplit engine;
        ok = engine.setFileHeaderInfo(record);
        rowsPerMm = engine.meanPixel();
        rowsPerPulse = engine.pulseStep() * rowsPerMm;
        H = engine.stripRows();
        pace = engine.stepPace();
    }
};

struct Survey {
    LYNXheader h = {};
    QByteArray bytes;
    static constexpr int W = 1286, C = 1280;
    const quint16 *row(int r) const
    {
        return reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
    }
    qint32 counter(int r) const
    {
        qint32 c;
        std::memcpy(&c, row(r) + C, 4);
        return c;
    }
    bool black(int r) const
    {
        const quint16 *p = row(r);
        return std::all_of(p, p + C, [](quint16 v) { return v == 0; });
    }
    // Whole: a header whose rows, sizes and last counter agree with the rows on disk.
    QString fault() const
    {
        if (bytes.size() < 512)
            return QStringLiteral("no header");
        if (h.width != W || bytes.size() != 512 + qint64(h.rows) * W * 2 || h.data_size != h.rows * W * 2 ||
            h.file_length != 512 + h.rows * W * 2)
            return QStringLiteral("header of %1 rows for %2 bytes").arg(h.rows).arg(bytes.size());
        if (h.rows < 1 || h.total_pulses != counter(h.rows - 1))
            return QStringLiteral("last counter %1 in the header").arg(h.total_pulses);
        return QString();
    }
    explicit Survey(const QByteArray &b) : bytes(b)
    {
        if (bytes.size() >= 512)
            std::memcpy(&h, bytes.constData(), 512);
    }
};

} // namespace

class TestGlVideoStitching : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stitchingFollowsEachPicturesDepth_data();
    void stitchingFollowsEachPicturesDepth();
    void stitchingThroughGapsInTheRecording_data();
    void stitchingThroughGapsInTheRecording();
    void resumedBehindTheSurveyIsAPullBack();
    void slowStitchingKeepsEveryPicture();

private:
    // Stitches the recording open in page as a crew does: 拼接设置, 确定, back to the start, 启动拼接, play
    // to the end; the survey's bytes, or empty (with a warning) when a step did not come.
    QByteArray stitchToTheEnd(ShowVideoWidget &page, const QString &clip, const QString &survey);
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
    WAIT_VERIFY(yuv.count() > before && frameIndexOf(yuv.last()) == 0);
    QVERIFY(TestWait::quiet(yuv));
    WAIT_VERIFY(engine->queuedFrames() == 0);
    QVERIFY(TestWait::quiet(shown));
    QCOMPARE(shown.last().at(2).toDouble(), counters.first() * engine->pulseStep() / 1000.0);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnPlay")), Qt::LeftButton);
    // The stitching page while it stitches the last pictures.
    WAIT_VERIFY(video->status() == -1 || (!yuv.isEmpty() && frameIndexOf(yuv.last()) >= pictures - 8));
    split->grab().save(QStringLiteral(ORBIS_BINARY_DIR "/stitch_page_%1_%2m.png")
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
    // The survey reaches the last picture.
    QCOMPARE(h.total_pulses, counters.last());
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

QByteArray TestGlVideoStitching::stitchToTheEnd(ShowVideoWidget &page, const QString &clip, const QString &survey)
{
    auto *video = page.findChild<VideoWidget *>();
    auto *split = page.findChild<ShowSplitWidget *>();
    ImageSplit *engine = split->engine();
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    QSignalSpy shown(engine, &ImageSplit::produceSplitImage);
    auto failed = [](const char *step) {
        qWarning("stitchToTheEnd: %s", step);
        return QByteArray();
    };
    page.openVideoFile(clip);
    if (!TestWait::until([&] { return yuv.count() >= 2; }))
        return failed("no picture shown");
    QTimer::singleShot(0, page.findChild<SplitSetupDlg *>(), &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    if (!page.isStitchReady())
        return failed("set-up refused");
    if (!TestWait::until([&] { return video->isPlaying() == 0; }) || !TestWait::quiet(yuv))
        return failed("not paused after the set-up");
    const int before = yuv.count();
    if (video->seek(0) != 0 ||
        !TestWait::until([&] { return yuv.count() > before && frameIndexOf(yuv.last()) == 0; }) ||
        !TestWait::quiet(yuv) || !TestWait::until([&] { return engine->queuedFrames() == 0; }) ||
        !TestWait::quiet(shown))
        return failed("not back at the start");
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("btnPlay")), Qt::LeftButton);
    if (!TestWait::until([&] { return video->status() == -1; }, 4 * TestWait::kLimitMs) ||
        !TestWait::until([&] { return !split->lastRunMessage().isEmpty(); }))
        return failed("the run did not end");
    QFile f(survey);
    if (!f.open(QIODevice::ReadOnly))
        return failed("no survey");
    return f.readAll();
}

void TestGlVideoStitching::stitchingThroughGapsInTheRecording_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("pause");   // places without a picture after the 60th picture
    QTest::addColumn<int>("dropped"); // places without a picture after the 120th
    QTest::newRow("25 fps B-frames 1 ms, a pause of 5 s and 10 dropped") << "25 fps B-frames 1 ms" << 125 << 10;
    QTest::newRow("25 fps 1/12800, a pause of 5 s") << "25 fps 1/12800" << 125 << 0;
    QTest::newRow("25 fps B-frames 1/12800, 10 dropped") << "25 fps B-frames 1/12800" << 0 << 10;
    QTest::newRow("30 fps 1/15360, 10 dropped") << "30 fps 1/15360" << 0 << 10;
    QTest::newRow("30 fps B-frames 90 kHz, a pause of 5 s and 10 dropped") << "30 fps B-frames 90 kHz" << 150 << 10;
}

void TestGlVideoStitching::stitchingThroughGapsInTheRecording()
{
    // A recorder that paused, or dropped pictures, leaves places without a picture in its stamps, while the
    // depth file keeps a record for every place. Stitched to the end, the survey reaches the last picture,
    // every row shows the wall of its own depth (the wall no picture showed is black), and the end says
    // how many pictures the recording lacks.
    QFETCH(QString, shape);
    QFETCH(int, pause);
    QFETCH(int, dropped);
    const RecordingShape recording = VideoFixture::shape(shape);
    RingFrameRenderer ring;
    const QSharedPointer<FileHeader> record = ring.fileHeader();
    const StitchScale scale(record);
    QVERIFY(scale.ok);
    const double rowsPerPulse = scale.rowsPerPulse;
    const int H = scale.H, pace = scale.pace;
    const int pictures = 160;
    QVector<RecordingGap> gaps;
    if (pause > 0)
        gaps << RecordingGap{60, pause};
    if (dropped > 0)
        gaps << RecordingGap{120, dropped};
    const QVector<int> places = VideoFixture::placesOf(pictures, gaps);
    // A record for every place, each half a strip on: every picture is stitched.
    QVector<int> counters;
    for (int p = 0; p <= places.last(); ++p)
        counters << 3000 + p * pace;
    auto wallRowOf = [&](qint64 counter) { return (counter - counters.first()) * rowsPerPulse; };
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK08.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, recording, 896, 512, pictures, [&](int k) { return ring.renderYuv420(wallRowOf(counters[places[k]])); },
        true, 25, gaps));
    // The stamps have the gaps: as many pictures as drawn, over the span of every place.
    const QVector<qint64> stamps = VideoFixture::framePts(clip);
    QCOMPARE(stamps.size(), pictures);
    QCOMPARE(stamps.last() - stamps.first(), qint64(places.last()) * recording.ticksPerSecond() / recording.fps);
    QVERIFY(ring.writeDepthFile(dir.filePath(QStringLiteral("ZK08.qsv")), counters, record));

    ShowVideoWidget page;
    page.resize(1600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QString path = dir.filePath(QStringLiteral("ZK08.qsi"));
    const Survey survey(stitchToTheEnd(page, clip, path));
    QVERIFY2(survey.fault().isEmpty(), qPrintable(survey.fault()));
    // The survey reaches the last picture, from the first.
    QCOMPARE(survey.counter(0), counters.first());
    QCOMPARE(survey.h.total_pulses, counters.last());
    int blackRows = 0;
    for (int r = 0; r < survey.h.rows; ++r) {
        QVERIFY2(r == 0 || survey.counter(r) >= survey.counter(r - 1),
                 qPrintable(QStringLiteral("row %1 goes back from %2 to %3")
                                .arg(r)
                                .arg(survey.counter(r - 1))
                                .arg(survey.counter(r))));
        if (survey.black(r)) {
            ++blackRows;
            continue;
        }
        QString why;
        QVERIFY2(showsWallOfItsDepth(survey.row(r), Survey::C, wallRowOf(survey.counter(r)), H, ring, &why),
                 qPrintable(QStringLiteral("row %1: %2").arg(r).arg(why)));
    }
    // The wall of every place without a picture is black (less what the strips beside it show).
    QVERIFY2(blackRows >= (pause + dropped) * pace * rowsPerPulse * 0.5 - gaps.size() * H,
             qPrintable(QString::number(blackRows)));
    // The end says the pictures the recording lacks, and the wall never filmed, apart.
    auto *split = page.findChild<ShowSplitWidget *>();
    const QString said = split->lastRunMessage();
    QVERIFY2(said.startsWith(QStringLiteral("拼接图像已写入文件：%1\n").arg(QDir::toNativeSeparators(path))),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("录像本身丢失 %1 帧：时间戳中有 %1 个位置没有画面").arg(pause + dropped)),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("%1 处共约").arg(gaps.size())), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("深度记录有误")) && !said.contains(QStringLiteral("未拼接")),
             qPrintable(said));
    qInfo("%d rows, %d of them black", survey.h.rows, blackRows);
}

void TestGlVideoStitching::resumedBehindTheSurveyIsAPullBack()
{
    // Stitching paused, the groove clicked back, stitching started again and the recording played to its
    // end, all with the window system's clicks: the survey is rewound to the wall filmed again, as after a
    // click back while stitching, never continued with depths running backwards.
    RingFrameRenderer ring;
    const QSharedPointer<FileHeader> record = ring.fileHeader();
    const StitchScale scale(record);
    QVERIFY(scale.ok);
    const double rowsPerPulse = scale.rowsPerPulse;
    const int H = scale.H, pace = scale.pace;
    const int pictures = 200; // 8 s
    QVector<int> counters;
    for (int k = 0; k < pictures; ++k)
        counters << 5000 + k * (pace / 2);
    auto wallRowOf = [&](qint64 counter) { return (counter - counters.first()) * rowsPerPulse; };
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK09.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, VideoFixture::shape(QStringLiteral("25 fps 1/12800")), 896, 512, pictures,
        [&](int k) { return ring.renderYuv420(wallRowOf(counters[k])); }, true));
    QVERIFY(ring.writeDepthFile(dir.filePath(QStringLiteral("ZK09.qsv")), counters, record));

    ShowVideoWidget page;
    page.resize(1600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *split = page.findChild<ShowSplitWidget *>();
    auto *start = page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting"));
    auto *play = page.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    auto *slider = page.findChild<QSlider *>();
    ImageSplit *engine = split->engine();
    QSignalSpy yuv(video, &VideoWidget::yuvInfoChanged);
    QSignalSpy shown(engine, &ImageSplit::produceSplitImage);
    page.openVideoFile(clip);
    WAIT_VERIFY(yuv.count() >= 2);
    QTimer::singleShot(0, page.findChild<SplitSetupDlg *>(), &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QVERIFY(page.isStitchReady());
    WAIT_COMPARE(video->isPlaying(), 0);
    QVERIFY(TestWait::quiet(yuv));
    int before = yuv.count();
    QCOMPARE(video->seek(0), 0);
    WAIT_VERIFY(yuv.count() > before && frameIndexOf(yuv.last()) == 0);
    QVERIFY(TestWait::quiet(yuv));
    WAIT_VERIFY(engine->queuedFrames() == 0);
    QVERIFY(TestWait::quiet(shown));
    auto click = [](QWidget *widget) { queueClickFromWindowSystem(widget, widget->rect().center()); };
    click(start);
    WAIT_COMPARE(start->text(), QStringLiteral("暂停拼接"));
    click(play);
    // Stitched to about 5 s, then paused.
    WAIT_VERIFY(!yuv.isEmpty() && frameIndexOf(yuv.last()) >= 125);
    click(start);
    WAIT_COMPARE(start->text(), QStringLiteral("启动拼接"));
    WAIT_COMPARE(video->isPlaying(), 0);
    QVERIFY(TestWait::quiet(yuv));
    WAIT_VERIFY(engine->queuedFrames() == 0);
    const int stitchedTo = frameIndexOf(yuv.last());
    // The groove clicked at 2 s: the player shows the key frame there (picture 50), previewed.
    WAIT_COMPARE(slider->maximum(), 8);
    const QRect r = slider->rect();
    const QPoint at(r.left() + int((r.width()) * 2.3 / 8.0), r.center().y());
    QCursor::setPos(slider->mapToGlobal(at));
    WAIT_COMPARE(slider->mapFromGlobal(QCursor::pos()), at);
    before = yuv.count();
    queueClickFromWindowSystem(slider, at);
    WAIT_VERIFY(yuv.count() > before && frameIndexOf(yuv.last()) <= 60);
    QVERIFY(TestWait::quiet(yuv));
    WAIT_VERIFY(engine->queuedFrames() == 0);
    QVERIFY(TestWait::quiet(shown));
    // Stitching again from there, played to the end.
    click(start);
    WAIT_COMPARE(start->text(), QStringLiteral("暂停拼接"));
    click(play);
    WAIT_VERIFY(video->status() == -1);
    WAIT_VERIFY(!split->lastRunMessage().isEmpty());
    const QString path = dir.filePath(QStringLiteral("ZK09.qsi"));
    QCOMPARE(split->lastRunMessage(), QStringLiteral("拼接图像已写入文件：%1").arg(QDir::toNativeSeparators(path)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const Survey survey(f.readAll());
    QVERIFY2(survey.fault().isEmpty(), qPrintable(survey.fault()));
    // The depths on disk never fall, every row is the wall of its depth, and the wall is there once: the
    // survey holds the rows of the wall from the first picture to the last, not those filmed twice again.
    for (int row = 0; row < survey.h.rows; ++row) {
        QVERIFY2(row == 0 || survey.counter(row) >= survey.counter(row - 1),
                 qPrintable(QStringLiteral("row %1 goes back from %2 to %3")
                                .arg(row)
                                .arg(survey.counter(row - 1))
                                .arg(survey.counter(row))));
        QVERIFY2(!survey.black(row), qPrintable(QStringLiteral("row %1 is black").arg(row)));
        QString why;
        QVERIFY2(showsWallOfItsDepth(survey.row(row), Survey::C, wallRowOf(survey.counter(row)), H, ring, &why),
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(why)));
    }
    QVERIFY(survey.h.total_pulses > counters.last() - pace);
    // As many rows as the same recording stitched without a stop: the wall filmed again is written again,
    // not added.
    ShowVideoWidget once;
    once.resize(1600, 900);
    once.show();
    QVERIFY(QTest::qWaitForWindowExposed(&once));
    const Survey straight(stitchToTheEnd(once, clip, dir.filePath(QStringLiteral("ZK09-001.qsi"))));
    QVERIFY2(straight.fault().isEmpty(), qPrintable(straight.fault()));
    QVERIFY2(std::abs(survey.h.rows - straight.h.rows) <= H,
             qPrintable(QStringLiteral("%1 rows, %2 stitched without a stop (stitched to picture %3 before the click "
                                       "back)")
                            .arg(survey.h.rows)
                            .arg(straight.h.rows)
                            .arg(stitchedTo)));
}

void TestGlVideoStitching::slowStitchingKeepsEveryPicture()
{
    // A recording is a file: stitched on a machine too busy to stitch as fast as it plays, the playback
    // waits, and the survey is the one a quick machine makes from every picture.
    RingFrameRenderer ring;
    const QSharedPointer<FileHeader> record = ring.fileHeader();
    const StitchScale scale(record);
    QVERIFY(scale.ok);
    const double rowsPerPulse = scale.rowsPerPulse;
    const int H = scale.H, pace = scale.pace;
    const int pictures = 150;
    QVector<int> counters;
    for (int k = 0; k < pictures; ++k)
        counters << 4000 + k * pace;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK10.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, VideoFixture::shape(QStringLiteral("25 fps B-frames 1/12800")), 896, 512, pictures,
        [&](int k) { return ring.renderYuv420((counters[k] - counters.first()) * rowsPerPulse); }, true));
    QVERIFY(ring.writeDepthFile(dir.filePath(QStringLiteral("ZK10.qsv")), counters, record));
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
    const Survey slow(surveys[0]), quick(surveys[1]);
    QVERIFY2(slow.fault().isEmpty(), qPrintable(slow.fault()));
    QCOMPARE(slow.h.total_pulses, counters.last());
    QCOMPARE(slow.h.rows, quick.h.rows);
    // Row for row the same survey, but for the first strip, which is the picture previewed before the
    // run (its brightness levelled against whatever the set-up showed before it).
    for (int r = H; r < slow.h.rows; ++r)
        QVERIFY2(std::memcmp(slow.row(r), quick.row(r), Survey::W * 2) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(r)));
}

QTEST_MAIN(TestGlVideoStitching)
#include "tst_gl_videostitching.moc"
