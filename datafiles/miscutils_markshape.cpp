// Mark shapes cut to the band of image rows a view or a report cell shows.
#include "datafiles/miscutils.h"

#include <cmath>

namespace
{

// The point of segment a-b on the given row (the segment crosses it).
QPointF pointOnRow(const QPointF &a, const QPointF &b, double row)
{
    // A level segment would divide by zero below.
    if (a.y() == b.y())
        return QPointF(a.x(), row);
    // From (0, 10) to (10, 20) on row 15, t is 0.5 and x is 5; y is set to the row itself, so the
    // next pass sees no rounding error.
    const double t = (row - a.y()) / (b.y() - a.y());
    return QPointF(a.x() + t * (b.x() - a.x()), row);
}

// One pass of the polygon clip: keeps the side of the row where inside() holds.
template <typename Inside> QVector<QPointF> clipAgainstRow(const QVector<QPointF> &in, double row, Inside inside)
{
    QVector<QPointF> out;
    const int n = in.size();
    for (int i = 0; i < n; ++i) {
        const QPointF &current = in.at(i);
        // The index wraps, so for i = 0 the previous point is the last one and the closing edge is
        // clipped too.
        const QPointF &previous = in.at((i + n - 1) % n);
        const bool currentIn = inside(current);
        const bool previousIn = inside(previous);
        // The crossing goes in before the current point, which keeps the outline in its original
        // order.
        if (currentIn != previousIn)
            out.append(pointOnRow(previous, current, row));
        if (currentIn)
            out.append(current);
    }
    return out;
}

void appendDistinct(QVector<QPointF> &out, const QPointF &p)
{
    if (out.isEmpty() || out.last() != p)
        out.append(p);
}

} // namespace

// Clips against the top row, then clips that result against the bottom row. A polygon that leaves
// the band and returns still gives one outline, joined along the band row.
QVector<QPointF> MiscUtils::clipPolygonToRows(const QVector<QPointF> &polygon, double top, double bottom)
{
    // Written as a negation so that a NaN bound is refused as well.
    if (polygon.isEmpty() || !(top <= bottom))
        return {};
    QVector<QPointF> out = clipAgainstRow(polygon, top, [top](const QPointF &p) { return p.y() >= top; });
    if (!out.isEmpty())
        out = clipAgainstRow(out, bottom, [bottom](const QPointF &p) { return p.y() <= bottom; });
    // A corner on a band row comes back twice; one is enough for the outline.
    QVector<QPointF> distinct;
    for (const QPointF &p : qAsConst(out))
        appendDistinct(distinct, p);
    // The outline closes by itself, so a last point equal to the first is dropped; at least one
    // point stays.
    while (distinct.size() > 1 && distinct.first() == distinct.last())
        distinct.removeLast();
    return distinct;
}

