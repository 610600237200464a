// What the true-dip methods share: the frame and its units, the guards every method applies, the rules that
// read a dip direction from a plane's normal, and the quaternion rotations. Frame: x east, y north, z up;
// azimuths clockwise from north; degrees at every interface, radians inside. For the true-dip sources only.
#pragma once

#include <QDebug>
#include <QString>
#include <QtGlobal>

#include <cmath>

// Rotations by quaternions for the quaternion methods, computed term for term as the 3D viewer library
// (QGLViewer) computes them, with the same results to the last bit, so that the data-file layer needs no
// 3D viewer or OpenGL library.
namespace truedip::quat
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

} // namespace truedip::quat

namespace truedip
{

constexpr double kPi = 3.14159265358979323846;

inline double toRadians(double degrees)
{
    return degrees * kPi / 180.0;
}

inline double toDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

inline void logLine(const QString &line)
{
    qDebug().noquote() << line;
}

struct Vec3 {
    double x;
    double y;
    double z;
};

inline Vec3 normalised(const Vec3 &v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

// A zero or negative diameter has no geometry; every method answers a flat, north-facing 0/0 rather
// than NaN, and says so in the log.
inline bool diameterUsable(const char *method, double dDiamater, double &dTrueDip, double &dTrueDipDirection)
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
inline bool applyGuards(double G, double dHoleAngle_F, double dDepth_H, double dDepth_L, double dAngle_H,
                        double dAngle_L, double &dTrueDip, double &dTrueDipDirection)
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
inline bool isVerticalNormal(double horizontal, double vertical)
{
    return horizontal <= 1e-12 * std::fabs(vertical);
}

// Brings a direction into range after the optional half turn for a downward normal.
inline double finishDirection(double direction, double nz)
{
    if (nz < 0.0)
        direction += 180.0;
    if (direction < 0.0)
        direction += 360.0;
    if (direction > 360.0)
        direction -= 360.0;
    return direction;
}

// West rule: quadrant angle of the unit normal's horizontal part, measured from -x.
inline double directionWestRule(const Vec3 &n)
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

inline double dipFromUnitNormal(const Vec3 &n)
{
    return toDegrees(std::acos(qMin(1.0, std::fabs(n.z))));
}

} // namespace truedip
