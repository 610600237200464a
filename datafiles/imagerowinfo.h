#pragma once

#include <QMetaType>
#include <QtGlobal>

// One image row for display: RGB565 pixels with the row's depth and attitude. The record owns its pixel
// array; a copy is a deep copy. The four reals are -100 ("not set") until filled.
struct ImageRowInfo {
    quint16 nPixelCount = 0;      // width - 6
    quint16 *pPixels = nullptr;   // nPixelCount RGB565 words, owned
    float fDepth = -100.0f;       // m
    float fInclination = -100.0f; // degrees
    float fRoll = -100.0f;
    float fAzimuth = -100.0f;
    // File rows the row stands for: 1 for a row as read; more for a row a long window was reduced to, which then
    // holds the depth and attitude of the first of them.
    quint32 nRowCount = 1;

    ImageRowInfo() = default;
    // A row of pixelCount pixels, all zero.
    explicit ImageRowInfo(quint16 pixelCount);
    ImageRowInfo(const ImageRowInfo &other);
    ImageRowInfo(ImageRowInfo &&other) noexcept;
    ImageRowInfo &operator=(const ImageRowInfo &other);
    ImageRowInfo &operator=(ImageRowInfo &&other) noexcept;
    ~ImageRowInfo();

    // Replaces the pixel array by a zeroed one of pixelCount pixels.
    void resize(quint16 pixelCount);
};
Q_DECLARE_METATYPE(ImageRowInfo)
