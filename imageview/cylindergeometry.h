#pragma once

#include <QString>
#include <QVector>
#include <QVector3D>

// The arithmetic of the cylinder view, without GL: where depths lie on the cylinder's axis, the radius of
// the real hole, the depth ruler's ticks and labels, and the corners of the planes that show attitude marks.
// Scene: the axis is y, the section's top depth is at y = 1 and a depth span s covers 2 units; azimuth a lies
// at (r sin a, y, -r cos a), north towards -z and east towards +x.
class CylinderGeometry
{
public:
    // y of depth d in a section whose top depth is top and whose full height stands for span metres.
    static double depthToY(double depth, double top, double span);
    // Hole diameter (mm) over the depth span (m): the radius that keeps the true diameter-to-height ratio.
    static float realRadius(int holeDiameterMm, double span);
    // Label step of the ruler in centimetres: (whole part of range / 200 + 1) x 10 cm, so 10 cm below 2 m of
    // section, 20 cm from 2 m, 30 cm from 4 m and so on. Where the drawn height holds fewer labels than that
    // (a short view), the smallest multiple of that step that cuts the range into fewer than maxIntervals
    // steps, so that no two labels overlap.
    static int labelStepCm(double rangeCm, int maxIntervals = 20);

    struct RulerLabel {
        double y;     // scene height of the label
        double depth; // metres
        bool tick;    // a tick is drawn at y as well (the top label stands 0.05 above its tick)
    };
    // Every tick and label of the depth ruler for a section from top to bottom (m) drawn with the given span:
    // the top (label at 1.05, tick at 1), each multiple of the label step, and the bottom (tick at the end of
    // the texture, label 0.05 lower). A step's label closer than minGap (scene units) to the top or the bottom
    // label is left out, so that the end labels never crowd their neighbours.
    static QVector<RulerLabel> rulerLabels(double top, double bottom, double span, int maxIntervals = 20,
                                           double minGap = 0.05);
    // "%.2fm", or "%.2fm(%.2fm)" with the depth's elevation (the caller's: see ImageBaseWidget::elevationAt), then
    // the depth.
    static QString rulerText(double depth, bool absElevation, double elevation);

    // Azimuth (degrees) of a mark from the column of the second point of its point-list text in an image
    // width columns wide. A list of fewer than two points falls back to the dip direction when it lies in
    // 0..360. False when neither gives an azimuth.
    static bool markAzimuth(const QString &coordPos, int width, double dipDirection, double *azimuth);

    // The four corners of the red plane of an attitude mark: through the trace's top (y1) and bottom (y2),
    // its lowest side facing azimuth az, for a cylinder of radius r.
    static QVector<QVector3D> tiltedPlane(double az, double y1, double y2, double r);
    // The untilted section plane at height y2, turned like the tilted one.
    static QVector<QVector3D> sectionPlane(double az, double y1, double y2, double r);
};
