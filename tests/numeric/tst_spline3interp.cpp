/*
 * Checks the cubic spline class against hand-worked numbers, a separate dense solution and the
 * conditions a spline must satisfy. A spline is built from samples and the second derivatives at
 * both ends, and computeCoefficients then fills one row of four coefficients for each interval.
 * The value functions find the interval of x and evaluate its row. Unusable samples or an x
 * outside the range give 0 and a message on std::cerr, which the tests collect by redirecting the
 * stream.
 */
#include <QtTest>

#include <cmath>
#include <iostream>
#include <sstream>

#include <opencv2/core.hpp>

#include "numeric/spline3interp.h"

namespace
{

// Collects one standard stream while alive.
class StreamCapture
{
public:
    // Members are set up in declaration order (stream, buffer, old), so the buffer already exists
    // when the stream is pointed at it.
    explicit StreamCapture(std::ostream &s) : stream(s), old(s.rdbuf(buffer.rdbuf())) {}
    ~StreamCapture() { stream.rdbuf(old); }
    std::string text() const { return buffer.str(); }

private:
    std::ostream &stream;
    std::ostringstream buffer;
    std::streambuf *old;
};

// m0 and mn are the second derivatives at the first and last sample; the default 0 gives the
// natural spline. The two lists keep their own lengths, which lets a test pass too few ordinates.
Spline3Interp<float> makeSpline(const QVector<float> &x, const QVector<float> &y, float m0 = 0, float mn = 0)
{
    return Spline3Interp<float>(Vector<float>(x.size(), x.constData()), Vector<float>(y.size(), y.constData()), m0, mn);
}

// Natural spline by an independent route: the full second-derivative system solved densely in
// double precision, then the value from the textbook form in terms of M_i and M_{i+1}.
double referenceNaturalSpline(const QVector<double> &x, const QVector<double> &y, double at)
{
    const int n = x.size();
    cv::Mat A = cv::Mat::zeros(n, n, CV_64F);
    cv::Mat r = cv::Mat::zeros(n, 1, CV_64F);
    // The first and last rows read M = 0, which is the natural end condition.
    A.at<double>(0, 0) = 1;
    A.at<double>(n - 1, n - 1) = 1;
    for (int i = 1; i < n - 1; ++i) {
        const double h0 = x[i] - x[i - 1];
        const double h1 = x[i + 1] - x[i];
        A.at<double>(i, i - 1) = h0;
        A.at<double>(i, i) = 2 * (h0 + h1);
        A.at<double>(i, i + 1) = h1;
        // Each inner row states that the slopes of the two neighbouring cubics agree at knot i.
        // For y = 0, 1, 0 at x = 0, 1, 2 it reads 4 * M_1 = 6 * (-1 - 1), so M_1 = -3.
        r.at<double>(i) = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
    }
    cv::Mat M;
    cv::solve(A, r, M, cv::DECOMP_SVD);
    for (int i = 0; i < n - 1; ++i) {
        // A knot belongs to two intervals and the lower one is taken; both give the same value
        // there.
        if (at < x[i] || at > x[i + 1])
            continue;
        const double h = x[i + 1] - x[i];
        const double a = x[i + 1] - at;
        const double b = at - x[i];
        const double mi = M.at<double>(i);
        const double mj = M.at<double>(i + 1);
        return mi * a * a * a / (6 * h) + mj * b * b * b / (6 * h) + (y[i] / h - mi * h / 6) * a +
               (y[i + 1] / h - mj * h / 6) * b;
    }
    return 0;
}

} // namespace

