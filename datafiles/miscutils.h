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
#include <QVector2D>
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
    // Every true-dip method takes the hole azimuth and inclination (degrees), the depths of the trace's
    // high and low points (metres), their position angles around the wall (degrees) and the hole diameter
    // (millimetres), and writes the true dip (0-90) and true dip direction (0-360) in degrees.
    static void calTrueAngleByTrace(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                    double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                    double &dTrueDipDirection);
    static void calTrueAngleByPoints(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                     double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                     double &dTrueDipDirection);
    // Turns (x, y, z) by theta radians about the axis from point 1 to point 2 (right-hand rule); the
    // coordinates come back rounded to single precision.
    static QVector3D rotateAroundAxis(double x, double y, double z, double x1, double y1, double z1, double x2,
                                      double y2, double z2, double theta);
    static double calDipAngleFromTrace(int imageWidth, int column1, int column2, double depth1, double depth2,
                                       double diameter);
    static void calTrueAngle2(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                              double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                              double &dTrueDipDirection);
    static void calTrueAngleByNormal(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                     double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                     double &dTrueDipDirection);
    static void calTrueAngleByQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                         double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                         double &dTrueDipDirection);
    static void calTrueAngleByPointsQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H,
                                               double dDepth_L, double dAngle_H, double dAngle_L, double dDiamater,
                                               double &dTrueDip, double &dTrueDipDirection);
    static void calTrueAngleByTraceQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H,
                                              double dDepth_L, double dAngle_H, double dAngle_L, double dDiamater,
                                              double &dTrueDip, double &dTrueDipDirection);
    static void calTrueAngleFromAngles(double dAngleA, double dAngleB, double dAngleC, double dAngleD, double &dDip,
                                       double &dDirection);
    static void checkCalTrueAngleMethod();
    static void checkQuaternionInfo();
    static void logTrueAngleExample();
    static void testCalTrueAngleByPoints();
    static void testCalTrueAngleByTrace();
    static QVector3D toRightHandedPoint(float x, float y, float z, double s);
    // @@TRUEDIP@@

    // --- attitude texts (datafiles/miscutils_attitude.cpp) ---
    // An attitude pair is x = dip direction, y = dip (degrees); -100 marks a value not found.
    static bool hasOccurrenceInfo(const QString &text);
    static QVector2D parseOccurrenceText(QString text);
    static void occurrenceAngle2NewFormat(QVector2D &angle, const QString &firstQuadrant,
                                          const QString &secondQuadrant);
    static void extractDipAngle(const QString &text, double &dip, int &decimals);
    // @@ATTITUDE@@

    // --- interpolation and fitting (numeric/miscutils_fitting.cpp) ---
    // @@FITTING@@

    // --- Access project import (database/miscutils_mdbimport.cpp) ---
    // @@MDBIMPORT@@

private:
    // --- process-wide values ---
    // @@STATE@@
};
