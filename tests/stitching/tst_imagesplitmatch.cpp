// Strip matching: window scores, the sideways climb, the decisions and the accumulated turn.
#include <QtTest>

#include "stitching/imagesplit.h"
#include "support/logcapture.h"
#include "support/ringframerenderer.h"

#include <cstring>

namespace
{

// A repeatable pseudo-random gray value for (seed, row, column).
int noise(int seed, int r, int c)
{
    quint32 x = quint32(seed) * 2654435761u ^ quint32(r) * 40503u ^ quint32(c) * 2246822519u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return int(x & 0xff);
}

// An engine with the default geometry (H = 20, W = 1286) and its buffers, fed by hand.
struct HandEngine {
    RingFrameRenderer ring;
    ImageSplit engine;
    HandEngine()
    {
        engine.setFileHeaderInfo(ring.fileHeader());
        engine.initMap();
    }
    int C() const { return engine.stripColumns(); }
    int H() const { return engine.stripRows(); }
    // prev(r, c) = f(r, c) and cur(r, c) = g(r, c); the integral tables follow.
    template <typename F, typename G> void set(F f, G g)
    {
        for (int r = 0; r < H(); ++r)
            for (int c = 0; c < C(); ++c) {
                engine.prevGrayData()[size_t(r) * C() + c] = uchar(std::min(255, std::max(0, f(r, c))));
                engine.curGrayData()[size_t(r) * C() + c] = uchar(std::min(255, std::max(0, g(r, c))));
            }
        engine.buildIntegralImage(engine.prevGray(), engine.prevIntegralData());
        engine.buildIntegralImage(engine.curGray(), engine.curIntegralData());
    }
};

} // namespace

class TestImageSplitMatch : public QObject
{
    Q_OBJECT
private slots:
    void nccTriesOffsetsUpToYePlus8_data();
    void nccTriesOffsetsUpToYePlus8();
    void firstOfEqualScoresWins();
    void windowWithoutContrastNeverWins();
    void largeJump_data();
    void largeJump();
    void decisionsAtVerticalZero_data();
    void decisionsAtVerticalZero();
    void offsetNearStripEnd_data();
    void offsetNearStripEnd();
    void sideShift_data();
    void sideShift();
    void rotateStripKeepsTrailers();
    void initMapClearsState();
    void renderedPairs_data();
    void renderedPairs();
    void unrelatedStripsRunRectangleSearch();
};

void TestImageSplitMatch::nccTriesOffsetsUpToYePlus8_data()
{
    QTest::addColumn<int>("ye");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("found");
    QTest::newRow("ye 9 reaches 16") << 9 << 16 << true;
    QTest::newRow("ye 9 stops before 17") << 9 << 17 << false;
    QTest::newRow("ye 2 reaches 9") << 2 << 9 << true;
    QTest::newRow("ye 2 stops before 10") << 2 << 10 << false;
    QTest::newRow("ye 12 capped at H - 2, reaches 17") << 12 << 17 << true;
}

void TestImageSplitMatch::nccTriesOffsetsUpToYePlus8()
{
    QFETCH(int, ye);
    QFETCH(int, shift);
    QFETCH(bool, found);
    HandEngine h;
    // The current strip is the previous one moved up by `shift` rows: cur row r = prev row r + shift.
    h.set([](int r, int c) { return noise(1, r, c); }, [&](int r, int c) { return noise(1, r + shift, c); });
    double best = 0;
    const int v = h.engine.nccAtOffset(ye, 0, best);
    if (found) {
        QCOMPARE(v, shift);
        QVERIFY(std::fabs(best - 1.0) < 1e-9);
    } else {
        QVERIFY(v != shift);
        QVERIFY(best < 0.2);
    }
}

void TestImageSplitMatch::firstOfEqualScoresWins()
{
    HandEngine h;
    // Rows repeat every 4: shifts 1, 5, 9 .. all correlate perfectly; the first wins.
    h.set([](int r, int c) { return noise(2, r % 4, c); }, [](int r, int c) { return noise(2, (r + 1) % 4, c); });
    double best = 0;
    QCOMPARE(h.engine.nccAtOffset(9, 0, best), 1);
    QCOMPARE(best, 1.0);
}

void TestImageSplitMatch::windowWithoutContrastNeverWins()
{
    HandEngine h;
    h.set([](int, int) { return 90; }, [](int, int) { return 90; });
    double best = -5;
    QCOMPARE(h.engine.nccAtOffset(9, 0, best), 0);
    QCOMPARE(best, 0.0);
    int bestH = 99;
    double best2 = 5;
    h.engine.nccSearch2D(0, 14, -40, 40, bestH, best2);
    QCOMPARE(best2, -1.0);
    QCOMPARE(bestH, -40);
    // Nothing correlates: the rectangle search runs, finds nothing, and the encoder's shift (made even)
    // is used without turning.
    LogCapture log;
    QCOMPARE(h.engine.matchSplitImage(9), 8);
    bool searched = false;
    for (const QString &m : log.messages())
        searched = searched || m.startsWith(QStringLiteral("陷入局部最大"));
    QVERIFY(searched);
    QCOMPARE(h.engine.lastShift(), 0);
    QCOMPARE(h.engine.shiftAcc(), 0);
    QVERIFY(h.engine.lastMatchFailed());
}

