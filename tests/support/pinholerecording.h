#pragma once

// A probe lowered down a drawn wall and filmed by the physical ring camera (RingFrameRenderer's pinhole mode),
// and the survey stitched from it read back row by row against the wall drawn: band edges, black rows, the
// attitude of a plane's trace.

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <cmath>
#include <limits>

#include "datafiles/fileheader.h"
#include "datafiles/holefilereader.h"
#include "datafiles/lynxheader.h"
#include "support/ringframerenderer.h"

struct PinholeSurvey;

struct PinholeRecording {
    RingFrameRenderer ring;
    DrawnWall wall;
    double focalPx = 268;
    QSharedPointer<FileHeader> record;
    // The engine's scale for the record: strip rows, rows a millimetre, pulses a row, the step pace.
    int H = 0;
    double rowsPerMm = 0, pulsesPerRow = 0;
    int pace = 0;
    double pulseStepMm = 0.434;
    QVector<int> counters; // one a place of the recording
    // The probe's turn about its axis at each place: the wall azimuth its frame's x axis looks at (none: 0).
    QVector<double> turns;

    PinholeRecording(const RingGeometry &geometry, double focal);
    // 384 x 288, the ring at 140 / 100 px where a pinhole of 268 px puts the wall of a hole of 100 mm: 95.7 mm
    // and 134 mm below the lens, a strip of 40 rows.
    static PinholeRecording narrow();
    // 640 x 480, the ring at 220 / 60 px with a pinhole of 420 px: 95.5 mm to 350 mm, a strip of 160 rows.
    static PinholeRecording wide();

    // The probe lowered from firstMm at mmPerPlace a place on average, each place's travel off by up to
    // jitter of it (a pseudo-random walk of the given seed, always forward): places counters, one a place.
    void lower(int places, double firstMm, double mmPerPlace, double jitter = 0.3, int seed = 1);
    double lensMm(int place) const { return counters[place] * pulseStepMm; }
    // Where the engine's model puts the depth file's depth: the wall that far below the lens.
    double offsetMm() const { return ring.lensToOuterEdgeMm(wall, focalPx); }
    // The wall one picture shows below its lens: from the ring's outer edge to its inner edge.
    double pictureSpanMm() const { return ring.lensToInnerEdgeMm(wall, focalPx) - offsetMm(); }
    QByteArray pictureAt(int place) const
    {
        return ring.renderPinholeYuv420(wall, lensMm(place), focalPx, 2, turns.value(place, 0.0));
    }
    bool writeDepthFile(const QString &path) const { return ring.writeDepthFile(path, counters, record); }

    // Band edges every 23 to 33 mm from fromMm to toMm.
    static QVector<double> bandEdges(double fromMm, double toMm);
    // The places of the first `places` that a run handed every picture stitches: the first (previewed), then
    // each whose counter is a step pace on from the one stitched before it.
    QVector<bool> stitchedByPace(int places) const;
    // The first place at or after `from` that lies at least half a step pace after the picture stitched last
    // before it, without reaching the next: the picture a pause right after it finds passed over; -1 if none.
    int passedOverPlace(int from) const;

    // --- a survey stitched from the recording, against the wall drawn ---
    // The worst offset of the band edges shown between fromMm and toMm (survey depths) from where the engine's
    // model puts them (offsetMm shallower than drawn), over those measurable; found counts them, where says
    // the worst.
    double edgesOff(const PinholeSurvey &survey, double fromMm, double toMm, int &found,
                    QString *where = nullptr) const;
    // The rows first .. last: how far the wall each shows lies from the wall of its depth (less the engine's
    // offset), over the rows whose texture correlates with the wall's; garbled counts the others (a seam pieced
    // them from two strips of other brightness, or the levelling cut the bright texture at 255: the engine's
    // levelling as it stands).
    struct RowCheck {
        int rows = 0, garbled = 0, within1mm = 0;
        double worst = 0;
        QString where;
        // At most 15 % garbled; of the others at least 90 % within 1 mm and none beyond 2 mm.
        bool sound() const;
        QString said() const;
    };
    RowCheck rowsAgainstWall(const PinholeSurvey &survey, int first, int last) const;
    // The worst offset of the H rows of a strip from the depths of their picture's places: its lens depth,
    // a row's travel a row on.
    double stripOffItsPlaces(const PinholeSurvey &survey, int firstRow, int place) const;
};

// A stitched image data file read back as the program reads it: every row's count spread over its run (the
// add's rule) and its depth.
struct PinholeSurvey {
    LYNXheader h = {};
    int W = 0, C = 0;
    QByteArray bytes;
    HoleFileReader::PixelRows rows;
    bool ok = false;
    // shownOffsetMm of every row, worked out once (for one wall and offset).
    mutable QVector<double> shownOffsets, shownNcc;

    static PinholeSurvey read(const QString &path);
    int count() const { return rows.size(); }
    const quint16 *row(int r) const;
    qint32 counter(int r) const; // as written
    bool black(int r) const;
    // The depth in mm of a fractional row (row k at its spread depth, linear between).
    double depthMm(double row) const;
    // The fractional row at a depth; NaN outside the survey.
    double rowAt(double depthMm) const;
    double meanGray(int r) const;

    struct BlackBand {
        int first = 0, count = 0;
        double fromMm = 0, toMm = 0; // depth of its first row and of the first row after it
    };
    QVector<BlackBand> blackBands() const;

    // How much deeper than its own depth (less offsetMm) the wall lies whose texture row r shows, found within
    // reachMm by the texture's correlation over the columns clear of the wall's traces; ncc gets the
    // correlation (the engine's gain a row leaves it whole; a row that a seam pieced together from two strips
    // of other brightness correlates less). NaN for a black row.
    double shownOffsetMm(const DrawnWall &wall, double offsetMm, int r, double *ncc = nullptr,
                         double reachMm = 6.0) const;
    // Where a band edge shows whose survey depth is about expectedMm: the sharpest step of the rows' mean gray
    // (over the columns clear of the wall's traces, offsetMm shallower than drawn) within searchMm, where the
    // band's level crosses half way between the rows either side; NaN when black rows or the survey's ends lie
    // within that reach, or the rows beside the crossing are garbled (shownOffsetMm's correlation below 0.9: a
    // seam between strips of other brightness, or texture the levelling cut at 255).
    double edgeDepthMm(const DrawnWall &wall, double offsetMm, double expectedMm, double searchMm = 6.0) const;

    // The attitude of the dark trace near where a drawn plane's trace shows (offsetMm shallower), fitted by
    // least squares to d = a + b cos(az) + c sin(az) over the columns whose trace lies clear of black rows.
    struct Fit {
        double dipDirectionDeg = std::numeric_limits<double>::quiet_NaN();
        double dipDeg = std::numeric_limits<double>::quiet_NaN();
        int points = 0;
        double rmsMm = 0;
    };
    Fit fitTrace(const DrawnWall &wall, const DrawnWall::Plane &plane, double offsetMm) const;
};

// Angle difference folded into -180 .. 180.
inline double azimuthDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}
