// Display side of the player: the refresh step that keeps pictures on time, and the draw.
#include "video/playerstate.h"

#include "video/playerhelpers.h"
#include "video/videoplayer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
#include <libswscale/swscale.h>
}

#include <QDebug>
#include <SDL.h>

#include <cmath>

namespace
{
// Limits for bending the external clock with a live source: from 10 percent slower to 1 percent
// faster, by 0.001 on each refresh. The two frame counts below are the queue lengths at which this
// starts.
constexpr double kExternalClockSpeedMin = 0.900;
constexpr double kExternalClockSpeedMax = 1.010;
constexpr double kExternalClockSpeedStep = 0.001;
constexpr int kExternalClockMinFrames = 2;
constexpr int kExternalClockMaxFrames = 10;
} // namespace

// Time between two pictures taken from their timestamps: 10.00 and 10.04 give 0.04 s. A missing,
// backward or overlong step falls back to the duration from the frame rate. Across a seek the
// serials differ and the result is 0, so the new picture appears at once.
double PlayerState::vpDuration(const QueuedPicture *vp, const QueuedPicture *nextvp) const
{
    if (vp->serial == nextvp->serial) {
        const double duration = nextvp->pts - vp->pts;
        if (std::isnan(duration) || duration <= 0 || duration > maxFrameDuration)
            return vp->duration;
        return duration;
    }
    return 0.0;
}

double PlayerState::waitAfter(const QueuedPicture *shown, double stampedDuration) const
{
    // Places without a picture in the stamps (a recorder's pause, a lunch break) are no time to wait while
    // every picture goes to a consumer that takes them as fast as it can (stitching a file): the next picture
    // follows at the frame rate. Plain playback keeps the recording's time.
    const double frame = shown->duration;
    // The negated comparisons also catch NaN, which then returns the stamped duration unchanged.
    // If a gap is long enough to count, a frame duration of 0.04 s and a stamped one of 600 s give
    // a wait of 0.04 s.
    if (mayDropPictures() || !(frame > 0) || !(stampedDuration > kGapOfFrames * frame))
        return stampedDuration;
    return frame;
}

// Corrects the wait by how far the picture clock is from the master. With a delay of 0.04 and a
// threshold of 0.04, being 0.06 behind gives max(0, -0.02), so 0. Being 0.06 ahead doubles the
// wait to 0.08, or adds the difference if the delay is already above kFrameDupThreshold. An
// unknown or very large difference changes nothing.
double PlayerState::computeTargetDelay(double delay) const
{
    const double diff = videoClock.get() - masterClock();
    const double syncThreshold = std::max(kSyncThresholdMin, std::min(kSyncThresholdMax, delay));
    if (!std::isnan(diff) && std::fabs(diff) < maxFrameDuration) {
        if (diff <= -syncThreshold)
            delay = std::max(0.0, delay + diff);
        else if (diff >= syncThreshold && delay > kFrameDupThreshold)
            delay = delay + diff;
        else if (diff >= syncThreshold)
            delay = 2 * delay;
    }
    return delay;
}

void PlayerState::updateVideoPts(double pts, int serial)
{
    videoClock.set(pts, serial);
    externalClock.syncToSlave(videoClock);
}

