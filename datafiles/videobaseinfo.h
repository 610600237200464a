#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// Description of the stream being played, sent once per play after the decoder runs.
struct VideoBaseInfo {
    QString inputType;
    QString formatName;
    QString extensions;
    qint64 bitRate = 0;
    qint64 duration = 0; // microseconds
    QString pixelFormat;
    QString codecName;
    float frameRate = 0.0f;
    int width = -1;
    int height = -1;
};

Q_DECLARE_METATYPE(QSharedPointer<VideoBaseInfo>)
