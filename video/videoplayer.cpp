/*
 * Wraps a native window in SDL, plays a file into it and reports on the play through signals.
 * play() closes the previous play, builds a new PlayerState with window and renderer, starts its
 * read and render threads, and publishes it in m_state only when all of that worked. The control
 * methods check m_state and its open input first, then leave requests in fields of that state.
 * Records go out as signals, and for a consumer that needs every picture a count of undelivered
 * YUV records and a callback hold back the next picture.
 */
#include "video/videoplayer.h"

#include "datafiles/miscutils.h"
#include "video/miscutils_video.h"
#include "video/playerhelpers.h"
#include "video/playerstate.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <QDebug>
#include <QGuiApplication>
#include <QMetaType>
#include <QTextCodec>
#include <SDL.h>
#include <SDL_syswm.h>

#include <climits>
#include <cstring>

namespace
{

// Null text gives an empty string, so optional FFmpeg names can be passed in unchecked. The codec
// is looked up once; where Qt has no GB18030 codec, the system's local encoding is used instead.
QString fromGb18030(const char *text)
{
    if (!text)
        return QString();
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec ? codec->toUnicode(text) : QString::fromLocal8Bit(text);
}

QString pixelFormatName(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
        return QStringLiteral("YUV420P");
    case AV_PIX_FMT_YUYV422:
        return QStringLiteral("YUYV422");
    case AV_PIX_FMT_RGB24:
        return QStringLiteral("RGB24");
    case AV_PIX_FMT_BGR24:
        return QStringLiteral("BGR24");
    case AV_PIX_FMT_YUVJ420P:
        return QStringLiteral("PIX_FMT_YUVJ420P");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString frameTypeName(int pictType)
{
    switch (pictType) {
    case AV_PICTURE_TYPE_I:
        return QObject::tr("I帧");
    case AV_PICTURE_TYPE_P:
        return QObject::tr("P帧");
    case AV_PICTURE_TYPE_B:
        return QObject::tr("B帧");
    case AV_PICTURE_TYPE_S:
        return QObject::tr("S帧");
    case AV_PICTURE_TYPE_SI:
        return QObject::tr("SI帧");
    case AV_PICTURE_TYPE_SP:
        return QObject::tr("SP帧");
    case AV_PICTURE_TYPE_BI:
        return QObject::tr("BI帧");
    default:
        return QObject::tr("未知帧");
    }
}

// Only the first six characters are compared, so SDL's "opengles2" counts as OpenGL as well as
// "opengl". A null renderer or a failed query gives false.
bool isOpenGlRenderer(SDL_Renderer *renderer)
{
    SDL_RendererInfo info;
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
           std::strncmp(info.name, "opengl", 6) == 0;
}

} // namespace

void VideoPlayer::registerMetaTypes()
{
    // Qt can carry an argument through a queued connection to another thread only if its type is
    // registered, and these records are emitted from the player threads.
    qRegisterMetaType<QSharedPointer<VideoBaseInfo>>("QSharedPointer<VideoBaseInfo>");
    qRegisterMetaType<QSharedPointer<VideoFrameInfo>>("QSharedPointer<VideoFrameInfo>");
    qRegisterMetaType<QSharedPointer<VideoYuvInfo>>("QSharedPointer<VideoYuvInfo>");
}

VideoPlayer::VideoPlayer()
{
    registerMetaTypes();
    avdevice_register_all();
    avformat_network_init();
    // SDL must leave SIGINT and SIGTERM to the program: nothing here reads SDL's quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL shares Qt's window system; without X11 it can only run headless.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // Both hints must be set before the SDL_InitSubSystem call below, which picks the video
    // driver. With "dummy" the start succeeds, but play() later refuses to draw.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        qDebug("SDL初始化失败: %s", SDL_GetError());
        return;
    }
    // Set only after SDL has started, so the destructor shuts down just what was started and
    // play() can refuse early.
    m_sdlReady = true;
    // The Qt widget takes all input; nothing pumps SDL's event queue.
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
    SDL_EventState(SDL_KEYDOWN, SDL_IGNORE);
    SDL_EventState(SDL_KEYUP, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
    PacketFifo::flushPacket();
}

VideoPlayer::~VideoPlayer()
{
    // The play goes first: its window and renderer belong to SDL's video subsystem, which is shut
    // down below.
    closeState();
    avformat_network_deinit();
    if (m_sdlReady)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
}

// Makes the renderer for state->window, preferring an accelerated one with vsync and otherwise
// taking whatever SDL offers. It can return false with state->renderer already set, so the caller
// must destroy that renderer on failure, as play() and resizeRenderer() do.
bool VideoPlayer::createRenderer(PlayerState *state)
{
    // SDL reads this hint when a texture is created, so it has to be set before any texture of
    // this renderer exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    state->renderer = SDL_CreateRenderer(state->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!state->renderer)
        state->renderer = SDL_CreateRenderer(state->window, -1, 0);
    if (!state->renderer)
        return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(state->renderer, &info) != 0)
        return false;
    m_rendererName = QString::fromLatin1(info.name);
    qDebug("Initialized %s renderer.", info.name);
    QVector<Uint32> formats;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        formats.append(info.texture_formats[i]);
    // The software renderer lists only RGB formats but can make YUV textures; without IYUV every
    // picture would be converted to RGB and live stitching would get no YUV copy.
    if (!formats.contains(SDL_PIXELFORMAT_IYUV)) {
        // A 16 by 16 trial texture shows whether IYUV works although it is not listed; if it does,
        // the format goes to the front of the list.
        SDL_Texture *probe =
            SDL_CreateTexture(state->renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, 16, 16);
        if (probe) {
            SDL_DestroyTexture(probe);
            formats.prepend(SDL_PIXELFORMAT_IYUV);
        }
    }
    if (formats.isEmpty())
        return false;
    // Filled once per play: a renderer rebuilt by resizeRenderer() keeps the formats chosen for
    // the first one.
    if (state->sinkPixelFormats.isEmpty())
        state->sinkPixelFormats = PlayerHelpers::sinkFormatsFor(formats);
    // GLX lets a context be current in one thread only: the render thread takes it when it draws.
    state->glRenderer = isOpenGlRenderer(state->renderer);
    // Releases the context that creating the renderer made current on this thread; while it stayed
    // current here, the render thread could not take it.
    if (state->glRenderer)
        SDL_GL_MakeCurrent(state->window, nullptr);
    return true;
}

