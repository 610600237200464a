// The live stitching page: its form, the frame hand-over, the labels, runs and teardown, and an
// end-to-end run of payloads through the page and its engine thread to an image data file.
#include <QtTest>

#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitspreadorigwidget.h"
#include "stitching/splitspreadwidget.h"
#include "stitching/spreadrulertwidget.h"
#include "support/connectwarningguard.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/testpaths.h"
#include "support/testwait.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// No decode stamp (FFmpeg's AV_NOPTS_VALUE), as the last pictures of a stream with B-frames come.
constexpr qint64 kNoStamp = std::numeric_limits<qint64>::min();

// The payload the player sends for picture frameIndex of its recording (-1: place unknown), with the
// decode stamp dts that came with it.
QSharedPointer<VideoYuvInfo> payload(const QByteArray &yuv, int w, int h, qint64 frameIndex, qint64 dts = kNoStamp)
{
    const uint8_t *y = reinterpret_cast<const uint8_t *>(yuv.constData());
    const uint8_t *planes[3] = {y, y + w * h, y + w * h + (w / 2) * (h / 2)};
    const int strides[3] = {w, w / 2, w / 2};
    return VideoYuvInfo::fromPlanes(planes, strides, w, h, dts, frameIndex);
}

QList<QSharedPointer<DepthFrameInfo>> records(const QVector<int> &counters)
{
    QList<QSharedPointer<DepthFrameInfo>> list;
    for (int k = 0; k < counters.size(); ++k) {
        QSharedPointer<DepthFrameInfo> r(new DepthFrameInfo);
        r->nIndex = k;
        r->nEncoder = counters[k];
        r->fInclination = 1.5f + k;
        list << r;
    }
    return list;
}

// The counter of the frame whose wall lies offset rows on from the first, for the default ring (0.434 mm
// pulses, 2.738 rows a millimetre).
int counterAt(int offset)
{
    return 3000 + int(std::lround(offset / (0.434 * 2.738095238)));
}

// Sets the page up for a run of the ring's frames into path, one depth record per counter, and starts it.
bool startRun(ShowSplitWidget &page, const RingFrameRenderer &ring, const QString &path, const QVector<int> &counters)
{
    page.setFileHeaderInfo(ring.fileHeader());
    page.setQsiFilePath(path);
    page.setFrameInfoList(records(counters));
    page.startSplit();
    return TestWait::until([&] { return page.engine()->isPolling(); });
}

RingFrameRenderer::Geometry small()
{
    RingFrameRenderer::Geometry g;
    g.width = 64, g.height = 64, g.centerX = 32, g.centerY = 32, g.outerR = 30, g.innerR = 26;
    return g;
}

} // namespace

class TestShowSplitWidget : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void engineInItsOwnThread();
    void depthRecordOfThePicture_data();
    void depthRecordOfThePicture();
    void previewKeepsOneFrame();
    void ignoredPayloads();
    void labels_data();
    void labels();
    void manyPagesLeaveNoThread();
    void newSetUpEndsTheRun();
    void newPathOrStartEndsTheRun();
    void startEmptiesTheRing();
    void destroyingMidRunWritesTheHeader();
    void endToEnd();
    void lostFramesSaidAtTheEnd_data();
    void lostFramesSaidAtTheEnd();
    void longPauseCountedInRanges();
    void earlierRunsBoxGoesWithTheNextRun();
    void failedWriteSaidAtTheEnd_data();
    void failedWriteSaidAtTheEnd();

private:
    QTemporaryDir m_dir;
};

