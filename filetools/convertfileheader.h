#pragma once

#include <QtGlobal>

#include <cstddef>

// The 10,240-byte header of the stitching-conversion file (qsb). Little-endian; every byte not named
// here is zero. The rows that follow are 3 x width bytes: the RGB565 components of each pixel in one
// byte each (unscaled), then the row's smoothed encoder count and its three angles as int32, then two
// zero bytes.
#pragma pack(push, 1)
struct ConvertFileHeader {
    char version[20]; // bytes 0..19 of the source header
    char zero20[80];
    char bore_number[40]; // bytes 28..67 of the source header
    char zero140[60];
    qint32 begin_depth;   // cm
    qint32 bore_diameter; // mm
    qint32 compass_type;
    qint32 compass_mode; // 1 horizontal
    qint32 move_dir;     // 1 forward, 2 backward
    qint32 declination;  // degrees
    qint32 pulse_step;   // 0.00001 mm
    qint32 centre_x;
    qint32 centre_y;
    qint32 outer_radius;
    qint32 inner_radius;
    qint32 width;        // source row width in 16-bit words
    qint32 rows;         // rows written
    qint32 total_pulses; // smoothed encoder count of the last row
    char zero256[9984];
};
#pragma pack(pop)

static_assert(sizeof(ConvertFileHeader) == 10240, "ConvertFileHeader is 10,240 bytes");
static_assert(offsetof(ConvertFileHeader, bore_number) == 100, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, begin_depth) == 200, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, bore_diameter) == 204, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, compass_type) == 208, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, compass_mode) == 212, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, move_dir) == 216, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, declination) == 220, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, pulse_step) == 224, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, centre_x) == 228, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, centre_y) == 232, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, outer_radius) == 236, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, inner_radius) == 240, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, width) == 244, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, rows) == 248, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, total_pulses) == 252, "ConvertFileHeader layout");
static_assert(offsetof(ConvertFileHeader, zero256) == 256, "ConvertFileHeader layout");
