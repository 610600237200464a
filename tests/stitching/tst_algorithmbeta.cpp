// The offline stitching test bench: its engine (parameters, unwrapping, overlap search, appending, the
// task) and its panel.
#include <QtTest>

#include "stitching/algorithmbetahelper.h"
#include "stitching/algorithmbetaoriginwidget.h"
#include "stitching/algorithmbetaspreadwidget.h"
#include "stitching/algorithmbetawidget.h"
#include "stitching/striptools.h"
#include "support/logcapture.h"
#include "support/ringframerenderer.h"
#include "support/testwait.h"

#include <limits>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace
{

// A repeatable hash of seed and pixel place, giving 0 .. 255. The arithmetic is on quint32, so
// overflow wraps by definition and the same arguments give the same gray in each run; a different
// seed gives an unrelated picture.
int noise(int seed, int r, int c)
{
    quint32 x = quint32(seed) * 2654435761u ^ quint32(r) * 40503u ^ quint32(c) * 2246822519u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return int(x & 0xff);
}

// The panel's test parameters.
bool testParams(AlgorithmBetaHelper &e, int displayHeight = 400)
{
    // The order is centre x and y, outer and inner radius, focus, begin depth, direction, image
    // width and height, pulse step, diameter, compass mode and display height. The ring just fits:
    // 256 - 250 leaves 6 pixels above it and 256 + 250 = 506 stays below 512.
    return e.calcSplitParams(448, 256, 250, 200, 420, 0, 1, 896, 512, 0.209, 100, 2, displayHeight);
}

// Small strips (H = 4) for the byte checks of the appending.
bool smallParams(AlgorithmBetaHelper &e)
{
    // The strip height is the difference of the radii, 60 - 56 = 4, while a row keeps the full
    // 1286 words. The files therefore stay short enough to compare byte by byte.
    return e.calcSplitParams(64, 64, 60, 56, 420, 0, 1, 128, 128, 0.209, 100, 2, 400);
}

// A gray ring image as a PNG-ready QImage from a rendered frame.
QImage ringImage(const RingFrameRenderer &ring, double offset)
{
    const auto &g = ring.geometry();
    const QByteArray yuv = ring.renderYuv420(offset);
    QImage img(g.width, g.height, QImage::Format_RGB32);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            // The rendered luma is in video range (16 .. 235); the bench's pictures are full-range gray.
            const int luma = uchar(yuv[y * g.width + x]);
            // Stretches 16 .. 235 to 0 .. 255, so luma 126 becomes 110 * 255 / 219 = 128.08,
            // rounded to 128. The clamp catches luma outside the video range, which would
            // otherwise give values qRgb cannot hold.
            const int v = qBound(0, int(std::lround((luma - 16) * 255.0 / 219.0)), 255);
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img;
}

} // namespace

// Qt Test runs initTestCase first and then the slots in the order declared here, calling a test
// once for each row of the _data slot of the same name. Each test builds its own engine or panel,
// so the state they share is the data root and what the process itself keeps, such as the debug
// image counter.
class TestAlgorithmBeta : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void derivedValues();
    void refusesParameters_data();
    void refusesParameters();
    void refusesFocus_data();
    void refusesFocus();
    void destroyingThePanelEndsItsThread();
    void headerBlock();
    void rotation_data();
    void rotation();
    void largeGap_data();
    void largeGap();
    void decisionsAtVerticalZero_data();
    void decisionsAtVerticalZero();
    void drift_data();
    void drift();
    void appendCases_data();
    void appendCases();
    void parseFrameInfo_data();
    void parseFrameInfo();
    void pickedFilesSortedAndParsed();
    void panelForm();
    void panelLabelsAndCoordinates();
    void taskEndToEnd();
    void emptyListEndsAtOnce();

private:
    // Holds the data root for the whole run and removes it when the test object goes, so it has to
    // outlive each panel.
    QTemporaryDir m_root;
};

void TestAlgorithmBeta::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Has to be set before a test asks for the data folder, or the output would land outside the
    // temporary directory. pickedFilesSortedAndParsed checks that the folder really lies below
    // this root.
    qputenv("ORBIS_VIEWER_DATA_ROOT", (m_root.path() + "/").toUtf8());
}

