#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

extern "C" {
#include <libavutil/rational.h>
}

// When each picture of a recording is shown: how many pictures it holds and the fixed rate they come at,
// so that picture k lies k / rate seconds after the first. The clip player is asked for times; a depth
// record names a picture. A recording whose pictures do not come at one rate has no such time for a
// picture number, and says why.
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
    // Pictures shown by the recording; 0 when unknown.
    qint64 pictureCount() const { return m_pictures; }
    AVRational frameRate() const { return m_rate; }
    // Seconds from the first picture to picture k.
    double secondsOf(qint64 picture) const;

private:
    QString m_problem = tr("未读取视频文件");
    qint64 m_pictures = 0;
    AVRational m_rate{0, 1};
};
