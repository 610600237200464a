#include "print/reportdepthrange.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "datafiles/surveydepthrange.h"

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportDepthRange", text);
}

QString metres(double depth)
{
    return QString::number(depth, 'f', 2);
}

} // namespace

ReportDepthRange::Fit ReportDepthRange::fit(double start, double stop, double first, double last, double *cutStart,
                                            double *cutStop)
{
    if (cutStart)
        *cutStart = start;
    if (cutStop)
        *cutStop = stop;
    // What the outputs already refuse or say themselves ("预览页数为零！"): nothing to weigh against the rows.
    if (!std::isfinite(start) || !std::isfinite(stop) || !(stop > start) || !std::isfinite(first) ||
        !std::isfinite(last) || last < first)
        return Inside;
    const double low = std::max(start, first);
    const double high = std::min(stop, last);
    if (high - low <= SurveyDepthRange::kSameDepthM)
        return Empty;
    // A range typed to the centimetre (10 .. 12 m of rows that end at 11.998 m) reaches no page beyond them.
    const bool above = start <= first - kReachM;
    const bool below = stop >= last + kReachM;
    if (!above && !below)
        return Inside;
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
