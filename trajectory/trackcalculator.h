#pragma once

#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector3D>

#include "datafiles/trackpointinfo.h"

struct FileHeader;

// The straight design line of a hole: where it starts and where it points. The design inclination is given
// as a driller gives it, in degrees below the horizontal plane (90: straight down; negative: a hole drilled
// upward), while the stations' pitch is the probe's, positive above the horizontal, and the vertical coordinate
// grows upward. Both therefore meet in one geometry: a hole going down has a falling vertical coordinate.
struct TrackDesign {
    double inclination = 90.0; // degrees below the horizontal plane
    double azimuth = 0.0;      // degrees
    TrackPoint3D collar;       // survey coordinates of the collar, m

    // The design parameters kept in the record's trajectory header.
    static TrackDesign fromHeader(const FileHeader &header);
    // Unit vector along the design line (east, north, vertical; vertical up).
    TrackPoint3D direction() const;
    // The point dist metres along the line from the collar.
    TrackPoint3D pointAt(double dist) const;
};

// The measured and design trajectory of a file's stations. Plain computation, so that the main window
// only gathers the inputs and hands the results to the trajectory page.
class TrackCalculator
{
public:
    // The design line and one design point per station, collar first.
    struct DesignData {
        QVector<TrackPoint3D> lineBegin;
        QVector<TrackPoint3D> lineEnd;
        QVector<TrackPoint3D> points;
    };
    // The per-entry series of the page, collar entry first.
    struct Series {
        QVector<TrackPoint3D> points;
        QVector<QVector3D> angles; // (pitch, roll, azimuth)
        QVector<double> depths;
        QVector<double> devLeftRight;
        QVector<double> devUpDown;
        QVector<char> geoTypes;
        QVector<float> declinations;
    };
    enum AngleField { Azimuth, Pitch };

    // Coordinates and deviations of every station. Each segment takes the angles of its lower station
    // and the first one starts at depth 0. Returns false, writing nothing, for an empty list; otherwise
    // *finalDeviation (when given) takes the last station's distance from the design line.
    static bool computeMeasured(const QList<QSharedPointer<TrackPointInfo>> &points, const TrackDesign &design,
                                double *finalDeviation);

    // The design line from the collar to the depth where the survey ends (startDepth + length) and the
    // design point of every station at its own depth, both measured from depth 0 as the deviations are.
    static DesignData computeDesign(const QList<QSharedPointer<TrackPointInfo>> &points, const TrackDesign &design,
                                    double startDepth, double surveyLength);

    // The series of the page: the collar entry (depth 0, no deviation, the first station's angles and
    // the declination), then every station. Empty for an empty list.
    static Series buildSeries(const QList<QSharedPointer<TrackPointInfo>> &points, const TrackDesign &design,
                              float declination);

    // Projections: horizontal (east, north), west-east (east, vertical), south-north (north, vertical).
    static void project(const QVector<TrackPoint3D> &points, QVector<QPointF> &horizontal, QVector<QPointF> &westEast,
                        QVector<QPointF> &southNorth);

    // The status line's end-of-hole deviation, naming the design it is measured from: the one entered for the file,
    // or the default (straight down) while none is.
    static QString finalDeviationText(const FileHeader &record);

    // Applies an edit of the declination or an amendment (old to new) to every station's angle, wrapping
    // the result once into 0..360. Nothing changes, and false is returned, when 1 + old and 1 + new are
    // equal in the fuzzy sense.
    static bool applyAngleChange(QList<QSharedPointer<TrackPointInfo>> &points, float oldValue, float newValue,
                                 AngleField field);
};