void TestShowSplitWidget::form()
{
    ConnectWarningGuard guard;
    ShowSplitWidget page;
    QVERIFY(guard.warnings().isEmpty());
    const QStringList names = {"widgetInfo",   "labelSpeedName", "labelSpeed", "labelPitchName",
                               "labelPitch",   "labelRollName",  "labelRoll",  "labelHeadingName",
                               "labelHeading", "pRulertWidget"};
    for (const QString &n : names)
        QVERIFY2(page.findChild<QWidget *>(n), qPrintable(n));
    QCOMPARE(page.findChild<QLabel *>("labelSpeedName")->text(), QStringLiteral("深度/速度："));
    QVERIFY(page.findChild<QLabel *>("labelSpeedName")->isHidden());
    QCOMPARE(page.findChild<QLabel *>("labelSpeed")->text(), QStringLiteral("0000cm"));
    QCOMPARE(page.findChild<QLabel *>("labelSpeed")->minimumWidth(), 250);
    QCOMPARE(page.findChild<QLabel *>("labelPitchName")->text(), QStringLiteral("俯仰角:"));
    QCOMPARE(page.findChild<QLabel *>("labelRollName")->text(), QStringLiteral("翻滚角:"));
    QCOMPARE(page.findChild<QLabel *>("labelHeadingName")->text(), QStringLiteral("方位角:"));
    QCOMPARE(page.findChild<QLabel *>("labelHeading")->text(), QStringLiteral("0.00"));
    QVERIFY(page.findChild<QLabel *>("labelPitch")->styleSheet().contains("blue"));
    QVERIFY(page.findChild<QLabel *>("labelPitchName")->styleSheet().contains("gray"));
    QCOMPARE(page.findChild<QLabel *>("labelRoll")->maximumHeight(), 28);
    QCOMPARE(page.findChild<SpreadRulertWidget *>("pRulertWidget")->height(), 25);
    QVERIFY(page.currentImageView()->isHidden());
    QVERIFY(!page.stripView()->isHidden());
    QVERIFY(!page.isSplitRunning());
}

void TestShowSplitWidget::engineInItsOwnThread()
{
    ShowSplitWidget page;
    QThread *t = page.engine()->thread();
    QVERIFY(t != QThread::currentThread());
    QVERIFY(t->isRunning());
    QVERIFY(!page.engine()->parent());
}

void TestShowSplitWidget::depthRecordOfThePicture_data()
{
    QTest::addColumn<qint64>("frameIndex");
    QTest::addColumn<qint64>("dts");
    QTest::addColumn<int>("record"); // -1: the picture is left out
    // Six records. The decode stamp is no picture number: with B-frames it runs ahead of the pictures,
    // at 90 kHz a picture is 3600 ticks, and the last pictures of a stream come without one.
    QTest::newRow("first picture") << qint64(0) << qint64(0) << 0;
    QTest::newRow("picture 3, B-frames at 1/12800") << qint64(3) << qint64(512 * 1) << 3;
    QTest::newRow("picture 3 at 90 kHz") << qint64(3) << qint64(3600 * 3) << 3;
    QTest::newRow("last picture of a B-frame stream, no decode stamp") << qint64(5) << kNoStamp << 5;
    QTest::newRow("place unknown, no decode stamp") << qint64(-1) << kNoStamp << -1;
    QTest::newRow("place unknown, decode stamp 0") << qint64(-1) << qint64(0) << -1;
    QTest::newRow("just past the last record") << qint64(6) << qint64(512 * 5) << -1;
    QTest::newRow("far past the last record") << qint64(99) << qint64(512 * 99) << -1;
}

void TestShowSplitWidget::depthRecordOfThePicture()
{
    // A picture takes the record of its own place in the recording; one without a known place, or past the
    // last record, takes none: never the first (a pull-back to the top) nor the last (wall of another
    // depth).
    QFETCH(qint64, frameIndex);
    QFETCH(qint64, dts);
    QFETCH(int, record);
    ShowSplitWidget page;
    RingFrameRenderer ring(small());
    page.setFileHeaderInfo(ring.fileHeader());
    page.setFrameInfoList(records({100, 110, 120, 130, 140, 150}));
    page.setSplitEnabled(true);
    page.onYuvInfoChanged(payload(RingFrameRenderer::blackYuv420(64, 64), 64, 64, frameIndex, dts));
    if (record < 0) {
        QCOMPARE(page.engine()->queuedFrames(), 0);
        return;
    }
    QCOMPARE(page.engine()->queuedFrames(), 1);
    QVERIFY(page.engine()->popFrame());
    QCOMPARE(page.engine()->workSlotCounter(), 100 + 10 * record);
    QCOMPARE(page.engine()->workSlotInclination(), 1.5 + record);
}

