// Ring-to-strip unwrapping of the stitching engine, driven on the test thread without a worker.
#include <QtTest>

#include "support/logcapture.h"
#include "support/ringframerenderer.h"
#include "stitching/imagesplit.h"

#include <opencv2/imgproc.hpp>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using Geometry = RingFrameRenderer::Geometry;

// Arguments go by position into a RingFrameRenderer::Geometry: frame size, ring centre, outer
// radius before inner radius, direction 1 or 2, and the number of strip columns. Swapping ro and
// ri still compiles but describes an inverted ring, a case refusesParameters hands in on purpose.
Geometry geometry(int w, int h, int cx, int cy, int ro, int ri, int dir, int columns)
{
    Geometry g;
    g.width = w, g.height = h, g.centerX = cx, g.centerY = cy, g.outerR = ro, g.innerR = ri, g.direction = dir;
    g.stripColumns = columns;
    return g;
}

// The centre is the middle of the frame and the ring is 250 - 230 = 20 pixels thick, so the strip
// has 20 rows. Expected numbers such as 1571, 1286 and 20 in the tests below depend on these radii
// and the 1280 columns.
Geometry wide896(int dir = 1)
{
    return geometry(896, 512, 448, 256, 250, 230, dir, 1280);
}
// A thicker ring on a larger frame, giving 300 - 270 = 30 strip rows. It keeps the tests that use
// both geometries from passing on constants that suit only the 20-row case.
Geometry wide1280(int dir = 1)
{
    return geometry(1280, 720, 640, 360, 300, 270, dir, 1280);
}

int grayOfChannels(int r, int g, int b)
{
    return int(0.30 * r + 0.59 * g + 0.11 * b);
}

} // namespace

// Checks the engine from its numbers up to its pixels: derived parameters, the fitted map and its
// lookup tables, colour conversion, then whole strips, turning, row levelling, trailers, refusals
// and the integral table. The usual path is setFileHeaderInfo with a rendered header, initMap, one
// spreadImage0 for the first strip, then spreadImage1 for later ones, whose gains depend on the
// row sums left by the unwrap before. Each test builds its own engine, so engine state does not
// pass between tests; the SDL conversion mode is process-wide and is reset by the test that
// changes it.
class TestImageSplitUnwrap : public QObject
{
    Q_OBJECT
private slots:
    void derivedValues_data();
    void derivedValues();
    void sourcePoints_data();
    void sourcePoints();
    void fitMatchesPerspectiveTransform();
    void invert3x3();
    void tablesFollowTheInverseMap_data();
    void tablesFollowTheInverseMap();
    void pinholeModelAgreesWithFit();
    void splitHeaderBlock_data();
    void splitHeaderBlock();
    void conversionFormula_data();
    void conversionFormula();
    void fastConversionMatchesFormulaEverywhere();
    void frameConversionMatchesFormulaForEverySample_data();
    void frameConversionMatchesFormulaForEverySample();
    void sparseConversionGivesIdenticalStrips();
    void stripGivesWallRowsBack_data();
    void stripGivesWallRowsBack();
    void anglesMoveColumnsByNpixel_data();
    void anglesMoveColumnsByNpixel();
    void firstStripLevelling();
    void blackFirstFrame();
    void laterGainsComeFromPreviousSums();
    void trailersHoldTruncatedTenths_data();
    void trailersHoldTruncatedTenths();
    void refusesParameters_data();
    void refusesParameters();
    void refusesUnusableNumbers_data();
    void refusesUnusableNumbers();
    void integralImage();
};

// The expected numbers fit together as follows. For the default row the halved diameter is 100 / 2
// = 50, meanpixel is 250 * 230 / (420 * 50) = 2.738095, and mean is 1 / (0.434 * 2.738095) =
// 0.841515. The row width is the strip's columns plus six trailer words: 1280 + 6 = 1286, or 768 +
// 6 = 774 for the small frame.
void TestImageSplitUnwrap::derivedValues_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("ro");
    QTest::addColumn<int>("ri");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("pulse");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("ppd");
    QTest::addColumn<int>("pp10");
    QTest::addColumn<double>("meanpixel");
    QTest::addColumn<double>("mean");
    QTest::addColumn<int>("stepPace");
    QTest::addColumn<int>("fx");
    QTest::addColumn<int>("rowWidth");
    QTest::addColumn<bool>("wide");
    // Values computed by hand from the geometry (halving the diameter in integers).
    QTest::newRow("default 896x512") << 896 << 512 << 250 << 230 << 100 << 0.434 << 20 << 4 << 44 << 2.738095
                                     << 0.841515 << 8 << 420 << 1286 << true;
    QTest::newRow("384x288") << 384 << 288 << 160 << 140 << 100 << 0.434 << 20 << 3 << 28 << 1.671642 << 1.378374 << 13
                             << 268 << 774 << false;
    QTest::newRow("1280x720") << 1280 << 720 << 300 << 270 << 76 << 0.5 << 30 << 5 << 52 << 5.075188 << 0.394074 << 5
                              << 420 << 1286 << true;
    // 75 / 2 gives 37, so meanpixel is 300 * 270 / (420 * 37) = 5.212355. Halving in floating
    // point would give 37.5 and 5.142857, which the 1e-6 tolerance rejects.
    QTest::newRow("odd diameter halves down")
        << 1280 << 720 << 300 << 270 << 75 << 0.5 << 30 << 5 << 52 << 5.212355 << 0.383704 << 5 << 420 << 1286 << true;
}

void TestImageSplitUnwrap::derivedValues()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, ro);
    QFETCH(int, ri);
    QFETCH(int, diameter);
    QFETCH(double, pulse);
    // The renderer serves only as the source of a file header here; no frame is drawn, so its
    // fixed 1280 columns do not matter for the 384-pixel row, whose strip has 768.
    RingFrameRenderer ring(geometry(w, h, w / 2, h / 2, ro, ri, 1, 1280));
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader(pulse, diameter)));
    QTEST(engine.stripRows(), "rows");
    QTEST(engine.pixelsPerDegree(), "ppd");
    QTEST(engine.pixelsPer10Degrees(), "pp10");
    QFETCH(double, meanpixel);
    QFETCH(double, mean);
    // The expected values are typed with six decimals and so carry an error of up to 5e-7, which
    // the tolerance has to cover.
    QVERIFY2(std::fabs(engine.meanPixel() - meanpixel) < 1e-6, qPrintable(QString::number(engine.meanPixel(), 'f', 8)));
    QVERIFY2(std::fabs(engine.mean() - mean) < 1e-6, qPrintable(QString::number(engine.mean(), 'f', 8)));
    QTEST(engine.stepPace(), "stepPace");
    QTEST(engine.focalLength(), "fx");
    // The header block must already hold the row width once the parameters are accepted. After
    // initMap the engine's own rowWidth() has to give the same number, as a reader of the strip
    // steps through it by that width.
    QTEST(engine.fileHeaderBlock().width, "rowWidth");
    QTEST(engine.isWideFrame(), "wide");
    QVERIFY(engine.initMap());
    QTEST(engine.rowWidth(), "rowWidth");
}