void TestAlgorithmBeta::derivedValues()
{
    AlgorithmBetaHelper e;
    QVERIFY(testParams(e));
    QCOMPARE(e.stripRows(), 50);
    // 1280 pixel columns and a trailer of 6 words, which holds the frame's counter and attitude.
    QCOMPARE(e.rowWidth(), 1286);
    // The two arcs agree with 1 and 20 degrees on the outer radius: 250 * pi / 180 = 4.36 and
    // twenty times that, 87.27, both cut to whole pixels.
    QCOMPARE(e.arc1(), 4);
    QCOMPARE(e.arc20(), 87);
    // The mean scale is outer * inner / (focus * strip rows) = 250 * 200 / (420 * 50) = 2.380952.
    // taskEndToEnd uses the same formula to turn rows into pulses.
    QVERIFY(std::fabs(e.meanPixel() - 2.380952) < 1e-5);
    QCOMPARE(e.stepPace(), 50);
    // 50 pulses move the wall trunc(50 * 0.209 * 2.381) = 24 rows.
    QCOMPARE(int(50 * 0.209 * e.meanPixel()), 24);
}

void TestAlgorithmBeta::refusesParameters_data()
{
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<int>("ro");
    QTest::addColumn<int>("ri");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("pulse");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<bool>("ok");
    QTest::newRow("test parameters") << 448 << 256 << 250 << 200 << 896 << 512 << 0.209 << 100 << true;
    // The outer circle reaches row 260 + 250 = 510 of 0 .. 511, so one row stays free. With a
    // centre of 261 it touches row 511, the last one, and is refused although it still lies inside
    // the picture.
    QTest::newRow("one pixel to spare below") << 448 << 260 << 250 << 200 << 896 << 512 << 0.209 << 100 << true;
    QTest::newRow("no pixel to spare below") << 448 << 261 << 250 << 200 << 896 << 512 << 0.209 << 100 << false;
    QTest::newRow("ring past the right edge") << 700 << 256 << 250 << 200 << 896 << 512 << 0.209 << 100 << false;
    QTest::newRow("ring past the top") << 448 << 240 << 250 << 200 << 896 << 512 << 0.209 << 100 << false;
    QTest::newRow("equal radii") << 448 << 256 << 250 << 250 << 896 << 512 << 0.209 << 100 << false;
    QTest::newRow("pulse step 0") << 448 << 256 << 250 << 200 << 896 << 512 << 0.0 << 100 << false;
    QTest::newRow("diameter 1") << 448 << 256 << 250 << 200 << 896 << 512 << 0.209 << 1 << false;
    QTest::newRow("inner radius 0") << 448 << 256 << 250 << 0 << 896 << 512 << 0.209 << 100 << false;
    QTest::newRow("ring past the left edge") << 200 << 256 << 250 << 200 << 896 << 512 << 0.209 << 100 << false;
    QTest::newRow("negative pulse step") << 448 << 256 << 250 << 200 << 896 << 512 << -0.209 << 100 << false;
    QTest::newRow("infinite pulse step") << 448 << 256 << 250 << 200 << 896 << 512
                                         << std::numeric_limits<double>::infinity() << 100 << false;
    QTest::newRow("pulse step no number")
        << 448 << 256 << 250 << 200 << 896 << 512 << std::numeric_limits<double>::quiet_NaN() << 100 << false;
    QTest::newRow("no width") << 448 << 256 << 250 << 200 << 0 << 512 << 0.209 << 100 << false;
    // The ring itself fits (144 + 140 = 284 of 288 rows) and the other values are those of the
    // accepted rows, so the refusal goes with the row width: 774 words, 768 columns and the
    // trailer, in place of 1286.
    QTest::newRow("384x288 rows of 774 words") << 192 << 144 << 140 << 120 << 384 << 288 << 0.209 << 100 << false;
}

void TestAlgorithmBeta::refusesParameters()
{
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(int, ro);
    QFETCH(int, ri);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, pulse);
    QFETCH(int, diameter);
    QFETCH(bool, ok);
    AlgorithmBetaHelper e;
    // The capture has to exist before the call, because the refusal is logged from inside
    // calcSplitParams.
    LogCapture log;
    QCOMPARE(e.calcSplitParams(cx, cy, ro, ri, 420, 0, 1, w, h, pulse, diameter, 2, 100), ok);
    if (w == 384)
        QCOMPARE(e.rowWidth(), 774);
    if (!ok) {
        bool logged = false;
        for (const QString &m : log.messages())
            logged = logged || m.startsWith(QStringLiteral("calcSplitParams: 参数无法拼接"));
        QVERIFY(logged);
        QVERIFY(!e.initMap());
        // A task with such parameters ends at once.
        QSignalSpy ended(&e, &AlgorithmBetaHelper::taskEnded);
        // The list is not empty, so the task cannot end merely for want of pictures. It runs in
        // this thread, which is why the signal can be counted right after the call.
        e.setImageFileList({"x.png"});
        e.imageSplitBetterTask();
        QCOMPARE(ended.count(), 1);
    }
}

