#pragma once

#include <QString>
#include <QVector>

// Where the depth ruler of an image view puts its ticks and which of its end labels fit, worked out
// without a painter so that the numbers can be checked on their own.
class DepthRuler
{
public:
    struct Tick {
        int centimetre; // depth of the tick, whole centimetres
        double y;       // widget y
    };
    struct Layout {
        int interval = 10;         // centimetres between labelled ticks
        QVector<Tick> ticks;       // labelled ticks strictly inside the image, top to bottom
        QVector<double> positions; // label positions: the top, each tick, then the bottom
        bool topLabel = false;     // the top depth's label fits above the first tick
        bool bottomLabel = false;  // the bottom depth's label fits below the last tick
    };

    // Label interval in centimetres for a span from t to b centimetres: 10 cm up to 2 m shown, 20 cm up
    // to 4 m, and so on.
    static int labelInterval(float t, float b);
    // Ticks for an image from depth top to bottom (metres) drawn from y = imageTop over imageHeight
    // pixels; fontHeight decides whether the end labels fit (half a line plus 5 pixels).
    static Layout compute(float topDepth, float bottomDepth, double imageTop, double imageHeight, double fontHeight);
    // "12.40m", or with the elevation shown "87.60m\n(12.40m)" for a depth whose elevation is 87.60 m (the caller's:
    // see ImageBaseWidget::elevationAt).
    static QString labelText(double depth, bool showElevation, double elevation);
};