void TestShowSplitWidget::previewKeepsOneFrame()
{
    ShowSplitWidget page;
    RingFrameRenderer ring(small());
    page.setFileHeaderInfo(ring.fileHeader());
    page.setFrameInfoList(records({1, 2, 3}));
    const QByteArray black = RingFrameRenderer::blackYuv420(64, 64);
    page.onYuvInfoChanged(payload(black, 64, 64, 0));
    page.onYuvInfoChanged(payload(black, 64, 64, 1));
    QCOMPARE(page.engine()->queuedFrames(), 1);
    page.setSplitEnabled(true);
    page.onYuvInfoChanged(payload(black, 64, 64, 2));
    QCOMPARE(page.engine()->queuedFrames(), 2);
}

void TestShowSplitWidget::ignoredPayloads()
{
    ShowSplitWidget page;
    RingFrameRenderer ring(small());
    page.setFileHeaderInfo(ring.fileHeader());
    page.onYuvInfoChanged(payload(RingFrameRenderer::blackYuv420(64, 64), 64, 64, 0)); // no records
    page.setFrameInfoList(records({1}));
    page.onYuvInfoChanged(QSharedPointer<VideoYuvInfo>());
    QCOMPARE(page.engine()->queuedFrames(), 0);
    // The same list again changes nothing; clearing empties it.
    page.setFrameInfoList(page.frameInfoList());
    QCOMPARE(page.frameInfoList().size(), 1);
    page.clearFrameInfoList();
    QVERIFY(page.frameInfoList().isEmpty());
}

void TestShowSplitWidget::labels_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("text");
    // Start depth 500 cm; 0.125 m is 12.5 cm, rounded half up: forward 513, backward -12.5 -> -12: 488.
    QTest::newRow("forward") << 1 << 0.125 << "513 cm/0";
    QTest::newRow("backward") << 2 << 0.125 << "488 cm/0";
    QTest::newRow("deeper") << 1 << 12.3449 << "1734 cm/0";
}

void TestShowSplitWidget::labels()
{
    QFETCH(int, direction);
    QFETCH(double, depth);
    ShowSplitWidget page;
    RingFrameRenderer::Geometry g = small();
    g.direction = direction;
    page.setFileHeaderInfo(RingFrameRenderer(g).fileHeader(0.434, 100, 0, 1, 500));
    // Block B, which the start depth is read from, is made by the loop's first unwrap.
    ImageSplit *e = page.engine();
    QVERIFY(e->initMap());
    std::vector<quint16> black(size_t(ImageSplit::frameBufferWords(64, 64)), 0);
    e->spreadImage0(0, 0, 0, 0, black.data());
    QCOMPARE(e->getStartDepth(), 500);
    QSharedPointer<QImage> img(new QImage(1280, 4, QImage::Format_RGB16));
    img->fill(Qt::gray);
    page.onProduceSplitImage(img, QVector3D(1.234f, -5.6f, 359.999f), depth, 0, false, false);
    QTEST(page.findChild<QLabel *>("labelSpeed")->text(), "text");
    QCOMPARE(page.findChild<QLabel *>("labelPitch")->text(), QStringLiteral("1.23"));
    QCOMPARE(page.findChild<QLabel *>("labelRoll")->text(), QStringLiteral("-5.60"));
    QCOMPARE(page.findChild<QLabel *>("labelHeading")->text(), QStringLiteral("360.00"));
    page.onProduceSplitImage(img, QVector3D(), depth, 4, false, false);
    QVERIFY(page.findChild<QLabel *>("labelSpeed")->text().endsWith(" cm/1"));
    QCOMPARE(page.imagesReceived(), 2);
}

void TestShowSplitWidget::manyPagesLeaveNoThread()
{
    QList<QPointer<QThread>> threads;
    for (int k = 0; k < 12; ++k) {
        auto *page = new ShowSplitWidget;
        threads << QPointer<QThread>(page->engine()->thread());
        if (k % 3 == 0) {
            page->setFileHeaderInfo(RingFrameRenderer(small()).fileHeader());
            page->setQsiFilePath(m_dir.filePath(QString("many%1.qsi").arg(k)));
            page->startSplit();
        }
        delete page;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QThread> &t : threads)
        WAIT_VERIFY(t.isNull());
}