// One refresh step: decides whether the next picture is due, advances the rings and clocks, and
// draws if a refresh was asked for. remainingTime comes in as the longest sleep and is only ever
// lowered here.
void PlayerState::videoRefresh(double *remainingTime)
{
    if (!paused.load() && realtime) {
        double speed = externalClock.speed;
        // A nearly empty queue slows the clock down and a well filled one speeds it up. In
        // between, the speed returns to normal step by step: 0.950 becomes 0.951. Exactly 1.0 is
        // left out because the formula would divide by zero.
        if (videoStream >= 0 && videoq.nbPackets() <= kExternalClockMinFrames)
            externalClock.setSpeed(std::max(kExternalClockSpeedMin, speed - kExternalClockSpeedStep));
        else if (videoStream < 0 || videoq.nbPackets() > kExternalClockMaxFrames)
            externalClock.setSpeed(std::min(kExternalClockSpeedMax, speed + kExternalClockSpeedStep));
        else if (speed != 1.0)
            externalClock.setSpeed(speed + kExternalClockSpeedStep * (1.0 - speed) / std::fabs(1.0 - speed));
    }

    if (videoSt) {
    retry:
        if (pictq.remaining() != 0) {
            // lastvp is the picture on screen and vp the one waiting to replace it.
            QueuedPicture *lastvp = pictq.peekLast();
            QueuedPicture *vp = pictq.peek();
            // Pictures decoded before a seek carry the old serial and are skipped without being
            // shown.
            if (vp->serial != videoq.serial.load()) {
                pictq.next();
                goto retry;
            }
            // The first picture after a seek starts a new timeline, so waiting is measured from
            // now and not from the picture before the seek.
            if (lastvp->serial != vp->serial)
                frameTimer = PlaybackClock::now();
            if (paused.load())
                goto display;
            // A consumer that takes every picture (stitching) holds the next one until it has room:
            // playback waits rather than losing a picture.
            if (emitter && !emitter->readyForNextPicture()) {
                *remainingTime = std::min(0.002, *remainingTime);
                goto display;
            }

            const double stampedDuration = vpDuration(lastvp, vp);
            const double lastDuration = waitAfter(lastvp, stampedDuration);
            const bool gapSkipped = lastDuration < stampedDuration;
            const double delay = computeTargetDelay(lastDuration);
            const double time = PlaybackClock::now();
            // Not due yet: with a timer of 100.00, a delay of 0.04 and a time of 100.03, the
            // thread sleeps at most 0.01 s and the old picture stays.
            if (time < frameTimer + delay) {
                *remainingTime = std::min(frameTimer + delay - time, *remainingTime);
                goto display;
            }
            // Adding the delay, rather than taking the current time, keeps small wake-up errors
            // from piling up. Only when playback lags by more than the threshold does the timer
            // jump to now, so that it does not race through the backlog.
            frameTimer += delay;
            if (delay > 0 && time - frameTimer > kSyncThresholdMax)
                frameTimer = time;

            pictq.lock();
            if (!std::isnan(vp->pts)) {
                updateVideoPts(vp->pts, vp->serial);
                // The master clock skips the gap with the picture, or the pictures after it would be held
                // back until it had caught up.
                if (gapSkipped)
                    externalClock.set(vp->pts, vp->serial);
                lastPosition = qint64(vp->pts);
            }
            pictq.unlock();

            if (pictq.remaining() > 1) {
                QueuedPicture *nextvp = pictq.peekNext();
                const double duration = vpDuration(vp, nextvp);
                // vp is dropped when the time of its successor has already passed. A single step
                // is exempt, as it must show exactly the next picture, and so is a consumer that
                // wants them all.
                if (!step.load() && time > frameTimer + duration && mayDropPictures()) {
                    ++lateDrops;
                    pictq.next();
                    goto retry;
                }
            }

            if (subtitleSt) {
                while (subpq.remaining() > 0) {
                    QueuedPicture *sp = subpq.peek();
                    QueuedPicture *sp2 = subpq.remaining() > 1 ? subpq.peekNext() : nullptr;
                    // A subtitle ends when it is outdated by a seek, when its display time is
                    // over, or when the next one is due to start. The display times are in
                    // milliseconds: pts 5.0 with an end of 3000 lasts until the clock passes 8.0.
                    if (sp->serial != subtitleq.serial.load() ||
                        (videoClock.pts > (sp->pts + double(sp->sub.end_display_time) / 1000)) ||
                        (sp2 && videoClock.pts > (sp2->pts + double(sp2->sub.start_display_time) / 1000))) {
                        // The texture is shared by successive subtitles, so the areas this one
                        // covered are made transparent, at four bytes per pixel, or its pixels
                        // would remain under the next.
                        if (sp->uploaded && subTexture) {
                            for (unsigned i = 0; i < sp->sub.num_rects; ++i) {
                                AVSubtitleRect *sub_rect = sp->sub.rects[i];
                                uint8_t *pixels = nullptr;
                                int pitch = 0;
                                SDL_Rect r{sub_rect->x, sub_rect->y, sub_rect->w, sub_rect->h};
                                if (!SDL_LockTexture(subTexture, &r, reinterpret_cast<void **>(&pixels), &pitch)) {
                                    for (int j = 0; j < sub_rect->h; ++j, pixels += pitch)
                                        memset(pixels, 0, size_t(sub_rect->w) << 2);
                                    SDL_UnlockTexture(subTexture);
                                }
                            }
                        }
                        subpq.next();
                    } else {
                        break;
                    }
                }
            }

            // This makes vp the current picture, which is the one drawPicture gets from peekLast.
            pictq.next();
            forceRefresh = 1;
            // A single step ends by pausing again once its picture has been taken.
            if (step.load() && !paused.load())
                togglePause();
        }
    display:
        // readIndexShown stays unset until a first picture has been taken from the ring; before
        // that there is nothing to draw.
        if (forceRefresh.load() && showMode.load() == 0 && pictq.readIndexShown.load())
            videoDisplay();
        // The whole-second position cannot tell the end: the last picture of a 150 s recording is at 149.96 s.
        if (eof.load() && videoDecoder.finished.load() == videoq.serial.load() && pictq.remaining() == 0 &&
            pictq.readIndexShown.load())
            playedToEnd = 1;
    }
}

