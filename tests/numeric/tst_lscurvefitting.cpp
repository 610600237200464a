/*
 * Checks the least-squares fitters for a sine of known period and for a logarithmic demo curve,
 * first through the MiscUtils helpers and then on the fitter classes themselves. Exact points with
 * known answers come first, then a noisy trace compared with a separate OpenCV solution, then
 * input that has no unique fit. A fitter is given its samples when it is built, and
 * computeCoefficients must run before coefficients and valueAt mean anything. Failures are
 * reported on std::cerr and by empty or zero results, so those tests redirect the stream and check
 * both.
 */
#include <QtTest>

#include <cmath>
#include <iostream>
#include <sstream>

#include <opencv2/core.hpp>

#include "numeric/miscutils_numeric.h"
#include "numeric/lscurvedemofitting.h"
#include "numeric/lscurvesinefitting.h"

// QTest data tables carry their columns through Qt's meta-type system, which has to know the point
// list type.
Q_DECLARE_METATYPE(QVector<QPoint>)

namespace
{

// Swaps the buffer behind std::cerr for its lifetime. The destructor has to put the old one back,
// otherwise the stream would go on writing into a destroyed buffer.
class CerrCapture
{
public:
    CerrCapture() : old(std::cerr.rdbuf(buffer.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old); }
    std::string text() const { return buffer.str(); }

private:
    // Must stay declared before old: members are initialized in declaration order, and the
    // initializer of old already redirects the stream into this buffer.
    std::ostringstream buffer;
    std::streambuf *old;
};

QString diff(const char *what, double got, double expected)
{
    // 17 significant digits tell any two doubles apart, so a failure in the last bit still shows
    // in the message.
    return QString("%1: got %2, expected %3, difference %4")
        .arg(what)
        .arg(got, 0, 'g', 17)
        .arg(expected, 0, 'g', 17)
        .arg(got - expected);
}

// Checks an absolute tolerance. A NaN fails because its comparison is false. QVERIFY2 returns from
// the enclosing function on failure, so use this only directly in a test method, and pass
// arguments without side effects because they appear more than once.
#define COMPARE_NEAR(what, got, expected, tol)                                                                         \
    QVERIFY2(std::abs((got) - (expected)) <= (tol), qPrintable(diff(what, got, expected)))

struct SineFit {
    // No degenerate case expects -1, so a fit that returned without writing its outputs would be
    // caught by the checks for 0.
    double amplitude = -1, omega = -1, phase = -1, offset = -1;
};

SineFit fit(const QVector<QPoint> &points, double period)
{
    SineFit f;
    MiscUtils::fitSineCurve(points, period, f.amplitude, f.omega, f.phase, f.offset);
    return f;
}

} // namespace

class TestLSCurveFitting : public QObject
{
    Q_OBJECT
private slots:
    // The expected values follow y = offset + amplitude * sin(omega * x + phase) with omega = 2 *
    // pi / period. In the row with period 4, x = 0 gives 4 + 7 * sin(-pi/2) = -3 and x = 2 gives 4
    // + 7 = 11. Three points are the minimum, one for each of the three unknowns.
    void fitSineCurveKnownSines_data()
    {
        QTest::addColumn<QVector<QPoint>>("points");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("offset");
        QTest::newRow("sine") << QVector<QPoint>{{0, 0}, {25, 10}, {50, 0}, {75, -10}} << 100.0 << 10.0 << 0.0 << 0.0;
        QTest::newRow("cosine shows as +pi/2")
            << QVector<QPoint>{{0, 10}, {25, 0}, {50, -10}, {75, 0}} << 100.0 << 10.0 << 1.5707963267948966 << 0.0;
        QTest::newRow("flat row") << QVector<QPoint>{{3, 5}, {40, 5}, {77, 5}, {90, 5}} << 100.0 << 0.0 << 0.0 << 5.0;
        QTest::newRow("minus cosine, offset")
            << QVector<QPoint>{{0, -3}, {1, 4}, {2, 11}, {3, 4}} << 4.0 << 7.0 << -1.5707963267948966 << 4.0;
        QTest::newRow("exactly three points")
            << QVector<QPoint>{{0, 2}, {10, 12}, {20, 2}} << 40.0 << 10.0 << 0.0 << 2.0;
    }
    void fitSineCurveKnownSines()
    {
        QFETCH(QVector<QPoint>, points);
        QFETCH(double, period);
        QFETCH(double, amplitude);
        QFETCH(double, phase);
        QFETCH(double, offset);
        const SineFit f = fit(points, period);
        // Neighbouring doubles near 0.0628 lie about 1.4e-17 apart, so this tolerance demands the
        // exact quotient.
        COMPARE_NEAR("omega", f.omega, 6.283185307179586 / period, 1e-17);
        COMPARE_NEAR("amplitude", f.amplitude, amplitude, 1e-9);
        COMPARE_NEAR("offset", f.offset, offset, 1e-9);
        // With amplitude 0 each phase describes the same flat line, so there is nothing to
        // compare.
        if (amplitude > 0)
            COMPARE_NEAR("phase", f.phase, phase, 1e-9);
    }

