#pragma once

#include <QByteArray>
#include <QColor>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

#include "datafiles/fileheader.h"

// Frame size, ring and motion direction of a synthetic recording.
struct RingGeometry {
    int width = 896;
    int height = 512;
    int centerX = 448;
    int centerY = 256;
    int outerR = 250;
    int innerR = 230;
    int direction = 1;
    int stripColumns = 1280; // 768 for a 384 x 288 frame
};

// A hole's wall as drawn for the pinhole camera of RingFrameRenderer::renderPinholeYuv420, in millimetres along
// the hole and degrees of azimuth (the angle around the ring centre from the frame's x axis towards its y axis,
// as the ring unwraps into columns): a texture of helices whose mean over a turn is the same at every depth,
// bands whose edges lie at the given depths (the level steps down at the first edge, up at the next, and so
// on), and the dark sine traces of planes of known attitude.
struct DrawnWall {
    struct Plane {
        double depthMm = 0;         // the trace's middle on the hole's axis
        double dipDirectionDeg = 0; // where the trace lies deepest
        double dipDeg = 0;
    };
    double holeRadiusMm = 50.0;
    QVector<double> bandEdgesMm; // rising
    QVector<Plane> planes;
    double traceHalfWidthMm = 1.2;
    int seed = 0;

    double gray(double depthMm, double azimuthDeg) const;
    // The depth of a plane's trace at an azimuth: radius x tan(dip) deeper than its middle at its dip
    // direction, as much shallower opposite.
    double traceDepthMm(const Plane &plane, double azimuthDeg) const;
    // +28 above the first edge, -28 below it, and so on.
    double bandLevel(double depthMm) const;
};

// Synthetic ring-camera frames for the stitching tests. A wall texture is imaged by the pinhole model,
// independently of the engine's perspective fit: the frame pixel at radius r and angle theta around the
// ring centre shows wall row offset + H * Ri * (Ro - r) / (r * (Ro - Ri)) and wall column
// theta * C / 2 pi (C strip columns), both mirrored for backward motion (direction 2). Only the annulus
// (with two pixels to spare) is drawn; the rest of the frame is black.
class RingFrameRenderer
{
public:
    using Geometry = RingGeometry;

    explicit RingFrameRenderer(const Geometry &geometry = Geometry(), int seed = 0);

    const Geometry &geometry() const { return m_g; }
    int stripRows() const { return m_g.outerR - m_g.innerR; }

    // The wall's gray value (about 48..208). Its rows vary along helices with whole angular periods, so
    // every wall row has the same mean and the engine's row gains stay near 1. Another seed gives an
    // unrelated texture.
    double wall(double row, double column) const;
    // The wall row (before the offset) the pinhole model puts at frame radius r.
    double wallRowAtRadius(double r) const;

    // One planar 4:2:0 frame: Y (width x height, the wall's gray in video range 16..235), then U and V
    // (width/2 x height/2), gray (U = V = 128).
    QByteArray renderYuv420(double rowOffset, double columnOffset = 0.0) const;
    // The physical camera instead: a pinhole on the hole's axis looking down it, its lens lensDepthMm deep (the
    // probe moving down, direction 1). A wall point z mm below the lens lies at frame radius
    // focalPx x R / z (R the hole's radius), at its azimuth. Each pixel is the mean of samples x samples points
    // over its area, as a sensor's pixel integrates the light on it. The ring (with four pixels to spare) is
    // drawn, the rest of the frame is black. A probe turned about its axis by turnDeg shows at the frame's
    // azimuth theta the wall's azimuth theta + turnDeg.
    QByteArray renderPinholeYuv420(const DrawnWall &wall, double lensDepthMm, double focalPx, int samples = 2,
                                   double turnDeg = 0.0) const;
    // How far below the lens the wall lies that the ring's outer edge shows: where the engine puts the depth
    // file's depth, so that a wall point shows in its survey that much shallower.
    double lensToOuterEdgeMm(const DrawnWall &wall, double focalPx) const
    {
        return focalPx * wall.holeRadiusMm / m_g.outerR;
    }
    double lensToInnerEdgeMm(const DrawnWall &wall, double focalPx) const
    {
        return focalPx * wall.holeRadiusMm / m_g.innerR;
    }
    static QByteArray blackYuv420(int width, int height);
    // A colour frame whose every pixel has its own (Y, U, V) pattern, for the colour conversion tests.
    static QByteArray patternYuv420(int width, int height);
    // Two colour bars as a recording stores them (video range, BT.709 when bt709, else BT.601): the left
    // half of the frame pure red (254, 0, 0), the right half cyan (1, 255, 255).
    static const QColor kBarLeft;
    static const QColor kBarRight;
    static QByteArray barsYuv420(int width, int height, bool bt709);

    // The RGB565 frame buffer the engine unwraps: the frame converted by the plain formula, in a buffer
    // of ImageSplit::frameBufferWords words (zero beyond the frame).
    static std::vector<quint16> toRgb565Buffer(const QByteArray &yuv, int width, int height);

    // A file record whose image header describes this geometry (frame size at +84/+88), as the video
    // page's record does.
    QSharedPointer<FileHeader> fileHeader(double pulseStepMm = 0.434, int diameter = 100, int angleOffset = 0,
                                          int compassMode = 1, int startDepthCm = 0) const;
    // The depth file of a recording of this geometry: that header (or the one given), and record k (index k)
    // at counters[k].
    bool writeDepthFile(const QString &path, const QVector<int> &counters,
                        const QSharedPointer<FileHeader> &header = {}) const;

private:
    Geometry m_g;
    double m_phase1 = 0.0;
    double m_phase2 = 0.0;
    double m_period1 = 12.0;
    double m_period2 = 17.0;
    int m_turns1 = 3;
    int m_turns2 = 5;
};