void TestImageSplitUnwrap::sourcePoints_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("ro");
    QTest::addColumn<int>("ri");
    QTest::addColumn<int>("dir");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("default") << 896 << 512 << 250 << 230 << 1 << QStringList{"mapsrc[00].x, mapsrc[00].y ... 0, 0",
                                                                             "mapsrc[01].x, mapsrc[01].y ... 1571, 0",
                                                                             "mapsrc[02].x, mapsrc[02].y ... 63, 20",
                                                                             "mapsrc[03].x, mapsrc[03].y ... 1509, 20",
                                                                             "mapdst[01].x, mapdst[01].y ... 1280, 0",
                                                                             "mapdst[03].x, mapdst[03].y ... 1280, 20"};
    // Both axes are reversed, which amounts to a half turn: the outer edge of the ring lands on
    // the bottom strip row and the columns run the other way. The source corners are the same as
    // for direction 1.
    QTest::newRow("direction 2 mirrors the destination")
        << 896 << 512 << 250 << 230 << 2
        << QStringList{"mapdst[00].x, mapdst[00].y ... 1280, 20", "mapdst[01].x, mapdst[01].y ... 0, 20",
                       "mapdst[02].x, mapdst[02].y ... 1280, 0", "mapdst[03].x, mapdst[03].y ... 0, 0"};
    // The lengths are 1005 and 880, so the lower left corner is 62.5 cut to 62 and the lower right
    // one 943.5 cut to 943. The destination is 768 columns wide here rather than 1280.
    QTest::newRow("384x288") << 384 << 288 << 160 << 140 << 1
                             << QStringList{
                                    "mapsrc[01].x, mapsrc[01].y ... 1005, 0", "mapsrc[02].x, mapsrc[02].y ... 62, 20",
                                    "mapsrc[03].x, mapsrc[03].y ... 943, 20", "mapdst[03].x, mapdst[03].y ... 768, 20"};
    QTest::newRow("1280x720 300/270") << 1280 << 720 << 300 << 270 << 1
                                      << QStringList{"mapsrc[01].x, mapsrc[01].y ... 1885, 0",
                                                     "mapsrc[02].x, mapsrc[02].y ... 94, 30",
                                                     "mapsrc[03].x, mapsrc[03].y ... 1791, 30"};
}

void TestImageSplitUnwrap::sourcePoints()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, ro);
    QFETCH(int, ri);
    QFETCH(int, dir);
    QFETCH(QStringList, lines);
    RingFrameRenderer ring(geometry(w, h, w / 2, h / 2, ro, ri, dir, 1280));
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    // The capture has to exist before initMap runs, because the corner points are read from the
    // lines that call logs. A change to the wording or spacing of those lines breaks this test
    // even if the numbers stay right.
    LogCapture log;
    QVERIFY(engine.initMap());
    for (const QString &line : lines)
        QVERIFY2(log.contains(line), qPrintable(line));
}

// Feeds the corner points of the default ring to calcHomography and compares both results with
// OpenCV. fwd maps the trapezoid to the strip; inv is the way back, which an unwrap needs because
// it asks for the source of each strip cell.
void TestImageSplitUnwrap::fitMatchesPerspectiveTransform()
{
    const double sx[4] = {0, 1571, 63, 1509}, sy[4] = {0, 0, 20, 20};
    const double dx[4] = {0, 1280, 0, 1280}, dy[4] = {0, 0, 20, 20};
    float inv[9];
    double fwd[9];
    QVERIFY(ImageSplit::calcHomography(sx, sy, dx, dy, 4, inv, fwd));
    std::vector<cv::Point2f> src, dst;
    for (int k = 0; k < 4; ++k) {
        src.emplace_back(float(sx[k]), float(sy[k]));
        dst.emplace_back(float(dx[k]), float(dy[k]));
    }
    const cv::Mat ref = cv::getPerspectiveTransform(src, dst);
    const cv::Mat refInv = ref.inv();
    for (int k = 0; k < 9; ++k) {
        const double a = fwd[k], b = ref.at<double>(k / 3, k % 3);
        QVERIFY2(std::fabs(a - b) <= 1e-9 + 1e-6 * std::fabs(b), qPrintable(QString("h%1 %2 %3").arg(k).arg(a).arg(b)));
        // A homography is defined only up to a factor, so the reference inverse is divided by its
        // last element to match the scale of inv, whose last element is expected to be 1.
        const double ai = inv[k], bi = refInv.at<double>(k / 3, k % 3) / refInv.at<double>(2, 2);
        // The tolerance is looser than for fwd because inv is stored as float. The absolute part
        // covers elements close to zero, where a purely relative bound would shrink to nothing.
        QVERIFY2(std::fabs(ai - bi) <= 1e-6 + 1e-5 * std::fabs(bi),
                 qPrintable(QString("inv%1 %2 %3").arg(k).arg(ai).arg(bi)));
    }
}

// Multiplies the result back instead of comparing it with typed numbers. The product must be the
// identity itself and not a multiple of it, so invert3x3 has to divide by the determinant, which
// is 25 for this matrix.
void TestImageSplitUnwrap::invert3x3()
{
    const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    float inv[9];
    QVERIFY(ImageSplit::invert3x3(m, inv));
    // m * inv = I
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += m[r * 3 + k] * inv[k * 3 + c];
            QVERIFY(std::fabs(s - (r == c ? 1.0 : 0.0)) < 1e-6);
        }
    // The second row is twice the first, so the determinant is zero and the function has to report
    // failure through its return value.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    QVERIFY(!ImageSplit::invert3x3(singular, inv));
}

void TestImageSplitUnwrap::tablesFollowTheInverseMap_data()
{
    QTest::addColumn<int>("dir");
    QTest::newRow("direction 1") << 1;
    QTest::newRow("direction 2") << 2;
}

