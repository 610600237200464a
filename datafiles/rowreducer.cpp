/*
 * Folds rows into five planes of one scratch buffer, each a row wide: red, green and blue sums,
 * lowest luma, darkest pixel. reset() sizes and clears them, and must come before the rows, since
 * add() drops pixels past the width. Both writers only read the planes, so more rows can follow a
 * write.
 */
#include "datafiles/rowreducer.h"

#include <algorithm>
#include <cstring>

void RowReducer::reset(int width)
{
    m_width = qMax(0, width);
    m_count = 0;
    m_scratch.assign(size_t(m_width) * 5, 0);
    // Luma peaks at 64088, so the first pixel added to a column always replaces this start value.
    std::fill(m_scratch.begin() + 3 * m_width, m_scratch.begin() + 4 * m_width, 0xFFFFFFFFu);
}

void RowReducer::add(const quint16 *pixels, int count)
{
    if (!pixels)
        return;
    const int width = m_width;
    quint32 *sumR = m_scratch.data();
    quint32 *sumG = sumR + width;
    quint32 *sumB = sumG + width;
    quint32 *darkLuma = sumB + width;
    quint32 *dark = darkLuma + width;
    const int n = qMin(width, count);
    for (int c = 0; c < n; ++c) {
        const quint16 v = pixels[c];
        const quint32 r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
        sumR[c] += r;
        sumG[c] += g;
        sumB[c] += b;
        const quint32 luma = 77u * (r << 3) + 150u * (g << 2) + 29u * (b << 3);
        // Strictly less: among equally dark pixels the earliest row's stays.
        if (luma < darkLuma[c]) {
            darkLuma[c] = luma;
            dark[c] = v;
        }
    }
    ++m_count;
}

void RowReducer::writeDarkest(quint16 *dst) const
{
    const int width = m_width;
    if (m_count == 0) {
        std::memset(dst, 0, size_t(width) * 2);
        return;
    }
    const quint32 *dark = m_scratch.data() + 4 * width;
    for (int c = 0; c < width; ++c)
        dst[c] = quint16(dark[c]);
}

void RowReducer::write(quint16 *dst) const
{
    const int width = m_width;
    if (m_count == 0) {
        std::memset(dst, 0, size_t(width) * 2);
        return;
    }
    const quint32 *sumR = m_scratch.data();
    const quint32 *sumG = sumR + width;
    const quint32 *sumB = sumG + width;
    const quint32 *dark = sumB + 2 * width;
    const quint32 count = quint32(m_count);
    // Per channel, for example, reds 30 and 10 over two rows: (2 * 40 + 2 * 2 * 10 + 2) / 8 gives
    // 15, halfway between mean 20 and darkest 10.
    for (int c = 0; c < width; ++c) {
        const quint32 d = dark[c];
        // Twice the mean plus twice the darkest, over four, rounded.
        const quint32 r = (2 * sumR[c] + 2 * count * (d >> 11) + count) / (4 * count);
        const quint32 g = (2 * sumG[c] + 2 * count * ((d >> 5) & 0x3F) + count) / (4 * count);
        const quint32 b = (2 * sumB[c] + 2 * count * (d & 0x1F) + count) / (4 * count);
        dst[c] = quint16((r << 11) | (g << 5) | b);
    }
}
