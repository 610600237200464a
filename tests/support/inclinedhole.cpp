#include "inclinedhole.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

double dot(const InclinedHole::Vec &a, const InclinedHole::Vec &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double wrapDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0)
        d += 360.0;
    return d;
}
} // namespace

InclinedHole::InclinedHole(double azimuth, double inclination, double diameterMm)
    : m_azimuth(azimuth), m_inclination(inclination), m_radius(diameterMm / 2000.0)
{
}

InclinedHole::Vec InclinedHole::axis() const
{
    const double a = rad(m_azimuth);
    const double i = rad(m_inclination);
    return {std::cos(i) * std::sin(a), std::cos(i) * std::cos(a), -std::sin(i)};
}

InclinedHole::Vec InclinedHole::lowSide() const
{
    // Perpendicular to the axis in its vertical plane, pointing down.
    const double a = rad(m_azimuth);
    const double i = rad(m_inclination);
    return {-std::sin(i) * std::sin(a), -std::sin(i) * std::cos(a), -std::cos(i)};
}

InclinedHole::Vec InclinedHole::leftSide() const
{
    const double a = rad(m_azimuth);
    return {-std::cos(a), std::sin(a), 0.0};
}

InclinedHole::Trace InclinedHole::traceOf(double dipDirection, double dip, double depth) const
{
    // Upward normal of the plane.
    const Vec n{std::sin(rad(dip)) * std::sin(rad(dipDirection)), std::sin(rad(dip)) * std::cos(rad(dipDirection)),
                std::cos(rad(dip))};
    // A wall point at angle p and depth s: s * axis + r * (low * cos p + left * sin p). On the plane through the
    // axis point at depth d: (s - d) * n.axis + r * (b cos p + a sin p) = 0, so s = d - r (a sin p + b cos p) / c.
    const double a = dot(n, leftSide());
    const double b = dot(n, lowSide());
    const double c = dot(n, axis());
    const double extreme = std::atan2(a, b); // where a sin p + b cos p is largest
    const double reach = m_radius * std::sqrt(a * a + b * b) / std::fabs(c);
    // With c > 0 the largest term gives the shallowest point.
    const double shallowAngle = c > 0.0 ? extreme : extreme + kPi;
    Trace t;
    t.topDepth = depth - reach;
    t.bottomDepth = depth + reach;
    t.topAngle = wrapDegrees(shallowAngle * 180.0 / kPi);
    t.bottomAngle = wrapDegrees(t.topAngle + 180.0);
    return t;
}

double InclinedHole::compassColumn(double wallAngle) const
{
    const bool up = axis().z > 0.0;
    const double a = rad(m_azimuth);
    const double p = rad(wallAngle);
    const double toward = up ? 1.0 : -1.0;
    const Vec left = leftSide();
    const double x = std::cos(p) * toward * std::sin(a) + std::sin(p) * left.x;
    const double y = std::cos(p) * toward * std::cos(a) + std::sin(p) * left.y;
    const double azimuth = std::atan2(x, y) * 180.0 / kPi;
    return wrapDegrees(up ? -azimuth : azimuth) + 0.0;
}

double InclinedHole::verticalDepth(double depth) const
{
    return depth * std::sin(rad(m_inclination));
}

QList<QSharedPointer<TrackPointInfo>> InclinedHole::stations(int count) const
{
    QList<QSharedPointer<TrackPointInfo>> list;
    for (int k = 1; k <= count; ++k) {
        auto station = QSharedPointer<TrackPointInfo>::create();
        station->fDepth = float(k * 0.1);
        station->fPitch = float(-m_inclination); // the probe's pitch is above the horizontal
        station->fAzimuth = float(m_azimuth);
        list << station;
    }
    return list;
}

QVector<QsiRow> InclinedHole::surveyRows(int width, int rowCount, int encoderStep) const
{
    // The reader negates the tail's inclination and turns its azimuth by 180 degrees.
    const qint16 inclination = qint16(std::lround(m_inclination * 10.0));
    const qint16 azimuth = qint16(std::lround(wrapDegrees(m_azimuth - 180.0) * 10.0));
    QVector<QsiRow> rows;
    rows.reserve(rowCount);
    for (int n = 0; n < rowCount; ++n)
        rows << ProbeFileWriter::row(width, n * encoderStep, inclination, 0, azimuth);
    return rows;
}

double InclinedHole::deviationFromVertical(double depth) const
{
    const double across = depth * std::cos(rad(m_inclination));
    const double along = depth - verticalDepth(depth);
    return std::sqrt(across * across + along * along);
}
