#pragma once

// Surveys stitched through the video page as a crew stitches them, read back and judged row by row against
// the wall of their depths (the synthetic wall of RingFrameRenderer).

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/lynxheader.h"
#include "support/ringframerenderer.h"
#include "support/videofixture.h"

class ShowVideoWidget;

// The engine's scale for a record: rows a millimetre and a pulse, the rows of a strip and the pulses between
// two strips.
struct StitchScale {
    double rowsPerMm = 0, rowsPerPulse = 0, pulsesPerRow = 0;
    int H = 0, pace = 0;
    bool ok = false;
    explicit StitchScale(const QSharedPointer<FileHeader> &record);
    // The count of the last row of a survey whose last strip is the picture of this counter: that row's own
    // place, H - 1 rows' travel on. Where such a survey ends.
    qint32 lastRowCounter(qint32 counter) const { return counter + qint32(std::floor((H - 1) * pulsesPerRow + 0.5)); }
};

// A stitched image data file of 1286-word rows, as its bytes.
struct StitchedSurvey {
    static constexpr int W = 1286, C = 1280;
    LYNXheader h = {};
    QByteArray bytes;

    explicit StitchedSurvey(const QByteArray &b);
    static StitchedSurvey read(const QString &path);
    const quint16 *row(int r) const;
    qint32 counter(int r) const;
    bool black(int r) const;
    // Empty when whole: a header whose rows, sizes and last counter agree with the rows on disk.
    QString fault() const;
    // Empty when no row's counter falls below the one before it.
    QString fallingDepth() const;
    int blackRows() const;
};

// The synthetic wall as a probe films it for a survey stitched on the video page: the ring camera, its depth
// record (RingFrameRenderer's own) with the engine's scale for it, and the counter of every place of the recording.
struct WallRecording {
    RingFrameRenderer ring;
    QSharedPointer<FileHeader> record = ring.fileHeader();
    StitchScale scale{record};
    QVector<int> counters; // one a place

    // A probe moving evenly: place k at first + k * step.
    void moveEvenly(int places, int first, int step);
    // The wall row a counter shows, counted from the first counter's.
    double wallRowOf(qint64 counter) const { return (counter - counters.first()) * scale.rowsPerPulse; }
    // The picture filmed at a place: the wall at its counter.
    QByteArray pictureAt(int place) const;
    // The recording of pictures pictures, lossless, 896 x 512: picture k stamped at its place with the gaps
    // (VideoFixture::placesOf), showing the wall of that place.
    bool encode(const QString &clip, const RecordingShape &shape, int pictures,
                const QVector<RecordingGap> &gaps = {}) const;
    // Its depth file: a record a place, at the place's counter.
    bool writeDepthFile(const QString &path) const;
    // The first row of a survey stitched from it that does not show the wall of the depth it records, as "row r:
    // why"; a black row passes when blackAllowed and is "row r is black" otherwise. Empty when every row does.
    QString rowOffItsWall(const StitchedSurvey &survey, bool blackAllowed = true) const;
};

namespace StitchedSurveys
{

// The place of the picture a yuvInfoChanged signal carried (its arguments in a QSignalSpy).
qint64 placeOf(const QList<QVariant> &args);

// The last of the pictures (0 .. counters.size() - 1, at least `from`) that a run taking every picture
// stitches: picture 0 is previewed, stitching goes on with picture 1, and a picture is stitched once its
// counter is pace pulses past the one last stitched.
int lastStitchedPicture(const QVector<int> &counters, int pace, int from = 0);

// Whether a survey row (C pixels) shows the wall of the depth its trailer records: the wall rows of the strip
// of that depth (depthRow, the wall row at its counter, to H rows on). why says what the row shows instead.
bool showsWallOfItsDepth(const quint16 *row, int C, double depthRow, int H, const RingFrameRenderer &ring,
                         QString *why);

// Stitches the recording clip in page as a crew does: 拼接设置, 确定, back to the start, 启动拼接, play to the
// end. Playing on, every picture follows the one before within the wait limit, however long the recording (a
// pause in its stamps included). The survey's bytes, or empty (with a warning) when a step did not come.
QByteArray stitchToTheEnd(ShowVideoWidget &page, const QString &clip, const QString &survey);

// From the set-up to the first picture with stitching about to start: 拼接设置 accepted, back at the first
// picture, previewed and the engine idle. False (with a warning) when a step did not come.
bool setUpAtTheStart(ShowVideoWidget &page, const QString &clip);

} // namespace StitchedSurveys
