#pragma once

#include <QCoreApplication>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "datafiles/depthframeinfo.h"
#include "datafiles/depthrecordindex.h"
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
    // both; returns whether a clip was found. Each picture takes the depth of the record of its own frame index,
    // as the stitching pairs them (DepthRecordIndex: a depth file begun before or after its recording, records
    // written twice or left out, fewer records a second than pictures); place k of the recording is shown k / rate
    // seconds after its first picture; a pause of the recorder leaves places without a picture, and the clip
    // shows the pictures of its stretch that there are. Either pointer may be null. refusal, when given, receives
    // what to tell the user when no clip can be had: the recording's frame rate is unknown or not fixed, it ends
    // above the depth, it paused over the whole stretch, the depth lies outside the recorded range (naming the
    // pictures that no record holds), no record belongs to a picture, or the depth file holds a single depth; it
    // is empty when a clip was found.
    bool findVideoTimeByDepth(double depthMetres, double *startTime, double *stopTime,
                              QString *refusal = nullptr) const;

    // Depth of record i in whole centimetres: start depth + the rounded encoder travel.
    int depthAt(int i) const { return m_depths.at(i); }
    int count() const { return m_depths.size(); }
    // The last load found both files: the clip menu is offered.
    bool isAvailable() const { return m_blAvailable; }

    // The records by frame index, the numbering settled against the recording.
    const DepthRecordIndex &recordIndex() const { return m_index; }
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
    // The places of the recording that a record belongs to, rising, each with its record's depth (cm).
    struct PlaceDepth {
        qint64 place;
        int depth;
    };
    QVector<PlaceDepth> m_placeDepths;
    DepthRecordIndex m_index;
    ClipTimeline m_timeline;
    bool m_blAvailable = false;
    QString m_strDataFilePath;
    QString m_strVideoFilePath;
    QString m_strDepthFilePath;
};