// Opens the file and draws into the native window windowId. Nothing is returned: after a failure
// m_state stays null, so status() and isPlaying() answer -1.
void VideoPlayer::play(const QString &path, quintptr windowId)
{
    // The previous play goes first, before anything new is made for this one.
    closeState();
    // Records of the closed play that were never delivered would otherwise keep the count above
    // zero and hold up the first picture of this one.
    m_yuvInFlight.store(0);

    // Undoes a start that failed at any step, so it takes a null state, or one without window or
    // renderer. The state is closed before its renderer and window are destroyed, the same order
    // as in closeState().
    auto fail = [this](PlayerState *state) {
        if (state) {
            state->close();
            if (state->renderer)
                SDL_DestroyRenderer(state->renderer);
            if (state->window)
                SDL_DestroyWindow(state->window);
            delete state;
        }
        m_rendererName.clear();
        qDebug("播放器初始化失败退出!");
    };

    if (!m_sdlReady) {
        qDebug("Failed to create window or renderer: %s", "SDL is not initialised");
        fail(nullptr);
        return;
    }
    // SDL reports no driver as null, which strcmp must not get, hence the empty string. Anything
    // but "x11" cannot wrap the native window.
    if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") != 0) {
        qDebug("Failed to create window or renderer: %s",
               "the video driver cannot draw into a window of this window system");
        fail(nullptr);
        return;
    }

    PlayerState *state = new PlayerState;
    state->emitter = this;
    state->filename = MiscUtils::toFfmpegPath(path);
    // A zero windowId gives a null window and ends in the failure branch below. The id is kept
    // because resizeRenderer() has to wrap the same window again.
    state->window = windowId ? SDL_CreateWindowFrom(reinterpret_cast<const void *>(windowId)) : nullptr;
    m_windowId = windowId;
    if (!state->window || !createRenderer(state)) {
        qDebug("Failed to create window or renderer: %s", SDL_GetError());
        fail(state);
        return;
    }
    SDL_ShowWindow(state->window);

    if (state->initQueues() < 0) {
        fail(state);
        return;
    }
    if (state->startReadThread() < 0) {
        fail(state);
        return;
    }
    state->renderTid = SDL_CreateThread(&PlayerState::renderThread, "video_render_thread", state);
    if (!state->renderTid) {
        qDebug("SDL_CreateThread(): %s", SDL_GetError());
        fail(state);
        return;
    }
    // Published last, so a failed start never leaves a half-built state for the other methods. The
    // render thread does not depend on this, as it was handed the state directly.
    m_state = state;
}

