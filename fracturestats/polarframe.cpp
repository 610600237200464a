#include "fracturestats/polarframe.h"

#include "datafiles/miscutils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace
{

int g(int v)
{
    return MiscUtils::getScaledSize(v, false);
}

} // namespace

QPointF PolarFrame::polarToXY(double r, double theta)
{
    const double t = (theta + 90.0) * 0.017453292519943295;
    return QPointF(r * std::cos(t), -r * std::sin(t));
}

double PolarFrame::labelPixels(const Style &style, Variant variant)
{
    return variant != PolePlot ? double(int(style.scaleFontSize)) : style.scaleFontSize;
}

QFont PolarFrame::labelFont(double pixels)
{
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(pixels)));
    font.setWeight(50);
    return font;
}

double PolarFrame::labelRoom(const Style &style, Variant variant)
{
    // Outside the circle stand the degree numbers and beyond them the compass letters: "270" and "W" side by side,
    // "360" and "N" one over the other, each with a gap.
    const QFontMetricsF fm(labelFont(labelPixels(style, variant)));
    const double across =
        3 * kLabelGap + fm.horizontalAdvance(QStringLiteral("270")) + fm.horizontalAdvance(QStringLiteral("W"));
    const double upright = 3 * kLabelGap + 2 * fm.height();
    return std::max(across, upright);
}

double PolarFrame::fitScale(const QSize &size, const Style &style, Variant variant)
{
    const int side = std::min(size.width(), size.height() - style.titleHeight);
    // The circle fills the square less a fixed share, and less the room its labels take where the square is small:
    // a narrow window keeps every letter on the picture.
    const double byShare = side / (2.0 * style.halfExtent);
    const double byLabels = (side / 2.0 - labelRoom(style, variant)) / style.radius;
    if (!(byShare > 0.0))
        return byShare;
    return std::min(byShare, byLabels);
}

double PolarFrame::drawTitle(QPainter *painter, const QSize &size, const QString &title, const Style &style,
                             Variant variant)
{
    const int w = size.width();
    const int h = size.height();
    painter->fillRect(QRect(0, 0, w, h), Qt::white);

    QFont titleFont = painter->font();
    titleFont.setPixelSize(std::max(1, int(style.titleFontSize)));
    titleFont.setWeight(75);
    painter->setFont(titleFont);
    painter->setPen(Qt::black);
    painter->drawText(QRect(0, h - style.titleHeight, w, style.titleHeight), Qt::AlignCenter, title);

    // A diagram with no room above the title band would get a scale of zero or less and pens divided by it.
    const double s = fitScale(size, style, variant);
    if (!(s > 0.0))
        return 0.0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->translate(w / 2, (h - style.titleHeight) / 2);
    painter->scale(s, s);
    return s;
}

void PolarFrame::drawAxis(QPainter *painter, double s, const Style &style, Variant variant,
                          QVector<QPolygonF> *labelShapes)
{
    const int R = int(style.radius);
    const bool rose = variant != PolePlot;
    const bool strike = variant == StrikeRose;

    painter->save();
    QPen pen(Qt::black, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));

    const QRect circle(-R, -R, 2 * R, 2 * R);
    if (strike)
        painter->drawArc(circle, 0, 180 * 16);
    else
        painter->drawEllipse(circle);

    painter->save();
    painter->setPen(QPen(Qt::gray, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (int i = 0; i < 36; ++i) {
        const int angle = i * 10;
        if (!rose)
            painter->drawLine(QLineF(0.0, 0.0, 0.0, -R));
        else if (!strike || angle <= 90 || angle >= 270)
            painter->drawLine(QLineF(0.0, -R, 0.0, -R + 6.0 / s));
        painter->rotate(10.0);
    }
    painter->restore();

    const double fs = labelPixels(style, variant);
    QFont labelFont = painter->font();
    labelFont.setFamily(QStringLiteral("Arial"));
    labelFont.setPixelSize(std::max(1, int(fs / s)));
    labelFont.setWeight(50);
    painter->setFont(labelFont);
    QVector<QPolygonF> placed;
    drawLabels(painter, s, style, variant, placed);

    if (rose)
        drawRoseScale(painter, s, style, variant, placed);
    else
        drawPoleRings(painter, s, style, placed);
    painter->restore();
    if (labelShapes)
        *labelShapes = placed;
}

double PolarFrame::numberGap(const Style &style, Variant variant)
{
    return std::max(3.0, 0.3 * labelPixels(style, variant));
}

bool PolarFrame::placeApart(const QVector<QRectF> &boxes, double gap, QVector<QPolygonF> &placed)
{
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF padded = boxes[i].adjusted(-gap, -gap, gap, gap);
        for (int j = 0; j < i; ++j) {
            if (padded.intersects(boxes[j]))
                return false;
        }
        for (const QPolygonF &other : qAsConst(placed)) {
            if (QPolygonF(padded).intersects(other))
                return false;
        }
    }
    for (const QRectF &box : boxes)
        placed.append(QPolygonF(box));
    return true;
}

