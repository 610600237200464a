// Marks on a depth-section cell: outlines clipped to the section, sinusoid traces, numbers, description
// boxes beside the image with their elevations, and the variable-aperture arrows.
#include "report/wordoperation.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <algorithm>
#include <cmath>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Column where the straight line through a and b meets row r, plus one half, truncated.
int crossingColumn(const QPoint &a, const QPoint &b, int r)
{
    if (a.x() == b.x() || a.y() == b.y())
        return a.x();
    const double x = a.x() + double(b.x() - a.x()) * (r - a.y()) / double(b.y() - a.y());
    return int(x + 0.5);
}

} // namespace

QString WordOperation::markNumberText(int n)
{
    static const char *const kCircled[] = {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"};
    if (n >= 1 && n <= 10)
        return tr(kCircled[n - 1]);
    return QStringLiteral("(%1)").arg(n);
}

bool WordOperation::isAttitudeText(const QString &text)
{
    const QString degree = QStringLiteral("°");
    if (text.contains(QStringLiteral("DR:")))
        return true;
    if (text.contains(degree) && text.contains(QStringLiteral("∠")))
        return true;
    if (text.contains(tr("倾向")) && text.contains(tr("倾角")))
        return true;
    return text.count(degree) == 2;
}

QPainterPath WordOperation::sineTracePath(double x0, double y0, double x1, double y1, const QRect &imageRect)
{
    QPainterPath path;
    double xa = x0, ya = y0, xb = x1, yb = y1;
    if (y1 < y0) {
        xa = x1, ya = y1, xb = x0, yb = y0;
    }
    // Both points in one column or one row: no sinusoid passes through them.
    if (xa == xb || ya == yb) {
        path.moveTo(xa, ya);
        path.lineTo(xb, yb);
        return path;
    }
    const double f = kPi / std::abs(xb - xa);
    const double a = (yb - ya) / 2;
    const double m = (ya + yb) / 2;
    const double phase = std::asin(qBound(-1.0, (ya - m) / a, 1.0)) - (xa - imageRect.left()) * f;
    const int count = imageRect.right() - imageRect.left();
    for (int i = 0; i <= count; ++i) {
        const QPointF p(imageRect.left() + i, std::sin(i * f + phase) * a + m);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

QStringList WordOperation::wrapDescriptionLine(const QString &line, const QFont &font, int width)
{
    // Lines break between items only, never inside a number or a depth range; a piece that cannot be cut and
    // is wider than the box is drawn smaller.
    const QFontMetrics fm(font);
    return MiscUtils::wrapLabelLine(
        line, [&fm](const QString &piece) { return double(fm.horizontalAdvance(piece)); }, width);
}

QVector<int> WordOperation::descriptionBoxTops(const QVector<int> &markTops, const QVector<int> &heights, int top,
                                               int bottom)
{
    const int n = qMin(markTops.size(), heights.size());
    QVector<int> rest(n + 1, 0);
    for (int i = n - 1; i >= 0; --i)
        rest[i] = rest[i + 1] + heights.at(i);
    QVector<int> ys;
    int cursor = top;
    for (int i = 0; i < n; ++i) {
        int y = markTops.at(i) - 10;
        if (y + rest[i] > bottom)
            y = bottom - rest[i];
        y = qMax(y, cursor);
        ys << y;
        cursor = y + heights.at(i);
    }
    return ys;
}

void WordOperation::coordPosStr2ScreenPolygon(const QString &text, QVector<QPoint> &outline, bool &whole,
                                              bool &withText) const
{
    outline.clear();
    const int start = m_nStartPixel;
    const int stop = m_nStopPixel;
    const QVector<QPoint> points = parsePointList(text);
    whole = false;
    if (points.isEmpty())
        return;
    QVector<QPoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), comparePointY);
    const int minRow = sorted.first().y();
    const int maxRow = sorted.last().y();

    if (minRow >= start && maxRow <= stop) {
        for (const QPoint &p : points)
            outline.append(imagePointToCell(p.x(), p.y()));
        whole = true;
        return;
    }
    if (maxRow < start || minRow > stop)
        return;

    if (points.size() == 2) {
        qDebug("coordPosStr2ScreenPolygon: 直线与边界相交的情况!");
        const QPoint upper = sorted.first();
        const QPoint lower = sorted.last();
        const QPoint top = upper.y() > start ? upper : QPoint(crossingColumn(upper, lower, start), start);
        const QPoint bottom = lower.y() < stop ? lower : QPoint(crossingColumn(upper, lower, stop), stop);
        outline.append(imagePointToCell(top.x(), top.y()));
        outline.append(imagePointToCell(bottom.x(), bottom.y()));
        withText = start <= upper.y() && upper.y() <= stop;
        return;
    }
    if (points.size() < 2)
        return;

    // A closed outline crossing the borders: keep the inside points and put the border crossings of each
    // crossing edge in its place, against the border row the edge actually crosses.
    const bool below = maxRow > stop;
    auto inside = [&](const QPoint &p) { return start <= p.y() && p.y() <= stop; };
    auto crossings = [&](const QPoint &a, const QPoint &b) {
        // Entering or leaving through the upper border, the lower border, or both, in walking order.
        QVector<QPoint> out;
        const int lo = qMin(a.y(), b.y());
        const int hi = qMax(a.y(), b.y());
        QVector<int> rows;
        if (lo < start && start <= hi)
            rows << start;
        if (lo <= stop && stop < hi)
            rows << stop;
        if (a.y() > b.y())
            std::reverse(rows.begin(), rows.end());
        for (int r : rows)
            out << QPoint(crossingColumn(a, b, r), r);
        return out;
    };
    QVector<QPoint> clipped;
    const int n = points.size();
    for (int i = 0; i < n; ++i) {
        const QPoint &a = points.at(i);
        const QPoint &b = points.at((i + 1) % n);
        if (inside(a))
            clipped << a;
        clipped << crossings(a, b);
    }
    for (const QPoint &p : qAsConst(clipped))
        outline.append(imagePointToCell(p.x(), p.y()));
    withText = below;
}

QVector<QPolygonF> WordOperation::clippedSineTrace(const QString &text) const
{
    QVector<QPolygonF> pieces;
    if (m_imageLines.isEmpty())
        return pieces;
    const QVector<QVector<QPointF>> runs = MiscUtils::cutSineTraceRuns(
        parsePointList(text), m_imageLines.first()->nPixelCount, m_nStartPixel, m_nStopPixel);
    for (const QVector<QPointF> &run : runs) {
        QPolygonF piece;
        for (const QPointF &p : run)
            piece.append(imagePointToCellF(p.x(), p.y()));
        pieces.append(piece);
    }
    return pieces;
}

QPolygonF WordOperation::wholeSineTrace(const QString &text) const
{
    QPolygonF trace;
    const QVector<QPoint> points = parsePointList(text);
    if (m_imageLines.isEmpty() || points.size() != 2)
        return trace;
    // Sampled on the wall's own columns and rows and mapped as the wall under it is: a curve through the two
    // points after they were cut to whole cell pixels bends away from them by several pixels where it is steep.
    const int columns = m_imageLines.first()->nPixelCount;
    for (const QPointF &p :
         MiscUtils::sineTracePoints(QPointF(points.at(0)), QPointF(points.at(1)), 0.0, double(columns - 1)))
        trace.append(imagePointToCellF(p.x(), p.y()));
    return trace;
}

void WordOperation::drawRockDesInfo(QPainter *painter, int row, int col, bool drawMarks, bool drawTexts)
{
    const int start = m_nStartPixel;
    const int stop = m_nStopPixel;
    QList<int> selected;
    for (int i = 0; i < m_rockDescInfoList.size(); ++i) {
        const RockDescInfo &mark = *m_rockDescInfoList.at(i);
        const int lo = qMin(mark.start_pixel, mark.stop_pixel);
        const int hi = qMax(mark.start_pixel, mark.stop_pixel);
        if (hi >= start && lo <= stop)
            selected << i;
    }
    if (selected.isEmpty())
        return;

    const QRect R = getImageRect(row, col);
    const int t = int(std::ceil(m_dpi * 8 / 300.0));
    const int p = int(std::ceil(m_fPixelPrePound));
    const int T = m_rockDescWidth - m_rockDescSpace + m_pageMarginR - 4 * p;
    const bool numbered = SystemConfig::getBlRecRockMarkNo();
    painter->save();
    painter->setFont(m_smallFont);
    const QFontMetrics fm(m_smallFont);
    const int L = fm.height();

    struct Block {
        int height;
        QString text;
        QPoint top, bottom;
        int index;
    };
    QVector<Block> blocks;

    for (int index : qAsConst(selected)) {
        const RockDescInfo &mark = *m_rockDescInfoList.at(index);
        const QStringList lines = markDescription(mark).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVector<QPoint> outline;
        bool whole = false, withText = true;
        coordPosStr2ScreenPolygon(mark.coord_pos, outline, whole, withText);
        if (outline.isEmpty()) {
            qDebug("drawRockDesInfo: 无效路径，直接返回!");
            continue;
        }
        // An attitude is a sine by its kind, as on the screen, whatever its description now says.
        const bool attitude = mark.desc_type == 2;
        // A fracture cut by the section's edge: the part of its sine in the section, not the chord between the
        // cut ends (the next page draws the rest). Its vertices are the picked points in the section and the
        // ends of the visible runs.
        const QVector<QPolygonF> sinePieces =
            !whole && outline.size() == 2 && attitude ? clippedSineTrace(mark.coord_pos) : QVector<QPolygonF>();
        if (!sinePieces.isEmpty()) {
            outline.clear();
            for (const QPoint &v : parsePointList(mark.coord_pos))
                if (v.y() >= start && v.y() <= stop)
                    outline.append(imagePointToCell(v.x(), v.y()));
            for (const QPolygonF &piece : sinePieces) {
                outline.append(piece.first().toPoint());
                outline.append(piece.last().toPoint());
            }
        }
        painter->setPen(QPen(Qt::red, m_fPixelPrePound, Qt::SolidLine));
        int minX = outline.first().x(), maxX = minX, minY = outline.first().y(), maxY = minY;
        QPoint topVertex = outline.first(), bottomVertex = outline.first();
        for (const QPoint &v : qAsConst(outline)) {
            if (drawMarks) {
                painter->drawLine(QPoint(qMax(v.x() - t, R.left()), v.y()), QPoint(qMin(v.x() + t, R.right()), v.y()));
                painter->drawLine(QPoint(v.x(), qMax(v.y() - t, R.top())), QPoint(v.x(), qMin(v.y() + t, R.bottom())));
            }
            minX = qMin(minX, v.x());
            maxX = qMax(maxX, v.x());
            if (v.y() < minY) {
                minY = v.y();
                topVertex = v;
            }
            if (v.y() > maxY) {
                maxY = v.y();
                bottomVertex = v;
            }
        }
        QRect box(minX, minY, maxX - minX, maxY - minY);
        if (box.width() < 20) {
            box.setLeft(qMax(minX - 10, R.left()));
            box.setWidth(20);
        }
        if (box.height() < 20) {
            box.setTop(qMax(minY - 10, R.top()));
            box.setHeight(20);
        }
        if (drawMarks) {
            painter->setPen(QPen(QColor(255, 0, 0), m_fPixelPrePound, Qt::SolidLine));
            painter->setBrush(Qt::NoBrush);
            const QPolygonF trace =
                whole && outline.size() == 2 && attitude ? wholeSineTrace(mark.coord_pos) : QPolygonF();
            if (trace.size() > 1)
                painter->drawPolyline(trace);
            else if (!sinePieces.isEmpty())
                for (const QPolygonF &piece : sinePieces)
                    painter->drawPolyline(piece);
            else
                painter->drawPolygon(outline.constData(), outline.size(), Qt::OddEvenFill);
            painter->drawText(box, Qt::AlignCenter, markNumberText(index + 1));
        }
        if (drawTexts && withText) {
            QString text;
            int height;
            if (numbered) {
                text = markNumberText(index + 1) + QStringLiteral("\n");
                height = L + 3;
            } else {
                height = 3;
            }
            for (int k = 0; k < lines.size(); ++k) {
                const QString &line = lines.at(k);
                const QRect bounds = fm.boundingRect(line);
                if (bounds.right() - bounds.left() < T) {
                    height += L + 3;
                    text += line;
                } else {
                    const QStringList wrapped = wrapDescriptionLine(line, m_smallFont, T);
                    height += (L + 3) * wrapped.size();
                    text += wrapped.join(QLatin1Char('\n'));
                }
                if (k + 1 < lines.size())
                    text += QLatin1Char('\n');
            }
            blocks.append({height + 10, text, topVertex, bottomVertex, index});
        }
    }

    if (drawTexts && !blocks.isEmpty()) {
        QVector<int> tops, heights;
        for (const Block &b : qAsConst(blocks)) {
            tops << b.top.y();
            heights << b.height;
        }
        const QVector<int> boxTops = descriptionBoxTops(tops, heights, R.top(), R.bottom());
        const int boxLeft = R.right() + m_rockDescSpace;
        const int boxRight = boxLeft + T + 4 * p - 1;
        const bool elevation = SystemConfig::getBlRecElevation();
        QPen blue(QColor(0, 0, 255), m_fPixelPrePound, Qt::DashLine);
        QVector<MarkElevationLabel> elevationLabels;
        for (int i = 0; i < blocks.size(); ++i) {
            const Block &b = blocks.at(i);
            const int y = boxTops.at(i);
            const QRect boxRect(QPoint(boxLeft, y), QPoint(boxRight, y + b.height - 11));

            painter->setPen(blue);
            painter->setBrush(Qt::NoBrush);
            painter->drawLine(QPoint(R.left(), b.top.y()), QPoint(R.right(), b.top.y()));
            painter->drawLine(QPoint(R.left(), b.bottom.y()), QPoint(R.right(), b.bottom.y()));
            painter->drawLine(QPoint(R.right(), b.top.y()), boxRect.topLeft());
            painter->drawRect(boxRect);

            const QStringList parts = b.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            int ty = boxRect.top();
            for (int k = 0; k < parts.size(); ++k) {
                const int h = fm.boundingRect(parts.at(k)).height() + 2;
                const QRect r(boxLeft + 2 * p, ty, T, h);
                // A number or depth range wider than the box is never cut: it is drawn smaller to fit.
                const int wide = fm.horizontalAdvance(parts.at(k));
                if (wide > T && T > 0) {
                    QFont smaller = m_smallFont;
                    if (smaller.pixelSize() > 0)
                        smaller.setPixelSize(qMax(6, smaller.pixelSize() * T / wide));
                    else
                        smaller.setPointSizeF(qMax(4.0, smaller.pointSizeF() * T / wide));
                    painter->setFont(smaller);
                }
                painter->drawText(r, (k == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, parts.at(k));
                painter->setFont(m_smallFont);
                ty += h;
            }

            if (elevation) {
                const RockDescInfo &mark = *m_rockDescInfoList.at(b.index);
                painter->drawLine(QPoint(0, b.top.y()), QPoint(m_rockElevation, b.top.y()));
                elevationLabels.append({b.top.y(), true, MiscUtils::depthText(elevationAt(mark.start_depth))});
                if (mark.desc_type != 5) {
                    painter->drawLine(QPoint(0, b.bottom.y()), QPoint(m_rockElevation, b.bottom.y()));
                    elevationLabels.append({b.bottom.y(), false, MiscUtils::depthText(elevationAt(mark.stop_depth))});
                }
            }
        }
        drawMarkElevationLabels(painter, elevationLabels, R);
    }
    painter->restore();
}

void WordOperation::drawMarkElevationLabels(QPainter *painter, QVector<MarkElevationLabel> labels,
                                            const QRect &image) const
{
    // A mark's top elevation stands above its line, its bottom's below. Marks a few millimetres apart give lines a
    // pixel apart: a label that would print over one already placed is left out where it says the same, else it
    // moves clear of it; none leaves the image's rows (above them stand the azimuth ruler's letters). A text wider
    // than the column (a five-digit depth below zero) is drawn smaller, never cut at the column's edges.
    const QFontMetrics fm(m_smallFont);
    const int h = fm.height();
    std::stable_sort(labels.begin(), labels.end(),
                     [](const MarkElevationLabel &a, const MarkElevationLabel &b) { return a.y < b.y; });
    QVector<QRect> placed;
    QStringList placedTexts;
    for (const MarkElevationLabel &label : qAsConst(labels)) {
        QRect r(0, label.above ? label.y - 4 - h : label.y + 4, m_rockElevation, h);
        bool same = false;
        for (int i = 0; i < placed.size(); ++i) {
            if (placed.at(i).intersects(r) && placedTexts.at(i) == label.text)
                same = true;
        }
        if (same)
            continue;
        for (const QRect &other : qAsConst(placed)) {
            if (other.intersects(r))
                r.moveTop(other.bottom() + 1);
        }
        if (r.top() < image.top())
            r.moveTop(image.top());
        if (r.bottom() > image.bottom())
            r.moveBottom(image.bottom());
        bool overlaps = false;
        for (const QRect &other : qAsConst(placed))
            overlaps = overlaps || other.intersects(r);
        if (overlaps)
            continue;
        const int wide = fm.horizontalAdvance(label.text);
        if (wide > m_rockElevation - 4 && m_rockElevation > 4 && m_smallFont.pixelSize() > 0) {
            QFont smaller = m_smallFont;
            smaller.setPixelSize(qMax(6, m_smallFont.pixelSize() * (m_rockElevation - 4) / wide));
            painter->setFont(smaller);
        }
        painter->drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, label.text);
        painter->setFont(m_smallFont);
        placed.append(r);
        placedTexts.append(label.text);
    }
}

void WordOperation::drawVarApertureMarks(QPainter *painter, int row, int col)
{
    if (SystemConfig::getRecImageOutputMode() == 1 || m_varApertureMap.isEmpty())
        return;
    QList<float> hits;
    for (auto it = m_varApertureMap.constBegin(); it != m_varApertureMap.constEnd(); ++it)
        if (m_fPieceStartDepth <= it.key() && it.key() <= m_fPieceStopDepth)
            hits << it.key();
    if (hits.isEmpty())
        return;

    const QRect R = getImageRect(row, col);
    const int t = int(std::ceil(m_dpi * 50 / 300.0));
    const int a = int(std::ceil(m_dpi * 16 / 300.0));
    const int b = int(std::ceil(m_dpi * 8 / 300.0));
    const int half = b / 2;
    painter->save();
    painter->setPen(QPen(QColor(255, 0, 0), 2));
    painter->setBrush(QBrush(QColor(255, 0, 0), Qt::SolidPattern));
    painter->setFont(m_smallFont);
    const QFontMetrics fm(m_smallFont);
    const int H = fm.height();
    struct Hit {
        QPoint at;
        QString text;
    };
    QVector<Hit> drawn;
    QVector<int> labelTops, labelHeights;
    for (float depth : qAsConst(hits)) {
        const QPoint at = depthToCell(depth, 0);
        if (at.x() < 0)
            continue;
        drawn.append({at, QStringLiteral("D=%1mm").arg(int(m_varApertureMap.value(depth) * 1000 + 0.5))});
        // The box-placing rule of the descriptions starts a box 10 pixels above the row it is given.
        labelTops << at.y() - H / 2 + 10;
        labelHeights << H + 2;
    }
    // Each label stands once, inside the image: at the top edge it would stand over the azimuth ruler, and
    // labels of diameters close together stand one under the other rather than over each other.
    const QVector<int> tops = descriptionBoxTops(labelTops, labelHeights, R.top(), R.bottom());
    for (int i = 0; i < drawn.size(); ++i) {
        const int x = drawn.at(i).at.x();
        const int y = drawn.at(i).at.y();
        const QString &text = drawn.at(i).text;
        const int y0 = tops.at(i);
        const QRect bounds = fm.boundingRect(text);
        if (R.right() - R.left() < (t + bounds.right() - bounds.left() + 3) * 2) {
            painter->drawLine(x, y, x + t, y);
            painter->drawLine(R.right() - t, y, R.right(), y);
            // Centred over the image; a label wider than the image is drawn smaller to fit, never cut or over
            // the depth column.
            const int wide = fm.horizontalAdvance(text);
            if (wide > R.width() && R.width() > 0) {
                QFont smaller = m_smallFont;
                smaller.setPixelSize(qMax(6, m_smallFont.pixelSize() * R.width() / wide));
                painter->setFont(smaller);
            }
            painter->drawText(QRect(QPoint(R.left(), y0), QPoint(R.right(), y0 + H + 4)), Qt::AlignHCenter, text);
            painter->setFont(m_smallFont);
        } else {
            QPainterPath left;
            left.moveTo(x, y);
            left.lineTo(x + t, y);
            QPolygonF head;
            head << QPointF(x, y) << QPointF(x + a, y + half) << QPointF(x + a, y - half) << QPointF(x, y);
            left.addPolygon(head);
            painter->drawPath(left);
            painter->drawText(QRect(QPoint(x + t, y0), QPoint(x + t + 199, y0 + H + 4)), Qt::AlignLeft, text);
            QPainterPath right;
            right.moveTo(R.right() - t, y);
            right.lineTo(R.right(), y);
            QPolygonF head2;
            head2 << QPointF(R.right(), y) << QPointF(R.right() - a, y + half) << QPointF(R.right() - a, y - half)
                  << QPointF(R.right(), y);
            right.addPolygon(head2);
            painter->drawPath(right);
        }
    }
    painter->restore();
}
