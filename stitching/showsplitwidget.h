#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QWidget>

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "datafiles/videoyuvinfo.h"

class ImageSplit;
class QLabel;
class QThread;
class SplitSpreadOrigWidget;
class SplitSpreadWidget;
class SpreadRulertWidget;

// The live stitching page: owns a stitching engine in a thread of its own, feeds it every displayed video
// frame with the depth record of that frame, and shows the growing strip under an azimuth ruler.
class ShowSplitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowSplitWidget(QWidget *parent = nullptr);
    ~ShowSplitWidget() override;

    // How long a run may take to end (header written, file closed) before the page gives up waiting.
    static constexpr int kStopTimeoutMs = 10000;

    void setVideoFilePath(const QString &path);
    void clearFrameInfoList();
    void setFrameInfoList(const QList<QSharedPointer<DepthFrameInfo>> &list);
    void setFileHeaderInfo(QSharedPointer<FileHeader> header);
    void setQsiFilePath(const QString &path);
    void setStepMode(bool step);
    void startSplit();
    void setSplitEnabled(bool enabled);
    void stopSplit();
    bool isSplitRunning() const { return m_bRunning; }

    ImageSplit *engine() const { return pImageSplit; }
    SplitSpreadWidget *stripView() const { return pSplitSpreadWidget; }
    SplitSpreadOrigWidget *currentImageView() const { return pSplitSpreadOrigWidget; }
    int imagesReceived() const { return m_nImageCount; }
    // What the last run that lost frames said when it ended.
    QString lastRunSummary() const { return m_lastRunSummary; }
    // What the page said when the last run that stitched ended: where its survey was written, and what
    // it lost.
    QString lastRunMessage() const { return m_lastRunMessage; }
    const QList<QSharedPointer<DepthFrameInfo>> &frameInfoList() const { return m_frameInfoList; }

public slots:
    void onYuvInfoChanged(QSharedPointer<VideoYuvInfo> yuvInfo);
    void onProduceSplitImage(QSharedPointer<QImage> pImage, QVector3D angle, double fDepth, int yPos, bool blBack,
                             bool blFusion);
    void onSplitLoopEnded(const QString &writtenPath, bool writeFailed, const QString &summary);

private:
    void buildForm();
    // Ends an active run and waits for its loop (header written, file closed).
    void endRun();
    // What the recording lacked and which pictures could not be stitched in the run, one sentence each.
    QStringList pictureSummary() const;
    // Closes the end box of an earlier run.
    void closeRunEndedBox();
    // Notes the places first .. last as lacking a picture; each place counts once, however often it is met.
    void addLackingPlaces(qint64 first, qint64 last);
    qint64 lackingPlaceCount() const;
    // The list position of the record whose frame index is the picture's place; -1 when none has it.
    int recordOfPlace(qint64 place) const;

    QLabel *labelSpeed = nullptr;
    QLabel *labelPitch = nullptr;
    QLabel *labelRoll = nullptr;
    QLabel *labelHeading = nullptr;
    SpreadRulertWidget *pRulertWidget = nullptr;
    SplitSpreadOrigWidget *pSplitSpreadOrigWidget = nullptr;
    SplitSpreadWidget *pSplitSpreadWidget = nullptr;
    ImageSplit *pImageSplit = nullptr;
    QThread *pSplitThread = nullptr;
    bool m_bRunning = false;
    int m_nImageCount = 0;
    QString m_lastRunSummary;
    QString m_lastRunMessage;
    QList<QSharedPointer<DepthFrameInfo>> m_frameInfoList;
    // Records by their frame index, where some record's index is not its position in the file (a depth file
    // started before or after its recording): each picture takes the record of its own index then. Empty when
    // every index equals its position. The first and last index the file holds.
    QHash<qint64, int> m_recordByIndex;
    qint64 m_firstRecordIndex = 0;
    qint64 m_lastRecordIndex = -1;
    // Pictures of the run: the last one handed over (its place, the player's serial and whether it was
    // stitched), the places the recording lacks between stitched pictures that follow one another (as
    // disjoint ranges, first to last: a pause of hours is one entry), and the pictures left out for want of
    // a depth.
    qint64 m_lastPlace = -1;
    int m_lastSerial = 0;
    bool m_lastStitched = false;
    QMap<qint64, qint64> m_lackingPlaces;
    int m_nPastRecords = 0;
    qint64 m_firstPastRecord = -1;
    // Pictures before the first record's index, or at an index no record has.
    int m_nWithoutRecord = 0;
    qint64 m_firstWithoutRecord = -1;
    qint64 m_lastWithoutRecord = -1;
    // A picture was stitched with a record whose index is not its position in the file.
    bool m_bPairedByIndex = false;
    int m_nUnknownPlace = 0;
    int m_nTakenPlace = 0;
    qint64 m_firstTakenPlace = -1;
};
