// True dip direction and dip of a plane cut by the borehole, from the sine trace it leaves on the
// unrolled image: the rotation and normal forms, the trace's own attitude and the trace of a given attitude.
// Frame: x east, y north, z up; azimuths clockwise from north; degrees at every interface, radians inside.

#include "datafiles/miscutils.h"

#include "datafiles/holedirection.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils_truedip_p.h"

#include <cmath>

using namespace truedip;

namespace
{

Vec3 fromRotated(const QVector3D &v)
{
    return {double(v.x()), double(v.y()), double(v.z())};
}

Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Dip and dip direction of the plane with normal N. The upward normal leans toward the dip direction;
// the exact form holds for normals with zero components too.
void attitudeFromNormal(const Vec3 &normal, double &dTrueDip, double &dTrueDipDirection)
{
    Vec3 n = normal;
    if (n.z < 0.0)
        n = {-n.x, -n.y, -n.z};
    const double horizontal = std::sqrt(n.x * n.x + n.y * n.y);
    dTrueDip = toDegrees(std::atan2(horizontal, n.z));
    if (isVerticalNormal(horizontal, n.z)) {
        dTrueDipDirection = 0.0;
        return;
    }
    double direction = toDegrees(std::atan2(n.x, n.y));
    if (direction < 0.0)
        direction += 360.0;
    if (direction >= 360.0)
        direction -= 360.0;
    dTrueDipDirection = direction + 0.0; // no negative zero
}

// North rule: quadrant azimuth of the unit normal's horizontal part, measured from +y.
double directionNorthRule(const Vec3 &n)
{
    if (isVerticalNormal(std::sqrt(n.x * n.x + n.y * n.y), n.z))
        return 0.0; // horizontal plane
    const double beta = toDegrees(std::atan(std::fabs(n.x / n.y)));
    double direction = 0.0;
    if (n.x >= 0.0 && n.y >= 0.0)
        direction = beta;
    if (n.y <= 0.0 && n.x >= 0.0)
        direction = 180.0 - beta;
    if (n.x <= 0.0 && n.y <= 0.0)
        direction = 180.0 + beta;
    if (n.x <= 0.0 && n.y >= 0.0)
        direction = 360.0 - beta;
    return finishDirection(direction, n.z);
}

// The middle point and the low point of the trace on the wall of a horizontal hole pointing to azimuth F,
// the hole axis through the origin at the trace's middle depth.
void tracePointsOfHorizontalHole(double F, double aL, double R, double h, Vec3 &p1, Vec3 &p2)
{
    p1 = {R * std::cos(F) * std::cos(aL), -R * std::sin(F) * std::cos(aL), -R * std::sin(aL)};
    p2 = {-R * std::cos(F) * std::sin(aL) + h * std::sin(F), R * std::sin(F) * std::sin(aL) + h * std::cos(F),
          -R * std::cos(aL)};
}

} // namespace

QVector3D MiscUtils::rotateAroundAxis(double x, double y, double z, double x1, double y1, double z1, double x2,
                                      double y2, double z2, double theta)
{
    double u = x2 - x1;
    double v = y2 - y1;
    double w = z2 - z1;
    const double length = std::sqrt(u * u + v * v + w * w);
    u /= length;
    v /= length;
    w /= length;
    const double p = x2;
    const double q = y2;
    const double r = z2;
    const double C = std::cos(theta);
    const double S = std::sin(theta);
    const double along = u * x + v * y + w * z;

    const double xr =
        (p * (v * v + w * w) - u * (q * v + r * w - along)) * (1 - C) + x * C + (q * w - r * v - w * y + v * z) * S;
    const double yr =
        (q * (u * u + w * w) - v * (p * u + r * w - along)) * (1 - C) + y * C + (r * u - p * w + w * x - u * z) * S;
    const double zr =
        (r * (u * u + v * v) - w * (p * u + q * v - along)) * (1 - C) + z * C + (p * v - q * u - v * x + u * y) * S;
    return QVector3D(float(xr), float(yr), float(zr));
}

