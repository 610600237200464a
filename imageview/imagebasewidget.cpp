#include "imageview/imagebasewidget.h"

#include "datafiles/fileheader.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr qint64 kMaxComposedLines = 32767;
}

ImageBaseWidget::ImageBaseWidget() : m_viewRect(QPoint(0, 0), QPoint(-1, -1)) {}

ImageBaseWidget::~ImageBaseWidget() = default;

QRect ImageBaseWidget::getDrawRect() const
{
    return QRect(QPoint(m_viewRect.left() + m_margins.left(), m_viewRect.top() + m_margins.top()),
                 QPoint(m_viewRect.right() - m_margins.right(), m_viewRect.bottom() - m_margins.bottom()));
}

void ImageBaseWidget::setViewRect(int x1, int y1, int x2, int y2)
{
    m_viewRect = QRect(QPoint(x1, y1), QPoint(x2, y2));
}

void ImageBaseWidget::setMargins(int left, int top, int right, int bottom)
{
    m_margins = QMargins(left, top, right, bottom);
}

void ImageBaseWidget::setImageData(const QList<QSharedPointer<QImage>> &images, const QVector<QVector2D> &depthRanges,
                                   const QVector<QPoint> &rowRanges)
{
    m_imageList = images;
    m_vecDepth = depthRanges;
    m_vecIndex = rowRanges;
    composeImage();
}

void ImageBaseWidget::clearData()
{
    m_imageList.clear();
    m_vecDepth.clear();
    m_vecIndex.clear();
    m_composeImage.reset();
}

int ImageBaseWidget::roundHalfUp(double x)
{
    const double r = std::floor(x + 0.5);
    // A span of 0 or a damaged range can give inf or NaN; no such value may become an integer.
    if (!std::isfinite(r) || r > std::numeric_limits<int>::max() / 2 || r < std::numeric_limits<int>::min() / 2)
        return 0;
    return static_cast<int>(r);
}

double ImageBaseWidget::getDepthSpan() const
{
    if (m_nImageMode == 1)
        return m_pShareData ? double(m_pShareData->lynxHeader.section_length) : 0.0;
    return double(m_fBottomDepth) - double(m_fTopDepth);
}

void ImageBaseWidget::composeImage()
{
    m_vecScale.clear();
    m_vecDestRect.clear();
    if (m_imageList.isEmpty() || m_vecDepth.isEmpty() || m_vecIndex.isEmpty())
        return;

    m_fTopDepth = m_vecDepth.first().x();
    m_fBottomDepth = m_vecDepth.last().y();

    const QRect draw = getDrawRect();
    const int W = draw.right() - draw.left() + 1;
    const int H = draw.bottom() - draw.top() + 1;
    if (H <= 0)
        return;

    // A span of 0 (natural mode with no section length, or a section of one depth) places nothing.
    const double D = getDepthSpan();
    if (!(D > 0.0) || !std::isfinite(D))
        return;

    const QSharedPointer<QImage> &first = m_imageList.first();
    const int srcWidth = first ? first->width() : 0;
    if (srcWidth <= 0)
        return;
    const float sx = float(double(W) / srcWidth);

    QVector<int> heights;
    heights.reserve(m_vecDepth.size());
    int y = draw.top();
    qint64 total = 0;
    for (const QVector2D &range : m_vecDepth) {
        const int h = roundHalfUp((double(range.y()) - double(range.x())) * H / D);
        const int index = heights.size();
        const int srcHeight = index < m_imageList.size() && m_imageList.at(index) ? m_imageList.at(index)->height() : 0;
        m_vecDestRect.append(QRect(QPoint(draw.left(), y), QPoint(draw.right(), y + h - 1)));
        m_vecScale.append(QVector2D(sx, srcHeight > 0 ? float(double(h) / srcHeight) : 0.0f));
        heights.append(h);
        if (h > 0)
            total += h;
        y += h;
    }

    // A section length far below the sections' span (a damaged companion file) would ask for an image
    // taller than any painter draws: refuse it rather than allocate without bound.
    if (total > kMaxComposedLines) {
        qWarning("ImageBaseWidget::composeImage: 合成图像过高，不显示 ... %lld", static_cast<long long>(total));
        m_vecScale.clear();
        m_vecDestRect.clear();
        m_composeImage.reset();
        return;
    }
    // The composed image keeps the rows' pixel resolution across; painting stretches it to the draw width.
    auto composed = QSharedPointer<QImage>::create(srcWidth, int(total), QImage::Format_RGB16);
    if (composed->isNull() && total > 0)
        return;
    const int dstBytes = composed->bytesPerLine();
    int line = 0;
    for (int i = 0; i < heights.size() && i < m_imageList.size(); ++i) {
        const int h = heights.at(i);
        const QSharedPointer<QImage> &src = m_imageList.at(i);
        if (h <= 0 || !src || src->height() <= 0)
            continue;
        // Vertical nearest-pixel scaling: each destination line takes the source row under its centre,
        // copied as a whole line.
        const int srcHeight = src->height();
        const int copyBytes = qMin(dstBytes, int(src->bytesPerLine()));
        const bool sameFormat = src->format() == QImage::Format_RGB16;
        const QImage converted = sameFormat ? QImage() : src->convertToFormat(QImage::Format_RGB16);
        const QImage &from = sameFormat ? *src : converted;
        for (int k = 0; k < h && line < composed->height(); ++k, ++line) {
            const int row = qMin(srcHeight - 1, int((qint64(2 * k + 1) * srcHeight) / (2 * qint64(h))));
            uchar *dst = composed->scanLine(line);
            std::memcpy(dst, from.constScanLine(row), size_t(copyBytes));
            if (copyBytes < dstBytes)
                std::memset(dst + copyBytes, 0, size_t(dstBytes - copyBytes));
        }
    }
    m_composeImage = composed;
}
