#pragma once

#include "datafiles/videobaseinfo.h"
#include "datafiles/videoframeinfo.h"
#include "datafiles/videoyuvinfo.h"

#include <QSharedPointer>
#include <QWidget>

class VideoPlayer;

// The widget the SDL player draws into. Forwards the page's commands to its player and relays the
// player's records, which arrive from the player threads, on the GUI thread.
class VideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWidget(QWidget *parent = nullptr);
    ~VideoWidget() override;

    void play(const QString &path);
    void stop();
    void togglePause();
    void stepFrame();
    int seek(double seconds);
    int setSpeed(int speedIndex);
    int status() const;
    int isPlaying() const;
    void getPosition(int &position, int &duration) const;

    VideoPlayer *player() const { return m_player; }

    // While the player has a file open it draws this widget's window itself; Qt paints nothing into it.
    QPaintEngine *paintEngine() const override;

signals:
    void videoInfoChanged(QSharedPointer<VideoBaseInfo> info);
    void frameInfoChanged(QSharedPointer<VideoFrameInfo> info);
    void yuvInfoChanged(QSharedPointer<VideoYuvInfo> info);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onVideoInfoChanged(QSharedPointer<VideoBaseInfo> info);
    void onFrameInfoChanged(QSharedPointer<VideoFrameInfo> info);
    void onYuvInfoChanged(QSharedPointer<VideoYuvInfo> info);

private:
    void setDrawnByPlayer(bool drawn);

    VideoPlayer *m_player = nullptr;
};
