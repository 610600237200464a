/*
 * Checks the spline filling, the Bezier control point solver and the spline self-check of
 * MiscUtils. Results arrive in an output list, while progress goes to Qt's message log and to the
 * console streams, so the tests catch both channels. Log lines are gathered in one shared list
 * through an installed message handler. A test that reads them has to clear the list first, and
 * puts the previous handler back before it starts checking.
 */
#include <QtTest>

#include <cmath>
#include <iostream>
#include <sstream>

#include "numeric/miscutils_numeric.h"

Q_DECLARE_METATYPE(QVector<QPoint>)

namespace
{

// Silences and collects what the spline writes to both console streams.
class ConsoleCapture
{
public:
    // Both buffers are declared before the saved pointers, so they exist when these initializers
    // redirect the streams into them.
    ConsoleCapture() : oldErr(std::cerr.rdbuf(err.rdbuf())), oldOut(std::cout.rdbuf(out.rdbuf())) {}
    ~ConsoleCapture()
    {
        std::cerr.rdbuf(oldErr);
        std::cout.rdbuf(oldOut);
    }
    std::string errText() const { return err.str(); }

private:
    std::ostringstream err;
    std::ostringstream out;
    std::streambuf *oldErr;
    std::streambuf *oldOut;
};

// At file level because a message handler is a plain function that cannot carry state. It keeps
// its lines from test to test until cleared.
QStringList logLines;

void collect(QtMsgType, const QMessageLogContext &, const QString &m)
{
    logLines << m;
}

// Cubic Bezier point in Bernstein form; c needs at least four entries. At t = 0 it gives c[0] and
// at t = 1 it gives c[3], so the curve passes through its outer control points only.
QPointF bezierAt(const QVector<QPointF> &c, double t)
{
    const double u = 1 - t;
    return u * u * u * c[0] + 3 * t * u * u * c[1] + 3 * t * t * u * c[2] + t * t * t * c[3];
}

} // namespace

