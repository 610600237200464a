// Painting of the unrolled view: the kept picture of rulers, composed image, stored marks and hole-diameter
// arrows, and the live trace over it.
#include "imageview/imageplanarhelperwidget.h"

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/depthruler.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <limits>

bool ImagePlanarHelperWidget::LayerKey::operator==(const LayerKey &other) const
{
    return size == other.size && devicePixelRatio == other.devicePixelRatio && font == other.font &&
           palette == other.palette && direction == other.direction && imageKey == other.imageKey &&
           header == other.header && mouthElevation == other.mouthElevation && sectionLength == other.sectionLength &&
           imageMode == other.imageMode && marks == other.marks;
}

// What the stored layers read besides the members whose setters invalidate them: the record and the marks
// are shared with the page, which may change them in place before it asks for a repaint.
ImagePlanarHelperWidget::LayerKey ImagePlanarHelperWidget::layerKey(qreal devicePixelRatio) const
{
    LayerKey key;
    key.size = size();
    key.devicePixelRatio = devicePixelRatio;
    key.font = font();
    key.palette = palette();
    key.direction = layoutDirection();
    key.imageKey = m_composeImage ? m_composeImage->cacheKey() : 0;
    key.header = m_pShareData.data();
    if (m_pShareData) {
        key.mouthElevation = m_pShareData->headerExt.dMouthElevation;
        key.sectionLength = m_pShareData->lynxHeader.section_length;
    }
    key.imageMode = m_nImageMode;
    uint h = uint(m_rockDescList.size());
    const auto mix = [&h](uint v) { h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2); };
    for (const QSharedPointer<RockDescInfo> &mark : m_rockDescList) {
        if (!mark)
            continue;
        mix(qHash(mark->desc_type));
        mix(qHash(mark->start_pixel));
        mix(qHash(mark->stop_pixel));
        mix(qHash(mark->start_depth));
        mix(qHash(mark->stop_depth));
        mix(qHash(mark->coord_pos));
        mix(qHash(mark->rock_desc));
    }
    key.marks = h;
    return key;
}

bool ImagePlanarHelperWidget::LayerKey::sameBase(const LayerKey &other) const
{
    LayerKey copy = other;
    copy.marks = marks;
    return *this == copy;
}

void ImagePlanarHelperWidget::invalidateLayers()
{
    m_blLayersValid = false;
    m_blBaseValid = false;
    m_blKeepBase = false;
}

void ImagePlanarHelperWidget::invalidateMarkLayer()
{
    m_blLayersValid = false;
    m_blKeepBase = true;
}

void ImagePlanarHelperWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!hasSectionData()) {
        painter.fillRect(rect(), Qt::white);
        m_layerCache = QPixmap(); // no picture of the last file is kept once it is gone
        m_baseCache = QPixmap();
        m_blBaseValid = false;
        m_stretchedImage = QImage();
        qDebug("ImagePlanarHelperWidget: 数据为空，直接返回了!");
        return;
    }
    // A painter that scales or turns (the view rendered into a scaled target) gets every layer drawn at its
    // own resolution; a kept picture would be stretched.
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        paintLayers(painter);
        drawUnstoredMark(painter);
        drawMarking(painter);
        return;
    }
    // The device painted on, not this widget: a rendering into an image of another pixel ratio must not
    // reuse the screen's picture.
    const QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = device ? device->devicePixelRatioF() : devicePixelRatioF();
    const LayerKey key = layerKey(ratio);
    if (!m_blLayersValid || !(key == m_layerKey) || m_layerCache.isNull()) {
        // Marks edited in the page's records show in the key alone: only their layer is painted again.
        if (m_blLayersValid && key.sameBase(m_layerKey))
            m_blKeepBase = true;
        // The same pixmap is painted over while its size holds: the rulers fill it wholly first.
        const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
        const auto fit = [&pixels, ratio](QPixmap &pixmap) {
            if (pixmap.size() != pixels || pixmap.devicePixelRatioF() != ratio) {
                pixmap = QPixmap(pixels);
                pixmap.setDevicePixelRatio(ratio);
            }
        };
        fit(m_layerCache);
        // The state a painter on this widget starts with, so that the picture is the one painted directly.
        const auto start = [this](QPainter &on) {
            on.setPen(palette().color(foregroundRole()));
            on.setBrush(palette().brush(backgroundRole()));
            on.setFont(font());
            on.setLayoutDirection(layoutDirection());
        };
        const bool baseKept = m_blBaseValid && key.sameBase(m_layerKey) && m_baseCache.size() == pixels &&
                              m_baseCache.devicePixelRatioF() == ratio;
        m_layerPictures.beginPass();
        if (!baseKept && m_blKeepBase) {
            fit(m_baseCache);
            QPainter base(&m_baseCache);
            start(base);
            paintBaseLayers(base);
            m_blBaseValid = true;
        } else if (!baseKept) {
            m_baseCache = QPixmap();
            m_blBaseValid = false;
        }
        QPainter layers(&m_layerCache);
        if (m_blBaseValid) {
            layers.setCompositionMode(QPainter::CompositionMode_Source);
            layers.drawPixmap(0, 0, m_baseCache);
            layers.setCompositionMode(QPainter::CompositionMode_SourceOver);
            start(layers);
        } else {
            start(layers);
            paintBaseLayers(layers);
        }
        paintMarkLayers(layers);
        m_layerPictures.endPass();
        layers.end();
        m_layerKey = key;
        m_blLayersValid = true;
    }
    painter.drawPixmap(0, 0, m_layerCache);
    // The live trace goes over everything, so the marks under it never hide where the mouse is.
    drawUnstoredMark(painter);
    drawMarking(painter);
}

void ImagePlanarHelperWidget::paintLayers(QPainter &painter)
{
    paintBaseLayers(painter);
    paintMarkLayers(painter);
}

void ImagePlanarHelperWidget::paintBaseLayers(QPainter &painter)
{
    drawRulers(painter);

    // One composed line a widget row: the image is stretched across only, so each row is painted where the
    // mapping and the ruler put its depth.
    const QRect draw = getDrawRect();
    drawComposedImage(painter, QRect(draw.left(), draw.top(), draw.width(), composedLineCount()));
}

// The composed image stretched across into `target`. Qt stretches a 16-bit image onto the 32-bit layer pixel by
// pixel through its general transform path, the dearest part of a repaint after a scroll; the same pixels come
// from a table of the columns Qt samples (found by letting it stretch one row of column numbers the same way)
// and a table of its 16 to 32-bit colours, into a 32-bit image drawn unscaled. Anything else goes to drawImage.
void ImagePlanarHelperWidget::drawComposedImage(QPainter &painter, const QRect &target)
{
    const QImage &image = *m_composeImage;
    const QTransform shift = painter.worldTransform();
    const QPaintDevice *device = painter.device();
    const bool plain = device && device->devicePixelRatioF() == 1.0 && shift.type() <= QTransform::TxTranslate &&
                       shift.dx() == std::floor(shift.dx()) && shift.dy() == std::floor(shift.dy()) &&
                       image.format() == QImage::Format_RGB16 && image.width() > 0 && image.width() <= 0xFFFF &&
                       target.height() == image.height() && target.width() > 0 && target.left() >= 0 &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0 &&
                       !painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (!plain) {
        painter.drawImage(target, image);
        return;
    }
    if (m_stretchedKey != image.cacheKey() || m_stretchedImage.size() != target.size() ||
        m_stretchedLeft != target.left() + int(shift.dx())) {
        static const QVector<QRgb> colours = [] {
            QImage all(256, 256, QImage::Format_RGB16);
            for (int v = 0; v < 65536; ++v)
                reinterpret_cast<quint16 *>(all.scanLine(v / 256))[v % 256] = quint16(v);
            const QImage wide = all.convertToFormat(QImage::Format_RGB32);
            QVector<QRgb> table(65536);
            for (int v = 0; v < 65536; ++v)
                table[v] = reinterpret_cast<const QRgb *>(wide.constScanLine(v / 256))[v % 256];
            return table;
        }();
        // Where Qt's stretch of this width into this place on the device takes each column from.
        const int left = target.left() + int(shift.dx());
        QImage numbers(image.width(), 1, QImage::Format_RGB16);
        for (int c = 0; c < image.width(); ++c)
            reinterpret_cast<quint16 *>(numbers.scanLine(0))[c] = quint16(c);
        QImage probe(left + target.width(), 1, QImage::Format_RGB32);
        probe.fill(Qt::black);
        {
            QPainter on(&probe);
            on.drawImage(QRect(left, 0, target.width(), 1), numbers);
        }
        QHash<QRgb, int> columnOf;
        for (int c = 0; c < image.width(); ++c)
            columnOf.insert(colours.at(c), c);
        QVector<int> columns(target.width());
        const QRgb *sampled = reinterpret_cast<const QRgb *>(probe.constScanLine(0)) + left;
        for (int x = 0; x < target.width(); ++x)
            columns[x] = qBound(0, columnOf.value(sampled[x], 0), image.width() - 1);
        m_stretchedImage = QImage(target.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            const quint16 *from = reinterpret_cast<const quint16 *>(image.constScanLine(y));
            QRgb *to = reinterpret_cast<QRgb *>(m_stretchedImage.scanLine(y));
            for (int x = 0; x < target.width(); ++x)
                to[x] = colours.at(from[columns.at(x)]);
        }
        m_stretchedKey = image.cacheKey();
        m_stretchedLeft = left;
    }
    painter.drawImage(target.topLeft(), m_stretchedImage);
}

