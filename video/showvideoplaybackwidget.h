#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;

// The floating clip window (视频滚动播放) that plays a stretch of the recording around a clicked
// depth. For now it plays nothing; closing it still tells its owner.
class ShowVideoPlaybackWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowVideoPlaybackWidget(QWidget *parent = nullptr);
    ~ShowVideoPlaybackWidget() override;

    void stopVideo();
    void playSegment(const QString &mp4Path, double startSeconds, double stopSeconds);

signals:
    void closeWidget();

protected:
    void closeEvent(QCloseEvent *event) override;
};