// Ends the current play and frees all it owns; without one it does nothing, so stop(), play() and
// the destructor can call it freely. m_state is cleared first, so a call that comes in while the
// state is closing finds no play.
void VideoPlayer::closeState()
{
    PlayerState *state = m_state;
    m_state = nullptr;
    if (!state)
        return;
    state->close();
    if (state->renderer)
        SDL_DestroyRenderer(state->renderer);
    if (state->window)
        SDL_DestroyWindow(state->window);
    state->renderer = nullptr;
    state->window = nullptr;
    delete state;
    m_rendererName.clear();
}

void VideoPlayer::stop()
{
    closeState();
}

void VideoPlayer::togglePause()
{
    if (!m_state || !m_state->hasOpenInput())
        return;
    m_state->togglePause();
    m_state->step = 0;
}

void VideoPlayer::stepFrame()
{
    if (!m_state || !m_state->hasOpenInput())
        return;
    m_state->stepToNextFrame();
}

// Asks for a jump to an absolute time and returns at once: -1 without an open input, else 0. While
// an earlier request is still pending the new target is dropped, yet the answer is 0 as well.
int VideoPlayer::seek(double seconds)
{
    if (!m_state || !m_state->hasOpenInput())
        return -1;
    if (m_state->seekRequest.load())
        return 0;
    // Seconds become microseconds, so 2.5 is stored as 2500000.
    m_state->seekPosition = static_cast<qint64>(seconds * 1000000.0);
    m_state->seekRelative = 0;
    m_state->seekFlags &= ~AVSEEK_FLAG_BYTE;
    // The flag is raised after position and flags are written, so whoever sees it finds the whole
    // request; the signal then wakes a waiting read thread.
    m_state->seekRequest = 1;
    SDL_CondSignal(m_state->continueReadThread);
    return 0;
}

int VideoPlayer::setSpeed(int speedIndex)
{
    if (!m_state || !m_state->hasOpenInput())
        return -1;
    m_state->speedIndex = speedIndex;
    const QByteArray text = PlayerHelpers::speedFilterText(speedIndex);
    {
        // The three fields change together under the lock, so a reader holding it never pairs the
        // changed mark with the old filter text.
        QMutexLocker locker(&m_state->filterLock);
        m_state->hasSpeedFilter = true;
        m_state->speedFilter = text;
        m_state->filterChanged = true;
    }
    qDebug("视频播放速度为 ... %s", text.constData());
    m_state->forceRefresh = 1;
    return 0;
}

// Gives -1 without an open input, 2 at the end of the file, 1 when paused and 0 when running. The
// end is tested before the pause, so a play paused there still reports 2. isPlaying() uses 1 and 0
// the other way round.
int VideoPlayer::status() const
{
    if (!m_state || !m_state->hasOpenInput())
        return -1;
    if (m_state->eof.load())
        return 2;
    return m_state->paused.load() ? 1 : 0;
}

int VideoPlayer::isPlaying() const
{
    if (!m_state || !m_state->hasOpenInput())
        return -1;
    return m_state->paused.load() ? 0 : 1;
}

int VideoPlayer::positionOf(PlayerState *state) const
{
    // The lock is held only to copy lastPosition; the scaling works on the copy.
    state->pictq.lock();
    const qint64 last = state->lastPosition;
    state->pictq.unlock();
    return scaledPosition(last, state->speedIndex.load());
}

// Indexes 2 to 4 multiply by the index, and 5 to 7 divide by 2 to 4. A last position of 10 gives
// 30 at index 3, and at index 6 it gives 10 / 3, cut to 3. Any other index leaves the position as
// it is.
int VideoPlayer::scaledPosition(qint64 last, int index)
{
    if (index >= 2 && index <= 4)
        return int(last * index);
    if (index >= 5 && index <= 7)
        return int(double(last) / double(index - 3));
    return int(last);
}

void VideoPlayer::getPosition(int &position, int &duration) const
{
    if (!m_state || !m_state->hasOpenInput()) {
        position = -1;
        duration = -1;
        return;
    }
    // FFmpeg gives the duration in microseconds; the division drops the part of a second.
    duration = int(m_state->ic.load()->duration / 1000000);
    position = positionOf(m_state);
}

bool VideoPlayer::hasPlayedToEnd() const
{
    return m_state && m_state->hasOpenInput() && m_state->playedToEnd.load();
}

