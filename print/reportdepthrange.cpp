/*
 * Judges a print depth range against the depths of the image rows and words the message for a
 * range that is refused or cut. fit() first asks length() whether the range has any extent, then
 * weighs it against the rows; sections() works without rows, from the range and the section length
 * alone. Depths are metres throughout, and only sections() counts in whole millimetres. The class
 * keeps no state, so a caller passes the same start and stop to the check and to the matching
 * text.
 */
#include "print/reportdepthrange.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

#include "datafiles/surveydepthrange.h"
#include "numeric/miscutils_numeric.h"

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportDepthRange", text);
}

QString metres(double depth)
{
    return MiscUtils::depthText(depth);
}

// To the centimetre, or to the millimetre where the centimetre would hide what is meant (a last section of
// 11.00 ~ 11.001 m).
QString metresExact(double depth)
{
    // Three decimals are formatted first and their last digit decides: 11.001 keeps them, while
    // 11.000 ends in 0 and falls back to the shorter text of metres().
    const QString millimetres = MiscUtils::depthText(depth, 3);
    return millimetres.endsWith(QLatin1Char('0')) ? metres(depth) : millimetres;
}

} // namespace

ReportDepthRange::Fit ReportDepthRange::fit(double start, double stop, double first, double last, double *cutStart,
                                            double *cutStop)
{
    // Preset to the uncut range, so every return other than Cut leaves the caller with the start
    // and stop it passed in.
    if (cutStart)
        *cutStart = start;
    if (cutStop)
        *cutStop = stop;
    if (length(start, stop) == NoLength)
        return NoLength;
    // What the outputs say themselves: nothing to weigh against the rows.
    if (!std::isfinite(start) || !std::isfinite(stop) || !std::isfinite(first) || !std::isfinite(last) || last < first)
        return Inside;
    // The overlap of range and rows. For 20 ~ 30 m against rows of 0 ~ 15 m, low is 20 and high is
    // 15; the negative length falls under the same test as a tiny overlap.
    const double low = std::max(start, first);
    const double high = std::min(stop, last);
    if (high - low <= SurveyDepthRange::kSameDepthM)
        return Empty;
    // A range typed to the centimetre (10 .. 12 m of rows that end at 11.998 m) reaches no page beyond them.
    const bool above = start <= first - kReachM;
    // With rows ending at 11.998 m, the limit is 12.008 m: a stop of 12.00 stays Inside, a stop of
    // 12.01 is cut to 11.998.
    const bool below = stop >= last + kReachM;
    if (!above && !below)
        return Inside;
    // The ends are cut independently; an end that overshoots by less than kReachM keeps its typed
    // value even when the other end is cut.
    if (cutStart)
        *cutStart = above ? first : start;
    if (cutStop)
        *cutStop = below ? last : stop;
    return Cut;
}

QString ReportDepthRange::emptyText(double start, double stop, double first, double last)
{
    return tr("打印深度范围 %1 ~ %2 m 内没有图像数据，本文件的图像深度为 %3 ~ %4 m。\n"
              "请在“打印设置”中修改起始深度和结束深度。")
        .arg(metres(start), metres(stop), metres(first), metres(last));
}

QString ReportDepthRange::cutText(double start, double stop, double first, double last, double cutStart, double cutStop)
{
    return tr("打印深度范围 %1 ~ %2 m 超出本文件的图像深度 %3 ~ %4 m，只输出有图像数据的 %5 ~ %6 m。")
        .arg(metres(start), metres(stop), metres(first), metres(last), metres(cutStart), metres(cutStop));
}

ReportDepthRange::Fit ReportDepthRange::length(double start, double stop)
{
    if (!std::isfinite(start) || !std::isfinite(stop))
        return Inside;
    // Fewer than half a millimetre: no section, and a report of no picture would be saved as if it were one.
    return stop - start <= SurveyDepthRange::kSameDepthM ? NoLength : Inside;
}

QString ReportDepthRange::noLengthText(double start, double stop)
{
    // A reversal within the tolerance is told as zero length, so this text agrees with what
    // length() takes for equal depths.
    if (stop < start - SurveyDepthRange::kSameDepthM)
        return tr("打印深度范围 %1 ~ %2 m 的结束深度小于起始深度，没有可输出的图像。\n"
                  "请在“打印设置”中修改起始深度和结束深度。")
            .arg(metres(start), metres(stop));
    return tr("打印深度范围 %1 ~ %2 m 的长度为零，没有可输出的图像。\n"
              "请在“打印设置”中修改起始深度和结束深度。")
        .arg(metres(start), metres(stop));
}

int ReportDepthRange::sections(double start, double stop, double sectionLength, double *lastStart)
{
    // Preset for the returns of 0, where there is no last section.
    if (lastStart)
        *lastStart = start;
    const double depthMm = (stop - start) * 1000.0;
    const double sectionMm = sectionLength * 1000.0;
    // The caps keep large values within what qRound64 and the sum below can hold.
    if (!std::isfinite(depthMm) || !std::isfinite(sectionMm) || depthMm > 1e12 || sectionMm > 1e12)
        return 0;
    const qint64 d = qRound64(depthMm);
    const qint64 s = qRound64(sectionMm);
    if (d <= 0 || s < 1)
        return 0;
    // Division rounded up, so a remainder gets a section of its own: 10 ~ 12.5 m in sections of 1
    // m gives (2500 + 999) / 1000 = 3.
    const qint64 n = (d + s - 1) / s;
    if (n > std::numeric_limits<int>::max())
        return 0;
    // Steps by the rounded section length, the one the count used. In the example above the last
    // section starts at 10 + 2 * 1 = 12 m.
    if (lastStart)
        *lastStart = start + double(n - 1) * double(s) / 1000.0;
    return int(n);
}

QString ReportDepthRange::shortLastSectionText(double start, double stop, double lastStart, int rows)
{
    // %2 and %3 stand in the text more than once and arg() fills each occurrence. The row count
    // needs a call of its own, since the form with several arguments takes only strings.
    return tr("打印深度范围 %1 ~ %2 m 的最后一段 %3 ~ %2 m 只有 %4 行图像数据，不足以成图，不输出；"
              "只输出 %1 ~ %3 m。")
        .arg(metresExact(start), metresExact(stop), metresExact(lastStart))
        .arg(rows);
}

QString ReportDepthRange::tooFewRowsText(double start, double stop, int rows)
{
    return tr("打印深度范围 %1 ~ %2 m 内只有 %3 行图像数据，不足以成图。\n"
              "请在“打印设置”中修改起始深度和结束深度。")
        .arg(metresExact(start), metresExact(stop))
        .arg(rows);
}

QString ReportDepthRange::sectionsWithoutRowsText(double start, double stop, double from, double to, int count)
{
    return tr("打印深度范围 %1 ~ %2 m 中，%3 ~ %4 m 有 %5 段没有足够的图像数据（每段至少需要 3 行，图像深度在此间断），"
              "无法成图。\n请在“打印设置”中修改起始深度和结束深度，分别输出间断前后的深度。")
        .arg(metresExact(start), metresExact(stop), metresExact(from), metresExact(to))
        .arg(count);
}
