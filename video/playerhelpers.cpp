/*
 * Turns FFmpeg's description of a stream into what SDL and the filter graph need, and opens input
 * files. The format table serves both directions: sdlFormatFor finds the texture format for a
 * picture, and sinkFormatsFor lists the pixel formats that given texture formats allow. The angle
 * from displayRotation suits rotationFilters. No helper keeps changing state of its own, but
 * setYuvConversionMode alters a setting that SDL holds globally.
 */
#include "video/playerhelpers.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <QDebug>

#include <cmath>
#include <cstring>

const QVector<PlayerHelpers::FormatPair> &PlayerHelpers::textureFormatMap()
{
    // SDL names packed 32-bit formats by the bits of a native integer, so the FFmpeg side uses
    // names that also resolve by byte order. Lookups stop at the first match, so the earlier of
    // two equal entries would win.
    static const QVector<FormatPair> map = {
        {AV_PIX_FMT_RGB8, SDL_PIXELFORMAT_RGB332},
        {AV_PIX_FMT_RGB444, SDL_PIXELFORMAT_RGB444},
        {AV_PIX_FMT_RGB555, SDL_PIXELFORMAT_RGB555},
        {AV_PIX_FMT_BGR555, SDL_PIXELFORMAT_BGR555},
        {AV_PIX_FMT_RGB565, SDL_PIXELFORMAT_RGB565},
        {AV_PIX_FMT_BGR565, SDL_PIXELFORMAT_BGR565},
        {AV_PIX_FMT_RGB24, SDL_PIXELFORMAT_RGB24},
        {AV_PIX_FMT_BGR24, SDL_PIXELFORMAT_BGR24},
        {AV_PIX_FMT_0RGB32, SDL_PIXELFORMAT_RGB888},
        {AV_PIX_FMT_0BGR32, SDL_PIXELFORMAT_BGR888},
        {AV_PIX_FMT_NE(RGB0, 0BGR), SDL_PIXELFORMAT_RGBX8888},
        {AV_PIX_FMT_NE(BGR0, 0RGB), SDL_PIXELFORMAT_BGRX8888},
        {AV_PIX_FMT_RGB32, SDL_PIXELFORMAT_ARGB8888},
        {AV_PIX_FMT_RGB32_1, SDL_PIXELFORMAT_RGBA8888},
        {AV_PIX_FMT_BGR32, SDL_PIXELFORMAT_ABGR8888},
        {AV_PIX_FMT_BGR32_1, SDL_PIXELFORMAT_BGRA8888},
        {AV_PIX_FMT_YUV420P, SDL_PIXELFORMAT_IYUV},
        {AV_PIX_FMT_YUYV422, SDL_PIXELFORMAT_YUY2},
        {AV_PIX_FMT_UYVY422, SDL_PIXELFORMAT_UYVY},
    };
    return map;
}

Uint32 PlayerHelpers::sdlFormatFor(int ffmpegFormat)
{
    for (const FormatPair &p : textureFormatMap())
        if (p.ffmpeg == ffmpegFormat)
            return p.sdl;
    return SDL_PIXELFORMAT_UNKNOWN;
}

QVector<AVPixelFormat> PlayerHelpers::sinkFormatsFor(const QVector<Uint32> &textureFormats)
{
    QVector<AVPixelFormat> out;
    for (Uint32 tf : textureFormats) {
        for (const FormatPair &p : textureFormatMap()) {
            if (p.sdl == tf) {
                // Results follow the order of the given texture formats without repeats; unmapped
                // ones are dropped, so the list can be empty.
                if (!out.contains(p.ffmpeg))
                    out.append(p.ffmpeg);
                break;
            }
        }
    }
    return out;
}

double PlayerHelpers::rotationFromMatrix(const int32_t *matrix)
{
    double theta = 0.0;
    // FFmpeg reports the angle counterclockwise, so the sign is turned to get clockwise degrees. A
    // singular matrix gives NaN, taken below as no rotation.
    if (matrix)
        theta = -av_display_rotation_get(matrix);
    if (std::isnan(theta))
        theta = 0.0;
    // Wraps by whole turns with 0.9 degrees of tolerance: -90 becomes 270, while 359.5 becomes
    // -0.5, which rotationFilters treats as upright.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    // Angles more than 2 degrees off a quarter turn are logged but still returned; 45 then ends in
    // the rotate filter.
    if (std::fabs(theta - 90 * std::round(theta / 90)) > 2)
        av_log(nullptr, AV_LOG_WARNING,
               "Odd rotation angle.\nIf you want to help, upload a sample of this file to "
               "https://streams.videolan.org/upload/ and contact the ffmpeg-devel mailing list. "
               "(ffmpeg-devel@ffmpeg.org)");
    return theta;
}

