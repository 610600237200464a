#pragma once

#include <QList>
#include <QSharedPointer>

#include "datafiles/trackpointinfo.h"
#include "support/probefilewriter.h"

// A straight borehole and planes cut by it, worked out from plain vector geometry for tests of the attitude
// and elevation code. Frame: x east, y north, z up. The wall's position angle (the unrolled image's column angle)
// counts from the hole's low side toward its left side as seen looking along the hole from its collar (down a hole
// going down, up one that climbs), as the probe's camera looks; in a vertical hole the low side is the side facing
// away from the hole's azimuth going down, toward it going up.
class InclinedHole
{
public:
    struct Vec {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };
    // Where a plane meets the wall: the shallowest and the deepest point of its trace, measured along the hole
    // (m), with their position angles (degrees, 0..360).
    struct Trace {
        double topDepth = 0.0;
        double bottomDepth = 0.0;
        double topAngle = 0.0;
        double bottomAngle = 0.0;
    };

    // azimuth clockwise from north and inclination below the horizontal (90 = vertical, going down; -90 = vertical,
    // drilled upward), degrees; diameter mm.
    InclinedHole(double azimuth, double inclination, double diameterMm);

    Vec axis() const;     // unit vector down the hole
    Vec lowSide() const;  // unit vector across the hole toward its low side
    Vec leftSide() const; // unit vector across the hole toward its left side
    // The trace of the plane of the given dip direction and dip (degrees) through the axis point at measured
    // depth along the hole.
    Trace traceOf(double dipDirection, double dip, double depth) const;
    // The column (degrees, 0..360) a wall angle shows at in the vertical compass mounting: its azimuth as seen with
    // the hole turned about its left side (the level line across its azimuth) to the vertical it runs nearest, the
    // low side then facing away from the azimuth (turned down) or toward it (turned up); the columns run clockwise
    // looking along the hole from its collar, which looking up is the other way round the compass (N, W, S, E).
    double compassColumn(double wallAngle) const;
    // Depth below the collar of the axis point at measured depth along the hole (negative above the collar).
    double verticalDepth(double depth) const;
    // The trajectory's stations of this hole as the reader makes them: one every 10 cm from 0.1 m, count of them,
    // each with the pitch -inclination (above the horizontal: a hole drilled upward has a positive pitch).
    QList<QSharedPointer<TrackPointInfo>> stations(int count) const;
    // The rows of a survey of this hole in rows of width words (not 1286, declination 0): row n at count
    // n * encoderStep, its tail holding the hole's attitude as the reader takes it, which gives every station the
    // pitch -inclination (a hole drilled down) and this azimuth.
    QVector<QsiRow> surveyRows(int width, int rowCount, int encoderStep) const;
    // The distance from the axis point at measured depth along the hole to the bottom of a vertical hole of that
    // depth: the trajectory's deviation from its default design, straight down.
    double deviationFromVertical(double depth) const;

private:
    double m_azimuth;
    double m_inclination;
    double m_radius; // m
};
