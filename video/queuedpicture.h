#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}
#include <QSharedPointer>
#include <QtGlobal>

#include "datafiles/videoframeinfo.h"

// One entry of a picture ring: a decoded picture (or subtitle) and what the display needs of it.
struct QueuedPicture {
    AVFrame *frame = nullptr;
    AVSubtitle sub{};
    int serial = 0;
    double pts = 0.0;      // seconds, NaN when unknown
    double duration = 0.0; // seconds
    qint64 pos = -1;
    int width = 0;
    int height = 0;
    int format = -1;
    AVRational sar{0, 1};
    bool uploaded = false;
    bool flipVertical = false;
    // Its copy went to the program once: uploaded again after a renderer rebuild (a resize), it is no new
    // picture, and a consumer taking every picture (stitching) must not get it twice.
    bool yuvSent = false;
    // What the decoder said of the picture, for the panel once the picture is on screen.
    QSharedPointer<VideoFrameInfo> info;
};
