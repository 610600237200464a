#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QtGlobal>

#include <cstdint>

// A packed planar YUV 4:2:0 copy of one displayed picture. The planes belong to the record and
// are never written again after it was made, so any number of receivers may hold it.
struct VideoYuvInfo {
    int ySize = 0;
    int uSize = 0;
    int vSize = 0;
    uint8_t *yData = nullptr;
    uint8_t *uData = nullptr;
    uint8_t *vData = nullptr;
    int width = 0;
    int height = 0;
    // The decode stamp that came with the picture (ticks of the stream's time base); unknown for the last
    // pictures a decoder gives back at the end, and no picture number for most recordings.
    qint64 dts = 0;
    // The picture's place in its recording (0 the first), from its presentation stamp, the stream's time
    // base and frame rate; -1 when it cannot be known.
    qint64 frameIndex = -1;
    // The player's seek count when the picture was shown: pictures of one serial follow one another in the
    // recording, so places between two of them that no picture took are places the recording lacks.
    int serial = 0;

    VideoYuvInfo() = default;
    ~VideoYuvInfo();
    VideoYuvInfo(const VideoYuvInfo &) = delete;
    VideoYuvInfo &operator=(const VideoYuvInfo &) = delete;

    // Packs the visible part of three planes (positive strides) into a new record; null when a plane
    // is missing, a stride is not positive or the size is empty. Chroma rows of width / 2 bytes are
    // copied while they fit in (width × height) / 4 bytes, so odd sizes never overrun the planes.
    static QSharedPointer<VideoYuvInfo> fromPlanes(const uint8_t *const planes[3], const int strides[3], int width,
                                                   int height, qint64 dts, qint64 frameIndex = -1);
};

Q_DECLARE_METATYPE(QSharedPointer<VideoYuvInfo>)