void TestAlgorithmBeta::refusesFocus_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("ok");
    QTest::newRow("420") << 420 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("negative") << -420 << false;
}

void TestAlgorithmBeta::refusesFocus()
{
    QFETCH(int, focus);
    QFETCH(bool, ok);
    AlgorithmBetaHelper e;
    LogCapture log;
    QCOMPARE(e.calcSplitParams(448, 256, 250, 200, focus, 0, 1, 896, 512, 0.209, 100, 2, 100), ok);
    // Compares two truths, so the message has to appear for a refused focus and has to be missing
    // for an accepted one. It also has to carry the offending value.
    QCOMPARE(log.contains(QStringLiteral("calcSplitParams: 参数无法拼接 ... 焦距无效 %1").arg(focus)), !ok);
}

void TestAlgorithmBeta::headerBlock()
{
    AlgorithmBetaHelper e;
    QVERIFY(testParams(e));
    QVERIFY(e.initMap());
    const LYNXheader &b = e.headerBlock();
    QCOMPARE(QByteArray(b.version), QByteArray("qsi Ver20.06"));
    QCOMPARE(b.header_size, 512);
    // A new header already counts one strip: the 512 bytes of the header and 50 rows of 1286
    // two-byte words.
    QCOMPARE(b.file_length, 512 + 1286 * 50 * 2);
    // The pulse step is stored twice as an integer, in thousandths (0.209 gives 209) and in
    // hundred-thousandths (20900).
    QCOMPARE(int(b.pulse_step), 209);
    QCOMPARE(b.pulse_step_add, 20900);
    QCOMPARE(int(b.outer_radius), 250);
    QCOMPARE(int(b.inner_radius), 200);
    QCOMPARE(int(b.begin_depth), 0);
    QCOMPARE(b.begin_depth_add, 0);
    QCOMPARE(b.width, 1286);
    QCOMPARE(b.rows, 50);
    QCOMPARE(b.total_pulses, 0);
    QCOMPARE(b.compass_mode, 2);
    QCOMPARE(b.move_dir, 1);
    QCOMPARE(b.green_mask, 0x7e0);
}

void TestAlgorithmBeta::rotation_data()
{
    QTest::addColumn<int>("compass");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("heading");
    QTest::addColumn<int>("shift");
    // One degree is 1280 / 360 = 3.56 columns, so a heading of 30 gives 106.67, cut to 106, and
    // the roll decides the sign: minus at 100, plus at 10. With compass 1 the roll itself counts:
    // -30 is taken as 330 degrees, which gives 1173.33, cut to 1173.
    QTest::newRow("compass 2, roll 100, heading 30") << 2 << 1 << 100.0 << 30.0 << -106;
    QTest::newRow("compass 2, roll 10, heading 30") << 2 << 1 << 10.0 << 30.0 << 106;
    QTest::newRow("compass 1, roll -30") << 1 << 1 << -30.0 << 0.0 << -1173;
    QTest::newRow("backward negates") << 2 << 2 << 10.0 << 30.0 << -106;
}

void TestAlgorithmBeta::rotation()
{
    QFETCH(int, compass);
    QFETCH(int, direction);
    QFETCH(double, roll);
    QFETCH(double, heading);
    AlgorithmBetaHelper e;
    QVERIFY(e.calcSplitParams(448, 256, 250, 200, 420, 0, direction, 896, 512, 0.209, 100, compass, 100));
    QTEST(e.getRotationPixels(roll, heading), "shift");
}

void TestAlgorithmBeta::largeGap_data()
{
    QTest::addColumn<int>("e");
    QTest::addColumn<int>("t");
    // Each of these estimates is more than the 50 rows of a strip, so the two strips share no rows
    // to compare. 59 comes back as the even number below it, 140 is left alone, and 141 is cut to
    // about four fifths (112.8).
    QTest::newRow("59: no probing") << 59 << 58;
    QTest::newRow("141 damped to 112") << 141 << 112;
    QTest::newRow("140 kept") << 140 << 140;
}

void TestAlgorithmBeta::largeGap()
{
    QFETCH(int, e);
    AlgorithmBetaHelper h;
    QVERIFY(testParams(h));
    QVERIFY(h.initMap());
    LogCapture log;
    // No gray data is filled in before this call, so the result has to come from the estimate
    // alone. The missing maxindx lines show that no overlap search was logged, and the drift has
    // to stay 0.
    QTEST(h.matchSplitImage(e), "t");
    QCOMPARE(h.lastDrift(), 0);
    for (const QString &m : log.messages())
        QVERIFY(!m.startsWith(QStringLiteral("maxindx")));
}