// Rebuilds the source position of sampled strip cells independently and compares it with the
// lookup tables. The way back has three steps: strip cell to trapezoid by the perspective map,
// trapezoid to radius and angle, then radius and angle to a frame pixel.
void TestImageSplitUnwrap::tablesFollowTheInverseMap()
{
    QFETCH(int, dir);
    const Geometry g = wide896(dir);
    RingFrameRenderer ring(g);
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    // A black frame is enough, since only the tables are inspected and they depend on the
    // geometry, not on pixel values.
    std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(g.width, g.height)), 0);
    engine.spreadImage0(0, 0, 0, 0, frame.data());

    // The reference: OpenCV's own four-point transform from strip to trapezoid and the polar formula.
    const int H = 20, R = 1280, L = 1571, S = 1445;
    // With the constants above the corners come to (0, 0), (1571, 0), (63, 20) and (1509, 20), the
    // same points that sourcePoints expects in the log.
    std::vector<cv::Point2f> trap = {
        {0, 0}, {float(L), 0}, {float((L - S) / 2), float(H)}, {float(int((L + S) * 0.5 + 1)), float(H)}};
    // For direction 2 the strip corners are listed in reverse, so that each still pairs with the
    // trapezoid corner at the same index.
    std::vector<cv::Point2f> strip =
        dir == 1 ? std::vector<cv::Point2f>{{0, 0}, {float(R), 0}, {0, float(H)}, {float(R), float(H)}}
                 : std::vector<cv::Point2f>{{float(R), float(H)}, {0, float(H)}, {float(R), 0}, {0, 0}};
    const cv::Mat toTrap = cv::getPerspectiveTransform(strip, trap);
    // Horizontal offset of the trapezoid's left edge at its lower end, (1571 - 1446) / 2 = 62. It
    // is one less than the 63 of the corner points because here 1 is added to both lengths before
    // they are cut to integers.
    const int k = (int(2 * M_PI * 250 + 1) - int(2 * M_PI * 230 + 1)) / 2;
    int checked = 0;
    // Steps of 3 rows and 37 columns give 7 * 35 = 245 cells, which the count after the loop
    // confirms to be more than 100. Neither step divides the strip evenly, so the sampled columns
    // are not tied to a regular fraction of the ring.
    for (int i = 0; i < H; i += 3)
        for (int j = 0; j < R; j += 37) {
            // Perspective division: the map is linear only in homogeneous coordinates, so x and y
            // both have to be divided by this value, which varies from cell to cell.
            const double wv = toTrap.at<double>(2, 0) * j + toTrap.at<double>(2, 1) * i + toTrap.at<double>(2, 2);
            const double tx =
                (toTrap.at<double>(0, 0) * j + toTrap.at<double>(0, 1) * i + toTrap.at<double>(0, 2)) / wv;
            const double ty =
                (toTrap.at<double>(1, 0) * j + toTrap.at<double>(1, 1) * i + toTrap.at<double>(1, 2)) / wv;
            const double r = 250 - ty;
            // ty runs inward from the outer radius. Taking off the slant of the left edge, in
            // proportion to ty, leaves an arc length, and arc length divided by radius is the
            // angle. The limit at 0 keeps a tiny negative from rounding at the left edge from
            // turning into an angle below zero.
            const double theta = std::max(0.0, tx - ty * k / H) / r;
            const double xs = r * std::cos(theta) + g.centerX, ys = r * std::sin(theta) + g.centerY;
            const size_t cell = size_t(i) * R + j;
            // The index names the upper left of the four pixels used for interpolation. It is
            // checked to be non-negative first, because the division and remainder below would
            // give a meaningless position otherwise.
            const int s = engine.srcIndex()[cell];
            QVERIFY(s >= 0);
            const double *w = &engine.weights()[cell * 4];
            // w[0] is the fraction toward the right pixel and w[3] the fraction toward the lower
            // one; w[1] and w[2] are their complements. A sample at x = 697.25 thus has column
            // 697, w[0] = 0.25 and w[1] = 0.75.
            const double exs = (s % g.width) + w[0], eys = (s / g.width) + w[3];
            QVERIFY2(std::fabs(exs - xs) < 2e-3 && std::fabs(eys - ys) < 2e-3,
                     qPrintable(QString("(%1,%2) %3,%4 vs %5,%6").arg(j).arg(i).arg(exs).arg(eys).arg(xs).arg(ys)));
            QCOMPARE(w[0] + w[1], 1.0);
            QCOMPARE(w[2] + w[3], 1.0);
            const int near = engine.nearIndex()[cell];
            // The nearest pixel can lie at most half a pixel away on each axis; the extra 2e-3 is
            // the same allowance the interpolated position gets above.
            QVERIFY(std::abs(near % g.width - xs) <= 0.5 + 2e-3 && std::abs(near / g.width - ys) <= 0.5 + 2e-3);
            ++checked;
        }
    QVERIFY(checked > 100);
    // Every sample of the default ring lies inside a 896 x 512 frame.
    for (int s : engine.srcIndex())
        QVERIFY(s >= 0);
}

// Converts the table's source positions back to a distance from the ring centre and asks the
// renderer which wall row it draws there. If this agreement were lost, stripGivesWallRowsBack
// would fail for a reason that has nothing to do with sampling or colour.
void TestImageSplitUnwrap::pinholeModelAgreesWithFit()
{
    // The synthetic frames rely on this: the fitted map puts strip row i where the pinhole model puts
    // wall row i, within about a hundredth of a row.
    for (const Geometry &g : {wide896(), wide1280()}) {
        RingFrameRenderer ring(g);
        ImageSplit engine;
        QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
        QVERIFY(engine.initMap());
        std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(g.width, g.height)), 0);
        engine.spreadImage0(0, 0, 0, 0, frame.data());
        const int H = engine.stripRows(), C = engine.stripColumns();
        double worst = 0;
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < C; j += 101) {
                const size_t cell = size_t(i) * C + j;
                const int s = engine.srcIndex()[cell];
                const double *w = &engine.weights()[cell * 4];
                // Integer part from the index plus the fraction from the weights, relative to the
                // ring centre. Only the distance is used afterwards, so an error purely along the
                // circumference does not show here; tablesFollowTheInverseMap covers it.
                const double xs = s % g.width + w[0] - g.centerX, ys = s / g.width + w[3] - g.centerY;
                worst = std::max(worst, std::fabs(ring.wallRowAtRadius(std::hypot(xs, ys)) - i));
            }
        // The bound of 0.015 row is also a term in the tolerance of stripGivesWallRowsBack: at 57
        // gray per row it makes about 0.9 gray. Raising it here means raising it there.
        QVERIFY2(worst < 0.015, qPrintable(QString::number(worst)));
    }
}

void TestImageSplitUnwrap::splitHeaderBlock_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<int>("compass");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("depth82");
    QTest::addColumn<int>("depth156");
    QTest::newRow("plain") << 1 << 1 << 0 << 1234 << 1234 << 0;
    // 40000 does not fit a signed 16-bit field, so byte 82 holds the maximum 32767 and byte 156
    // the remaining 7233. getStartDepth has to return the full 40000 again. The plain row leaves
    // the second field at 0.
    QTest::newRow("deep, offset, backward") << 2 << 2 << 15 << 40000 << 0x7FFF << 40000 - 32767;
}

