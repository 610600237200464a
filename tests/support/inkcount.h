#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QVector>

#include <functional>

namespace TestInk
{

// Pixels inside the box (clipped to the image) clearly darker than white paper: what a drawn glyph or line
// leaves. An empty glyph box has none.
inline int darkPixels(const QImage &image, const QRect &box, int lightnessBelow = 160)
{
    const QRect r = box.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < lightnessBelow)
                ++n;
    return n;
}

// Pixels inside the box (clipped to both images) that differ between an image and the same scene without what
// is looked for: where a trace or mark was drawn over the picture.
inline int changedPixels(const QImage &image, const QImage &without, const QRect &box)
{
    const QRect r = box.intersected(image.rect()).intersected(without.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != without.pixel(x, y))
                ++n;
    return n;
}

// Whether anything was drawn within radius pixels of p (a pen two pixels wide may fall a pixel off its course).
inline bool changedNear(const QImage &image, const QImage &without, const QPoint &p, int radius = 3)
{
    return changedPixels(image, without, QRect(p - QPoint(radius, radius), p + QPoint(radius, radius))) > 0;
}

// Share of the box's pixels (clipped to the image) that pass the test; 0 for a box wholly outside it.
inline double share(const QImage &image, const QRect &box, const std::function<bool(QRgb)> &test)
{
    const QRect r = box.intersected(image.rect());
    if (r.isEmpty())
        return 0.0;
    qint64 n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return double(n) / (double(r.width()) * r.height());
}

// A stretch of ink along a band, from and to pixel positions along it.
struct Run {
    int from = 0;
    int to = 0;
    int length() const { return to - from + 1; }
};

// The stretches of ink along a band of the image (along x or along y), ink(x, y) saying which pixels are ink;
// blank stretches of at most joinGap pixels (between the glyphs of one label) do not end a stretch. Two labels that
// run into each other give one stretch as long as both.
inline QVector<Run> runs(const QImage &image, const QRect &band, bool alongX, const std::function<bool(int, int)> &ink,
                         int joinGap = 2)
{
    const QRect r = band.intersected(image.rect());
    QVector<Run> found;
    int blank = joinGap + 1;
    const int first = alongX ? r.left() : r.top();
    const int last = alongX ? r.right() : r.bottom();
    for (int d = first; d <= last; ++d) {
        bool any = false;
        for (int a = alongX ? r.top() : r.left(); a <= (alongX ? r.bottom() : r.right()) && !any; ++a)
            any = alongX ? ink(d, a) : ink(a, d);
        if (any && (blank > joinGap || found.isEmpty()))
            found.append({d, d});
        else if (any)
            found.last().to = d;
        blank = any ? 0 : blank + 1;
    }
    return found;
}

} // namespace TestInk
