// Window arithmetic of the image and gamma pages: zoom levels, typed lengths, the step that follows a
// length, the depth range of a file and the start of the gamma page's image strip.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

#include "datafiles/fileheader.h"
#include "mainwindow/imagewindowrules.h"

namespace
{

// Near-compare that prints both values and their difference.
#define COMPARE_NEAR(actual, expected, tolerance)                                                                      \
    do {                                                                                                               \
        const double a_ = double(actual);                                                                              \
        const double e_ = double(expected);                                                                            \
        QVERIFY2(std::fabs(a_ - e_) <= (tolerance), qPrintable(QString("%1 = %2, expected %3, difference %4")          \
                                                                   .arg(#actual)                                       \
                                                                   .arg(a_, 0, 'g', 12)                                \
                                                                   .arg(e_, 0, 'g', 12)                                \
                                                                   .arg(a_ - e_, 0, 'g', 6)));                         \
    } while (false)

} // namespace

// Checks window arithmetic on plain numbers, with no file opened and no widget built. Qt Test runs
// the private slots as tests, except those ending in _data: such a slot fills a table, and the
// slot of the same name without the suffix then runs once per row, reading the row by QFETCH.
// Column names and types must therefore match the QFETCH lines exactly. No state passes between
// the tests, so any one can be run alone.
class TestImageWindowRules : public QObject
{
    Q_OBJECT

private slots:
    void zoomWindow_data();
    void zoomWindow();
    void zoomStepsStopAtTheBounds();
    void unchanged_data();
    void unchanged();
    void stepForLength_data();
    void stepForLength();
    void acceptableLength_data();
    void acceptableLength();
    void refusalNamesTheRangeAndTheOldLength();
    void headerDepthRange();
    void grStripStart_data();
    void grStripStart();
};

void TestImageWindowRules::zoomWindow_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("step");
    // A window is 1 m at level 0 and halves with each level up, and its step is a twentieth of it:
    // level 2 gives 1 / 4 = 0.25 and 0.25 / 20 = 0.0125.
    QTest::newRow("2") << 2 << 0.25 << 0.0125;
    QTest::newRow("1") << 1 << 0.5 << 0.025;
    QTest::newRow("0") << 0 << 1.0 << 0.05;
    QTest::newRow("-1") << -1 << 2.0 << 0.1;
    QTest::newRow("-2") << -2 << 4.0 << 0.2;
}

void TestImageWindowRules::zoomWindow()
{
    QFETCH(int, level);
    QFETCH(double, length);
    QFETCH(double, step);
    const ImageWindowRules::Window window = ImageWindowRules::zoomWindow(level);
    COMPARE_NEAR(window.length, length, 1e-7);
    // Division magnifies a rounding error, so the ratio below gets a wider tolerance than the two
    // values: at a step of 0.0125, an error of 1e-8 already moves the quotient by 1.6e-5.
    COMPARE_NEAR(window.step, step, 1e-7);
    // Every level keeps 20 steps per window.
    COMPARE_NEAR(window.length / window.step, 20.0, 1e-4);
}

// The second argument is the bound: the upper one for zoomedIn, the lower one for zoomedOut. From
// 0 two steps in reach 2 and a third stays there; a step out from 2 must still move, to 1.
void TestImageWindowRules::zoomStepsStopAtTheBounds()
{
    int level = 0;
    level = ImageWindowRules::zoomedIn(level, 2);
    level = ImageWindowRules::zoomedIn(level, 2);
    QCOMPARE(level, 2);
    QCOMPARE(ImageWindowRules::zoomedIn(level, 2), 2);
    QCOMPARE(ImageWindowRules::zoomedOut(-2, -2), -2);
    QCOMPARE(ImageWindowRules::zoomedOut(2, -2), 1);
}

void TestImageWindowRules::unchanged_data()
{
    QTest::addColumn<double>("newValue");
    QTest::addColumn<double>("oldValue");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("same") << 1.0 << 1.0 << true;
    QTest::newRow("float of 0.3 against 0.3") << double(0.3f) << double(0.3f) << true;
    // This row and the next bracket the tolerance: near 2.0 a gap of 1e-13 is rounding noise, one
    // of 1e-9 is a real change.
    QTest::newRow("1e-13 apart") << 2.0 << 2.0 + 1e-13 << true;
    QTest::newRow("1e-9 apart") << 2.0 << 2.0 + 1e-9 << false;
    QTest::newRow("0 against 0") << 0.0 << 0.0 << true;
    // 1 + x makes values near zero compare on the scale of 1, not of themselves.
    QTest::newRow("tiny values count as equal") << 1e-14 << 0.0 << true;
    QTest::newRow("different lengths") << 2.0 << 3.0 << false;
    // Here 1 + x is 0 on both sides, which leaves a relative comparison no scale; equal values
    // must still pass.
    QTest::newRow("-1 against -1") << -1.0 << -1.0 << true;
}

void TestImageWindowRules::unchanged()
{
    QFETCH(double, newValue);
    QFETCH(double, oldValue);
    QFETCH(bool, unchanged);
    QCOMPARE(ImageWindowRules::isUnchanged(newValue, oldValue), unchanged);
    // Swapping the arguments must not change the answer.
    QCOMPARE(ImageWindowRules::isUnchanged(oldValue, newValue), unchanged);
}