void TestShowSplitWidget::newSetUpEndsTheRun()
{
    ShowSplitWidget page;
    page.resize(800, 600);
    page.show();
    RingFrameRenderer ring(small());
    const QString first = m_dir.filePath("setup1.qsi");
    page.setFileHeaderInfo(ring.fileHeader());
    page.setQsiFilePath(first);
    page.setFrameInfoList(records({0, 10}));
    page.startSplit();
    WAIT_VERIFY(page.engine()->isPolling());
    QSignalSpy spy(page.engine(), &ImageSplit::produceSplitImage);
    page.onYuvInfoChanged(payload(ring.renderYuv420(0), 64, 64, 0));
    QVERIFY(TestWait::forSignals(spy, 1));
    // Stitching: the first frame makes the file.
    page.setSplitEnabled(true);
    page.onYuvInfoChanged(payload(ring.renderYuv420(0), 64, 64, 1));
    WAIT_VERIFY(QFile::exists(first));
    // A new set-up while the run is active: the run ends first (header A written), then it lands.
    RingFrameRenderer::Geometry g = small();
    g.innerR = 20;
    page.setFileHeaderInfo(RingFrameRenderer(g).fileHeader());
    QVERIFY(!page.engine()->isRunning());
    QVERIFY(!page.isSplitRunning());
    QCOMPARE(page.engine()->stripRows(), 10);
    // Block A is on disk: the record's fields (its word at +96 is 0; block B writes 10).
    QCOMPARE(QByteArray(ProbeFileWriter::readHeader(first).version), QByteArray("qsi Ver20.06"));
    QCOMPARE(int(ProbeFileWriter::readHeader(first).word_96), 0);
    const QString second = m_dir.filePath("setup2.qsi");
    page.setQsiFilePath(second);
    page.startSplit();
    WAIT_VERIFY(page.engine()->isPolling());
    const int shown = spy.count();
    page.onYuvInfoChanged(payload(RingFrameRenderer(g).renderYuv420(0), 64, 64, 0));
    QVERIFY(TestWait::forSignals(spy, shown + 1));
    QCOMPARE(spy.last().at(0).value<QSharedPointer<QImage>>()->height(), 10);
    page.stopSplit();
    QVERIFY(page.engine()->waitForLoopEnd(TestWait::kLimitMs));
    QVERIFY(!QFile::exists(second)); // only previewed: nothing written
}

void TestShowSplitWidget::newPathOrStartEndsTheRun()
{
    ShowSplitWidget page;
    page.resize(800, 600);
    page.show();
    RingFrameRenderer ring(small());
    const QString first = m_dir.filePath("path1.qsi");
    page.setFileHeaderInfo(ring.fileHeader());
    page.setQsiFilePath(first);
    page.setFrameInfoList(records({0, 10, 20}));
    page.startSplit();
    WAIT_VERIFY(page.engine()->isPolling());
    QSignalSpy ended(page.engine(), &ImageSplit::splitLoopEnded);
    QSignalSpy spy(page.engine(), &ImageSplit::produceSplitImage);
    page.onYuvInfoChanged(payload(ring.renderYuv420(0), 64, 64, 0));
    QVERIFY(TestWait::forSignals(spy, 1));
    page.setSplitEnabled(true);
    page.onYuvInfoChanged(payload(ring.renderYuv420(0), 64, 64, 0));
    WAIT_VERIFY(QFile::exists(first));
    // A new file name under a running stitch: the run ends (its file gets block A) and the name lands.
    const QString second = m_dir.filePath("path2.qsi");
    page.setQsiFilePath(second);
    QVERIFY(!page.engine()->isRunning());
    // The loop says it ended a moment after it stops counting as running.
    QVERIFY(TestWait::forSignals(ended, 1));
    QCOMPARE(int(ProbeFileWriter::readHeader(first).word_96), 0);
    page.startSplit();
    WAIT_VERIFY(page.engine()->isPolling());
    // A start while that run is active ends it before the next loop is posted.
    page.onYuvInfoChanged(payload(ring.renderYuv420(0), 64, 64, 1));
    QVERIFY(TestWait::forSignals(spy, 2));
    page.startSplit();
    QVERIFY(TestWait::forSignals(ended, 2));
    WAIT_VERIFY(page.engine()->isPolling());
    page.stopSplit();
    QVERIFY(page.engine()->waitForLoopEnd(TestWait::kLimitMs));
    QVERIFY(TestWait::forSignals(ended, 3));
}

