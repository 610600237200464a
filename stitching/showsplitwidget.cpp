#include "stitching/showsplitwidget.h"

#include "app/minisplitter.h"
#include "datafiles/miscutils.h"
#include "stitching/imagesplit.h"
#include "stitching/splitspreadorigwidget.h"
#include "stitching/splitspreadwidget.h"
#include "stitching/spreadrulertwidget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
const char *kGreyStyle = "color: gray; font: 18px \"Microsoft YaHei\";";
const char *kBlueStyle = "color: blue; font: 18px \"Microsoft YaHei\";";
} // namespace

ShowSplitWidget::ShowSplitWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowSplitWidget"));
    buildForm();
    QMetaObject::connectSlotsByName(this);

    pImageSplit = new ImageSplit;
    pSplitThread = ImageSplit::moveToOwnThread(pImageSplit);
    qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
    connect(pImageSplit, SIGNAL(produceSplitImage(QSharedPointer<QImage>, QVector3D, double, int, bool, bool)), this,
            SLOT(onProduceSplitImage(QSharedPointer<QImage>, QVector3D, double, int, bool, bool)));
    connect(pImageSplit, &ImageSplit::splitLoopEnded, this, &ShowSplitWidget::onSplitLoopEnded, Qt::QueuedConnection);
    // The page sees every picture's place: it says itself what the recording lacks.
    pImageSplit->setFramesCountedByFeeder(true);
}

ShowSplitWidget::~ShowSplitWidget()
{
    // Closing mid-run still leaves a whole header and no running thread behind.
    ImageSplit::shutdown(pImageSplit, pSplitThread, kStopTimeoutMs);
}

void ShowSplitWidget::buildForm()
{
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setSpacing(2);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    auto *widgetInfo = new QWidget(this);
    widgetInfo->setObjectName(QStringLiteral("widgetInfo"));
    auto *horizontalLayout = new QHBoxLayout(widgetInfo);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    auto label = [&](const char *name, const QString &text, const char *style) {
        auto *l = new QLabel(text, widgetInfo);
        l->setObjectName(QString::fromLatin1(name));
        l->setStyleSheet(QString::fromUtf8(style));
        l->setMaximumHeight(28);
        horizontalLayout->addWidget(l);
        return l;
    };
    QLabel *speedName = label("labelSpeedName", tr("深度/速度："), kGreyStyle);
    speedName->hide();
    labelSpeed = label("labelSpeed", tr("0000cm"), kBlueStyle);
    labelSpeed->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    labelSpeed->setMinimumWidth(250);
    labelSpeed->setAlignment(Qt::AlignCenter);
    label("labelPitchName", tr("俯仰角:"), kGreyStyle);
    labelPitch = label("labelPitch", tr("0.00"), kBlueStyle);
    label("labelRollName", tr("翻滚角:"), kGreyStyle);
    labelRoll = label("labelRoll", tr("0.00"), kBlueStyle);
    label("labelHeadingName", tr("方位角:"), kGreyStyle);
    labelHeading = label("labelHeading", tr("0.00"), kBlueStyle);
    pageLayout->addWidget(widgetInfo);

    pRulertWidget = new SpreadRulertWidget(this);
    pRulertWidget->setObjectName(QStringLiteral("pRulertWidget"));
    pRulertWidget->setFixedHeight(25);
    pageLayout->addWidget(pRulertWidget);

    auto *splitter = new MiniSplitter(Qt::Vertical);
    splitter->setParent(this);
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    splitter->setContentsMargins(0, 0, 0, 0);
    pSplitSpreadOrigWidget = new SplitSpreadOrigWidget(splitter);
    pSplitSpreadOrigWidget->setObjectName(QStringLiteral("pSplitSpreadOrigWidget"));
    splitter->addWidget(pSplitSpreadOrigWidget);
    pSplitSpreadOrigWidget->hide();
    pSplitSpreadWidget = new SplitSpreadWidget(splitter);
    pSplitSpreadWidget->setObjectName(QStringLiteral("pSplitSpreadWidget"));
    splitter->addWidget(pSplitSpreadWidget);
    pageLayout->addWidget(splitter);
}

