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

struct AVDictionary;
struct AVFormatContext;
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

    // Opens a recording for either player. Recordings are local MP4 files: a path naming another protocol
    // (a URL) or a file of another kind (a playlist or a script that opens further files, say) is refused
    // however it is named, with a log line that says which. *ctx may be a context the caller prepared (its
    // interrupt callback); on failure it is freed and null. options as for avformat_open_input.
    static int openInput(AVFormatContext **ctx, const QByteArray &path, AVDictionary **options);
    // The demuxers openInput accepts.
    static const char *playableFormats();

    // Index of a picture in its file from its time stamp (ticks of the stream's time base): whole pictures
    // at the frame rate since the stream's first time stamp, rounded, from 0 up to the last place of the
    // stream's span (its duration at the rate; places without a picture count). -1 when the time stamp or
    // the rate is unknown.
    static qint64 frameIndexOf(qint64 pts, const AVStream *stream, AVRational frameRate);
};