void TestShowSplitWidget::startEmptiesTheRing()
{
    ShowSplitWidget page;
    RingFrameRenderer ring(small());
    page.setFileHeaderInfo(ring.fileHeader());
    page.setQsiFilePath(m_dir.filePath("ring.qsi"));
    page.setFrameInfoList(records({5, 6, 7}));
    page.setSplitEnabled(true);
    const QByteArray black = RingFrameRenderer::blackYuv420(64, 64);
    for (int k = 0; k < 3; ++k)
        page.onYuvInfoChanged(payload(black, 64, 64, k));
    QCOMPARE(page.engine()->queuedFrames(), 3);
    page.startSplit();
    QCOMPARE(page.engine()->queuedFrames(), 0);
    QVERIFY(page.isSplitRunning());
    QCOMPARE(page.imagesReceived(), 0);
    page.stopSplit();
}

void TestShowSplitWidget::destroyingMidRunWritesTheHeader()
{
    // Every strip rewrites the header, so what only the teardown can write is a logical end that moved
    // without a strip: the run ends in a pull-back. The counters stay below 100 mm of travel, so no
    // travel step rewrites the header either.
    RingFrameRenderer::Geometry g;
    RingFrameRenderer ring(g);
    const QString path = m_dir.filePath("midrun.qsi");
    auto *page = new ShowSplitWidget;
    page->resize(900, 700);
    page->show();
    ImageSplit *e = page->engine();
    const double rowsPerPulse = 0.434 * 2.738095238;
    auto counterAt = [&](int offset) { return 10 + int(std::lround(offset / rowsPerPulse)); };
    const QVector<int> counters{counterAt(0), counterAt(0), counterAt(12), counterAt(26), counterAt(12)};
    page->setFileHeaderInfo(ring.fileHeader());
    page->setQsiFilePath(path);
    page->setFrameInfoList(records(counters));
    page->startSplit();
    QTRY_VERIFY_WITH_TIMEOUT(e->isPolling(), 30000);
    QSignalSpy spy(e, &ImageSplit::produceSplitImage);
    const int offsets[] = {0, 0, 12, 26, 12};
    for (int k = 0; k < 5; ++k) {
        if (k == 2)
            page->setSplitEnabled(true);
        page->onYuvInfoChanged(payload(ring.renderYuv420(offsets[k]), 896, 512, k));
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= k + 1, 30000);
    }
    // Before the teardown the header still counts the rows of the last strip.
    QTRY_COMPARE_WITH_TIMEOUT(ProbeFileWriter::readHeader(path).rows, 46, 30000);
    QPointer<QThread> thread(e->thread());
    const double pulsesPerRow = e->mean();
    delete page; // no stop: the program closes mid-stitch, right after the pull-back
    QVERIFY(thread && thread->isFinished());
    const LYNXheader h = ProbeFileWriter::readHeader(path);
    // The pull-back of 14 rows (trunc(12 pulses x 0.434 mm x 2.738 rows/mm), even) is in the header.
    QCOMPARE(h.rows, 32);
    QCOMPARE(h.data_size, 32 * 1286 * 2);
    QCOMPARE(h.file_length, 512 + 32 * 1286 * 2);
    // The survey ends on the first 6 rows of the strip at 26, each at its own place: the last 5 rows' travel on.
    QCOMPARE(h.total_pulses, counters[3] + qint32(std::floor(5 * pulsesPerRow + 0.5)));
    QCOMPARE(QFileInfo(path).size(), qint64(512 + 46 * 1286 * 2)); // the file is never shortened
}

