#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>

class QPainter;

// Pictures of parts of a layer that come back unchanged from one repaint to the next (a mark's outline, a
// label box with its wrapped text, a depth text), kept as transparent images and blitted where they belong.
// The caller names each part by a key that holds everything its pixels depend on apart from where it stands
// (its text, font, colour, size, its shape relative to the anchor); the device pixel ratio, the render hints
// and the layout direction are added here. Pictures drawn in the last few passes (repaints) are kept, a scroll
// back and forth finds them again; the least recently drawn go first once the byte budget is reached, and a
// part that would not fit in it is painted directly.
class PictureCache
{
public:
    explicit PictureCache(qint64 byteBudget = 48 * 1024 * 1024, int keptPasses = 4)
        : m_budget(byteBudget), m_keptPasses(keptPasses)
    {
    }
    // Draws the part named by `key` with its anchor at `anchor`. Without a kept picture, `bounds` gives the
    // widget rectangle the part covers at this anchor and `paint` draws it there, in widget coordinates, on a
    // transparent picture; the picture is kept. A painter that scales or turns gets the part painted directly.
    void draw(QPainter &painter, const QPoint &anchor, const QByteArray &key, const std::function<QRect()> &bounds,
              const std::function<void(QPainter &)> &paint);
    // A pass spans one repaint; at its end pictures not drawn in the last keptPasses passes are dropped.
    void beginPass();
    void endPass();
    void clear();
    int count() const { return m_pictures.size(); }
    qint64 bytes() const { return m_bytes; }
    // Pictures made since the cache was built (each one a miss).
    int madeCount() const { return m_made; }

private:
    struct Picture {
        QImage image;
        QPoint offset; // from the anchor to the image's top-left, logical pixels
        qint64 lastPass = 0;
    };
    void dropUntil(qint64 bytes, qint64 keepPass);
    QHash<QByteArray, Picture> m_pictures;
    qint64 m_bytes = 0;
    qint64 m_budget;
    int m_keptPasses;
    qint64 m_pass = 0;
    int m_made = 0;
};
