#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class ClipSession;
class FfmpegDemuxThread;
class FfmpegVideoThread;
class QThread;

// The clip player: plays one time window of a recording in a loop (or a whole file once) on two worker
// threads and hands every picture to the GUI as a new RGB32 image.
class VideoPlayback : public QObject
{
    Q_OBJECT
public:
    VideoPlayback();
    ~VideoPlayback() override;

    bool start(const QString &path, double startSeconds, double endSeconds);
    void stop();
    int isPlaying() const;
    void togglePause();
    bool isStepMode() const;
    void toggleStepMode();
    int getPlayState() const;
    QByteArray getFileName() const;

    // Called on the video worker's thread for every picture.
    void emitFrame(QSharedPointer<QImage> image);

    // The current session (tests).
    QSharedPointer<ClipSession> currentSession() const { return m_session; }

signals:
    void recvVideoOneFrame(QSharedPointer<QImage> image);

private:
    void createWorkers();

    FfmpegDemuxThread *m_demuxWorker = nullptr;
    QThread *m_demuxThread = nullptr;
    FfmpegVideoThread *m_videoWorker = nullptr;
    QThread *m_videoThread = nullptr;
    bool m_demuxRunning = false;
    bool m_videoRunning = false;
    QSharedPointer<ClipSession> m_session;
};
