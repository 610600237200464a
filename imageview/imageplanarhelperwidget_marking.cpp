// The measuring tools: collecting points, live drawing and the sine traces of the attitude tools.
#include "imageview/imageplanarhelperwidget.h"

#include "datafiles/miscutils.h"
#include "numeric/miscutils_numeric.h"

#include <QMouseEvent>
#include <QVector2D>
#include <QPainter>
#include <QSet>

#include <cmath>

void ImagePlanarHelperWidget::setToolType(int tool)
{
    m_nToolType = tool;
    m_blMarking = tool >= 1 && tool <= 6;
    setCursor(m_blMarking ? Qt::CrossCursor : Qt::ArrowCursor);
    m_mapPolygon.clear();
}

void ImagePlanarHelperWidget::markingPress(QMouseEvent *event)
{
    const QRect draw = getDrawRect();
    if (event->button() == Qt::LeftButton) {
        // A click in a ruler or margin takes the nearest point of the image.
        const QPoint pt(qBound(draw.left(), m_curPoint.x(), draw.right()),
                        qBound(draw.top(), m_curPoint.y(), draw.bottom()));
        m_mapPolygon.append(pt);
        const int count = m_mapPolygon.size();
        if ((m_nToolType == 1 || m_nToolType == 2 || m_nToolType == 3) && count == 2) {
            m_blMarking = false;
            qDebug("缝宽、产状、矩形标记完成，开始计算相关参数!");
            calcMapResult();
            setCursor(Qt::ArrowCursor);
        } else if (m_nToolType == 5 && count == 1) {
            m_blMarking = false;
            qDebug("横线标记完成，开始计算相关参数!");
            calcMapResult();
            setCursor(Qt::ArrowCursor);
        }
        update();
        return;
    }
    if (event->button() == Qt::RightButton) {
        m_blMarking = false;
        if (m_nToolType == 4 && m_mapPolygon.size() >= 2) {
            calcMapResult();
        } else if (m_nToolType == 6 && m_mapPolygon.size() >= 3) {
            QSet<int> columns;
            for (const QPoint &p : qAsConst(m_mapPolygon))
                columns.insert(p.x());
            // The fit needs three columns; with fewer it would store a flat trace at the left edge.
            const QVector<QPoint> fitted = columns.size() < 3 ? QVector<QPoint>() : fitSineTrace(m_mapPolygon);
            // Its top and bottom give the attitude: one off the image (points along a short stretch of an arch give
            // a curve far taller than the image) has no depth to measure from.
            const auto onImage = [this](const QPoint &p) {
                QVector2D scale;
                float depth = 0.0f, azimuth = 0.0f;
                int column = 0, row = 0;
                ushort pixel = 0;
                return getPointInfo(p.x(), p.y(), scale, depth, azimuth, column, row, pixel) && std::isfinite(depth);
            };
            QString why;
            if (columns.size() < 3) {
                qDebug("产状拟合点的列数不足3个，取消标记 ... %d", int(columns.size()));
                why = tr("所选的点只在 %1 列上，拟合至少需要 3 个不同列的点").arg(columns.size());
            } else if (fitted.size() != 2 || !onImage(fitted.at(0)) || !onImage(fitted.at(1))) {
                qDebug("产状拟合曲线的最高点或最低点不在图像上，取消标记");
                why = tr("拟合出的正弦曲线的最高点或最低点不在图像上（所选的点只覆盖了迹线的一小段），"
                         "请沿裂隙迹线在孔壁一周上多选几个点");
            }
            if (!why.isEmpty()) {
                cancelMarking();
                setCursor(Qt::ArrowCursor);
                update();
                refuseMark(tr("产状自动拟合未得到产状：%1。").arg(why));
                return;
            }
            m_nToolType = 2;
            m_mapPolygon = fitted;
            calcMapResult();
        } else {
            cancelMarking();
        }
        setCursor(Qt::ArrowCursor);
        update();
        return;
    }
    update();
}

bool ImagePlanarHelperWidget::cancelPick()
{
    // Only the pick under way: a finished one waiting to be stored is the description panel's to give up, on an
    // answer about it.
    if (!m_blMarking)
        return false;
    qDebug("取消当前标记!");
    cancelMarking();
    setCursor(Qt::ArrowCursor);
    update();
    return true;
}

void ImagePlanarHelperWidget::clearFinishedTrace()
{
    if (m_blMarking)
        return;
    m_mapPolygon.clear();
    update();
}

void ImagePlanarHelperWidget::setUnstoredMark(const RockDescInfo &info)
{
    m_unstoredMark = info;
    m_blUnstoredMark = true;
    update();
}

