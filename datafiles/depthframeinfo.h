#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <cstddef>

// One record of the depth file (qsv): exactly the first 20 bytes of a depth record, so the record is
// read straight into it. Zero until filled.
struct DepthFrameInfo {
    qint32 nIndex = 0;         // frame index
    qint32 nEncoder = 0;       // encoder count
    float fInclination = 0.0f; // degrees
    float fRoll = 0.0f;
    float fAzimuth = 0.0f;

    static constexpr int kRecordSize = 20;     // record of an ordinary depth file
    static constexpr int kSaveRecordSize = 36; // save mode: these 20 bytes, int64 time_ms, 8 unused bytes
};
Q_DECLARE_METATYPE(DepthFrameInfo)

static_assert(sizeof(DepthFrameInfo) == DepthFrameInfo::kRecordSize, "DepthFrameInfo is the 20-byte record");
static_assert(offsetof(DepthFrameInfo, nEncoder) == 4, "DepthFrameInfo layout");
static_assert(offsetof(DepthFrameInfo, fInclination) == 8, "DepthFrameInfo layout");
static_assert(offsetof(DepthFrameInfo, fAzimuth) == 16, "DepthFrameInfo layout");
