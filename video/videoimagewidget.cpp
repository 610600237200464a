#include "video/videoimagewidget.h"

#include "video/videoplayback.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

VideoImageWidget::VideoImageWidget(QWidget *parent) : QWidget(parent), m_playback(new VideoPlayback)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
    connect(m_playback, &VideoPlayback::recvVideoOneFrame, this, &VideoImageWidget::onRecvVideoOneFrame);
}

VideoImageWidget::~VideoImageWidget()
{
    delete m_playback;
    m_image.reset();
}

bool VideoImageWidget::startPlay(const QString &path, double startSeconds, double endSeconds)
{
    // A new clip opens on black, never on a picture of the one before.
    m_playback->stop();
    dropPictures();
    return m_playback->start(path, startSeconds, endSeconds);
}

void VideoImageWidget::stopPlay()
{
    m_playback->stop();
    dropPictures();
}

void VideoImageWidget::dropPictures()
{
    // Once the player has stopped no picture of its clip is handed out any more; those already on their way
    // to this view wait in the event queue, and go with the one shown.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    m_image.reset();
    update();
}

int VideoImageWidget::isPlaying() const
{
    return m_playback->isPlaying();
}

void VideoImageWidget::togglePause()
{
    m_playback->togglePause();
}

bool VideoImageWidget::isStepMode() const
{
    return m_playback->isStepMode();
}

void VideoImageWidget::toggleStepMode()
{
    m_playback->toggleStepMode();
}

int VideoImageWidget::getPlayState() const
{
    return m_playback->getPlayState();
}

QByteArray VideoImageWidget::getFileName() const
{
    return m_playback->getFileName();
}

void VideoImageWidget::onRecvVideoOneFrame(QSharedPointer<QImage> videoImage)
{
    m_image = videoImage;
    update();
}

QRect VideoImageWidget::targetRect(const QSize &picture, const QSize &view)
{
    const QSize scaled = picture.scaled(view, Qt::KeepAspectRatio);
    return QRect((view.width() - scaled.width()) / 2, (view.height() - scaled.height()) / 2, scaled.width(),
                 scaled.height());
}

void VideoImageWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_image || m_image->isNull())
        return;
    QPainter painter(this);
    const QSize view(painter.window().width(), painter.window().height());
    const QImage scaled = m_image->scaled(view, Qt::KeepAspectRatio, Qt::FastTransformation);
    painter.drawImage((view.width() - scaled.width()) / 2, (view.height() - scaled.height()) / 2, scaled);
}
