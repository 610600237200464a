#pragma once

#include <QList>
#include <QSharedPointer>
#include <QVector>

#include "datafiles/fileheader.h"
#include "datafiles/imagerowinfo.h"

// Loaded image rows and file records for the view hub's tests.
class DisplayRows
{
public:
    // A row of `count` RGB565 pixels, pixel j holding base + j, at the given depth (m).
    static QSharedPointer<ImageRowInfo> makeRow(float depth, int count, quint16 base = 0);
    // One row per depth, each `count` pixels wide, row i's pixels starting at 100 * i.
    static QList<QSharedPointer<ImageRowInfo>> makeRows(const QVector<float> &depths, int count = 8);
    // A zero-filled file record whose display section step is `step` metres.
    static QSharedPointer<FileHeader> makeHeader(float step);
};