void TestImageWindowRules::stepForLength_data()
{
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("baseLength");
    QTest::addColumn<double>("step");
    // The step grows in proportion to length / baseLength, from 0.05 at the opening length: 3 m on
    // a base of 1 gives 0.15, 200 on a base of 2 gives 100 * 0.05 = 5.
    QTest::newRow("opening length") << 1.0f << 1.0f << 0.05;
    QTest::newRow("2 m") << 2.0f << 1.0f << 0.1;
    QTest::newRow("3 m") << 3.0f << 1.0f << 0.15;
    // Long sections and back: the step never shrinks below what the length itself asks for.
    QTest::newRow("400 m") << 400.0f << 1.0f << 20.0;
    QTest::newRow("10 m") << 10.0f << 1.0f << 0.5;
    QTest::newRow("0.25 m") << 0.25f << 1.0f << 0.0125;
    QTest::newRow("gamma opening 2.0") << 2.0f << 2.0f << 0.05;
    QTest::newRow("gamma 4.0") << 4.0f << 2.0f << 0.1;
    QTest::newRow("gamma 200") << 200.0f << 2.0f << 5.0;
}

void TestImageWindowRules::stepForLength()
{
    QFETCH(float, length);
    QFETCH(float, baseLength);
    QFETCH(double, step);
    const float actual = ImageWindowRules::stepForLength(length, baseLength, ImageWindowRules::kBaseSectionStep);
    QVERIFY(std::isfinite(actual));
    // Above 1 the tolerance grows with the step: neighbouring floats near 20 lie about 1.9e-6
    // apart, so a fixed 1e-6 would be too tight there.
    COMPARE_NEAR(actual, step, 1e-6 * std::max(1.0, step));
}

void TestImageWindowRules::acceptableLength_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("range");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("ordinary") << 2.0 << 50.0 << true;
    QTest::newRow("the whole file") << 50.0 << 50.0 << true;
    // 12.3456 is shown as 12.35, so typing the displayed range must be accepted although it
    // exceeds the real one by 0.0044.
    QTest::newRow("the range as shown with two decimals") << 12.35 << 12.3456 << true;
    QTest::newRow("longer than the file") << 50.5 << 50.0 << false;
    QTest::newRow("absurd") << 1e30 << 50.0 << false;
    QTest::newRow("zero") << 0.0 << 50.0 << false;
    QTest::newRow("negative") << -1.0 << 50.0 << false;
    QTest::newRow("infinite") << inf << 50.0 << false;
    // Comparisons with NaN are false, so a test that only looks for values too small or too large
    // would let it through. The broken range below needs the same care.
    QTest::newRow("NaN") << nan << 50.0 << false;
    QTest::newRow("a file without range") << 0.5 << 0.0 << false;
    QTest::newRow("a broken range") << 0.5 << nan << false;
    QTest::newRow("small but positive") << 0.001 << 50.0 << true;
}

void TestImageWindowRules::acceptableLength()
{
    QFETCH(double, length);
    QFETCH(double, range);
    QFETCH(bool, acceptable);
    QCOMPARE(ImageWindowRules::isAcceptableLength(length, range), acceptable);
}

// Both numbers must appear with two decimals, 37.456 rounded to 37.46, along with the condition
// that the length is above 0.
void TestImageWindowRules::refusalNamesTheRangeAndTheOldLength()
{
    const QString text = ImageWindowRules::refusalText(37.456, 1.0);
    QVERIFY2(text.contains(QLatin1String("37.46")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("1.00")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("大于0")), qPrintable(text));
}

void TestImageWindowRules::headerDepthRange()
{
    // Zeroing the header keeps begin_depth_add at 0 for the first half, where the stop depth is
    // 12.5 + 20 = 32.5 m.
    FileHeader header = {};
    header.lynxHeader.begin_depth = 1250;     // cm
    header.lynxHeader.pulse_step_add = 50000; // 0.5 mm per count
    header.lynxHeader.total_pulses = 40000;   // 20 m
    COMPARE_NEAR(ImageWindowRules::headerDepthLength(header), 20.0, 1e-9);
    COMPARE_NEAR(ImageWindowRules::headerStopDepth(header), 32.5, 1e-9);

    // Start depth beyond the 16-bit field: 0x7FFF and the remainder.
    header.lynxHeader.begin_depth = 0x7FFF;
    // 32767 + 67233 = 100000 cm, or 1000 m; the pulse fields still hold 20 m from above, which
    // makes 1020.
    header.lynxHeader.begin_depth_add = 100000 - 0x7FFF;
    COMPARE_NEAR(ImageWindowRules::headerStopDepth(header), 1020.0, 1e-9);
}

void TestImageWindowRules::grStripStart_data()
{
    QTest::addColumn<float>("depth");
    QTest::addColumn<float>("fileStart");
    QTest::addColumn<float>("length");
    QTest::addColumn<double>("start");
    // The strip starts half a window above the depth, 15 - 0.5 = 14.5, but not before the file:
    // 10.3 - 0.5 = 9.8 becomes 10.
    QTest::newRow("centred") << 15.0f << 10.0f << 1.0f << 14.5;
    QTest::newRow("exactly half a window below the start") << 10.5f << 10.0f << 1.0f << 10.0;
    QTest::newRow("less than half a window below the start") << 10.3f << 10.0f << 1.0f << 10.0;
    QTest::newRow("above the file") << 8.0f << 10.0f << 1.0f << 10.0;
    QTest::newRow("long window") << 13.0f << 10.0f << 4.0f << 11.0;
}

void TestImageWindowRules::grStripStart()
{
    QFETCH(float, depth);
    QFETCH(float, fileStart);
    QFETCH(float, length);
    QFETCH(double, start);
    COMPARE_NEAR(ImageWindowRules::grStripStart(depth, fileStart, length), start, 1e-6);
}

// The guiless main creates no GUI application, so the test runs without a display; a test that
// builds widgets would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestImageWindowRules)
#include "tst_imagewindowrules.moc"
