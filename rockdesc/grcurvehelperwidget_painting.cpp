// The gamma curve panel's geometry and painting: scales, marks, curves and the mark being drawn.
#include "rockdesc/grcurvehelperwidget.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"
#include "rockdesc/grcurvelayout.h"

namespace
{

// Rectangle given by its edges, as the drawing code thinks of text boxes.
QRect edges(double left, double top, double right, double bottom)
{
    // Fractions are cut off, and both corners belong to the rectangle, so edges(75, 2, 124, 20) is
    // 50 pixels wide, not 49. The odd-looking offsets such as -25 and +24 in the callers rely on
    // this.
    return QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
}

// The base font gives the family and style, while its size is replaced. Calling this on a font
// that was already scaled therefore does not scale it twice.
QFont scaledFont(const QFont &base, int pixelSize)
{
    QFont font(base);
    font.setPixelSize(MiscUtils::getScaledSize(pixelSize, false));
    font.setWeight(50);
    return font;
}

} // namespace

// Must run again after the value ranges, a zoom factor or the record list change, since painting
// only reads the stored results.
void GrCurveHelperWidget::updateRanges()
{
    const GrCurveLayout::Ranges r =
        GrCurveLayout::displayRanges(m_dGrMin, m_dGrMax, m_dTempMin, m_dTempMax, grZoom(), tempZoom());
    m_dGrScaleMin = r.grMin;
    m_dGrScaleMax = r.grMax;
    m_dTempScaleMin = r.tempMin;
    m_dTempScaleMax = r.tempMax;
    // The depth ends come from the first and last records, so the list has to run from shallow to
    // deep; otherwise the span is not positive and curveArea() returns no height. With an empty
    // list the previous depths stay.
    if (!m_grDataList.isEmpty()) {
        m_dStartDepth = m_grDataList.first()->depth;
        m_dStopDepth = m_grDataList.last()->depth;
    }
}

QRect GrCurveHelperWidget::curveArea() const
{
    // Without shared data the window length falls back to 2.0, in the same unit as the record
    // depths.
    const double length = m_pShareData ? double(m_pShareData->headerExt.fGrWindowLen) : 2.0;
    // The depth labels left of the area are drawn whole: a deep window's "103.100m" is wider than the usual
    // margin, which would cut its first digit off.
    QMargins margins = m_margins;
    const QFontMetrics fm(scaledFont(font(), 13));
    const int widest = qMax(fm.horizontalAdvance(MiscUtils::depthText(m_dStartDepth, 3) + QLatin1Char('m')),
                            fm.horizontalAdvance(MiscUtils::depthText(m_dStopDepth, 3) + QLatin1Char('m')));
    // The 8 pixels match the label boxes in drawScales(), which run from 0 to x1 - 9. With a
    // widest label of 60 the margin becomes 68, and the box from 0 to 59 is exactly 60 pixels
    // wide.
    margins.setLeft(qMax(margins.left(), widest + 8));
    return GrCurveLayout::curveArea(rect(), margins, m_dStartDepth, m_dStopDepth, length);
}

// Works from m_drawRect as paintEvent() last stored it, so a resize takes effect here only with
// the next paint.
int GrCurveHelperWidget::rowOf(int index) const
{
    return GrCurveLayout::rowOfIndex(index, m_nStartIndex, m_grDataList.size(), m_drawRect.top(), m_drawRect.height());
}

// The reverse of rowOf(), with the same dependence on the last paint. Only the upper end is
// limited: a row above the area gives an index below m_nStartIndex.
int GrCurveHelperWidget::indexAt(int y) const
{
    return GrCurveLayout::indexAtRow(y, m_nStartIndex, m_nStopIndex, m_grDataList.size(), m_drawRect.top(),
                                     m_drawRect.height());
}

