#include "fracturestats/polarframe.h"

#include "datafiles/miscutils.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{

int g(int v)
{
    return MiscUtils::getScaledSize(v, false);
}

// Labels stand at whole logical units: each coordinate is computed in real numbers and truncated.
void drawLabel(QPainter *painter, double x, double y, const QString &text)
{
    painter->drawText(QPoint(int(x), int(y)), text);
}

} // namespace

QPointF PolarFrame::polarToXY(double r, double theta)
{
    const double t = (theta + 90.0) * 0.017453292519943295;
    return QPointF(r * std::cos(t), -r * std::sin(t));
}

double PolarFrame::fitScale(const QSize &size, const Style &style)
{
    const int side = std::min(size.width(), size.height() - style.titleHeight);
    return side / (2.0 * style.halfExtent);
}

double PolarFrame::drawTitle(QPainter *painter, const QSize &size, const QString &title, const Style &style)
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
    const double s = fitScale(size, style);
    if (!(s > 0.0))
        return 0.0;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->translate(w / 2, (h - style.titleHeight) / 2);
    painter->scale(s, s);
    return s;
}

void PolarFrame::drawAxis(QPainter *painter, double s, const Style &style, Variant variant)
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

    const double fs = rose ? double(int(style.scaleFontSize)) : style.scaleFontSize;
    QFont labelFont = painter->font();
    labelFont.setFamily(QStringLiteral("Arial"));
    labelFont.setPixelSize(std::max(1, int(fs / s)));
    labelFont.setWeight(50);
    painter->setFont(labelFont);

    if (!style.printMode) {
        drawLabel(painter, -8 / s, -R - (g(6) + fs) / s, QStringLiteral("N"));
        if (!strike)
            drawLabel(painter, -8 / s, (2 * fs + g(2)) / s + R, QStringLiteral("S"));
        drawLabel(painter, -R - g(55) / s, g(8) / s, QStringLiteral("W"));
        drawLabel(painter, g(40) / s + R, g(8) / s, QStringLiteral("E"));

        drawLabel(painter, g(-16) / s, -R - g(6) / s, QStringLiteral("360"));
        if (!strike)
            drawLabel(painter, g(-16) / s, (g(2) + fs) / s + R, QStringLiteral("180"));
        drawLabel(painter, g(6) / s + R, g(8) / s, QStringLiteral("90"));
        drawLabel(painter, -R - g(35) / s, g(8) / s, QStringLiteral("270"));
    } else {
        drawLabel(painter, -fs / (2 * s), -R - (g(26) + fs) / s, QStringLiteral("N"));
        if (!strike)
            drawLabel(painter, -fs / (2 * s), (2 * fs + g(22)) / s + R, QStringLiteral("S"));
        drawLabel(painter, -R - g(120) / s, g(8) / s, QStringLiteral("W"));
        drawLabel(painter, g(90) / s + R, g(8) / s, QStringLiteral("E"));

        drawLabel(painter, -fs / s, -R - g(16) / s, QStringLiteral("360"));
        if (!strike)
            drawLabel(painter, -fs / s, (g(16) + fs) / s + R, QStringLiteral("180"));
        drawLabel(painter, g(16) / s + R, g(8) / s, QStringLiteral("90"));
        drawLabel(painter, -R - g(60) / s, g(8) / s, QStringLiteral("270"));
    }

    // Spoke labels run along their spokes: outward on the right half, inward on the left.
    for (int i = 0; i < 36; ++i) {
        if (i % 9 == 0)
            continue;
        const int a = 10 * i;
        if (strike && a > 90 && a < 270)
            continue;
        const double r = i < 18 ? double(R) : R + g(30) / s;
        painter->save();
        painter->rotate(a);
        const QPointF p = painter->transform().map(QPointF(0.0, -r));
        painter->rotate(i < 18 ? -90.0 : 90.0);
        const QPointF q = painter->transform().inverted().map(p);
        const double dx = style.printMode ? (i < 18 ? 2.0 : -5.0) : 1.0;
        drawLabel(painter, q.x() + dx, q.y() + 2, QString::number(a));
        painter->restore();
    }

    if (rose)
        drawRoseScale(painter, s, style, variant);
    else
        drawPoleRings(painter, s, style);
    painter->restore();
}

void PolarFrame::drawPoleRings(QPainter *painter, double s, const Style &style)
{
    const int R = int(style.radius);
    const int n = style.maxDip / std::max(1, style.angleStep);
    for (int k = 1; k < n; ++k) {
        const double r = double(k) * R / n;
        painter->setPen(QPen(Qt::gray, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QPointF(0.0, 0.0), r, r);
        if (k == 3 || k == 6) {
            painter->setPen(QPen(Qt::black, style.axisPenWidth / s, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
            const QString text = QString::number(10 * k);
            painter->drawText(QRectF(r - g(20), g(-20), g(40), g(40)), Qt::AlignCenter, text);
            painter->drawText(QRectF(-r - g(20), g(-20), g(40), g(40)), Qt::AlignCenter, text);
        }
    }
}

void PolarFrame::drawRoseScale(QPainter *painter, double s, const Style &style, Variant variant)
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
    for (int k = 1; k < m; ++k) {
        const QString text = QString::number(ringStep * k);
        const int w = fm.boundingRect(text).width();
        const int c = R * k / m;
        QVector<QPoint> centres{{0, -c}, {-c, 0}, {c, 0}};
        if (!strike)
            centres.insert(1, QPoint(0, c));
        for (const QPoint &centre : centres) {
            const QRect box(centre.x() - w / 2, centre.y() - fp / 2, w, fp);
            painter->fillRect(box, Qt::white);
            painter->drawText(box, Qt::AlignCenter, text);
        }
    }
}