class TestSpline3Interp : public QObject
{
    Q_OBJECT
private slots:
    void handComputedThreePoints()
    {
        // y = 0, 1, 0 at x = 0, 1, 2: M_1 = -3, so row 0 is (0, 1.5, 0, -0.5) and row 1 (1, 0, -1.5, 0.5).
        Spline3Interp<float> s = makeSpline({0, 1, 2}, {0, 1, 0});
        s.computeCoefficients();
        const Matrix<float> &c = s.coefficients();
        QCOMPARE(c.rows(), 2);
        QCOMPARE(c.cols(), 4);
        const float expected[2][4] = {{0, 1.5f, 0, -0.5f}, {1, 0, -1.5f, 0.5f}};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 4; ++j)
                QVERIFY2(
                    std::abs(c[i][j] - expected[i][j]) < 1e-6f,
                    qPrintable(QString("c[%1][%2] = %3, expected %4").arg(i).arg(j).arg(c[i][j]).arg(expected[i][j])));
        // A row holds the factors of 1, t, t² and t³ with t counted from the left knot of its
        // interval. At x = 0.5, 1.5 * 0.5 - 0.5 * 0.125 = 0.6875. At x = 1.5, t is again 0.5 and 1
        // - 1.5 * 0.25 + 0.5 * 0.125 gives the same.
        QVERIFY(std::abs(s.valueAt(0.5f) - 0.6875f) < 1e-6f);
        QVERIFY(std::abs(s.valueAt(1.5f) - 0.6875f) < 1e-6f);
    }

    void reproducesStraightLine()
    {
        // The uneven spacing is deliberate work for the solver: a mix-up of interval widths would
        // bend the line and show up in the square and cubic factors.
        Spline3Interp<float> s = makeSpline({0, 1, 3, 6, 10}, {1, 3, 7, 13, 21}); // y = 2x + 1
        s.computeCoefficients();
        const Matrix<float> &c = s.coefficients();
        for (int i = 0; i < c.rows(); ++i) {
            QVERIFY(std::abs(c[i][2]) < 1e-5f);
            QVERIFY(std::abs(c[i][3]) < 1e-5f);
        }
        // 0.25 is exact in binary, so the steps add up without error and the loop ends exactly on
        // the last knot, still inside the range.
        for (float x = 0; x <= 10; x += 0.25f)
            QVERIFY2(std::abs(s.valueAt(x) - (2 * x + 1)) < 1e-4f, qPrintable(QString("x = %1").arg(x)));
    }

    void matchesIndependentReference()
    {
        const QVector<double> xd{0, 4, 6, 8, 10, 12, 14, 16, 18, 20};
        QVector<double> yd;
        QVector<float> xf, yf;
        for (double x : xd) {
            // Rounded to float first, so that the reference interpolates the very ordinates the
            // float spline receives and the difference shows the solver's error alone.
            yd << double(float(std::sin(x)));
            xf << float(x);
            yf << float(std::sin(x));
        }
        Spline3Interp<float> s = makeSpline(xf, yf);
        s.computeCoefficients();
        QCOMPARE(s.coefficients().rows(), 9);
        for (double x = 0; x <= 20; x += 0.5) {
            const double expected = referenceNaturalSpline(xd, yd, x);
            const double got = s.valueAt(float(x));
            QVERIFY2(std::abs(got - expected) < 1e-5, qPrintable(QString("x = %1: got %2, reference %3, difference %4")
                                                                     .arg(x)
                                                                     .arg(got)
                                                                     .arg(expected)
                                                                     .arg(got - expected)));
        }
        // At the samples the spline returns their ordinates.
        for (int i = 0; i < xf.size(); ++i)
            QVERIFY(std::abs(s.valueAt(xf[i]) - yf[i]) < 1e-6f);
    }

    void endSecondDerivativesAreHonoured()
    {
        Spline3Interp<float> s = makeSpline({0, 1, 2.5f, 4}, {1, -1, 2, 0}, 3.0f, -2.0f);
        s.computeCoefficients();
        const Matrix<float> &c = s.coefficients();
        // At the left knot t = 0, so the second derivative of row 0 is twice its square factor.
        QVERIFY(std::abs(2 * c[0][2] - 3.0f) < 1e-5f);
        const float h = 1.5f; // last interval
        // The second derivative of a row is 2 * c2 + 6 * c3 * t, taken here at the far end of the
        // last interval, t = h.
        QVERIFY(std::abs(2 * c[2][2] + 6 * c[2][3] * h - (-2.0f)) < 1e-4f);
        // Continuity of value and slope at the inner knots.
        for (int i = 0; i < 2; ++i) {
            // The knots 0, 1, 2.5 and 4 give widths of 1, 1.5 and 1.5. Value and slope of row i at
            // its right end must equal the first two factors of row i + 1, which are its value and
            // slope at t = 0.
            const float hi = i == 0 ? 1.0f : 1.5f;
            const float endValue = ((c[i][3] * hi + c[i][2]) * hi + c[i][1]) * hi + c[i][0];
            const float endSlope = (3 * c[i][3] * hi + 2 * c[i][2]) * hi + c[i][1];
            QVERIFY(std::abs(endValue - c[i + 1][0]) < 1e-5f);
            QVERIFY(std::abs(endSlope - c[i + 1][1]) < 1e-4f);
        }
    }

    void outOfRange_data()
    {
        QTest::addColumn<float>("x");
        QTest::newRow("below") << -0.5f;
        QTest::newRow("above") << 2.01f;
        // Comparisons with NaN are false, so no interval can claim it, and it has to end up as out
        // of range.
        QTest::newRow("nan") << std::nanf("");
    }
    void outOfRange()
    {
        QFETCH(float, x);
        Spline3Interp<float> s = makeSpline({0, 1, 2}, {5, 6, 8});
        s.computeCoefficients();
        {
            // Lives in its own block so that the stream is restored and the next capture starts
            // empty; otherwise the second comparison would see the message twice.
            StreamCapture err(std::cerr);
            QCOMPARE(s.valueAt(x), 0.0f);
            QCOMPARE(err.text(), std::string("The value is out of range!\n"));
        }
        StreamCapture err(std::cerr);
        StreamCapture out(std::cout);
        // Neither a valid interval of this spline nor -1, so the check below proves that the call
        // wrote it.
        int interval = 7;
        QCOMPARE(s.valueAtFrom(x, 0, interval), 0.0f);
        QCOMPARE(interval, -1);
        QCOMPARE(err.text(), std::string("The value is out of range!\n"));
        // rfind with position 0 tests for a prefix. Besides the message on std::cerr, this
        // function also writes x to std::cout.
        QVERIFY(out.text().rfind("x ... ", 0) == 0);
    }

    void valueAtFromSearchesFromStart()
    {
        Spline3Interp<float> s = makeSpline({0, 1, 2, 3}, {0, 1, 4, 9});
        s.computeCoefficients();
        int interval = -5;
        const float shared = s.valueAtFrom(1.0f, 0, interval);
        QCOMPARE(interval, 0); // a shared end point belongs to the lower interval
        QVERIFY(std::abs(shared - 1.0f) < 1e-6f);
        // Starting the search at interval 1 finds the same knot as the left end of that interval,
        // so the index changes while the value does not.
        QVERIFY(std::abs(s.valueAtFrom(1.0f, 1, interval) - 1.0f) < 1e-6f);
        QCOMPARE(interval, 1);
        s.valueAtFrom(2.5f, -3, interval); // a negative start searches from the first interval
        QCOMPARE(interval, 2);
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        // The search only goes forward from the start interval. 0.5 lies in interval 0, so
        // starting at 1 reports it as not found even though the spline covers it.
        QCOMPARE(s.valueAtFrom(0.5f, 1, interval), 0.0f); // x lies before the start interval
        QCOMPARE(interval, -1);
    }

    void recomputeKeepsResult()
    {
        Spline3Interp<float> s = makeSpline({0, 1, 2}, {0, 1, 0});
        s.computeCoefficients();
        const float first = s.valueAt(0.7f);
        // The second run has to start from the samples again; if the first had altered them, the
        // value would change.
        s.computeCoefficients();
        QCOMPARE(s.valueAt(0.7f), first);
    }

    // Two messages cover the bad input. Fewer than three samples counts the shorter list, so 3
    // abscissae with 2 ordinates fall under it. Equal or falling neighbours break the strict
    // order, because an interval width would be 0 or negative.
    void unusableSamples_data()
    {
        QTest::addColumn<QVector<float>>("x");
        QTest::addColumn<QVector<float>>("y");
        QTest::addColumn<QByteArray>("message");
        const QByteArray few = "The spline needs at least three samples!\n";
        const QByteArray order = "The abscissae of the spline are not strictly increasing!\n";
        QTest::newRow("none") << QVector<float>{} << QVector<float>{} << few;
        QTest::newRow("one") << QVector<float>{1} << QVector<float>{2} << few;
        QTest::newRow("two") << QVector<float>{1, 2} << QVector<float>{2, 3} << few;
        QTest::newRow("ordinates short") << QVector<float>{1, 2, 3} << QVector<float>{2, 3} << few;
        QTest::newRow("repeated") << QVector<float>{0, 1, 1, 2} << QVector<float>{0, 1, 2, 3} << order;
        QTest::newRow("falling") << QVector<float>{0, 2, 1} << QVector<float>{0, 1, 2} << order;
    }
    void unusableSamples()
    {
        QFETCH(QVector<float>, x);
        QFETCH(QVector<float>, y);
        QFETCH(QByteArray, message);
        Spline3Interp<float> s = makeSpline(x, y);
        StreamCapture err(std::cerr);
        s.computeCoefficients();
        QCOMPARE(QByteArray::fromStdString(err.text()), message);
        // Refused samples leave no coefficient rows, and valueAt must cope with that and return 0.
        QCOMPARE(s.coefficients().rows(), 0);
        QCOMPARE(s.valueAt(1.0f), 0.0f);
    }

    void doubleInstance()
    {
        const double x[] = {0, 1, 2};
        const double y[] = {0, 1, 0};
        Spline3Interp<double> s(Vector<double>(3, x), Vector<double>(3, y), 0, 0);
        s.computeCoefficients();
        QVERIFY(std::abs(s.valueAt(0.5) - 0.6875) < 1e-14);
    }
};

QTEST_GUILESS_MAIN(TestSpline3Interp)
#include "tst_spline3interp.moc"