// The list keeps ownership, so the pointer is good only while the record stays in the list.
// Callers must handle nullptr.
const GrDataInfo *GrCurveHelperWidget::recordOfIndex(int index) const
{
    // In a list without gaps, record k carries index m_nStartIndex + k and is found at once. The
    // check of data_idx catches lists where that does not hold, and the loop below then searches
    // them in full.
    const int k = index - m_nStartIndex;
    if (k >= 0 && k < m_grDataList.size() && m_grDataList.at(k)->data_idx == index)
        return m_grDataList.at(k).data();
    for (const QSharedPointer<GrDataInfo> &r : m_grDataList) {
        if (r->data_idx == index)
            return r.data();
    }
    return nullptr;
}

// ----- painting -----

void GrCurveHelperWidget::paintEvent(QPaintEvent *)
{
    if (m_grDataList.isEmpty())
        return;
    // Has to come before the drawing calls: they all take their position from m_drawRect, and so
    // does rowOf().
    m_drawRect = curveArea();
    QPainter p(this);
    drawScales(p);
    if (m_drawRect.height() <= 0) {
        // A window that spans no depth has no curve area: background and value scales only.
        m_vecLegendIndex.clear();
        // The rectangles describe what is on screen, so those of an earlier paint must not outlive
        // it when no marks are drawn.
        m_vecMarkRect.clear();
        m_vecLegendRect.clear();
        return;
    }
    // The order sets what covers what: curves lie over the mark outlines, and the mark being drawn
    // lies on top of both.
    drawMarks(p);
    drawCurves(p);
    drawMarkingOverlay(p);
}

