#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// What the decoder said about one picture, sent for every decoded picture (dropped ones too).
struct VideoFrameInfo {
    int frameIndex = 0;
    QString frameType;
    float pts = 0.0f;         // ticks of the stream time base
    float displayTime = 0.0f; // seconds
    int refFrames = 0;
    int streamOrder = 0;
    int queueSize = 0; // bytes in the video packet queue
    bool keyFrame = false;
};

Q_DECLARE_METATYPE(QSharedPointer<VideoFrameInfo>)
