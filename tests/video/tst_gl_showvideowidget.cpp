// The video page playing real recordings under Xvfb: controls in each state, the slider, the end of
// the recording (with and without a stitching run), the stream panel against ffprobe, and a destructor that leaves no
// thread behind.
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/videofixture.h"
#include "support/windowsysteminput.h"
#include "support/testwait.h"
#include "support/xscreen.h"
#include "video/playerhelpers.h"
#include "video/showvideoinfowidget.h"
#include "video/showvideowidget.h"
#include "video/videopagerules.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

#include <QComboBox>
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

class TestGlShowVideoWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void controlsThroughPlayPauseStepStop();
    void stopsAtTheEndOfTheRecording_data();
    void stopsAtTheEndOfTheRecording();
    void stitchingRunEndsWithTheRecording();
    void stitchingFollowsEachPicturesDepth_data();
    void stitchingFollowsEachPicturesDepth();
    void stitchingThroughGapsInTheRecording_data();
    void stitchingThroughGapsInTheRecording();
    void resumedBehindTheSurveyIsAPullBack();
    void slowStitchingKeepsEveryPicture();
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
    // Stitches the recording open in page as a crew does: 拼接设置, 确定, back to the start, 启动拼接, play
    // to the end; the survey's bytes, or empty (with a warning) when a step did not come.
    QByteArray stitchToTheEnd(ShowVideoWidget &page, const QString &clip, const QString &survey);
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
    page.openVideoFile(clip);
    WAIT_COMPARE(video->status(), 0);
    WAIT_COMPARE(page.findChild<QLabel *>(QStringLiteral("labelStopTime"))->text(), duration);
    WAIT_COMPARE(video->status(), -1);
    // The last picture was shown (pictures on time may be skipped on a busy machine, never the last): its
    // place, by its presentation stamp (a decode stamp runs ahead of it with B-frames, and the last pictures
    // have none).
    WAIT_VERIFY(!yuv.isEmpty() && frameIndexOf(yuv.last()) == pictures - 1);
    QVERIFY(!w(page, "btnSplitSetup")->isEnabled());
    QVERIFY(!w(page, "btnStartSpliting")->isEnabled());
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCurrTime"))->text(), QStringLiteral("00:00:00"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelStopTime"))->text(), QStringLiteral("00:00:00"));
    // Play from the end starts the recording again.
    QTest::mouseClick(play, Qt::LeftButton);
    WAIT_COMPARE(video->status(), 0);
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

void TestGlShowVideoWidget::stitchingFollowsEachPicturesDepth_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("metres");
    QTest::newRow("the probe's own, 2 m") << "25 fps 1/12800" << 2;
    QTest::newRow("B-frames at 1/12800, 2 m") << "25 fps B-frames 1/12800" << 2;
    QTest::newRow("B-frames at 90 kHz, 2 m") << "25 fps B-frames 90 kHz" << 2;
    QTest::newRow("B-frames at 1/12800, 6 m") << "25 fps B-frames 1/12800" << 6;
    QTest::newRow("B-frames at 1 ms, 2 m") << "25 fps B-frames 1 ms" << 2;
}

void TestGlShowVideoWidget::stitchingFollowsEachPicturesDepth()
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

QByteArray TestGlShowVideoWidget::stitchToTheEnd(ShowVideoWidget &page, const QString &clip, const QString &survey)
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

void TestGlShowVideoWidget::stitchingThroughGapsInTheRecording_data()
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

void TestGlShowVideoWidget::stitchingThroughGapsInTheRecording()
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

void TestGlShowVideoWidget::resumedBehindTheSurveyIsAPullBack()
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

void TestGlShowVideoWidget::slowStitchingKeepsEveryPicture()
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
    QVERIFY(VideoFixture::h264(clip, shape, 160, 120, 2.6));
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
    QVERIFY(TestWait::quiet(yuv));
    QVERIFY(TestWait::quiet(frames));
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
            QVERIFY(TestWait::quiet(yuv));
            QVERIFY(TestWait::quiet(frames));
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