void TestImageSplitMatch::largeJump_data()
{
    QTest::addColumn<int>("ye");
    QTest::addColumn<int>("t");
    // However large, the encoder's shift is taken whole (made even): a jump shrunk to fewer rows would leave
    // black rows that stand for more wall than their number, and stretch the rows before them.
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("29 made even") << 29 << 28;
    QTest::newRow("60, past 2.8 strips, whole") << 60 << 60;
    QTest::newRow("57, past 2.8 strips, made even") << 57 << 56;
    QTest::newRow("56") << 56 << 56;
    QTest::newRow("1001") << 1001 << 1000;
}

void TestImageSplitMatch::largeJump()
{
    QFETCH(int, ye);
    HandEngine h;
    h.set([](int r, int c) { return noise(3, r, c); }, [](int r, int c) { return noise(3, r + 4, c); });
    h.engine.setShiftState(0, 0);
    QTEST(h.engine.matchSplitImage(ye), "t");
    QCOMPARE(h.engine.lastShift(), 0);
    // A jump past the strip is no failed match: there was no overlap to find.
    QVERIFY(!h.engine.lastMatchFailed());
}

void TestImageSplitMatch::decisionsAtVerticalZero_data()
{
    QTest::addColumn<int>("noiseWeight");
    QTest::addColumn<int>("ye");
    QTest::addColumn<int>("t");
    // No movement seen (V = 0). A near-perfect match (M >= 0.98) trusts the encoder; a weaker one
    // halves it, rounded up to even.
    QTest::newRow("M 1, ye 9") << 0 << 9 << 8;
    QTest::newRow("M about 0.9, ye 9") << 2 << 9 << 4;
    QTest::newRow("M about 0.9, ye 10") << 2 << 10 << 6;
}

void TestImageSplitMatch::decisionsAtVerticalZero()
{
    QFETCH(int, noiseWeight);
    QFETCH(int, ye);
    HandEngine h;
    // cur = (2 prev + w noise) / 2: the correlation is 1 / sqrt(1 + (w/2)^2), about 0.89 for w = 1 ... and
    // the offsets other than (0, 0) see unrelated rows.
    h.set([](int r, int c) { return noise(4, r, c) / 2; },
          [&](int r, int c) { return noise(4, r, c) / 2 + noiseWeight * noise(9, r, c) / 8; });
    if (noiseWeight) {
        double best = 0;
        QCOMPARE(h.engine.nccAtOffset(ye, 0, best), 0);
        QVERIFY2(best > 0.5 && best < 0.98, qPrintable(QString::number(best)));
    }
    QTEST(h.engine.matchSplitImage(ye), "t");
    QCOMPARE(h.engine.lastShift(), 0);
    // A jump past the strip is no failed match: there was no overlap to find.
    QVERIFY(!h.engine.lastMatchFailed());
}

void TestImageSplitMatch::offsetNearStripEnd_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("ye");
    QTest::addColumn<int>("t");
    // With H = 20 a best V of 12 (H - 8) is refused when H - ye <= 7; elsewhere V is the answer.
    QTest::newRow("V 12 kept with ye 8") << 12 << 8 << 12;
    QTest::newRow("V 12 refused with ye 14") << 12 << 14 << 14;
    QTest::newRow("V 12 refused with ye 13, made even") << 12 << 13 << 12;
    QTest::newRow("V 11 kept with ye 14") << 11 << 14 << 11;
}

void TestImageSplitMatch::offsetNearStripEnd()
{
    QFETCH(int, shift);
    QFETCH(int, ye);
    HandEngine h;
    h.set([](int r, int c) { return noise(5, r, c); }, [&](int r, int c) { return noise(5, r + shift, c); });
    QTEST(h.engine.matchSplitImage(ye), "t");
}

void TestImageSplitMatch::sideShift_data()
{
    QTest::addColumn<int>("acc");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("newAcc");
    QTest::addColumn<int>("newLast");
    // Default geometry: 4 columns per degree, 44 per 10 degrees.
    QTest::newRow("50 dropped after two zero offsets") << 50 << 0 << 0 << 0 << 0;
    QTest::newRow("50 decays to 48 after b 2") << 50 << 2 << 0 << 48 << 0;
    QTest::newRow("b 1 and 10 decays to 9") << 10 << 0 << 1 << 10 << 1;
    QTest::newRow("b 6 not reduced") << 50 << 0 << 6 << 56 << 6;
    QTest::newRow("small turn kept and decayed") << 30 << 0 << 0 << 29 << 0;
    QTest::newRow("negative decays towards 0") << -40 << 3 << 0 << -38 << 0;
    QTest::newRow("wraps at the strip width") << 1270 << 0 << 20 << 10 << 20;
    QTest::newRow("nothing accumulated") << 0 << 0 << -3 << -3 << -3;
}