void MiscUtils::calTrueAngleByTrace(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                    double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                    double &dTrueDipDirection)
{
    Q_UNUSED(dAngle_H)
    if (!diameterUsable("calTrueAngleByTrace", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    const double F = toRadians(dHoleAngle_F);
    const double alpha = std::fabs(std::atan((dDepth_H - dDepth_L) * 1000.0 / dDiamater));
    const double k = std::tan(alpha);
    // A hole that climbs (negative inclination) is turned up to the vertical, not down: its columns run N, W, S, E
    // looking up it, and its deepest point is the trace's highest, so the plane falls half a turn away from it.
    const bool climbs = dHoleAngle_Q < 0.0;
    const double aL = toRadians(climbs ? 180.0 - dAngle_L : dAngle_L);

    // Strike and dip vectors as a vertical hole sees them, then tilted with the hole about the
    // horizontal axis across its azimuth.
    const double axisX = -std::cos(F);
    const double axisY = std::sin(F);
    const double theta = toRadians(climbs ? dHoleAngle_Q + 90.0 : dHoleAngle_Q - 90.0);
    const Vec3 s =
        fromRotated(rotateAroundAxis(-std::cos(aL), std::sin(aL), 0.0, 0.0, 0.0, 0.0, axisX, axisY, 0.0, theta));
    const Vec3 d =
        fromRotated(rotateAroundAxis(std::sin(aL), std::cos(aL), -k, 0.0, 0.0, 0.0, axisX, axisY, 0.0, theta));
    attitudeFromNormal(cross(s, d), dTrueDip, dTrueDipDirection);
}

void MiscUtils::calTrueAngleByPoints(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                     double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                     double &dTrueDipDirection)
{
    Q_UNUSED(dAngle_H)
    if (!diameterUsable("calTrueAngleByPoints", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    const double F = toRadians(dHoleAngle_F);
    const double aL = toRadians(dAngle_L);
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;

    Vec3 p1;
    Vec3 p2;
    tracePointsOfHorizontalHole(F, aL, R, h, p1, p2);
    // Tilt the horizontal hole down to its inclination (up where it is negative: a hole that climbs).
    const double axisX = -std::cos(F);
    const double axisY = std::sin(F);
    const double theta = toRadians(dHoleAngle_Q);
    const Vec3 p1r = fromRotated(rotateAroundAxis(p1.x, p1.y, p1.z, 0.0, 0.0, 0.0, axisX, axisY, 0.0, theta));
    const Vec3 p2r = fromRotated(rotateAroundAxis(p2.x, p2.y, p2.z, 0.0, 0.0, 0.0, axisX, axisY, 0.0, theta));
    attitudeFromNormal(cross(p1r, p2r), dTrueDip, dTrueDipDirection);
}

double MiscUtils::calDipAngleFromTrace(int imageWidth, int column1, int column2, double depth1, double depth2,
                                       double diameter)
{
    Q_UNUSED(imageWidth)
    Q_UNUSED(column1)
    Q_UNUSED(column2)
    if (!(diameter > 0.0)) {
        logLine(QString::asprintf("calDipAngleFromTrace: 孔径无效, 倾角按0处理 ... %f", diameter));
        return 0.0;
    }
    return std::fabs(toDegrees(std::atan(std::fabs(depth2 - depth1) / diameter)));
}

void MiscUtils::calTraceTrueAngle(const HoleDirection &hole, const ImageRowInfo *row, double depthTop,
                                  double depthBottom, double angleTop, double angleBottom, double diameterMm,
                                  double &dTrueDip, double &dTrueDipDirection)
{
    // atan2 keeps a flat trace at 0 degrees even with no diameter, where the quotient would be 0 / 0.
    dTrueDip = toDegrees(std::atan2(std::fabs(depthBottom - depthTop), diameterMm / 1000.0));
    dTrueDipDirection = angleBottom;
    double dip = 0.0;
    double direction = 0.0;
    if (hole.fixedAttitude()) {
        const double inclination = hole.inclination();
        if (std::fabs(inclination) > 20.0) {
            calTrueAngleByTrace(hole.azimuth(), inclination, depthTop, depthBottom, angleTop, angleBottom, diameterMm,
                                dip, direction);
            dTrueDip = dip;
            dTrueDipDirection = direction;
        } else if (hole.climbs()) {
            // Read as in a hole going straight up: the trace's low point is its shallowest, half a turn from the
            // deepest, and the columns run the other way round.
            double d = std::fmod(180.0 - angleBottom, 360.0);
            if (d < 0.0)
                d += 360.0;
            dTrueDipDirection = d + 0.0;
        }
    } else if (row) {
        calTrueAngleByPoints(row->fAzimuth, hole.rowInclination(*row), depthTop, depthBottom, angleTop, angleBottom,
                             diameterMm, dip, direction);
        dTrueDip = dip;
        dTrueDipDirection = direction;
    }
}

bool MiscUtils::traceAnglesFromLowSide(const FileHeaderExt *ext)
{
    return ext && !ext->blFixedHole;
}

namespace
{

// The upward unit normal of a plane of the given dip and dip direction (degrees): the normal leans toward the
// dip direction, as attitudeFromNormal reads it.
Vec3 upwardNormal(double dip, double dipDirection)
{
    const double d = toRadians(dip);
    const double a = toRadians(dipDirection);
    return {std::sin(d) * std::sin(a), std::sin(d) * std::cos(a), std::cos(d)};
}

// Turns v about the horizontal axis across the hole azimuth F (radians) by theta (radians), the turn the
// true-dip methods tilt the hole with.
Vec3 turnAcrossAzimuth(const Vec3 &v, double F, double theta)
{
    return fromRotated(
        MiscUtils::rotateAroundAxis(v.x, v.y, v.z, 0.0, 0.0, 0.0, -std::cos(F), std::sin(F), 0.0, theta));
}

double wrapDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0)
        d += 360.0;
    return d + 0.0; // no negative zero
}

} // namespace

bool MiscUtils::calTraceFromTrueAngle(const HoleDirection &hole, const ImageRowInfo *row, double trueDip,
                                      double trueDipDirection, double diameterMm, double &angleBottom,
                                      double &depthExtent)
{
    const Vec3 n = upwardNormal(trueDip, trueDipDirection);
    // In the frame each branch of calTraceTrueAngle reads the trace in: the normal's part across the hole and
    // its part along it, whose ratio is the trace's height over the diameter.
    double across = 0.0;
    double along = 0.0;
    const double inclination = hole.inclination();
    if (hole.fixedAttitude() && std::fabs(inclination) > 20.0) {
        // By trace: the normal of (k sin aL, k cos aL, 1) in the frame of the hole turned to the vertical, down or up
        // as it runs; up it, the deepest point lies half a turn from the low point and the columns run the other way.
        const double F = toRadians(hole.azimuth());
        const bool climbs = inclination < 0.0;
        Vec3 v = turnAcrossAzimuth(n, F, toRadians(climbs ? -(90.0 + inclination) : 90.0 - inclination));
        if (v.z < 0.0)
            v = {-v.x, -v.y, -v.z};
        across = std::sqrt(v.x * v.x + v.y * v.y);
        along = v.z;
        const double low = toDegrees(std::atan2(v.x, v.y));
        angleBottom = wrapDegrees(climbs ? 180.0 - low : low);
    } else if (!hole.fixedAttitude() && row) {
        // By points: the normal of (h sin aL, R, h cos aL) in the frame of a horizontal hole pointing north,
        // after the hole is tilted back up (down, where it climbs) and turned back from its azimuth.
        const double F = toRadians(double(row->fAzimuth));
        const Vec3 h = turnAcrossAzimuth(n, F, -toRadians(hole.rowInclination(*row)));
        Vec3 v{h.x * std::cos(F) - h.y * std::sin(F), h.x * std::sin(F) + h.y * std::cos(F), h.z};
        if (v.y < 0.0)
            v = {-v.x, -v.y, -v.z};
        across = std::sqrt(v.x * v.x + v.z * v.z);
        along = v.y;
        angleBottom = wrapDegrees(toDegrees(std::atan2(v.x, v.z)));
    } else {
        // No correction: the trace is read as in a vertical hole, lowest in the dip direction; up a hole that
        // climbs, its deepest point lies half a turn away, the columns running the other way.
        across = std::sin(toRadians(trueDip));
        along = std::cos(toRadians(trueDip));
        angleBottom = wrapDegrees(hole.fixedAttitude() && hole.climbs() ? 180.0 - trueDipDirection : trueDipDirection);
    }
    // A plane along the hole meets the wall in two lines, not in a closed trace.
    if (!(diameterMm > 0.0) || !(along > 1e-9 * across) || !std::isfinite(across / along))
        return false;
    depthExtent = diameterMm / 1000.0 * across / along;
    return std::isfinite(depthExtent);
}

void MiscUtils::calTrueAngle2(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                              double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                              double &dTrueDipDirection)
{
    if (!diameterUsable("calTrueAngle2", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    if (applyGuards(90.0 - std::fabs(dHoleAngle_Q), dHoleAngle_F, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dTrueDip,
                    dTrueDipDirection))
        return;
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;
    Vec3 p1;
    Vec3 p2;
    tracePointsOfHorizontalHole(toRadians(dHoleAngle_F), toRadians(dAngle_L), R, h, p1, p2);
    logLine(QString::asprintf("calTrueAngle2: 左手中间点(x, y, z), 最低点(x, y, z) ... (%f, %f, %f), (%f, %f, %f)",
                              p1.x, p1.y, p1.z, p2.x, p2.y, p2.z));
    const QVector3D r1 = toRightHandedPoint(float(p1.x), float(p1.y), float(p1.z), 1.0);
    const QVector3D r2 = toRightHandedPoint(float(p2.x), float(p2.y), float(p2.z), 1.0);
    logLine(QString::asprintf("calTrueAngle2: 右手原始的中点坐标(%f, %f, %f), 低点坐标(%f, %f, %f)", double(r1.x()),
                              double(r1.y()), double(r1.z()), double(r2.x()), double(r2.y()), double(r2.z())));

    const Vec3 normal = cross(p1, p2);
    const Vec3 n = normalised(normal);
    logLine(QString::asprintf("calTrueAngle2: 左手单位法向量 ... (%f, %f, %f), %f, %f", n.x, n.y, n.z, n.x / n.y,
                              n.y / n.x));
    attitudeFromNormal(normal, dTrueDip, dTrueDipDirection);
}

void MiscUtils::calTrueAngleByNormal(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                     double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                     double &dTrueDipDirection)
{
    if (!diameterUsable("calTrueAngleByNormal", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    if (applyGuards(90.0 - std::fabs(dHoleAngle_Q), dHoleAngle_F, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dTrueDip,
                    dTrueDipDirection))
        return;
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;
    Vec3 p1;
    Vec3 p2;
    tracePointsOfHorizontalHole(toRadians(dHoleAngle_F), toRadians(dAngle_L), R, h, p1, p2);
    const Vec3 n = normalised(cross(p1, p2));
    dTrueDip = dipFromUnitNormal(n);
    dTrueDipDirection = directionNorthRule(n);
}

void MiscUtils::calTrueAngleFromAngles(double dAngleA, double dAngleB, double dAngleC, double dAngleD, double &dDip,
                                       double &dDirection)
{
    const double A = toRadians(dAngleA);
    const double B = toRadians(dAngleB);
    const double C = toRadians(dAngleC);
    const double D = toRadians(dAngleD);
    const double f = std::cos(C - A) * std::sin(D);
    const double g = std::sin(C - A) * std::sin(D);
    const double e = std::cos(D);
    const double t = std::cos(B) * std::sin(A) * f - std::sin(B) * std::sin(A) * e + std::cos(A) * g;
    const double u = std::cos(A) * std::cos(B) * f - std::cos(A) * std::sin(B) * e - std::sin(A) * g;

    dDip = std::fabs(toDegrees(std::atan(std::sqrt(t * t + u * u) / (f * std::sin(B) + std::cos(B) * e))));
    if (u != 0.0) {
        double direction = toDegrees(std::atan(t / u));
        if (u < 0.0)
            direction += 180.0;
        else if (t < 0.0)
            direction += 360.0;
        dDirection = direction;
    } else if (t == 0.0) {
        dDirection = 0.0;
    } else {
        dDirection = t > 0.0 ? 90.0 : 270.0;
    }
}

QVector3D MiscUtils::toRightHandedPoint(float x, float y, float z, double s)
{
    return QVector3D(float(-y * s), float(x * s), float(z * s));
}
