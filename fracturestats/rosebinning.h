#pragma once

#include <QVector>

// Counting of angles into the 36 sectors of 10 degrees behind the roses and the report's rose table,
// kept in one place so that the diagram and the table always agree.
class RoseBinning
{
public:
    struct Result {
        QVector<int> counts;   // per sector, sector 0 first; empty when nothing could be binned
        QVector<double> means; // mean angle of each sector, 0.0 for an empty sector
        QVector<int> skipped;  // positions in the sorted list of the values outside every sector
        int outerValue = 0;    // count the outer circle stands for (a multiple of 5), 0 when none counted
        int ringStep = 0;      // count between two scale labels, 0 when none counted
    };

    static constexpr int kSectorCount = 36;
    static constexpr int kSectorAngle = 10;

    // Sector of an angle: floor(100 v) / 1000 with the division truncating toward zero, so values from
    // just above -10 up to 0 land in sector 0. Exactly 360 is the same direction as 0 and gives sector 0.
    // -1 for anything outside 0..35 (and for values that are not finite).
    static int sectorOf(double value);
    // The angle that enters a sector's mean: 360 counts as 0, every other value as it is.
    static double normalised(double value);
    // Strike folded onto the northern half of the circle, from a dip direction (degrees).
    static double toStrike(double dipDirection);
    // The five-step scale: the outer value is the smallest multiple of 5 not below the largest count.
    static void fiveStepScale(int largestCount, int *outerValue, int *ringStep);
    // Sorts the values, counts them into sectors and sums their means. Each skipped value is logged with
    // logText (a format taking the value's position in the sorted list).
    static Result bin(QVector<double> values, const char *logText);
    // The dip-direction binning of the dip-direction rose.
    static Result binDipDirections(const QVector<double> &dipDirections);
    // The strike binning of the strike rose.
    static Result binStrikes(const QVector<double> &dipDirections);
};
