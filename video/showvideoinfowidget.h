#pragma once

#include "datafiles/videobaseinfo.h"
#include "datafiles/videoframeinfo.h"

#include <QSharedPointer>
#include <QWidget>

class QGroupBox;
class QLabel;

// Stream information under the video: input, decoder output and the analysis of each picture. Keeps
// the first and last frame index that the video page compares with the depth file before stitching.
class ShowVideoInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowVideoInfoWidget(QWidget *parent = nullptr);
    ~ShowVideoInfoWidget() override;

    void getFrameIndex(qint64 &first, qint64 &last) const;

public slots:
    void onVideoInfoChanged(QSharedPointer<VideoBaseInfo> baseInfo);
    void onFrameInfoChanged(QSharedPointer<VideoFrameInfo> frameInfo);

private:
    QLabel *addRow(QGroupBox *box, class QGridLayout *grid, int row, const char *captionName, const QString &caption,
                   const char *valueName);

    qint64 m_firstFrameIndex = 0;
    qint64 m_lastFrameIndex = 0;
    const qint64 m_ticksPerFrame = 512;

    QLabel *labelInType = nullptr;
    QLabel *labelInFormat = nullptr;
    QLabel *labelInExt = nullptr;
    QLabel *labelBitrate = nullptr;
    QLabel *labelDuration = nullptr;
    QLabel *labelOutFormat = nullptr;
    QLabel *labelCodec = nullptr;
    QLabel *labelFrameRate = nullptr;
    QLabel *labelVideoSize = nullptr;
    QLabel *labelVideoQueueSize = nullptr;
    QLabel *labelFrameIndex = nullptr;
    QLabel *labelFrameType = nullptr;
    QLabel *labelFramePTS = nullptr;
    QLabel *labelDispTime = nullptr;
    QLabel *labelFrameReferNum = nullptr;
    QLabel *labelPacketIdx = nullptr;
    QLabel *labelKeyFrame = nullptr;
};