void TestAlgorithmBeta::decisionsAtVerticalZero_data()
{
    QTest::addColumn<int>("noiseWeight");
    QTest::addColumn<int>("e");
    QTest::addColumn<int>("t");
    QTest::newRow("M 1, e 30") << 0 << 30 << 30;
    QTest::newRow("M about 0.9, e 30") << 2 << 30 << 16;
    QTest::newRow("M about 0.9, e 9 made even") << 2 << 9 << 4;
}

void TestAlgorithmBeta::decisionsAtVerticalZero()
{
    QFETCH(int, noiseWeight);
    QFETCH(int, e);
    AlgorithmBetaHelper h;
    QVERIFY(testParams(h));
    QVERIFY(h.initMap());
    // The gray buffers hold pixels only and step by C = 1280, unlike the strip, whose rows step by
    // 1286 words.
    const int C = 1280, H = 50;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < C; ++c) {
            // Halving leaves room for the added noise: at weight 2 the sum is at most 127 + 63 =
            // 190 and cannot wrap in a uchar. Weight 0 makes both pictures equal, a match of
            // exactly 1; weight 2 adds a quarter of the variance, which gives about sqrt(1 / 1.25)
            // = 0.89.
            h.prevGrayData()[size_t(r) * C + c] = uchar(noise(4, r, c) / 2);
            h.curGrayData()[size_t(r) * C + c] = uchar(noise(4, r, c) / 2 + noiseWeight * noise(9, r, c) / 8);
        }
    // The pixels were written straight into the buffers, so the integral tables have to be built
    // from them here; otherwise they would not belong to these pictures.
    StripTools::buildIntegral(h.prevGrayData().data(), C, H, h.prevIntegralData());
    StripTools::buildIntegral(h.curGrayData().data(), C, H, h.curIntegralData());
    LogCapture log;
    QTEST(h.matchSplitImage(e), "t");
    QVERIFY(log.contains(QStringLiteral("图像没有 X轴偏移")));
}

void TestAlgorithmBeta::drift_data()
{
    QTest::addColumn<int>("acc");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("newAcc");
    QTest::addColumn<QString>("line");
    // A total of 100 is dropped to 0 and the strip is not turned. In the other two rows the new
    // total is the logged value plus b: 48 + 2 = 50 and -2 + 0 = -2.
    QTest::newRow("100 reset") << 100 << 0 << 0 << 0 << "当前累积误差太大，清零处理 ... 100";
    QTest::newRow("50 with b 2") << 50 << 0 << 2 << 50 << "post 满足可修正条件，修正算法介入 ... 48";
    QTest::newRow("-3 with b 0 after 1") << -3 << 1 << 0 << -2 << "post 满足可修正条件，修正算法介入 ... -2";
}

void TestAlgorithmBeta::drift()
{
    QFETCH(int, acc);
    QFETCH(int, last);
    QFETCH(int, b);
    QFETCH(int, newAcc);
    QFETCH(QString, line);
    AlgorithmBetaHelper h;
    QVERIFY(testParams(h));
    QVERIFY(h.initMap());
    const int W = 1286, C = 1280;
    // Each pixel of row 7 holds its own column number, so after the turn the value in column 0
    // tells directly which old column moved there. For a total of -2 that is column 1278.
    for (int c = 0; c < C; ++c)
        h.stripData()[size_t(7) * W + c] = quint16(c);
    h.setDriftState(acc, last);
    LogCapture log;
    h.correctDrift(b);
    QCOMPARE(h.drift(), newAcc);
    QCOMPARE(h.lastDrift(), b);
    QVERIFY2(log.contains(line), qPrintable(line));
    // A positive turn moves the picture to the left: column j shows old column j + acc.
    QCOMPARE(int(h.stripData()[size_t(7) * W + 0]), ((newAcc % C) + C) % C);
}

void TestAlgorithmBeta::appendCases_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("t");
    QTest::addColumn<QString>("kind");
    // H = 4.
    QTest::newRow("t = H") << 4 << 4 << "append";
    // The gap is g = t - H, and a negative one is an overlap, here of 4 - 3 = 1 row. Below H the
    // gap is mirrored from the strip. From H to 3H it is filled from both sides if the file has
    // more than t rows. A shorter file, or a gap of 4H, gives black rows.
    QTest::newRow("overlap of 1") << 4 << 3 << "overlap";
    QTest::newRow("gap below H") << 4 << 6 << "mirror";
    QTest::newRow("gap of H, file longer than t") << 16 << 8 << "reverse";
    QTest::newRow("gap of 3H, file longer than t") << 20 << 16 << "reverse";
    QTest::newRow("gap of H, file too short") << 4 << 8 << "black";
    QTest::newRow("gap of 4H") << 40 << 20 << "black";
}

