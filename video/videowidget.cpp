#include "video/videowidget.h"

#include "video/videoplayer.h"

#include <QResizeEvent>

VideoWidget::VideoWidget(QWidget *parent) : QWidget(parent), m_player(new VideoPlayer)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    connect(m_player, &VideoPlayer::videoInfoChanged, this, &VideoWidget::onVideoInfoChanged);
    connect(m_player, &VideoPlayer::frameInfoChanged, this, &VideoWidget::onFrameInfoChanged);
    connect(m_player, &VideoPlayer::yuvInfoChanged, this, &VideoWidget::onYuvInfoChanged);
}

VideoWidget::~VideoWidget()
{
    m_player->stop();
    delete m_player;
}

void VideoWidget::play(const QString &path)
{
    m_player->play(path, static_cast<quintptr>(winId()));
}

void VideoWidget::stop()
{
    m_player->stop();
    setDrawnByPlayer(false);
}

void VideoWidget::setDrawnByPlayer(bool drawn)
{
    // The player and Qt share this widget's native window. Painted by Qt, a part uncovered by another window
    // (a dialog closed over a paused video) was filled with the black background, which the paused player
    // never drew over; painted on screen, Qt leaves the window to the player and asks it to draw again.
    // Qt keeps the window black until the first picture comes, so that nothing stale shows before it.
    if (testAttribute(Qt::WA_PaintOnScreen) == drawn)
        return;
    setAttribute(Qt::WA_PaintOnScreen, drawn);
    setAttribute(Qt::WA_NoSystemBackground, drawn);
    update();
}

QPaintEngine *VideoWidget::paintEngine() const
{
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void VideoWidget::paintEvent(QPaintEvent *event)
{
    if (testAttribute(Qt::WA_PaintOnScreen))
        m_player->redraw();
    else
        QWidget::paintEvent(event);
}

void VideoWidget::togglePause()
{
    m_player->togglePause();
}

void VideoWidget::stepFrame()
{
    m_player->stepFrame();
}

int VideoWidget::seek(double seconds)
{
    return m_player->seek(seconds);
}

int VideoWidget::setSpeed(int speedIndex)
{
    return m_player->setSpeed(speedIndex);
}

int VideoWidget::status() const
{
    return m_player->status();
}

int VideoWidget::isPlaying() const
{
    return m_player->isPlaying();
}

void VideoWidget::getPosition(int &position, int &duration) const
{
    m_player->getPosition(position, duration);
}

bool VideoWidget::event(QEvent *event)
{
    // The player draws into this widget's native window from its own thread, and Qt destroys that window without
    // the widget: a window closed by the window system loses its native windows at once, long before the program
    // deletes its widgets. The play ends while the window is still there; drawing on into a window that is gone
    // sized the GL buffers from a failed size query and crashed the renderer.
    if (event->type() == QEvent::WinIdChange && m_player->currentState())
        stop();
    return QWidget::event(event);
}

void VideoWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_player->resizeRenderer(event->size().width(), event->size().height());
}

void VideoWidget::onVideoInfoChanged(QSharedPointer<VideoBaseInfo> info)
{
    emit videoInfoChanged(info);
}

void VideoWidget::onFrameInfoChanged(QSharedPointer<VideoFrameInfo> info)
{
    // A record queued before a stop arrives after it: the window goes to the player only while it plays.
    if (m_player->status() != -1)
        setDrawnByPlayer(true);
    emit frameInfoChanged(info);
}

void VideoWidget::onYuvInfoChanged(QSharedPointer<VideoYuvInfo> info)
{
    if (m_player->status() != -1)
        setDrawnByPlayer(true);
    emit yuvInfoChanged(info);
    m_player->yuvDelivered();
}
