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
    // 0 and text that is not a number would store an entry that counts as no segment at all.
    if (!ok || !std::isfinite(value) || !(value > 0.0))
        return false;
    if (mm)
        *mm = value;
    return true;
}

bool HoleDiameterSegments::parseStartDepth(const QString &text, double *depth)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    if (depth)
        *depth = value;
    return true;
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
