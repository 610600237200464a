#pragma once

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "datafiles/videobaseinfo.h"
#include "datafiles/videoframeinfo.h"
#include "datafiles/videoyuvinfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;
class MiniSplitter;
class ShowSplitWidget;
class ShowVideoInfoWidget;
class SplitSetupDlg;
class VideoWidget;

// The video page: plays a probe recording with its controls and stream information, and sets up live
// stitching of the recording into a new image data file beside it.
class ShowVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowVideoWidget(QWidget *parent = nullptr);
    ~ShowVideoWidget() override;

    void setDataFilePath(const QString &path);
    // What the file button does once a file was chosen (steps after the dialog).
    void openVideoFile(const QString &path);

    // Forwarders to the stitching page.
    void startSplit();
    void stopSplit();
    void setFileHeaderInfo(QSharedPointer<FileHeader> header);

    QString videoFilePath() const { return m_videoFilePath; }
    QString depthFilePath() const { return m_depthFilePath; }
    QString imageFilePath() const { return m_imageFilePath; }
    bool isStitchReady() const { return m_stitchReady; }
    bool isDepthFileFound() const { return m_depthFileFound; }
    const QList<QSharedPointer<DepthFrameInfo>> &frameInfoList() const { return m_frameInfoList; }

public slots:
    void on_btnPlay_clicked();
    void on_btnStepPlay_clicked();
    void on_btnStop_clicked();
    void on_btnFile_clicked();
    void on_btnStartSpliting_clicked();
    void on_btnSplitSetup_clicked();
    void on_horizontalSlider_actionTriggered(int action);
    void on_cBoxSpeed_currentIndexChanged(int index);
    void onTimeUpdate();
    void onYuvInfoChanged(QSharedPointer<VideoYuvInfo> yuvInfo);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupUi();
    void showTime(int position, int duration);
    void startPlaying(bool newFile);
    void stopPlaying();
    void setPlayIcon(bool playing);
    void showDepthNote(bool missing);
    // While stitching runs, the player waits for the stitching instead of dropping pictures.
    void keepEveryPicture(bool keep);
    // Frames the stitching may have queued before the player waits for it.
    static constexpr int kStitchBacklog = 4;
    // Why the depth file cannot be stitched with (unreadable, of the old layout, or not whole records of its
    // layout); empty when it can.
    QString depthFileRefusal() const;

    QString m_videoFilePath;
    QString m_depthFilePath;
    QString m_imageFilePath;
    QTimer *m_timer = nullptr;
    bool m_stitchReady = false;
    bool m_depthFileFound = false;
    SplitSetupDlg *m_splitSetupDlg = nullptr;
    QSharedPointer<FileHeader> m_fileHeader;
    QList<QSharedPointer<DepthFrameInfo>> m_frameInfoList;
    QString m_dataFilePath;

    QVBoxLayout *vLayoutMain = nullptr;
    MiniSplitter *splitter = nullptr;
    QWidget *videoRegion = nullptr;
    VideoWidget *videoWidget = nullptr;
    QLabel *labelCurrTime = nullptr;
    QSlider *horizontalSlider = nullptr;
    QLabel *labelStopTime = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnStepPlay = nullptr;
    QPushButton *btnStop = nullptr;
    QComboBox *cBoxSpeed = nullptr;
    QPushButton *btnSplitSetup = nullptr;
    QPushButton *btnStartSpliting = nullptr;
    QPushButton *btnFile = nullptr;
    QLabel *labelDepthNote = nullptr;
    ShowVideoInfoWidget *pInfoWidget = nullptr;
    ShowSplitWidget *pSplitWidget = nullptr;
};