void TestAlgorithmBeta::appendCases()
{
    QFETCH(int, before);
    QFETCH(int, t);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    AlgorithmBetaHelper h;
    QVERIFY(smallParams(h));
    QVERIFY(h.initMap());
    h.setQsiFilePath(dir.filePath("small.qsi"));
    const int H = 4, W = 1286, C = 1280;
    // Makes each row recognisable: pixels carry the strip's tag, the row and the low six bits of
    // the column, and the first trailer word carries the count. The largest value, for tag 10, is
    // (163) * 64 + 63 = 10495, well inside 16 bits.
    auto fillStrip = [&](int tag, int count) {
        for (int r = 0; r < H; ++r) {
            for (int c = 0; c < C; ++c)
                h.stripData()[size_t(r) * W + c] = quint16((tag * 16 + r) * 64 + (c & 63));
            h.stripData()[size_t(r) * W + C] = quint16(count);
        }
        for (size_t k = 0; k < h.curGrayData().size(); ++k)
            h.curGrayData()[k] = 0;
    };
    QVERIFY(h.openQsiFile());
    fillStrip(1, 10);
    QFile raw(dir.filePath("small.qsi"));
    // The file: `before` rows of strips 1, 2, ..
    {
        // ReadWrite keeps what openQsiFile has put into the file, where WriteOnly alone would
        // truncate it. The close below flushes the rows to the file before the engine goes on with
        // it.
        QVERIFY(raw.open(QIODevice::ReadWrite));
        raw.seek(512);
        for (int k = 0; k < before / H; ++k) {
            fillStrip(k + 1, 10 * (k + 1));
            raw.write(reinterpret_cast<const char *>(h.stripData()), W * H * 2);
        }
        raw.close();
    }
    // The rows were written past the engine, so its header has to be told how many there are; the
    // row total expected after the append builds on this number.
    h.headerBlockData().rows = before;
    fillStrip(9, 99);
    // A copy, so that the checks compare with the strip as it was before writeSplitRows had its
    // hands on it.
    std::vector<quint16> fresh(h.stripData(), h.stripData() + W * H);
    QSignalSpy spy(&h, &AlgorithmBetaHelper::produceSplitImage);
    QVERIFY(h.writeSplitRows(t));
    h.closeFile();
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The file grows by t rows whatever the kind: an overlap rewrites H - t old rows, and a gap
    // adds t - H rows in front of the strip.
    QCOMPARE(bytes.size(), 512 + (before + t) * W * 2);
    auto row = [&](int r) { return reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W; };
    auto sameRow = [&](const quint16 *a, const quint16 *b) { return std::memcmp(a, b, W * 2) == 0; };
    QCOMPARE(h.headerBlock().rows, before + t);
    QCOMPARE(h.headerBlock().data_size, (before + t) * W * 2);
    QCOMPARE(spy.count(), 1);
    const int g = t - H;
    // The strip's rows end the file (in an overlap its first row went through the seam).
    for (int r = kind == "overlap" ? 1 : 0; r < H; ++r)
        QVERIFY(sameRow(row(before + t - H + r), &fresh[size_t(r) * W]));
    if (kind == "append") {
        QCOMPARE(spy.at(0).at(5).toBool(), false);
    } else if (kind == "overlap") {
        // The new gray rows are 0 and the old ones are not: the seam stays in the old row of the overlap
        // (the first candidate), so the old pixels are kept with the new trailer.
        QCOMPARE(row(before - 1)[100], quint16((1 * 16 + 3) * 64 + (100 & 63)));
        // The pixels above are still those of strip 1, row 3, for example (16 + 3) * 64 + 36 =
        // 1252 in column 100, but the trailer is already the new strip's. A row's count therefore
        // does not tell whose pixels it shows.
        QCOMPARE(row(before - 1)[C], quint16(99));
    } else if (kind == "mirror") {
        // Block rows g-1 .. 0 are the strip's rows 0 .. g-1, with the file's last rows over the seam.
        for (int k = 0; k < g; ++k)
            QCOMPARE(row(before + g - 1 - k)[C], fresh[size_t(k) * W + C]);
        // The sixth argument of the signal is true here, where a gap was filled, and false where
        // the strip was simply appended.
        QCOMPARE(spy.at(0).at(5).toBool(), true);
    } else if (kind == "reverse") {
        // The gap is closed from both ends. With 20 rows before and g = 12, rows 31 down to 28 are
        // the strip's rows 0 to 3, and rows 20 to 27 repeat the file's rows 19 down to 12. With g
        // = H the second loop has nothing to do.
        for (int k = 0; k < H; ++k)
            QVERIFY(sameRow(row(before + g - 1 - k), &fresh[size_t(k) * W]));
        for (int i = 0; i < g - H; ++i)
            QCOMPARE(row(before + i)[C], row(before - 1 - i)[C]);
    } else {
        // Black rows still carry the new strip's count, so the gap is not without a counter.
        for (int k = 0; k < g; ++k) {
            QCOMPARE(row(before + k)[50], quint16(0));
            QCOMPARE(row(before + k)[C], quint16(99));
        }
    }
}

