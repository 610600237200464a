#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QtGlobal>

struct FileHeader;
struct FileHeaderExt;
struct ImageRowInfo;
struct TrackPointInfo;

// Which way a hole runs from its collar and how steeply, asked in one sense by every computation that needs it
// (the attitudes, the elevations, the rulers' column reference, the trajectory's design): the inclination in
// degrees below the horizontal, 90 straight down, 0 level, -90 straight up, as the typed 钻孔倾斜角 and the
// trajectory's design give it. The probe's pitch, which the image rows and the stations carry, counts the other
// way (above the horizontal); inclinationOfPitch and pitchOfInclination are the only places that sign turns.
//
// Up or down is what the survey's rows record wherever they record it: read once from its stations when they are
// read (record), kept in the file's record and asked from there (of). A survey whose rows record no attitude (every
// pitch 0) takes the sign of the typed 钻孔倾斜角.
//
// Columns of the unrolled image count clockwise looking along the hole from its collar (down a hole going down, up
// one that climbs), as the probe's camera looks. With the rows' attitude (horizontal compass mounting) a column is
// counted from the hole's low side; with the typed attitude (vertical compass mounting) from north, as seen with the
// hole turned about the level line across its azimuth to the vertical it runs nearest: down for a hole going down,
// up for one that climbs, where the columns then run N, W, S, E.
class HoleDirection
{
public:
    // What a survey's stations record of the hole's direction.
    enum Recorded : quint8 { NotRecorded = 0, RecordedDown = 1, RecordedUp = 2 };
    // What a column of the unrolled image is counted from.
    enum ColumnReference { FromLowSide, AzimuthsLookingDown, AzimuthsLookingUp };

    // No record: nothing corrects a trace, which is read as in a vertical hole going down.
    HoleDirection() = default;
    // The hole of an open file: its typed attitude, what its rows record (record), and how its rows give the pitch.
    static HoleDirection of(const FileHeader *record);
    // The typed attitude of ext, with what the rows record.
    static HoleDirection of(const FileHeaderExt &ext, Recorded rows = NotRecorded);

    // What stations record: up when they rise on the whole (the mean sine of their pitch above 0), down when they
    // fall or stay level, nothing without a station whose pitch is other than 0.
    static Recorded recordedBy(const QList<QSharedPointer<TrackPointInfo>> &stations);
    // Keeps what the stations record in the record, for every later of().
    static void record(FileHeader &record, const QList<QSharedPointer<TrackPointInfo>> &stations);

    // The probe's pitch (above the horizontal, any turn: 355 is -5) as an inclination below the horizontal, in
    // -180..180, and back.
    static double inclinationOfPitch(double pitch);
    static double pitchOfInclination(double inclination);

    bool hasRecord() const { return m_hasRecord; }
    // The vertical compass mounting: the typed hole attitude corrects the attitudes (the columns are azimuths).
    bool fixedAttitude() const { return m_fixed; }
    Recorded recordedByRows() const { return m_rows; }
    // The hole climbs: as its rows record, else as its typed 钻孔倾斜角's sign says.
    bool climbs() const;
    // The typed hole azimuth, degrees.
    double azimuth() const { return m_azimuth; }
    // The typed 钻孔倾斜角 as the hole runs: its size, negative where the hole climbs.
    double inclination() const;
    // The inclination of the hole at an image row, below the horizontal, from the pitch the row carries (read as
    // the trajectory reads its rows).
    double rowInclination(const ImageRowInfo &row) const;

    ColumnReference columnReference() const;
    // The names of the columns at 0, 90, 180, 270 and 360 degrees, as every ruler over an image gives them; one
    // character each where the room is narrow.
    QStringList columnLabels(bool oneCharacter = false) const;
    static QStringList columnLabels(ColumnReference reference, bool oneCharacter = false);

private:
    bool m_hasRecord = false;
    bool m_fixed = false;
    double m_azimuth = 0.0;
    double m_typedInclination = 0.0;
    Recorded m_rows = NotRecorded;
    // The rows of a probe's stored-mode survey of 1286-word rows carry the pitch with the other sign than the
    // image rows are read with (the trajectory takes it unnegated there).
    bool m_rowPitchNegated = false;
};
