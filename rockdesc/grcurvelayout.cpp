/*
 * Computes scales, pixel positions and label texts from plain values, keeping no state between
 * calls. The ends from displayRanges() feed the tick functions and the curve points, while the top
 * and height from curveArea() feed rowOfIndex() and indexAtRow(), which must be given the same
 * start, count and area to match each other. For the mark column, the caller turns the line counts
 * of wrapText() into the heights that columnTops() stacks.
 */
#include "rockdesc/grcurvelayout.h"

#include <QFontMetrics>

#include <cmath>

int GrCurveLayout::nearest(double v)
{
    return int(std::lround(v));
}

int GrCurveLayout::roundTens(double v)
{
    const int t = int(std::trunc(v));
    // Integer division does the rounding: 101 gives 110 and -3 gives -10. The fraction is dropped
    // first, so 100.5 gives 100.
    return v > 0 ? (t + 9) / 10 * 10 : (t - 9) / 10 * 10;
}

GrCurveLayout::Ranges GrCurveLayout::displayRanges(double grMin, double grMax, double tempMin, double tempMax,
                                                   int grZoom, int tempZoom)
{
    Ranges r;
    double gMin = grMin;
    // Zoom moves only the upper end: 20 to 205 at zoom 2 reaches 390.
    double gMax = grMin + grZoom * (grMax - grMin);
    const double tMin = tempMin;
    const double tMax = tempMin + tempZoom * (tempMax - tempMin);
    if (gMin > 0)
        gMin = 0;
    if (gMax < 100)
        gMax = 100;
    r.grMin = roundTens(gMin);
    r.grMax = roundTens(gMax);
    // Positive values round up past the minimum, and the 10 brings the end back below it: 12 gives
    // 20, then 10.
    r.tempMin = roundTens(tMin) - 10;
    r.tempMax = roundTens(tMax);
    return r;
}

QRect GrCurveLayout::curveArea(const QRect &window, const QMargins &margins, double startDepth, double stopDepth,
                               double windowLength)
{
    const int top = window.top() + margins.top();
    const int h0 = window.bottom() - margins.bottom() - top + 1;
    const double span = stopDepth - startDepth;
    // A stored window length of 0 or less would divide by zero: the window's own span stands in for it.
    const double length = windowLength > 0 ? windowLength : span;
    // With 400 rows free, a span of 0.5 in a window length of 2 takes 100 rows.
    const int g = (span > 0 && length > 0) ? nearest(h0 * span / length) : 0;
    const int height = qMax(0, qMin(h0, g));
    const int left = window.left() + margins.left();
    const int right = window.right() - margins.right();
    // For height 0 the bottom lies one above the top, which QRect reports as a height of 0.
    return QRect(QPoint(left, top), QPoint(right, top + height - 1));
}

int GrCurveLayout::rowOfIndex(int index, int startIndex, int count, int y1, int height)
{
    if (count <= 0)
        return y1;
    return y1 + nearest(double(index - startIndex) * height / count);
}

int GrCurveLayout::indexAtRow(int y, int startIndex, int lastIndex, int count, int y1, int height)
{
    if (height <= 0)
        return startIndex;
    return qMin(lastIndex, startIndex + nearest(double(y - y1) * count / height));
}

QVector<GrCurveLayout::Tick> GrCurveLayout::gammaTicks(double min, double max)
{
    QVector<Tick> ticks;
    const int step = int(std::trunc((max - min) / 50));
    if (step <= 0)
        return ticks;
    const int major = 10 * step;
    // Both ends are left out because the caller labels them itself. Ticks are multiples of the
    // step, not offsets from min.
    for (int i = int(std::trunc(min + 1)); i < int(std::trunc(max)); ++i) {
        if (i % major == 0)
            ticks.append({i, true});
        else if (i % step == 0)
            ticks.append({i, false});
    }
    return ticks;
}