void GrCurveHelperWidget::drawScales(QPainter &p)
{
    p.save();
    p.setFont(scaledFont(p.font(), 13));
    const QRect area = m_drawRect;
    const int x1 = area.left();
    const int y1 = area.top();
    const int w = area.width();
    const int h = qMax(0, area.height());
    const QFontMetrics fm(p.font());

    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(x1 + w, y1, x1 + w, y1 + h);
    p.drawLine(0, y1, width(), y1);

    // A scale's numbers keep apart: the ends of each scale are drawn first, and a number between them that would
    // touch one already drawn ("400" beside the end "410") is left out.
    QVector<QRect> placed;
    const int gap = qMax(3, fm.horizontalAdvance(QLatin1Char(' ')));
    // The test uses the text's own rectangle rather than its box, because neighbouring boxes may
    // overlap while their texts do not. Labels forced by always skip the test but are still
    // recorded, so later ones give way to them. A label that is left out reserves no room.
    const auto label = [&](const QRect &box, int flags, const QString &text, bool always) {
        const QRect ink = fm.boundingRect(box, flags, text);
        for (const QRect &other : qAsConst(placed)) {
            if (!always && ink.adjusted(-gap, -1, gap, 1).intersects(other))
                return;
        }
        p.drawText(box, flags, text);
        placed.append(ink);
    };

    // Gamma scale along the top.
    {
        const double min = m_dGrScaleMin;
        const double max = m_dGrScaleMax;
        const QPen solid(m_grColor, 1);
        QPen dotted(m_grColor, 1, Qt::DotLine);
        p.setPen(solid);
        // Each end pairs an x position with the scale value shown there.
        const double ends[2][2] = {{double(x1), min}, {double(x1 + w), max}};
        for (const auto &e : ends) {
            p.drawLine(QPointF(e[0], y1 - 8), QPointF(e[0], y1));
            label(edges(e[0] - 25, 2, e[0] + 24, m_margins.top() - 7), Qt::AlignHCenter | Qt::AlignTop,
                  QString::asprintf("%.0f", e[1]), true);
        }
        for (const GrCurveLayout::Tick &t : GrCurveLayout::gammaTicks(min, max)) {
            // Linear mapping onto the area: on a scale from 0 to 400 and an area 800 wide, 100
            // lands 200 pixels right of x1. The division is sound because gammaTicks() returns
            // nothing for a span below 50.
            const double x = (t.value - min) * w / (max - min) + x1;
            p.setPen(solid);
            p.drawLine(QPointF(x, y1 - (t.major ? 8 : 4)), QPointF(x, y1));
            p.setPen(dotted);
            p.drawLine(QPointF(x, y1), QPointF(x, y1 + h));
            if (t.major) {
                p.setPen(solid);
                const QString text = QString::asprintf("%d", t.value);
                // A number too close to the right edge is set to the left of its tick, which keeps
                // it out of the column heading drawn beside the scale.
                if (fm.horizontalAdvance(text) + x > x1 + w)
                    label(edges(x - 50, 0, x - 1, m_margins.top() - 9), Qt::AlignRight | Qt::AlignBottom, text, false);
                else
                    label(edges(x - 25, 0, x + 24, m_margins.top() - 9), Qt::AlignHCenter | Qt::AlignBottom, text,
                          false);
            }
        }
        p.setPen(solid);
        p.drawText(QRect(x1 + w, 0, m_margins.right(), m_margins.top()), Qt::AlignCenter,
                   tr("测井曲线(CPS) 信息描述区"));
    }

    // Temperature scale along the bottom.
    {
        const int yb = y1 + h;
        const double min = m_dTempScaleMin;
        const double max = m_dTempScaleMax;
        p.setPen(QPen(m_tempColor, 1));
        p.drawLine(0, yb, width(), yb);
        const double ends[2][2] = {{double(x1), min}, {double(x1 + w), max}};
        for (const auto &e : ends) {
            p.drawLine(QPointF(e[0], yb + 8), QPointF(e[0], yb));
            label(edges(e[0] - 25, yb + 8, e[0] + 24, yb - 1 + m_margins.bottom()), Qt::AlignHCenter | Qt::AlignBottom,
                  QString::asprintf("%.0f", e[1]), true);
        }
        // The loop is empty when max equals min, so the division below is not reached with a span
        // of zero.
        for (const GrCurveLayout::Tick &t : GrCurveLayout::temperatureTicks(min, max)) {
            const double x = (t.value - min) * w / (max - min) + x1;
            p.drawLine(QPointF(x, yb + (t.major ? 8 : 4)), QPointF(x, yb));
            if (t.major)
                label(edges(x - 20, yb + 8, x + 19, yb - 1 + m_margins.bottom()), Qt::AlignHCenter | Qt::AlignTop,
                      QString::asprintf("%d", t.value), false);
        }
        p.drawText(QRect(x1 + w, yb, m_margins.right(), m_margins.bottom()), Qt::AlignCenter, tr("温度(℃)"));
    }

    // Depth scale on the left; none for a window of no height.
    if (h > 0) {
        p.setPen(QPen(Qt::gray, 1));
        p.drawLine(x1, y1, x1, y1 + h);
        // Depths are handled in centimetres because the ticks are whole numbers; they are divided
        // by 100 again for the labels.
        const double s = m_dStartDepth * 100.0;
        const double e = m_dStopDepth * 100.0;
        const double span = e - s;
        const QString startLabel =
            s == 0 ? QStringLiteral("0m") : MiscUtils::depthText(s / 100.0, 3) + QLatin1Char('m');
        label(edges(0, y1 - 40, x1 - 9, y1 - 1), Qt::AlignHCenter | Qt::AlignBottom, startLabel, true);
        label(edges(0, y1 + h, x1 - 9, y1 + h + 39), Qt::AlignHCenter | Qt::AlignTop,
              MiscUtils::depthText(e / 100.0, 3), true);
        for (const GrCurveLayout::Tick &t : GrCurveLayout::depthTicks(s, e)) {
            // For a window from 100 m to 102 m and h = 400, the tick 10060 lies 60 of 200 cm down,
            // at y1 + 120.
            const double y = (t.value - s) * h / span + y1;
            p.drawLine(QPointF(x1 - (t.major ? 8 : 4), y), QPointF(x1, y));
            // Numbers within 10 pixels of the top are dropped, as the start label sits directly
            // above that line.
            if (t.major && y > y1 + 10)
                label(edges(0, y - 20, x1 - 9, y + 19), Qt::AlignCenter, MiscUtils::depthText(t.value / 100.0, 3),
                      false);
        }
    }
    p.restore();
}