qint64 PlayerState::pictureIndexOf(const AVFrame *frame) const
{
    // The decode stamp is no picture number: with B-frames it runs ahead of the pictures and the last ones
    // come without it, and its ticks per picture depend on the time base.
    AVFormatContext *context = ic.load();
    // -1 stands for an unknown picture number.
    if (!frame || !context || !videoSt)
        return -1;
    return PlayerHelpers::frameIndexOf(frame->best_effort_timestamp, videoSt,
                                       av_guess_frame_rate(context, videoSt, nullptr));
}

// False only while a consumer asks for every picture. earlyDropDue, waitAfter and the late drop in
// videoRefresh all go by it, so they agree on whether pictures may be lost.
bool PlayerState::mayDropPictures() const
{
    return !(emitter && emitter->keepsEveryPicture());
}

// Copies a frame into the texture, recreating that first if size or format no longer fit. Formats
// SDL can take directly are uploaded as they are; others are converted. A negative result makes
// drawPicture give up, and the picture stays marked as not uploaded.
int PlayerState::uploadTexture(SDL_Texture **tex, AVFrame *frame, int serial, bool sendYuv)
{
    Uint32 sdlFormat = PlayerHelpers::sdlFormatFor(frame->format);
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    if (sdlFormat == SDL_PIXELFORMAT_ARGB8888 || sdlFormat == SDL_PIXELFORMAT_RGBA8888 ||
        sdlFormat == SDL_PIXELFORMAT_ABGR8888 || sdlFormat == SDL_PIXELFORMAT_BGRA8888)
        blend = SDL_BLENDMODE_BLEND;
    const Uint32 textureFormat = sdlFormat == SDL_PIXELFORMAT_UNKNOWN ? Uint32(SDL_PIXELFORMAT_ARGB8888) : sdlFormat;
    if (PlayerHelpers::reallocTexture(renderer, tex, textureFormat, frame->width, frame->height, blend, false) < 0)
        return -1;
    int ret = 0;
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_UNKNOWN: {
        // The context is kept between pictures and only rebuilt when size or format change. BGRA
        // in memory is what SDL calls ARGB8888 on a little-endian machine, hence the texture
        // format chosen above.
        imgConvertCtx =
            sws_getCachedContext(imgConvertCtx, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!imgConvertCtx) {
            qDebug("Cannot initialize the conversion context");
            return -1;
        }
        uint8_t *pixels[4] = {};
        int pitch[4] = {};
        if (!SDL_LockTexture(*tex, nullptr, reinterpret_cast<void **>(pixels), pitch)) {
            sws_scale(imgConvertCtx, frame->data, frame->linesize, 0, frame->height, pixels, pitch);
            SDL_UnlockTexture(*tex);
        }
        break;
    }
    case SDL_PIXELFORMAT_IYUV:
        if (frame->linesize[0] > 0 && frame->linesize[1] > 0 && frame->linesize[2] > 0) {
            ret = SDL_UpdateYUVTexture(*tex, nullptr, frame->data[0], frame->linesize[0], frame->data[1],
                                       frame->linesize[1], frame->data[2], frame->linesize[2]);
            // The consumer gets pointers to the frame's own planes, not copies. sendYuv is false
            // when the same picture is uploaded again, so it is handed over once.
            if (emitter && sendYuv) {
                const uint8_t *planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
                const int strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
                emitter->updateYuvInfo(planes, strides, frame->width, frame->height, frame->pkt_dts,
                                       pictureIndexOf(frame), serial);
            }
        } else if (frame->linesize[0] < 0 && frame->linesize[1] < 0 && frame->linesize[2] < 0) {
            // Negative line sizes mean the rows are stored bottom-up. SDL wants a positive pitch,
            // so the upload starts at the last row, the lowest address, and drawPicture flips the
            // result. Chroma has half the rows, rounded up: a height of 5 gives 3.
            const int chromaRows = AV_CEIL_RSHIFT(frame->height, 1);
            ret = SDL_UpdateYUVTexture(*tex, nullptr, frame->data[0] + frame->linesize[0] * (frame->height - 1),
                                       -frame->linesize[0], frame->data[1] + frame->linesize[1] * (chromaRows - 1),
                                       -frame->linesize[1], frame->data[2] + frame->linesize[2] * (chromaRows - 1),
                                       -frame->linesize[2]);
        } else {
            qDebug("Mixed negative and positive linesizes are not supported.");
            return -1;
        }
        break;
    default:
        if (frame->linesize[0] < 0)
            ret = SDL_UpdateTexture(*tex, nullptr, frame->data[0] + frame->linesize[0] * (frame->height - 1),
                                    -frame->linesize[0]);
        else
            ret = SDL_UpdateTexture(*tex, nullptr, frame->data[0], frame->linesize[0]);
        break;
    }
    return ret;
}

