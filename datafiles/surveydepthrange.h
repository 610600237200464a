#pragma once

#include <cmath>
#include <limits>

// The depths (m) a survey's rows span. They usually begin at the header's start depth (the counts begin at 0), but
// a survey added with its recorded depths kept has counts that begin far from 0: its first row lies well below the
// header's start, and a range taken from the header would show, offer or print depths that hold no row. A survey
// whose rows begin at the header's start keeps the values its header gives, to the last bit.
struct SurveyDepthRange {
    // Not known until set (no file open): no range to use over the header's.
    double start = std::numeric_limits<double>::quiet_NaN();
    double stop = std::numeric_limits<double>::quiet_NaN();
    // Rounding of one depth (float against double, centimetres against counts) stays well inside half a millimetre;
    // the rows of any survey lie further apart than that only where they lie elsewhere.
    static constexpr double kSameDepthM = 0.0005;
    static bool sameDepth(double a, double b) { return std::fabs(a - b) <= kSameDepthM; }

    // Whether the rows begin at the header's start depth (m), so that the header's ranges hold.
    bool beginsAt(double headerStart) const { return sameDepth(start, headerStart); }
    bool isValid() const { return std::isfinite(start) && std::isfinite(stop) && stop >= start; }
};