// Fills five parallel lists in which entry k belongs to the same mark; m_vecLegendIndex leads from
// k back to the position in m_grRockDescList. The first loop outlines the marks and measures their
// entries, the second draws the column. They cannot be merged, since columnTops() needs the
// heights of all entries before it can place the first.
void GrCurveHelperWidget::drawMarks(QPainter &p)
{
    // Cleared before the early returns, so that a paint without marks leaves empty lists behind.
    m_vecLegendIndex.clear();
    m_vecMarkRect.clear();
    m_vecLegendRect.clear();
    m_vecLegendAnchor.clear();
    m_vecLegendText.clear();
    if (m_grDataList.isEmpty() || m_grRockDescList.isEmpty())
        return;
    // The index range may be given in either order.
    const int lo = qMin(m_nStartIndex, m_nStopIndex);
    const int hi = qMax(m_nStartIndex, m_nStopIndex);
    for (int i = 0; i < m_grRockDescList.size(); ++i) {
        const QSharedPointer<GrRockDescInfo> &m = m_grRockDescList.at(i);
        // A mark has to lie wholly within the window; one that crosses either end is not shown.
        if (m && m->start_idx >= lo && m->start_idx <= hi && m->stop_idx >= lo && m->stop_idx <= hi)
            m_vecLegendIndex.append(i);
    }
    if (m_vecLegendIndex.isEmpty())
        return;

    p.save();
    const QFont baseFont = scaledFont(p.font(), 13);
    const QFont numberFont = scaledFont(baseFont, 18);
    const QFont entryFont = scaledFont(baseFont, 15);
    const QFontMetrics entryMetrics(entryFont);
    const int x1 = m_drawRect.left();
    const int y1 = m_drawRect.top();
    const int x2 = m_drawRect.right();
    const int y2 = m_drawRect.bottom();
    // An entry's text area is m_nLegendWidth - 82 pixels wide once the box offset and the picture
    // are taken off. Wrapping at 84 less keeps two pixels spare: a legend width of 300 gives 218
    // for the text and 216 for wrapping.
    const int available = m_nLegendWidth - 84;
    QVector<int> anchors;
    QVector<int> heights;

    for (int pos : qAsConst(m_vecLegendIndex)) {
        const GrRockDescInfo &m = *m_grRockDescList.at(pos);
        const bool selected = pos == m_nSelectedIndex;
        QString desc = m.rock_desc;
        // The pair is replaced first so that it becomes one space instead of two. wrapText() sets
        // the line breaks anew.
        desc.replace(QLatin1String("\r\n"), QLatin1String(" "));
        desc.replace(QLatin1Char('\n'), QLatin1Char(' '));
        desc.replace(QLatin1Char('\r'), QLatin1Char(' '));
        const int top = rowOf(m.start_idx);
        const int bottom = rowOf(m.stop_idx);
        // Counted by position in the whole list, not among the visible marks, so a mark keeps its
        // number when the window moves.
        const QString number = GrCurveLayout::markNumber(pos + 1);
        QPoint anchor(x1 + 10, qMin(top, bottom));
        QRect hit;
        // Type 1 is the rectangle mark, spanning the area's width less 10 pixels on each side.
        if (m.mark_type == 1) {
            const QPoint corners[4] = {QPoint(x1 + 10, top), QPoint(x2 - 10, top), QPoint(x2 - 10, bottom),
                                       QPoint(x1 + 10, bottom)};
            p.setPen(QPen(selected ? QColor(255, 0, 0, 128) : QColor(128, 128, 128, 128), 1, Qt::SolidLine));
            int minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
            for (const QPoint &c : corners) {
                // Each corner gets a small cross with arms of 5 pixels, cut at the edges of the
                // area.
                p.drawLine(qMax(c.x() - 5, x1), c.y(), qMin(c.x() + 5, x2), c.y());
                p.drawLine(c.x(), qMax(c.y() - 5, y1), c.x(), qMin(c.y() + 5, y2));
                minX = qMin(minX, c.x());
                maxX = qMax(maxX, c.x());
                minY = qMin(minY, c.y());
                maxY = qMax(maxY, c.y());
            }
            int hx = minX, hw = maxX - minX, hy = minY, hh = maxY - minY;
            // Thin marks get a rectangle of at least 20 by 20 around them, which also leaves room
            // for the number. A mark 5 rows high starting at row 200 gets rows 190 to 209, unless
            // the area's top is lower.
            if (hw <= 19) {
                hw = 20;
                hx = qMax(x1, hx - 10);
            }
            if (hh <= 19) {
                hh = 20;
                hy = qMax(y1, hy - 10);
            }
            hit = QRect(hx, hy, hw, hh);
            p.setPen(QPen(selected ? QColor(Qt::red) : QColor(Qt::black), 1, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(corners, 4);
            p.setFont(numberFont);
            p.drawText(hit, Qt::AlignCenter, number);
            // The first corner with the smallest y.
            anchor = corners[0].y() <= corners[2].y() ? corners[0] : corners[2];
        } else {
            // Marks of other kinds are not outlined; their rows still anchor the column entry.
            hit = QRect(QPoint(x1, qMin(top, bottom)), QPoint(x2, qMax(top, bottom)));
        }
        m_vecMarkRect.append(hit);

        // The entry says what the number in the outline stands for: the legend's name and the description. The
        // hint to double-click is shown only while there is nothing else to show.
        desc = desc.trimmed();
        const QStringList lines =
            desc.isEmpty() ? QStringList() : GrCurveLayout::wrapText(desc, entryMetrics, available);
        const QStringList names = MiscUtils::getRockNameList();
        QString head = number;
        // desc_type counts from 1; a value outside the list simply adds no name.
        if (m.desc_type >= 1 && m.desc_type <= names.size())
            head += QLatin1Char(' ') + names.at(m.desc_type - 1);
        else if (lines.isEmpty())
            head += tr(" 双击编辑");
        m_vecLegendText.append(lines.isEmpty() ? head : head + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
        // One row for the heading and at least one for the text, plus 10 as the gap to the next
        // box. With a font height of 20 and three lines this is 25 * 4 + 10 = 110.
        heights.append((entryMetrics.height() + 5) * (qMax(1, int(lines.size())) + 1) + 10);
        anchors.append(anchor.y());
        // The leader line starts at the area's right edge, level with the mark's upper row.
        m_vecLegendAnchor.append(QPoint(x2, anchor.y()));
    }

    const QVector<int> tops = GrCurveLayout::columnTops(anchors, heights, y1, y2);
    const QStringList images = MiscUtils::getRockImageList();
    p.setFont(entryFont);
    for (int k = 0; k < m_vecLegendIndex.size(); ++k) {
        const int pos = m_vecLegendIndex.at(k);
        const GrRockDescInfo &m = *m_grRockDescList.at(pos);
        // Taking 11 off the inclusive bottom corner leaves the gap free: a height of 110 draws a
        // box of 100 pixels.
        const QRect box(QPoint(x2 + 31, tops.at(k)), QPoint(x2 + m_nLegendWidth - 2, tops.at(k) + heights.at(k) - 11));
        m_vecLegendRect.append(box);
        p.setPen(QPen(pos == m_nSelectedIndex ? Qt::red : Qt::blue, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawLine(m_vecLegendAnchor.at(k), box.topLeft());
        p.drawRect(box);
        p.drawText(QRect(QPoint(box.left() + 50, box.top()), box.bottomRight()), Qt::AlignCenter,
                   m_vecLegendText.at(k));
        // Every legend of the list has its picture, the last two included.
        const int d = m.desc_type;
        if (d >= 1 && d <= images.size()) {
            const QPixmap picture(images.at(d - 1));
            // A picture that cannot be loaded leaves its place empty, and the entry keeps its
            // text. Otherwise it is stretched to 48 pixels wide, to fit the 50 that the text
            // leaves free.
            if (!picture.isNull())
                p.drawPixmap(box.left() + 2, box.top() + 2,
                             picture.scaled(48, qMax(1, box.bottom() - box.top() - 3), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation));
        }
    }
    p.restore();
}

void GrCurveHelperWidget::drawCurves(QPainter &p)
{
    const QRect area = m_drawRect;
    const int n = m_grDataList.size();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_grColor, 2.0));
    p.drawPolyline(GrCurveLayout::curvePoints(
        n, [this](int k) { return m_grDataList.at(k)->gr_data; }, m_dGrScaleMin, m_dGrScaleMax, area));
    // The second gamma curve shares the scale of the first, so the two can be compared directly.
    if (MiscUtils::isAzimuthGrData()) {
        p.setPen(QPen(m_gr2Color, 2.0));
        p.drawPolyline(GrCurveLayout::curvePoints(
            n, [this](int k) { return m_grDataList.at(k)->gr_data_2; }, m_dGrScaleMin, m_dGrScaleMax, area));
    }
    // Temperature is drawn over the same rows but against its own scale.
    p.setPen(QPen(m_tempColor, 2.0));
    p.drawPolyline(GrCurveLayout::curvePoints(
        n, [this](int k) { return m_grDataList.at(k)->temp_data; }, m_dTempScaleMin, m_dTempScaleMax, area));

    // Cursor and read-outs.
    if (!m_blMarking && m_nCurIndex >= m_nStartIndex && m_nCurIndex <= m_nStopIndex) {
        const int x1 = area.left();
        const int y1 = area.top();
        const int w = area.width();
        const int h = area.height();
        // The line snaps to the row of the current record instead of following the mouse's exact
        // height.
        const int sy = rowOf(m_nCurIndex);
        const int cx = m_nCurX;
        p.setPen(QPen(Qt::gray, 1.0));
        p.drawLine(x1, sy, x1 + w, sy);
        p.drawLine(cx, y1, cx, y1 + h);
        p.setFont(font());
        const QFontMetrics fm(p.font());
        auto readOut = [&](const QString &text, int left, int top) {
            const QRect box(left, top, fm.horizontalAdvance(text), fm.height());
            p.fillRect(box, Qt::black);
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, text);
        };
        // Centres a text on the cursor but keeps it inside the area. With x1 = 100, w = 400 and a
        // text 60 wide, a cursor at 300 gives 270, one at 110 gives 100 and one at 490 gives 440.
        auto leftFor = [&](int tw) {
            if (x1 + w - cx < tw / 2)
                return x1 + w - tw;
            if (tw / 2 > cx - x1)
                return x1;
            return cx - tw / 2;
        };
        // Reverses the mapping of the scale ticks: the read-outs show the scale values under the
        // cursor, not the readings stored in the record.
        const double gr = m_dGrScaleMin + (m_dGrScaleMax - m_dGrScaleMin) * (cx - x1) / w;
        const double temp = m_dTempScaleMin + (m_dTempScaleMax - m_dTempScaleMin) * (cx - x1) / w;
        const QString grText = QString::asprintf("%.2f", gr);
        const QString tempText = QString::asprintf("%.2f", temp);
        readOut(grText, leftFor(fm.horizontalAdvance(grText)), y1 + 5);
        readOut(tempText, leftFor(fm.horizontalAdvance(tempText)), y1 + h - fm.height() - 5);
        // Depth comes from the record itself, so it is left out when no record has this index.
        if (const GrDataInfo *r = recordOfIndex(m_nCurIndex)) {
            const QString depthText = MiscUtils::depthText(r->depth, 3);
            const int tw = fm.horizontalAdvance(depthText);
            readOut(depthText, x1 + w - tw - 5, sy - fm.height() / 2);
        }
    }
    p.restore();
}

void GrCurveHelperWidget::drawMarkingOverlay(QPainter &p)
{
    if (!m_blMarking || m_vecMarkPoint.isEmpty())
        return;
    p.save();
    // Keeps the circles and the rectangle off the scales and the mark column when the mouse leaves
    // the area.
    p.setClipRect(m_drawRect);
    p.setPen(QPen(QColor(0, 0, 255, 128), 2));
    p.setBrush(Qt::NoBrush);
    for (const QPoint &c : qAsConst(m_vecMarkPoint))
        p.drawEllipse(c, 5, 5);
    // The rectangle follows the mouse from the first point; normalizing it allows dragging up or
    // to the left.
    if (m_nMarkType == 1)
        p.drawRect(QRect(m_vecMarkPoint.first(), m_mousePos).normalized());
    p.restore();
}
