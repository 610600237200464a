#pragma once

#include "video/packetfifo.h"
#include "video/picturering.h"
#include "video/playbackclock.h"
#include "video/streamdecoder.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFormatContext;
struct AVFrame;
struct AVStream;
struct AVFilterGraph;
struct AVFilterContext;
struct SwsContext;
struct SDL_mutex;
struct SDL_cond;
struct SDL_Thread;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
class VideoPlayer;

// Everything about the file being played, shared by the read, decoder and render threads and the
// control calls of VideoPlayer. Flags that one thread writes and others poll are atomic.
struct PlayerState {
    static constexpr int kVideoPictureQueueSize = 3;
    static constexpr int kSubtitlePictureQueueSize = 16;
    static constexpr int kMaxQueueBytes = 15 * 1024 * 1024;
    static constexpr int kMinFrames = 25;
    static constexpr double kRefreshRate = 0.01;
    static constexpr double kSyncThresholdMin = 0.04;
    static constexpr double kSyncThresholdMax = 0.1;
    static constexpr double kFrameDupThreshold = 0.1;
    static constexpr double kNoSyncThreshold = 10.0;
    // Two stamps further apart than this many frames have places without a picture between them.
    static constexpr double kGapOfFrames = 1.5;

    PlayerState() = default;
    ~PlayerState();
    PlayerState(const PlayerState &) = delete;
    PlayerState &operator=(const PlayerState &) = delete;

    SDL_Thread *readTid = nullptr;
    SDL_Thread *renderTid = nullptr;
    SDL_mutex *renderMutex = nullptr;
    std::atomic<int> abortRequest{0};
    std::atomic<int> forceRefresh{0};
    std::atomic<int> paused{0};
    int lastPaused = 0;
    std::atomic<int> queueAttachmentsRequest{0};
    std::atomic<int> seekRequest{0};
    int seekFlags = 0;
    qint64 seekPosition = 0;
    qint64 seekRelative = 0;
    int readPauseResult = 0;
    std::atomic<AVFormatContext *> ic{nullptr};
    bool realtime = false;
    PlaybackClock videoClock;
    PlaybackClock externalClock;
    PictureRing pictq;
    PictureRing subpq;
    StreamDecoder videoDecoder;
    StreamDecoder subtitleDecoder;
    int syncType = 0;
    std::atomic<int> earlyDrops{0};
    std::atomic<int> lateDrops{0};
    SDL_Texture *subTexture = nullptr;
    SDL_Texture *videoTexture = nullptr;
    int subtitleStream = -1;
    AVStream *subtitleSt = nullptr;
    PacketFifo subtitleq;
    double frameTimer = 0.0;
    double lastFilterReturnTime = 0.0;
    double lastFilterDelay = 0.0;
    int videoStream = -1;
    AVStream *videoSt = nullptr;
    PacketFifo videoq;
    double maxFrameDuration = 3600.0;
    SwsContext *imgConvertCtx = nullptr;
    SwsContext *subConvertCtx = nullptr;
    std::atomic<int> eof{0};
    QByteArray filename; // bytes handed to FFmpeg
    int width = 0;
    int height = 0;
    int xleft = 0;
    int ytop = 0;
    std::atomic<int> step{0};
    int vfilterIdx = 0;
    AVFilterContext *inVideoFilter = nullptr;
    AVFilterContext *outVideoFilter = nullptr;
    int lastVideoStream = -1;
    int lastSubtitleStream = -1;
    SDL_cond *continueReadThread = nullptr;
    std::atomic<int> showMode{-1};
    SDL_cond *pictureShownCond = nullptr;
    std::atomic<int> pictureShownRequest{0};
    char pictureShownText[1024] = {};
    std::atomic<int> speedIndex{0};
    qint64 lastPosition = 0;
    // Set by the render thread once the last picture of the stream is on screen (the reader met the end,
    // the decoder gave its last picture and nothing waits to be shown); cleared by a seek.
    std::atomic<int> playedToEnd{0};

    // Beyond the record: what the threads need from the player that made the state.
    VideoPlayer *emitter = nullptr;          // receives the payload records; may be null
    SDL_Window *window = nullptr;            // wrapper of the host widget's native window
    SDL_Renderer *renderer = nullptr;        // drawn on by the render thread under renderMutex
    bool glRenderer = false;                 // its context is released after every draw
    QVector<AVPixelFormat> sinkPixelFormats; // formats the display accepts (the graph's allowed output)
    int infiniteBuffer = -1;
    int loop = 1;
    // Speed filter text, written by the GUI thread, read by the video decoder thread.
    QMutex filterLock;
    QByteArray speedFilter; // empty: no speed filter entry
    bool hasSpeedFilter = false;
    bool filterChanged = false;
    // Set when the input could not be used, so the state reports nothing open.
    std::atomic<int> openFailed{0};

    // Allocates queues, rings, clocks and conditions; 0 or a negative FFmpeg error.
    int initQueues();
    // True once an input is open and usable (a format context with a video stream opened).
    bool hasOpenInput() const;
    void togglePause();
    void stepToNextFrame();
    double masterClock() const { return externalClock.get(); }

    // Stream open/close (decoding side).
    int streamComponentOpen(int streamIndex);
    void streamComponentClose(int streamIndex);

    // Thread bodies; arg is the PlayerState.
    static int readThread(void *arg);
    static int videoThread(void *arg);
    static int subtitleThread(void *arg);
    static int renderThread(void *arg);

    // Starts only the read thread (which opens the decoders); the test harness uses it without display.
    int startReadThread();
    // Ends every thread and releases everything the state holds except the window and renderer.
    void close();

    // Render side.
    void videoRefresh(double *remainingTime);
    void videoDisplay();
    void drawPicture(); // with renderMutex held and a renderer present
    double computeTargetDelay(double delay) const;
    double vpDuration(const QueuedPicture *vp, const QueuedPicture *nextvp) const;
    // How long the picture shown stays up when the next one is stamped stampedDuration after it: a gap in
    // the stamps is waited out only where pictures may be dropped (plain playback); otherwise the next
    // picture follows at the frame rate.
    double waitAfter(const QueuedPicture *shown, double stampedDuration) const;
    void updateVideoPts(double pts, int serial);
    // Uploads the picture into the texture; sendYuv: a copy of a planar YUV picture goes to the emitter.
    int uploadTexture(SDL_Texture **tex, AVFrame *frame, int serial = 0, bool sendYuv = true);
    // Whether a late picture may be dropped: never while a consumer must see every picture.
    bool mayDropPictures() const;
    // The picture's place in the recording, from its best-effort presentation stamp (still in the stream's
    // time base after the speed filter, which rewrites only the pts); -1 when it cannot be known.
    qint64 pictureIndexOf(const AVFrame *frame) const;

    // Filter graph.
    int configureVideoFilters(AVFilterGraph *graph, const char *vfilters, AVFrame *frame);
    bool earlyDropDue(const AVFrame *frame, double dpts) const;
    int queuePicture(AVFrame *srcFrame, double pts, double duration, qint64 pos, int serial,
                     QSharedPointer<VideoFrameInfo> info = {});
};
