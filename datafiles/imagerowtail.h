#pragma once

#include <QtGlobal>

#include <cstddef>

// The 12-byte tail that ends every row of an image data file, after the row's RGB565 pixels.
struct ImageRowTail {
    static constexpr int kWords = 6; // the tail in 16-bit words
    static constexpr int kBytes = 12;

    qint32 encoder = 0;     // encoder count of the row
    qint16 inclination = 0; // attitude as recorded, tenths of a degree
    qint16 roll = 0;
    qint16 azimuth = 0;
    qint16 tail_flags = 0; // written 0, not interpreted
};

static_assert(sizeof(ImageRowTail) == ImageRowTail::kBytes, "row tail is 12 bytes");
static_assert(offsetof(ImageRowTail, inclination) == 4, "row tail layout");
static_assert(offsetof(ImageRowTail, azimuth) == 8, "row tail layout");
