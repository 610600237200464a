#include "numeric/miscutils_numeric.h"

#include <algorithm>
#include <cmath>

QString MiscUtils::depthText(double metres, int decimals)
{
    if (!std::isfinite(metres))
        return QString::number(metres);
    decimals = qBound(0, decimals, 6);
    const double scale = std::pow(10.0, decimals);
    // A float keeps about seven digits: what lies within a few of its steps below a half is that half.
    const double hair = std::max(1e-9, std::abs(metres) * 2e-7) * scale;
    const double scaled = std::abs(metres) * scale;
    const double whole = std::floor(scaled + 0.5 + hair);
    const double value = whole == 0.0 ? 0.0 : std::copysign(whole / scale, metres);
    return QString::number(value, 'f', decimals);
}