void ImagePlanarHelperWidget::clearUnstoredMark()
{
    if (!m_blUnstoredMark)
        return;
    m_blUnstoredMark = false;
    m_unstoredMark = RockDescInfo();
    update();
}

// The measurement waiting to be stored, in the colours of a pick: where its points lie in the loaded rows, the
// circles of its points and the shape its tool draws between them.
void ImagePlanarHelperWidget::drawUnstoredMark(QPainter &painter)
{
    if (!m_blUnstoredMark)
        return;
    QPolygon poly;
    bool whole = false;
    coordPosStr2ScreenPolygon(m_unstoredMark.coord_pos, poly, whole);
    if (poly.isEmpty())
        return;
    painter.save();
    const QRect draw = getDrawRect();
    const QPen pen(QColor(0, 0, 255, 128), 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawPointCircles(painter, poly, poly.size(), Qt::NoBrush, pen, 10, 10, draw);
    switch (m_unstoredMark.desc_type) {
    case 2:
        if (whole && poly.size() == 2) {
            painter.drawPath(buildSinePath(poly.at(0).x(), poly.at(0).y(), poly.at(1).x(), poly.at(1).y()));
        } else {
            // Cut by the loaded rows: the part of its sine on show.
            for (const QPolygonF &piece : clippedSineTrace(m_unstoredMark.coord_pos))
                painter.drawPolyline(piece);
        }
        break;
    case 5:
        painter.drawLine(draw.left(), poly.first().y(), draw.right(), poly.first().y());
        break;
    default:
        // A gap width's segment, a rectangle's four corners, a polygon's vertices.
        if (poly.size() > 1)
            painter.drawPolygon(poly);
        break;
    }
    painter.restore();
}

// Drops the points and tells the receivers to clear what they show of the last measurement.
void ImagePlanarHelperWidget::cancelMarking()
{
    m_blMarking = false;
    m_mapPolygon.clear();
    emit mapPolygonFinished(QString(""), RockDescInfo());
}

void ImagePlanarHelperWidget::drawPointCircles(QPainter &painter, const QVector<QPoint> &points, int count,
                                               const QBrush &brush, const QPen &pen, int width, int height,
                                               const QRect &clip)
{
    painter.save();
    painter.setPen(pen);
    painter.setBrush(brush);
    for (int i = 0; i < count && i < points.size(); ++i) {
        const QPoint &p = points.at(i);
        const QRect box = QRect(p.x() - width / 2, p.y() - height / 2, width, height).intersected(clip);
        if (!box.isEmpty())
            painter.drawEllipse(box);
    }
    painter.restore();
}

void ImagePlanarHelperWidget::drawMarking(QPainter &painter)
{
    // Which points the attitude tool wants, where the user clicks: any two others give a wrong dip.
    if (m_blMarking && m_nToolType == 2) {
        painter.save();
        const QRect draw = getDrawRect();
        const QString hint = attitudeHint();
        const QFontMetrics fm(painter.font());
        // Wrapped to the image's width: a narrow view shows the whole hint on more lines.
        const QRect text =
            fm.boundingRect(QRect(0, 0, qMax(40, draw.width() - 20), 10000), Qt::TextWordWrap | Qt::AlignLeft, hint);
        const QRect box(draw.left() + 4, draw.top() + 4, text.width() + 12, text.height() + 6);
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(6, 3, -6, -3), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, hint);
        painter.restore();
    }
    if (m_mapPolygon.isEmpty())
        return;
    // A finished pick taken as the measurement waiting to be stored is drawn from its record (drawUnstoredMark),
    // not twice; one that is not (yet) taken, while the user is asked about it, shows beside the kept one.
    if (!m_blMarking && m_blUnstoredMark && m_unstoredMark.coord_pos == m_strFinishedCoordPos) {
        m_mapPolygon.clear();
        return;
    }
    painter.save();
    const QRect draw = getDrawRect();
    QPen pen(QColor(0, 0, 255, 128), 2);
    painter.setPen(pen);
    drawPointCircles(painter, m_mapPolygon, m_mapPolygon.size(), painter.brush(), pen, 10, 10, draw);
    painter.setBrush(Qt::NoBrush);
    const QPoint first = m_mapPolygon.first();
    const int count = m_mapPolygon.size();
    if (m_blMarking) {
        switch (m_nToolType) {
        case 1:
            painter.drawLine(first, m_curPoint);
            break;
        case 2:
            painter.drawPath(buildSinePath(first.x(), first.y(), m_curPoint.x(), m_curPoint.y()));
            break;
        case 3:
            painter.drawRect(QRect(first, m_curPoint));
            break;
        case 4: {
            QPolygon line(m_mapPolygon);
            line.append(m_curPoint);
            painter.drawPolyline(line);
            break;
        }
        case 6:
            painter.drawPath(buildFittedSinePath(m_mapPolygon));
            break;
        default:
            break;
        }
    } else {
        switch (m_nToolType) {
        case 1:
            if (count == 2)
                painter.drawLine(first, m_mapPolygon.at(1));
            break;
        case 2:
            if (count == 2)
                painter.drawPath(buildSinePath(first.x(), first.y(), m_mapPolygon.at(1).x(), m_mapPolygon.at(1).y()));
            break;
        case 3:
            if (count == 2)
                painter.drawRect(QRect(first, m_mapPolygon.at(1)));
            break;
        case 4:
            painter.drawPolygon(QPolygon(m_mapPolygon));
            break;
        case 5:
            if (count == 1)
                painter.drawLine(draw.left(), first.y(), draw.right(), first.y());
            break;
        case 6:
            painter.drawPath(buildFittedSinePath(m_mapPolygon));
            break;
        default:
            break;
        }
        // A finished mark is painted once; afterwards it comes back as a stored mark.
        m_mapPolygon.clear();
    }
    painter.restore();
}