double PlayerHelpers::displayRotation(const AVStream *stream)
{
    if (!stream)
        return 0.0;
    // A stream without a display matrix yields null here, which rotationFromMatrix turns into 0
    // degrees.
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    return rotationFromMatrix(reinterpret_cast<const int32_t *>(matrix));
}

QList<QPair<QString, QString>> PlayerHelpers::rotationFilters(double theta)
{
    QList<QPair<QString, QString>> out;
    if (std::fabs(theta - 90) < 1.0) {
        out.append({QStringLiteral("transpose"), QStringLiteral("clock")});
    } else if (std::fabs(theta - 180) < 1.0) {
        out.append({QStringLiteral("hflip"), QString()});
        out.append({QStringLiteral("vflip"), QString()});
    } else if (std::fabs(theta - 270) < 1.0) {
        out.append({QStringLiteral("transpose"), QStringLiteral("cclock")});
    } else if (std::fabs(theta) > 1.0) {
        // Takes the remaining angles beyond 1 degree either way. The filter expects radians, hence
        // the factor: 45 gives 45.000000*PI/180.
        out.append({QStringLiteral("rotate"), QString::asprintf("%f*PI/180", theta)});
    }
    return out;
}

QByteArray PlayerHelpers::speedFilterText(int speedIndex)
{
    // Scaling the time stamps sets the speed: index 4 gives 0.25*PTS, four times as fast. Indexes
    // 5 to 7 give 2.00, 3.00 and 4.00, that many times slower.
    if (speedIndex >= 2 && speedIndex <= 4)
        return QByteArray(QString::asprintf("setpts = %.2f*PTS", 1.0 / speedIndex).toLatin1());
    if (speedIndex >= 5 && speedIndex <= 7)
        return QByteArray(QString::asprintf("setpts = %.2f*PTS", double(speedIndex - 3)).toLatin1());
    return QByteArray(QString::asprintf("setpts = %d*PTS", 1).toLatin1());
}

SDL_Rect PlayerHelpers::displayRect(int xleft, int ytop, int scrWidth, int scrHeight, int picWidth, int picHeight,
                                    AVRational picSar)
{
    double aspect = 1.0;
    // A sample aspect ratio with a zero part is unknown and counts as square pixels.
    if (picSar.num != 0 && picSar.den != 0 && av_q2d(picSar) > 0)
        aspect = av_q2d(picSar);
    if (picHeight > 0)
        aspect *= double(picWidth) / double(picHeight);
    qint64 h = scrHeight;
    // Fits the height first and falls back to the width when that is too wide. A 1920x1080 picture
    // with square pixels in 800x600 would be 1066 wide, so it becomes 800x450, placed 75 down.
    // Clearing the lowest bit keeps the computed side even.
    qint64 w = llrint(h * aspect) & ~1;
    if (w > scrWidth) {
        w = scrWidth;
        h = llrint(w / aspect) & ~1;
    }
    const qint64 x = (scrWidth - w) / 2;
    const qint64 y = (scrHeight - h) / 2;
    SDL_Rect rect;
    rect.x = int(xleft + x);
    rect.y = int(ytop + y);
    // Rounding down can reach 0 in a tiny area; SDL still gets at least one pixel.
    rect.w = int(std::max<qint64>(w, 1));
    rect.h = int(std::max<qint64>(h, 1));
    return rect;
}

int PlayerHelpers::reallocTexture(SDL_Renderer *renderer, SDL_Texture **texture, Uint32 newFormat, int newWidth,
                                  int newHeight, SDL_BlendMode blendMode, bool initTexture)
{
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    // The texture is reused only if size and format match; a failed query counts as a mismatch.
    // Replacing it loses the old contents, so the caller has to upload again.
    if (!*texture || SDL_QueryTexture(*texture, &format, &access, &w, &h) < 0 || newWidth != w || newHeight != h ||
        newFormat != format) {
        if (*texture)
            SDL_DestroyTexture(*texture);
        *texture = SDL_CreateTexture(renderer, newFormat, SDL_TEXTUREACCESS_STREAMING, newWidth, newHeight);
        if (!*texture)
            return -1;
        // A failure from here on returns -1 with the new texture left in *texture, still to be
        // destroyed by its owner.
        if (SDL_SetTextureBlendMode(*texture, blendMode) < 0)
            return -1;
        if (initTexture) {
            void *pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(*texture, nullptr, &pixels, &pitch) < 0)
                return -1;
            // Rows can be padded, so the size goes by pitch and not by width.
            memset(pixels, 0, size_t(pitch) * newHeight);
            SDL_UnlockTexture(*texture);
        }
        qDebug("Created %dx%d texture with %s", newWidth, newHeight, SDL_GetPixelFormatName(newFormat));
    }
    return 0;
}

