#pragma once

#include <QString>

#include <cstddef>

#pragma pack(push, 1)
// The 512-byte header of the trajectory file (qsg), also kept inside FileHeader. Packed: its
// hole and trajectory parameters sit at fixed offsets, some of them unaligned.
struct TrackFileHeader {
    char reserved_0[79];
    char szDeclination[4]; // magnetic declination in degrees, ASCII decimal, zero-terminated in its field
    char reserved_83[429];

    // The declination text read within its field (a text that fills the field has no terminator).
    QString declinationText() const { return QString::fromLatin1(szDeclination, int(qstrnlen(szDeclination, 4))); }
};
#pragma pack(pop)

static_assert(sizeof(TrackFileHeader) == 512, "TrackFileHeader is 512 bytes");
static_assert(offsetof(TrackFileHeader, szDeclination) == 79, "TrackFileHeader declination text");
