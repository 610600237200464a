#pragma once

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <QtGlobal>

#include <limits>

#include "datafiles/depthframeinfo.h"

// Places of a recording that hold a picture, first to last, counted from its first picture.
struct PlaceRun {
    qint64 first = 0;
    qint64 last = -1;
};

// The records of a recording's depth file by the frame index each carries. The recorder numbers every record by
// the picture it belongs to; a depth file begun before or after its recording, a record written twice or one a
// dropped picture never got leaves the indices apart from the records' places in the file, and read by place every
// picture would take another's depth. The stitching and the clip by depth both pair a picture with the record of
// its own index through this one lookup, so that the wall and the clip agree.
class DepthRecordIndex
{
public:
    // Where the records' numbering starts when the recording's first picture is stamped after 0: at that picture
    // (its index is 0), or at stamp 0 (its index is its place from stamp 0).
    enum Numbering { FromFirstPicture, FromStampZero };

    // Pictures of a stretch of the recording against the records.
    struct Coverage {
        qint64 pictures = 0;
        qint64 withRecord = 0;
        // Before the first record or at an index no record has, their first and last frame index.
        qint64 withoutRecord = 0;
        qint64 firstWithout = -1;
        qint64 lastWithout = -1;
        // Past the last record, and the first of them.
        qint64 pastLast = 0;
        qint64 firstPast = -1;
    };

    DepthRecordIndex() = default;
    explicit DepthRecordIndex(const QList<QSharedPointer<DepthFrameInfo>> &records);

    // Which numbering the records use, from the two files: where the first picture is stamped firstPictureAt places
    // after stamp 0, the numbering under which more pictures have a record, and of two that cover alike the one
    // under which the depth file ends with the recording (a recorder stops both at one press); the first picture's
    // own count where neither tells. A recording stamped from 0 has one numbering.
    void settleNumbering(const QVector<PlaceRun> &pictures, qint64 firstPictureAt);
    Numbering numbering() const { return m_numbering; }
    // The first picture's place counted from stamp 0 (0 for a recording stamped from 0).
    qint64 firstPictureAt() const { return m_firstPictureAt; }
    // The frame index of the recording's first picture under the numbering taken.
    qint64 firstPictureIndex() const { return m_numbering == FromStampZero ? m_firstPictureAt : 0; }

    const QList<QSharedPointer<DepthFrameInfo>> &records() const { return m_records; }
    bool isEmpty() const { return m_records.isEmpty(); }
    int count() const { return m_records.size(); }
    // The smallest and largest frame index the records hold (0 and -1 when there is none).
    qint64 firstIndex() const { return m_firstIndex; }
    qint64 lastIndex() const { return m_lastIndex; }
    // Every record's index is its place in the file.
    bool indicesArePositions() const { return m_byPosition; }
    // Records whose index an earlier record has (written twice), and the first such index; the earlier stands.
    int repeatedCount() const { return m_repeated; }
    qint64 firstRepeatedIndex() const { return m_firstRepeated; }
    // The widest step between two indices that follow one another (1 for a record a picture; 0 without two).
    qint64 widestStep() const { return m_widestStep; }

    // The list position of the record of a frame index, or of the picture at a place counted from the first
    // picture; -1 when no record has it.
    int recordOfIndex(qint64 index) const;
    int recordOfPlace(qint64 place) const { return recordOfIndex(place + firstPictureIndex()); }
    qint64 indexOfPlace(qint64 place) const { return place + firstPictureIndex(); }
    qint64 placeOfIndex(qint64 index) const { return index - firstPictureIndex(); }

    // The pictures at places up to upTo (inclusive) against the records, under the numbering taken.
    Coverage coverage(const QVector<PlaceRun> &pictures, qint64 upTo = std::numeric_limits<qint64>::max()) const;

private:
    Coverage coverageFrom(const QVector<PlaceRun> &pictures, qint64 firstPictureIndex, qint64 upTo) const;

    QList<QSharedPointer<DepthFrameInfo>> m_records;
    // Records by index, where some index is not its place; empty when every index is.
    QHash<qint64, int> m_byIndex;
    // Every index once, rising.
    QVector<qint64> m_indices;
    bool m_byPosition = true;
    qint64 m_firstIndex = 0;
    qint64 m_lastIndex = -1;
    int m_repeated = 0;
    qint64 m_firstRepeated = -1;
    qint64 m_widestStep = 0;
    Numbering m_numbering = FromFirstPicture;
    qint64 m_firstPictureAt = 0;
};
