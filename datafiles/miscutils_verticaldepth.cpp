// The vertical depth of a point of the hole wall, for elevations: an inclined hole reaches a measured depth
// along its axis well above the same depth straight down.
#include "datafiles/miscutils.h"

#include <cmath>

namespace
{
constexpr double kDegToRad = 0.017453292519943295;

// The vertical share of a unit of hole length; the size only, since the hole goes down whatever sign the
// probe gave its inclination.
double verticalShare(float inclination)
{
    const double share = std::fabs(std::sin(double(inclination) * kDegToRad));
    return std::isfinite(share) ? share : 1.0;
}
} // namespace

double MiscUtils::getVerticalDepth(const QList<QSharedPointer<TrackPointInfo>> &stations, double depth)
{
    double vertical = 0.0;
    double last = 0.0;
    float inclination = 90.0f;
    bool any = false;
    for (const QSharedPointer<TrackPointInfo> &station : stations) {
        if (!station || !std::isfinite(station->fDepth) || station->fDepth < last)
            continue;
        any = true;
        inclination = station->fPitch;
        const double end = qMin(double(station->fDepth), depth);
        if (end > last)
            vertical += verticalShare(inclination) * (end - last);
        if (depth <= station->fDepth)
            return vertical;
        last = station->fDepth;
    }
    if (!any)
        return depth;
    return vertical + verticalShare(inclination) * (depth - last);
}

double MiscUtils::getElevation(double mouthElevation, const QList<QSharedPointer<TrackPointInfo>> &stations,
                               double depth)
{
    return mouthElevation - getVerticalDepth(stations, depth);
}
