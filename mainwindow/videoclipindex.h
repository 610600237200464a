#pragma once

#include <QCoreApplication>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "video/cliptimeline.h"

// The depth index of the recording a data file was stitched from: the MP4 file and its depth file
// (one record per video frame) beside the data file. Maps a clicked depth to the stretch of video
// that covers it. Plain code, so the view stack only shows, places and closes the clip window.
class VideoClipIndex
{
    Q_DECLARE_TR_FUNCTIONS(VideoClipIndex)
public:
    static constexpr int kHalfWindowCm = 10;  // the clip covers 10 cm either side of the depth
    static constexpr double kNoClip = -100.0; // both times when no clip was found

    VideoClipIndex();

    // The data file's folder, "/", its base name (up to the first dot), "-1" and the suffix, as found in any
    // letter case of the name (else that name itself).
    static QString videoPathFor(const QString &dataFilePath);
    static QString depthPathFor(const QString &dataFilePath);

    // Looks for the recording beside the data file and, when the MP4 and the depth file are both
    // there, reads the depth file's header into the record, its records into the index and the
    // recording's picture count and frame rate. Returns whether both files exist (the clip menu is
    // offered). When one is missing the previous index stays in memory; it is no longer offered.
    bool load(const QString &dataFilePath);

    // depthMetres: the clicked depth. Writes the clip's start and stop time in seconds, or kNoClip to
    // both; returns whether a clip was found. Record i is place i of the recording, shown i / rate
    // seconds after its first picture; a pause of the recorder leaves places without a picture, and the
    // clip shows the pictures of its stretch that there are. Only records up to the last picture are looked
    // at: a repaired recording may keep fewer pictures than its depth file has records. Either pointer may be
    // null. refusal, when given, receives what to tell the user when no clip can be had: the recording's frame
    // rate is unknown or not fixed, it ends above the depth, it paused over the whole stretch, the depth lies
    // outside the recorded range, or the depth file holds a single depth; it is empty when a clip was found.
    bool findVideoTimeByDepth(double depthMetres, double *startTime, double *stopTime,
                              QString *refusal = nullptr) const;

    // Depth of record i in whole centimetres: start depth + the rounded encoder travel.
    int depthAt(int i) const { return m_depths.at(i); }
    int count() const { return m_depths.size(); }
    // The last load found both files: the clip menu is offered.
    bool isAvailable() const { return m_blAvailable; }

    QSharedPointer<FileHeader> record() const { return m_record; }
    const QList<QSharedPointer<DepthFrameInfo>> &records() const { return m_records; }
    QString dataFilePath() const { return m_strDataFilePath; }
    QString videoFilePath() const { return m_strVideoFilePath; }
    QString depthFilePath() const { return m_strDepthFilePath; }

private:
    static QString recordingPath(const QString &dataFilePath, const char *suffix);

    QSharedPointer<FileHeader> m_record;
    QList<QSharedPointer<DepthFrameInfo>> m_records;
    QVector<int> m_depths; // cm, one per record, computed once at load
    ClipTimeline m_timeline;
    bool m_blAvailable = false;
    QString m_strDataFilePath;
    QString m_strVideoFilePath;
    QString m_strDepthFilePath;
};