// Checks the header in front of the strips by byte offset rather than by member name, so that a
// reordered member, a changed type or unexpected padding in the struct is noticed.
void TestImageSplitUnwrap::splitHeaderBlock()
{
    QFETCH(int, dir);
    QFETCH(int, compass);
    QFETCH(int, offset);
    QFETCH(int, depth);
    RingFrameRenderer ring(wide896(dir));
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader(0.434, 100, offset, compass, depth)));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(896, 512)), 0);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    // A byte copy taken after the first unwrap. It does not follow later changes to the block,
    // which is why the counter check at the end goes back to the engine.
    QByteArray b(reinterpret_cast<const char *>(&engine.splitHeaderBlock()), 512);
    // memcpy reads a field at any offset without alignment or aliasing trouble, which casting the
    // byte pointer would not guarantee.
    auto i32 = [&](int off) {
        qint32 v;
        std::memcpy(&v, b.constData() + off, 4);
        return v;
    };
    auto i16 = [&](int off) {
        qint16 v;
        std::memcpy(&v, b.constData() + off, 2);
        return int(v);
    };
    QCOMPARE(QByteArray(b.constData(), 20), QByteArray("qsi Ver20.06").leftJustified(20, '\0'));
    QCOMPARE(i32(20), 512);
    // The total is the header plus the pixel data: 512 + 1286 * 20 * 2 = 51952 bytes. The width
    // includes the six trailer words of each row, so a size computed from 1280 columns would come
    // out 240 bytes short.
    QCOMPARE(i32(24), 512 + 1286 * 20 * 2);
    QCOMPARE(i16(68), offset);
    // The pulse step 0.434 appears twice in the block, as an integer in thousandths here and in
    // hundred-thousandths at offset 160, where it reads 43400.
    QCOMPARE(i16(70), 434);
    QCOMPARE(i16(72), 448);
    QCOMPARE(i16(74), 256);
    QCOMPARE(i16(76), 250);
    QCOMPARE(i16(78), 230);
    QCOMPARE(i16(80), 100);
    // The mask brings the value into the range 0 to 65535, so that a field with its top bit set
    // would show as a large number and not as a negative one.
    QTEST(i16(82) & 0xffff, "depth82");
    QCOMPARE(i32(84), 1286);
    QCOMPARE(i32(88), 20);
    QCOMPARE(i32(92), 0);
    QCOMPARE(i16(96), 10);
    QCOMPARE(i16(98), 16);
    QCOMPARE(i32(100), 1286 * 20 * 2);
    // The three masks describe RGB565: five bits of red at the top, six of green, five of blue.
    // They have to match the packing used by yuvToRgb565.
    QCOMPARE(i32(124), 0xf800);
    QCOMPARE(i32(128), 0x07e0);
    QCOMPARE(i32(132), 0x001f);
    QCOMPARE(i32(136), 1);
    QCOMPARE(i32(140), compass);
    QCOMPARE(i32(144), dir);
    QTEST(i32(156), "depth156");
    QCOMPARE(i32(160), 43400);
    // Every other byte is zero.
    QByteArray rest = b;
    // Clears the known fields by their sizes: 20 bytes for the text at 0, two bytes for offsets 68
    // to 82 and for 96 and 98, four bytes for the others. Whatever is left non-zero is a field not
    // listed here, so a new header field has to be added to this list.
    for (int off :
         {0, 20, 24, 68, 70, 72, 74, 76, 78, 80, 82, 84, 88, 92, 96, 98, 100, 124, 128, 132, 136, 140, 144, 156, 160})
        std::memset(rest.data() + off, 0, off < 20 ? 20 : (off >= 68 && off < 84) || off == 96 || off == 98 ? 2 : 4);
    QCOMPARE(rest, QByteArray(512, '\0'));
    QCOMPARE(engine.getStartDepth(), depth);
    // A later unwrap stores its counter.
    engine.spreadImage1(777, 0, 0, 0, frame.data());
    QCOMPARE(engine.splitHeaderBlock().total_pulses, 777);
}

void TestImageSplitUnwrap::conversionFormula_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    // Channels by hand, video-range BT.601 as the player shows the frames: L = 1.1644 (Y-16),
    // R = L + 1.596 (V-128), G = L - 0.3918 (U-128) - 0.813 (V-128), B = L + 2.0172 (U-128), each truncated
    // toward zero and limited to 0..255.
    QTest::newRow("gray") << 128 << 128 << 128 << 130 << 130 << 130;         // L = 130.4
    QTest::newRow("red clips") << 200 << 128 << 255 << 255 << 110 << 214;    // G = 214.25 - 103.25 = 110.998
    QTest::newRow("negative truncates") << 10 << 100 << 100 << 0 << 26 << 0; // R = -51.7; G = 26.7
    QTest::newRow("blue") << 50 << 200 << 120 << 26 << 17 << 184;            // R 26.8, G 17.9, B 184.8
    // The colour bars of a test recording: pure red (254, 0, 0) and cyan (1, 255, 255) as an encoder stores
    // them, (81, 90, 240) and (170, 166, 16), come back as the player shows them.
    QTest::newRow("red bar") << 81 << 90 << 240 << 254 << 0 << 0;
    QTest::newRow("cyan bar") << 170 << 166 << 16 << 0 << 255 << 255;
}

// Checks the plain formula and the fast variant against the same hand-computed channels.
void TestImageSplitUnwrap::conversionFormula()
{
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    // Packing drops the low three bits of red and blue and the low two of green, so the comparison
    // sees only steps of 8 and 4. A blue of 184 and one of 190 both become 23, for example.
    const quint16 expected = quint16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    QCOMPARE(ImageSplit::yuvToRgb565(y, u, v), expected);
    QCOMPARE(ImageSplit::yuvToRgb565Fast(y, u, v), expected);
}

void TestImageSplitUnwrap::fastConversionMatchesFormulaEverywhere()
{
    // Mismatches are counted and compared once, instead of running a QCOMPARE for each of the 256
    // * 256 * 256 = 16777216 triples.
    int mismatches = 0;
    for (int y = 0; y < 256; ++y)
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v)
                if (ImageSplit::yuvToRgb565Fast(y, u, v) != ImageSplit::yuvToRgb565(y, u, v))
                    ++mismatches;
    QCOMPARE(mismatches, 0);

    // A whole frame through the converter equals the formula pixel by pixel, chroma from the 2x2 block.
    const int w = 64, h = 32;
    // Planar 4:2:0 data: 64 * 32 = 2048 luma bytes, then 512 bytes of U and 512 of V. The pointers
    // passed to the converter below follow from these sizes.
    const QByteArray yuv = RingFrameRenderer::patternYuv420(w, h);
    std::vector<quint16> out(size_t(w) * h, 0);
    const uchar *py = reinterpret_cast<const uchar *>(yuv.constData());
    ImageSplit::convertYuvToRgb565(py, py + w * h, py + w * h + w * h / 4, out.data(), w, h);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            // One chroma sample serves two rows and two columns. The pixel in row 3, column 5 uses
            // sample 32 * 1 + 2 = 34.
            const int c = (w / 2) * (i / 2) + j / 2;
            QCOMPARE(out[size_t(i) * w + j],
                     ImageSplit::yuvToRgb565(py[i * w + j], py[w * h + c], py[w * h + w * h / 4 + c]));
        }
}

void TestImageSplitUnwrap::frameConversionMatchesFormulaForEverySample_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("matrix");
    // In automatic mode the matrix follows from the frame size; for the 512-line frame of this
    // test it has to be BT.601. The other two rows force their matrix through the SDL mode.
    QTest::newRow("automatic, standard definition")
        << int(SDL_YUV_CONVERSION_AUTOMATIC) << int(ImageSplit::ColourBt601);
    QTest::newRow("BT.709") << int(SDL_YUV_CONVERSION_BT709) << int(ImageSplit::ColourBt709);
    QTest::newRow("full range") << int(SDL_YUV_CONVERSION_JPEG) << int(ImageSplit::ColourJpeg);
}

void TestImageSplitUnwrap::frameConversionMatchesFormulaForEverySample()
{
    // Every (y, u, v) once through the frame converters: a 32768 x 512 frame whose 2x2 blocks carry every
    // chroma pair 64 times, with four luma samples each, so that the 64 blocks of a pair hold all 256 lumas.
    QFETCH(int, mode);
    QFETCH(int, matrix);
    // The mode is process-wide state in SDL, and the converter takes no matrix argument, so this
    // is how the test selects one for it. It has to be set before colourMatrixFor is asked.
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_MODE(mode));
    // 32768 * 512 is 2^24, exactly the number of possible (y, u, v) triples, so each triple occurs
    // once and no pixel is spare.
    const int w = 32768, h = 512, cw = w / 2;
    QCOMPARE(ImageSplit::colourMatrixFor(w, h), matrix);
    std::vector<uchar> py(size_t(w) * h), pu(size_t(cw) * (h / 2)), pv(pu.size());
    for (int by = 0; by < h / 2; ++by)
        for (int bx = 0; bx < cw; ++bx) {
            // The block number is split like a counter: low byte U, next byte V, the rest a luma
            // group from 0 to 63. Block 0x20304 has U = 4, V = 3 and group 2, so its four pixels
            // get lumas 2 * 4 + 0 to 2 * 4 + 3, that is 8 to 11.
            const int block = by * cw + bx;
            const size_t c = size_t(by) * cw + bx;
            pu[c] = uchar(block & 255);
            pv[c] = uchar((block >> 8) & 255);
            const int lumaGroup = block >> 16;
            for (int k = 0; k < 4; ++k)
                py[size_t(2 * by + k / 2) * w + 2 * bx + k % 2] = uchar(lumaGroup * 4 + k);
        }
    std::vector<quint16> whole(size_t(w) * h, 0);
    ImageSplit::convertYuvToRgb565(py.data(), pu.data(), pv.data(), whole.data(), w, h);
    int mismatches = 0;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const size_t c = size_t(i / 2) * cw + j / 2;
            if (whole[size_t(i) * w + j] != ImageSplit::yuvToRgb565(py[size_t(i) * w + j], pu[c], pv[c], matrix))
                ++mismatches;
        }
    // Put back before the comparison, because a failing QCOMPARE returns from the function at once
    // and the later tests would then convert with the wrong matrix.
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_AUTOMATIC);
    QCOMPARE(mismatches, 0);
}