void TestShowSplitWidget::endToEnd()
{
    RingFrameRenderer::Geometry g;
    RingFrameRenderer ring(g);
    const QString path = m_dir.filePath("page.qsi");
    ShowSplitWidget page;
    page.resize(900, 700);
    page.show();
    ImageSplit *e = page.engine();
    const QVector<int> advances{10, 12, 14, 11, 16, 10, 13};
    // Frames 0 and 1 show the same wall (the preview); 2.. advance.
    QVector<int> offsets{0, 0}, counters{counterAt(0), counterAt(0)};
    for (int a : advances) {
        offsets << offsets.last() + a;
        counters << counterAt(offsets.last());
    }
    QVERIFY(startRun(page, ring, path, counters));
    QSignalSpy spy(e, &ImageSplit::produceSplitImage);
    for (int k = 0; k < offsets.size(); ++k) {
        if (k == 2)
            page.setSplitEnabled(true);
        page.onYuvInfoChanged(payload(ring.renderYuv420(offsets[k]), 896, 512, k));
        WAIT_COMPARE(spy.count(), k + 1);
    }
    WAIT_COMPARE(page.imagesReceived(), offsets.size());
    // The strip view shows the newest band (the last image, at its start row) with the mark below it.
    const QImage shot = page.grab().toImage();
    shot.save(TestPaths::binaryDir() + QStringLiteral("/stitch_page.png"));
    const QImage strip = page.stripView()->grab().toImage();
    const int lastStart = spy.last().at(3).toInt();
    const int viewH = page.stripView()->height();
    QCOMPARE(strip.pixelColor(5, (lastStart + 19) % viewH), QColor(Qt::blue));
    QVERIFY(qGray(strip.pixel(5, (lastStart + 10) % viewH)) == 255);
    QVERIFY(page.findChild<QLabel *>("labelSpeed")->text().endsWith(QString(" cm/%1").arg(offsets.size() - 1)));
    page.stopSplit();
    QVERIFY(e->waitForLoopEnd(TestWait::kLimitMs));
    const int H = 20, W = 1286, C = 1280, rows = H + offsets.last();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), 512 + rows * W * 2);
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    QCOMPARE(h.rows, rows);
    QCOMPARE(h.data_size, rows * W * 2);
    // The last strip's rows at their own places, a row's travel a row; the others at their frame's count.
    auto own = [&](int k) { return counters.last() + qint32(std::floor(k * e->mean() + 0.5)); };
    QCOMPARE(h.total_pulses, own(H - 1));
    for (int r = 0; r < rows; ++r) {
        const quint16 *row = reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
        int k = 1;
        while (k + 1 < offsets.size() && offsets[k + 1] <= r)
            ++k;
        qint32 counter;
        std::memcpy(&counter, row + C, 4);
        QCOMPARE(counter, r >= rows - H ? own(r - (rows - H)) : counters[k]);
        for (int c = 0; c < C; c += 11) {
            const double d = ImageSplit::grayOf565(row[c]) - ring.wall(r, c);
            QVERIFY2(d >= -20.3 && d <= 9.0, qPrintable(QString("row %1 col %2: %3").arg(r).arg(c).arg(d)));
        }
    }
}

void TestShowSplitWidget::lostFramesSaidAtTheEnd_data()
{
    QTest::addColumn<int>("stallRows"); // rows the wall moves a place while the pictures are missing
    QTest::addColumn<bool>("unfilmed"); // wall no picture showed is left
    // A place a pace on, as every other: the travel divided by the pace gives the count too.
    QTest::newRow("the probe at its pace") << 10 << true;
    // The travel says nothing of the places: none (the probe still), or three times as many.
    QTest::newRow("the probe still") << 0 << false;
    QTest::newRow("the probe three times as fast") << 30 << true;
}

