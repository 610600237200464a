#pragma once

#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "datafiles/grrockdescinfo.h"

class QFontMetrics;

// The geometry of the gamma curve panel as plain functions: value scales, the curve area, the mapping
// between sample indexes and pixel rows, the curve point buffers, trimming of a new gamma mark against the
// stored ones and the stacking of the mark column. The panel only paints what these compute.
class GrCurveLayout
{
public:
    // Nearest integer, halves away from zero.
    static int nearest(double v);
    // Tens away from zero: (trunc(v) + 9) / 10 * 10 for v > 0, (trunc(v) - 9) / 10 * 10 otherwise.
    static int roundTens(double v);

    struct Ranges {
        double grMin = 0.0;
        double grMax = 100.0;
        double tempMin = -20.0;
        double tempMax = 80.0;
    };
    // Displayed scales from the file's value ranges and the two zoom factors; the gamma scale always
    // spans at least 0 to 100.
    static Ranges displayRanges(double grMin, double grMax, double tempMin, double tempMax, int grZoom, int tempZoom);

    // The curve area inside window; a window spanning less than the gamma window length uses only the
    // matching upper part. A window length of 0 or less counts as the window's own span; a window that
    // spans no depth gets an area of height 0 (no curves, no presses, no marks).
    static QRect curveArea(const QRect &window, const QMargins &margins, double startDepth, double stopDepth,
                           double windowLength);

    // Row of sample index i in an area of height h holding n samples from startIndex (area top y1).
    static int rowOfIndex(int index, int startIndex, int count, int y1, int height);
    // Sample index at row y, limited to lastIndex; startIndex for an area of no height.
    static int indexAtRow(int y, int startIndex, int lastIndex, int count, int y1, int height);

    struct Tick {
        int value;
        bool major;
    };
    // Inner ticks of the gamma scale (step = trunc(span / 50), major = 10 steps; none for a step of 0).
    static QVector<Tick> gammaTicks(double min, double max);
    // Inner ticks of the temperature scale (step 0 falls back to minor 2, major 10).
    static QVector<Tick> temperatureTicks(double min, double max);
    // Inner ticks of the depth scale, s and e in centimetres: step = (trunc(span) - 1) / 100 + 1 cm.
    static QVector<Tick> depthTicks(double startCm, double stopCm);

    // Pixel row of record k of n in an area of height h: y1 + floor(k * h / n).
    // One point per row at most: where several records share a row, the last of them is kept.
    template <typename ValueOf>
    static QVector<QPointF> curvePoints(int count, const ValueOf &valueOf, double scaleMin, double scaleMax,
                                        const QRect &area)
    {
        QVector<QPointF> points;
        const int h = area.height();
        const int w = area.width();
        if (count <= 0 || h <= 0 || scaleMax == scaleMin)
            return points;
        points.reserve(qMin(count, h));
        const double xScale = w / (scaleMax - scaleMin);
        if (count <= h) {
            for (int k = 0; k < count; ++k)
                points.append(
                    QPointF((valueOf(k) - scaleMin) * xScale + area.left(), area.top() + int((qint64(k) * h) / count)));
        } else {
            // More records than rows: visit only the last record of each row, so a long window costs as
            // little as a short one. Row r ends at record ceil((r + 1) * count / h) - 1.
            for (int row = 0; row < h; ++row) {
                const qint64 k = (qint64(row + 1) * count + h - 1) / h - 1;
                points.append(QPointF((valueOf(int(k)) - scaleMin) * xScale + area.left(), area.top() + row));
            }
        }
        return points;
    }

    // Trims a new interval [top, bottom] against the stored marks: a top strictly inside a mark moves to
    // its stop, a bottom strictly inside one moves to its start. False when nothing is left.
    static bool trimInterval(int &top, int &bottom, const QList<QSharedPointer<GrRockDescInfo>> &marks);

    // "①" .. "⑩" for 1 to 10, "(n)" from 11 on.
    static QString markNumber(int number);

    // The four corners of a rectangle mark as a point-list text.
    static QString cornerText(int xa, int ia, int xb, int ib);

    // A description broken into lines no wider than width (characters added until the line reaches it;
    // the character that reached it starts the next line). One line when the text is narrower.
    static QStringList wrapText(const QString &text, const QFontMetrics &metrics, int width);

    // Tops of the column boxes: each starts 10 above its anchor, is pushed up so the rest fit above
    // bottom, and never above the end of the previous one (first limit: top).
    static QVector<int> columnTops(const QVector<int> &anchors, const QVector<int> &heights, int top, int bottom);
};
