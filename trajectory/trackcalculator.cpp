/*
 * Turns a hole's survey stations into coordinates, deviations and plot-ready series, measured
 * against a straight design line. TrackDesign holds that line as a collar and two angles, and
 * yields its unit vector and points along it. computeMeasured writes coordinates and deviations
 * back into the shared station objects, and buildSeries then reads them, so it has to run first.
 * The points from buildSeries or computeDesign can go on to project, which splits them into three
 * flat views. The calculator keeps no state between calls; results live in the stations or the
 * returned structs.
 */
#include "trajectory/trackcalculator.h"

#include <QtMath>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/holedirection.h"
#include "trajectory/trackdesignstore.h"

#include <QCoreApplication>

namespace
{
// Pi / 180: the angles are kept in degrees, while std::sin and std::cos take radians.
constexpr double kDegToRad = 0.017453292519943295;
}

TrackDesign TrackDesign::fromHeader(const FileHeader &header)
{
    // The collar goes in as (east, north, elevation), the x, y, z order that the rest of the
    // calculation relies on.
    const TrackFileHeader &t = header.trackHeader;
    TrackDesign design;
    design.inclination = t.dDesignInclination;
    design.azimuth = t.dDesignAzimuth;
    design.collar = TrackPoint3D(t.dCollarEast, t.dCollarNorth, t.dCollarElevation);
    return design;
}

TrackPoint3D TrackDesign::direction() const
{
    // The design's inclination counts below the horizontal, the stations' pitch above it: the vertical coordinate
    // falls along a hole drilled down, rises along one that climbs.
    const double p = HoleDirection::pitchOfInclination(inclination) * kDegToRad;
    // Azimuth runs clockwise from north, so east takes the sine and north the cosine: a level line
    // at azimuth 90 gives about (1, 0, 0).
    const double a = azimuth * kDegToRad;
    return TrackPoint3D(std::cos(p) * std::sin(a), std::cos(p) * std::cos(a), std::sin(p));
}

TrackPoint3D TrackDesign::pointAt(double dist) const
{
    const TrackPoint3D u = direction();
    return TrackPoint3D(collar.x + dist * u.x, collar.y + dist * u.y, collar.z + dist * u.z);
}

bool TrackCalculator::computeMeasured(const QList<QSharedPointer<TrackPointInfo>> &points, const TrackDesign &design,
                                      double *finalDeviation)
{
    if (points.isEmpty())
        return false;
    // The unit vector is the same for each station, so it is worked out once before the loop.
    const TrackPoint3D u = design.direction();
    double east = 0.0, north = 0.0, vertical = 0.0;
    double lastDepth = 0.0;
    double leftRight = 0.0, upDown = 0.0;
    for (const QSharedPointer<TrackPointInfo> &p : points) {
        const double depth = p->fDepth;
        // The stations must come in order of depth, as each length is the step from the station
        // before. A 10 m step at pitch -30 and azimuth 90 adds about 8.66 m east, nothing north,
        // and -5 m vertical.
        const double length = depth - lastDepth;
        const double i = double(p->fPitch) * kDegToRad;
        const double a = double(p->fAzimuth) * kDegToRad;
        const double h = std::cos(i) * length;
        east += h * std::sin(a);
        north += h * std::cos(a);
        vertical += std::sin(i) * length;
        p->fEast = east + design.collar.x;
        p->fNorth = north + design.collar.y;
        p->fVertical = vertical + design.collar.z;

        // Offsets from the collar on both sides, so the collar's survey coordinates cancel out.
        const double de = depth * u.x - east;
        const double dn = depth * u.y - north;
        // The deviation compares points at equal depth along the hole, not the shortest distance
        // to the line. Both parts are magnitudes without a side: upDown is the vertical gap and
        // leftRight the horizontal one.
        upDown = std::fabs(depth * u.z - vertical);
        leftRight = std::sqrt(de * de + dn * dn);
        p->fDevUpDown = float(upDown);
        p->fDevLeftRight = float(leftRight);
        lastDepth = depth;
    }
    // After the loop both parts still hold the last station's values: 3 m and 4 m give 5 m.
    if (finalDeviation)
        *finalDeviation = std::sqrt(leftRight * leftRight + upDown * upDown);
    return true;
}

TrackCalculator::DesignData TrackCalculator::computeDesign(const QList<QSharedPointer<TrackPointInfo>> &points,
                                                           const TrackDesign &design, double startDepth,
                                                           double surveyLength)
{
    DesignData data;
    data.lineBegin.append(design.collar);
    data.lineEnd.append(design.pointAt(startDepth + surveyLength));
    // The collar is put in front of the stations, so station k stands at index k + 1, as it does
    // in buildSeries. An empty list still yields the line and the collar point.
    data.points.reserve(points.size() + 1);
    data.points.append(design.collar);
    for (const QSharedPointer<TrackPointInfo> &p : points)
        data.points.append(design.pointAt(double(p->fDepth)));
    return data;
}