void TestShowSplitWidget::lostFramesSaidAtTheEnd()
{
    // The recording lacks 13 pictures while stitching: once the run has ended, the page says how many were
    // lost, though the video page has hidden it by then, whatever the probe did meanwhile.
    QFETCH(int, stallRows);
    QFETCH(bool, unfilmed);
    RingFrameRenderer ring;
    ShowSplitWidget page;
    page.resize(900, 700);
    page.show();
    ImageSplit *e = page.engine();
    const int frames = 29, stallFrom = 10, stall = 13;
    // Picture 0 and 1 show the same wall; then 10 rows a place, stallRows over the places without a picture.
    QVector<int> offsets{0, 0};
    for (int k = 2; k < frames; ++k)
        offsets << offsets.last() + (k >= stallFrom && k < stallFrom + stall ? stallRows : 10);
    QVector<int> counters;
    for (int o : offsets)
        counters << counterAt(o);
    QVERIFY(startRun(page, ring, m_dir.filePath("lost.qsi"), counters));
    QSignalSpy spy(e, &ImageSplit::produceSplitImage);
    for (int k = 0; k < frames; ++k) {
        if (k >= stallFrom && k < stallFrom + stall)
            continue;
        if (k == 2)
            page.setSplitEnabled(true);
        page.onYuvInfoChanged(payload(ring.renderYuv420(offsets[k]), 896, 512, k));
        WAIT_VERIFY(e->queuedFrames() == 0);
    }
    page.grab().save(TestPaths::binaryDir() + QStringLiteral("/stitch_page_gap.png"));
    page.stopSplit();
    page.hide();
    WAIT_VERIFY(!page.lastRunSummary().isEmpty());
    QVERIFY2(page.lastRunSummary().startsWith(QStringLiteral("录像本身丢失 13 帧：时间戳中有 13 个位置没有画面")),
             qPrintable(page.lastRunSummary()));
    QCOMPARE(page.lastRunSummary().contains(QStringLiteral("1 处共约")), unfilmed);
    QCOMPARE(e->gapCount(), unfilmed ? 1 : 0);
    auto *box = page.findChild<QMessageBox *>(QStringLiteral("runEndedBox"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), page.lastRunMessage());
    // Where the survey went, then what it lost.
    QCOMPARE(box->text(), QStringLiteral("拼接图像已写入文件：%1\n%2")
                              .arg(QDir::toNativeSeparators(m_dir.filePath("lost.qsi")), page.lastRunSummary()));
    box->grab().save(TestPaths::binaryDir() + QStringLiteral("/stitch_lost_frames_box.png"));
    box->close();
}

void TestShowSplitWidget::longPauseCountedInRanges()
{
    // A recorder's pause of 2^32 places (a stamp after a step that wrapped): the places without a picture
    // are counted as a range, at once and in no memory to speak of, and a stretch played again after a seek
    // back counts once.
    RingFrameRenderer ring(small());
    ShowSplitWidget page;
    QVERIFY(startRun(page, ring, m_dir.filePath("pause.qsi"), {3000, 3000, 3010, 3020, 3030, 3040}));
    page.setSplitEnabled(true);
    const QByteArray black = RingFrameRenderer::blackYuv420(64, 64);
    const qint64 far = qint64(1) << 32;
    auto show = [&](qint64 place, int serial) {
        QSharedPointer<VideoYuvInfo> p = payload(black, 64, 64, place);
        p->serial = serial;
        page.onYuvInfoChanged(p);
    };
    for (int serial = 1; serial <= 2; ++serial) {
        for (qint64 place : {qint64(2), qint64(3), qint64(5), far})
            show(place, serial);
    }
    page.stopSplit();
    WAIT_VERIFY(!page.lastRunSummary().isEmpty());
    QVERIFY2(page.lastRunSummary().startsWith(
                 QStringLiteral("录像本身丢失 %1 帧：时间戳中有 %1 个位置没有画面").arg(1 + (far - 6))),
             qPrintable(page.lastRunSummary()));
}