void PolarFrame::drawLabels(QPainter *painter, double s, const Style &style, Variant variant,
                            QVector<QPolygonF> &placed)
{
    const double R = style.radius;
    const bool strike = variant == StrikeRose;
    const QFontMetricsF fm(labelFont(labelPixels(style, variant)));
    const double fh = fm.height();
    const double g = kLabelGap;
    auto w = [&](const QString &t) { return fm.horizontalAdvance(t); };
    // Every label is a box in screen pixels around a point of the circle; one that would cover a label already
    // placed, or leave the picture, is left out. The letters and the four numbers come first.
    QRectF picture = painter->window();
    picture.setBottom(picture.bottom() - style.titleHeight);
    QFont pixelFont = painter->font();
    pixelFont.setPixelSize(std::max(1, int(labelPixels(style, variant))));
    auto place = [&](const QString &text, const QRectF &pixels, double rotation, const QPointF &anchor) {
        painter->save();
        painter->translate(anchor);
        painter->rotate(rotation);
        painter->scale(1.0 / s, 1.0 / s);
        painter->setFont(pixelFont);
        const QPolygonF shape = painter->transform().map(QPolygonF(pixels));
        const QPolygonF padded = painter->transform().map(QPolygonF(pixels.adjusted(-1, 0, 1, 0)));
        bool free = picture.isEmpty() || picture.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shape.boundingRect());
        for (const QPolygonF &other : qAsConst(placed))
            free = free && !other.intersects(padded);
        if (free) {
            painter->drawText(pixels, Qt::AlignCenter, text);
            placed.append(shape);
        }
        painter->restore();
    };
    auto upright = [&](const QString &text, double cx, double cy) {
        place(text, QRectF(-w(text) / 2, -fh / 2, w(text), fh), 0.0, QPointF(cx, cy));
    };
    const double r1 = R + (g + fh / 2) / s;       // centre of the numbers over and under the circle
    const double r2 = R + (2 * g + 1.5 * fh) / s; // the letters beyond them
    upright(QStringLiteral("N"), 0.0, -r2);
    if (!strike)
        upright(QStringLiteral("S"), 0.0, r2);
    upright(QStringLiteral("E"), R + (2 * g + w(QStringLiteral("90")) + w(QStringLiteral("E")) / 2) / s, 0.0);
    upright(QStringLiteral("W"), -R - (2 * g + w(QStringLiteral("270")) + w(QStringLiteral("W")) / 2) / s, 0.0);
    upright(QStringLiteral("360"), 0.0, -r1);
    if (!strike)
        upright(QStringLiteral("180"), 0.0, r1);
    upright(QStringLiteral("90"), R + (g + w(QStringLiteral("90")) / 2) / s, 0.0);
    upright(QStringLiteral("270"), -R - (g + w(QStringLiteral("270")) / 2) / s, 0.0);

    // Spoke labels run along their spokes from just outside the circle: outward on the right half, inward on the
    // left. Every thirtieth degree first, so that a crowded circle keeps an even set.
    QVector<int> order;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 36; ++i) {
            if (i % 9 != 0 && (i % 3 == 0) == (pass == 0))
                order.append(i);
        }
    }
    for (int i : qAsConst(order)) {
        const int a = 10 * i;
        if (strike && a > 90 && a < 270)
            continue;
        const QString text = QString::number(a);
        const double t = (a - 90.0) * 0.017453292519943295;
        const QPointF edge(R * std::cos(t), R * std::sin(t));
        // Screen rotation of the text: along the spoke, read from the left.
        const bool right = i < 18;
        const double rotation = right ? a - 90.0 : a + 90.0;
        const QRectF box = right ? QRectF(g, -fh / 2, w(text), fh) : QRectF(-g - w(text), -fh / 2, w(text), fh);
        place(text, box, rotation, edge);
    }
}

