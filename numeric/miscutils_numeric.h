#pragma once

// MiscUtils: Interpolation and fitting, and the texts of depths, defined in this folder; the shared areas are in
// datafiles/miscutils.h.

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVector>

namespace MiscUtils
{

// --- interpolation and fitting (numeric/miscutils_fitting.cpp) ---
// Linear resampling of a sparse point list: one point per integer abscissa between successive points.
void fillLinearSteps(const QVector<QPoint> &points, QVector<QPoint> &out);
// Least-squares fit of y = amplitude·sin(omega·x + phase) + offset with omega = 2π / period. When the
// points do not determine the curve, amplitude, phase and offset are 0 (one line on standard error).
void fitSineCurve(const QVector<QPoint> &points, double period, double &amplitude, double &omega, double &phase,
                  double &offset);
// Natural cubic spline through the points, sampled at x = 0 .. count − 1 (0 outside the points).
void fillSplineSteps(const QVector<QPoint> &points, QVector<QPoint> &out, int count);
// Control polygon of the cubic Bézier curve through four points at t = 0, 0.3, 0.7 and 1.
void calBezierControlPoints(const QVector<QPointF> &points, QVector<QPointF> &out);
// Self-checks of the numeric library; they write their results to the log only.
void checkSplineInterp();
void checkSineFitting();
void checkDemoFitting();

// --- depth texts (numeric/miscutils_depthtext.cpp) ---
// A depth (or elevation) in metres as every view, page, table and workbook shows it, from the decimals the value
// stands for, halves away from zero: 25.275 reads 25.28 whether a float (25.2749996) or a double holds it, and
// 5431.234 reads 5431.23 at every magnitude. A value a float holds exactly is read as that float's shortest decimal,
// any other as the double's, each to the nanometre, so that a collar less a depth reads as its decimals say. "-0.00"
// is shown as "0.00".
QString depthText(double metres, int decimals = 2);

} // namespace MiscUtils
