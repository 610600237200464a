#include "imageview/imagebasewidget.h"

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "datafiles/rowreducer.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr qint64 kMaxComposedLines = 32767;
}

ImageBaseWidget::ImageBaseWidget() : m_viewRect(QPoint(0, 0), QPoint(-1, -1)) {}

ImageBaseWidget::~ImageBaseWidget() = default;

double ImageBaseWidget::elevationAt(double depth) const
{
    return MiscUtils::getElevation(m_pShareData ? m_pShareData->headerExt.dMouthElevation : 0.0, m_trackStations,
                                   depth);
}

QString ImageBaseWidget::markDescription(const RockDescInfo &mark) const
{
    return MiscUtils::markDescriptionWithElevations(mark, m_pShareData ? m_pShareData->headerExt.dMouthElevation : 0.0,
                                                    m_trackStations);
}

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
                                   const QVector<QPoint> &rowRanges, const QVector<int> &rowOffsets)
{
    m_imageList = images;
    m_vecDepth = depthRanges;
    m_vecIndex = rowRanges;
    m_rowOffsets = rowOffsets;
    composeImage();
}

int ImageBaseWidget::lineOfRowOffset(int offset) const
{
    if (m_rowOffsets.isEmpty())
        return offset;
    const int j = int(std::upper_bound(m_rowOffsets.cbegin(), m_rowOffsets.cend(), offset) - m_rowOffsets.cbegin());
    return qMax(0, j - 1);
}

