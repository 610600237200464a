#pragma once

#include <QSharedPointer>
#include <QSignalSpy>
#include <QString>
#include <QThread>

#include "datafiles/fileheader.h"
#include "stitching/imagesplit.h"
#include "support/ringframerenderer.h"

// A live stitching run as the stitching page drives it: the engine in its own thread, fed with rendered
// frames of one wall (or any frame of the ring's size), whose counters follow the wall rows they show.
// Every wait is for a condition, with a limit of 30 s.
struct LiveStitchRun {
    RingFrameRenderer ring;
    QSharedPointer<FileHeader> record = ring.fileHeader();
    ImageSplit *engine = new ImageSplit;
    QThread *thread = nullptr;
    QSignalSpy *spy = nullptr;
    QSignalSpy *ended = nullptr;
    double rowsPerPulse = 1.0;
    int firstCounter = 0;

    // A run into path whose wall row 0 is at counter firstCounterAt.
    LiveStitchRun(const QString &path, int firstCounterAt);
    // A run into path of frames of another ring camera (its geometry and depth record).
    LiveStitchRun(const QString &path, const RingFrameRenderer &camera, const QSharedPointer<FileHeader> &cameraRecord);
    ~LiveStitchRun();
    LiveStitchRun(const LiveStitchRun &) = delete;
    LiveStitchRun &operator=(const LiveStitchRun &) = delete;

    int counterAt(int offset) const;
    // Started with nothing queued, as the page starts it: the loop's first unwrap is of no frame.
    bool start();
    // Queues the frame showing wall row offset at the top (or frameYuv), at that offset's counter moved by
    // counterShift.
    void push(int offset, const QByteArray &frameYuv = QByteArray(), int counterShift = 0);
    // Queues a picture at its own counter (and the probe's inclination, roll and azimuth as its depth record
    // carries them), and waits until the loop has taken it (not necessarily stitched or shown it: a frame within
    // the step pace shows nothing).
    bool picture(int counter, const QByteArray &frameYuv, double inclination = 0.0, double roll = 0.0,
                 double azimuth = 0.0);
    // One frame, and wait until the loop has shown something of it.
    bool frame(int offset, const QByteArray &frameYuv = QByteArray());
    // Every queued frame taken, then stopped: the frame being worked on is finished first.
    bool finish();
    // Start, two preview frames of wall row 0, stitching on, then one frame per offset, and finish.
    bool stitch(const QVector<int> &offsets);

private:
    void setUp(const QString &path);
};