void TestAlgorithmBeta::parseFrameInfo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QVector3D>("attitude");
    // The fields after the counter are the attitude in hundredths of a degree, 150 giving 1.5, and
    // the number after the last hyphen is the place in the sequence. The minus of -250 must not be
    // mistaken for that hyphen.
    QTest::newRow("plain") << "/data/a_100_150_-250_3600-2.jpg" << 100 << QVector3D(1.5f, -2.5f, 36.0f);
    QTest::newRow("zeros") << "/data/a_50_0_0_0-10.jpg" << 50 << QVector3D(0, 0, 0);
    // The folder's own "_", "-" and "." never count.
    QTest::newRow("folder with separators")
        << "/data/survey_A/2024.05-x/a_77_10_20_30-1.png" << 77 << QVector3D(0.1f, 0.2f, 0.3f);
    QTest::newRow("not the naming form") << "/data/picture.png" << 0 << QVector3D(0, 0, 0);
}

void TestAlgorithmBeta::parseFrameInfo()
{
    QFETCH(QString, path);
    // Values no row expects, so a name that cannot be parsed has to set both results to zero and
    // not just leave them alone.
    int counter = -1;
    QVector3D attitude(9, 9, 9);
    AlgorithmBetaWidget::parseFrameInfo(path, counter, attitude);
    QTEST(counter, "counter");
    QTEST(attitude, "attitude");
}

void TestAlgorithmBeta::pickedFilesSortedAndParsed()
{
    AlgorithmBetaWidget panel;
    // Given in the wrong order on purpose. The order is by number, 2 before 10, where a comparison
    // as text would put 10 first.
    panel.setPickedFiles({"/d/survey_A/2024.05/a_50_0_0_0-10.jpg", "/d/survey_A/2024.05/a_100_150_-250_3600-2.jpg"});
    QCOMPARE(panel.fileList().first(), QStringLiteral("/d/survey_A/2024.05/a_100_150_-250_3600-2.jpg"));
    QVERIFY(AlgorithmBetaWidget::compareImageIndex("x/a-2.jpg", "x/a-10.jpg"));
    QVERIFY(!AlgorithmBetaWidget::compareImageIndex("2024.05-9/a-10.jpg", "2024.05-9/a-2.jpg"));
    QVERIFY(QFileInfo(AlgorithmBetaWidget::testDataFolder()).isDir());
    QVERIFY(AlgorithmBetaWidget::testDataFolder().startsWith(m_root.path()));
}

void TestAlgorithmBeta::panelForm()
{
    AlgorithmBetaWidget panel;
    QCOMPARE(panel.objectName(), QStringLiteral("AlgorithmBetaWidget"));
    QCOMPARE(panel.size(), QSize(1200, 600));
    QCOMPARE(panel.originWidget()->minimumSize(), QSize(896, 512));
    QCOMPARE(panel.originWidget()->maximumSize(), QSize(896, 512));
    QCOMPARE(panel.findChildren<QLabel *>("labelEncoderName").size(), 2);
    QCOMPARE(panel.findChild<QPushButton *>("btnStartStop")->text(), QStringLiteral("启动拼接"));
    QCOMPARE(panel.findChild<QPushButton *>("btnTestSpread")->text(), QStringLiteral("测试展开函数"));
    QCOMPARE(panel.findChild<QPushButton *>("btnFileSeek")->minimumHeight(), 35);
    QCOMPARE(panel.findChild<QLabel *>("labelSpeadImageUp")->minimumHeight(), 80);
    // The engine lives in a thread of its own, so the tests on the panel have to wait for its
    // signals and cannot expect results right after a click.
    QVERIFY(panel.engine()->thread() != QThread::currentThread());
}