void PlayerHelpers::setYuvConversionMode(const AVFrame *frame)
{
    SDL_YUV_CONVERSION_MODE mode = SDL_YUV_CONVERSION_AUTOMATIC;
    if (frame && (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUYV422 ||
                  frame->format == AV_PIX_FMT_UYVY422)) {
        // Range is tested before colour space, so a full-range BT.709 picture uses the JPEG mode.
        // Unlisted colour spaces, other pixel formats and a null frame stay automatic.
        if (frame->color_range == AVCOL_RANGE_JPEG)
            mode = SDL_YUV_CONVERSION_JPEG;
        else if (frame->colorspace == AVCOL_SPC_BT709)
            mode = SDL_YUV_CONVERSION_BT709;
        else if (frame->colorspace == AVCOL_SPC_BT470BG || frame->colorspace == AVCOL_SPC_SMPTE170M ||
                 frame->colorspace == AVCOL_SPC_SMPTE240M)
            mode = SDL_YUV_CONVERSION_BT601;
    }
    SDL_SetYUVConversionMode(mode);
}

const char *PlayerHelpers::playableFormats()
{
    // The name of FFmpeg's one demuxer for the MP4 family.
    return "mov,mp4,m4a,3gp,3g2,mj2";
}

int PlayerHelpers::openInput(AVFormatContext **ctx, const QByteArray &path, AVDictionary **options)
{
    // Both lists are enforced by FFmpeg during the open. options must be a valid address, though
    // the dictionary pointer it holds may be null.
    av_dict_set(options, "protocol_whitelist", "file", 0);
    av_dict_set(options, "format_whitelist", playableFormats(), 0);
    const int ret = avformat_open_input(ctx, path.constData(), nullptr, options);
    // The open takes the two whitelists out of the options; nothing of ours stays for the caller to see.
    av_dict_set(options, "protocol_whitelist", nullptr, 0);
    av_dict_set(options, "format_whitelist", nullptr, 0);
    if (ret >= 0)
        return ret;
    *ctx = nullptr; // freed by the failed open
    // Looked up only after a failure, to choose the log line; the error code goes back unchanged.
    const char *protocol = avio_find_protocol_name(path.constData());
    if (!protocol || std::strcmp(protocol, "file") != 0) {
        qWarning("不是本地文件, 拒绝打开 ... %s", path.constData());
    } else if (ret == AVERROR(EINVAL)) {
        // The only invalid argument a local file meets here is a demuxer off the list.
        qWarning("不是 MP4 视频文件, 拒绝打开 ... %s", path.constData());
    } else {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(ret, text, sizeof text);
        qWarning("视频文件打开失败 ... %s: %s", path.constData(), text);
    }
    return ret;
}

qint64 PlayerHelpers::frameIndexOf(qint64 pts, const AVStream *stream, AVRational frameRate)
{
    if (pts == AV_NOPTS_VALUE || !stream || stream->time_base.num <= 0 || stream->time_base.den <= 0 ||
        frameRate.num <= 0 || frameRate.den <= 0)
        return -1;
    const qint64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // In doubles: the difference of two hostile 64-bit stamps can overflow an integer.
    const double ticks = double(pts) - double(start);
    const double seconds = ticks * av_q2d(stream->time_base);
    // Adding a half before the floor rounds to the nearest place: at 30 pictures a second and a
    // time base of 1/90000, 3100 ticks give 1.03, so index 1.
    const double index = std::floor(seconds * av_q2d(frameRate) + 0.5);
    // The last place is that of the recording's span (its duration at its rate), never its count of pictures:
    // a recording whose recorder paused or dropped pictures has places without one, and its later pictures
    // lie past its count.
    qint64 last = -1;
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        const double places =
            std::floor(double(stream->duration) * av_q2d(stream->time_base) * av_q2d(frameRate) + 0.5);
        // A duration of 90000 such ticks makes 30 places, so the last is 29. The cap keeps the
        // double within qint64, as converting a larger one is undefined.
        last = places >= 1.0 ? qint64(qMin(places - 1.0, 9.0e18)) : 0;
    }
    if (!(index > 0.0)) // negative, or not a number
        return 0;
    const qint64 whole = index >= 9.0e18 ? qint64(9.0e18) : qint64(index);
    // When the duration is unknown last is still -1, and only the 9.0e18 cap limits the index.
    return last >= 0 ? qMin(whole, last) : whole;
}
