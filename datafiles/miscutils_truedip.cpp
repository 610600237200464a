// True dip direction and dip of a plane cut by the borehole, from the sine trace it leaves on the
// unrolled image. Frame: x east, y north, z up; azimuths clockwise from north; degrees at every
// interface, radians inside.

#include "datafiles/miscutils.h"

#include "datafiles/imagerowinfo.h"

#include <QtGlobal>
#include <QDebug>
#include <QString>

#include <cmath>
#include <random>

// Rotations by quaternions for the quaternion methods, computed term for term as the 3D viewer library
// (QGLViewer) computes them, with the same results to the last bit, so that the data-file layer needs no
// 3D viewer or OpenGL library.
namespace quat
{

struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
    Vec() = default;
    Vec(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double norm() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Quaternion {
    double q[4] = {0.0, 0.0, 0.0, 1.0};
    Quaternion(double q0, double q1, double q2, double q3) : q{q0, q1, q2, q3} {}
    // A turn by angle (radians) about axis, which need not be of unit length; a null axis gives no turn.
    Quaternion(const Vec &axis, double angle)
    {
        const double norm = axis.norm();
        if (norm >= 1E-8) {
            const double sinHalfAngle = std::sin(angle / 2.0);
            q[0] = sinHalfAngle * axis[0] / norm;
            q[1] = sinHalfAngle * axis[1] / norm;
            q[2] = sinHalfAngle * axis[2] / norm;
            q[3] = std::cos(angle / 2.0);
        }
    }
    // b first, then a.
    friend Quaternion operator*(const Quaternion &a, const Quaternion &b)
    {
        return Quaternion(a.q[3] * b.q[0] + b.q[3] * a.q[0] + a.q[1] * b.q[2] - a.q[2] * b.q[1],
                          a.q[3] * b.q[1] + b.q[3] * a.q[1] + a.q[2] * b.q[0] - a.q[0] * b.q[2],
                          a.q[3] * b.q[2] + b.q[3] * a.q[2] + a.q[0] * b.q[1] - a.q[1] * b.q[0],
                          a.q[3] * b.q[3] - b.q[0] * a.q[0] - a.q[1] * b.q[1] - a.q[2] * b.q[2]);
    }
    Quaternion normalized() const
    {
        const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        return Quaternion(q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm);
    }
    Quaternion inverse() const { return Quaternion(-q[0], -q[1], -q[2], q[3]); }
    Vec rotate(const Vec &v) const
    {
        const double q00 = 2.0 * q[0] * q[0];
        const double q11 = 2.0 * q[1] * q[1];
        const double q22 = 2.0 * q[2] * q[2];
        const double q01 = 2.0 * q[0] * q[1];
        const double q02 = 2.0 * q[0] * q[2];
        const double q03 = 2.0 * q[0] * q[3];
        const double q12 = 2.0 * q[1] * q[2];
        const double q13 = 2.0 * q[1] * q[3];
        const double q23 = 2.0 * q[2] * q[3];
        return Vec((1.0 - q11 - q22) * v[0] + (q01 - q23) * v[1] + (q02 + q13) * v[2],
                   (q01 + q23) * v[0] + (1.0 - q22 - q00) * v[1] + (q12 - q03) * v[2],
                   (q02 - q13) * v[0] + (q12 + q03) * v[1] + (1.0 - q11 - q00) * v[2]);
    }
    Vec inverseRotate(const Vec &v) const { return inverse().rotate(v); }
};

} // namespace quat

namespace
{

constexpr double kPi = 3.14159265358979323846;

double toRadians(double degrees)
{
    return degrees * kPi / 180.0;
}

double toDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

void logLine(const QString &line)
{
    qDebug().noquote() << line;
}

struct Vec3 {
    double x;
    double y;
    double z;
};

Vec3 fromRotated(const QVector3D &v)
{
    return {double(v.x()), double(v.y()), double(v.z())};
}

Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 normalised(const Vec3 &v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

// A zero or negative diameter has no geometry; every method answers a flat, north-facing 0/0 rather
// than NaN, and says so in the log.
bool diameterUsable(const char *method, double dDiamater, double &dTrueDip, double &dTrueDipDirection)
{
    if (dDiamater > 0.0)
        return true;
    logLine(QString::asprintf("%s: 孔径无效, 倾角和倾向按0处理 ... %f", method, dDiamater));
    dTrueDip = 0.0;
    dTrueDipDirection = 0.0;
    return false;
}

// Guards shared by the further methods: (a) the two depths less than a millimetre apart, (b) the high and
// low point at the same position angle. G is the dip that guard (a) gives.
bool applyGuards(double G, double dHoleAngle_F, double dDepth_H, double dDepth_L, double dAngle_H, double dAngle_L,
                 double &dTrueDip, double &dTrueDipDirection)
{
    if (std::fabs(dDepth_L - dDepth_H) * 1000.0 < 1.0) {
        dTrueDip = G;
        dTrueDipDirection = 0.0;
        return true;
    }
    if (dAngle_H == dAngle_L) {
        dTrueDip = 90.0 - G;
        dTrueDipDirection = dHoleAngle_F;
        return true;
    }
    return false;
}

// A normal whose horizontal part is no more than rounding noise belongs to a horizontal plane, which has no
// dip direction of its own: it faces north.
bool isVerticalNormal(double horizontal, double vertical)
{
    return horizontal <= 1e-12 * std::fabs(vertical);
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

// Brings a direction into range after the optional half turn for a downward normal.
double finishDirection(double direction, double nz)
{
    if (nz < 0.0)
        direction += 180.0;
    if (direction < 0.0)
        direction += 360.0;
    if (direction > 360.0)
        direction -= 360.0;
    return direction;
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

// West rule: quadrant angle of the unit normal's horizontal part, measured from -x.
double directionWestRule(const Vec3 &n)
{
    if (isVerticalNormal(std::sqrt(n.x * n.x + n.y * n.y), n.z))
        return 0.0; // horizontal plane
    const double beta = toDegrees(std::atan(std::fabs(n.y / n.x)));
    double direction = 0.0;
    if (n.x <= 0.0 && n.y >= 0.0)
        direction = beta;
    if (n.x >= 0.0 && n.y >= 0.0)
        direction = 180.0 - beta;
    if (n.y <= 0.0 && n.x >= 0.0)
        direction = 180.0 + beta;
    if (n.y <= 0.0 && n.x <= 0.0)
        direction = 360.0 - beta;
    return finishDirection(direction, n.z);
}

double dipFromUnitNormal(const Vec3 &n)
{
    return toDegrees(std::acos(qMin(1.0, std::fabs(n.z))));
}

// The middle point and the low point of the trace on the wall of a horizontal hole pointing to azimuth F,
// the hole axis through the origin at the trace's middle depth.
void tracePointsOfHorizontalHole(double F, double aL, double R, double h, Vec3 &p1, Vec3 &p2)
{
    p1 = {R * std::cos(F) * std::cos(aL), -R * std::sin(F) * std::cos(aL), -R * std::sin(aL)};
    p2 = {-R * std::cos(F) * std::sin(aL) + h * std::sin(F), R * std::sin(F) * std::sin(aL) + h * std::cos(F),
          -R * std::cos(aL)};
}

Vec3 fromVec(const quat::Vec &v)
{
    return {v.x, v.y, v.z};
}

quat::Vec toVec(const Vec3 &v)
{
    return quat::Vec(v.x, v.y, v.z);
}

// The normal of the trace plane in the frame of a horizontal hole pointing north (quaternion methods).
Vec3 quaternionTraceNormal(double R, double h, double aL)
{
    return normalised({R, -h * std::sin(aL), -h * std::cos(aL)});
}

QString vecText(const quat::Vec &v)
{
    return QString::asprintf("(%f, %f, %f)", v.x, v.y, v.z);
}

// One pick on a trace: depths of the high and low point (m) and their position angles (degrees).
struct TracePick {
    double depthH;
    double depthL;
    double angleH;
    double angleL;
};

// A fixed set of picks on one inclined hole (azimuth and inclination in degrees, diameter 104 mm).
struct PickCase {
    double holeAzimuth;
    double holeInclination;
    TracePick picks[8];
};

// Picks made on eight inclined holes, kept for comparing the rotation and quaternion forms by hand.
const PickCase kPickCases[8] = {
    {119.5,
     -33.0,
     {{12.312, 12.401, 35.2, 215.6},
      {13.870, 13.912, 88.0, 268.4},
      {15.104, 15.233, 140.5, 320.1},
      {16.550, 16.561, 201.7, 21.9},
      {18.025, 18.190, 250.0, 70.3},
      {19.640, 19.702, 300.4, 120.8},
      {21.118, 21.250, 12.6, 192.2},
      {22.907, 22.955, 170.9, 350.5}}},
    {121.3,
     -41.5,
     {{30.210, 30.288, 20.0, 200.4},
      {31.455, 31.530, 65.3, 245.0},
      {32.980, 33.101, 110.8, 290.2},
      {34.402, 34.433, 155.1, 335.7},
      {35.877, 36.012, 198.6, 18.9},
      {37.300, 37.345, 244.2, 64.0},
      {38.814, 38.940, 289.9, 109.5},
      {40.121, 40.205, 334.0, 154.4}}},
    {122.8,
     -48.0,
     {{45.015, 45.101, 5.5, 185.0},
      {46.330, 46.402, 50.1, 230.6},
      {47.812, 47.940, 95.4, 275.8},
      {49.006, 49.050, 140.0, 320.3},
      {50.471, 50.630, 185.7, 5.2},
      {51.920, 51.983, 230.3, 50.9},
      {53.388, 53.501, 275.0, 95.1},
      {54.770, 54.860, 320.6, 140.0}}},
    {124.0,
     -55.5,
     {{60.105, 60.166, 28.4, 208.8},
      {61.602, 61.730, 73.0, 253.3},
      {63.050, 63.077, 118.7, 298.1},
      {64.488, 64.640, 163.2, 343.9},
      {65.913, 65.990, 208.9, 28.5},
      {67.340, 67.452, 253.5, 73.0},
      {68.802, 68.850, 298.0, 118.6},
      {70.214, 70.333, 343.7, 163.2}}},
    {125.6,
     -60.0,
     {{75.010, 75.094, 10.0, 190.0},
      {76.475, 76.520, 55.0, 235.0},
      {77.930, 78.072, 100.0, 280.0},
      {79.380, 79.431, 145.0, 325.0},
      {80.842, 80.978, 190.0, 10.0},
      {82.301, 82.366, 235.0, 55.0},
      {83.755, 83.870, 280.0, 100.0},
      {85.210, 85.262, 325.0, 145.0}}},
    {126.9,
     -66.0,
     {{90.120, 90.200, 42.3, 222.0},
      {91.560, 91.690, 87.6, 267.9},
      {93.004, 93.040, 132.1, 312.4},
      {94.460, 94.612, 177.8, 357.3},
      {95.902, 95.971, 222.5, 42.6},
      {97.351, 97.470, 267.0, 87.2},
      {98.800, 98.842, 312.9, 132.5},
      {100.240, 100.380, 357.4, 177.0}}},
    {127.7,
     -70.5,
     {{105.030, 105.077, 15.9, 196.1},
      {106.490, 106.611, 60.4, 240.8},
      {107.942, 108.020, 105.0, 285.3},
      {109.395, 109.430, 150.6, 330.0},
      {110.850, 111.003, 195.2, 15.5},
      {112.300, 112.388, 240.7, 60.1},
      {113.748, 113.810, 285.3, 105.8},
      {115.200, 115.326, 330.0, 150.4}}},
    {128.9,
     -74.5,
     {{120.015, 120.090, 2.0, 182.5},
      {121.470, 121.512, 47.5, 227.0},
      {122.925, 123.058, 92.0, 272.6},
      {124.380, 124.441, 137.6, 317.1},
      {125.836, 125.950, 182.1, 2.7},
      {127.290, 127.322, 227.7, 47.2},
      {128.744, 128.890, 272.2, 92.8},
      {130.200, 130.271, 317.8, 137.3}}},
};

constexpr double kPickDiameter = 104.0;

typedef void (*TrueAngleMethod)(double, double, double, double, double, double, double, double &, double &);

void runPickCases(TrueAngleMethod first, TrueAngleMethod second)
{
    for (const PickCase &pickCase : kPickCases) {
        for (const TracePick &pick : pickCase.picks) {
            // Inclinations are recorded negative (downward); the methods take their size.
            const double inclination = std::fabs(pickCase.holeInclination);
            double dip = 0.0;
            double direction = 0.0;
            first(pickCase.holeAzimuth, inclination, pick.depthH, pick.depthL, pick.angleH, pick.angleL, kPickDiameter,
                  dip, direction);
            second(pickCase.holeAzimuth, inclination, pick.depthH, pick.depthL, pick.angleH, pick.angleL, kPickDiameter,
                   dip, direction);
        }
    }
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
    const double aL = toRadians(dAngle_L);
    const double alpha = std::fabs(std::atan((dDepth_H - dDepth_L) * 1000.0 / dDiamater));
    const double k = std::tan(alpha);

    // Strike and dip vectors as a vertical hole sees them, then tilted with the hole about the
    // horizontal axis across its azimuth.
    const double axisX = -std::cos(F);
    const double axisY = std::sin(F);
    const double theta = toRadians(dHoleAngle_Q - 90.0);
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
    // Tilt the horizontal hole down to its inclination.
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

void MiscUtils::calTraceTrueAngle(const FileHeaderExt *ext, const ImageRowInfo *row, double depthTop,
                                  double depthBottom, double angleTop, double angleBottom, double diameterMm,
                                  double &dTrueDip, double &dTrueDipDirection)
{
    // atan2 keeps a flat trace at 0 degrees even with no diameter, where the quotient would be 0 / 0.
    dTrueDip = toDegrees(std::atan2(std::fabs(depthBottom - depthTop), diameterMm / 1000.0));
    dTrueDipDirection = angleBottom;
    double dip = 0.0;
    double direction = 0.0;
    if (ext && ext->blFixedHole) {
        if (std::fabs(ext->dHoleInclination) > 20.0) {
            calTrueAngleByTrace(ext->dHoleAzimuth, std::fabs(ext->dHoleInclination), depthTop, depthBottom, angleTop,
                                angleBottom, diameterMm, dip, direction);
            dTrueDip = dip;
            dTrueDipDirection = direction;
        }
    } else if (row) {
        calTrueAngleByPoints(row->fAzimuth, std::fabs(double(row->fInclination)), depthTop, depthBottom, angleTop,
                             angleBottom, diameterMm, dip, direction);
        dTrueDip = dip;
        dTrueDipDirection = direction;
    }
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

bool MiscUtils::calTraceFromTrueAngle(const FileHeaderExt *ext, const ImageRowInfo *row, double trueDip,
                                      double trueDipDirection, double diameterMm, double &angleBottom,
                                      double &depthExtent)
{
    const Vec3 n = upwardNormal(trueDip, trueDipDirection);
    // In the frame each branch of calTraceTrueAngle reads the trace in: the normal's part across the hole and
    // its part along it, whose ratio is the trace's height over the diameter.
    double across = 0.0;
    double along = 0.0;
    if (ext && ext->blFixedHole && std::fabs(ext->dHoleInclination) > 20.0) {
        // By trace: the normal of (k sin aL, k cos aL, 1) in the frame of the hole tilted up to the vertical.
        const double F = toRadians(ext->dHoleAzimuth);
        Vec3 v = turnAcrossAzimuth(n, F, toRadians(90.0 - std::fabs(ext->dHoleInclination)));
        if (v.z < 0.0)
            v = {-v.x, -v.y, -v.z};
        across = std::sqrt(v.x * v.x + v.y * v.y);
        along = v.z;
        angleBottom = wrapDegrees(toDegrees(std::atan2(v.x, v.y)));
    } else if (!(ext && ext->blFixedHole) && row) {
        // By points: the normal of (h sin aL, R, h cos aL) in the frame of a horizontal hole pointing north,
        // after the hole is tilted back up and turned back from its azimuth.
        const double F = toRadians(double(row->fAzimuth));
        const Vec3 h = turnAcrossAzimuth(n, F, -toRadians(std::fabs(double(row->fInclination))));
        Vec3 v{h.x * std::cos(F) - h.y * std::sin(F), h.x * std::sin(F) + h.y * std::cos(F), h.z};
        if (v.y < 0.0)
            v = {-v.x, -v.y, -v.z};
        across = std::sqrt(v.x * v.x + v.z * v.z);
        along = v.y;
        angleBottom = wrapDegrees(toDegrees(std::atan2(v.x, v.z)));
    } else {
        // No correction: the trace is read as in a vertical hole, lowest in the dip direction.
        across = std::sin(toRadians(trueDip));
        along = std::cos(toRadians(trueDip));
        angleBottom = wrapDegrees(trueDipDirection);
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

void MiscUtils::calTrueAngleByQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                         double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                         double &dTrueDipDirection)
{
    if (!diameterUsable("calTrueAngleByQuaternion", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    if (applyGuards(90.0 - std::fabs(dHoleAngle_Q), dHoleAngle_F, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dTrueDip,
                    dTrueDipDirection))
        return;
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;
    const Vec3 n = quaternionTraceNormal(R, h, toRadians(dAngle_L));
    const quat::Quaternion turn(quat::Vec(0.0, 0.0, 1.0), toRadians(-dHoleAngle_F));
    const Vec3 nr = fromVec(turn.rotate(toVec(n)));
    dTrueDip = dipFromUnitNormal(nr);
    dTrueDipDirection = directionWestRule(nr);
}

void MiscUtils::calTrueAngleByPointsQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H,
                                               double dDepth_L, double dAngle_H, double dAngle_L, double dDiamater,
                                               double &dTrueDip, double &dTrueDipDirection)
{
    if (!diameterUsable("calTrueAngleByPointsQuaternion", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    const double inclination = std::fabs(dHoleAngle_Q);
    if (applyGuards(inclination, dHoleAngle_F, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dTrueDip, dTrueDipDirection))
        return;
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;
    const Vec3 n = quaternionTraceNormal(R, h, toRadians(dAngle_L));
    const quat::Quaternion tilt(quat::Vec(0.0, 1.0, 0.0), toRadians(-inclination));
    const quat::Quaternion turn(quat::Vec(0.0, 0.0, 1.0), toRadians(-dHoleAngle_F));
    // The product applies the tilt first, then the turn.
    const quat::Quaternion both = (turn * tilt).normalized();
    const Vec3 nr = fromVec(both.rotate(toVec(n)));
    dTrueDip = dipFromUnitNormal(nr);
    dTrueDipDirection = directionWestRule(nr);
}

void MiscUtils::calTrueAngleByTraceQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H,
                                              double dDepth_L, double dAngle_H, double dAngle_L, double dDiamater,
                                              double &dTrueDip, double &dTrueDipDirection)
{
    Q_UNUSED(dAngle_H)
    if (!diameterUsable("calTrueAngleByTraceQuaternion", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    const double F = toRadians(dHoleAngle_F);
    const double aL = toRadians(dAngle_L);
    const double R = dDiamater / 2.0;
    const double delta = (dDepth_L - dDepth_H) * 1000.0 / 2.0;
    const Vec3 n = normalised({delta * std::cos(aL), -delta * std::sin(aL), R});
    const quat::Quaternion tilt(quat::Vec(std::sin(F), std::cos(F), 0.0), toRadians(90.0 - std::fabs(dHoleAngle_Q)));
    const Vec3 nr = fromVec(tilt.rotate(toVec(n)));
    dTrueDip = dipFromUnitNormal(nr);
    dTrueDipDirection = directionWestRule(nr);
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

void MiscUtils::checkCalTrueAngleMethod()
{
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(1, 360000);

    for (int pass = 0; pass < 10; ++pass) {
        const double dHoleAngle_F = draw(generator) / 1000.0;
        const double dAngle_H = draw(generator) / 1000.0;
        const double dAngle_L = draw(generator) / 1000.0;
        const double dHoleAngle_Q = 0.0;
        const double dDepth_H = 0.26;
        const double dDepth_L = 0.56;
        const double dDiamater = 104.0;

        logLine(QStringLiteral("算法输入参数对比："));
        logLine(QString::asprintf("dHoleAngle_F, dHoleAngle_Q, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dDiamater ... "
                                  "%f, %f, %f, %f, %f, %f, %f",
                                  dHoleAngle_F, dHoleAngle_Q, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dDiamater));
        logLine(QStringLiteral(" "));

        double dip0 = 0.0;
        double direction0 = 0.0;
        double dip1 = 0.0;
        double direction1 = 0.0;
        calTrueAngle2(dHoleAngle_F, dHoleAngle_Q, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dDiamater, dip0, direction0);
        calTrueAngleByQuaternion(dHoleAngle_F, dHoleAngle_Q, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dDiamater, dip1,
                                 direction1);

        // Shifted by one so that values near zero compare by a relative tolerance too.
        if (!qFuzzyCompare(dip0 + 1.0, dip1 + 1.0))
            logLine(QString::asprintf("checkCalTrueAngleMethod: 真实倾角不等 ... %f, %f\r\n", dip0, dip1));
        if (!qFuzzyCompare(direction0 + 1.0, direction1 + 1.0))
            logLine(QString::asprintf("checkCalTrueAngleMethod: 真实倾向不等 ... %f, %f\r\n", direction0, direction1));

        logLine(QStringLiteral("算法输出参数对比："));
        logLine(QString::asprintf("倾角0, 倾角1, 倾向0, 倾向1 ... %d, %f, %f, %f, %f", pass, dip0, dip1, direction0,
                                  direction1));
        logLine(QString::asprintf("与旧算法比较倾角差值, 倾向差值 ... %d, %f, %f", pass, dip1 - dip0,
                                  direction1 - direction0));
        logLine(QStringLiteral(" "));
    }
}

void MiscUtils::checkQuaternionInfo()
{
    using quat::Quaternion;
    using quat::Vec;
    const double quarter = kPi / 2.0;

    // Which way a positive angle turns, and whether the vector or the frame is turned.
    const Vec v0(1.0, 0.0, 0.0);
    const Vec v1 = Quaternion(Vec(0.0, 0.0, 1.0), quarter).rotate(v0);
    logLine(QString::asprintf("checkQuaternionInfo: 方向检查 v0(%f, %f, %f,) --> v1(%f, %f, %f,) ", v0.x, v0.y, v0.z,
                              v1.x, v1.y, v1.z));
    if (qFuzzyCompare(v1.y, 1.0))
        logLine(QStringLiteral("checkQuaternionInfo: 向量逆时针旋转 + 主动旋转模式"));
    else
        logLine(QStringLiteral("checkQuaternionInfo: 向量顺时针旋转 + 被动旋转模式"));

    // Two successive quarter turns against the turn by each product, to see which order the product applies.
    struct Way {
        const char *name;
        Vec vector;
        Vec axis1;
        Vec axis2;
    };
    const Way ways[3] = {
        {"方式1", Vec(1.0, 0.0, 0.0), Vec(0.0, 0.0, 1.0), Vec(1.0, 0.0, 0.0)},
        {"方式2", Vec(0.0, 1.0, 0.0), Vec(1.0, 0.0, 0.0), Vec(0.0, 1.0, 0.0)},
        {"方式3", Vec(0.0, 0.0, 1.0), Vec(0.0, 1.0, 0.0), Vec(0.0, 0.0, 1.0)},
    };
    for (int i = 0; i < 3; ++i) {
        const Way &way = ways[i];
        const QString prefix = QStringLiteral("checkQuaternionInfo: ") + QString::fromUtf8(way.name);
        const Quaternion q1(way.axis1, quarter);
        const Quaternion q2(way.axis2, quarter);
        const Vec first = q1.rotate(way.vector);
        const Vec second = q2.rotate(first);
        logLine(prefix + QStringLiteral(" 原始向量 ... ") + vecText(way.vector));
        logLine(prefix + QStringLiteral(" 第一次旋转后 ... ") + vecText(first));
        logLine(prefix + QStringLiteral(" 第二次旋转后 ... ") + vecText(second));
        logLine(prefix + QStringLiteral(" 叉乘前原始向量 ... ") + vecText(way.vector));
        logLine(prefix + QStringLiteral(" q1 * q2旋转后 ... ") + vecText((q1 * q2).rotate(way.vector)));
        logLine(prefix + QStringLiteral(" q2 * q1旋转后 ... ") + vecText((q2 * q1).rotate(way.vector)));
        if (i == 2) {
            // The same two turns with the axis formula, for comparison with the quaternion route.
            const QVector3D m1 = rotateAroundAxis(way.vector.x, way.vector.y, way.vector.z, 0.0, 0.0, 0.0, way.axis1.x,
                                                  way.axis1.y, way.axis1.z, quarter);
            const QVector3D m2 =
                rotateAroundAxis(m1.x(), m1.y(), m1.z(), 0.0, 0.0, 0.0, way.axis2.x, way.axis2.y, way.axis2.z, quarter);
            logLine(prefix + QStringLiteral(" 手动计算 ... ") + vecText(Vec(m2.x(), m2.y(), m2.z())));
            logLine(prefix + QStringLiteral(" 反转前原始向量 ... ") + vecText(way.vector));
            logLine(prefix + QStringLiteral(" q1 * q2反向旋转后 ... ") + vecText((q1 * q2).inverseRotate(way.vector)));
            logLine(prefix + QStringLiteral(" q2 * q1反向旋转后 ... ") + vecText((q2 * q1).inverseRotate(way.vector)));
        }
    }
}

void MiscUtils::logTrueAngleExample()
{
    logLine(QString::asprintf("Nb, Nc, Na ... %f, %f, %f", -0.176915, -0.910149, 0.374607));
    logLine(QString::asprintf("Nn, Nz, Ne ... %f, %f, %f", 0.791004, 0.235961, -0.587372));
    logLine(QString::asprintf("真实的方位角为 ... %f", 323.403728));
    logLine(QString::asprintf("真实的倾斜角为 ... %f", 76.531528));
}

void MiscUtils::testCalTrueAngleByPoints()
{
    runPickCases(&MiscUtils::calTrueAngleByPoints, &MiscUtils::calTrueAngleByPointsQuaternion);
}

void MiscUtils::testCalTrueAngleByTrace()
{
    runPickCases(&MiscUtils::calTrueAngleByTrace, &MiscUtils::calTrueAngleByTraceQuaternion);
}

QVector3D MiscUtils::toRightHandedPoint(float x, float y, float z, double s)
{
    return QVector3D(float(-y * s), float(x * s), float(z * s));
}