void ImageBaseWidget::clearData()
{
    m_imageList.clear();
    m_vecDepth.clear();
    m_vecIndex.clear();
    m_rowOffsets.clear();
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

void ImageBaseWidget::buildKnots()
{
    m_knotRow.clear();
    m_knotDepth.clear();
    if (m_vecIndex.isEmpty() || m_vecDepth.isEmpty())
        return;
    const int first0 = m_vecIndex.first().x();
    if (!m_rowOffsets.isEmpty()) {
        // Reduced rows: each line's first file row lies at the line's depth.
        const int lines = m_rowOffsets.size();
        bool usable = lines > 1 && lines <= m_rowDepths.size() && m_rowOffsets.first() == 0 &&
                      m_rowOffsets.last() == m_vecIndex.last().y() - first0;
        for (int k = 0; usable && k < lines; ++k) {
            const float d = m_rowDepths.at(k);
            if (!std::isfinite(d) ||
                (k > 0 && (d < m_rowDepths.at(k - 1) || m_rowOffsets.at(k) <= m_rowOffsets.at(k - 1))))
                usable = false;
        }
        if (usable) {
            m_knotRow.reserve(lines);
            m_knotDepth.reserve(lines);
            for (int k = 0; k < lines; ++k) {
                m_knotRow.append(m_rowOffsets.at(k));
                m_knotDepth.append(double(m_rowDepths.at(k)));
            }
            return;
        }
    }
    const qint64 total = qint64(m_vecIndex.last().y()) - first0 + 1;
    bool ownDepths = m_rowOffsets.isEmpty() && total > 1 && total <= m_rowDepths.size();
    for (qint64 k = 0; ownDepths && k < total; ++k) {
        const float d = m_rowDepths.at(int(k));
        if (!std::isfinite(d) || (k > 0 && d < m_rowDepths.at(int(k) - 1)))
            ownDepths = false;
    }
    if (ownDepths) {
        m_knotRow.reserve(int(total));
        m_knotDepth.reserve(int(total));
        for (int k = 0; k < int(total); ++k) {
            m_knotRow.append(k);
            m_knotDepth.append(double(m_rowDepths.at(k)));
        }
        return;
    }
    // The sections' ends: both numbers must rise, so a damaged range is left out rather than folding the axis.
    const auto add = [this](double row, double depth) {
        if (!std::isfinite(depth))
            return;
        if (!m_knotRow.isEmpty() && (row <= m_knotRow.last() || depth < m_knotDepth.last()))
            return;
        m_knotRow.append(row);
        m_knotDepth.append(depth);
    };
    const int n = qMin(m_vecIndex.size(), m_vecDepth.size());
    for (int i = 0; i < n; ++i)
        add(double(m_vecIndex.at(i).x() - first0), double(m_vecDepth.at(i).x()));
    add(double(m_vecIndex.at(n - 1).y() - first0), double(m_vecDepth.at(n - 1).y()));
}

double ImageBaseWidget::pixelsPerMetre() const
{
    return m_ppm;
}

double ImageBaseWidget::depthToY(double depth) const
{
    return m_drawTop + (depth - double(m_fTopDepth)) * m_ppm;
}

int ImageBaseWidget::depthToScreenRow(double depth) const
{
    const double y = std::floor(depthToY(depth));
    if (!std::isfinite(y) || y > 1.0e9 || y < -1.0e9)
        return y > 0 ? 1000000000 : -1000000000;
    return int(y);
}

double ImageBaseWidget::rowToDepth(double row) const
{
    const int n = m_knotRow.size();
    if (n == 0 || m_vecIndex.isEmpty())
        return double(m_fTopDepth);
    if (n == 1)
        return m_knotDepth.first();
    const double offset = row - m_vecIndex.first().x();
    int j = int(std::upper_bound(m_knotRow.cbegin(), m_knotRow.cend(), offset) - m_knotRow.cbegin()) - 1;
    j = qBound(0, j, n - 2);
    const double t = qBound(0.0, (offset - m_knotRow.at(j)) / (m_knotRow.at(j + 1) - m_knotRow.at(j)), 1.0);
    return m_knotDepth.at(j) + t * (m_knotDepth.at(j + 1) - m_knotDepth.at(j));
}

double ImageBaseWidget::depthToRow(double depth) const
{
    const int n = m_knotDepth.size();
    if (n == 0 || m_vecIndex.isEmpty())
        return -1.0;
    const int first0 = m_vecIndex.first().x();
    if (n == 1)
        return first0 + m_knotRow.first();
    int j = int(std::upper_bound(m_knotDepth.cbegin(), m_knotDepth.cend(), depth) - m_knotDepth.cbegin()) - 1;
    j = qBound(0, j, n - 2);
    const double span = m_knotDepth.at(j + 1) - m_knotDepth.at(j);
    const double t = span > 0.0 ? qBound(0.0, (depth - m_knotDepth.at(j)) / span, 1.0) : 0.0;
    return first0 + m_knotRow.at(j) + t * (m_knotRow.at(j + 1) - m_knotRow.at(j));
}

// The row nearest the depth at the middle of a composed line, as an offset from the first section's first row.
int ImageBaseWidget::rowOffsetForLine(int line) const
{
    if (m_knotRow.isEmpty() || !(m_ppm > 0.0))
        return 0;
    const double centre = double(m_fTopDepth) + (line + 0.5) / m_ppm;
    const double row = depthToRow(centre) - m_vecIndex.first().x();
    return qBound(0, roundHalfUp(row), int(m_knotRow.last()));
}

int ImageBaseWidget::rowAtScreenRow(int y) const
{
    const int line = y - m_drawTop;
    if (line < 0 || line >= composedLineCount() || m_vecIndex.isEmpty())
        return -1;
    return m_vecIndex.first().x() + rowOffsetForLine(line);
}

// One composed line from the image lines lo to hi (counted from the first section's first line; `lines` holds each
// section's first and last line so counted), reduced as RowReducer says.
void ImageBaseWidget::reduceRows(int lo, int hi, const QVector<QPoint> &lines, const QVector<const QImage *> &sources,
                                 int width, quint16 *dst, RowReducer &reducer) const
{
    // The first section whose last line reaches the line: a boundary line belongs to the upper section.
    const auto sectionOf = [&lines](int line) {
        const auto it = std::lower_bound(lines.cbegin(), lines.cend(), line,
                                         [](const QPoint &range, int value) { return range.y() < value; });
        return it == lines.cend() || it->x() > line ? -1 : int(it - lines.cbegin());
    };
    if (lo == hi) {
        const int i = sectionOf(lo);
        const QImage *from = i >= 0 && i < sources.size() ? sources.at(i) : nullptr;
        const int srcLine = i >= 0 ? lo - lines.at(i).x() : -1;
        if (!from || srcLine < 0 || srcLine >= from->height()) {
            std::memset(dst, 0, size_t(width) * 2);
            return;
        }
        const int copy = qMin(width, from->width());
        std::memcpy(dst, from->constScanLine(srcLine), size_t(copy) * 2);
        if (copy < width)
            std::memset(dst + copy, 0, size_t(width - copy) * 2);
        return;
    }
    reducer.reset(width);
    int i = sectionOf(lo);
    for (int line = lo; line <= hi && i >= 0; ++line) {
        while (i < lines.size() && lines.at(i).y() < line)
            ++i;
        if (i >= lines.size())
            break;
        const QImage *from = i < sources.size() ? sources.at(i) : nullptr;
        const int srcLine = line - lines.at(i).x();
        if (!from || srcLine < 0 || srcLine >= from->height())
            continue;
        reducer.add(reinterpret_cast<const quint16 *>(from->constScanLine(srcLine)), from->width());
    }
    // Lines that are rows reduced as they were read already hold their stretches' halfway value.
    if (m_rowOffsets.isEmpty())
        reducer.write(dst);
    else
        reducer.writeDarkest(dst);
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

    // A section length far below the sections' span (a damaged companion file) would ask for an image
    // taller than any painter draws: refuse it rather than allocate without bound.
    const double ppm = H / D;
    const double lines = (double(m_fBottomDepth) - double(m_fTopDepth)) * ppm;
    if (!std::isfinite(lines) || lines > double(kMaxComposedLines)) {
        qWarning("ImageBaseWidget::composeImage: 合成图像过高，不显示 ... %.0f", lines);
        m_composeImage.reset();
        return;
    }
    m_ppm = ppm;
    m_drawTop = draw.top();
    buildKnots();
    if (m_knotRow.isEmpty()) // no usable depth: nothing to place
        return;
    const int total = qMax(0, roundHalfUp(lines));

    // Each section's rectangle and scale follow from the same depth axis: its rows from the pixel row of its
    // start depth to the one before the next section's, and the widget pixels one of its rows takes.
    const int n = m_vecDepth.size();
    for (int i = 0; i < n; ++i) {
        const int top = qBound(draw.top(), depthToScreenRow(m_vecDepth.at(i).x()), draw.top() + total);
        const int next = i + 1 < n ? depthToScreenRow(m_vecDepth.at(i + 1).x()) : draw.top() + total;
        const int bottom = qBound(top, next, draw.top() + total) - 1;
        m_vecDestRect.append(QRect(QPoint(draw.left(), top), QPoint(draw.right(), bottom)));
        const QSharedPointer<QImage> image = i < m_imageList.size() ? m_imageList.at(i) : QSharedPointer<QImage>();
        const int rows = i < m_vecIndex.size() ? m_vecIndex.at(i).y() - m_vecIndex.at(i).x() : 0;
        const double span = double(m_vecDepth.at(i).y()) - double(m_vecDepth.at(i).x());
        const bool placed = image && image->height() > 0 && rows > 0 && span >= 0.0;
        m_vecScale.append(QVector2D(sx, placed ? float(ppm * span / rows) : 0.0f));
    }

    // The composed image keeps the rows' pixel resolution across; painting stretches it to the draw width only.
    auto composed = QSharedPointer<QImage>::create(srcWidth, total, QImage::Format_RGB16);
    if (composed->isNull() && total > 0)
        return;
    // Rows of another format are converted once, not once a line.
    std::vector<QImage> converted;
    converted.reserve(size_t(m_imageList.size()));
    QVector<const QImage *> sources;
    sources.reserve(m_imageList.size());
    for (const QSharedPointer<QImage> &src : qAsConst(m_imageList)) {
        if (!src || src->isNull()) {
            sources.append(nullptr);
        } else if (src->format() == QImage::Format_RGB16) {
            sources.append(src.data());
        } else {
            converted.push_back(src->convertToFormat(QImage::Format_RGB16));
            sources.append(&converted.back());
        }
    }
    // The rows whose depths fall into each line, from the row axis at the lines' edges.
    const int first0 = m_vecIndex.first().x();
    const int lastOffset = int(m_knotRow.last());
    QVector<int> edges(total + 1);
    for (int k = 0; k <= total; ++k) {
        const double row = depthToRow(double(m_fTopDepth) + k / ppm) - first0;
        edges[k] = qBound(0, int(std::ceil(row - 1e-9)), lastOffset + 1);
    }
    edges[total] = lastOffset + 1; // rows below the last line's middle still belong to it
    // Reduced rows: a line takes the image lines whose first file row falls into it.
    QVector<QPoint> sectionLines;
    sectionLines.reserve(m_vecIndex.size());
    for (const QPoint &range : qAsConst(m_vecIndex))
        sectionLines.append(QPoint(lineOfRowOffset(range.x() - first0), lineOfRowOffset(range.y() - first0)));
    int lastLine = lastOffset;
    if (!m_rowOffsets.isEmpty()) {
        for (int &edge : edges)
            edge = int(std::lower_bound(m_rowOffsets.cbegin(), m_rowOffsets.cend(), edge) - m_rowOffsets.cbegin());
        lastLine = m_rowOffsets.size() - 1;
    }

    // Lines are independent; a long section's many rows are shared out among threads, while a short one (the
    // usual page, recomposed on every resize step) stays on the calling thread rather than wake a thread pool.
    uchar *bits = total > 0 ? composed->bits() : nullptr;
    const qsizetype bytesPerLine = composed->bytesPerLine();
    const bool parallel = qint64(lastLine + 1) * srcWidth > (qint64(1) << 23);
#pragma omp parallel if (parallel)
    {
        RowReducer reducer;
#pragma omp for schedule(dynamic, 16)
        for (int line = 0; line < total; ++line) {
            int lo = edges.at(line);
            int hi = edges.at(line + 1) - 1;
            if (hi < lo) // one row over several lines: the nearest
                lo = hi = lineOfRowOffset(rowOffsetForLine(line));
            reduceRows(lo, hi, sectionLines, sources, srcWidth, reinterpret_cast<quint16 *>(bits + line * bytesPerLine),
                       reducer);
        }
    }
    m_composeImage = composed;
}