void TestAlgorithmBeta::panelLabelsAndCoordinates()
{
    AlgorithmBetaWidget panel;
    panel.resize(1200, 900);
    panel.show();
    QSharedPointer<QImage> img(new QImage(1280, 10, QImage::Format_RGB16));
    img->fill(Qt::gray);
    // Before any block the strip view reports no coordinates.
    QSignalSpy hints(panel.spreadWidget(), &AlgorithmBetaSpreadWidget::coordHintInfo);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel.spreadWidget(), &move);
    QCOMPARE(hints.count(), 0);
    panel.onProduceSplitImage(img, QVector3D(1.234f, 2, 3), 1.5249, 0, false, false, "/no/such.png");
    QCOMPARE(panel.findChild<QLabel *>("labelEncoder")->text(), QStringLiteral("152 cm/1"));
    QCOMPARE(panel.findChild<QLabel *>("labelPitch")->text(), QStringLiteral("1.23"));
    QApplication::sendEvent(panel.spreadWidget(), &move);
    QCOMPARE(hints.count(), 1);
    // Read only after the panel is shown and laid out, since the hint depends on the real width. x
    // is scaled from the widget to the 1280 columns of the block, while y is passed on unscaled.
    const int w = panel.spreadWidget()->width();
    QCOMPARE(hints.at(0).at(0).toPoint(), QPoint(int(std::lround(10.0 * 1280 / w)), 5));
    QCOMPARE(panel.findChild<QLabel *>("labelInfo")->text(),
             QStringLiteral("x: %1; y: 5;").arg(int(std::lround(10.0 * 1280 / w))));
}

void TestAlgorithmBeta::taskEndToEnd()
{
    // Ring images of one wall in a folder whose name holds "_", "-" and ".".
    RingFrameRenderer::Geometry g;
    g.outerR = 250, g.innerR = 200;
    RingFrameRenderer ring(g);
    QTemporaryDir dir;
    const QString folder = dir.filePath("survey_A-2024.05");
    QVERIFY(QDir().mkpath(folder));
    const double rowsPerPulse = 0.209 * 250.0 * 200.0 / (420.0 * 50);
    // Rows the wall moves between frames. At 0.4976 rows a pulse, 26 rows are 52 pulses, over the
    // step of 50, but 10 rows are only 20 pulses, so that frame is passed over. The next one then
    // lies 10 + 35 = 45 rows from frame 2, still less than a strip, so 5 rows are left to match.
    const QVector<int> advances{26, 30, 10, 35, 28};
    QVector<int> offsets{0}, counters{1000};
    for (int a : advances) {
        offsets << offsets.last() + a;
        counters << 1000 + int(std::lround(offsets.last() / rowsPerPulse));
    }
    QStringList paths;
    for (int k = 0; k < offsets.size(); ++k) {
        const QString p =
            QString("%1/wall_%2_%3_0_0-%4.png").arg(folder).arg(counters[k]).arg(k == 1 ? 150 : 0).arg(k + 1);
        QVERIFY(ringImage(ring, offsets[k]).save(p));
        paths << p;
    }
    // An unreadable file and one of another size among them: skipped, their data consumed.
    QFile bad(folder + "/wall_5000_0_0_0-3.png");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not an image");
    bad.close();
    // Both bad files carry counter 5000, far from the real 1000 .. 1259. If their data were left
    // behind for the next good frame, the counter check on the rows would show it.
    QImage(64, 64, QImage::Format_RGB32).save(folder + "/wall_5000_0_0_0-4.png");
    // Renumber so that the sequence puts the two bad files between frames 1 and 2.
    QStringList all;
    // Frames 0 and 1 keep the numbers 1 and 2, and the later ones move to 5 .. 8, which frees 3
    // and 4. Only the numbers change; counter and attitude stay as saved.
    for (int k = 0; k < paths.size(); ++k) {
        const QString renamed = QString("%1/wall_%2_%3_0_0-%4.png")
                                    .arg(folder)
                                    .arg(counters[k])
                                    .arg(k == 1 ? 150 : 0)
                                    .arg(k < 2 ? k + 1 : k + 3);
        if (renamed != paths[k])
            QVERIFY(QFile::rename(paths[k], renamed));
        all << renamed;
    }
    // Added at the end of the list, so it is the panel's sorting that has to bring them into third
    // and fourth place.
    all << folder + "/wall_5000_0_0_0-3.png" << folder + "/wall_5000_0_0_0-4.png";

    AlgorithmBetaWidget panel;
    panel.resize(1200, 900);
    panel.show();
    panel.setPickedFiles(all);
    QCOMPARE(panel.fileList().size(), 8);
    // The counter belongs to the process, so the expected names start from its present value and
    // not from a fixed number. Reading it does not advance it.
    const int firstImage = AlgorithmBetaHelper::nextDebugImageNumber();
    QSignalSpy ended(panel.engine(), &AlgorithmBetaHelper::taskEnded);
    LogCapture log;
    panel.findChild<QPushButton *>("btnStartStop")->click();
    QVERIFY(TestWait::forSignals(ended));
    // Running out of pictures does not flip the button back: it still offers to stop, and the next
    // click counts as a stop.
    QCOMPARE(panel.findChild<QPushButton *>("btnStartStop")->text(), QStringLiteral("停止拼接"));

    // Frame 3 (offset +10) moved less than a step: skipped; the next is matched against frame 2.
    const int H = 50, W = 1286, C = 1280;
    // Indices into offsets and counters of the frames that reach the file. The file ends 129 rows
    // below the first strip's start plus one strip, 179 rows in all.
    QVector<int> used{0, 1, 2, 4, 5};
    const int rows = H + offsets.last();
    const QString out = AlgorithmBetaWidget::testDataFolder() + "/alpha-001.qsi";
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), 512 + rows * W * 2);
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    QCOMPARE(h.rows, rows);
    QCOMPARE(h.data_size, rows * W * 2);
    QCOMPARE(h.file_length, 512 + rows * W * 2);
    QCOMPARE(h.total_pulses, counters.last());
    for (int r = 0; r < rows; ++r) {
        // A later strip takes over the rows from its offset on, so the owner of row r is the last
        // used frame starting at or above it. Row 70 belongs to frame 2 (offset 56, counter 1113),
        // although the skipped frame 3 starts at 66.
        const quint16 *row = reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
        int k = 0;
        for (int u : used)
            if (offsets[u] <= r)
                k = u;
        qint32 counter;
        // The counter fills the first two trailer words as one 32-bit value. The word after them
        // is the first angle in tenths of a degree, so the 150 in the name of frame 1 arrives as
        // 15.
        std::memcpy(&counter, row + C, 4);
        QCOMPARE(counter, counters[k]);
        QCOMPARE(int(qint16(row[C + 2])), k == 1 ? 15 : 0);
        for (int c = 0; c < C; c += 13) {
            const double d = StripTools::grayOf565(row[c]) - ring.wall(r, c);
            // The same bounds as in tst_imagesplitdriver: the unwrapping's tolerance of -17.3 ..
            // +6, widened by 3 on both sides for a small sideways turn the matcher may pick up.
            QVERIFY2(d >= -20.3 && d <= 9.0, qPrintable(QString("row %1 col %2: %3").arg(r).arg(c).arg(d)));
        }
    }
    // One debug image per unwrapped strip, numbered on from the process-wide counter.
    for (int n = 0; n < used.size(); ++n)
        QVERIFY(QFile::exists(AlgorithmBetaWidget::testDataFolder() +
                              QString("/images/alpha-001-%1.jpg").arg(firstImage + n)));
    QCOMPARE(AlgorithmBetaHelper::nextDebugImageNumber(), firstImage + used.size());
    int skipped = 0;
    for (const QString &m : log.messages())
        skipped += m.contains(QStringLiteral("无法读取或尺寸不符")) ? 1 : 0;
    QCOMPARE(skipped, 2);
    QVERIFY(log.contains(QStringLiteral("图片已经处理完了，无法进行拼接操作!")));
}

