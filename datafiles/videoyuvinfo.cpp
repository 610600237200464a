/*
 * Copies a decoded picture's three planes into one record without row padding. fromPlanes() checks
 * the input, allocates zeroed planes and lets packRows() fill them, limited by both plane size and
 * source rows.
 */
#include "datafiles/videoyuvinfo.h"

#include <cstring>
#include <new>

VideoYuvInfo::~VideoYuvInfo()
{
    delete[] yData;
    delete[] uData;
    delete[] vData;
}

namespace
{

// Copies whole rows of rowBytes while they fit in capacity bytes and the source has rows left.
void packRows(uint8_t *dst, int capacity, const uint8_t *src, int stride, int rowBytes, int rows)
{
    // A picture one pixel wide has chroma rows of 0 bytes, which would divide by zero below.
    if (rowBytes <= 0)
        return;
    // For 5 × 3, a chroma plane has 15 / 4 = 3 bytes and rows of 2, so one of the two rows is
    // copied and the last byte stays zero.
    const int fit = capacity / rowBytes;
    const int count = rows < fit ? rows : fit;
    for (int r = 0; r < count; ++r)
        std::memcpy(dst + static_cast<qint64>(r) * rowBytes, src + static_cast<qint64>(r) * stride, rowBytes);
}

} // namespace

QSharedPointer<VideoYuvInfo> VideoYuvInfo::fromPlanes(const uint8_t *const planes[3], const int strides[3], int width,
                                                      int height, qint64 dts, qint64 frameIndex)
{
    if (!planes || !strides || !planes[0] || !planes[1] || !planes[2] || width <= 0 || height <= 0)
        return {};
    if (strides[0] < width || strides[1] <= 0 || strides[2] <= 0)
        return {};
    // Multiplied in 64 bits, and capped so that the sizes fit in int.
    const qint64 y = static_cast<qint64>(width) * height;
    if (y > (1LL << 30))
        return {};
    QSharedPointer<VideoYuvInfo> info(new VideoYuvInfo);
    info->width = width;
    info->height = height;
    info->dts = dts;
    info->frameIndex = frameIndex < 0 ? -1 : frameIndex;
    info->ySize = static_cast<int>(y);
    info->uSize = static_cast<int>(y / 4);
    info->vSize = info->uSize;
    info->yData = new (std::nothrow) uint8_t[info->ySize]();
    info->uData = new (std::nothrow) uint8_t[info->uSize > 0 ? info->uSize : 1]();
    info->vData = new (std::nothrow) uint8_t[info->vSize > 0 ? info->vSize : 1]();
    // Dropping the record frees whichever planes were allocated.
    if (!info->yData || !info->uData || !info->vData)
        return {};
    const int chromaWidth = width / 2;
    const int chromaRows = (height + 1) / 2;
    packRows(info->yData, info->ySize, planes[0], strides[0], width, height);
    // Too short a stride would read past a row's end; both chroma planes then stay zero.
    if (strides[1] >= chromaWidth && strides[2] >= chromaWidth) {
        packRows(info->uData, info->uSize, planes[1], strides[1], chromaWidth, chromaRows);
        packRows(info->vData, info->vSize, planes[2], strides[2], chromaWidth, chromaRows);
    }
    return info;
}