void PolarFrame::drawPoleRings(QPainter *painter, double s, const Style &style, QVector<QPolygonF> &placed)
{
    const int R = int(style.radius);
    const int n = style.maxDip / std::max(1, style.angleStep);
    // The dips 30 and 60 on the horizontal axis, each on both sides, the outer first: a ring too close to the
    // other's number, or to its own on the other side of the centre, keeps no number.
    const QFontMetricsF fm(labelFont(labelPixels(style, PolePlot)));
    const double gap = numberGap(style, PolePlot);
    bool labelled[2] = {false, false};
    for (int k : {6, 3}) {
        if (k >= n)
            continue;
        const double r = double(k) * R / n;
        const QString text = QString::number(10 * k);
        const double w = fm.horizontalAdvance(text);
        QVector<QRectF> boxes;
        for (double x : {r, -r}) {
            const QPointF centre = painter->transform().map(QPointF(x, 0.0));
            boxes.append(QRectF(centre.x() - w / 2, centre.y() - fm.height() / 2, w, fm.height()));
        }
        labelled[k == 6 ? 1 : 0] = placeApart(boxes, gap, placed);
    }
    for (int k = 1; k < n; ++k) {
        const double r = double(k) * R / n;
        painter->setPen(QPen(Qt::gray, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QPointF(0.0, 0.0), r, r);
        if ((k == 3 && labelled[0]) || (k == 6 && labelled[1])) {
            painter->setPen(QPen(Qt::black, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
            const QString text = QString::number(10 * k);
            painter->drawText(QRectF(r - g(20), g(-20), g(40), g(40)), Qt::AlignCenter, text);
            painter->drawText(QRectF(-r - g(20), g(-20), g(40), g(40)), Qt::AlignCenter, text);
        }
    }
}

void PolarFrame::drawRoseScale(QPainter *painter, double s, const Style &style, Variant variant,
                               QVector<QPolygonF> &placed)
{
    const int R = int(style.radius);
    const bool strike = variant == StrikeRose;
    painter->setPen(QPen(Qt::gray, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (strike)
        painter->drawLine(QLineF(0.0, -R, 0.0, 0.0));
    else
        painter->drawLine(QLineF(0.0, R, 0.0, -R));
    painter->drawLine(QLineF(R, 0.0, -R, 0.0));

    const int outerValue = style.outerValue > 0 ? style.outerValue : 5;
    const int ringStep = style.ringStep > 0 ? style.ringStep : 1;
    const int m = outerValue / ringStep;

    painter->setPen(QPen(Qt::black, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    const QFontMetrics fm = painter->fontMetrics();
    const int fp = painter->font().pixelSize();
    auto boxesOf = [&](int k) {
        const QString text = QString::number(ringStep * k);
        const int w = fm.boundingRect(text).width();
        const int c = R * k / m;
        QVector<QPoint> centres{{0, -c}, {-c, 0}, {c, 0}};
        if (!strike)
            centres.insert(1, QPoint(0, c));
        QVector<QRect> boxes;
        for (const QPoint &centre : centres)
            boxes.append(QRect(centre.x() - w / 2, centre.y() - fp / 2, w, fp));
        return boxes;
    };
    // Every count, or every second, third … where the circle is too small for all of them apart; a count that
    // would touch a degree number outside the circle is left out.
    const double gap = numberGap(style, variant);
    auto pixelsOf = [&](int k) {
        QVector<QRectF> pixels;
        for (const QRect &box : boxesOf(k))
            pixels.append(painter->transform().mapRect(QRectF(box)));
        return pixels;
    };
    QVector<int> shown;
    for (int stride = 1; stride < m && shown.isEmpty(); ++stride) {
        QVector<QPolygonF> counts;
        bool apart = true;
        for (int k = stride; k < m && apart; k += stride)
            apart = placeApart(pixelsOf(k), gap, counts);
        for (int k = stride; k < m && apart; k += stride) {
            if (placeApart(pixelsOf(k), gap, placed))
                shown.append(k);
        }
    }
    for (int k : qAsConst(shown)) {
        const QString text = QString::number(ringStep * k);
        for (const QRect &box : boxesOf(k)) {
            painter->fillRect(box, Qt::white);
            painter->drawText(box, Qt::AlignCenter, text);
        }
    }
}