class TestMiscUtilsFitting : public QObject
{
    Q_OBJECT
private slots:
    // A successful call yields one point for each x from 0 to count - 1. For the hump, the second
    // derivative at x = 2 is -60 / 8 = -7.5, so the value at x = 1 is -7.5 / 12 + 5 + 2.5 = 6.875.
    // Rows with an empty expectation are refused: count must exceed the number of points, at least
    // three points are needed, and no abscissa may repeat.
    void fillSplineSteps_data()
    {
        QTest::addColumn<QVector<QPoint>>("points");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<QPoint>>("expected");
        using P = QVector<QPoint>;
        // On a straight line the natural spline is the line; outside the points the value is 0.
        QTest::newRow("line inside range")
            << P{{2, 0}, {5, 3}, {8, 6}} << 10
            << P{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 0}};
        // y = 0, 10, 0 at 0, 2, 4: values 6.875 and 6.875 at 1 and 3 round to 7.
        QTest::newRow("hump") << P{{0, 0}, {2, 10}, {4, 0}} << 5 << P{{0, 0}, {1, 7}, {2, 10}, {3, 7}, {4, 0}};
        QTest::newRow("count not above point count") << P{{0, 0}, {1, 1}, {2, 0}} << 3 << P{};
        QTest::newRow("count zero") << P{{0, 0}, {1, 1}, {2, 0}} << 0 << P{};
        QTest::newRow("no points") << P{} << 5 << P{};
        QTest::newRow("one point") << P{{1, 4}} << 5 << P{};
        QTest::newRow("two points") << P{{0, 0}, {4, 4}} << 5 << P{};
        QTest::newRow("repeated abscissa") << P{{0, 0}, {2, 4}, {2, 5}, {4, 0}} << 6 << P{};
    }
    void fillSplineSteps()
    {
        QFETCH(QVector<QPoint>, points);
        QFETCH(int, count);
        QFETCH(QVector<QPoint>, expected);
        ConsoleCapture console;
        QVector<QPoint> out;
        MiscUtils::fillSplineSteps(points, out, count);
        QCOMPARE(out, expected);
    }

    void fillSplineStepsFollowsSpline()
    {
        // A longer run whose hint moves across intervals: every value sits near the smooth curve.
        QVector<QPoint> points;
        for (int x = 0; x <= 200; x += 20)
            points << QPoint(x, qRound(100 * std::sin(x / 40.0)));
        QVector<QPoint> out;
        ConsoleCapture console;
        MiscUtils::fillSplineSteps(points, out, 201);
        QCOMPARE(out.size(), 201);
        for (int x = 0; x <= 200; ++x) {
            QCOMPARE(out[x].x(), x);
            QVERIFY2(std::abs(out[x].y() - 100 * std::sin(x / 40.0)) < 3,
                     qPrintable(QString("x=%1 y=%2").arg(x).arg(out[x].y())));
        }
        // x = 100 is the sixth sample (5 * 20), and there the spline must return the sample
        // itself.
        QCOMPARE(out[100].y(), points[5].y());
        QCOMPARE(console.errText(), std::string());
    }

    void bezierControlPoints_data()
    {
        QTest::addColumn<QVector<QPointF>>("control");
        QTest::newRow("arch") << QVector<QPointF>{{0, 0}, {10, 30}, {40, 35}, {50, 0}};
        QTest::newRow("loop") << QVector<QPointF>{{-5.5, 2}, {80, -40}, {-60, -40}, {20.25, 7}};
        QTest::newRow("straight") << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    }
    void bezierControlPoints()
    {
        QFETCH(QVector<QPointF>, control);
        QVector<QPointF> onCurve;
        // The solver receives no parameters, only points, so it has to assume the same 0, 0.3, 0.7
        // and 1. If these values and the solver's differ, the control points no longer come back.
        for (double t : {0.0, 0.3, 0.7, 1.0})
            onCurve << bezierAt(control, t);
        onCurve << QPointF(999, 999); // points after the fourth are not used
        // Starts with one entry to show that the results are appended: the old point stays at
        // index 0 and the control points follow at 1 to 4.
        QVector<QPointF> out{{7, 7}};
        logLines.clear();
        QtMessageHandler previous = qInstallMessageHandler(collect);
        MiscUtils::calBezierControlPoints(onCurve, out);
        qInstallMessageHandler(previous);
        QCOMPARE(out.size(), 5);
        QCOMPARE(out[0], QPointF(7, 7));
        for (int i = 0; i < 4; ++i) {
            const QPointF d = out[i + 1] - control[i];
            QVERIFY2(std::hypot(d.x(), d.y()) < 1e-9,
                     qPrintable(QString("control point %1 off by (%2, %3)").arg(i).arg(d.x()).arg(d.y())));
        }
        QCOMPARE(logLines.size(), 10);
        QCOMPARE(logLines[0], QString("贝塞尔曲线上的四个点分别为："));
        QCOMPARE(logLines[1], QString::asprintf("[%f, %f]", onCurve[0].x(), onCurve[0].y()));
        QCOMPARE(logLines[5], QString("求得的控制点为："));
        QCOMPARE(logLines[9], QString::asprintf("[%f, %f]", out[4].x(), out[4].y()));
    }

    void bezierNeedsFourPoints()
    {
        QVector<QPointF> out;
        QtMessageHandler previous = qInstallMessageHandler(collect);
        // Three points do not determine a cubic, so the output must stay untouched.
        MiscUtils::calBezierControlPoints({{0, 0}, {1, 1}, {2, 0}}, out);
        qInstallMessageHandler(previous);
        QVERIFY(out.isEmpty());
    }

    void splineSelfCheckLog()
    {
        logLines.clear();
        ConsoleCapture console;
        QtMessageHandler previous = qInstallMessageHandler(collect);
        MiscUtils::checkSplineInterp();
        qInstallMessageHandler(previous);
        // 10 samples, time, size, 9 coefficient rows, 21 comparisons, total time.
        QCOMPARE(logLines.size(), 10 + 1 + 1 + 9 + 21 + 1);
        QCOMPARE(logLines[0], QString::asprintf("yi[%02d] ... %f", 0, 0.0));
        // The sine is taken in float and only then widened, to match the float spline's sample in
        // the printed digits.
        QCOMPARE(logLines[9], QString::asprintf("yi[%02d] ... %f", 9, double(std::sin(20.0f))));
        QVERIFY(logLines[10].startsWith("计算三次样条系数花费时间 msTestTime.elapsed() ... "));
        QCOMPARE(logLines[11], QString("三次样条插值多项式系数为：9 行 / 4 列"));
        // Four coefficients, each padded to 12 characters.
        QCOMPARE(logLines[12].size(), 4 * 12);
        QVERIFY(logLines[42].startsWith("三次样条插值算法总耗时 msTestTime.elapsed() ... "));
        // At the sample abscissae the spline returns the samples.
        for (int k : {0, 4, 10, 20}) {
            // The comparison line for x = k is at 21 + k and holds x, the true value and the
            // interpolated value.
            const QStringList parts = logLines[21 + k].mid(QString("真实值和插值 ... ").size()).split(", ");
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[0].toInt(), k);
            QVERIFY2(std::abs(parts[1].toDouble() - parts[2].toDouble()) < 2e-6, qPrintable(logLines[21 + k]));
        }
        QCOMPARE(console.errText(), std::string());
    }
};

QTEST_GUILESS_MAIN(TestMiscUtilsFitting)
#include "tst_miscutilsfitting.moc"
