// Interpolation and fitting helpers of MiscUtils.

#include "numeric/miscutils_numeric.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QtGlobal>

#include <cmath>
#include <iostream>
#include <limits>

#include <opencv2/core.hpp>

#include "numeric/evenlyspaced.h"
#include "numeric/lscurvedemofitting.h"
#include "numeric/lscurvesinefitting.h"
#include "numeric/spline3interp.h"

namespace
{

constexpr double twoPi = 6.283185307179586;
constexpr double halfPi = 1.5707963267948966;
// Floor for the argument of std::log in checkDemoFitting, since the logarithm of 0 is minus
// infinity.
constexpr double smallestPositive = 2.220446049250313e-16;

// Rounds halves towards +infinity like qRound, clamped to the int range so that no value can overflow.
int roundToInt(double value)
{
    // The clamp works on the 64-bit value, before the narrowing: 3e9 becomes 2147483647 instead of
    // wrapping.
    const qint64 r = qRound64(value);
    return int(qBound<qint64>(std::numeric_limits<int>::min(), r, std::numeric_limits<int>::max()));
}

// Three unknowns need three points at distinct phases of the period; points one or more whole
// periods apart (or on one column) give the same row of the normal equations.
bool hasThreeDistinctPhases(const QVector<QPoint> &points, double omega)
{
    // Sine and cosine of the phases found so far. The return at the third one keeps the index
    // within the arrays.
    double s[3];
    double c[3];
    int distinct = 0;
    for (const QPoint &p : points) {
        const double sp = std::sin(omega * p.x());
        const double cp = std::cos(omega * p.x());
        // Both parts are compared because the sine alone is ambiguous: with period 10, x = 0 and x
        // = 5 both have sine 0 but cosines 1 and -1. The tolerance absorbs rounding, so x = 0, 10
        // and 20 count as one phase.
        bool seen = false;
        for (int i = 0; i < distinct && !seen; ++i)
            seen = std::hypot(sp - s[i], cp - c[i]) <= 1e-9;
        if (seen)
            continue;
        s[distinct] = sp;
        c[distinct] = cp;
        if (++distinct == 3)
            return true;
    }
    return false;
}

void logPoint(double x, double y)
{
    qDebug().noquote() << QString::asprintf("[%f, %f]", x, y);
}

} // namespace

// With the frequency fixed, the curve is linear in its sine, cosine and constant terms, so one
// least-squares solve is enough. The outputs get their fallback values before the first early
// return, and amplitude, phase and offset change only once all three coefficients are known to be
// finite.
void MiscUtils::fitSineCurve(const QVector<QPoint> &points, double period, double &amplitude, double &omega,
                             double &phase, double &offset)
{
    const int n = points.size();
    // A period of 0 gives an infinite or NaN frequency here, which the finiteness tests below turn
    // into omega = 0 and a failed fit.
    const double w = twoPi / period;
    // A failed fit reads as a flat line at 0: no NaN or infinity reaches the caller's drawing.
    omega = std::isfinite(w) ? w : 0.0;
    amplitude = 0.0;
    phase = 0.0;
    offset = 0.0;
    if (!std::isfinite(w) || !hasThreeDistinctPhases(points, w)) {
        std::cerr << "Too few distinct points for the sine fit!" << std::endl;
        return;
    }

    Vector<double> x(n, 0.0);
    Vector<double> y(n, 0.0);
    for (int k = 0; k < n; ++k) {
        x[k] = points[k].x();
        y[k] = points[k].y();
    }
    LSCurveSineFitting<double> fit(x, y, 3, w);
    fit.computeCoefficients();
    const Vector<double> &c = fit.coefficients();
    if (c.size() != 3)
        return; // the solver has written its line
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) {
        std::cerr << "The sine fit gave no finite coefficients!" << std::endl;
        return;
    }
    // A·sin(ωx + φ) = A·cos φ·sin ωx + A·sin φ·cos ωx, so c[0] = A·cos φ and c[1] = A·sin φ.
    // Coefficients 3 and 4 give amplitude 5 and phase 0.927. The amplitude is never negative; a
    // flipped curve shows up as a phase shifted by π.
    amplitude = std::sqrt(c[0] * c[0] + c[1] * c[1]);
    phase = std::atan2(c[1], c[0]);
    offset = c[2];
}