// An unwrap reads only the ring, so converting the pixels listed in neededPixels should be enough.
// Two engines go through the same history; one gets a fully converted frame, the other only the
// listed pixels, and their strips have to match byte for byte.
void TestImageSplitUnwrap::sparseConversionGivesIdenticalStrips()
{
    for (const Geometry &g : {wide896(), wide1280(2)}) {
        RingFrameRenderer ring(g);
        ImageSplit full, sparse;
        QVERIFY(full.setFileHeaderInfo(ring.fileHeader()));
        QVERIFY(sparse.setFileHeaderInfo(ring.fileHeader()));
        QVERIFY(full.initMap());
        QVERIFY(sparse.initMap());
        const QByteArray first = ring.renderYuv420(0);
        std::vector<quint16> f0 = RingFrameRenderer::toRgb565Buffer(first, g.width, g.height);
        // Both engines start from the same first strip. Their row sums are then equal, and so are
        // the gains of the next unwrap; a later difference can only come from the converted
        // pixels.
        full.spreadImage0(0, 0, 0, 0, f0.data());
        sparse.spreadImage0(0, 0, 0, 0, f0.data());
        QVERIFY(!sparse.neededPixels().empty());
        // The ring covers a small part of the frame: about pi * (250^2 - 230^2) = 30159 of 458752
        // pixels in the smaller case. A list close to the whole frame would still give right
        // strips but save no work.
        QVERIFY(sparse.neededPixels().size() < size_t(g.width) * g.height / 4);
        // A colourful frame, so that every channel and chroma sample matters.
        QByteArray yuv = RingFrameRenderer::patternYuv420(g.width, g.height);
        const uchar *py = reinterpret_cast<const uchar *>(yuv.constData());
        const uchar *pu = py + g.width * g.height, *pv = pu + g.width * g.height / 4;
        std::vector<quint16> fb(size_t(ImageSplit::frameBufferWords(g.width, g.height)), 0);
        // Pixels that are not on the list stay black. If the list lacked one that the unwrap
        // reads, the sparse strip would come out different from the full one.
        std::vector<quint16> sb(fb.size(), 0);
        ImageSplit::convertYuvToRgb565(py, pu, pv, fb.data(), g.width, g.height);
        sparse.convertNeededPixels(py, pu, pv, sb.data());
        full.spreadImage1(100, 1, 2, 3, fb.data());
        sparse.spreadImage1(100, 1, 2, 3, sb.data());
        // The full row width is compared, trailers included, which is why both unwraps get the
        // same counter and the same angles.
        const size_t words = size_t(full.rowWidth()) * full.stripRows();
        QVERIFY(std::memcmp(full.strip(), sparse.strip(), words * 2) == 0);
        QVERIFY(full.curGray() == sparse.curGray());
    }
}

void TestImageSplitUnwrap::stripGivesWallRowsBack_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dir");
    QTest::addColumn<double>("offset");
    QTest::newRow("896x512 forward") << 896 << 1 << 0.0;
    QTest::newRow("896x512 backward") << 896 << 2 << 5.0;
    QTest::newRow("1280x720 forward") << 1280 << 1 << 3.0;
    QTest::newRow("1280x720 backward") << 1280 << 2 << 0.0;
}

// End-to-end check: the renderer draws a known wall into a ring, the engine unwraps it, and each
// strip pixel must return the gray of its wall row and column.
void TestImageSplitUnwrap::stripGivesWallRowsBack()
{
    QFETCH(int, size);
    QFETCH(int, dir);
    QFETCH(double, offset);
    const Geometry g = size == 896 ? wide896(dir) : wide1280(dir);
    RingFrameRenderer ring(g);
    ImageSplit engine;
    // Offset 0 with compass mode 1 and roll 0 gives no turn, so strip column c can be compared
    // directly with wall column c.
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader(0.434, 100, 0, 1)));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(offset), g.width, g.height);
    // First unwrap, then two later ones of the same frame: the gains then come from this frame's own rows.
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    engine.spreadImage1(1, 0, 0, 0, frame.data());
    engine.spreadImage1(2, 0, 0, 0, frame.data());
    const int H = engine.stripRows(), C = engine.stripColumns(), W = engine.rowWidth();
    QCOMPARE(engine.lastNpixel(), 0);
    // A gain relates the brightness of the first rows to that around the current row. Values
    // within 1 percent of 1 mean levelling hardly changes the pixels, so the tolerance below needs
    // no term for it.
    for (double gain : engine.rowGain())
        QVERIFY2(std::fabs(gain - 1.0) < 0.01, qPrintable(QString::number(gain)));

    // Tolerance, strip gray minus wall. Downwards: the frame's RGB565 rounding (R, B up to 7, G up to 3)
    // and the strip's second RGB565 packing (the same again), a truncated gain, and the truncated gray:
    // 0.30 * 15 + 0.59 * 7 + 0.11 * 15 + 1 = 11.3. Both ways: 8-bit rendering 0.5, bilinear sampling of
    // the texture (curvature 16.4 gray per row^2 / 8 = 2.1), the column skew of the fit (1.6 columns at
    // 1.57 gray per column = 2.5) and the model's 0.015 row at 57 gray per row (0.9): 6.0.
    const double below = 11.3 + 6.0, above = 6.0;
    // The same for the gray strip, which skips the second packing: 0.30 * 8 + 0.59 * 4 + 0.11 * 8 + 1.
    const double grayBelow = 6.6 + 6.0;
    double sumAbs = 0, sumAbsUp = 0, sumAbsDown = 0;
    int n = 0;
    for (int i = 0; i < H; ++i)
        for (int c = 0; c < C; ++c) {
            // The strip and the gray image have different strides: a strip row is W words long
            // with its trailer, a gray row only C bytes. Using one stride for both would shift
            // each row after the first.
            const quint16 p = engine.strip()[size_t(i) * W + c];
            const double got = ImageSplit::grayOf565(p);
            const double want = ring.wall(offset + i, c);
            const double d = got - want;
            QVERIFY2(d >= -below && d <= above,
                     qPrintable(QString("row %1 col %2: %3 vs %4").arg(i).arg(c).arg(got).arg(want)));
            const double dg = engine.curGray()[size_t(i) * C + c] - want;
            QVERIFY2(dg >= -grayBelow && dg <= above,
                     qPrintable(QString("gray row %1 col %2: %3").arg(i).arg(c).arg(dg)));
            sumAbs += std::fabs(dg);
            // Also measures the error against the wall row after and the one before. An unwrap
            // shifted by one row would match one of these better than its own row.
            sumAbsUp += std::fabs(engine.curGray()[size_t(i) * C + c] - ring.wall(offset + i + 1, c));
            sumAbsDown += std::fabs(engine.curGray()[size_t(i) * C + c] - ring.wall(offset + i - 1, c));
            ++n;
        }
    // A row off by one costs far more than the rounding.
    const double meanErr = sumAbs / n;
    QVERIFY2(sumAbsUp / n > 3 * meanErr && sumAbsDown / n > 3 * meanErr,
             qPrintable(QString("%1 %2 %3").arg(meanErr).arg(sumAbsUp / n).arg(sumAbsDown / n)));
}

