#pragma once

#include <QByteArray>
#include <QImage>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class VideoPlayback;

// The clip window's picture: shows the clip player's latest picture centred with its aspect ratio kept.
class VideoImageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VideoImageWidget(QWidget *parent = nullptr);
    ~VideoImageWidget() override;

    bool startPlay(const QString &path, double startSeconds, double endSeconds);
    void stopPlay();
    int isPlaying() const;
    void togglePause();
    bool isStepMode() const;
    void toggleStepMode();
    int getPlayState() const;
    QByteArray getFileName() const;

    VideoPlayback *playback() const { return m_playback; }
    // Where a picture of that size is drawn in a view of that size.
    static QRect targetRect(const QSize &picture, const QSize &view);

public slots:
    void onRecvVideoOneFrame(QSharedPointer<QImage> videoImage);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void dropPictures();

    VideoPlayback *m_playback = nullptr;
    QSharedPointer<QImage> m_image;
};
