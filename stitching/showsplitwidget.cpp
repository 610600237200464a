#include "stitching/showsplitwidget.h"

ShowSplitWidget::ShowSplitWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowSplitWidget"));
}

ShowSplitWidget::~ShowSplitWidget() = default;

void ShowSplitWidget::setFrameInfoList(const QList<QSharedPointer<DepthFrameInfo>> &) {}

void ShowSplitWidget::clearFrameInfoList() {}

void ShowSplitWidget::setFileHeaderInfo(QSharedPointer<FileHeader>) {}

void ShowSplitWidget::setQsiFilePath(const QString &) {}

void ShowSplitWidget::setVideoFilePath(const QString &) {}

void ShowSplitWidget::setSplitEnabled(bool) {}

void ShowSplitWidget::setStepMode(bool) {}

void ShowSplitWidget::startSplit() {}

void ShowSplitWidget::stopSplit() {}

void ShowSplitWidget::onYuvInfoChanged(QSharedPointer<VideoYuvInfo>) {}