// Traced for the first row: compass mode 1 turns by offset - roll = -30 degrees, and -30 * 1280 /
// 360 = -106.67 is cut toward zero to -106. A negative roll first gains 360, so -30 becomes 330
// and gives -1173.
void TestImageSplitUnwrap::anglesMoveColumnsByNpixel_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<int>("compass");
    QTest::addColumn<int>("offset");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<int>("npixel");
    // npixel = trunc(angle * 1280 / 360), by hand.
    QTest::newRow("compass 1, roll 30") << 1 << 1 << 0 << 30.0 << 0.0 << -106;
    QTest::newRow("compass 1, roll -30 uses 330") << 1 << 1 << 0 << -30.0 << 0.0 << -1173;
    QTest::newRow("compass 1, offset 20, roll 10") << 1 << 1 << 20 << 10.0 << 0.0 << 35;
    // In compass mode 0 the roll only picks the sign of the azimuth. 90 and 270 both still add,
    // while 120, on the other half of the circle, subtracts.
    QTest::newRow("compass 0, roll 90 adds") << 1 << 0 << 0 << 90.0 << 45.0 << 160;
    QTest::newRow("compass 0, roll 270 adds") << 1 << 0 << 0 << 270.0 << 10.0 << 35;
    QTest::newRow("compass 0, roll 120 subtracts") << 1 << 0 << 0 << 120.0 << 45.0 << -160;
    QTest::newRow("direction 2 negates") << 2 << 1 << 0 << 30.0 << 0.0 << 106;
}

// A turn has to be a pure cyclic move of the columns. The strip is unwrapped once without a turn
// as reference and once with it, and each pixel is looked up at its moved place.
void TestImageSplitUnwrap::anglesMoveColumnsByNpixel()
{
    QFETCH(int, dir);
    QFETCH(int, compass);
    QFETCH(int, offset);
    QFETCH(double, roll);
    QFETCH(double, azimuth);
    QFETCH(int, npixel);
    const Geometry g = wide896(dir);
    RingFrameRenderer ring(g);
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader(0.434, 100, offset, compass)));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(2), g.width, g.height);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    // Reference strip with no turn. Compass mode 1 turns by offset - roll, mode 0 by offset +- azimuth.
    const double refRoll = compass == 1 ? double(offset) : 0.0;
    const double refAz = compass == 1 ? 0.0 : -double(offset);
    // Unwrapped twice on purpose: the gains come from the previous unwrap's row sums, so only the
    // second strip has gains based on a later unwrap of this frame. Moving columns leaves a row's
    // sum unchanged, so the turned strip gets the same gains and can be compared exactly.
    engine.spreadImage1(1, 0, refRoll, refAz, frame.data());
    engine.spreadImage1(1, 0, refRoll, refAz, frame.data());
    QCOMPARE(engine.lastNpixel(), 0);
    // Strip and gray are copied, so the next unwrap cannot change the reference.
    const std::vector<quint16> ref(engine.strip(), engine.strip() + size_t(engine.rowWidth()) * engine.stripRows());
    const std::vector<uchar> refGray = engine.curGray();
    engine.spreadImage1(1, 0, roll, azimuth, frame.data());
    QCOMPARE(engine.lastNpixel(), npixel);
    const int C = engine.stripColumns(), W = engine.rowWidth();
    for (int i = 0; i < engine.stripRows(); ++i)
        for (int c = 0; c < C; ++c) {
            // In C++ the remainder takes the sign of the dividend, hence the added C and the
            // second remainder. With npixel = 106, column 0 gives -106, then 1174; with npixel =
            // -106, column 1200 gives 1306 and then 26. Only the image columns are compared, since
            // the trailers hold the differing angles.
            const int from = ((c - npixel) % C + C) % C;
            QCOMPARE(engine.strip()[size_t(i) * W + c], ref[size_t(i) * W + from]);
            QCOMPARE(engine.curGray()[size_t(i) * C + c], refGray[size_t(i) * C + from]);
        }
}

// Calls the levelling step alone on a hand-filled strip; no frame is unwrapped. The factor for a
// row is the mean of the row sums divided by that row's own sum.
void TestImageSplitUnwrap::firstStripLevelling()
{
    RingFrameRenderer ring(wide896());
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    const int H = engine.stripRows(), W = engine.rowWidth(), C = engine.stripColumns();
    // Writable access to the engine's buffers, which have their size only after initMap. The sums
    // set below deliberately do not match the pixels, which shows that levelling works from the
    // stored sums and does not add up the strip again.
    quint16 *strip = engine.stripData();
    std::vector<int> &sums = engine.rowColorSumData();
    // Row sums 100, 300 and 200 for the rest: the mean is (100 + 300 + 200 * 18) / 20 = 200.
    auto pack = [](int r, int g, int b) { return quint16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); };
    for (int i = 0; i < H; ++i) {
        sums[i] = i == 0 ? 100 : (i == 1 ? 300 : 200);
        for (int c = 0; c < C; ++c)
            strip[size_t(i) * W + c] = i == 0 ? pack(200, 100, 40) : (i == 1 ? pack(240, 120, 24) : pack(80, 80, 80));
    }
    // A row whose colour sum is 0 keeps its pixels (only a hand-made row can be non-black there).
    sums[5] = 0;
    strip[size_t(5) * W] = pack(128, 128, 128);
    engine.levelFirstStrip();
    // Mean over the sums = (100 + 300 + 200 * 17 + 0) / 20 = 190.
    // Row 0: f = 1.9: R 380 > 255 keeps 200, G trunc(190) = 190 -> 188 after packing, B trunc(76) = 76 -> 72.
    QCOMPARE(strip[0], pack(200, 188, 72));
    // Row 1: f = 190 / 300: R trunc(152) = 152, G trunc(76) = 76, B trunc(15.2) = 15 -> 8.
    QCOMPARE(strip[size_t(1) * W + 7], pack(152, 76, 8));
    // Row 2: f = 0.95: trunc(76) = 76 -> R 72, G 76, B 72.
    QCOMPARE(strip[size_t(2) * W + 100], pack(72, 76, 72));
    // Two pixels of the row are checked, the grey one set by hand and one from the general fill.
    // The row's zero sum still counts in the mean, which is why that fell from 200 to 190.
    QCOMPARE(strip[size_t(5) * W], pack(128, 128, 128));
    QCOMPARE(strip[size_t(5) * W + 1], pack(80, 80, 80));
}