void PlayerState::videoDisplay()
{
    if (!renderMutex)
        return;
    // Held over the whole draw, so the renderer and the textures cannot be changed by another
    // holder of the mutex halfway through.
    SDL_LockMutex(renderMutex);
    if (renderer) {
        if (!width && window) {
            SDL_GetWindowSize(window, &width, &height);
            qDebug("video_open: SDL窗口大小为 ... %d, %d", width, height);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        drawPicture();
        SDL_RenderPresent(renderer);
        // A GL context can be current in only one thread at a time; letting go of it here allows
        // another thread to use it.
        if (glRenderer)
            SDL_GL_MakeCurrent(window, nullptr);
    }
    SDL_UnlockMutex(renderMutex);
}

// Draws the current picture with its subtitle on top. It relies on videoDisplay holding
// renderMutex and on a picture having been taken from the ring.
void PlayerState::drawPicture()
{
    if (!videoSt)
        return;
    QueuedPicture *vp = pictq.peekLast();
    QueuedPicture *sp = nullptr;
    if (subtitleSt && subpq.remaining() > 0) {
        sp = subpq.peek();
        if (vp->pts >= sp->pts + double(sp->sub.start_display_time) / 1000) {
            if (!sp->uploaded) {
                // A subtitle decoder may not know its canvas size; the picture's size is used
                // then.
                if (!sp->width || !sp->height) {
                    sp->width = vp->width;
                    sp->height = vp->height;
                }
                if (PlayerHelpers::reallocTexture(renderer, &subTexture, SDL_PIXELFORMAT_ARGB8888, sp->width,
                                                  sp->height, SDL_BLENDMODE_BLEND, true) < 0)
                    return;
                for (unsigned i = 0; i < sp->sub.num_rects; ++i) {
                    AVSubtitleRect *r = sp->sub.rects[i];
                    // Clips the rectangle to the canvas, position first, as the size limit depends
                    // on it: on a width of 1920, x 1900 with w 100 is cut to w 20. The texture
                    // lock below must not reach outside the texture.
                    r->x = qBound(0, r->x, sp->width);
                    r->y = qBound(0, r->y, sp->height);
                    r->w = qBound(0, r->w, sp->width - r->x);
                    r->h = qBound(0, r->h, sp->height - r->y);
                    // Bitmap subtitles are palette images, so each rectangle is expanded to four
                    // bytes per pixel. Size is kept; scaling happens when the texture is drawn.
                    subConvertCtx = sws_getCachedContext(subConvertCtx, r->w, r->h, AV_PIX_FMT_PAL8, r->w, r->h,
                                                         AV_PIX_FMT_BGRA, 0, nullptr, nullptr, nullptr);
                    if (!subConvertCtx) {
                        qDebug("Cannot initialize the conversion context");
                        return;
                    }
                    uint8_t *pixels[4] = {};
                    int pitch[4] = {};
                    SDL_Rect rr{r->x, r->y, r->w, r->h};
                    if (!SDL_LockTexture(subTexture, &rr, reinterpret_cast<void **>(pixels), pitch)) {
                        sws_scale(subConvertCtx, r->data, r->linesize, 0, r->h, pixels, pitch);
                        SDL_UnlockTexture(subTexture);
                    }
                }
                sp->uploaded = true;
            }
        } else {
            // Its start time has not come yet, so it stays in the ring and is left out of this
            // draw.
            sp = nullptr;
        }
    }
    const SDL_Rect rect = PlayerHelpers::displayRect(xleft, ytop, width, height, vp->width, vp->height, vp->sar);
    // A picture is uploaded once; redraws, for instance in pause, reuse the texture. The consumer
    // is told about the picture at this point for the same reason.
    if (!vp->uploaded) {
        if (uploadTexture(&videoTexture, vp->frame, vp->serial, !vp->yuvSent) < 0)
            return;
        vp->uploaded = true;
        vp->yuvSent = true;
        vp->flipVertical = vp->frame->linesize[0] < 0;
        if (emitter && vp->info)
            emitter->updateFrameInfo(vp->info);
    }
    // SDL keeps this mode globally rather than per texture, so it is set for this one copy and
    // reset right after.
    PlayerHelpers::setYuvConversionMode(vp->frame);
    SDL_RenderCopyEx(renderer, videoTexture, nullptr, &rect, 0, nullptr,
                     vp->flipVertical ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    PlayerHelpers::setYuvConversionMode(nullptr);
    // The request is cleared before the signal, so each request is answered by one picture.
    if (pictureShownRequest.load()) {
        pictureShownRequest = 0;
        SDL_CondSignal(pictureShownCond);
    }
    // The subtitle canvas is stretched over the same rectangle as the picture, which keeps the two
    // aligned at any window size.
    if (sp)
        SDL_RenderCopy(renderer, subTexture, nullptr, &rect);
}

// Runs videoRefresh until abortRequest is set, sleeping in between for as long as the last step
// asked. The sleep defaults to kRefreshRate, and a picture that is due sooner shortens it.
int PlayerState::renderThread(void *arg)
{
    PlayerState *is = static_cast<PlayerState *>(arg);
    qDebug("进入视频播放线程!");
    double remainingTime = 0.0;
    while (!is->abortRequest.load()) {
        if (remainingTime > 0.0)
            av_usleep(static_cast<unsigned>(remainingTime * 1000000.0));
        remainingTime = kRefreshRate;
        // Nothing to do while the input is still being opened, or in pause unless a redraw was
        // requested.
        if (is->showMode.load() == -1 || (is->paused.load() && !is->forceRefresh.load()))
            continue;
        is->videoRefresh(&remainingTime);
        is->forceRefresh = 0;
    }
    return 0;
}
