#pragma once

#include "datafiles/videobaseinfo.h"
#include "datafiles/videoframeinfo.h"
#include "datafiles/videoyuvinfo.h"

#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <functional>

struct AVFrame;
struct PlayerState;
struct SDL_Window;
struct SDL_Renderer;

// Drives the SDL player from the GUI thread: opens a file into a native window, pauses, steps, seeks,
// changes speed, reports status and position, and emits the payload records from the player threads.
// One player plays at a time in the process.
class VideoPlayer : public QObject
{
    Q_OBJECT
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // Registers the three payload metatypes under their exact names.
    static void registerMetaTypes();
    // True when SDL is ready; false when its initialisation failed (play then fails cleanly).
    bool isInitialised() const { return m_sdlReady; }

    void play(const QString &path, quintptr windowId);
    void stop();
    void togglePause();
    void stepFrame();
    int seek(double seconds);
    int setSpeed(int speedIndex);
    int status() const;
    int isPlaying() const;
    void getPosition(int &position, int &duration) const;
    // Whether the last picture of the stream has been shown (false without an open input).
    bool hasPlayedToEnd() const;
    void resizeRenderer(int width, int height);
    // Draws the current picture again (a paused player draws nothing by itself), for a window uncovered.
    void redraw();
    int waitPictureShown(const QString &text, int *position);

    // Whole seconds of the position for the last picture's whole seconds on the speed-scaled time line.
    static int scaledPosition(qint64 lastPosition, int speedIndex);

    // Producers of the payload records, called from the player threads.
    void updateVideoInfo(PlayerState *state);
    // What the decoder says of a picture (null without state, input or picture), built when it is decoded
    // and sent with updateFrameInfo once the picture is shown.
    QSharedPointer<VideoFrameInfo> frameInfoOf(PlayerState *state, const AVFrame *frame) const;
    void updateFrameInfo(QSharedPointer<VideoFrameInfo> info);
    void updateYuvInfo(const uint8_t *const planes[3], const int strides[3], int width, int height, qint64 dts,
                       qint64 frameIndex = -1, int serial = 0);

    // A consumer that must see every picture (stitching a file): while set, no picture is dropped for
    // lateness, and the next one is shown only once the last record was delivered (yuvDelivered) and
    // ready() says the consumer has room; playback waits meanwhile. An empty ready() counts as room.
    void setKeepEveryPicture(bool keep, std::function<bool()> ready = {});
    bool keepsEveryPicture() const { return m_keepEveryPicture.load(); }
    // Render thread: whether the next picture may be shown now.
    bool readyForNextPicture();
    // GUI thread: a record emitted by yuvInfoChanged has reached its receivers.
    void yuvDelivered();

    // The current state (tests); null when nothing was played or after stop.
    PlayerState *currentState() const { return m_state; }
    // Name of the renderer of the current play ("" when none).
    QString rendererName() const { return m_rendererName; }

signals:
    void videoInfoChanged(QSharedPointer<VideoBaseInfo> info);
    void frameInfoChanged(QSharedPointer<VideoFrameInfo> info);
    void yuvInfoChanged(QSharedPointer<VideoYuvInfo> info);

private:
    bool createRenderer(PlayerState *state);
    void closeState();
    int positionOf(PlayerState *state) const;

    bool m_sdlReady = false;
    PlayerState *m_state = nullptr;
    QString m_rendererName;
    quintptr m_windowId = 0;
    std::atomic<bool> m_keepEveryPicture{false};
    std::atomic<int> m_yuvInFlight{0};
    QMutex m_readyLock; // guards m_ready (set on the GUI thread, called on the render thread)
    std::function<bool()> m_ready;
};
