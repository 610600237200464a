#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>

#include "datafiles/imagerowinfo.h"

// The loaded rows of the open data file cut into display sections by depth. Section k is entry k
// of images(), depthRanges() (x = depth of its first row, y = depth of its last row, metres) and
// rowRanges() (x = first, y = last file row, both included, counted from the first loaded row). The row at a
// boundary ends one section and starts the next, so neighbouring sections join without a gap. Rows as read are
// one file row each, and the row ranges are indexes into rows(); rows reduced from a long window stand for
// several file rows each (ImageRowInfo::nRowCount), and rowOffsets() gives the file row each starts at.
class DisplaySections
{
public:
    // Cuts rows with the given depths into sections `step` metres deep. A section closes at the
    // first row at least `step` below its start; what is left after the last closed section becomes
    // a final, shorter section only when it reaches deeper than that section's start. A step of 0 or
    // less closes a section at every row; depths that never rise give no section. Never loops more
    // than once over the depths.
    static void cut(const QVector<float> &depths, float step, QVector<QVector2D> *depthRanges,
                    QVector<QPoint> *rowRanges);

    // One RGB565 image per section: as wide as the pixel count of row 0, one line per row, the pixels
    // copied as they are. A shorter row leaves the rest of its line black; a longer one is cut.
    static QList<QSharedPointer<QImage>> makeImages(const QList<QSharedPointer<ImageRowInfo>> &rows,
                                                    const QVector<QPoint> &rowRanges);

    // Of each row, the file row it starts at counted from the first row: empty when every row is one file row.
    static QVector<int> rowOffsets(const QList<QSharedPointer<ImageRowInfo>> &rows);

    // Replaces the sections with those of `rows`; an empty list leaves everything empty.
    void build(const QList<QSharedPointer<ImageRowInfo>> &rows, float step);
    void clear();

    const QList<QSharedPointer<ImageRowInfo>> &rows() const { return m_rows; }
    const QList<QSharedPointer<QImage>> &images() const { return m_images; }
    const QVector<QVector2D> &depthRanges() const { return m_depthRanges; }
    const QVector<QPoint> &rowRanges() const { return m_rowRanges; }
    const QVector<int> &rowOffsets() const { return m_rowOffsets; }

private:
    QList<QSharedPointer<ImageRowInfo>> m_rows;
    QList<QSharedPointer<QImage>> m_images;
    QVector<QVector2D> m_depthRanges;
    QVector<QPoint> m_rowRanges;
    QVector<int> m_rowOffsets;
};
