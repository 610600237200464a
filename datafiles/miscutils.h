#pragma once

// Static helpers used all over the program. One declaration, grouped by area; each area is
// defined in its own source file (miscutils_<area>.cpp) in the folder that owns it.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>

#include "datafiles/grdatainfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"

class MiscUtils
{
public:
    // --- header access and file copies (datafiles/miscutils_header.cpp) ---
    // @@HEADER@@

    // --- UI scaling and environment (datafiles/miscutils_scaling.cpp) ---
    // @@SCALING@@

    // --- value utilities (datafiles/miscutils_values.cpp) ---
    // @@VALUES@@

    // --- image tone and view images (datafiles/miscutils_imagetone.cpp) ---
    // @@IMAGETONE@@

    // --- true dip (datafiles/miscutils_truedip.cpp) ---
    // @@TRUEDIP@@

    // --- attitude texts (datafiles/miscutils_attitude.cpp) ---
    // @@ATTITUDE@@

    // --- interpolation and fitting (numeric/miscutils_fitting.cpp) ---
    // Linear resampling of a sparse point list: one point per integer abscissa between successive points.
    static void fillLinearSteps(const QVector<QPoint> &points, QVector<QPoint> &out);
    // Least-squares fit of y = amplitude·sin(omega·x + phase) + offset with omega = 2π / period. When the
    // points do not determine the curve, amplitude, phase and offset are 0 (one line on standard error).
    static void fitSineCurve(const QVector<QPoint> &points, double period, double &amplitude, double &omega,
                             double &phase, double &offset);
    // Natural cubic spline through the points, sampled at x = 0 .. count − 1 (0 outside the points).
    static void fillSplineSteps(const QVector<QPoint> &points, QVector<QPoint> &out, int count);
    // Control polygon of the cubic Bézier curve through four points at t = 0, 0.3, 0.7 and 1.
    static void calBezierControlPoints(const QVector<QPointF> &points, QVector<QPointF> &out);
    // Self-checks of the numeric library; they write their results to the log only.
    static void checkSplineInterp();
    static void checkSineFitting();
    static void checkDemoFitting();
    // @@FITTING@@

    // --- Access project import (database/miscutils_mdbimport.cpp) ---
    // @@MDBIMPORT@@

private:
    // --- process-wide values ---
    // @@STATE@@
};