// Each segment writes its start and the points between, but not its end, which the next segment
// writes as its own start; the last point follows after the loop. So (0,0), (4,2) gives y = 0, 1,
// 1, 2, 2. Points are appended to whatever out already holds.
void MiscUtils::fillLinearSteps(const QVector<QPoint> &points, QVector<QPoint> &out)
{
    const int n = points.size();
    if (n == 0)
        return;
    for (int i = 0; i + 1 < n; ++i) {
        const QPoint &p0 = points.at(i);
        const QPoint &p1 = points.at(i + 1);
        // 64-bit differences: abscissae near the int limits must not overflow.
        const qint64 dx = qint64(p1.x()) - qint64(p0.x());
        // Neighbouring columns have nothing between them. Points on one column or running
        // backwards are passed on as they are, which also keeps dx = 0 out of the division below.
        if (dx <= 1) {
            out.append(p0);
            continue;
        }
        const double dy = double(qint64(p1.y()) - qint64(p0.y()));
        for (qint64 k = 0; k < dx; ++k) {
            const double step = double(k) * dy / double(dx);
            // The value lies between y0 and y1, so it fits an int once the step is rounded.
            out.append(QPoint(int(p0.x() + k), int(p0.y() + qRound64(step))));
        }
    }
    out.append(points.last());
}

// Appends count points, or none at all when there are already count points or more, or when the
// spline can't be built. With points at x = 2, 5 and 9 and count 12, columns 0, 1, 10 and 11 get 0
// and the others get spline values.
void MiscUtils::fillSplineSteps(const QVector<QPoint> &points, QVector<QPoint> &out, int count)
{
    const int n = points.size();
    if (count < 1 || n < 1 || n >= count)
        return;
    Vector<float> x(n, 0.0f);
    Vector<float> y(n, 0.0f);
    for (int k = 0; k < n; ++k) {
        x[k] = float(points[k].x());
        y[k] = float(points[k].y());
    }
    Spline3Interp<float> spline(x, y, 0.0f, 0.0f);
    spline.computeCoefficients();
    if (spline.coefficients().rows() == 0)
        return; // fewer than three points or abscissae not increasing: the spline has said why
    // The sample positions only increase, so each search resumes at the interval that held the
    // previous one. The start is passed by value, so the same variable can receive the result.
    int hint = 0;
    for (int i = 0; i < count; ++i) {
        const float value = spline.valueAtFrom(float(i), hint, hint);
        // -1 reports a sample outside the points; the next search then starts again from the first
        // interval.
        if (hint < 0)
            hint = 0;
        out.append(QPoint(i, roundToInt(value)));
    }
}

// Finds the control points P from Q = T·M·P, where row i of Q is the curve point at ts[i]. Only
// the first four points are used, and the results are appended to out.
void MiscUtils::calBezierControlPoints(const QVector<QPointF> &points, QVector<QPointF> &out)
{
    if (points.size() < 4) {
        qWarning("Four points are needed for the Bezier control points!");
        return;
    }
    cv::Mat Q(4, 2, CV_64F);
    qDebug().noquote() << QString("贝塞尔曲线上的四个点分别为：");
    for (int i = 0; i < 4; ++i) {
        Q.at<double>(i, 0) = points[i].x();
        Q.at<double>(i, 1) = points[i].y();
        logPoint(points[i].x(), points[i].y());
    }
    // The four parameters must differ, otherwise two rows of B are equal and it has no inverse. At
    // t = 0 and t = 1 the rows of B are (1,0,0,0) and (0,0,0,1), so the first and last control
    // points are the end points themselves.
    const double ts[4] = {0.0, 0.3, 0.7, 1.0};
    cv::Mat T(4, 4, CV_64F);
    for (int i = 0; i < 4; ++i) {
        const double t = ts[i];
        T.at<double>(i, 0) = t * t * t;
        T.at<double>(i, 1) = t * t;
        T.at<double>(i, 2) = t;
        T.at<double>(i, 3) = 1.0;
    }
    // Coefficients of the cubic Bernstein polynomials, one column per control point and one row
    // per power of t, from t³ down to 1, matching the columns of T.
    const cv::Mat M = (cv::Mat_<double>(4, 4) << -1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0);
    const cv::Mat B = T * M;
    const cv::Mat P = B.inv(cv::DECOMP_LU) * Q;
    qDebug().noquote() << QString("求得的控制点为：");
    for (int i = 0; i < 4; ++i) {
        const QPointF p(P.at<double>(i, 0), P.at<double>(i, 1));
        out.append(p);
        logPoint(p.x(), p.y());
    }
}

