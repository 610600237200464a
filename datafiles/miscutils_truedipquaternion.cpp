// True dip by quaternions: the trace plane's normal in the frame of a horizontal hole, turned into the
// hole's attitude by the same quaternion arithmetic the 3D viewer uses.

#include "datafiles/miscutils.h"

#include "datafiles/miscutils_truedip_p.h"

#include <cmath>

using namespace truedip;

namespace
{

// The rotations work on quat::Vec and the shared dip and direction rules on Vec3. Both conversions
// copy the doubles unchanged, so they add no rounding.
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
    // R and h must share a unit. With x along the hole, the plane passes through the centre and
    // the low point (h, R sin aL, R cos aL), where the terms cancel. R = 52, h = 150, aL = 0 gives
    // about (0.328, 0, -0.945).
    return normalised({R, -h * std::sin(aL), -h * std::cos(aL)});
}

} // namespace

// Past the guards the result depends on the azimuth but not on dHoleAngle_Q or dAngle_H.
void MiscUtils::calTrueAngleByQuaternion(double dHoleAngle_F, double dHoleAngle_Q, double dDepth_H, double dDepth_L,
                                         double dAngle_H, double dAngle_L, double dDiamater, double &dTrueDip,
                                         double &dTrueDipDirection)
{
    // This comes first so that R is positive below and the normal cannot have zero length. When a
    // guard fires, both results are already set.
    if (!diameterUsable("calTrueAngleByQuaternion", dDiamater, dTrueDip, dTrueDipDirection))
        return;
    if (applyGuards(90.0 - std::fabs(dHoleAngle_Q), dHoleAngle_F, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dTrueDip,
                    dTrueDipDirection))
        return;
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;
    const Vec3 n = quaternionTraceNormal(R, h, toRadians(dAngle_L));
    // Negative because azimuths run clockwise while a positive turn about z runs anticlockwise. It
    // leaves z alone, so the azimuth changes the direction but not the dip.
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
    // The guard dip is the inclination itself, not its complement: at 60, close depths give 60 and
    // equal angles give 30.
    if (applyGuards(inclination, dHoleAngle_F, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dTrueDip, dTrueDipDirection))
        return;
    const double R = dDiamater / 2.0;
    const double h = std::fabs(dDepth_L - dDepth_H) * 1000.0 / 2.0;
    const Vec3 n = quaternionTraceNormal(R, h, toRadians(dAngle_L));
    // The y axis lies across the hole only while the hole still points north, so the tilt must
    // precede the turn.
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
    // Keeps its sign, so swapping the depths reverses the normal's horizontal part. Equal depths
    // give (0, 0, 1), which needs no guard.
    const double delta = (dDepth_L - dDepth_H) * 1000.0 / 2.0;
    const Vec3 n = normalised({delta * std::cos(aL), -delta * std::sin(aL), R});
    // The axis is the horizontal line along the azimuth: F = 90 gives east, (1, 0, 0). An
    // inclination of 90 gives no tilt, 33 gives 57 degrees.
    const quat::Quaternion tilt(quat::Vec(std::sin(F), std::cos(F), 0.0), toRadians(90.0 - std::fabs(dHoleAngle_Q)));
    const Vec3 nr = fromVec(tilt.rotate(toVec(n)));
    dTrueDip = dipFromUnitNormal(nr);
    dTrueDipDirection = directionWestRule(nr);
}