void ImagePlanarHelperWidget::paintMarkLayers(QPainter &painter)
{
    if (m_blRockInfoVisible)
        drawRockDesInfo(painter);
    drawHoleDiameterArrows(painter);
}

// A ruler text in the painter's font and pen, kept as a picture: the same depths come back at other rows as
// the view scrolls. The rectangle's fraction of a pixel is part of the key, so the text lands where drawText
// would put it.
void ImagePlanarHelperWidget::drawKeptText(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    const QPoint anchor(int(std::floor(rect.left())), int(std::floor(rect.top())));
    const QFont font = painter.font();
    const QColor colour = painter.pen().color();
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << quint8(7) << colour.rgba() << text << font.key() << flags << rect.size()
            << rect.topLeft() - QPointF(anchor);
    }
    m_layerPictures.draw(
        painter, anchor, key,
        [&]() {
            return (rect | QFontMetricsF(font).boundingRect(rect, flags, text)).toAlignedRect().adjusted(-4, -4, 4, 4);
        },
        [&](QPainter &on) {
            on.setFont(font);
            on.setPen(painter.pen());
            on.drawText(rect, flags, text);
        });
}

void ImagePlanarHelperWidget::drawRulers(QPainter &painter)
{
    painter.save();
    painter.fillRect(painter.window(), Qt::white);
    QFont font = painter.font();
    font.setPixelSize(MiscUtils::getScaledSize(13, false));
    painter.setFont(font);
    const double fh = QFontMetricsF(font).height();
    const int C = m_nRockInfoGap + m_nRockInfoWidth;

    const QRect draw = getDrawRect();
    const double L = draw.left();
    const double Y = draw.top();
    const int W = draw.width();
    // Ticks sit on the widget row that shows their depth, by the same axis as the image and the read-out.
    const double bottomY = depthToScreenRow(double(m_fBottomDepth));
    const double N = bottomY - Y;

    painter.drawLine(QLineF(L, Y, L, Y + N));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QLineF(L, Y, L - 16, Y));

    DepthRuler::Layout ruler = DepthRuler::compute(m_fTopDepth, m_fBottomDepth, Y, N, fh);
    for (int j = 0; j < ruler.ticks.size(); ++j) {
        DepthRuler::Tick &tick = ruler.ticks[j];
        tick.y = depthToScreenRow(tick.centimetre * 0.01);
        ruler.positions[j + 1] = tick.y;
    }
    const double labelWidth = L - 16 - C;
    const QFont rulerFont = font;
    // Labels stand whole in the ruler's column: where the widest (an elevation below zero of five or six digits) is
    // wider than the column, every label of the ruler is drawn smaller alike.
    {
        const float t = 100.0f * m_fTopDepth;
        const float b = 100.0f * m_fBottomDepth;
        QStringList texts = {rulerLabelText(double(t) * 0.01), rulerLabelText(double(b) * 0.01)};
        for (const DepthRuler::Tick &tick : qAsConst(ruler.ticks))
            texts << rulerLabelText(tick.centimetre * 0.01);
        double widest = 0.0;
        const QFontMetricsF metrics(font);
        for (const QString &text : qAsConst(texts))
            widest = qMax(widest, metrics.boundingRect(QRectF(), Qt::AlignCenter, text).width());
        const double room = labelWidth - 4.0; // a little white beside the widget's edge and the ticks
        if (widest > room && widest > 0.0) {
            font.setPixelSize(qMax(7, int(std::floor(font.pixelSize() * room / widest))));
            painter.setFont(font);
        }
    }
    for (const DepthRuler::Tick &tick : qAsConst(ruler.ticks)) {
        painter.drawLine(QLineF(L, tick.y, L - 16, tick.y));
        drawKeptText(painter, QRectF(C, tick.y - 15, labelWidth, 30), Qt::AlignCenter,
                     rulerLabelText(tick.centimetre * 0.01));
    }
    const float t = 100.0f * m_fTopDepth;
    const float b = 100.0f * m_fBottomDepth;
    if (ruler.topLabel)
        drawKeptText(painter, QRectF(C, 0, labelWidth, Y + fh / 2), Qt::AlignHCenter | Qt::AlignBottom,
                     rulerLabelText(double(t) * 0.01));
    painter.drawLine(QLineF(L, Y + N, L - 16, Y + N));
    if (ruler.bottomLabel)
        drawKeptText(painter, QRectF(C, Y + N - fh / 2, labelWidth, 30), Qt::AlignHCenter | Qt::AlignTop,
                     rulerLabelText(double(b) * 0.01));

    painter.setFont(rulerFont);
    // Azimuth ruler: what the attitudes count a column from (north, or the hole's low side) at both edges.
    const QStringList names = HoleDirection::of(m_pShareData.data()).columnLabels();
    for (int j = 0; j <= 20; ++j) {
        const int x = draw.left() + j * W / 20;
        if (j % 5 == 0) {
            painter.drawLine(QLineF(x, Y, x, Y - 16));
            drawKeptText(painter, QRectF(x - 15, 0, 30, Y - 16), Qt::AlignCenter, names.at(j / 5));
        } else {
            painter.drawLine(QLineF(x, Y, x, Y - 8));
        }
    }
    painter.drawLine(QLineF(L, Y, L, Y + N));

    if (m_blRockInfoVisible) {
        painter.setPen(QPen(Qt::black, 2));
        for (int j = 0; j + 1 < ruler.positions.size(); ++j) {
            const QRectF bar(C - 20, ruler.positions.at(j), 20, ruler.positions.at(j + 1) - ruler.positions.at(j));
            painter.setBrush(j % 2 == 0 ? Qt::red : Qt::white);
            painter.drawRect(bar);
        }
    }
    painter.restore();
}

