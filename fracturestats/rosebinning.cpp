/*
 * Sorts angles in degrees, counts them into sectors with a mean for each, and derives the rose's
 * scale from the largest count. binDipDirections and binStrikes both end in bin, the strikes after
 * toStrike has folded them. An empty list still returns 36 zero counts and means.
 */
#include "fracturestats/rosebinning.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>

int RoseBinning::sectorOf(double value)
{
    // Anything this far out lies outside the circle anyway; the bound keeps the integer conversion defined.
    if (!std::isfinite(value) || value < -1.0e6 || value > 1.0e6)
        return -1;
    const double v = normalised(value);
    // 47.25 gives 4725 / 1000 = 4, while -10 gives -1000 / 1000 = -1 and is rejected.
    const int k = int(std::floor(100.0 * v)) / (100 * kSectorAngle);
    return (k < 0 || k >= kSectorCount) ? -1 : k;
}

double RoseBinning::normalised(double value)
{
    return value == 360.0 ? 0.0 : value;
}

// A dip direction of 30 becomes 120 and folds to 300; 120 becomes 210 and folds to 30. Both 0 and
// 180 end at 270.
double RoseBinning::toStrike(double dipDirection)
{
    long double s = static_cast<long double>(dipDirection) + 90.0L;
    if (s >= 360.0L)
        s -= 360.0L;
    if (s >= 90.0L && s < 180.0L)
        s += 180.0L;
    else if (s >= 180.0L && s < 270.0L)
        s -= 180.0L;
    return static_cast<double>(s);
}

void RoseBinning::fiveStepScale(int largestCount, int *outerValue, int *ringStep)
{
    // Rounds up: a largest count of 12 gives a step of 3 and an outer value of 15.
    const int step = largestCount > 0 ? (largestCount + 4) / 5 : 0;
    *outerValue = 5 * step;
    *ringStep = step;
}

RoseBinning::Result RoseBinning::bin(QVector<double> values, const char *logText)
{
    Result result;
    // Values that are not numbers go last, so the sort stays well defined and they are logged as skipped.
    std::sort(values.begin(), values.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    QVector<int> counts(kSectorCount, 0);
    QVector<double> sums(kSectorCount, 0.0);
    for (int j = 0; j < values.size(); ++j) {
        const int k = sectorOf(values[j]);
        if (k < 0) {
            qDebug(logText, j);
            result.skipped.append(j);
            continue;
        }
        counts[k] += 1;
        // A raw 360 would pull the mean of sector 0 far off: 360 and 4 average to 2 here, not 182.
        sums[k] += normalised(values[j]);
    }
    int largest = 0;
    result.counts.reserve(kSectorCount);
    result.means.reserve(kSectorCount);
    for (int k = 0; k < kSectorCount; ++k) {
        result.counts.append(counts[k]);
        result.means.append(counts[k] > 0 ? sums[k] / counts[k] : 0.0);
        largest = std::max(largest, counts[k]);
    }
    fiveStepScale(largest, &result.outerValue, &result.ringStep);
    return result;
}

RoseBinning::Result RoseBinning::binDipDirections(const QVector<double> &dipDirections)
{
    return bin(dipDirections, "倾向玫瑰图检测到错误的数据 ... %d\r\n");
}

RoseBinning::Result RoseBinning::binStrikes(const QVector<double> &dipDirections)
{
    QVector<double> strikes;
    strikes.reserve(dipDirections.size());
    for (double x : dipDirections)
        strikes.append(toStrike(x));
    return bin(strikes, "走向玫瑰图检测到错误的数据 ... %d\r\n");
}