TrackCalculator::Series TrackCalculator::buildSeries(const QList<QSharedPointer<TrackPointInfo>> &points,
                                                     const TrackDesign &design, float declination)
{
    Series s;
    if (points.isEmpty())
        return s;
    // One more than the stations, for the collar entry. The seven lists grow in step, so one index
    // means the same entry in each of them.
    const int n = points.size() + 1;
    s.points.reserve(n);
    s.angles.reserve(n);
    s.depths.reserve(n);
    s.devLeftRight.reserve(n);
    s.devUpDown.reserve(n);
    s.geoTypes.reserve(n);
    s.declinations.reserve(n);

    // The collar has no reading of its own. It borrows the first station's angles, which
    // computeMeasured also uses for the segment from depth 0.
    const TrackPointInfo &first = *points.first();
    s.points.append(design.collar);
    s.angles.append(QVector3D(first.fPitch, first.fRoll, first.fAzimuth));
    s.depths.append(0.0);
    s.devLeftRight.append(0.0);
    s.devUpDown.append(0.0);
    s.geoTypes.append(0);
    s.declinations.append(declination);
    for (const QSharedPointer<TrackPointInfo> &p : points) {
        s.points.append(TrackPoint3D(p->fEast, p->fNorth, p->fVertical));
        s.angles.append(QVector3D(p->fPitch, p->fRoll, p->fAzimuth));
        s.depths.append(double(p->fDepth));
        s.devLeftRight.append(double(p->fDevLeftRight));
        s.devUpDown.append(double(p->fDevUpDown));
        s.geoTypes.append(char(p->cGeoType));
        s.declinations.append(declination);
    }
    return s;
}

void TrackCalculator::project(const QVector<TrackPoint3D> &points, QVector<QPointF> &horizontal,
                              QVector<QPointF> &westEast, QVector<QPointF> &southNorth)
{
    horizontal.clear();
    westEast.clear();
    southNorth.clear();
    horizontal.reserve(points.size());
    westEast.reserve(points.size());
    southNorth.reserve(points.size());
    // Each view gets one point per input point in the same order, so an index found in one view
    // holds in the others.
    for (const TrackPoint3D &p : points) {
        horizontal.append(QPointF(p.x, p.y));
        westEast.append(QPointF(p.x, p.z));
        southNorth.append(QPointF(p.y, p.z));
    }
}

QString TrackCalculator::finalDeviationText(const FileHeader &record)
{
    // The class is no QObject and has no tr() of its own; this stand-alone one looks texts up
    // under the class's name.
    auto tr = [](const char *text) { return QCoreApplication::translate("TrackCalculator", text); };
    const QString deviation = tr("终孔偏差(米): ") + QString::number(record.dFinalDeviation, 'f', 2);
    TrackDesignStore::Design design;
    if (!TrackDesignStore::read(record.headerExt, design))
        return deviation + tr("（默认设计：竖直向下）");
    const TrackFileHeader &t = record.trackHeader;
    // Short enough for the status bar of a laptop's screen: the angles as typed, without trailing zeros.
    return deviation +
           tr("（设计倾斜角%1°，方位角%2°）")
               .arg(QString::number(t.dDesignInclination, 'g', 6), QString::number(t.dDesignAzimuth, 'g', 6));
}

bool TrackCalculator::applyAngleChange(QList<QSharedPointer<TrackPointInfo>> &points, float oldValue, float newValue,
                                       AngleField field)
{
    // Adding 1 to both sides is needed because qFuzzyCompare does not work when one value is 0,
    // which is a common old value here.
    if (qFuzzyCompare(1.0 + double(oldValue), 1.0 + double(newValue)))
        return false;
    // Only the difference is added, so the earlier correction is replaced, not stacked: 2 changed
    // to 3 moves each angle by 1, and 359.5 becomes 0.5. Coordinates are not touched here;
    // computeMeasured has to run again for them.
    const double delta = double(newValue) - double(oldValue);
    for (const QSharedPointer<TrackPointInfo> &p : points) {
        float &angle = field == Azimuth ? p->fAzimuth : p->fPitch;
        double v = double(angle) + delta;
        // One step only, as the table has always shown it.
        if (v < 0.0)
            v += 360.0;
        else if (v > 360.0)
            v -= 360.0;
        angle = float(v);
    }
    return true;
}
