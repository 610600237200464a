/*
 * Gives image rows value semantics over a raw pixel array. Copying allocates a new array, moving
 * hands the pointer over, and the destructor frees it. A row left without an array has a count of
 * 0.
 */
#include "datafiles/imagerowinfo.h"

#include <algorithm>
#include <utility>

ImageRowInfo::ImageRowInfo(quint16 pixelCount)
{
    resize(pixelCount);
}

ImageRowInfo::ImageRowInfo(const ImageRowInfo &other)
    : nPixelCount(other.nPixelCount), fDepth(other.fDepth), fInclination(other.fInclination), fRoll(other.fRoll),
      fAzimuth(other.fAzimuth), nRowCount(other.nRowCount)
{
    if (other.pPixels && nPixelCount > 0) {
        pPixels = new quint16[nPixelCount];
        std::copy(other.pPixels, other.pPixels + nPixelCount, pPixels);
    } else {
        // A count kept without an array would send readers through a null pointer.
        nPixelCount = 0;
    }
}

ImageRowInfo::ImageRowInfo(ImageRowInfo &&other) noexcept
    : nPixelCount(other.nPixelCount), pPixels(other.pPixels), fDepth(other.fDepth), fInclination(other.fInclination),
      fRoll(other.fRoll), fAzimuth(other.fAzimuth), nRowCount(other.nRowCount)
{
    // Without this both destructors would delete the same array.
    other.pPixels = nullptr;
    other.nPixelCount = 0;
}

ImageRowInfo &ImageRowInfo::operator=(const ImageRowInfo &other)
{
    if (this != &other) {
        // The allocation comes before this row changes, so a failed one leaves it as it was.
        ImageRowInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ImageRowInfo &ImageRowInfo::operator=(ImageRowInfo &&other) noexcept
{
    if (this != &other) {
        delete[] pPixels;
        nPixelCount = other.nPixelCount;
        pPixels = other.pPixels;
        fDepth = other.fDepth;
        fInclination = other.fInclination;
        fRoll = other.fRoll;
        fAzimuth = other.fAzimuth;
        nRowCount = other.nRowCount;
        other.pPixels = nullptr;
        other.nPixelCount = 0;
    }
    return *this;
}

ImageRowInfo::~ImageRowInfo()
{
    delete[] pPixels;
}

void ImageRowInfo::resize(quint16 pixelCount)
{
    delete[] pPixels;
    // The parentheses zero the new words; old pixels are not carried over.
    pPixels = pixelCount > 0 ? new quint16[pixelCount]() : nullptr;
    nPixelCount = pixelCount;
}