void ImagePlanarHelperWidget::drawHoleDiameterArrows(QPainter &painter)
{
    if (m_mapHoleDiameter.isEmpty() || m_vecDepth.isEmpty())
        return;
    const float top = m_vecDepth.first().x();
    const float bottom = m_vecDepth.last().y();
    QList<float> depths;
    for (auto it = m_mapHoleDiameter.constBegin(); it != m_mapHoleDiameter.constEnd(); ++it)
        if (it.key() >= top && it.key() <= bottom)
            depths.append(it.key());
    if (depths.isEmpty())
        return;

    painter.save();
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.setBrush(QColor(255, 0, 0));
    QFont font = painter.font();
    font.setPixelSize(MiscUtils::getScaledSize(13, false));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int fh = metrics.height();
    const QRect draw = getDrawRect();
    const int L = draw.left();
    const int R = draw.right();
    const int Y = draw.top();

    // The arrows point at the depth on both edges of the wall; the value goes beside the image, never on
    // it, where it would hide the wall and the traces picked there: into the blank right column while the
    // mark columns are hidden, else into the depth ruler's label column, clear of the ruler's own labels.
    const int C = m_nRockInfoGap + m_nRockInfoWidth;
    const int rightRoom = width() - 1 - R - 6;
    const bool besideRight =
        !m_blRockInfoVisible && rightRoom >= metrics.horizontalAdvance(QStringLiteral("D = 000mm"));
    QVector<QPair<int, int>> taken; // label bands of the depth ruler, widget y
    if (!besideRight) {
        const double D = getDepthSpan();
        const double N = D > 0.0 ? (double(m_fBottomDepth) - double(m_fTopDepth)) * draw.height() / D : 0.0;
        const QFontMetricsF rulerMetrics(font);
        const double rulerLine = rulerMetrics.height() * (m_blAbsElevation ? 2 : 1);
        const DepthRuler::Layout ruler = DepthRuler::compute(m_fTopDepth, m_fBottomDepth, Y, N, rulerMetrics.height());
        for (const DepthRuler::Tick &tick : ruler.ticks)
            taken.append({int(std::floor(tick.y - rulerLine / 2)), int(std::ceil(tick.y + rulerLine / 2))});
        if (ruler.topLabel)
            taken.append({0, int(std::ceil(Y + rulerMetrics.height() / 2))});
        if (ruler.bottomLabel)
            taken.append({int(std::floor(Y + N - rulerMetrics.height() / 2)), int(std::ceil(Y + N + rulerLine))});
    }
    auto isFree = [&taken, fh](int centre) {
        const int a = centre - fh / 2, b = centre - fh / 2 + fh;
        for (const auto &band : taken)
            if (a < band.second && band.first < b)
                return false;
        return true;
    };

    for (float d : depths) {
        const QPoint p = depthToScreen(d, 0);
        if (p.x() < 0 && p.y() < 0)
            continue;
        const int x = p.x();
        const int y = p.y();
        const QString text =
            QStringLiteral("D = %1mm").arg(ImageBaseWidget::roundHalfUp(double(m_mapHoleDiameter.value(d)) * 1000.0));

        QPainterPath left;
        left.moveTo(x, y);
        left.lineTo(x + 50, y);
        QPolygonF leftHead({QPointF(x, y), QPointF(x + 16, y + 4), QPointF(x + 16, y - 4)});
        left.addPolygon(leftHead);
        left.closeSubpath();
        painter.drawPath(left);

        QPainterPath right;
        right.moveTo(R - 50, y);
        right.lineTo(R, y);
        QPolygonF rightHead({QPointF(R, y), QPointF(R - 16, y + 4), QPointF(R - 16, y - 4)});
        right.addPolygon(rightHead);
        right.closeSubpath();
        painter.drawPath(right);

        if (besideRight) {
            painter.drawText(QRect(R + 6, y - fh / 2, rightRoom, fh), Qt::AlignLeft | Qt::AlignVCenter, text);
            continue;
        }
        // The nearest place to the arrow's depth that no ruler label holds.
        int centre = y;
        if (!isFree(centre)) {
            int best = y;
            int bestDistance = std::numeric_limits<int>::max();
            for (const auto &band : taken) {
                for (int candidate : {band.first - (fh - fh / 2), band.second + fh / 2}) {
                    const int distance = std::abs(candidate - y);
                    if (distance < bestDistance && isFree(candidate)) {
                        best = candidate;
                        bestDistance = distance;
                    }
                }
            }
            centre = best;
        }
        painter.drawText(QRect(C, centre - fh / 2, L - 16 - C, fh), Qt::AlignCenter, text);
    }
    painter.restore();
}
