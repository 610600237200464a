// The vertical depth of a point of the hole wall, for elevations: an inclined hole reaches a measured depth
// along its axis well above the same depth straight down, and a hole drilled upward rises above its collar.
#include "datafiles/miscutils.h"

#include <QRegularExpression>

#include <cmath>

#include "datafiles/rockdescinfo.h"
#include "numeric/miscutils_numeric.h"

namespace
{
constexpr double kDegToRad = 0.017453292519943295;

// The fall of a unit of hole length, as the trajectory takes it: the stations' pitch is above the horizontal,
// so a hole going down falls and one drilled upward rises (a negative fall).
double fallShare(float pitch)
{
    const double share = std::sin(HoleDirection::inclinationOfPitch(double(pitch)) * kDegToRad);
    return std::isfinite(share) ? share : 1.0;
}
} // namespace

double MiscUtils::getVerticalDepth(const QList<QSharedPointer<TrackPointInfo>> &stations, double depth)
{
    double vertical = 0.0;
    double last = 0.0;
    float pitch = -90.0f;
    bool any = false;
    for (const QSharedPointer<TrackPointInfo> &station : stations) {
        if (!station || !std::isfinite(station->fDepth) || station->fDepth < last)
            continue;
        any = true;
        pitch = station->fPitch;
        const double end = qMin(double(station->fDepth), depth);
        if (end > last)
            vertical += fallShare(pitch) * (end - last);
        if (depth <= station->fDepth)
            return vertical;
        last = station->fDepth;
    }
    if (!any)
        return depth;
    return vertical + fallShare(pitch) * (depth - last);
}

double MiscUtils::getElevation(double mouthElevation, const QList<QSharedPointer<TrackPointInfo>> &stations,
                               double depth)
{
    return mouthElevation - getVerticalDepth(stations, depth);
}

QString MiscUtils::markDescriptionWithElevations(const RockDescInfo &mark, double mouthElevation,
                                                 const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    // The summary a pick writes; H is the second point's depth less the first's, so its sign tells which of the
    // two numbers stands for the deeper end.
    static const QRegularExpression summary(
        QStringLiteral("DR: (-?\\d+(?:\\.(\\d+))?) -- (-?\\d+(?:\\.(\\d+))?)m, H: (-?)(\\d+(?:\\.\\d+)?)cm"));
    const QRegularExpressionMatch m = summary.match(mark.rock_desc);
    if (!m.hasMatch())
        return mark.rock_desc;
    const double first = m.captured(1).toDouble();
    const double second = m.captured(3).toDouble();
    const int firstDecimals = m.capturedLength(2);
    const int secondDecimals = m.capturedLength(4);
    // Within the rounding of the text's own decimals (and a little more for values kept in single precision).
    const auto shows = [](double value, double shown, int decimals) {
        return std::fabs(value - shown) <= 0.5 * std::pow(10.0, -decimals) + 1e-4;
    };
    if ((shows(mark.start_depth, first, firstDecimals) && shows(mark.stop_depth, second, secondDecimals)) ||
        (shows(mark.stop_depth, first, firstDecimals) && shows(mark.start_depth, second, secondDecimals)))
        return mark.rock_desc;
    const bool reversed = !m.captured(5).isEmpty() && m.captured(6).toDouble() > 0.0;
    const bool level = m.captured(6).toDouble() == 0.0;
    const bool elevations = reversed ? shows(mark.abs_height, first, firstDecimals)
                                     : shows(mark.abs_height, second, secondDecimals) ||
                                           (level && shows(mark.abs_height, first, firstDecimals));
    if (!elevations)
        return mark.rock_desc;
    const double firstDepth = reversed ? mark.stop_depth : mark.start_depth;
    const double secondDepth = reversed ? mark.start_depth : mark.stop_depth;
    QString text = mark.rock_desc;
    // The later number first, so that the earlier one's place still holds.
    text.replace(m.capturedStart(3), m.capturedLength(3),
                 MiscUtils::depthText(getElevation(mouthElevation, stations, secondDepth), secondDecimals));
    text.replace(m.capturedStart(1), m.capturedLength(1),
                 MiscUtils::depthText(getElevation(mouthElevation, stations, firstDepth), firstDecimals));
    return text;
}
