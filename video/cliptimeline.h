#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "datafiles/depthrecordindex.h"

extern "C" {
#include <libavutil/rational.h>
}

// When each picture of a recording is shown: the fixed rate its pictures come at, so that place k lies
// k / rate seconds after the first picture, and which places hold a picture. A recorder that pauses leaves
// places without a picture (its later pictures stay on the same grid); a depth record names a place. The
// clip player is asked for times. A recording whose pictures do not lie on one grid has no such time for a
// place, and says why.
class ClipTimeline
{
    Q_DECLARE_TR_FUNCTIONS(ClipTimeline)
public:
    // Reads the recording's sample table (no picture is decoded). A file that is not a readable MP4
    // recording, or whose pictures are not evenly spaced, gives a timeline with a problem.
    static ClipTimeline read(const QString &mp4Path);

    bool isKnown() const { return m_problem.isEmpty(); }
    // Why picture times cannot be known, for the user; empty when they can.
    QString problem() const { return m_problem; }
    // Pictures shown by the recording; 0 when unknown. Known also where their times are not (a rate that is
    // not fixed), as are their places.
    qint64 pictureCount() const { return m_pictures; }
    // The places that hold a picture, each picture at the place nearest its stamp as the player counts it
    // (from the first picture), in rising runs; empty when the recording cannot be read or has no rate.
    const QVector<PlaceRun> &pictureRuns() const { return m_runs; }
    // The first picture's place counted from stamp 0 at the recording's rate (0 when stamped from 0).
    qint64 firstPictureAt() const { return m_firstPictureAt; }
    // Places from the first picture to the last, those left empty by a pause included; 0 when unknown.
    qint64 placeCount() const { return m_places; }
    // Whether any place from first to last (inclusive) holds a picture.
    bool hasPictureIn(qint64 first, qint64 last) const;
    AVRational frameRate() const { return m_rate; }
    // Seconds from the first picture to place k.
    double secondsOf(qint64 place) const;

private:
    struct Gap {
        qint64 first; // places without a picture, first to last
        qint64 last;
    };

    QString m_problem = tr("未读取视频文件");
    qint64 m_pictures = 0;
    qint64 m_places = 0;
    QVector<Gap> m_gaps; // in rising order
    QVector<PlaceRun> m_runs;
    qint64 m_firstPictureAt = 0;
    AVRational m_rate{0, 1};
};
