#pragma once

#include <QObject>
#include <QSharedPointer>

class ClipSession;

// Worker of the clip player that decodes the queued packets, converts each picture to 32-bit BGRA and
// hands it to the engine, sleeping the frame delay between pictures.
class FfmpegVideoThread : public QObject
{
    Q_OBJECT
public:
    FfmpegVideoThread() = default;
    ~FfmpegVideoThread() override;

    void setSession(QSharedPointer<ClipSession> session) { m_next = session; }
    void clearStop();
    void setStop();
    void requestStop() { setStop(); }
    void stopTask() { setStop(); }
    bool isRunning() const;
    void noop() {}

public slots:
    void ffmpegVideoTask();

private:
    QSharedPointer<ClipSession> m_next;
};
