// Marks against a depth range: what a report of that range counts, and what an import says lies off the survey.
#include "datafiles/miscutils.h"

#include <cmath>

#include "datafiles/surveydepthrange.h"

// Compares two closed intervals whose ends may come in either order: with a slack under 5, a mark
// from 25 to 18 against 10 to 20 is Across.
MiscUtils::MarkDepthFit MiscUtils::markDepthFit(const RockDescInfo &mark, double from, double to)
{
    if (!std::isfinite(mark.start_depth) || !std::isfinite(mark.stop_depth))
        return MarkDepthFit::Outside;
    // The mark is tested first, so one without finite depths stays Outside even when the range has
    // no finite ends.
    if (!std::isfinite(from) || !std::isfinite(to))
        return MarkDepthFit::Inside;
    const double slack = SurveyDepthRange::kSameDepthM;
    const double top = qMin(from, to) - slack;
    const double bottom = qMax(from, to) + slack;
    const double markTop = qMin(mark.start_depth, mark.stop_depth);
    const double markBottom = qMax(mark.start_depth, mark.stop_depth);
    if (markBottom < top || markTop > bottom)
        return MarkDepthFit::Outside;
    if (markTop < top || markBottom > bottom)
        return MarkDepthFit::Across;
    return MarkDepthFit::Inside;
}

// Marks that are Across are kept along with those Inside, null entries are dropped, and the result
// shares the mark objects in their given order.
QList<QSharedPointer<RockDescInfo>> MiscUtils::marksReachingRange(const QList<QSharedPointer<RockDescInfo>> &marks,
                                                                  double from, double to)
{
    QList<QSharedPointer<RockDescInfo>> kept;
    for (const QSharedPointer<RockDescInfo> &mark : marks)
        if (mark && markDepthFit(*mark, from, to) != MarkDepthFit::Outside)
            kept.append(mark);
    return kept;
}
