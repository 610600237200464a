/*
 * Builds image rows and file headers with predictable contents for tests to check against.
 */
#include "support/displayrows.h"

QSharedPointer<ImageRowInfo> DisplayRows::makeRow(float depth, int count, quint16 base)
{
    auto row = QSharedPointer<ImageRowInfo>::create(quint16(count));
    for (int j = 0; j < count; ++j)
        row->pPixels[j] = quint16(base + j);
    row->fDepth = depth;
    return row;
}

QList<QSharedPointer<ImageRowInfo>> DisplayRows::makeRows(const QVector<float> &depths, int count)
{
    QList<QSharedPointer<ImageRowInfo>> rows;
    // With the default 8 pixels, row 2 holds 200 to 207; rows wider than 100 pixels share values
    // with the next row.
    for (int i = 0; i < depths.size(); ++i)
        rows.append(makeRow(depths[i], count, quint16(100 * i)));
    return rows;
}

QSharedPointer<FileHeader> DisplayRows::makeHeader(float step)
{
    auto header = QSharedPointer<FileHeader>::create(FileHeader{});
    header->lynxHeader.section_step = step;
    return header;
}
