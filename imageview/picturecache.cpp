/*
 * Draws a part of a widget once into a transparent image and copies that image on later calls with
 * the same key. A miss in draw() makes room through dropUntil(), paints the new image and stores
 * it; hit or miss, the entry is then stamped with the current pass number. beginPass() advances
 * that number and endPass() drops entries by it, so the two belong around one repaint. The budget
 * test reads m_bytes alone, so that sum has to change with each insertion and removal.
 */
#include "imageview/picturecache.h"

#include <QPaintDevice>
#include <QPainter>
#include <QtMath>

#include <cmath>

void PictureCache::draw(QPainter &painter, const QPoint &anchor, const QByteArray &key,
                        const std::function<QRect()> &bounds, const std::function<void(QPainter &)> &paint)
{
    // A picture blitted through a fractional move or a scale would not land on the pixels painted directly.
    const QTransform t = painter.worldTransform();
    const QPaintDevice *device = painter.device();
    if (!device || t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) {
        paint(painter);
        return;
    }
    const qreal ratio = device->devicePixelRatioF();
    const int hints = int(painter.renderHints());
    const int direction = int(painter.layoutDirection());
    QByteArray full = key;
    full.append(reinterpret_cast<const char *>(&ratio), sizeof ratio);
    full.append(reinterpret_cast<const char *>(&hints), sizeof hints);
    full.append(reinterpret_cast<const char *>(&direction), sizeof direction);

    auto found = m_pictures.find(full);
    if (found == m_pictures.end()) {
        const QRect area = bounds();
        // A part far larger than any screen (a shape from odd stored points) is never kept.
        const bool keepable = !area.isEmpty() && area.width() <= 32768 && area.height() <= 32768 && ratio <= 8.0;
        // Sizes round up to whole device pixels of four bytes: 101 x 20 at ratio 1.5 becomes 152 x
        // 30, or 18240 bytes.
        const qint64 size = keepable ? qint64(qCeil(area.width() * ratio)) * qCeil(area.height() * ratio) * 4 : 0;
        if (keepable && m_bytes + size > m_budget)
            dropUntil(m_budget - size, m_pass);
        if (!keepable || m_bytes + size > m_budget) {
            paint(painter);
            return;
        }
        Picture picture;
        picture.offset = area.topLeft() - anchor;
        picture.image =
            QImage(qCeil(area.width() * ratio), qCeil(area.height() * ratio), QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
        picture.image.fill(Qt::transparent);
        {
            // The block ends this painter before the picture is copied into the hash; copying an
            // image still being painted on would duplicate its pixels.
            QPainter on(&picture.image);
            on.setRenderHints(painter.renderHints());
            on.setLayoutDirection(painter.layoutDirection());
            on.translate(-area.topLeft());
            paint(on);
        }
        ++m_made;
        m_bytes += picture.image.sizeInBytes();
        found = m_pictures.insert(full, picture);
    }
    found->lastPass = m_pass;
    painter.drawImage(anchor + found->offset, found->image);
}

// Drops the least recently drawn pictures, never one drawn in `keepPass` or later, until at most `bytes` are held.
void PictureCache::dropUntil(qint64 bytes, qint64 keepPass)
{
    while (m_bytes > bytes) {
        auto oldest = m_pictures.end();
        for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
            if (it->lastPass < keepPass && (oldest == m_pictures.end() || it->lastPass < oldest->lastPass))
                oldest = it;
        // What is left was drawn in keepPass or later. The total may still be above `bytes`, so
        // draw() tests the budget again.
        if (oldest == m_pictures.end())
            return;
        m_bytes -= oldest->image.sizeInBytes();
        m_pictures.erase(oldest);
    }
}

void PictureCache::beginPass()
{
    ++m_pass;
}

void PictureCache::endPass()
{
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        // With four kept passes and m_pass at 10, a picture last drawn in pass 6 goes and one from
        // pass 7 stays.
        if (it->lastPass <= m_pass - m_keptPasses) {
            m_bytes -= it->image.sizeInBytes();
            it = m_pictures.erase(it);
        } else {
            ++it;
        }
    }
}

void PictureCache::clear()
{
    m_pictures.clear();
    m_bytes = 0;
}
