#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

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

} // namespace TestInk