    void fitSineCurveMatchesIndependentLeastSquares()
    {
        // Picked points of a real trace: a sine rounded to pixels, plus a deterministic wobble.
        // The reference solves the same least-squares problem by SVD of the design matrix.
        const double period = 1437;
        const double w = 6.283185307179586 / period;
        QVector<QPoint> points;
        // The 23 abscissae run from 11 to 11 + 22 * 61 = 1353, a little less than one period of
        // 1437. The wobble (i * 7) % 5 - 2 repeats -2, 0, 2, -1, 1, which sums to zero and so
        // hardly shifts the offset.
        for (int i = 0; i < 23; ++i) {
            const int x = 11 + i * 61;
            const double y = 83.25 * std::sin(w * x - 2.4) + 17 + ((i * 7) % 5 - 2);
            points << QPoint(x, qRound(y));
        }
        // With the period fixed, the sine is linear in its unknowns: A * sin(wx + p) = A * cos(p)
        // * sin(wx) + A * sin(p) * cos(wx). The columns are therefore sin, cos and 1.
        cv::Mat A(points.size(), 3, CV_64F);
        cv::Mat b(points.size(), 1, CV_64F);
        for (int k = 0; k < points.size(); ++k) {
            A.at<double>(k, 0) = std::sin(w * points[k].x());
            A.at<double>(k, 1) = std::cos(w * points[k].x());
            A.at<double>(k, 2) = 1;
            b.at<double>(k) = points[k].y();
        }
        cv::Mat c;
        // There are 23 equations for 3 unknowns, and the SVD method accepts such a non-square
        // system and returns the least-squares solution.
        QVERIFY(cv::solve(A, b, c, cv::DECOMP_SVD));
        const double c0 = c.at<double>(0), c1 = c.at<double>(1), c2 = c.at<double>(2);
        const SineFit f = fit(points, period);
        COMPARE_NEAR("amplitude", f.amplitude, std::hypot(c0, c1), 1e-9);
        // c0 is A * cos(p) and c1 is A * sin(p), so hypot gives the amplitude and atan2 the phase.
        // Both are negative here, about -61 and -56, and atan2 needs both signs to land near -2.4
        // instead of half a turn away.
        COMPARE_NEAR("phase", f.phase, std::atan2(c1, c0), 1e-9);
        COMPARE_NEAR("offset", f.offset, c2, 1e-9);
        // And near the sine the points came from.
        COMPARE_NEAR("amplitude vs truth", f.amplitude, 83.25, 1.5);
        COMPARE_NEAR("phase vs truth", f.phase, -2.4, 0.02);
    }