void TestImageSplitUnwrap::blackFirstFrame()
{
    // The loop's first unwrap often gets a zero-filled buffer: every row sum is 0. Levelling leaves such
    // rows alone (factor 1) instead of dividing by their zero sum.
    RingFrameRenderer ring(wide896());
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(896, 512)), 0);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    const int W = engine.rowWidth();
    for (int i = 0; i < engine.stripRows(); ++i) {
        QCOMPARE(engine.rowColorSum()[i], 0);
        QCOMPARE(engine.rowGain()[size_t(i)], 1.0);
        for (int c = 0; c < engine.stripColumns(); ++c)
            QCOMPARE(engine.strip()[size_t(i) * W + c], quint16(0));
    }
    // Half the rows black, half lit: the lit rows are levelled to the mean row sum (about half their own),
    // the black ones keep factor 1.
    std::vector<quint16> lit = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(0), 896, 512);
    ImageSplit half;
    QVERIFY(half.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(half.initMap());
    half.spreadImage0(0, 0, 0, 0, lit.data());
    std::vector<quint16> partly(frame.size(), 0);
    // Copies only the pixels an unwrap reads, so the rest of this frame is black already. The list
    // belongs to the engine that has just unwrapped the lit frame.
    for (int idx : half.neededPixels())
        partly[size_t(idx)] = lit[size_t(idx)];
    // Rows 10 .. 19 lie at the inner radii: black out every frame pixel nearer the centre than 240.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 896; ++x)
            if (std::hypot(x - 448.0, y - 256.0) < 240.0)
                partly[size_t(y) * 896 + x] = 0;
    // Calling spreadImage0 again treats this frame as a new first strip, so it goes through the
    // first-strip levelling and not through gains from earlier sums.
    half.spreadImage0(0, 0, 0, 0, partly.data());
    int blackRows = 0;
    for (int i = 0; i < half.stripRows(); ++i) {
        const double f = half.rowGain()[size_t(i)];
        QVERIFY2(std::isfinite(f), qPrintable(QString("row %1: %2").arg(i).arg(f)));
        if (half.rowColorSum()[i] == 0) {
            ++blackRows;
            QCOMPARE(f, 1.0);
        } else if (i < 5) {
            // Wholly lit rows come down to about half: the mean row sum counts the black rows too.
            QVERIFY2(f > 0.3 && f < 0.8, qPrintable(QString("row %1: %2").arg(i).arg(f)));
        }
    }
    // About ten rows lie inside the cut. Asking for five leaves room for rows near the edge that
    // still catch a lit pixel, while making sure the zero-sum branch above has run.
    QVERIFY(blackRows >= 5);

    // The next unwrap after a black one has no reference brightness: its rows are taken as they are
    // (gain 1), so the strip shows the wall rather than black.
    engine.spreadImage1(5, 0, 0, 0, lit.data());
    for (double gain : engine.rowGain())
        QCOMPARE(gain, 1.0);
    for (int i = 0; i < engine.stripRows(); ++i)
        for (int c = 0; c < engine.stripColumns(); c += 9) {
            const double d = ImageSplit::grayOf565(engine.strip()[size_t(i) * W + c]) - ring.wall(i, c);
            QVERIFY2(std::fabs(d) < 24, qPrintable(QString("row %1 col %2: %3").arg(i).arg(c).arg(d)));
        }
    // This time the previous unwrap was of a lit frame, so its row sums are usable and the gains
    // are computed again instead of being set to 1.
    engine.spreadImage1(6, 0, 0, 0, lit.data());
    for (double gain : engine.rowGain())
        QVERIFY(gain > 0.9 && gain < 1.1);
}

// Overwrites the row sums between two unwraps, so that the gains of the second can be worked out
// by hand: the sum of rows 1 to 5 divided by the sum of the five rows centred on the row in
// question.
void TestImageSplitUnwrap::laterGainsComeFromPreviousSums()
{
    RingFrameRenderer ring(wide896());
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(0), 896, 512);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    engine.spreadImage1(1, 0, 0, 0, frame.data());
    // Hand-made previous sums: rows 1..5 give the reference; edge rows repeat themselves in the window.
    std::vector<int> &sums = engine.rowColorSumData();
    const int H = engine.stripRows();
    for (int i = 0; i < H; ++i)
        sums[i] = 1000 + 100 * i;
    // This call reads the sums set above for its gains and then stores its own. The order matters:
    // gains read from the new sums would not match the numbers below.
    engine.spreadImage1(2, 0, 0, 0, frame.data());
    // The reference is 6500. Row 0 gets 6500 / 5300 = 1.23, row 10 gets 6500 / 10000 = 0.65, and
    // the last row 6500 / 14200 = 0.46, with the rows past either end replaced by the edge row.
    const double ref = 1100 + 1200 + 1300 + 1400 + 1500;
    QCOMPARE(engine.rowGain()[0], ref / (1000 + 1000 + 1000 + 1100 + 1200)); // rows -2, -1 count as row 0
    QCOMPARE(engine.rowGain()[10], ref / (1800 + 1900 + 2000 + 2100 + 2200));
    QCOMPARE(engine.rowGain()[H - 1], ref / (2700 + 2800 + 2900 + 2900 + 2900));
    // The new sums are those of the nearest source pixels: the strip comes out darker in the lower rows
    // by the gain, and a channel past 255 is cut.
    for (double gain : engine.rowGain())
        QVERIFY(gain > 0 && gain < 1.3);
}

// Angles are stored in tenths of a degree, cut toward zero: 12.38 gives 123, -1.29 gives -12, and
// -0.05 gives 0. The counter 70000 does not fit 16 bits and -5 is negative, so both words of the
// counter are exercised.
void TestImageSplitUnwrap::trailersHoldTruncatedTenths_data()
{
    QTest::addColumn<int>("compass");
    QTest::addColumn<int>("counter");
    QTest::addColumn<double>("inclination");
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<int>("tInc");
    QTest::addColumn<int>("tRoll");
    QTest::addColumn<int>("tAz");
    QTest::newRow("truncated") << 0 << 70000 << 12.38 << -0.05 << 359.99 << 123 << 0 << 3599;
    // Compass mode 1 stores the roll after adding 360 to a negative value, so -30 becomes 3300
    // tenths. In the row above, mode 0 leaves -0.05 as it is; wrapping it would give 3599.
    QTest::newRow("compass 1 stores 330") << 1 << -5 << -1.29 << -30.0 << 10.0 << -12 << 3300 << 100;
}

void TestImageSplitUnwrap::trailersHoldTruncatedTenths()
{
    QFETCH(int, compass);
    QFETCH(int, counter);
    QFETCH(double, inclination);
    QFETCH(double, roll);
    QFETCH(double, azimuth);
    RingFrameRenderer ring(wide896());
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader(0.434, 100, 0, compass)));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(896, 512)), 0);
    // The first and the later unwrap must write the same trailer, so both are checked with the
    // same values.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            engine.spreadImage0(counter, inclination, roll, azimuth, frame.data());
        else
            engine.spreadImage1(counter, inclination, roll, azimuth, frame.data());
        const int W = engine.rowWidth();
        for (int i = 0; i < engine.stripRows(); ++i) {
            // The trailer is the last six words of each row, words 1280 to 1285 here: two for the
            // 32-bit counter, then inclination, roll, azimuth and a zero. It is repeated in every
            // strip row.
            const quint16 *t = engine.strip() + size_t(i) * W + (W - 6);
            qint32 c;
            std::memcpy(&c, t, 4);
            QCOMPARE(c, counter);
            // The words are unsigned, so the cast through qint16 is needed to see negative angles;
            // -12 is stored as 65524.
            QTEST(int(qint16(t[2])), "tInc");
            QTEST(int(qint16(t[3])), "tRoll");
            QTEST(int(qint16(t[4])), "tAz");
            QCOMPARE(t[5], quint16(0));
        }
    }
}

