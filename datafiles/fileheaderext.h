#pragma once

#include <QtGlobal>

#include <cstddef>
#include <type_traits>

// The 10,240-byte block of per-file display and report settings: the fourth block of FileHeader and
// the part of the companion file (qsx) after its LYNXheader. The file access code moves it as one block.
// Every field sits at its natural alignment, so the struct needs no packing; the offsets below are the
// file format. Texts are GB18030, zero-padded, read up to the first zero byte or the end of the slot.
// Fields named reserved_* are read by nothing; they keep whatever a companion file holds.
struct FileHeaderExt {
    static constexpr int kParamCount = 10;
    static constexpr int kTextSize = 128;
    static constexpr int kSegmentCount = 10;
    // "DSG2" as stored: the design inclination in degrees below the horizontal (90 straight down).
    static constexpr quint32 kTrackDesignTag = 0x32475344;
    // "DSGN" as stored by earlier versions: the inclination in the probe's sense, above the horizontal.
    static constexpr quint32 kTrackDesignTagAbove = 0x4E475344;
    // "TRKP" as stored: the block of the trajectory parameters below holds values.
    static constexpr quint32 kTrackParamsTag = 0x504B5254;

    char customParamName[kParamCount][kTextSize];  // names of the ten user-defined report parameters
    char customParamValue[kParamCount][kTextSize]; // their values
    char reserved_2560[92];
    qint32 nHoleDiameter;              // mm
    double dStartDepth;                // start depth of the file, m
    double dMouthElevation;            // hole-mouth elevation, m; elevation = mouth elevation - depth
    double reserved_2672;              // written as 1.0
    float fSegDepth[kSegmentCount];    // start depth (m) of each hole-diameter segment; -100 = empty
    float fSegDiameter[kSegmentCount]; // diameter (m) of each segment; -100 = empty
    // The trajectory design the user entered for this file. Only a block whose tag is one of the two above holds
    // one: companions written before it have zeros here.
    quint32 nTrackDesignTag;
    char reserved_2764[4];
    double dTrackDesignInclination; // degrees, in the sense its tag says
    double dTrackDesignAzimuth;     // degrees
    // The other trajectory parameters the user entered for this file; only a block tagged kTrackParamsTag holds
    // them (companions written before it have zeros here).
    quint32 nTrackParamsTag;
    char reserved_2788[4];
    double dTrackCollarEast;       // m
    double dTrackCollarNorth;      // m
    double dTrackCollarElevation;  // m
    double dTrackAllowedUpDown;    // m
    double dTrackAllowedLeftRight; // m
    double dTrackAllowedFinal;     // m
    double dTrackPitchAmend;       // degrees
    double dTrackHeadingAmend;     // degrees
    double dTrackDeclination;      // degrees, the image header's declination entered with them
    char reserved_2864[36];
    quint8 reserved_2900;
    char reserved_2901[9];
    quint8 blElevationAxis; // 1: rulers, marks and reports show the elevation beside the depth
    char reserved_2911[3];
    quint8 reserved_2914;
    quint8 blFixedHole; // 1: dip computation uses the hole's own azimuth and inclination
    char reserved_2916[16];
    char strReportTitle[kTextSize];
    char reserved_3060[kTextSize];
    char reserved_3188[kTextSize];
    quint8 reserved_3316[12]; // written as 3, 2, 0, 0, 0, 18, 18, 18, 18, 0, 0, 0
    qint32 reserved_3328;     // 1
    qint32 reserved_3332;     // 1
    float reserved_3336;      // 2.0
    quint32 reserved_3340;    // 0
    double reserved_3344;     // -100.0
    double reserved_3352;     // -100.0
    quint8 reserved_3360[3];  // 1, 1, 1
    quint8 reserved_3363;
    quint8 reserved_3364; // 0
    quint8 reserved_3365; // 1
    char reserved_3366[2];
    double dHoleAzimuth;     // degrees
    double dHoleInclination; // degrees
    qint32 nGrScaleStep;     // horizontal scale step of the gamma curve, 1..10
    quint8 reserved_3388;
    char reserved_3389[3];
    qint32 reserved_3392;
    quint8 reserved_3396[3];
    quint8 reserved_3399;
    double dStartAzimuth;        // degrees; image rows are turned by start azimuth + declination
    double dMagneticDeclination; // degrees
    float fGrWindowLen;          // depth length (m) of the gamma records loaded for the gamma page
    float fGrDepthStep;          // depth step (m) of the gamma page
    quint8 blGrSmooth;           // 1: gamma records are smoothed (5-sample moving average)
    char reserved_3425[3];
    qint32 nTempScaleStep; // horizontal scale step of the temperature curve, 1..10
    char reserved_3432[6808];
};

static_assert(sizeof(FileHeaderExt) == 10240, "FileHeaderExt is 10,240 bytes");
static_assert(std::is_trivially_copyable<FileHeaderExt>::value, "FileHeaderExt is copied as bytes");
static_assert(offsetof(FileHeaderExt, customParamName) == 0, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, customParamValue) == 1280, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_2560) == 2560, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, nHoleDiameter) == 2652, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dStartDepth) == 2656, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dMouthElevation) == 2664, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_2672) == 2672, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, fSegDepth) == 2680, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, fSegDiameter) == 2720, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, nTrackDesignTag) == 2760, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dTrackDesignInclination) == 2768, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dTrackDesignAzimuth) == 2776, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, nTrackParamsTag) == 2784, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dTrackCollarEast) == 2792, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dTrackDeclination) == 2856, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_2864) == 2864, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_2900) == 2900, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, blElevationAxis) == 2910, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_2914) == 2914, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, blFixedHole) == 2915, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, strReportTitle) == 2932, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3060) == 3060, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3188) == 3188, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3316) == 3316, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3328) == 3328, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3332) == 3332, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3336) == 3336, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3340) == 3340, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3344) == 3344, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3352) == 3352, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3360) == 3360, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3364) == 3364, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3365) == 3365, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dHoleAzimuth) == 3368, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dHoleInclination) == 3376, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, nGrScaleStep) == 3384, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3388) == 3388, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3392) == 3392, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3396) == 3396, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dStartAzimuth) == 3400, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, dMagneticDeclination) == 3408, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, fGrWindowLen) == 3416, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, fGrDepthStep) == 3420, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, blGrSmooth) == 3424, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, nTempScaleStep) == 3428, "FileHeaderExt layout");
static_assert(offsetof(FileHeaderExt, reserved_3432) == 3432, "FileHeaderExt layout");
