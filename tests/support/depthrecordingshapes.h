#pragma once

// The physical ring camera's recording of a probe lowered 2 mm a picture (PinholeRecording), with the depth files
// a recorder leaves beside it: a record a picture, begun 2 s late or early (numbered below 0), a record written
// twice or a picture and its record dropped every 50, 25 records a second of a 30-picture recording, a recording
// whose first picture is stamped 2 s in with its records numbered from stamp 0 (the probe reaching the start depth
// at that picture), and one whose first pictures lie above the depth file's start depth. Every record carries
// the frame index of the picture it belongs to, and the probe's true depth at each place is known, so that the
// stitched wall and the clip by depth are both judged against the truth.

#include <QString>
#include <QStringList>
#include <QVector>

#include "datafiles/depthframeinfo.h"
#include "support/pinholerecording.h"
#include "support/videofixture.h"

struct DepthRecording {
    PinholeRecording rec = PinholeRecording::narrow();
    QString shape;
    // Recordings of one kind are alike whatever their depth file: one encode serves them all.
    QString videoKind;
    int pictures = 0;
    QVector<RecordingGap> gaps;
    // The first picture is stamped this many places after 0.
    int firstPlace = 0;
    // Place p of the recording (from its first picture) films the probe's place p + lead: the records reach that
    // far before and after.
    int lead = 50;
    // The records in file order, each numbered by its picture's frame index.
    QVector<DepthFrameInfo> records;
    // The frame index of the recording's first picture in the records' numbering.
    int firstPictureIndex = 0;

    // A clip's first and last picture lie within half a centimetre (records are whole centimetres) and one
    // picture's travel of the window's ends.
    static constexpr double kClipSlackMm = 8.0;

    bool encode(const QString &path, const RecordingShape &shape) const;
    bool writeDepthFile(const QString &path) const;
    // The places (from the first picture) of every picture.
    QVector<int> places() const { return VideoFixture::placesOf(pictures, gaps); }
    bool hasPicture(int place) const { return places().contains(place); }
    // The probe's true depth (mm below the depth file's start) at a place of the recording.
    double trueMmOfPlace(int place) const { return rec.lensMm(place + lead); }
    // The counter of the record of a frame index.
    int counterOfIndex(qint64 index) const { return rec.counters[int(index - firstPictureIndex + lead)]; }
    // Whether the picture at a place has a record of its own index, and the true depth of the first and last such.
    bool hasRecord(int place) const;
    double firstRecordedMm() const;
    double lastRecordedMm() const;
    // The clip's refusal for a pick above the depths the records give (depthCm): the depths there are, and the
    // pictures before the records that none holds.
    QString aboveTheRecordsSaid(double depthCm) const;
    // The pictures no record holds up to the last (their count, the first and last frame index; 0 when none).
    int picturesWithoutRecord(qint64 *first = nullptr, qint64 *last = nullptr) const;
};

namespace DepthRecordingShapes
{
QStringList names();
// The recording shapes each depth file is tried with: with and without B-frames, 1/12800 and 90 kHz (30 pictures a
// second for the 25-records-a-second file).
QStringList recordingShapes(const QString &depthShape);
// pictures: how many the recording holds (0: the shape's own, enough for a pairing by place to drift far).
DepthRecording make(const QString &name, int pictures = 0);
} // namespace DepthRecordingShapes