    // Each row leaves the three unknowns undetermined. Points in one column or whole periods apart
    // share a single phase, and at x = 0, 50, 100, 150 with period 100 the sine term is zero
    // throughout, so its factor could be anything. Omega depends on the period alone and is still
    // returned, except for period 0, where it is 0.
    void fitSineCurveDegenerate_data()
    {
        QTest::addColumn<QVector<QPoint>>("points");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("omega");
        QTest::newRow("no points") << QVector<QPoint>{} << 100.0 << 0.06283185307179587;
        QTest::newRow("two points") << QVector<QPoint>{{0, 0}, {30, 10}} << 100.0 << 0.06283185307179587;
        QTest::newRow("one column") << QVector<QPoint>{{10, 0}, {10, 5}, {10, 9}, {10, -3}} << 100.0
                                    << 0.06283185307179587;
        QTest::newRow("whole periods apart")
            << QVector<QPoint>{{0, 0}, {100, 5}, {200, 9}, {300, 1}} << 100.0 << 0.06283185307179587;
        QTest::newRow("two phases") << QVector<QPoint>{{0, 0}, {50, 5}, {100, 9}, {150, 1}} << 100.0
                                    << 0.06283185307179587;
        QTest::newRow("zero period") << QVector<QPoint>{{0, 0}, {25, 10}, {50, 0}} << 0.0 << 0.0;
    }
    void fitSineCurveDegenerate()
    {
        QFETCH(QVector<QPoint>, points);
        QFETCH(double, period);
        QFETCH(double, omega);
        CerrCapture capture;
        const SineFit f = fit(points, period);
        const std::string text = capture.text();
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1L); // one line says why
        COMPARE_NEAR("omega", f.omega, omega, 1e-17);
        // QCOMPARE on doubles is relative, which leaves no margin at zero: these results must be
        // exactly 0.
        QCOMPARE(f.amplitude, 0.0);
        QCOMPARE(f.phase, 0.0);
        QCOMPARE(f.offset, 0.0);
    }

    void sineFitterValuesAndTooManyTerms()
    {
        const double xs[] = {0.1, 0.5, 0.9, 1.3, 2.0};
        double ys[5];
        for (int i = 0; i < 5; ++i)
            ys[i] = 1.5 * std::sin(2 * xs[i]) - 0.5 * std::cos(2 * xs[i]) + 4;
        // The arguments are abscissae, ordinates, number of terms and omega. The samples come from
        // an exact combination of the three terms, so the fit must return the factors 1.5, -0.5
        // and 4 in the order sin, cos, constant.
        LSCurveSineFitting<double> f(Vector<double>(5, xs), Vector<double>(5, ys), 3, 2.0);
        f.computeCoefficients();
        QCOMPARE(f.coefficients().size(), 3);
        COMPARE_NEAR("c0", f.coefficients()[0], 1.5, 1e-10);
        COMPARE_NEAR("c1", f.coefficients()[1], -0.5, 1e-10);
        COMPARE_NEAR("c2", f.coefficients()[2], 4.0, 1e-10);
        // 3.0 lies beyond the last sample at 2.0, so this evaluates the fitted formula and does
        // not look up a sample.
        COMPARE_NEAR("value", f.valueAt(3.0), 1.5 * std::sin(6.0) - 0.5 * std::cos(6.0) + 4, 1e-9);

        // A fourth term does not exist: each evaluation says so, and the fit fails cleanly.
        LSCurveSineFitting<double> g(Vector<double>(5, xs), Vector<double>(5, ys), 4, 2.0);
        CerrCapture capture;
        g.computeCoefficients();
        QCOMPARE(g.coefficients().size(), 0);
        QCOMPARE(g.valueAt(1.0), 0.0);
        const std::string text = capture.text();
        // Searched for and not compared as a whole, because the bound message repeats with each
        // evaluation of the missing term.
        QVERIFY(text.find("The dimension 'i' exceed the bound!\n") != std::string::npos);
        QVERIFY(text.find("Factorization was not complete!\n") != std::string::npos);
    }

    void sineFitterTooFewSamples()
    {
        const double xs[] = {0.1, 0.5};
        const double ys[] = {1, 2};
        // Two samples cannot fix three coefficients. The term count itself is valid, so the
        // factorization message must be the only output.
        LSCurveSineFitting<double> f(Vector<double>(2, xs), Vector<double>(2, ys), 3, 1.0);
        CerrCapture capture;
        f.computeCoefficients();
        QCOMPARE(f.coefficients().size(), 0);
        QCOMPARE(f.valueAt(0.3), 0.0);
        QCOMPARE(capture.text(), std::string("Factorization was not complete!\n"));
        // The capture is still alive here and swallows whatever the empty fitter reports; only the
        // empty result is checked.
        LSCurveSineFitting<double> none(Vector<double>(), Vector<double>(), 3, 1.0);
        none.computeCoefficients();
        QCOMPARE(none.coefficients().size(), 0);
    }

    void demoFitterRecoversCoefficients()
    {
        // ln y of y = 4·x·exp(-2x - 4x²) is exactly ln 4 + ln x - 2x - 4x².
        double xs[10], ys[10];
        for (int i = 0; i < 10; ++i) {
            // Runs from 0.01 to exactly pi/2 at i = 9. Starting at 0 would put ln 0, minus
            // infinity, into the samples.
            xs[i] = 0.01 + i * (M_PI / 2 - 0.01) / 9;
            ys[i] = std::log(4 * xs[i] * std::exp(-4 * xs[i] * xs[i] - 2 * xs[i]));
        }
        LSCurveDemoFitting<double> f(Vector<double>(10, xs), Vector<double>(10, ys), 4);
        f.computeCoefficients();
        const Vector<double> &c = f.coefficients();
        QCOMPARE(c.size(), 4);
        COMPARE_NEAR("c0", c[0], std::log(4.0), 1e-7);
        COMPARE_NEAR("c1", c[1], 1.0, 1e-7);
        COMPARE_NEAR("c2", c[2], -2.0, 1e-7);
        COMPARE_NEAR("c3", c[3], -4.0, 1e-7);
        // ln of a non-positive abscissa is cut at 2^-52 rather than becoming NaN.
        const double atZero = f.valueAt(0.0);
        QVERIFY(std::isfinite(atZero));
        // At x = 0 the x and x² terms vanish, which leaves about 1.386 + 1 * -36.044 = -34.658.
        COMPARE_NEAR("value at 0", atZero, c[0] + c[1] * std::log(2.220446049250313e-16), 1e-9);
    }

    void selfChecksLogExpectedCoefficients_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QVector<double>>("expected");
        QTest::newRow("sine") << 0 << QVector<double>{2, 3, -2, -3};
        QTest::newRow("demo") << 1 << QVector<double>{4, 1, -2, -4};
    }
    void selfChecksLogExpectedCoefficients()
    {
        QFETCH(int, which);
        QFETCH(QVector<double>, expected);
        // A message handler is a plain function pointer, so the lambda may not capture anything. A
        // static list can be used without a capture, but it outlives the data row and has to be
        // cleared for the next one.
        static QStringList lines;
        lines.clear();
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines << m; });
        if (which == 0)
            MiscUtils::checkSineFitting();
        else
            MiscUtils::checkDemoFitting();
        // Restored before the first check, since a failing check returns at once and would leave
        // the handler installed.
        qInstallMessageHandler(previous);
        // The three lines are the elapsed time, the true coefficients and the computed
        // coefficients.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("msTestTime.elapsed() ... "));
        QVERIFY(lines[0].endsWith("\r\n"));
        QCOMPARE(lines[1], QString::asprintf("真实的系数为 .... %f, %f, %f, %f", expected[0], expected[1], expected[2],
                                             expected[3]));
        const QString prefix = "计算的系数为 .... ";
        QVERIFY(lines[2].startsWith(prefix));
        const QStringList values = lines[2].mid(prefix.size()).split(", ");
        QCOMPARE(values.size(), 4);
        // The log prints six decimals, which alone can shift a value by 5e-7; the tolerance of
        // 2e-6 allows for that.
        for (int i = 0; i < 4; ++i)
            COMPARE_NEAR(qPrintable(QString("coefficient %1").arg(i)), values[i].toDouble(), expected[i], 2e-6);
    }
};

QTEST_GUILESS_MAIN(TestLSCurveFitting)
#include "tst_lscurvefitting.moc"
