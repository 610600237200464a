#include "imageview/cylindergeometry.h"

#include <QQuaternion>

#include <algorithm>
#include <cmath>

#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

double CylinderGeometry::depthToY(double depth, double top, double span)
{
    if (!(span > 0))
        return 1.0;
    return 1.0 - 2.0 * (depth - top) / span;
}

float CylinderGeometry::realRadius(int holeDiameterMm, double span)
{
    if (!(span > 0))
        return 0.3f;
    return float(holeDiameterMm / 1000.0 / span);
}

int CylinderGeometry::labelStepCm(double rangeCm, int maxIntervals)
{
    // A range that is not a number gets the finest step; one beyond any hole the coarsest.
    if (!(rangeCm >= 0.0))
        return 10;
    const double limit = 1e9;
    const double step = std::min((std::floor(rangeCm / 200.0) + 1.0) * 10.0, limit);
    // Thinned to a multiple, so that the labels left stand on the step's own depths.
    const double times = std::floor(rangeCm / (step * std::max(1, maxIntervals))) + 1.0;
    return int(std::min(step * times, limit));
}

QVector<CylinderGeometry::RulerLabel> CylinderGeometry::rulerLabels(double top, double bottom, double span,
                                                                    int maxIntervals, double minGap)
{
    QVector<RulerLabel> labels;
    if (!(span > 0))
        return labels;
    const float t100 = float(100.0 * top);
    const float b100 = float(100.0 * bottom);
    const double range = double(b100) - double(t100);
    const double ratio = (bottom - top) / span;
    const double topY = 1.05;
    const double bottomY = (1.0 - 2.0 * ratio) - 0.05;
    labels.append({topY, t100 / 100.0, false});
    if (range > 0) {
        const int step = labelStepCm(range, maxIntervals);
        // Only the multiples of the step: a long section has few of them among many centimetres.
        const qint64 first = qint64(std::floor(double(t100) / step)) * step + step;
        for (qint64 c = first; c <= qint64(std::trunc(b100)); c += step) {
            if (!(double(c) > double(t100)))
                continue;
            // A tick on the section's end is the bottom label's own place: one label there, not two.
            if (std::fabs(double(c) - double(b100)) < 0.5)
                continue;
            const double y = 1.0 - 2.0 * (double(c) - double(t100)) * ratio / range;
            if (topY - y < minGap - 1e-9 || y - bottomY < minGap - 1e-9)
                continue;
            labels.append({y, double(c) / 100.0, true});
        }
    }
    labels.append({bottomY, b100 / 100.0, false});
    return labels;
}

QString CylinderGeometry::rulerText(double depth, bool absElevation, double elevation)
{
    if (absElevation)
        return QStringLiteral("%1m(%2m)").arg(MiscUtils::depthText(elevation), MiscUtils::depthText(depth));
    return MiscUtils::depthText(depth) + QLatin1Char('m');
}

bool CylinderGeometry::markAzimuth(const QString &coordPos, int width, double dipDirection, double *azimuth)
{
    const QVector<QPoint> points = MiscUtils::parseCoordPos(coordPos);
    double az = 0.0;
    if (points.size() >= 2) {
        // The second point is the bottom of the traced sine: the plane dips towards it.
        if (width < 2)
            return false;
        const int column = qBound(0, points.at(1).x(), width - 1);
        az = column * 360.0 / (width - 1);
    } else if (dipDirection >= 0.0 && dipDirection <= 360.0) {
        az = dipDirection;
    } else {
        return false;
    }
    if (azimuth)
        *azimuth = az;
    return true;
}

namespace
{

QVector<QVector3D> plane(double az, double y1, double y2, double r, bool tilted)
{
    const double theta = std::atan(std::fabs(y2 - y1) / (2.0 * r));
    const double ym = tilted ? (y1 + y2) / 2.0 : y2;
    const double hx = r / std::cos(theta) + r / 1.5;
    const double hz = r + r / 1.5;
    const QQuaternion qz = QQuaternion::fromAxisAndAngle(0, 0, 1, float(tilted ? theta * 180.0 / M_PI : 0.0));
    const QQuaternion qy = QQuaternion::fromAxisAndAngle(0, 1, 0, float(270.0 - az));
    const QQuaternion q = qy * qz; // about z first, then about y
    const QVector3D corners[4] = {QVector3D(float(-hx), 0, float(-hz)), QVector3D(float(hx), 0, float(-hz)),
                                  QVector3D(float(hx), 0, float(hz)), QVector3D(float(-hx), 0, float(hz))};
    QVector<QVector3D> out;
    for (const QVector3D &c : corners)
        out.append(q.rotatedVector(c) + QVector3D(0, float(ym), 0));
    return out;
}

} // namespace

QVector<QVector3D> CylinderGeometry::tiltedPlane(double az, double y1, double y2, double r)
{
    return plane(az, y1, y2, r, true);
}

QVector<QVector3D> CylinderGeometry::sectionPlane(double az, double y1, double y2, double r)
{
    return plane(az, y1, y2, r, false);
}