void ShowSplitWidget::setVideoFilePath(const QString &path)
{
    pSplitSpreadOrigWidget->setVideoFilePath(path);
}

void ShowSplitWidget::clearFrameInfoList()
{
    m_frameInfoList.clear();
    m_recordIndex = DepthRecordIndex();
    m_pictureRuns.clear();
    m_firstPictureSeconds = 0.0;
}

void ShowSplitWidget::setFrameInfoList(const QList<QSharedPointer<DepthFrameInfo>> &list)
{
    if (&list == &m_frameInfoList)
        return;
    m_frameInfoList = list;
    // The recorder numbers each record by the picture it belongs to: a picture takes the record of its own index.
    m_recordIndex = DepthRecordIndex(list);
    m_pictureRuns.clear();
    m_firstPictureSeconds = 0.0;
}

void ShowSplitWidget::setRecordingPictures(const QVector<PlaceRun> &pictures, qint64 firstPictureAt,
                                           double firstPictureSeconds)
{
    m_pictureRuns = pictures;
    m_firstPictureSeconds = firstPictureSeconds;
    m_recordIndex.settleNumbering(pictures, firstPictureAt);
}

void ShowSplitWidget::endRun()
{
    if (!pImageSplit->isRunning())
        return;
    pImageSplit->stopSplit();
    if (!pImageSplit->waitForLoopEnd(kStopTimeoutMs))
        qWarning("ShowSplitWidget: 拼接线程未能按时退出");
    m_bRunning = false;
}

void ShowSplitWidget::setFileHeaderInfo(QSharedPointer<FileHeader> header)
{
    // A new set-up under a running stitch first ends that run, so that it lands.
    endRun();
    m_header = header;
    pImageSplit->setFileHeaderInfo(header);
}

void ShowSplitWidget::setQsiFilePath(const QString &path)
{
    endRun();
    pImageSplit->setQsiFilePath(path);
}

void ShowSplitWidget::setStepMode(bool step)
{
    pImageSplit->setStepMode(step);
}

void ShowSplitWidget::startSplit()
{
    // One loop at a time: a start during a run ends that run first.
    endRun();
    // What an earlier run said belongs to that run: its box never comes up over this one.
    closeRunEndedBox();
    m_lastPlace = -1;
    m_lastSerial = 0;
    m_lastStitched = false;
    m_lackingPlaces.clear();
    m_nPastRecords = 0;
    m_firstPastRecord = -1;
    m_nWithoutRecord = 0;
    m_firstWithoutRecord = -1;
    m_lastWithoutRecord = -1;
    m_furthestPlace = -1;
    m_stitchedAny = false;
    m_nUnknownPlace = 0;
    m_nTakenPlace = 0;
    m_firstTakenPlace = -1;
    pSplitSpreadOrigWidget->resetImage();
    pSplitSpreadWidget->clearImage();
    pImageSplit->setDisplayHeight(pSplitSpreadWidget->height());
    pImageSplit->setSplitEnabled(false);
    pImageSplit->startSplit();
    // Frames left from an earlier run must never become the new file's first strip.
    pImageSplit->clearFrameRing();
    pImageSplit->postSplitTask();
    m_bRunning = true;
    m_nImageCount = 0;
}

void ShowSplitWidget::setSplitEnabled(bool enabled)
{
    pImageSplit->setSplitEnabled(enabled);
}

void ShowSplitWidget::stopSplit()
{
    pSplitSpreadOrigWidget->resetImage();
    pSplitSpreadWidget->clearImage();
    pImageSplit->stopSplit();
    m_bRunning = false;
}

