#pragma once

#include <QColor>
#include <QPointF>
#include <QVector2D>
#include <QVector>

// The numbers behind the Fisher density stereonet: a Fisher kernel spread around every fracture pole and
// summed on a grid of directions of the lower hemisphere, with its colour bands and the equal-angle
// projection. Plain functions, so that the widget, the report and the tests share them.
class FisherDensity
{
public:
    struct GridNode {
        float direction[3] = {0.f, 0.f, 0.f}; // unit vector: x east, y north, z down
        double density = 0.0;                 // percent of all poles per 1 % of the hemisphere
    };
    // Pole unit vectors in three flat arrays (x, y, z), in input order.
    struct PoleVectors {
        QVector<float> x, y, z;
        int size() const { return x.size(); }
    };
    struct Band {
        float from = 0.f;
        float to = 0.f;
    };

    static constexpr double kDegree = 0.017453292519943295;

    // Unit vector of a direction of trend t and plunge p (degrees, plunge positive downwards), computed
    // in double and stored as floats.
    static void unitVector(double trend, double plunge, float out[3]);
    // The pole of a plane: its downward normal, trend = dip direction + 180 (mod 360), plunge = 90 - dip.
    static QPointF poleOf(const QVector2D &dipPair);
    static PoleVectors poleVectors(const QVector<QVector2D> &dipPairs);

    // Plunge in the outer loop from 0 up to 90 degrees included, azimuth inside from 0 below 360, both in
    // steps of tenths of a degree.
    static QVector<GridNode> buildGrid(int azimuthStep, int plungeStep);
    static int plungeCount(int plungeStep) { return 900 / plungeStep + 1; }
    static int azimuthCount(int azimuthStep) { return (3600 + azimuthStep - 1) / azimuthStep; }

    // 2 pi times the mean Fisher density of the poles at the direction; 0 without poles. Each pole's dot
    // product is taken in single precision and clamped to [-1, 1]; the sum runs in double, in pole order.
    static double densityAt(const float direction[3], const PoleVectors &poles, double kappa);
    // Fills every node's density and returns the largest. With parallel set, the rings of equal plunge
    // are spread over the global thread pool; each node still sums its poles in order, so the result is
    // the same to the last bit.
    static double computeGrid(QVector<GridNode> &grid, const PoleVectors &poles, double kappa, int ringSize,
                              bool parallel);

    // Ten bands of width ceil(2 max / n) / 2 (a multiple of 0.5) for n ramp colours.
    static QVector<Band> bands(double maxConcentration, int colourCount);
    static QVector<QColor> defaultRamp();
    // A cell's colour: shaded inside a band from its colour to the next, flat below the first band and
    // in and above the last.
    static QColor colorForDensity(double v, const QVector<Band> &bands, const QVector<QColor> &ramp);

    // Stereographic (equal-angle) projection of a direction of the hemisphere z >= 0 onto a net of radius
    // r about the centre; NaN for the other hemisphere.
    static QPointF projectEqualAngle(const float direction[3], const QPointF &centre, double radius);
};