// Rebuilds window wrapper, renderer and textures for the new size. renderMutex is held from the
// first destroy to the end, so a thread that draws under it never meets a half-replaced set.
void VideoPlayer::resizeRenderer(int width, int height)
{
    PlayerState *state = m_state;
    if (!state || !state->hasOpenInput() || !state->renderMutex)
        return;
    state->width = width;
    state->height = height;
    SDL_LockMutex(state->renderMutex);
    // The textures die with the renderer.
    if (state->videoTexture)
        SDL_DestroyTexture(state->videoTexture);
    if (state->subTexture)
        SDL_DestroyTexture(state->subTexture);
    state->videoTexture = nullptr;
    state->subTexture = nullptr;
    if (state->renderer)
        SDL_DestroyRenderer(state->renderer);
    state->renderer = nullptr;
    // A wrapped window learns its new size only through SDL's event queue, which nothing pumps:
    // wrap the native window again so the new renderer draws the new size.
    if (state->window)
        SDL_DestroyWindow(state->window);
    // Destroying the SDL window above only dropped the wrapper; the native window lives on and can
    // be wrapped again.
    state->window = m_windowId ? SDL_CreateWindowFrom(reinterpret_cast<const void *>(m_windowId)) : nullptr;
    if (state->window && createRenderer(state)) {
        // Pictures already drawn must be uploaded again into the new texture.
        for (QueuedPicture &vp : state->pictq.entries)
            vp.uploaded = false;
        for (QueuedPicture &sp : state->subpq.entries)
            sp.uploaded = false;
    } else {
        qDebug("Failed to create window or renderer: %s", SDL_GetError());
        // createRenderer() may have failed after making a renderer, so that one is destroyed too.
        // The play itself stays open, and a later resize tries the whole rebuild again.
        if (state->renderer)
            SDL_DestroyRenderer(state->renderer);
        state->renderer = nullptr;
    }
    // Without this a paused player would not draw its picture in the new size.
    state->forceRefresh = 1;
    SDL_UnlockMutex(state->renderMutex);
}

void VideoPlayer::redraw()
{
    if (m_state && m_state->hasOpenInput())
        m_state->forceRefresh = 1;
}

// Blocks the caller for up to five seconds until a picture has been shown with the given text.
// Returns 0 once the request was served, and -1 on timeout or without an open input. The position
// handed back is the one before the wait.
int VideoPlayer::waitPictureShown(const QString &text, int *position)
{
    PlayerState *state = m_state;
    if (!state || !state->hasOpenInput() || !state->renderMutex)
        return -1;
    if (position)
        *position = positionOf(state);
    // Cut twice because characters and bytes differ: 1000 Chinese characters pass the first cut
    // but take 3000 bytes in UTF-8.
    const QByteArray bytes = text.left(1023).toUtf8().left(1023);
    std::memset(state->pictureShownText, 0, sizeof(state->pictureShownText));
    std::memcpy(state->pictureShownText, bytes.constData(), size_t(bytes.size()));
    // Locked before the request is set and released only inside the wait, so a signal sent under
    // this mutex cannot slip in between and be missed.
    SDL_LockMutex(state->renderMutex);
    state->pictureShownRequest = 1;
    SDL_CondWaitTimeout(state->pictureShownCond, state->renderMutex, 5000);
    // The flag decides, not the result of the wait: if it is still set, nobody served the request.
    // It is then cleared, so a late picture does not answer a caller who has gone.
    const int still = state->pictureShownRequest.load();
    state->pictureShownRequest = 0;
    SDL_UnlockMutex(state->renderMutex);
    return still ? -1 : 0;
}

// Collects what is known of the input and emits it. Each part is filled in only if its source
// exists, so a file without a video decoder still gets a record, with those fields at their
// defaults.
void VideoPlayer::updateVideoInfo(PlayerState *state)
{
    if (!state)
        return;
    AVFormatContext *ic = state->ic.load();
    if (!ic)
        return;
    QSharedPointer<VideoBaseInfo> info(new VideoBaseInfo);
    if (ic->pb) {
        if (ic->url && std::strcmp(ic->url, "read_memory") == 0)
            info->inputType = tr("内存读入");
        else
            info->inputType = fromGb18030(avio_find_protocol_name(ic->url));
    }
    if (AVCodecContext *avctx = state->videoDecoder.avctx) {
        info->width = avctx->width;
        info->height = avctx->height;
        if (avctx->codec)
            info->codecName = fromGb18030(avctx->codec->long_name);
        info->pixelFormat = pixelFormatName(avctx->pix_fmt);
    }
    // The rate is a fraction, such as 30000 / 1001 for about 29.97; a zero denominator means it is
    // unknown and leaves the default.
    if (state->videoSt && state->videoSt->r_frame_rate.den)
        info->frameRate = float(state->videoSt->r_frame_rate.num) / float(state->videoSt->r_frame_rate.den);
    info->bitRate = ic->bit_rate;
    info->duration = ic->duration;
    if (ic->iformat) {
        info->formatName = fromGb18030(ic->iformat->long_name);
        info->extensions = fromGb18030(ic->iformat->extensions);
    }
    emit videoInfoChanged(info);
}