void TestShowSplitWidget::earlierRunsBoxGoesWithTheNextRun()
{
    // The end of a run is said in a box that stays until closed; a new run closes it, so that it never
    // comes up over the new run as if that one had ended. The new run's end has a box of its own.
    RingFrameRenderer ring;
    ShowSplitWidget page;
    page.resize(900, 700);
    page.show();
    ImageSplit *e = page.engine();
    const int frames = 6;
    auto offset = [](int k) { return std::max(0, k - 1) * 10; };
    QVector<int> counters;
    for (int k = 0; k < frames; ++k)
        counters << counterAt(offset(k));
    auto stitch = [&](const QString &name) {
        if (!startRun(page, ring, m_dir.filePath(name), counters))
            return false;
        for (int k = 0; k < frames; ++k) {
            if (k == 2)
                page.setSplitEnabled(true);
            page.onYuvInfoChanged(payload(ring.renderYuv420(offset(k)), 896, 512, k));
            if (!TestWait::until([&] { return e->queuedFrames() == 0; }))
                return false;
        }
        page.stopSplit();
        return e->waitForLoopEnd(TestWait::kLimitMs);
    };
    QVERIFY(stitch(QStringLiteral("first.qsi")));
    WAIT_VERIFY(page.lastRunMessage().contains(QStringLiteral("first.qsi")));
    QPointer<QMessageBox> first = page.findChild<QMessageBox *>(QStringLiteral("runEndedBox"));
    QVERIFY(first && first->isVisible());
    // The crew leaves it open and stitches again.
    QVERIFY(startRun(page, ring, m_dir.filePath(QStringLiteral("second.qsi")), counters));
    WAIT_VERIFY(!first);
    QVERIFY(!page.findChild<QMessageBox *>(QStringLiteral("runEndedBox")));
    page.setSplitEnabled(true);
    for (int k = 0; k < frames; ++k) {
        page.onYuvInfoChanged(payload(ring.renderYuv420(offset(k)), 896, 512, k));
        WAIT_VERIFY(e->queuedFrames() == 0);
    }
    page.stopSplit();
    QVERIFY(e->waitForLoopEnd(TestWait::kLimitMs));
    WAIT_VERIFY(page.lastRunMessage().contains(QStringLiteral("second.qsi")));
    const QList<QMessageBox *> boxes = page.findChildren<QMessageBox *>(QStringLiteral("runEndedBox"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->isVisible());
    QCOMPARE(boxes.first()->text(), page.lastRunMessage());
    boxes.first()->close();
}

void TestShowSplitWidget::failedWriteSaidAtTheEnd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("room"); // bytes the disk takes (0: no limit)
    QTest::newRow("folder gone") << "gone/run.qsi" << qint64(0);
    QTest::newRow("disk full mid-run") << "full.qsi" << qint64(512 + 50 * 1286 * 2);
}

void TestShowSplitWidget::failedWriteSaidAtTheEnd()
{
    // A survey that could not be written whole is never announced as written: the end says it failed.
    QFETCH(QString, name);
    QFETCH(qint64, room);
    RingFrameRenderer ring;
    const QString path = m_dir.filePath(name);
    ShowSplitWidget page;
    page.resize(900, 700);
    page.show();
    ImageSplit *e = page.engine();
    const int frames = 14;
    auto offset = [](int k) { return std::max(0, k - 1) * 10; };
    QVector<int> counters;
    for (int k = 0; k < frames; ++k)
        counters << counterAt(offset(k));
    QVERIFY(startRun(page, ring, path, counters));
    QSignalSpy spy(e, &ImageSplit::produceSplitImage);
    QScopedPointer<FileSizeLimit> limit(room > 0 ? new FileSizeLimit(room) : nullptr);
    QVERIFY(!limit || limit->isActive());
    for (int k = 0; k < frames; ++k) {
        if (k == 2)
            page.setSplitEnabled(true);
        page.onYuvInfoChanged(payload(ring.renderYuv420(offset(k)), 896, 512, k));
        WAIT_VERIFY(e->queuedFrames() == 0 && spy.count() >= 1);
    }
    page.stopSplit();
    QVERIFY(e->waitForLoopEnd(TestWait::kLimitMs));
    limit.reset();
    WAIT_VERIFY(!page.lastRunMessage().isEmpty());
    QVERIFY(e->writeFailed());
    QCOMPARE(page.lastRunMessage(),
             QStringLiteral("拼接图像文件写入失败，文件不完整：%1").arg(QDir::toNativeSeparators(path)));
    auto *box = page.findChild<QMessageBox *>(QStringLiteral("runEndedBox"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    box->close();
}

QTEST_MAIN(TestShowSplitWidget)
#include "tst_showsplitwidget.moc"
