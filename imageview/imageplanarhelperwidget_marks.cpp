// Stored marks: drawing, labels, selection and the requests to edit or delete.
#include "imageview/imageplanarhelperwidget.h"

#include "app/dialogkeys.h"

#include "imageview/axislinepainter.h"
#include "imageview/dashlinepainter.h"

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/marklabellayout.h"
#include "numeric/miscutils_numeric.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace
{
// The column of the line through a and b at row r (x column, y row).
int columnAtRow(const QPoint &a, const QPoint &b, int r)
{
    if (a.x() == b.x())
        return a.x();
    const float xa = a.x(), ya = a.y(), xb = b.x(), yb = b.y();
    const float k = (ya - yb) / (xa - xb);
    const float intercept = (xa * yb - xb * ya) / (xa - xb);
    const float column = (float(r) - intercept) / k + 0.5f;
    // A flat edge cannot cross a row boundary; a non-finite column is never made an integer.
    if (!std::isfinite(column) || std::fabs(column) > 1.0e9f)
        return a.x();
    return int(column);
}
} // namespace

void ImagePlanarHelperWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescList.clear();
    m_rockDescList = list;
    m_nSelectedIndex = 0;
    invalidateMarkLayer();
    update();
}

void ImagePlanarHelperWidget::clearRockDescList()
{
    m_rockDescList.clear();
    invalidateMarkLayer();
    update();
}

void ImagePlanarHelperWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_rockDescTempList = list;
}

void ImagePlanarHelperWidget::setSelectedRockDesc(int index)
{
    if (index == m_nSelectedIndex)
        return;
    m_nSelectedIndex = index;
    invalidateMarkLayer();
    update();
}

QString ImagePlanarHelperWidget::circledNumberText(int n)
{
    switch (n) {
    case 1:
        return tr("①");
    case 2:
        return tr("②");
    case 3:
        return tr("③");
    case 4:
        return tr("④");
    case 5:
        return tr("⑤");
    case 6:
        return tr("⑥");
    case 7:
        return tr("⑦");
    case 8:
        return tr("⑧");
    case 9:
        return tr("⑨");
    case 10:
        return tr("⑩");
    default:
        return QStringLiteral("(%1)").arg(n);
    }
}

void ImagePlanarHelperWidget::coordPosStr2ScreenPolygon(const QString &coordPos, QPolygon &polygon, bool &blWhole) const
{
    polygon.clear();
    blWhole = false;
    const QVector<QPoint> points = MiscUtils::parseCoordPos(coordPos);
    if (points.isEmpty())
        return;
    int minRow = points.first().y();
    int maxRow = minRow;
    for (const QPoint &p : points) {
        minRow = qMin(minRow, p.y());
        maxRow = qMax(maxRow, p.y());
    }
    if (m_nStartPixel <= minRow && maxRow <= m_nStopPixel) {
        for (const QPoint &p : points)
            polygon.append(pixelToScreen(p.x(), p.y()));
        blWhole = true;
        return;
    }
    if (maxRow < m_nStartPixel || minRow > m_nStopPixel) {
        qDebug("坐标转换错误的情况!");
        return;
    }
    if (points.size() == 2) {
        qDebug("coordPosStr2ScreenPolygon: 直线与边界相交的情况!");
        QPoint upper = points.at(0);
        QPoint lower = points.at(1);
        if (lower.y() < upper.y())
            std::swap(upper, lower);
        const QPoint a = upper;
        const QPoint b = lower;
        if (upper.y() <= m_nStartPixel)
            upper = QPoint(columnAtRow(a, b, m_nStartPixel), m_nStartPixel);
        if (lower.y() >= m_nStopPixel)
            lower = QPoint(columnAtRow(a, b, m_nStopPixel), m_nStopPixel);
        polygon.append(pixelToScreen(upper.x(), upper.y()));
        polygon.append(pixelToScreen(lower.x(), lower.y()));
        return;
    }

    // A closed outline: cut against both rows of the band, so that a shape running past either end or both
    // keeps the part on show (the stored points are not touched).
    QVector<QPointF> outline;
    outline.reserve(points.size());
    for (const QPoint &p : points)
        outline.append(QPointF(p));
    const QVector<QPointF> clipped = MiscUtils::clipPolygonToRows(outline, m_nStartPixel, m_nStopPixel);
    for (const QPointF &p : clipped) {
        const QPoint q = MiscUtils::roundedPoint(p);
        const QPoint screen = pixelToScreen(q.x(), q.y());
        if (polygon.isEmpty() || polygon.last() != screen)
            polygon.append(screen);
    }
    while (polygon.size() > 1 && polygon.first() == polygon.last())
        polygon.removeLast();
}