void ShowSplitWidget::onYuvInfoChanged(QSharedPointer<VideoYuvInfo> yuvInfo)
{
    if (!yuvInfo || m_frameInfoList.isEmpty())
        return;
    // A picture takes the depth record of its own place in the recording. One whose place is unknown, or
    // lies past the last record, has no depth: taken as the first or last record it would be stitched
    // as a pull-back to the top or as wall of another depth, so it is left out.
    const qint64 n = yuvInfo->frameIndex;
    const bool stitching = pImageSplit->isSplitEnabled() && m_bRunning;
    if (m_bRunning && n >= 0) {
        // Pictures follow one another when no seek came between them (the player's serial is the same).
        const bool follows = m_lastPlace >= 0 && yuvInfo->serial == m_lastSerial;
        if (follows && n <= m_lastPlace) {
            // Stamped on a place a stitched picture before it took (a recorder's time step that wrapped, say):
            // its own place, and so its depth, is unknown. Taken as that place's it would add nothing true.
            if (stitching && m_lastStitched) {
                qDebug("拼接跳过时间戳落在已有画面位置上的画面 ... 帧号 %lld, 前一画面帧号 %lld", n, m_lastPlace);
                if (m_nTakenPlace++ == 0)
                    m_firstTakenPlace = n;
                return;
            }
        } else {
            // Two stitched pictures in a row with places between: the recording has no picture there (its
            // recorder paused or dropped them); the player and the engine lose none while stitching. Places
            // played while stitching was paused were not lost: the engine says that stretch itself.
            if (stitching && follows && m_lastStitched && n > m_lastPlace + 1)
                addLackingPlaces(m_lastPlace + 1, n - 1);
            m_lastPlace = n;
            m_lastSerial = yuvInfo->serial;
        }
        m_lastStitched = stitching;
    }
    if (stitching && n > m_furthestPlace)
        m_furthestPlace = n;
    const int position = n < 0 ? -1 : m_recordIndex.recordOfPlace(n);
    if (position < 0) {
        qDebug("拼接跳过深度未知的画面 ... 帧号 %lld, 深度记录 %d 条", n, int(m_frameInfoList.size()));
        if (stitching && n < 0) {
            ++m_nUnknownPlace;
        } else if (stitching && m_recordIndex.indexOfPlace(n) > m_recordIndex.lastIndex()) {
            const qint64 index = m_recordIndex.indexOfPlace(n);
            ++m_nPastRecords;
            if (m_firstPastRecord < 0 || index < m_firstPastRecord)
                m_firstPastRecord = index;
        } else if (stitching) {
            // Before the depth file began, or at a place it holds no record of.
            const qint64 index = m_recordIndex.indexOfPlace(n);
            if (m_nWithoutRecord++ == 0)
                m_firstWithoutRecord = m_lastWithoutRecord = index;
            m_firstWithoutRecord = std::min(m_firstWithoutRecord, index);
            m_lastWithoutRecord = std::max(m_lastWithoutRecord, index);
        }
        return;
    }
    const QSharedPointer<DepthFrameInfo> &rec = m_frameInfoList.at(position);
    if (!rec)
        return;
    if (stitching)
        m_stitchedAny = true;
    if (!pImageSplit->isSplitEnabled())
        pImageSplit->clearFrameRing();
    pImageSplit->pushFrame(rec->nEncoder, rec->fInclination, rec->fRoll, rec->fAzimuth, yuvInfo->yData, yuvInfo->uData,
                           yuvInfo->vData, yuvInfo->width, yuvInfo->height, 1);
}

void ShowSplitWidget::onProduceSplitImage(QSharedPointer<QImage> pImage, QVector3D angle, double fDepth, int yPos,
                                          bool blBack, bool blFusion)
{
    pSplitSpreadWidget->appendSplitImage(pImage, angle.x(), angle.y(), angle.z(), fDepth, yPos, blBack, blFusion);
    labelPitch->setText(QString::number(angle.x(), 'f', 2));
    labelRoll->setText(QString::number(angle.y(), 'f', 2));
    labelHeading->setText(QString::number(angle.z(), 'f', 2));
    const int sign = pImageSplit->getMoveDirection() == 2 ? -1 : 1;
    const qint64 depth = qint64(std::floor(sign * fDepth * 100 + 0.5)) + pImageSplit->getStartDepth();
    labelSpeed->setText(QString::number(depth) + tr(" cm/") + QString::number(m_nImageCount));
    ++m_nImageCount;
}