void TestImageSplitMatch::sideShift()
{
    QFETCH(int, acc);
    QFETCH(int, last);
    QFETCH(int, b);
    QFETCH(int, newAcc);
    HandEngine h;
    const int C = h.C(), W = h.engine.rowWidth();
    for (int r = 0; r < h.H(); ++r)
        for (int c = 0; c < C; ++c)
            h.engine.stripData()[size_t(r) * W + c] = quint16(c);
    h.engine.setShiftState(acc, last);
    h.engine.applySideShift(b);
    QCOMPARE(h.engine.shiftAcc(), newAcc);
    QTEST(h.engine.lastShift(), "newLast");
    // The strip is turned by the new accumulated shift: column c shows old column (c + d) mod C.
    const int d = newAcc;
    for (int c : {0, 1, 639, C - 1})
        QCOMPARE(int(h.engine.strip()[size_t(3) * W + c]), ((c + d) % C + C) % C);
}

void TestImageSplitMatch::rotateStripKeepsTrailers()
{
    HandEngine h;
    const int C = h.C(), W = h.engine.rowWidth();
    for (int r = 0; r < h.H(); ++r)
        for (int c = 0; c < W; ++c)
            h.engine.stripData()[size_t(r) * W + c] = quint16(r * 7 + c);
    h.engine.rotateStrip(-3);
    for (int r = 0; r < h.H(); ++r) {
        QCOMPARE(int(h.engine.strip()[size_t(r) * W + 0]), r * 7 + C - 3);
        QCOMPARE(int(h.engine.strip()[size_t(r) * W + 3]), r * 7 + 0);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(int(h.engine.strip()[size_t(r) * W + C + k]), r * 7 + C + k);
    }
}

void TestImageSplitMatch::initMapClearsState()
{
    HandEngine h;
    h.engine.setShiftState(17, -4);
    QVERIFY(h.engine.initMap());
    QCOMPARE(h.engine.shiftAcc(), 0);
    QCOMPARE(h.engine.lastShift(), 0);
}

void TestImageSplitMatch::renderedPairs_data()
{
    QTest::addColumn<int>("rowShift");
    QTest::addColumn<int>("columnShift");
    QTest::addColumn<int>("ye");
    QTest::newRow("6 rows, 3 columns") << 6 << 3 << 6;
    QTest::newRow("6 rows, -3 columns") << 6 << -3 << 9;
    QTest::newRow("10 rows, climb to 20") << 10 << 20 << 5;
    QTest::newRow("12 rows, ye too small, climb to -45") << 12 << 45 << 5;
    QTest::newRow("8 rows, climb to 45") << 8 << -45 << 8;
    QTest::newRow("4 rows, climb to -58") << 4 << 58 << 4;
    QTest::newRow("9 rows, climb to 57") << 9 << -57 << 6;
    QTest::newRow("15 rows, ye 9") << 15 << 0 << 9;
}

void TestImageSplitMatch::renderedPairs()
{
    QFETCH(int, rowShift);
    QFETCH(int, columnShift);
    QFETCH(int, ye);
    RingFrameRenderer ring;
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    const auto &g = ring.geometry();
    std::vector<quint16> f0 = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(3), g.width, g.height);
    std::vector<quint16> f1 =
        RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(3 + rowShift, columnShift), g.width, g.height);
    engine.spreadImage0(0, 0, 0, 0, f0.data());
    engine.spreadImage1(1, 0, 0, 0, f0.data());
    engine.spreadImage1(2, 0, 0, 0, f1.data());
    LogCapture log;
    const int t = engine.matchSplitImage(ye);
    QCOMPARE(t, rowShift);
    // The current strip shows wall column c + columnShift at column c: the measured offset undoes it.
    QVERIFY2(std::abs(engine.lastShift() + columnShift) <= 1, qPrintable(QString::number(engine.lastShift())));
    QCOMPARE(engine.shiftAcc(), engine.lastShift());
    for (const QString &m : log.messages())
        QVERIFY2(!m.startsWith(QStringLiteral("陷入局部最大")), qPrintable(m));
    QVERIFY(!engine.lastMatchFailed());
}

void TestImageSplitMatch::unrelatedStripsRunRectangleSearch()
{
    RingFrameRenderer ring, other(RingFrameRenderer::Geometry(), 5);
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    const auto &g = ring.geometry();
    std::vector<quint16> f0 = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(0), g.width, g.height);
    std::vector<quint16> f1 = RingFrameRenderer::toRgb565Buffer(other.renderYuv420(0), g.width, g.height);
    engine.spreadImage0(0, 0, 0, 0, f0.data());
    engine.spreadImage1(1, 0, 0, 0, f0.data());
    engine.spreadImage1(2, 0, 0, 0, f1.data());
    LogCapture log;
    const int t = engine.matchSplitImage(7);
    bool searched = false;
    for (const QString &m : log.messages())
        searched = searched || m.startsWith(QStringLiteral("陷入局部最大"));
    QVERIFY(searched);
    QVERIFY(t >= 1 && t <= 18);
}

QTEST_GUILESS_MAIN(TestImageSplitMatch)
#include "tst_imagesplitmatch.moc"