QVector<QPolygonF> ImagePlanarHelperWidget::clippedSineTrace(const QString &coordPos) const
{
    QVector<QPolygonF> pieces;
    if (m_rowList.isEmpty())
        return pieces;
    const QVector<QVector<QPointF>> runs = MiscUtils::cutSineTraceRuns(
        MiscUtils::parseCoordPos(coordPos), m_rowList.first()->nPixelCount, m_nStartPixel, m_nStopPixel);
    for (const QVector<QPointF> &run : runs) {
        QPolygonF piece;
        for (const QPointF &p : run)
            piece.append(pixelToScreenF(p.x(), p.y()));
        pieces.append(piece);
    }
    return pieces;
}

// The dashed line from a mark's top line to its label. A label stacked far below the view would have the
// stroker cut thousands of dashes nobody sees: the line stops a little past the view's bottom instead, on
// the same course from the same start, so the dashes on show keep their places. (Labels pushed down the
// column stay where they are while their marks scroll, so the line's course changes at every step: it is
// drawn, not kept, its dashes filled rather than stroked.)
void ImagePlanarHelperWidget::drawLabelConnector(QPainter &painter, const QPoint &from, const QPoint &to,
                                                 const QRect &visible)
{
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.drawLine(from, to);
        return;
    }
    const int stop = visible.bottom() + 8;
    if (to.y() <= stop || from.y() >= stop) {
        DashLinePainter::drawLine(painter, QLineF(from, to));
        return;
    }
    const double t = double(stop - from.y()) / double(to.y() - from.y());
    DashLinePainter::drawLine(painter, QLineF(QPointF(from), QPointF(from.x() + (to.x() - from.x()) * t, stop)));
}

// A dashed line along a row in the painter's pen colour, from `from` to column `toX`: every mark has four,
// a hundred dashes each across the image, and they differ only in their row, so one picture serves all.
void ImagePlanarHelperWidget::drawDashedRow(QPainter &painter, const QPoint &from, int toX)
{
    const QColor colour = painter.pen().color();
    const QPoint to(toX, from.y());
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quint8(5) << colour.rgba() << toX - from.x();
    }
    m_layerPictures.draw(
        // The pen's two rows and a pixel to spare: the picture is blitted a hundred times a repaint.
        painter, from, key, [&]() { return QRect(from, to).normalized().adjusted(-2, -2, 2, 1); },
        [&](QPainter &on) {
            on.setPen(QPen(colour, 2, Qt::DashLine));
            AxisLinePainter::drawLine(on, from, to);
        });
}

