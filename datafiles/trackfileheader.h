#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

#pragma pack(push, 1)
// The 512-byte header of the trajectory file (qsg), also kept inside FileHeader. Packed: its
// hole and trajectory parameters sit at fixed offsets, some of them unaligned. Text fields hold
// zero-terminated 8-bit text (ASCII numbers, GB18030 place names); every other byte is zero.
struct TrackFileHeader {
    char szVersion[20];        // "QNV Ver2019.11.23", or "QNV Ver2025.05.15" for inclinometer image files
    qint32 nHeaderSize;        // 512 in a qsg file
    char reserved_24[4];       //
    char szHoleNo[32];         // hole number
    char szDiameter[4];        // hole diameter, mm, "%d"
    char reserved_64[1];       //
    char szPulseStep[6];       // encoder pulse step, mm, "%.5f" cut to 5 characters
    char reserved_71[1];       //
    char szStartDepth[6];      // start depth, m, "%.2f"
    char reserved_78[1];       //
    char szDeclination[4];     // magnetic declination, degrees, "%d"
    char reserved_83[1];       //
    qint32 nFormat;            // format word, 1 in a qsg file
    char szHoleDepth[7];       // hole depth, m, "%.2f"
    char reserved_95[1];       // terminator position of the hole depth
    char szPointSpacing[6];    // record spacing, cm, "%d"
    char reserved_102[22];     //
    qint32 nCompassMode;       // compass installation mode of the image file
    char reserved_128[4];      //
    char szReserved[64];       // always zero
    char reserved_196[8];      //
    qint32 nHolePurpose;       // 0 "防治水", otherwise "瓦斯抽采"
    qint32 nHoleLayout;        // 0 "平行孔", otherwise "扇形孔"
    char szWorkingFace[64];    // GB18030
    char szDrillSite[64];      // GB18030
    double dDesignInclination; // degrees
    double dDesignAzimuth;     // degrees
    double dCollarEast;        // m
    double dCollarNorth;       // m
    double dAllowedUpDown;     // m
    double dAllowedLeftRight;  // m
    double dAllowedFinal;      // m
    char reserved_396[28];     //
    double dCollarElevation;   // m
    char reserved_432[8];      //
    double dPitchAmend;        // inclination compensation, degrees
    double dHeadingAmend;      // azimuth compensation, degrees
    char reserved_456[56];     //

    // The declination text read within its field (a text that fills the field has no terminator).
    QString declinationText() const { return QString::fromLatin1(szDeclination, int(qstrnlen(szDeclination, 4))); }
};
#pragma pack(pop)

static_assert(sizeof(TrackFileHeader) == 512, "TrackFileHeader is 512 bytes");
static_assert(offsetof(TrackFileHeader, szVersion) == 0, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, nHeaderSize) == 20, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_24) == 24, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szHoleNo) == 28, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szDiameter) == 60, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_64) == 64, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szPulseStep) == 65, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_71) == 71, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szStartDepth) == 72, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_78) == 78, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szDeclination) == 79, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_83) == 83, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, nFormat) == 84, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szHoleDepth) == 88, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_95) == 95, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szPointSpacing) == 96, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_102) == 102, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, nCompassMode) == 124, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_128) == 128, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szReserved) == 132, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_196) == 196, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, nHolePurpose) == 204, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, nHoleLayout) == 208, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szWorkingFace) == 212, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, szDrillSite) == 276, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dDesignInclination) == 340, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dDesignAzimuth) == 348, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dCollarEast) == 356, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dCollarNorth) == 364, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dAllowedUpDown) == 372, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dAllowedLeftRight) == 380, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dAllowedFinal) == 388, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_396) == 396, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dCollarElevation) == 424, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_432) == 432, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dPitchAmend) == 440, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, dHeadingAmend) == 448, "TrackFileHeader layout");
static_assert(offsetof(TrackFileHeader, reserved_456) == 456, "TrackFileHeader layout");
