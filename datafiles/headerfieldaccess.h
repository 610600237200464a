#pragma once

#include <cstddef>
#include <cstring>

#include "datafiles/fileheader.h"

// Fields of the record's extension block and trajectory header read and written by their byte offsets in the
// stored blocks, so the dialogs do not depend on how those blocks are declared.
class HeaderFieldAccess
{
public:
    // Extension-block offsets used by the project dialogs.
    enum ExtOffset {
        CustomParamValue0 = 1280,   // char[128], the hole number among the report parameters
        HoleDiameterMm = 2652,      // qint32
        StartDepthM = 2656,         // double
        SegDepth = 2680,            // float[10], m
        SegDiameter = 2720,         // float[10], m
        HoleAzimuth = 3368,         // double, degrees
        HoleInclination = 3376,     // double, degrees
        StartAzimuth = 3400,        // double, degrees
        MagneticDeclination = 3408, // double, degrees
        GrSmooth = 3424,            // 8-bit flag
    };
    // Trajectory-header offsets.
    enum TrackOffset {
        PitchAmend = offsetof(TrackFileHeader, dPitchAmend),     // double
        HeadingAmend = offsetof(TrackFileHeader, dHeadingAmend), // double
    };

    template <typename T> static T ext(const FileHeader &h, int offset)
    {
        T v;
        std::memcpy(&v, reinterpret_cast<const char *>(&h.headerExt) + offset, sizeof v);
        return v;
    }
    template <typename T> static void setExt(FileHeader &h, int offset, T v)
    {
        std::memcpy(reinterpret_cast<char *>(&h.headerExt) + offset, &v, sizeof v);
    }
    template <typename T> static T track(const FileHeader &h, int offset)
    {
        T v;
        std::memcpy(&v, reinterpret_cast<const char *>(&h.trackHeader) + offset, sizeof v);
        return v;
    }
    static float segDepth(const FileHeader &h, int i) { return ext<float>(h, SegDepth + 4 * i); }
    static float segDiameter(const FileHeader &h, int i) { return ext<float>(h, SegDiameter + 4 * i); }
    static void setSegment(FileHeader &h, int i, float depth, float diameter)
    {
        setExt<float>(h, SegDepth + 4 * i, depth);
        setExt<float>(h, SegDiameter + 4 * i, diameter);
    }

    // The fuzzy test the dialogs use for typed reals: (1 + a) and (1 + b) equal within 10^-12 relative.
    static bool sameValue(double a, double b)
    {
        const double x = 1.0 + a, y = 1.0 + b;
        const double d = x > y ? x - y : y - x;
        const double ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
        return d * 1e12 <= (ax < ay ? ax : ay);
    }
};
