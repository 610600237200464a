#pragma once

#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;

// The frame shared by the pole plot and the two roses: the title band along the bottom, the logical
// coordinates (the centre at the origin, the outer circle of radius 100 inside a square of +-130 units),
// the circle, the radial marks, the compass letters, the degree numbers and the spoke labels.
class PolarFrame
{
public:
    enum Variant { PolePlot, DipRose, StrikeRose };

    struct Style {
        double radius = 100.0;
        double halfExtent = 130.0;
        double axisPenWidth = 1.2;
        double scaleFontSize = 16.0;
        double titleFontSize = 16.0;
        int titleHeight = 40;
        bool printMode = false;
        int maxDip = 90;    // pole plot: dip on the outer circle
        int angleStep = 10; // pole plot: step of the dip rings
        int outerValue = 5; // roses: count the outer circle stands for
        int ringStep = 1;   // roses: count between two scale labels
    };

    // Point at distance r and angle theta (degrees, counter-clockwise from north on screen); callers pass
    // 360 - azimuth, which puts the azimuth clockwise from north at the top.
    static QPointF polarToXY(double r, double theta);

    // Pixels per logical unit for a diagram of this size; 0 or less when there is no room above the title. The
    // labels outside the circle keep their room in pixels, so a small diagram draws a smaller circle.
    static double fitScale(const QSize &size, const Style &style, Variant variant = PolePlot);

    // Fills the whole size white and draws the title in the bottom band. When there is room for the
    // diagram, switches on antialiasing, moves the origin to the centre of the area above the title,
    // scales by the fit and returns the scale; otherwise returns 0 and leaves the painter unscaled.
    static double drawTitle(QPainter *painter, const QSize &size, const QString &title, const Style &style,
                            Variant variant = PolePlot);

    // The frame in logical coordinates (after drawTitle returned a scale s > 0); for the roses it ends
    // with the axes and the count labels, for the pole plot with the dip rings. labelShapes, when given, receives
    // the screen outline of every degree number, letter, count and dip label drawn: none covers another or leaves
    // the picture, and the numbers inside the circle stand apart by at least kNumberGap pixels.
    static void drawAxis(QPainter *painter, double s, const Style &style, Variant variant,
                         QVector<QPolygonF> *labelShapes = nullptr);

    // Pixels kept free between two numbers inside the circle, so that "60" and "30" never read as "6030".
    static double numberGap(const Style &style, Variant variant);

private:
    static constexpr double kLabelGap = 2.0; // pixels between the circle, the numbers and the letters
    static double labelPixels(const Style &style, Variant variant);
    static QFont labelFont(double pixels);
    static double labelRoom(const Style &style, Variant variant);
    static void drawLabels(QPainter *painter, double s, const Style &style, Variant variant,
                           QVector<QPolygonF> &placed);
    static void drawPoleRings(QPainter *painter, double s, const Style &style, QVector<QPolygonF> &placed);
    static void drawRoseScale(QPainter *painter, double s, const Style &style, Variant variant,
                              QVector<QPolygonF> &placed);
    // Whether every one of boxes (screen pixels) keeps gap pixels from the others and from those placed; when it
    // does they are added to placed.
    static bool placeApart(const QVector<QRectF> &boxes, double gap, QVector<QPolygonF> &placed);
};
