#include "datafiles/holediametersegments.h"

#include <QMap>

#include <algorithm>

#include "datafiles/headerfieldaccess.h"
#include "numeric/miscutils_numeric.h"

#include <cmath>

QVector<HoleDiameterSegments::Segment> HoleDiameterSegments::validSegments(const FileHeader &header)
{
    QVector<Segment> out;
    for (int i = 0; i < kMaxSegments; ++i) {
        const float depth = HeaderFieldAccess::segDepth(header, i);
        const float diameter = HeaderFieldAccess::segDiameter(header, i);
        if (isValid(depth, diameter))
            out.append({depth, diameter});
    }
    return out;
}

int HoleDiameterSegments::diameterMmAt(const FileHeader &header, double depth)
{
    const Segment *at = nullptr;
    const QVector<Segment> segments = validSegments(header);
    for (const Segment &s : segments) {
        if (s.depth <= float(depth) && (!at || s.depth >= at->depth))
            at = &s;
    }
    if (!at)
        return header.headerExt.nHoleDiameter;
    const double mm = std::floor(double(at->diameter) * 1000.0 + 0.5);
    return std::isfinite(mm) && mm < 1e9 ? int(mm) : header.headerExt.nHoleDiameter;
}

QString HoleDiameterSegments::depthText(float depth)
{
    return MiscUtils::depthText(double(depth), 3);
}

bool HoleDiameterSegments::parseDiameterMm(const QString &text, double *mm)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Stored in whole millimetres: 0.4 would be stored as 0, an entry that counts as no segment at all, and a
    // value the hole-diameter field cannot hold would be no diameter the views can draw.
    const double whole = MiscUtils::depthText(value, 0).toDouble();
    if (!(whole >= 1.0 && whole <= kMaxDiameterMm))
        return false;
    if (mm)
        *mm = whole;
    return true;
}

bool HoleDiameterSegments::parseStartDepth(const QString &text, double *depth)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Stored to the millimetre: a depth at or above -100 m would be stored as an empty entry and dropped unsaid.
    const double stored = MiscUtils::depthText(value, 3).toDouble();
    if (!(stored >= kMinStartDepth && stored <= kMaxStartDepth))
        return false;
    if (depth)
        *depth = stored;
    return true;
}

QString HoleDiameterSegments::startDepthRefusal()
{
    return QStringLiteral("检测到非法的初始深度输入值，请重新输入！\n起始深度须为 %1 ~ %2 米之间的数值。")
        .arg(MiscUtils::depthText(kMinStartDepth, 3), MiscUtils::depthText(kMaxStartDepth, 0));
}

QString HoleDiameterSegments::diameterRefusal()
{
    return QStringLiteral("检测到非法的孔径输入值，请重新输入！\n孔径须为 1 ~ %1 毫米之间的数值（按整毫米保存）。")
        .arg(kMaxDiameterMm);
}

bool HoleDiameterSegments::writeSegments(FileHeader &header, const QVector<Segment> &rows)
{
    const QVector<Segment> stored = validSegments(header);
    for (int i = 0; i < stored.size(); ++i)
        qDebug("原始的有效值为 i, depth, d ... %d, %f, %f", i, double(stored.at(i).depth),
               double(stored.at(i).diameter));

    QMap<float, float> byDepth; // ascending depth; a later row replaces an earlier one
    for (const Segment &s : rows)
        byDepth.insert(s.depth, s.diameter);
    QVector<Segment> wanted;
    for (auto it = byDepth.constBegin(); it != byDepth.constEnd(); ++it)
        wanted.append({it.key(), it.value()});

    QVector<Segment> storedSorted = stored;
    std::stable_sort(storedSorted.begin(), storedSorted.end(),
                     [](const Segment &a, const Segment &b) { return a.depth < b.depth; });
    // Whole pairs are compared: a changed diameter at an unchanged depth is a change too.
    if (wanted == storedSorted)
        return false;

    header.blChanged = 1;
    for (int i = 0; i < kMaxSegments; ++i)
        HeaderFieldAccess::setSegment(header, i, kEmpty, kEmpty);
    for (int i = 0; i < wanted.size() && i < kMaxSegments; ++i) {
        HeaderFieldAccess::setSegment(header, i, wanted.at(i).depth, wanted.at(i).diameter);
        if (isValid(wanted.at(i).depth, wanted.at(i).diameter))
            qDebug("变换后的有效值为 i, depth, d ... %d, %f, %f", i, double(wanted.at(i).depth),
                   double(wanted.at(i).diameter));
    }
    return true;
}
