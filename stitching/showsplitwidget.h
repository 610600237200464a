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
#include "datafiles/depthrecordindex.h"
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
    // The recording's pictures (their places from its first picture) and where its first picture is stamped
    // (places and seconds after stamp 0): the numbering of the records is settled against them, and the end of a
    // run counts every picture that no record holds, those played before stitching was switched on too.
    void setRecordingPictures(const QVector<PlaceRun> &pictures, qint64 firstPictureAt, double firstPictureSeconds);
    const DepthRecordIndex &recordIndex() const { return m_recordIndex; }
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
    // What the run's end says of the depth file against the recording: how its records were paired.
    QStringList pairingSummary() const;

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
    // The records by frame index (one lookup with the clip by depth), the recording's pictures and where its first
    // picture is stamped.
    DepthRecordIndex m_recordIndex;
    QVector<PlaceRun> m_pictureRuns;
    double m_firstPictureSeconds = 0.0;
    QSharedPointer<FileHeader> m_header;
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
    // The furthest place handed over while stitching, and whether any picture was.
    qint64 m_furthestPlace = -1;
    bool m_stitchedAny = false;
    // Pictures before the first record's index, or at an index no record has (counted as they come where the
    // recording's pictures are not known).
    int m_nWithoutRecord = 0;
    qint64 m_firstWithoutRecord = -1;
    qint64 m_lastWithoutRecord = -1;
    int m_nUnknownPlace = 0;
    int m_nTakenPlace = 0;
    qint64 m_firstTakenPlace = -1;
};
