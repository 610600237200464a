#include "video/showvideoplaybackwidget.h"

#include <QCloseEvent>

ShowVideoPlaybackWidget::ShowVideoPlaybackWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowVideoPlaybackWidget"));
    setWindowTitle(tr("视频滚动播放"));
    hide();
}

ShowVideoPlaybackWidget::~ShowVideoPlaybackWidget() = default;

void ShowVideoPlaybackWidget::stopVideo() {}

void ShowVideoPlaybackWidget::playSegment(const QString &, double, double) {}

void ShowVideoPlaybackWidget::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closeWidget();
}
