#pragma once

#include <QtGlobal>

#include <cstddef>

#include "datafiles/imagerowtail.h"

#pragma pack(push, 1)
// One 13-byte record of the trajectory file (qsg): the image row's encoder count and its three angles as
// BCD angles (sign nibble, hundreds, tens, units, tenths, hundredths).
struct TrackRecord {
    qint32 encoder;
    quint8 inclination[3];
    quint8 roll[3];
    quint8 azimuth[3];

    // The BCD angle of an angle given in whole tenths of a degree. Every angle written here is a whole
    // number of tenths (the row tail's int16), so the hundredths are tenths × 10 exactly; going through a
    // floating-point degree value would truncate 2.3° to 2.29°.
    static void encodeAngle(int tenths, quint8 out[3]);
    // The record of an image row. A stored-type image file has its inclination inverted and its azimuth
    // turned by 180°; a new-version qsg carries the row's marker (bit 15 of the tail's flag word) in bit 0
    // of the inclination's first byte.
    static TrackRecord fromRow(const ImageRowTail &tail, bool storedType, bool newVersion);
};
#pragma pack(pop)

static_assert(sizeof(TrackRecord) == 13, "TrackRecord is 13 bytes");
static_assert(offsetof(TrackRecord, inclination) == 4, "TrackRecord layout");
static_assert(offsetof(TrackRecord, roll) == 7, "TrackRecord layout");
static_assert(offsetof(TrackRecord, azimuth) == 10, "TrackRecord layout");