QPainterPath ImagePlanarHelperWidget::buildSinePath(double x1, double y1, double x2, double y2) const
{
    QPainterPath path;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const QRect draw = getDrawRect();
    const double L = draw.left();
    // Both points in one column: no sine passes through them; show the segment between them.
    if (x1 == x2) {
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
        return path;
    }
    const double omega = M_PI / std::fabs(x2 - x1);
    const double a = (y2 - y1) / 2.0;
    const double m = (y1 + y2) / 2.0;
    // asin((y1 - m) / a) is -pi/2 for every a; written out so that a flat trace (a = 0) stays finite.
    const double phi = -M_PI / 2.0 - (x1 - L) * omega;
    const int width = draw.right() - draw.left();
    for (int i = 0; i <= width; ++i) {
        const double y = std::sin(i * omega + phi) * a + m;
        if (i == 0)
            path.moveTo(L, y);
        else
            path.lineTo(L + i, y);
    }
    return path;
}

namespace
{
struct SineFit {
    double amplitude = 0.0;
    double omega = 0.0;
    double phase = 0.0;
    double offset = 0.0;
    double y0 = 0.0;
    int period = 0;
};

SineFit fitOnDrawWidth(const QVector<QPoint> &points, const QRect &draw)
{
    SineFit fit;
    fit.period = draw.right() - draw.left() + 1;
    fit.y0 = points.first().y();
    QVector<QPoint> relative;
    relative.reserve(points.size());
    for (const QPoint &p : points)
        relative.append(QPoint(p.x() - draw.left(), p.y() - points.first().y()));
    MiscUtils::fitSineCurve(relative, fit.period, fit.amplitude, fit.omega, fit.phase, fit.offset);
    return fit;
}
} // namespace

QPainterPath ImagePlanarHelperWidget::buildFittedSinePath(const QVector<QPoint> &points) const
{
    QPainterPath path;
    if (points.size() < 3)
        return path;
    const QRect draw = getDrawRect();
    const SineFit fit = fitOnDrawWidth(points, draw);
    for (int j = 0; j < fit.period; ++j) {
        const double y = fit.amplitude * std::sin(j * fit.omega + fit.phase) + fit.offset + fit.y0;
        if (j == 0)
            path.moveTo(draw.left(), y);
        else
            path.lineTo(draw.left() + j, y);
    }
    return path;
}

QVector<QPoint> ImagePlanarHelperWidget::fitSineTrace(const QVector<QPoint> &points) const
{
    if (points.size() < 3)
        return {};
    const QRect draw = getDrawRect();
    const SineFit fit = fitOnDrawWidth(points, draw);
    if (fit.period <= 0)
        return {};
    double yMin = 0.0, yMax = 0.0;
    int jMin = 0, jMax = 0;
    for (int j = 0; j < fit.period; ++j) {
        const double y = fit.amplitude * std::sin(j * fit.omega + fit.phase) + fit.offset + fit.y0;
        if (j == 0 || y < yMin) {
            yMin = y;
            jMin = j;
        }
        if (j == 0 || y > yMax) {
            yMax = y;
            jMax = j;
        }
    }
    // A fit that went nowhere (points on one line, a curve of no finite height) has no top or bottom.
    if (!(std::fabs(yMin) < 1e9) || !(std::fabs(yMax) < 1e9))
        return {};
    // Top first, as the attitude tool expects; the y values are truncated toward zero.
    return {QPoint(draw.left() + jMin, int(yMin)), QPoint(draw.left() + jMax, int(yMax))};
}