QVector<GrCurveLayout::Tick> GrCurveLayout::temperatureTicks(double min, double max)
{
    QVector<Tick> ticks;
    const int step = int(std::trunc((max - min) / 50));
    // A scale from -20 to 80 has step 2, so minor ticks fall on multiples of 4 and major ones on
    // multiples of 20.
    const int minor = step == 0 ? 2 : 2 * step;
    const int major = step == 0 ? 10 : 10 * step;
    if (minor <= 0)
        return ticks;
    for (int i = int(std::trunc(min + 1)); i < int(std::trunc(max)); ++i) {
        if (i % major == 0)
            ticks.append({i, true});
        else if (i % minor == 0)
            ticks.append({i, false});
    }
    return ticks;
}

QVector<GrCurveLayout::Tick> GrCurveLayout::depthTicks(double startCm, double stopCm)
{
    QVector<Tick> ticks;
    const double span = stopCm - startCm;
    if (!(span > 0))
        return ticks;
    // A span of 200 cm gives 199 / 100 + 1 = 2, which holds the number of ticks to about a
    // hundred.
    const int step = (int(std::trunc(span)) - 1) / 100 + 1;
    if (step <= 0)
        return ticks;
    const int major = 10 * step;
    for (qint64 i = qint64(std::trunc(startCm + 1)); i < qint64(std::trunc(stopCm)); ++i) {
        if (i % major == 0)
            ticks.append({int(i), true});
        else if (i % step == 0)
            ticks.append({int(i), false});
    }
    return ticks;
}

bool GrCurveLayout::trimInterval(int &top, int &bottom, const QList<QSharedPointer<GrRockDescInfo>> &marks)
{
    // Works on copies, so the caller's values stay untouched on failure. Against a mark from 100
    // to 200, 150 to 300 becomes 200 to 300, while 120 to 180 ends as 200 and 100 and is refused.
    int t = top;
    int b = bottom;
    for (const QSharedPointer<GrRockDescInfo> &m : marks) {
        if (!m)
            continue;
        if (m->start_idx < t && t < m->stop_idx)
            t = m->stop_idx;
        if (m->start_idx < b && b < m->stop_idx)
            b = m->start_idx;
    }
    if (t >= b)
        return false;
    top = t;
    bottom = b;
    return true;
}

QString GrCurveLayout::markNumber(int number)
{
    if (number >= 1 && number <= 10)
        return QString(QChar(0x2460 + number - 1));
    return QStringLiteral("(%1)").arg(number);
}

QString GrCurveLayout::cornerText(int xa, int ia, int xb, int ib)
{
    return QStringLiteral("(%1, %2); (%3, %4); (%5, %6); (%7, %8)")
        .arg(xa)
        .arg(ia)
        .arg(xa)
        .arg(ib)
        .arg(xb)
        .arg(ib)
        .arg(xb)
        .arg(ia);
}

QStringList GrCurveLayout::wrapText(const QString &text, const QFontMetrics &metrics, int width)
{
    const QRect bounds = metrics.boundingRect(text);
    if (bounds.right() - bounds.left() < width)
        return {text};
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        line.append(c);
        // The size check keeps a single character wider than the limit from producing an empty
        // line.
        if (metrics.horizontalAdvance(line) >= width && line.size() > 1) {
            line.chop(1);
            lines << line;
            line = QString(c);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QVector<int> GrCurveLayout::columnTops(const QVector<int> &anchors, const QVector<int> &heights, int top, int bottom)
{
    const int n = qMin(anchors.size(), heights.size());
    QVector<int> cum(n + 1, 0);
    // cum[i] is the room needed by box i and all those after it.
    for (int i = n - 1; i >= 0; --i)
        cum[i] = cum[i + 1] + heights[i];
    QVector<int> tops;
    tops.reserve(n);
    int prev = top;
    for (int i = 0; i < n; ++i) {
        int t = anchors[i] - 10;
        if (t + cum[i] > bottom)
            t = bottom - cum[i];
        // The previous box wins over the lower limit, so boxes do not overlap but may run past
        // bottom when there are too many. Anchors 100 and 105 with heights 50 and 60 and bottom
        // 190 give tops 80 and 130.
        t = qMax(t, prev);
        tops.append(t);
        prev = t + heights[i];
    }
    return tops;
}
