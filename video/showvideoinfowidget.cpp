/*
 * Fills a panel of labels from two feeds: onVideoInfoChanged brings what holds for a whole
 * recording, onFrameInfoChanged what belongs to one picture. Besides the text, each feed maintains
 * one of the two indexes that getFrameIndex hands out: the last is worked out from duration and
 * rate, the first from the time stamp of picture 0. The constructor must create the labels before
 * either feed runs, because the slots write to them unchecked. A null pointer from a feed leaves
 * labels and indexes as they were.
 */
#include "video/showvideoinfowidget.h"

#include <cmath>

#include "datafiles/miscutils.h"

#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ShowVideoInfoWidget::ShowVideoInfoWidget(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("showVideoInfoWidget"));
    resize(MiscUtils::getScaledSize(160, false), MiscUtils::getScaledSize(410, false));
    auto *horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 6, 6, 6);
    // Horizontal in spite of its name: makeBox appends to it, so the order of the makeBox calls is
    // the order of the boxes from left to right.
    auto *verticalLayout = new QHBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout->addLayout(verticalLayout);

    // Returns box and grid together because addRow needs both: the box as parent of the labels,
    // the grid to place them.
    auto makeBox = [&](const char *name, const QString &title, const char *gridName) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        auto *grid = new QGridLayout(box);
        grid->setObjectName(QLatin1String(gridName));
        verticalLayout->addWidget(box);
        return qMakePair(box, grid);
    };

    auto in = makeBox("gBoxInputInfo", tr("输入信息"), "gridLayout_2");
    labelInType = addRow(in.first, in.second, 0, "labelInTypeName", tr("输入类型："), "labelInType");
    labelInFormat = addRow(in.first, in.second, 1, "labelInFormatName", tr("封装格式："), "labelInFormat");
    labelInExt = addRow(in.first, in.second, 2, "labelInExtName", tr("扩展名："), "labelInExt");
    labelBitrate = addRow(in.first, in.second, 3, "labelBitrateName", tr("比特率："), "labelBitrate");
    labelDuration = addRow(in.first, in.second, 4, "labelDurationName", tr("时长："), "labelDuration");
    labelDuration->setText(QStringLiteral("00:00:00"));

    auto out = makeBox("gBoxOutputInfo", tr("输出信息"), "gridLayout_4");
    labelOutFormat = addRow(out.first, out.second, 0, "labelOutFormatName", tr("输出格式："), "labelOutFormat");
    labelCodec = addRow(out.first, out.second, 1, "labelCodecName", tr("编码方式："), "labelCodec");
    labelFrameRate = addRow(out.first, out.second, 2, "labelFrameRateName", tr("帧率："), "labelFrameRate");
    labelVideoSize = addRow(out.first, out.second, 3, "labelVideoSizeName", tr("画面大小："), "labelVideoSize");
    labelVideoQueueSize =
        addRow(out.first, out.second, 4, "labelVideoQueueSizeName", tr("视频队列大小："), "labelVideoQueueSize");

    auto ana = makeBox("gBoxFrameAna", tr("帧分析"), "gridLayout_3");
    labelFrameIndex = addRow(ana.first, ana.second, 0, "labelFrameIndexName", tr("帧序号："), "labelFrameIndex");
    labelFrameType = addRow(ana.first, ana.second, 1, "labelFrameTypeName", tr("帧类型："), "labelFrameType");
    labelFramePTS = addRow(ana.first, ana.second, 2, "labelFramePTSName", tr("PTS："), "labelFramePTS");
    labelDispTime = addRow(ana.first, ana.second, 3, "labelDispTimeName", tr("显示时间："), "labelDispTime");
    labelFrameReferNum =
        addRow(ana.first, ana.second, 4, "labelFrameReferNumName", tr("参考帧数量："), "labelFrameReferNum");
    labelPacketIdx = addRow(ana.first, ana.second, 5, "labelPacketIdxName", tr("码流顺序："), "labelPacketIdx");
    labelKeyFrame = addRow(ana.first, ana.second, 6, "labelKeyFrameName", tr("是否关键帧："), "labelKeyFrame");

    // Binds only slots named in the on_object_signal form. The two slots of this class are not, so
    // they need explicit connections.
    QMetaObject::connectSlotsByName(this);
}

ShowVideoInfoWidget::~ShowVideoInfoWidget() = default;

