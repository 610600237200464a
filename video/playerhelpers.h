#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <SDL.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVFrame;
struct AVStream;

// Small pure pieces of the player: texture format map, rotation, speed filter texts, display rectangle.
class PlayerHelpers
{
public:
    struct FormatPair {
        AVPixelFormat ffmpeg;
        Uint32 sdl;
    };
    static const QVector<FormatPair> &textureFormatMap();
    // SDL texture format for an FFmpeg picture format; SDL_PIXELFORMAT_UNKNOWN when not mapped.
    static Uint32 sdlFormatFor(int ffmpegFormat);
    // The graph's allowed output formats for the texture formats a renderer reports (first match each).
    static QVector<AVPixelFormat> sinkFormatsFor(const QVector<Uint32> &textureFormats);

    // Rotation of a stream in degrees, by the display matrix, wrapped into [0, 360).
    static double displayRotation(const AVStream *stream);
    static double rotationFromMatrix(const int32_t *matrix);
    // Filters (name, arguments) that turn a picture rotated by theta degrees upright, in order.
    static QList<QPair<QString, QString>> rotationFilters(double theta);

    // "setpts = ..." text for a speed index (2..4 faster, 5..7 slower, else normal).
    static QByteArray speedFilterText(int speedIndex);

    static SDL_Rect displayRect(int xleft, int ytop, int scrWidth, int scrHeight, int picWidth, int picHeight,
                                AVRational picSar);
    static int reallocTexture(SDL_Renderer *renderer, SDL_Texture **texture, Uint32 newFormat, int newWidth,
                              int newHeight, SDL_BlendMode blendMode, bool initTexture);
    static void setYuvConversionMode(const AVFrame *frame);
};