void ShowSplitWidget::onSplitLoopEnded(const QString &path, bool failed, const QString &summary)
{
    // Every run that stitched says where its survey went (or that writing it failed), and what it lost,
    // once it has ended, even when the page is hidden by then. A preview wrote nothing and says nothing.
    QStringList said = pictureSummary();
    if (!summary.isEmpty())
        said << summary;
    const QString all = said.join(QLatin1Char('\n'));
    if (!all.isEmpty())
        m_lastRunSummary = all;
    if (path.isEmpty() && all.isEmpty())
        return;
    QStringList lines;
    if (!path.isEmpty())
        lines << (failed ? tr("拼接图像文件写入失败，文件不完整：%1") : tr("拼接图像已写入文件：%1"))
                     .arg(QDir::toNativeSeparators(path));
    if (!all.isEmpty())
        lines << all;
    m_lastRunMessage = lines.join(QLatin1Char('\n'));
    closeRunEndedBox();
    auto *box = new QMessageBox(failed || !all.isEmpty() ? QMessageBox::Warning : QMessageBox::Information, tr("提示"),
                                m_lastRunMessage, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("runEndedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QStringList ShowSplitWidget::pictureSummary() const
{
    QStringList said;
    const qint64 lacking = lackingPlaceCount();
    if (lacking > 0)
        said << tr("录像本身丢失 %1 帧：时间戳中有 %1 个位置没有画面（录像时暂停或丢帧）。").arg(lacking);
    said << pairingSummary();
    // Every picture of the recording up to the furthest handed over while stitching that no record holds, those
    // played before stitching was switched on too; counted as they came where the pictures are not known.
    qint64 without = m_nWithoutRecord, firstWithout = m_firstWithoutRecord, lastWithout = m_lastWithoutRecord;
    qint64 past = m_nPastRecords, firstPast = m_firstPastRecord;
    if (!m_pictureRuns.isEmpty()) {
        const DepthRecordIndex::Coverage c = m_recordIndex.coverage(m_pictureRuns, m_furthestPlace);
        without = c.withoutRecord, firstWithout = c.firstWithout, lastWithout = c.lastWithout;
        past = c.pastLast, firstPast = c.firstPast;
    }
    if (without > 0)
        said << tr("有 %1 帧（帧序号 %2 ~ %3 之间）在深度文件中没有帧序号相同的记录，没有深度，未拼接。")
                    .arg(without)
                    .arg(firstWithout)
                    .arg(lastWithout);
    if (past > 0)
        said << tr("有 %1 帧（帧序号 %2 起）在深度文件的最后一条记录（帧序号 %3）之后，没有深度，未拼接。")
                    .arg(past)
                    .arg(firstPast)
                    .arg(m_recordIndex.lastIndex());
    if (m_nUnknownPlace > 0)
        said << tr("有 %1 帧的时间戳未知，无法确定其深度，未拼接。").arg(m_nUnknownPlace);
    if (m_nTakenPlace > 0)
        said << tr("有 %1 帧的时间戳落在前面画面已占的位置上（帧序号 %2 起），无法确定其深度，未拼接。")
                    .arg(m_nTakenPlace)
                    .arg(m_firstTakenPlace);
    return said;
}

QStringList ShowSplitWidget::pairingSummary() const
{
    QStringList said;
    if (!m_stitchedAny)
        return said;
    const DepthRecordIndex &index = m_recordIndex;
    // Where the first picture is stamped after 0, which numbering the records were taken in.
    if (index.firstPictureAt() > 0) {
        const QString seconds = QString::number(m_firstPictureSeconds, 'f', 2);
        said << (index.numbering() == DepthRecordIndex::FromStampZero
                     ? tr("录像第一帧的时间戳在 %1 秒处：深度记录的帧序号按时间戳从 0 起算（录像第一帧为第 %2 "
                          "帧）。")
                           .arg(seconds)
                           .arg(index.firstPictureIndex())
                     : tr("录像第一帧的时间戳在 %1 秒处：深度记录的帧序号从录像第一帧起算（第一帧为第 0 帧）。")
                           .arg(seconds));
    }
    // A depth file begun before or after its recording; one begun at stamp 0 is said above.
    const bool fromStampZero = index.numbering() == DepthRecordIndex::FromStampZero && index.firstIndex() == 0;
    if (!index.indicesArePositions() && index.firstIndex() != index.firstPictureIndex() && !fromStampZero)
        said << tr("深度文件与录像不是从同一帧开始（深度记录的帧序号为 %1 ~ %2，与记录在文件中的位置不同）："
                   "每帧画面已按自己的帧序号取深度记录。")
                    .arg(index.firstIndex())
                    .arg(index.lastIndex());
    if (index.repeatedCount() > 0)
        said << tr("深度文件中有 %1 条记录的帧序号与前面的记录相同（重复写入，第一处为帧序号 %2）：每帧画面取先写的"
                   "一条。")
                    .arg(index.repeatedCount())
                    .arg(index.firstRepeatedIndex());
    // The wall begins before the depth file's start depth: its first row lies on the far side of where the survey
    // begins, as when a depth file is paired with the wrong pictures.
    qint32 firstCount = 0;
    if (m_header && pImageSplit->firstRowCounter(&firstCount) && firstCount < 0) {
        const bool up = pImageSplit->getMoveDirection() == 2;
        const int startCm = MiscUtils::getQsiFileBeginDepth(m_header.data());
        const double step = MiscUtils::getQsiFilePulseStep(m_header.data());
        const double firstMetres = (startCm + (up ? -1 : 1) * firstCount * step / 10.0) / 100.0;
        said << (up ? tr("拼接图像从 %1 m 开始，在深度文件的起始深度 %2 m 之下（第一帧拼接画面的深度记录脉冲数为 "
                         "%3）：深度文件与录像可能不匹配，请核对。")
                    : tr("拼接图像从 %1 m 开始，在深度文件的起始深度 %2 m 之上（第一帧拼接画面的深度记录脉冲数为 "
                         "%3）：深度文件与录像可能不匹配，请核对。"))
                    .arg(firstMetres, 0, 'f', 3)
                    .arg(startCm / 100.0, 0, 'f', 2)
                    .arg(firstCount);
    }
    return said;
}

void ShowSplitWidget::addLackingPlaces(qint64 first, qint64 last)
{
    if (first > last)
        return;
    // Joined with every range it touches or overlaps.
    auto it = m_lackingPlaces.upperBound(first);
    if (it != m_lackingPlaces.begin()) {
        auto before = std::prev(it);
        if (before.value() >= first - 1) {
            first = before.key();
            last = std::max(last, before.value());
            it = m_lackingPlaces.erase(before);
        }
    }
    while (it != m_lackingPlaces.end() && it.key() <= last + 1) {
        last = std::max(last, it.value());
        it = m_lackingPlaces.erase(it);
    }
    m_lackingPlaces.insert(first, last);
}

qint64 ShowSplitWidget::lackingPlaceCount() const
{
    qint64 count = 0;
    for (auto it = m_lackingPlaces.cbegin(); it != m_lackingPlaces.cend(); ++it)
        count += it.value() - it.key() + 1;
    return count;
}

void ShowSplitWidget::closeRunEndedBox()
{
    for (QMessageBox *box : findChildren<QMessageBox *>(QStringLiteral("runEndedBox"), Qt::FindDirectChildrenOnly)) {
        // Renamed at once: a box closing is deleted later, and must not be taken for the next run's.
        box->setObjectName(QString());
        box->close();
    }
}