// Caption goes to column 0, value to column 1. The box owns both labels, so the returned pointer
// lives as long as the box. Each row number may be used once per grid, or labels would overlap.
QLabel *ShowVideoInfoWidget::addRow(QGroupBox *box, QGridLayout *grid, int row, const char *captionName,
                                    const QString &caption, const char *valueName)
{
    auto *captionLabel = new QLabel(caption, box);
    captionLabel->setObjectName(QLatin1String(captionName));
    auto *value = new QLabel(box);
    value->setObjectName(QLatin1String(valueName));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(captionLabel, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// Both values are 0 until the feeds set them, so a pair of zeros can also mean that nothing has
// been loaded.
void ShowVideoInfoWidget::getFrameIndex(qint64 &first, qint64 &last) const
{
    first = m_firstFrameIndex;
    last = m_lastFrameIndex;
}

void ShowVideoInfoWidget::onVideoInfoChanged(QSharedPointer<VideoBaseInfo> baseInfo)
{
    qDebug("onVideoInfoChanged: 更新视频信息");
    if (!baseInfo)
        return;
    labelInType->setText(baseInfo->inputType);
    labelInFormat->setText(baseInfo->formatName);
    labelInExt->setText(baseInfo->extensions);
    labelBitrate->setText(QString::asprintf("%5.2fkbps", baseInfo->bitRate / 1000.0));
    // Duration is in microseconds: 3725000000 gives 3725 s, shown as 01:02:05.
    const qint64 s = baseInfo->duration / 1000000;
    labelDuration->setText(QString::asprintf("%02d:%02d:%02d", int(s / 3600), int(s % 3600 / 60), int(s % 60)));
    labelOutFormat->setText(baseInfo->pixelFormat);
    labelCodec->setText(baseInfo->codecName);
    labelFrameRate->setText(QString::asprintf("%5.2ffps", double(baseInfo->frameRate)));
    labelVideoSize->setText(QString::asprintf("%d x %d", baseInfo->width, baseInfo->height));
    // The last picture's place from the recording's own rate: at a fixed 25 a second, a 30 fps recording would
    // seem a sixth shorter, and a depth file that short would pass the stitching set-up's match check. An
    // unknown rate keeps the 25 a second the probe records at.
    if (std::isfinite(baseInfo->frameRate) && baseInfo->frameRate > 0.0f && baseInfo->duration > 0) {
        // The rate is a float (30000/1001 a second is stored a little low): room for its rounding keeps the last
        // picture of a recording whose duration is a whole number of pictures.
        const double exact = double(baseInfo->duration) * double(baseInfo->frameRate) / 1e6;
        // At 30000/1001 a second, 300 pictures last 10010000 microseconds, but the float rate
        // yields about 299.9999986. The margin lifts that to about 300.00006, so floor gives 300
        // and the last index is 299, not 298.
        const double pictures = std::floor(exact * (1.0 + 2e-7) + 1e-6);
        // The cap keeps the conversion within qint64 for absurdly long durations. Less than one
        // whole picture counts as index 0.
        m_lastFrameIndex = pictures >= 1.0 ? qint64(qMin(pictures, 9.0e18)) - 1 : 0;
    } else {
        // 40000 microseconds is one picture at 25 a second: 10 s gives 249. A duration of 0 gives
        // -1, which the check below raises to 0.
        m_lastFrameIndex = baseInfo->duration / 40000 - 1;
    }
    if (m_lastFrameIndex < 0)
        m_lastFrameIndex = 0;
}

void ShowVideoInfoWidget::onFrameInfoChanged(QSharedPointer<VideoFrameInfo> frameInfo)
{
    if (!frameInfo)
        return;
    labelVideoQueueSize->setText(QString::asprintf("%dKB", frameInfo->queueSize / 1024));
    labelFrameIndex->setText(QString::asprintf("%d", frameInfo->frameIndex));
    labelFrameType->setText(frameInfo->frameType);
    labelFramePTS->setText(QString::asprintf("%.0f", double(frameInfo->pts)));
    labelDispTime->setText(QString::asprintf("%.3fs", double(frameInfo->displayTime)));
    labelFrameReferNum->setText(QString::asprintf("%d", frameInfo->refFrames));
    labelPacketIdx->setText(QString::asprintf("%d", frameInfo->streamOrder));
    labelKeyFrame->setText(frameInfo->keyFrame ? tr("是") : tr("否"));
    // Only picture 0 sets the first index, so later pictures leave it alone. The time stamp is
    // divided by 512 ticks a picture, dropping the remainder: 1024 gives 2.
    if (frameInfo->frameIndex == 0)
        m_firstFrameIndex = qint64(frameInfo->pts) / m_ticksPerFrame;
}