QSharedPointer<VideoFrameInfo> VideoPlayer::frameInfoOf(PlayerState *state, const AVFrame *frame) const
{
    if (!state || !state->ic.load() || !frame)
        return nullptr;
    QSharedPointer<VideoFrameInfo> info(new VideoFrameInfo);
    info->keyFrame = frame->key_frame != 0;
    info->frameType = frameTypeName(frame->pict_type);
    info->refFrames = 0;
    info->pts = float(frame->pts);
    // The stamp counts time base units: 45000 at 1/90000 is 0.5 seconds.
    if (state->videoSt && state->videoSt->time_base.den)
        info->displayTime = info->pts * float(state->videoSt->time_base.num) / float(state->videoSt->time_base.den);
    // The picture's place in the file, from its time stamp: counting decoded pictures would run on past
    // the last picture after every seek back.
    const qint64 stamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    qint64 index = -1;
    if (state->videoSt)
        index = PlayerHelpers::frameIndexOf(stamp, state->videoSt,
                                            av_guess_frame_rate(state->ic.load(), state->videoSt, nullptr));
    if (index < 0) // no time stamp or rate: the decoder's count is all there is
        index = frame->coded_picture_number;
    // Capped before narrowing, so a huge index cannot wrap to a negative int.
    info->frameIndex = int(qMin<qint64>(index, INT_MAX));
    // The place in decode order, from the packet's decode stamp, for the same reason; without one the
    // picture's own place stands in (the probe's recordings decode in display order).
    qint64 order = -1;
    if (state->videoSt && frame->pkt_dts != AV_NOPTS_VALUE)
        order = PlayerHelpers::frameIndexOf(frame->pkt_dts, state->videoSt,
                                            av_guess_frame_rate(state->ic.load(), state->videoSt, nullptr));
    info->streamOrder = order >= 0 ? int(qMin<qint64>(order, INT_MAX)) : info->frameIndex;
    info->queueSize = state->videoq.size();
    return info;
}

void VideoPlayer::updateFrameInfo(QSharedPointer<VideoFrameInfo> info)
{
    if (info)
        emit frameInfoChanged(info);
}

// Copies nothing out when fromPlanes() yields no record: then no signal is sent and nothing is
// counted.
void VideoPlayer::updateYuvInfo(const uint8_t *const planes[3], const int strides[3], int width, int height, qint64 dts,
                                qint64 frameIndex, int serial)
{
    QSharedPointer<VideoYuvInfo> info = VideoYuvInfo::fromPlanes(planes, strides, width, height, dts, frameIndex);
    if (!info)
        return;
    info->serial = serial;
    // Counted before the signal: if a receiver reported delivery first, yuvDelivered() would find
    // zero, and the later increment would stay and block every following picture in
    // keep-every-picture mode.
    ++m_yuvInFlight;
    emit yuvInfoChanged(info);
}

void VideoPlayer::setKeepEveryPicture(bool keep, std::function<bool()> ready)
{
    {
        QMutexLocker locker(&m_readyLock);
        // Replaced before the flag goes up, so the render thread never sees the mode on with an
        // older callback. Switching off empties it, which frees whatever it had captured.
        m_ready = keep ? std::move(ready) : std::function<bool()>();
    }
    m_keepEveryPicture.store(keep);
}

bool VideoPlayer::readyForNextPicture()
{
    if (!m_keepEveryPicture.load())
        return true;
    if (m_yuvInFlight.load() > 0)
        return false;
    // ready() runs under this lock, so once setKeepEveryPicture() returns the former callback is
    // neither running nor called again. The mutex is not recursive: a callback that calls
    // setKeepEveryPicture() would deadlock.
    QMutexLocker locker(&m_readyLock);
    return !m_ready || m_ready();
}

void VideoPlayer::yuvDelivered()
{
    // Records of an earlier play may arrive after a new one started: never below none.
    int n = m_yuvInFlight.load();
    // A failed exchange reloads n, so the test for zero is repeated on the current count and a
    // simultaneous increment is not lost.
    while (n > 0 && !m_yuvInFlight.compare_exchange_weak(n, n - 1)) {
    }
}