void TestAlgorithmBeta::emptyListEndsAtOnce()
{
    AlgorithmBetaWidget panel;
    panel.setPickedFiles({});
    QSignalSpy ended(panel.engine(), &AlgorithmBetaHelper::taskEnded);
    LogCapture log;
    panel.findChild<QPushButton *>("btnStartStop")->click();
    QVERIFY(TestWait::forSignals(ended));
    QVERIFY(log.contains(QStringLiteral("没有任何原始图片，拼接线程退出!\r\n")));
    // The task has ended by itself, but the panel still takes this click as the stop; had it
    // started a new run, isRunning() would be true.
    panel.findChild<QPushButton *>("btnStartStop")->click();
    QVERIFY(!panel.isRunning());
}

void TestAlgorithmBeta::destroyingThePanelEndsItsThread()
{
    auto *panel = new AlgorithmBetaWidget;
    // QPointers turn null when their object is destroyed, so both can be tested after the delete.
    // The thread has to be fetched now, while the engine still exists.
    QPointer<AlgorithmBetaHelper> engine = panel->engine();
    QPointer<QThread> thread = engine->thread();
    QVERIFY(thread && thread != QThread::currentThread());
    QVERIFY(thread->isRunning());
    delete panel;
    // The engine is gone with the panel; its thread has ended and is deleted by the event loop.
    QVERIFY(engine.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 30000);
}

// The panel tests create widgets, so a full QApplication is needed; the guiless main would not do.
QTEST_MAIN(TestAlgorithmBeta)
#include "tst_algorithmbeta.moc"
