// Checks of the true-dip methods against one another, written to the log: random picks on a vertical hole,
// the quaternion conventions, and picks made on eight inclined holes.

#include "datafiles/miscutils.h"

#include "datafiles/miscutils_truedip_p.h"

#include <cmath>
#include <random>

using namespace truedip;

namespace
{

// Six decimals hide the rounding left by a quarter turn: a component of about 2e-16, which should
// be zero, prints as 0.000000.
QString vecText(const quat::Vec &v)
{
    return QString::asprintf("(%f, %f, %f)", v.x, v.y, v.z);
}

// One pick on a trace: depths of the high and low point (m) and their position angles (degrees).
struct TracePick {
    // The table below keeps depthH smaller than depthL in every pick. The closest pair, 16.550 and
    // 16.561, is 11 mm apart, so the one-millimetre depth guard never fires on this data, and no
    // pick has equal angles either.
    double depthH;
    double depthL;
    double angleH;
    double angleL;
};

// A fixed set of picks on one inclined hole (azimuth and inclination in degrees, diameter 104 mm).
struct PickCase {
    double holeAzimuth;
    double holeInclination;
    // A row given fewer than eight picks would still compile. The rest would be zero-filled and
    // run as picks with equal depths and equal angles.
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

// In millimetres while the depths are in metres, so the methods multiply depth differences by 1000
// before setting them against the radius, here 52.
constexpr double kPickDiameter = 104.0;

// A plain function pointer, so only static members of MiscUtils fit it. The arguments are azimuth,
// inclination, depths H and L, angles H and L, diameter, then the two results. The first seven are
// all doubles, so a swapped pair compiles without complaint.
typedef void (*TrueAngleMethod)(double, double, double, double, double, double, double, double &, double &);

// Calls both methods on the same pick with identical arguments, one straight after the other: 8
// holes by 8 picks make 64 pairs of calls.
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

// Runs ten random passes through calTrueAngle2 and calTrueAngleByQuaternion and logs inputs,
// mismatches and differences. A mismatch is only logged; it neither stops the loop nor reaches the
// caller.
void MiscUtils::checkCalTrueAngleMethod()
{
    // Seeded once per process, so a later call continues the sequence. The seed is not logged, so
    // a pass can be repeated only from its logged inputs. These are whole thousandths, which six
    // decimals print in full.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(1, 360000);

    for (int pass = 0; pass < 10; ++pass) {
        // Draws run from 0.001 to 360.000, so north appears as 360 and never as 0. The two
        // position angles are drawn independently and need not lie opposite each other; an equal
        // pair is possible and then takes the equal-angle guard.
        const double dHoleAngle_F = draw(generator) / 1000.0;
        const double dAngle_H = draw(generator) / 1000.0;
        const double dAngle_L = draw(generator) / 1000.0;
        // At inclination 0 the quaternion method needs no tilt: it turns the normal by the azimuth
        // alone.
        const double dHoleAngle_Q = 0.0;
        // The depths lie 0.30 m apart, so h is 150 mm against a radius of 52. Unless a guard
        // fires, the quaternion dip then runs from about 19.1 degrees, atan(52/150), at dAngle_L
        // 180 or 360 up to 90 degrees at 90 or 270.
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
        // The tolerance is about one part in 10^12, roughly 6e-11 degrees at a value of 60.
        // Directions are compared as plain numbers, so 0 and 360 count as different although they
        // are the same heading.
        if (!qFuzzyCompare(direction0 + 1.0, direction1 + 1.0))
            logLine(QString::asprintf("checkCalTrueAngleMethod: 真实倾向不等 ... %f, %f\r\n", direction0, direction1));

        logLine(QStringLiteral("算法输出参数对比："));
        logLine(QString::asprintf("倾角0, 倾角1, 倾向0, 倾向1 ... %d, %f, %f, %f, %f", pass, dip0, dip1, direction0,
                                  direction1));
        // Signed, calTrueAngleByQuaternion minus calTrueAngle2. The mismatch test is far finer
        // than six decimals, so a reported mismatch can still show a difference of 0.000000 here.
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
    // rotate gives y = 2 sin 45 cos 45 = 1, so (1, 0, 0) goes to (0, 1, 0): the vector itself
    // turns, anticlockwise seen from +z. The opposite convention would give y = -1.
    const Vec v1 = Quaternion(Vec(0.0, 0.0, 1.0), quarter).rotate(v0);
    logLine(QString::asprintf("checkQuaternionInfo: 方向检查 v0(%f, %f, %f,) --> v1(%f, %f, %f,) ", v0.x, v0.y, v0.z,
                              v1.x, v1.y, v1.z));
    // A fuzzy test, because the product of two rounded halves may miss 1.0 by the last bit.
    if (qFuzzyCompare(v1.y, 1.0))
        logLine(QStringLiteral("checkQuaternionInfo: 向量逆时针旋转 + 主动旋转模式"));
    else
        logLine(QStringLiteral("checkQuaternionInfo: 向量顺时针旋转 + 被动旋转模式"));

    // Two successive quarter turns against the turn by each product, to see which order the product applies.
    struct Way {
        const char *name;
        Vec vector;
        Vec axis1;
        // In each way axis2 equals the starting vector, so a q2 turn applied first leaves the
        // vector where it is. That makes the two product orders give different, easily told
        // results.
        Vec axis2;
    };
    const Way ways[3] = {
        {"方式1", Vec(1.0, 0.0, 0.0), Vec(0.0, 0.0, 1.0), Vec(1.0, 0.0, 0.0)},
        {"方式2", Vec(0.0, 1.0, 0.0), Vec(1.0, 0.0, 0.0), Vec(0.0, 1.0, 0.0)},
        {"方式3", Vec(0.0, 0.0, 1.0), Vec(0.0, 1.0, 0.0), Vec(0.0, 0.0, 1.0)},
    };
    for (int i = 0; i < 3; ++i) {
        const Way &way = ways[i];
        // The names are UTF-8 bytes and have to be decoded as such for the log.
        const QString prefix = QStringLiteral("checkQuaternionInfo: ") + QString::fromUtf8(way.name);
        const Quaternion q1(way.axis1, quarter);
        const Quaternion q2(way.axis2, quarter);
        const Vec first = q1.rotate(way.vector);
        // Turns the result of the first turn, not the original vector. In the first way x goes to
        // y, then y goes to z.
        const Vec second = q2.rotate(first);
        logLine(prefix + QStringLiteral(" 原始向量 ... ") + vecText(way.vector));
        logLine(prefix + QStringLiteral(" 第一次旋转后 ... ") + vecText(first));
        logLine(prefix + QStringLiteral(" 第二次旋转后 ... ") + vecText(second));
        logLine(prefix + QStringLiteral(" 叉乘前原始向量 ... ") + vecText(way.vector));
        // The right-hand factor acts first. In the first way q1 * q2 leaves x alone and then takes
        // it to y, while q2 * q1 ends at z, matching the two successive turns.
        logLine(prefix + QStringLiteral(" q1 * q2旋转后 ... ") + vecText((q1 * q2).rotate(way.vector)));
        logLine(prefix + QStringLiteral(" q2 * q1旋转后 ... ") + vecText((q2 * q1).rotate(way.vector)));
        if (i == 2) {
            // The same two turns with the axis formula, for comparison with the quaternion route.
            const QVector3D m1 = rotateAroundAxis(way.vector.x, way.vector.y, way.vector.z, 0.0, 0.0, 0.0, way.axis1.x,
                                                  way.axis1.y, way.axis1.z, quarter);
            // QVector3D stores floats, so the first result is cut to single precision before the
            // second turn; compare it with the quaternion route at about six digits.
            const QVector3D m2 =
                rotateAroundAxis(m1.x(), m1.y(), m1.z(), 0.0, 0.0, 0.0, way.axis2.x, way.axis2.y, way.axis2.z, quarter);
            logLine(prefix + QStringLiteral(" 手动计算 ... ") + vecText(Vec(m2.x(), m2.y(), m2.z())));
            logLine(prefix + QStringLiteral(" 反转前原始向量 ... ") + vecText(way.vector));
            // The inverse undoes the factors from the left. For z this gives (0, 1, 0) with q1 *
            // q2 and (-1, 0, 0) with q2 * q1.
            logLine(prefix + QStringLiteral(" q1 * q2反向旋转后 ... ") + vecText((q1 * q2).inverseRotate(way.vector)));
            logLine(prefix + QStringLiteral(" q2 * q1反向旋转后 ... ") + vecText((q2 * q1).inverseRotate(way.vector)));
        }
    }
}

// Prints a fixed worked example and computes nothing. The second triple has length about 1.0131,
// so the dip is acos(0.235961 / 1.0131) = 76.53, and the direction is 360 - atan(0.587372 /
// 0.791004) = 323.40.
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
    // The quaternion method of this pair ignores the high point's angle and keeps the sign of the
    // depth difference, unlike the pair by points.
    runPickCases(&MiscUtils::calTrueAngleByTrace, &MiscUtils::calTrueAngleByTraceQuaternion);
}
