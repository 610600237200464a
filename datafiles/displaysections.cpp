/*
 * Cuts a list of image rows into depth sections and paints one image for each. build() drives it:
 * it collects the rows' depths, cut() turns them into matching tables of depth and row ranges, and
 * makeImages() copies the pixels of each range. The row ranges start out as indexes into the row
 * list and are turned into file rows at the very end, when rows stand for several file rows.
 */
#include "datafiles/displaysections.h"

#include <QtNumeric>

#include <algorithm>
#include <cstring>
#include <limits>

void DisplaySections::cut(const QVector<float> &depths, float step, QVector<QVector2D> *depthRanges,
                          QVector<QPoint> *rowRanges)
{
    depthRanges->clear();
    rowRanges->clear();
    if (depths.isEmpty())
        return;

    // Differences are taken in double: the float depths then subtract exactly, and a row lying
    // exactly one step below the section start closes it.
    const double dStep = step;
    int first = 0;
    float startDepth = depths.at(0);
    const int count = depths.size();
    for (int i = 0; i < count; ++i) {
        const float depth = depths.at(i);
        // A not-a-number depth compares false and so never closes a section.
        if (double(depth) - double(startDepth) >= dStep) {
            // With step 1 and depths 0, 0.4, 1.0 and 1.5, row 2 closes the section (0, 1.0) over
            // rows 0 to 2 and starts the next one, which the code after the loop ends as (1.0,
            // 1.5) over rows 2 to 3.
            depthRanges->append(QVector2D(startDepth, depth));
            rowRanges->append(QPoint(first, i));
            first = i;
            startDepth = depth;
        }
    }
    const float lastDepth = depths.at(count - 1);
    if (lastDepth > startDepth) {
        depthRanges->append(QVector2D(startDepth, lastDepth));
        rowRanges->append(QPoint(first, count - 1));
    }
}

QList<QSharedPointer<QImage>> DisplaySections::makeImages(const QList<QSharedPointer<ImageRowInfo>> &rows,
                                                          const QVector<QPoint> &rowRanges)
{
    QList<QSharedPointer<QImage>> images;
    if (rows.isEmpty())
        return images;
    const int width = rows.at(0) ? int(rows.at(0)->nPixelCount) : 0;
    for (const QPoint &range : rowRanges) {
        // Both ends belong to the range: rows 2 to 5 make 4 lines.
        const int height = range.y() - range.x() + 1;
        auto image = QSharedPointer<QImage>::create(width, height > 0 ? height : 0, QImage::Format_RGB16);
        // A failed allocation leaves a null image; the section keeps its place in the tables.
        if (!image->isNull()) {
            for (int k = 0; k < height; ++k) {
                uchar *line = image->scanLine(k);
                const int index = range.x() + k;
                const ImageRowInfo *row = (index >= 0 && index < rows.size()) ? rows.at(index).data() : nullptr;
                int copied = 0;
                if (row && row->pPixels) {
                    // Rows of one file share one width; a row of another width must not run past the line.
                    copied = qMin(int(row->nPixelCount), width);
                    // RGB16 takes two bytes a pixel, hence the factor 2 here and in the fill
                    // below.
                    std::memcpy(line, row->pPixels, size_t(copied) * 2);
                }
                if (copied < width)
                    std::memset(line + copied * 2, 0, size_t(width - copied) * 2);
            }
        }
        images.append(image);
    }
    return images;
}

void DisplaySections::build(const QList<QSharedPointer<ImageRowInfo>> &rows, float step)
{
    clear();
    m_rows = rows;
    if (rows.isEmpty())
        return;
    QVector<float> depths;
    depths.reserve(rows.size());
    // A missing row keeps its place with a not-a-number depth, so that depth indexes stay row
    // indexes.
    for (const auto &row : rows)
        depths.append(row ? row->fDepth : qQNaN());
    cut(depths, step, &m_depthRanges, &m_rowRanges);
    // The images must be made before the ranges are converted below, because makeImages() uses the
    // ranges as indexes into rows.
    m_images = makeImages(rows, m_rowRanges);
    m_rowOffsets = rowOffsets(rows);
    if (!m_rowOffsets.isEmpty())
        for (QPoint &range : m_rowRanges)
            range = QPoint(m_rowOffsets.at(range.x()), m_rowOffsets.at(range.y()));
}

QVector<int> DisplaySections::rowOffsets(const QList<QSharedPointer<ImageRowInfo>> &rows)
{
    QVector<int> offsets;
    const bool reduced = std::any_of(rows.cbegin(), rows.cend(),
                                     [](const QSharedPointer<ImageRowInfo> &row) { return row && row->nRowCount > 1; });
    if (!reduced)
        return offsets;
    offsets.reserve(rows.size());
    qint64 offset = 0;
    for (const QSharedPointer<ImageRowInfo> &row : rows) {
        // Each row gets the sum of the counts before it: counts 3, 1, 2 give offsets 0, 3, 4. The
        // sum runs in 64 bits and is held at the largest int when stored.
        offsets.append(int(qMin<qint64>(offset, std::numeric_limits<int>::max())));
        // A missing row or a count of 0 still takes one file row, so offsets keep rising.
        offset += row ? qMax<quint32>(1, row->nRowCount) : 1;
    }
    return offsets;
}

void DisplaySections::clear()
{
    m_rows.clear();
    m_images.clear();
    m_depthRanges.clear();
    m_rowRanges.clear();
    m_rowOffsets.clear();
}
