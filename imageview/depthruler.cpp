/*
 * Turns a depth range in metres into tick and label positions in widget pixels, and formats the
 * label texts. compute works in centimetres, takes its step from labelInterval and spaces the
 * ticks linearly over the image height; an unusable range leaves just the two end positions.
 */
#include "imageview/depthruler.h"

#include "numeric/miscutils_numeric.h"

#include <cmath>

int DepthRuler::labelInterval(float t, float b)
{
    const float span = b - t;
    // Checked before the cast, since converting a float outside int's range is undefined.
    if (!std::isfinite(span) || span > 2.0e9f || span < -2.0e9f)
        return 10;
    // The 1 taken off keeps a span of 200 at 10 cm; 201 gives 20.
    return (static_cast<int>(span) - 1) / 200 * 10 + 10;
}

DepthRuler::Layout DepthRuler::compute(float topDepth, float bottomDepth, double imageTop, double imageHeight,
                                       double fontHeight)
{
    Layout layout;
    const float t = 100.0f * topDepth;
    const float b = 100.0f * bottomDepth;
    layout.positions.append(imageTop);
    const bool usable = std::isfinite(t) && std::isfinite(b) && b > t && std::fabs(t) < 2.0e9f && std::fabs(b) < 2.0e9f;
    if (usable) {
        const int s = labelInterval(t, b);
        layout.interval = s;
        // Every whole centimetre after the top that is a multiple of the interval, up to the bottom.
        int first = static_cast<int>(t + 1.0f);
        const int last = static_cast<int>(b);
        // Adding s keeps the remainder non-negative for depths below zero. With t = 1234 and s =
        // 20, first is 1235, r is 15 and the first tick 1240.
        const int r = ((first % s) + s) % s;
        if (r != 0)
            first += s - r;
        for (qint64 i = first; i <= last; i += s) {
            const double y = imageTop + (double(i) - double(t)) * imageHeight / (double(b) - double(t));
            layout.ticks.append({int(i), y});
            layout.positions.append(y);
        }
    }
    const double bottom = imageTop + imageHeight;
    const double room = fontHeight / 2.0 + 5.0;
    // Without a tick in between, the top label is measured against the bottom.
    const double nextAfterTop = layout.ticks.isEmpty() ? bottom : layout.ticks.first().y;
    layout.topLabel = nextAfterTop - imageTop >= room;
    // Must run before bottom is appended, or the gap would be 0.
    layout.bottomLabel = bottom - layout.positions.last() >= room;
    layout.positions.append(bottom);
    return layout;
}

QString DepthRuler::labelText(double depth, bool showElevation, double elevation)
{
    if (showElevation)
        return QStringLiteral("%1m\n(%2m)").arg(MiscUtils::depthText(elevation), MiscUtils::depthText(depth));
    return MiscUtils::depthText(depth) + QLatin1Char('m');
}
