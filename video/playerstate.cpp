/*
 * Sets up, pauses and tears down the state that the playback threads share. Queues, rings,
 * conditions and clocks come from initQueues, after which startReadThread can launch the reader.
 * Teardown in close goes by stages: raise the abort flags, join the threads, then free what they
 * used. The destructor runs it too, so it has to cope with a state that is half built or already
 * closed.
 */
#include "video/playerstate.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QDebug>
#include <SDL.h>

PlayerState::~PlayerState()
{
    close();
}

int PlayerState::initQueues()
{
    // A ring only stores its queue's address here, so the queue can be initialised later. After a
    // failure, the pieces already made wait for close to release them.
    if (pictq.init(&videoq, kVideoPictureQueueSize, true) < 0)
        return AVERROR(ENOMEM);
    if (subpq.init(&subtitleq, kSubtitlePictureQueueSize, false) < 0)
        return AVERROR(ENOMEM);
    if (videoq.init() < 0 || subtitleq.init() < 0)
        return AVERROR(ENOMEM);
    continueReadThread = SDL_CreateCond();
    if (!continueReadThread) {
        qDebug("SDL_CreateCond(): %s", SDL_GetError());
        return AVERROR(ENOMEM);
    }
    renderMutex = SDL_CreateMutex();
    pictureShownCond = SDL_CreateCond();
    if (!renderMutex || !pictureShownCond)
        return AVERROR(ENOMEM);
    videoClock.init(&videoq.serial);
    // This clock follows its own serial, so get never finds it stale.
    externalClock.init(&externalClock.serial);
    syncType = 0;
    return 0;
}

bool PlayerState::hasOpenInput() const
{
    return ic.load() != nullptr && !openFailed.load();
}

void PlayerState::togglePause()
{
    if (paused.load()) {
        // Shifts the frame timer by the time since the video clock was last set: set at 50 and
        // resumed at 60 adds 10 seconds, so the pause does not count as lateness.
        frameTimer += PlaybackClock::now() - videoClock.lastUpdated;
        if (readPauseResult != AVERROR(ENOSYS))
            videoClock.paused = false;
        videoClock.set(videoClock.get(), videoClock.serial);
    }
    // On resume this clock is still marked paused, so get returns the frozen stamp and set rebases
    // it to the present. The flag must change only afterwards.
    externalClock.set(externalClock.get(), externalClock.serial);
    const int p = !paused.load();
    paused = p;
    videoClock.paused = p;
    externalClock.paused = p;
}

void PlayerState::stepToNextFrame()
{
    if (paused.load())
        togglePause();
    step = 1;
}

int PlayerState::startReadThread()
{
    readTid = SDL_CreateThread(&PlayerState::readThread, "read_thread", this);
    if (!readTid) {
        qDebug("SDL_CreateThread(): %s", SDL_GetError());
        return AVERROR(ENOMEM);
    }
    return 0;
}

void PlayerState::close()
{
    abortRequest = 1;
    // Wake anything waiting so the threads see the abort at once.
    videoq.abort();
    subtitleq.abort();
    if (continueReadThread)
        SDL_CondSignal(continueReadThread);
    // Joining comes before any release below, since the threads work on this same state.
    if (readTid)
        SDL_WaitThread(readTid, nullptr);
    readTid = nullptr;
    if (renderTid)
        SDL_WaitThread(renderTid, nullptr);
    renderTid = nullptr;

    if (videoStream >= 0)
        streamComponentClose(videoStream);
    if (subtitleStream >= 0)
        streamComponentClose(subtitleStream);
    // Taking the pointer out first makes hasOpenInput report false before the context is freed.
    AVFormatContext *ctx = ic.exchange(nullptr);
    if (ctx)
        avformat_close_input(&ctx);

    videoq.destroy();
    subtitleq.destroy();
    pictq.destroy();
    subpq.destroy();
    if (continueReadThread)
        SDL_DestroyCond(continueReadThread);
    // Cleared like the other handles, so that a second close finds nothing left to free.
    continueReadThread = nullptr;
    sws_freeContext(imgConvertCtx);
    sws_freeContext(subConvertCtx);
    imgConvertCtx = nullptr;
    subConvertCtx = nullptr;
    if (videoTexture)
        SDL_DestroyTexture(videoTexture);
    if (subTexture)
        SDL_DestroyTexture(subTexture);
    videoTexture = nullptr;
    subTexture = nullptr;
    if (renderMutex)
        SDL_DestroyMutex(renderMutex);
    renderMutex = nullptr;
    if (pictureShownCond)
        SDL_DestroyCond(pictureShownCond);
    pictureShownCond = nullptr;
}
