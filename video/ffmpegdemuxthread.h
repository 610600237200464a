#pragma once

#include <QObject>
#include <QSharedPointer>

#include <atomic>

class ClipSession;

// Worker of the clip player that opens the recording, seeks to the window and fills the packet queue.
// Lives on its own thread; each posted task works on the session it was given.
class FfmpegDemuxThread : public QObject
{
    Q_OBJECT
public:
    FfmpegDemuxThread() = default;

    void setSession(QSharedPointer<ClipSession> session) { m_next = session; }
    void clearStop();
    void setStop();
    void requestStop() { setStop(); }
    void stopTask() { setStop(); }
    bool isRunning() const;
    void noop() {}

public slots:
    void ffmpegDemuxTask();

private:
    QSharedPointer<ClipSession> m_next;
};