void MiscUtils::checkSplineInterp()
{
    QElapsedTimer msTestTime;
    msTestTime.start();
    const float xs[10] = {0, 4, 6, 8, 10, 12, 14, 16, 18, 20};
    float ys[10];
    for (int i = 0; i < 10; ++i) {
        ys[i] = std::sin(xs[i]);
        qDebug().noquote() << QString::asprintf("yi[%02d] ... %f", i, double(ys[i]));
    }
    Spline3Interp<float> spline(Vector<float>(10, xs), Vector<float>(10, ys), 0.0f, 0.0f);
    spline.computeCoefficients();
    qDebug().noquote() << QString::asprintf("计算三次样条系数花费时间 msTestTime.elapsed() ... %d",
                                            int(msTestTime.elapsed()));
    const Matrix<float> &coefs = spline.coefficients();
    qDebug().noquote() << QString::asprintf("三次样条插值多项式系数为：%d 行 / %d 列", coefs.rows(), coefs.cols());
    for (int i = 0; i < coefs.rows(); ++i) {
        QString row;
        for (int j = 0; j < coefs.cols(); ++j)
            row += QString::asprintf("%10.4f  ", double(coefs[i][j]));
        qDebug().noquote() << row;
    }
    // Every k lies within the abscissae 0 to 20, so no value is out of range. At 0, 4, 6 and the
    // later even numbers the spline meets its samples; the other rows show the interpolation
    // error, with the widest gap between 0 and 4.
    for (int k = 0; k <= 20; ++k)
        qDebug().noquote() << QString::asprintf("真实值和插值 ... %d, %f, %f", k, std::sin(double(k)),
                                                double(spline.valueAt(float(k))));
    qDebug().noquote() << QString::asprintf("三次样条插值算法总耗时 msTestTime.elapsed() ... %d",
                                            int(msTestTime.elapsed()));
}

void MiscUtils::checkSineFitting()
{
    QElapsedTimer msTestTime;
    msTestTime.start();
    const Vector<double> x = evenlySpaced(0.01, halfPi, 3);
    Vector<double> y(x.size(), 0.0);
    for (int i = 0; i < x.size(); ++i)
        y[i] = 2.0 * std::sin(3.0 * x[i] - 2.0) - 3.0;
    // The frequency is the one used to make the samples. The expected phase -2 lies within the
    // range of atan2, so the two logged lines can be compared directly.
    LSCurveSineFitting<double> fit(x, y, 3, 3.0);
    fit.computeCoefficients();
    qDebug().noquote() << QString::asprintf("msTestTime.elapsed() ... %d\r\n", int(msTestTime.elapsed()));
    const Vector<double> &c = fit.coefficients();
    double amplitude = 0.0;
    double phase = 0.0;
    double offset = 0.0;
    if (c.size() == 3) {
        amplitude = std::sqrt(c[0] * c[0] + c[1] * c[1]);
        phase = std::atan2(c[1], c[0]);
        offset = c[2];
    }
    qDebug().noquote() << QString::asprintf("真实的系数为 .... %f, %f, %f, %f", 2.0, 3.0, -2.0, -3.0);
    qDebug().noquote() << QString::asprintf("计算的系数为 .... %f, %f, %f, %f", amplitude, 3.0, phase, offset);
}

// Taking the logarithm of 4·x·exp(-4x² - 2x) gives ln 4 + 1·ln x - 2·x - 4·x², which is linear in
// its coefficients.
void MiscUtils::checkDemoFitting()
{
    QElapsedTimer msTestTime;
    msTestTime.start();
    const Vector<double> x = evenlySpaced(0.01, halfPi, 10);
    Vector<double> y(x.size(), 0.0);
    for (int i = 0; i < x.size(); ++i)
        y[i] = std::log(std::max(4.0 * x[i] * std::exp(-4.0 * x[i] * x[i] - 2.0 * x[i]), smallestPositive));
    LSCurveDemoFitting<double> fit(x, y, 4);
    fit.computeCoefficients();
    Vector<double> &c = fit.coefficients();
    // The first coefficient is fitted as a logarithm; exp brings it back to the scale of the
    // expected 4. The reference is not const, so this changes the value held by the fit.
    if (c.size() > 0)
        c[0] = std::exp(c[0]);
    qDebug().noquote() << QString::asprintf("msTestTime.elapsed() ... %d\r\n", int(msTestTime.elapsed()));
    qDebug().noquote() << QString::asprintf("真实的系数为 .... %f, %f, %f, %f", 4.0, 1.0, -2.0, -4.0);
    double shown[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < c.size() && i < 4; ++i)
        shown[i] = c[i];
    qDebug().noquote() << QString::asprintf("计算的系数为 .... %f, %f, %f, %f", shown[0], shown[1], shown[2], shown[3]);
}