// Each row breaks one condition and keeps the rest usable. A diameter of 1 is refused because
// halving it in integers gives 0, which would end up as a divisor. Odd sizes are refused as 4:2:0
// chroma needs whole 2x2 blocks, and radii that are equal or inverted leave no strip rows.
void TestImageSplitUnwrap::refusesParameters_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("ro");
    QTest::addColumn<int>("ri");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("pulse");
    QTest::newRow("diameter 1 mm") << 896 << 512 << 250 << 230 << 1 << 0.434;
    QTest::newRow("diameter 0") << 896 << 512 << 250 << 230 << 0 << 0.434;
    QTest::newRow("pulse step 0") << 896 << 512 << 250 << 230 << 100 << 0.0;
    QTest::newRow("equal radii") << 896 << 512 << 250 << 250 << 100 << 0.434;
    QTest::newRow("inverted radii") << 896 << 512 << 230 << 250 << 100 << 0.434;
    QTest::newRow("inner radius 0") << 896 << 512 << 250 << 0 << 100 << 0.434;
    QTest::newRow("odd width") << 895 << 512 << 250 << 230 << 100 << 0.434;
    QTest::newRow("zero height") << 896 << 0 << 250 << 230 << 100 << 0.434;
    QTest::newRow("negative width") << -896 << 512 << 250 << 230 << 100 << 0.434;
    QTest::newRow("odd height") << 896 << 511 << 250 << 230 << 100 << 0.434;
    QTest::newRow("negative pulse step") << 896 << 512 << 250 << 230 << 100 << -0.434;
}

// A refusal has to hold all the way: setFileHeaderInfo returns false, initMap builds no tables,
// and the unwraps do nothing even when they are called anyway.
void TestImageSplitUnwrap::refusesParameters()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, ro);
    QFETCH(int, ri);
    QFETCH(int, diameter);
    QFETCH(double, pulse);
    // The centre is given as fixed numbers rather than half the frame size, so a changed width or
    // height in the table does not alter it as well.
    RingFrameRenderer ring(geometry(w, h, 448, 256, ro, ri, 1, 1280));
    ImageSplit engine;
    LogCapture log;
    QVERIFY(!engine.setFileHeaderInfo(ring.fileHeader(pulse, diameter)));
    QVERIFY(!engine.paramsValid());
    bool logged = false;
    // Only the start of the message is compared, so the text after it may vary with the refused
    // values.
    for (const QString &m : log.messages())
        logged = logged || m.startsWith(QStringLiteral("calcSplitParams: 参数无法拼接"));
    QVERIFY(logged);
    QVERIFY(!engine.initMap());
    QVERIFY(log.contains(QStringLiteral("initMap: 参数无效，不建立展开表")));
    QVERIFY(engine.srcIndex().empty());
    // Nothing to unwrap into: the unwrap does nothing rather than touch missing tables.
    std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(896, 512)), 0);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    engine.spreadImage1(0, 0, 0, 0, frame.data());
    // Either state counts as having no strip: a null strip pointer or an empty gray image. The
    // test does not fix which of the two the engine uses.
    QVERIFY(engine.strip() == nullptr || engine.curGray().empty());
}

// The usable row is the control: it shows that the same call succeeds with ordinary numbers. NaN
// needs a row of its own because comparisons with it are false, so a test for pulse <= 0 alone
// would let it through.
void TestImageSplitUnwrap::refusesUnusableNumbers_data()
{
    // Values a file header cannot carry but a caller of the computation can hand in.
    QTest::addColumn<int>("fx");
    QTest::addColumn<double>("pulse");
    QTest::newRow("usable") << 420 << 0.434;
    QTest::newRow("pulse step not a number") << 420 << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("pulse step infinite") << 420 << std::numeric_limits<double>::infinity();
    QTest::newRow("focal length 0") << 0 << 0.434;
    QTest::newRow("negative focal length") << -420 << 0.434;
}

// Calls calcSplitParams directly, bypassing the file header, and expects its return value,
// paramsValid and initMap to agree on whether the numbers can be used.
void TestImageSplitUnwrap::refusesUnusableNumbers()
{
    QFETCH(int, fx);
    QFETCH(double, pulse);
    // The row name decides what is expected. Renaming the usable row without changing this text
    // would turn its expectation around.
    const bool usable = QByteArray(QTest::currentDataTag()) == "usable";
    ImageSplit engine;
    LogCapture log;
    QCOMPARE(engine.calcSplitParams(448, 256, 250, 230, fx, 0, 1, 896, 512, pulse, 100, 0), usable);
    QCOMPARE(engine.paramsValid(), usable);
    QCOMPARE(engine.initMap(), usable);
    if (!usable)
        QVERIFY(log.contains(QStringLiteral("initMap: 参数无效，不建立展开表")));
}

// Each table cell holds the sum of the gray pixels above and to the left of it, its own row and
// column included. Any rectangle can then be summed from four cells, which is compared here with
// adding up the pixels.
void TestImageSplitUnwrap::integralImage()
{
    RingFrameRenderer ring(wide896());
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    QVERIFY(engine.initMap());
    std::vector<quint16> frame = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(1), 896, 512);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    const int C = engine.stripColumns(), H = engine.stripRows();
    const std::vector<uchar> &g = engine.curGray();
    // Sum of a rectangle by brute force against the table's four corners.
    for (auto rect : {QRect(0, 0, 1, 1), QRect(0, 0, C, H), QRect(140, 1, 1000, 19), QRect(7, 3, 11, 5)}) {
        long long sum = 0;
        // QRect::right() and bottom() are the last column and row inside the rectangle, so both
        // loops include them. QRect(7, 3, 11, 5) covers columns 7 to 17 and rows 3 to 7.
        for (int r = rect.top(); r <= rect.bottom(); ++r)
            for (int c = rect.left(); c <= rect.right(); ++c)
                sum += g[size_t(r) * C + c];
        // The table has no extra zero row or column, so a corner just left of or above the image
        // is taken as 0 here instead of being read from a negative index.
        auto I = [&](int c, int r) {
            return (c < 0 || r < 0) ? 0LL : (long long)engine.curIntegral()[size_t(r) * C + c];
        };
        // For QRect(7, 3, 11, 5) this is I(17, 7) - I(6, 7) - I(17, 2) + I(6, 2). The last term
        // puts back the upper left part, which the two subtractions remove twice.
        const long long t = I(rect.right(), rect.bottom()) - I(rect.left() - 1, rect.bottom()) -
                            I(rect.right(), rect.top() - 1) + I(rect.left() - 1, rect.top() - 1);
        QCOMPARE(t, sum);
    }
}

// The guiless main creates only a QCoreApplication, so the tests need no display. The class is
// declared in a source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestImageSplitUnwrap)
#include "tst_imagesplitunwrap.moc"
