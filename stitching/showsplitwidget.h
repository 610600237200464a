#pragma once

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "video/videoyuvinfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

// The live stitching page. For now an empty page: the operations the video page calls do nothing.
class ShowSplitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowSplitWidget(QWidget *parent = nullptr);
    ~ShowSplitWidget() override;

    void setFrameInfoList(const QList<QSharedPointer<DepthFrameInfo>> &list);
    void clearFrameInfoList();
    void setFileHeaderInfo(QSharedPointer<FileHeader> header);
    void setQsiFilePath(const QString &path);
    void setVideoFilePath(const QString &path);
    void setSplitEnabled(bool enabled);
    void setStepMode(bool stepMode);
    void startSplit();
    void stopSplit();

public slots:
    void onYuvInfoChanged(QSharedPointer<VideoYuvInfo> yuvInfo);
};