// Gives one piece for each run inside the band. For (0, 0), (10, 20), (20, 0) and rows 5 to 10,
// the first segment keeps t 0.25 to 0.5 and the second 0.5 to 0.75, so two pieces come back: (2.5,
// 5)-(5, 10) and (15, 10)-(17.5, 5).
QVector<QVector<QPointF>> MiscUtils::clipPolylineToRows(const QVector<QPointF> &line, double top, double bottom)
{
    QVector<QVector<QPointF>> pieces;
    if (line.isEmpty() || !(top <= bottom))
        return pieces;
    auto inside = [top, bottom](const QPointF &p) { return p.y() >= top && p.y() <= bottom; };
    QVector<QPointF> piece;
    // Lets a line of a single point inside the band come back as a piece of one point.
    if (inside(line.first()))
        piece.append(line.first());
    for (int i = 1; i < line.size(); ++i) {
        const QPointF &a = line.at(i - 1);
        const QPointF &b = line.at(i);
        // The part of segment a-b inside the band, by its parameter range [t0, t1].
        double t0 = 0.0, t1 = 1.0;
        const double dy = b.y() - a.y();
        if (dy == 0.0) {
            // Any t0 above t1 marks the segment as outside for the test below.
            if (!inside(a))
                t0 = 2.0; // wholly outside
        } else {
            double tTop = (top - a.y()) / dy;
            double tBottom = (bottom - a.y()) / dy;
            // A segment running toward smaller rows meets the bottom row first, so its two
            // parameters come in reverse.
            if (tTop > tBottom)
                std::swap(tTop, tBottom);
            t0 = qMax(t0, tTop);
            t1 = qMin(t1, tBottom);
        }
        if (t0 > t1) {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
            continue;
        }
        // An end inside the band is taken as it is, not computed, so neighbouring segments share
        // the same point and appendDistinct merges it.
        const QPointF from = t0 <= 0.0 ? a : QPointF(a.x() + t0 * (b.x() - a.x()), a.y() + t0 * dy);
        const QPointF to = t1 >= 1.0 ? b : QPointF(a.x() + t1 * (b.x() - a.x()), a.y() + t1 * dy);
        // Entering the band: the earlier run has ended.
        if (t0 > 0.0 && !piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
        appendDistinct(piece, from);
        appendDistinct(piece, to);
        // The segment leaves the band before b, so the run ends here and a later entry starts a
        // new piece.
        if (t1 < 1.0) {
            pieces.append(piece);
            piece.clear();
        }
    }
    // A line that ends inside the band leaves its last run open.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

// Draws a cosine with its crest on one point and its trough on the other, half a period apart. For
// (0, 10) and (180, 30), half is 10 and middle is 20, so column 0 gives row 10, column 90 row 20
// and column 180 row 30.
QVector<QPointF> MiscUtils::sineTracePoints(const QPointF &a, const QPointF &b, double firstColumn, double lastColumn)
{
    QPointF upper = a, lower = b;
    if (lower.y() < upper.y())
        std::swap(upper, lower);
    // Two points in one column have no period to derive, so the bare segment is returned, as it is
    // for an unusable column range.
    if (upper.x() == lower.x() || !(lastColumn >= firstColumn))
        return {upper, lower};
    const double omega = M_PI / std::fabs(lower.x() - upper.x());
    const double half = (lower.y() - upper.y()) / 2.0;
    const double middle = (upper.y() + lower.y()) / 2.0;
    QVector<QPointF> points;
    const int count = int(std::floor(lastColumn - firstColumn));
    points.reserve(count + 2);
    for (int i = 0; i <= count; ++i) {
        const double x = firstColumn + i;
        points.append(QPointF(x, middle - half * std::cos(omega * (x - upper.x()))));
    }
    // Whole steps can stop short of a fractional end: for columns 0 to 10.5 the loop ends at 10
    // and this adds 10.5.
    if (firstColumn + count < lastColumn)
        points.append(QPointF(lastColumn, middle - half * std::cos(omega * (lastColumn - upper.x()))));
    return points;
}

QVector<QVector<QPointF>> MiscUtils::cutSineTraceRuns(const QVector<QPoint> &points, int columns, int top, int bottom)
{
    if (points.size() != 2 || columns <= 0)
        return {};
    const bool inside =
        qMin(points.at(0).y(), points.at(1).y()) >= top && qMax(points.at(0).y(), points.at(1).y()) <= bottom;
    // The curve never goes above or below its two points, so testing them is enough. An empty
    // result here means that nothing has to be cut.
    if (inside)
        return {};
    const QVector<QPointF> trace =
        sineTracePoints(QPointF(points.at(0)), QPointF(points.at(1)), 0.0, double(columns - 1));
    return clipPolylineToRows(trace, top, bottom);
}

QPoint MiscUtils::roundedPoint(const QPointF &p)
{
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

namespace
{

// The closing marks listed here do not count as wide, so they open no break of their own before
// narrow text.
bool isWideChar(QChar c)
{
    return c.unicode() >= 0x2E80 && !QStringLiteral("，。；、：）》」』！？").contains(c);
}

// Characters that never start a line, and those that never end one.
bool neverStartsLine(QChar c)
{
    return QStringLiteral("，。；、：）》」』！？,.;:)]}°%′″").contains(c);
}

bool neverEndsLine(QChar c)
{
    return QStringLiteral("（《「『([{∠").contains(c);
}

// Joiners of a range: blanks around them do not break it.
bool isRangeJoiner(QChar c)
{
    return QStringLiteral("-~～—–").contains(c);
}

} // namespace

// Joined together, the units give the line back, with blanks kept at the end of the unit before
// them. "10 - 20 m" gives "10 - 20 " and "m".
QStringList MiscUtils::labelBreakUnits(const QString &line)
{
    QStringList units;
    const int n = line.size();
    int begin = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const QChar a = line.at(i);
        const QChar b = line.at(i + 1);
        bool breakHere = false;
        if (a.isSpace() && !b.isSpace()) {
            // A blank before or after a range joiner belongs to the range.
            int k = i;
            while (k >= 0 && line.at(k).isSpace())
                --k;
            breakHere = !isRangeJoiner(b) && !(k >= 0 && isRangeJoiner(line.at(k)));
        } else if (!a.isSpace() && !b.isSpace()) {
            if (QStringLiteral(",;，；、。").contains(a))
                breakHere = true;
            else if (isWideChar(a) || isWideChar(b))
                breakHere = true;
        }
        // This veto comes last because it overrules each of the break reasons above.
        if (breakHere && (neverStartsLine(b) || neverEndsLine(a)))
            breakHere = false;
        if (breakHere) {
            units.append(line.mid(begin, i + 1 - begin));
            begin = i + 1;
        }
    }
    if (begin < n || units.isEmpty())
        units.append(line.mid(begin));
    return units;
}

// Fills lines greedily, measuring through the caller's width function. A unit wider than the limit
// gets a line of its own and is not split.
QStringList MiscUtils::wrapLabelLine(const QString &line, const std::function<double(const QString &)> &width,
                                     double limit)
{
    QStringList lines;
    QString current;
    for (const QString &unit : labelBreakUnits(line)) {
        const QString candidate = current + unit;
        // Blanks at the end stay in the text but are not measured, so they cannot force a wrap.
        int end = candidate.size();
        while (end > 0 && candidate.at(end - 1).isSpace())
            --end;
        if (current.isEmpty() || width(candidate.left(end)) < limit) {
            current = candidate;
        } else {
            lines.append(current);
            current = unit;
        }
    }
    // An empty input still gives one empty line.
    if (!current.isEmpty() || lines.isEmpty())
        lines.append(current);
    return lines;
}