void ImagePlanarHelperWidget::drawRockDesInfo(QPainter &painter)
{
    m_vecDepthTextRect.clear();
    m_depthTexts.clear();
    if (!m_blRockInfoVisible || m_rockDescList.isEmpty())
        return;
    painter.save();
    const QRect draw = getDrawRect();
    const int L = draw.left();
    const int Y = draw.top();
    const int R = draw.right();
    const int Yb = draw.bottom();
    const int G = m_nRockDescWidth + m_nRightMargin - 30;

    m_vecVisibleIndex.clear();
    QVector<int> candidates;
    for (int i = 0; i < m_rockDescList.size(); ++i) {
        const RockDescInfo &info = *m_rockDescList.at(i);
        if (info.start_pixel <= m_nStopPixel && info.stop_pixel >= m_nStartPixel)
            candidates.append(i);
    }

    QFont font = painter.font();
    font.setPixelSize(MiscUtils::getScaledSize(13, false));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    m_vecShapeRect.clear();
    m_vecLabelRect.clear();

    QFont numberFont = font;
    numberFont.setPixelSize(MiscUtils::getScaledSize(18, false));
    QFont labelFont = font;
    labelFont.setPixelSize(MiscUtils::getScaledSize(15, false));
    const int fh = QFontMetrics(labelFont).height();
    // Part of every picture's key; QFont::key() spells the whole font out each time it is asked.
    const QString numberFontKey = numberFont.key();
    const QString labelFontKey = labelFont.key();

    struct Label {
        QString text;
        int boxHeight;
        QPoint top;
        QPoint bottom;
    };
    QVector<Label> labels;
    for (int k = 0; k < candidates.size(); ++k) {
        const int idx = candidates.at(k);
        const RockDescInfo &info = *m_rockDescList.at(idx);
        const QStringList lines = markDescription(info).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QPolygon poly;
        bool whole = false;
        coordPosStr2ScreenPolygon(info.coord_pos, poly, whole);
        if (poly.isEmpty()) {
            qDebug("drawRockDesInfo: 无效路径 %d，继续下一个!", k);
            continue;
        }
        const bool selected = idx == m_nSelectedIndex;
        QColor colour = selected ? QColor(255, 0, 0, 128) : QColor(0, 0, 255, 128);
        painter.setPen(QPen(colour, 2, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);

        // An attitude cut by the loaded rows' edges: the part of its sine inside them, not the chord between
        // the cut ends. Its vertices are the picked points on show and the ends of the visible runs.
        QVector<QPolygonF> sinePieces;
        if (!whole && info.desc_type == 2)
            sinePieces = clippedSineTrace(info.coord_pos);
        if (!sinePieces.isEmpty()) {
            QPolygon vertices;
            for (const QPoint &p : MiscUtils::parseCoordPos(info.coord_pos))
                if (p.y() >= m_nStartPixel && p.y() <= m_nStopPixel)
                    vertices.append(pixelToScreen(p.x(), p.y()));
            for (const QPolygonF &piece : qAsConst(sinePieces)) {
                vertices.append(piece.first().toPoint());
                vertices.append(piece.last().toPoint());
            }
            poly = vertices;
        }

        int minX = poly.first().x(), maxX = minX, minY = poly.first().y(), maxY = minY;
        QPoint topVertex = poly.first();
        QPoint bottomVertex = poly.first();
        for (const QPoint &p : qAsConst(poly)) {
            minX = qMin(minX, p.x());
            maxX = qMax(maxX, p.x());
            if (p.y() < minY) {
                minY = p.y();
                topVertex = p;
            }
            if (p.y() > maxY) {
                maxY = p.y();
                bottomVertex = p;
            }
        }
        int x1 = minX, y1 = minY, w = maxX - minX, h = maxY - minY;
        if (w <= 19) {
            x1 = qMax(L, minX - 10);
            w = 20;
        }
        if (h <= 19) {
            y1 = qMax(Y, minY - 10);
            h = 20;
        }
        const QRect shapeBox(QPoint(x1, y1), QPoint(x1 + w - 1, y1 + h - 1));
        m_vecShapeRect.append(shapeBox);

        // The crosses at the vertices, the outline and the mark's number, kept as one picture while they, as
        // seen from the shape's top, stay the same (a scroll moves them, an edit or a zoom changes them).
        enum Outline : quint8 { None, Sine, SinePieces, Polygon };
        const Outline outline = whole && poly.size() == 2 && info.desc_type == 2 ? Sine
                                : !sinePieces.isEmpty()                          ? SinePieces
                                : poly.size() > 1                                ? Polygon
                                                                                 : None;
        // A cross near an edge of the draw rectangle is cut there; the sine runs across its whole width.
        const auto crossLines = [&](const QPoint &p) {
            return QVector<QPoint>{QPoint(qMax(L, p.x() - 5), p.y()), QPoint(qMin(R, p.x() + 5), p.y()),
                                   QPoint(p.x(), qMax(Y, p.y() - 5)), QPoint(p.x(), qMin(Yb, p.y() + 5))};
        };
        const QString number = circledNumberText(idx + 1);
        const QPoint anchor(L, minY);
        QByteArray shapeKey;
        {
            QDataStream key(&shapeKey, QIODevice::WriteOnly);
            key << quint8(1) << colour.rgba() << quint8(outline) << L - anchor.x() << R - anchor.x();
            for (const QPoint &p : qAsConst(poly)) {
                key << p - anchor;
                for (const QPoint &end : crossLines(p))
                    key << end - anchor;
            }
            for (const QPolygonF &piece : qAsConst(sinePieces))
                key << piece.translated(-QPointF(anchor));
            key << number << numberFontKey << shapeBox.topLeft() - anchor << shapeBox.size();
        }
        const auto shapeBounds = [&]() {
            QRect area(QPoint(minX, minY), QPoint(maxX, maxY));
            for (const QPoint &p : qAsConst(poly)) {
                const QVector<QPoint> ends = crossLines(p);
                area |= QRect(ends.at(0), ends.at(1)) | QRect(ends.at(2), ends.at(3));
            }
            if (outline == Sine)
                area |= QRect(QPoint(L, minY), QPoint(R, maxY));
            for (const QPolygonF &piece : qAsConst(sinePieces))
                area |= piece.boundingRect().toAlignedRect();
            area |= shapeBox | QFontMetrics(numberFont).boundingRect(shapeBox, Qt::AlignCenter, number);
            return area.adjusted(-4, -4, 4, 4);
        };
        const auto paintShape = [&](QPainter &on) {
            on.setPen(QPen(colour, 2, Qt::SolidLine));
            on.setBrush(Qt::NoBrush);
            for (const QPoint &p : qAsConst(poly)) {
                const QVector<QPoint> ends = crossLines(p);
                AxisLinePainter::drawLine(on, ends.at(0), ends.at(1));
                AxisLinePainter::drawLine(on, ends.at(2), ends.at(3));
            }
            if (outline == Sine)
                on.drawPath(buildSinePath(poly.at(0).x(), poly.at(0).y(), poly.at(1).x(), poly.at(1).y()));
            else if (outline == SinePieces)
                for (const QPolygonF &piece : qAsConst(sinePieces))
                    on.drawPolyline(piece);
            else if (outline == Polygon)
                on.drawPolygon(poly);
            on.setFont(numberFont);
            on.drawText(shapeBox, Qt::AlignCenter, number);
        };
        m_layerPictures.draw(painter, anchor, shapeKey, shapeBounds, paintShape);

        QString text = number + QLatin1Char('\n');
        int height = fh + 2;
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList pieces = MarkLabelLayout::wrapLine(lines.at(i), labelFont, G - 8);
            text += pieces.join(QLatin1Char('\n'));
            height += (fh + 2) * pieces.size();
            if (i + 1 < lines.size())
                text += QLatin1Char('\n');
        }
        labels.append({text, height + 10, topVertex, bottomVertex});
        m_vecVisibleIndex.append(idx);
    }

    QVector<int> wanted;
    QVector<int> heights;
    for (const Label &label : qAsConst(labels)) {
        wanted.append(label.top.y() - 10);
        heights.append(label.boxHeight);
    }
    const QVector<int> tops = MarkLabelLayout::stackTops(wanted, heights, Y, Yb);
    for (int j = 0; j < labels.size(); ++j)
        m_vecLabelRect.append(
            QRect(QPoint(R + 30, tops.at(j)), QPoint(R + 30 + G - 1, tops.at(j) + heights.at(j) - 11)));

    painter.setFont(labelFont);
    const QFontMetrics labelMetrics(labelFont);

    // The depths in the left column: a start depth just above its line, a stop depth just below its own. Marks
    // close together would put one mark's stop over the next one's start, in reversed order; laid out
    // together in the order of their lines they never overlap and read downwards.
    struct DepthText {
        int lineY;
        int sequence;
        int wantedTop;
        QString text;
    };
    QVector<DepthText> depthTexts;
    const int depthHeight = labelMetrics.height() + 2;
    for (int j = 0; j < labels.size(); ++j) {
        const RockDescInfo &info = *m_rockDescList.at(m_vecVisibleIndex.at(j));
        const double start = m_blAbsElevation ? elevationAt(info.start_depth) : info.start_depth;
        depthTexts.append({labels.at(j).top.y(), 2 * j, labels.at(j).top.y() - 4 - depthHeight,
                           QStringLiteral("(%1m)").arg(MiscUtils::depthText(start))});
        if (info.desc_type != 5) {
            const double stop = m_blAbsElevation ? elevationAt(info.stop_depth) : info.stop_depth;
            depthTexts.append({labels.at(j).bottom.y(), 2 * j + 1, labels.at(j).bottom.y() + 4,
                               QStringLiteral("(%1m)").arg(MiscUtils::depthText(stop))});
        }
    }
    std::sort(depthTexts.begin(), depthTexts.end(), [](const DepthText &a, const DepthText &b) {
        return a.lineY != b.lineY ? a.lineY < b.lineY : a.sequence < b.sequence;
    });
    QVector<int> depthWanted;
    for (const DepthText &d : qAsConst(depthTexts))
        depthWanted.append(d.wantedTop);
    const QVector<int> depthTops = MarkLabelLayout::spreadTops(
        depthWanted, QVector<int>(depthTexts.size(), depthHeight), 0, qMax(0, height() - 1));
    for (int i = 0; i < depthTexts.size() && i < depthTops.size(); ++i) {
        m_vecDepthTextRect.append(QRect(0, depthTops.at(i), m_nRockInfoWidth, depthHeight));
        m_depthTexts.append(depthTexts.at(i).text);
    }

    const QRect visible = rect();
    for (int j = 0; j < labels.size(); ++j) {
        const int idx = m_vecVisibleIndex.at(j);
        const RockDescInfo &info = *m_rockDescList.at(idx);
        const Label &label = labels.at(j);
        const QRect &box = m_vecLabelRect.at(j);
        painter.setPen(QPen(idx == m_nSelectedIndex ? QColor(255, 0, 0) : QColor(0, 0, 255), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        drawDashedRow(painter, QPoint(L, label.top.y()), R);
        drawDashedRow(painter, QPoint(L, label.bottom.y()), R);
        drawLabelConnector(painter, QPoint(R, label.top.y()), box.topLeft(), visible);
        // Labels stacked below the view's bottom are laid out (their boxes take clicks once scrolled to) but
        // not drawn: their text is the costliest part of a repaint and none of it would show.
        if (box.adjusted(-2, -2, 2, 2).intersects(visible)) {
            const QColor boxColour = idx == m_nSelectedIndex ? QColor(255, 0, 0) : QColor(0, 0, 255);
            // Each line of the label: its box and the font it is drawn in (a line wider than the column, a
            // number or depth range that is never cut, is drawn smaller to fit).
            const auto layoutLines = [&]() {
                QVector<QPair<QRect, QFont>> placed;
                const QStringList lines = label.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                int y = box.top();
                for (int i = 0; i < lines.size(); ++i) {
                    const int lineHeight = labelMetrics.boundingRect(lines.at(i)).height() + 2;
                    QFont lineFont = labelFont;
                    const double wide = labelMetrics.horizontalAdvance(lines.at(i));
                    if (wide > G - 8 && G > 8)
                        lineFont.setPixelSize(qMax(6, int(labelFont.pixelSize() * (G - 8) / wide)));
                    placed.append({QRect(box.left() + 4, y, G - 8, lineHeight), lineFont});
                    y += lineHeight;
                }
                return qMakePair(lines, placed);
            };
            const auto lineFlags = [](int i) { return i == 0 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter); };
            QByteArray boxKey;
            {
                QDataStream key(&boxKey, QIODevice::WriteOnly);
                key << quint8(3) << boxColour.rgba() << label.text << labelFontKey << box.size() << G;
            }
            // Laid out once when the picture is made (the bounds come first), or when painted directly.
            QPair<QStringList, QVector<QPair<QRect, QFont>>> laid;
            m_layerPictures.draw(
                painter, box.topLeft(), boxKey,
                [&]() {
                    QRect area = box;
                    laid = layoutLines();
                    for (int i = 0; i < laid.second.size(); ++i) {
                        const QRect &lineBox = laid.second.at(i).first;
                        area |= lineBox;
                        area |= QFontMetrics(laid.second.at(i).second)
                                    .boundingRect(lineBox, lineFlags(i), laid.first.at(i));
                    }
                    return area.adjusted(-4, -4, 4, 4);
                },
                [&](QPainter &on) {
                    on.setPen(QPen(boxColour, 2, Qt::DashLine));
                    on.setBrush(Qt::NoBrush);
                    on.drawRect(box);
                    if (laid.first.isEmpty())
                        laid = layoutLines();
                    for (int i = 0; i < laid.second.size(); ++i) {
                        on.setFont(laid.second.at(i).second);
                        on.drawText(laid.second.at(i).first, lineFlags(i), laid.first.at(i));
                    }
                });
        }

        drawDashedRow(painter, QPoint(0, label.top.y()), m_nRockInfoWidth);
        if (info.desc_type != 5)
            drawDashedRow(painter, QPoint(0, label.bottom.y()), m_nRockInfoWidth);
    }
    for (int i = 0; i < m_vecDepthTextRect.size(); ++i) {
        const int idx = m_vecVisibleIndex.at(depthTexts.at(i).sequence / 2);
        const QColor textColour = idx == m_nSelectedIndex ? QColor(255, 0, 0) : QColor(0, 0, 255);
        const QRect &box = m_vecDepthTextRect.at(i);
        const QString &text = depthTexts.at(i).text;
        QByteArray textKey;
        {
            QDataStream key(&textKey, QIODevice::WriteOnly);
            key << quint8(4) << textColour.rgba() << text << labelFontKey << box.size();
        }
        m_layerPictures.draw(
            painter, box.topLeft(), textKey,
            [&]() { return (box | labelMetrics.boundingRect(box, Qt::AlignCenter, text)).adjusted(-4, -4, 4, 4); },
            [&](QPainter &on) {
                // A neighbour's line may pass under a moved text: the text keeps a white ground of its own width.
                const int textWidth = qMin(box.width(), labelMetrics.horizontalAdvance(text) + 4);
                on.fillRect(QRect(box.center().x() - textWidth / 2, box.top() + 1, textWidth, box.height() - 2),
                            Qt::white);
                on.setPen(QPen(textColour, 2));
                on.setFont(labelFont);
                on.drawText(box, Qt::AlignCenter, text);
            });
    }
    painter.restore();
}

void ImagePlanarHelperWidget::selectionPress(const QPoint &pt)
{
    for (int i = 0; i < m_vecVisibleIndex.size(); ++i) {
        const bool inShape = i < m_vecShapeRect.size() && m_vecShapeRect.at(i).contains(pt);
        const bool inLabel = i < m_vecLabelRect.size() && m_vecLabelRect.at(i).contains(pt);
        if (inShape || inLabel) {
            // The view never changes its own selection: the page does, through setSelectedRockDesc.
            if (m_vecVisibleIndex.at(i) != m_nSelectedIndex)
                emit rockDescSelectedChanged(m_vecVisibleIndex.at(i));
            return;
        }
    }
}

void ImagePlanarHelperWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Handled here rather than passed on as a press: only labels react to a double click.
    m_curPoint = QPoint(int(std::floor(event->localPos().x() + 0.5)), int(std::floor(event->localPos().y() + 0.5)));
    if (m_rockDescList.isEmpty() || m_vecVisibleIndex.isEmpty())
        return;
    for (int i = 0; i < m_vecLabelRect.size() && i < m_vecVisibleIndex.size(); ++i) {
        if (m_vecLabelRect.at(i).contains(m_curPoint)) {
            emit rockDescEditTrigged(m_vecVisibleIndex.at(i));
            return;
        }
    }
}

void ImagePlanarHelperWidget::showRockMenu(const QPoint &pt)
{
    for (int i = 0; i < m_vecLabelRect.size() && i < m_vecVisibleIndex.size(); ++i) {
        if (!m_vecLabelRect.at(i).contains(pt))
            continue;
        if (m_vecVisibleIndex.at(i) != m_nSelectedIndex)
            return;
        QMenu menu(this);
        menu.addAction(tr("启动编辑"), this, &ImagePlanarHelperWidget::onMenuRockEditTriggered);
        menu.addAction(tr("删除此条记录"), this, &ImagePlanarHelperWidget::onMenuRockDelCurTriggered);
        menu.addAction(tr("删除所有记录"), this, &ImagePlanarHelperWidget::onMenuRockDelAllTriggered);
        menu.exec(m_globalPoint);
        return;
    }
}

void ImagePlanarHelperWidget::onMenuRockEditTriggered()
{
    emit rockDescEditTrigged(m_nSelectedIndex);
}

namespace
{
bool confirmDeletion(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, ImagePlanarHelperWidget::tr("提示"), text, QMessageBox::NoButton, parent);
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QPushButton *yes = box.addButton(ImagePlanarHelperWidget::tr("是"), QMessageBox::YesRole);
    DialogKeys::setSafeAnswer(&box, box.addButton(ImagePlanarHelperWidget::tr("否"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
}
} // namespace

void ImagePlanarHelperWidget::onMenuRockDelCurTriggered()
{
    if (m_deletionCheck && !m_deletionCheck())
        return;
    if (confirmDeletion(this, tr("您将删除当前的岩性描述记录，此操作不可恢复，您确定这样做么？")))
        emit delRockDescFromIdx(m_nSelectedIndex);
}

void ImagePlanarHelperWidget::onMenuRockDelAllTriggered()
{
    if (m_deletionCheck && !m_deletionCheck())
        return;
    if (confirmDeletion(this, tr("您将删除所有的岩性描述记录，此操作不可恢复，您确定这样做么？")))
        emit delRockDescFromIdx(-1);
}
