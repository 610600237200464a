/*
 * Draws synthetic ring-camera frames by working backwards from the pixels: a pixel's radius and
 * angle around the ring centre give the wall point it shows, a texture gives that point's gray,
 * and the gray goes into the Y plane of a black frame. One renderer does this in strip rows and
 * columns with its own texture, the pinhole one in millimetres and degrees with a DrawnWall. The
 * texture's constants are set once in the constructor, so equal arguments draw equal frames. The
 * file header is filled from the same geometry, so a depth file written with it describes the ring
 * that was drawn.
 */
#include "support/ringframerenderer.h"

#include "support/probefilewriter.h"

#include "stitching/imagesplit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kPi = 3.14159265358979323846;
}

// Seed 0 keeps the members' defaults. Seed 1 gives periods of 11.7 and 17.7 rows with 3 and 5
// turns, seed 2 gives 13.4 and 16.4 rows with 4 and 6 turns. The turns must stay whole numbers, or
// the texture would break where the last column meets the first.
RingFrameRenderer::RingFrameRenderer(const Geometry &geometry, int seed) : m_g(geometry)
{
    if (seed != 0) {
        m_phase1 = 1.3 * seed;
        m_phase2 = 2.9 * seed;
        m_period1 = 10.0 + 1.7 * (seed % 3);
        m_period2 = 19.0 - 1.3 * (seed % 4);
        m_turns1 = 2 + seed % 3;
        m_turns2 = 4 + seed % 3;
    }
}

double RingFrameRenderer::wall(double row, double column) const
{
    const double c = double(m_g.stripColumns);
    // The column terms have opposite signs, so the two helices lean opposite ways. C columns
    // further on both sines have gone through whole turns, so a column below 0 or beyond C needs
    // no wrapping.
    return 128.0 + 40.0 * std::sin(2 * kPi * (row / m_period1 + m_turns1 * column / c) + m_phase1) +
           40.0 * std::sin(2 * kPi * (row / m_period2 - m_turns2 * column / c) + m_phase2);
}

// The ring's height cancels out and leaves Ri * (Ro - r) / r: 0 at the outer edge, H at the inner
// one. With radii 250 and 230, r = 240 gives 9.58 rather than 10. In the spare pixels the row runs
// past the strip (-1.83 at r = 252), which the texture allows. r must not be 0.
double RingFrameRenderer::wallRowAtRadius(double r) const
{
    const double ro = m_g.outerR, ri = m_g.innerR, h = ro - ri;
    return h * ri * (ro - r) / (r * (ro - ri));
}

QByteArray RingFrameRenderer::renderYuv420(double rowOffset, double columnOffset) const
{
    const int w = m_g.width, h = m_g.height;
    QByteArray out = blackYuv420(w, h);
    uchar *y = reinterpret_cast<uchar *>(out.data());
    const double rows = stripRows();
    for (int py = 0; py < h; ++py) {
        const double dy = py - m_g.centerY;
        for (int px = 0; px < w; ++px) {
            const double dx = px - m_g.centerX;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < m_g.innerR - 2 || r > m_g.outerR + 2)
                continue;
            double theta = std::atan2(dy, dx);
            // atan2 gives -pi .. pi, the columns need 0 .. 2 pi: -pi/2 becomes 3 pi/2, column 960
            // of 1280.
            if (theta < 0)
                theta += 2 * kPi;
            double wr = wallRowAtRadius(r);
            double wc = theta * m_g.stripColumns / (2 * kPi);
            // Backward motion swaps the ring's edges, so the outer one shows row H, and column 960
            // of 1280 becomes 320. The offsets are added after the mirroring, so they count in the
            // wall's own rows and columns either way.
            if (m_g.direction != 1) {
                wr = rows - wr;
                wc = m_g.stripColumns - wc;
            }
            // Luma in video range, as a recording stores it: the player shows the wall's gray again.
            const double v = std::min(255.0, std::max(0.0, wall(rowOffset + wr, wc + columnOffset)));
            y[size_t(py) * w + px] = uchar(std::lround(16.0 + v * 219.0 / 255.0));
        }
    }
    return out;
}

// Counts the edges at or above the depth by binary search, so the edges must be sorted. With edges
// at 100 and 200, a depth of 99.9 gives +28, 100 gives -28 and 200 gives +28 again; with no edges
// the level is +28 throughout.
double DrawnWall::bandLevel(double depthMm) const
{
    // The edges in rising order: those at or above the depth are passed.
    const auto passed = std::upper_bound(bandEdgesMm.cbegin(), bandEdgesMm.cend(), depthMm) - bandEdgesMm.cbegin();
    return passed % 2 == 0 ? 28.0 : -28.0;
}

// With a hole radius of 50, a dip of 45 degrees and a dip direction of 90, the trace lies 50 mm
// below its middle at azimuth 90, 50 mm above it at 270 and level with it at 0.
double DrawnWall::traceDepthMm(const Plane &plane, double azimuthDeg) const
{
    const double rad = kPi / 180.0;
    return plane.depthMm +
           holeRadiusMm * std::tan(plane.dipDeg * rad) * std::cos((azimuthDeg - plane.dipDirectionDeg) * rad);
}

double DrawnWall::gray(double depthMm, double azimuthDeg) const
{
    // A trace hides bands and texture. Its gray of 12 stays darker than the rest of the wall,
    // which reaches down to 128 - 28 - 52 = 48. The half width is measured along the hole, not
    // across the trace.
    for (const Plane &p : planes)
        if (std::fabs(depthMm - traceDepthMm(p, azimuthDeg)) <= traceHalfWidthMm)
            return 12.0;
    // Three and five whole turns around the hole: every depth's mean over a turn is the same.
    const double a = azimuthDeg / 360.0;
    return 128.0 + bandLevel(depthMm) + 26.0 * std::sin(2 * kPi * (depthMm / 11.0 + 3 * a) + 1.3 * seed) +
           26.0 * std::sin(2 * kPi * (depthMm / 17.3 - 5 * a) + 2.9 * seed);
}

// Inverts r = focalPx x R / z for each sample point: with focalPx 500 and R 50, radius 250 shows
// the wall 100 mm below the lens and radius 230 shows it 108.7 mm below. The geometry's direction
// is not read here.
QByteArray RingFrameRenderer::renderPinholeYuv420(const DrawnWall &wall, double lensDepthMm, double focalPx,
                                                  int samples, double turnDeg) const
{
    const int w = m_g.width, h = m_g.height;
    QByteArray out = blackYuv420(w, h);
    uchar *y = reinterpret_cast<uchar *>(out.data());
    const double fr = focalPx * wall.holeRadiusMm;
    // At least one sample, so the mean never divides by 0. One sample falls on the pixel's centre,
    // two a side at -0.25 and +0.25.
    const int n = std::max(1, samples);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const double dx0 = px - m_g.centerX, dy0 = py - m_g.centerY;
            const double r0 = std::sqrt(dx0 * dx0 + dy0 * dy0);
            if (r0 < m_g.innerR - 4 || r0 > m_g.outerR + 4)
                continue;
            double sum = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    // Pixel (px, py) covers px - 0.5 .. px + 0.5, as the engine samples at whole coordinates.
                    const double dx = dx0 - 0.5 + (sx + 0.5) / n, dy = dy0 - 0.5 + (sy + 0.5) / n;
                    const double r = std::sqrt(dx * dx + dy * dy);
                    // fmod keeps the sign of its first operand, hence the correction below: 170
                    // turned by 200 gives 10, -30 with no turn gives 330.
                    double theta = std::fmod(std::atan2(dy, dx) * 180.0 / kPi + turnDeg, 360.0);
                    if (theta < 0)
                        theta += 360.0;
                    sum += std::min(255.0, std::max(0.0, wall.gray(lensDepthMm + fr / r, theta)));
                }
            // Luma in video range, as a recording stores it.
            y[size_t(py) * w + px] = uchar(std::lround(16.0 + (sum / (n * n)) * 219.0 / 255.0));
        }
    }
    return out;
}

// The layout the other frame makers share: the Y plane, then U, then V. An 896 x 512 frame has
// 458752 bytes of Y and 114688 each of U and V.
QByteArray RingFrameRenderer::blackYuv420(int width, int height)
{
    const int luma = width * height, chroma = (width / 2) * (height / 2);
    QByteArray out(luma + 2 * chroma, char(0));
    std::memset(out.data() + luma, 128, size_t(2 * chroma));
    return out;
}

QByteArray RingFrameRenderer::patternYuv420(int width, int height)
{
    const int luma = width * height, chroma = (width / 2) * (height / 2);
    QByteArray out(luma + 2 * chroma, char(0));
    uchar *p = reinterpret_cast<uchar *>(out.data());
    // The row term keeps rows apart: at a width of 896, i * 7 alone moves on by 128 (mod 256) a
    // row, so every second row would repeat.
    for (int i = 0; i < luma; ++i)
        p[i] = uchar((i * 7 + i / width * 3) & 0xff);
    for (int i = 0; i < chroma; ++i) {
        p[luma + i] = uchar((i * 13 + 5) & 0xff);
        p[luma + chroma + i] = uchar((i * 29 + 77) & 0xff);
    }
    return out;
}

std::vector<quint16> RingFrameRenderer::toRgb565Buffer(const QByteArray &yuv, int width, int height)
{
    std::vector<quint16> buf(size_t(ImageSplit::frameBufferWords(width, height)), 0);
    const uchar *y = reinterpret_cast<const uchar *>(yuv.constData());
    const uchar *u = y + size_t(width) * height;
    const uchar *v = u + size_t(width / 2) * (height / 2);
    const int cw = width / 2;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            // A 2 x 2 block of pixels shares one chroma sample: row 3, column 5 of an 896 wide
            // frame reads sample 448 + 2 = 450. Width and height must be even, or the last column
            // or row would index past its chroma row or plane.
            const int c = cw * (i / 2) + j / 2;
            buf[size_t(i) * width + j] = ImageSplit::yuvToRgb565(y[size_t(i) * width + j], u[c], v[c]);
        }
    return buf;
}

const QColor RingFrameRenderer::kBarLeft(254, 0, 0);
const QColor RingFrameRenderer::kBarRight(1, 255, 255);

QByteArray RingFrameRenderer::barsYuv420(int width, int height, bool bt709)
{
    // The forward transform of the standards, independent of any decoder: E'Y = Kr R + Kg G + Kb B on
    // 0..1, Y = 16 + 219 E'Y, Cb = 128 + 224 (B - E'Y) / (2 (1 - Kb)), Cr = 128 + 224 (R - E'Y) / (2 (1 - Kr)).
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
    // Red comes out as Y 81, U 90, V 240 by BT.601 and as Y 62, U 102, V 240 by BT.709, so a
    // decoder using the wrong matrix shows other colours.
    auto encode = [&](const QColor &c, int &y, int &u, int &v) {
        const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
        const double e = kr * r + kg * g + kb * b;
        y = int(std::lround(16 + 219 * e));
        u = int(std::lround(128 + 224 * (b - e) / (2 * (1 - kb))));
        v = int(std::lround(128 + 224 * (r - e) / (2 * (1 - kr))));
    };
    int yl, ul, vl, yr, ur, vr;
    encode(kBarLeft, yl, ul, vl);
    encode(kBarRight, yr, ur, vr);
    const int luma = width * height, cw = width / 2, chroma = cw * (height / 2);
    QByteArray out(luma + 2 * chroma, char(0));
    uchar *p = reinterpret_cast<uchar *>(out.data());
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            p[size_t(i) * width + j] = uchar(j < width / 2 ? yl : yr);
    for (int i = 0; i < height / 2; ++i)
        for (int j = 0; j < cw; ++j) {
            // Chroma column j covers pixels 2j and 2j + 1, so this puts the border where the Y
            // plane has it: at a width of 896, j = 223 is still left and 224 is right.
            const bool left = 2 * j < width / 2;
            p[luma + i * cw + j] = uchar(left ? ul : ur);
            p[luma + chroma + i * cw + j] = uchar(left ? vl : vr);
        }
    return out;
}

QSharedPointer<FileHeader> RingFrameRenderer::fileHeader(double pulseStepMm, int diameter, int angleOffset,
                                                         int compassMode, int startDepthCm) const
{
    QSharedPointer<FileHeader> rec(new FileHeader());
    // Fields not set below stay 0, among them begin_depth_add for a shallow start.
    std::memset(rec.data(), 0, sizeof(FileHeader));
    LYNXheader &h = rec->lynxHeader;
    std::strncpy(h.version, "qsv Ver20.06", sizeof h.version);
    h.header_size = 512;
    h.declination = qint16(angleOffset);
    h.pulse_step_add = int(std::lround(pulseStepMm * 100000));
    h.centre_x = qint16(m_g.centerX);
    h.centre_y = qint16(m_g.centerY);
    h.outer_radius = qint16(m_g.outerR);
    h.inner_radius = qint16(m_g.innerR);
    h.bore_diameter = qint16(diameter);
    // The 16-bit field holds at most 32767 cm; the rest goes to the second field, so 40000 is
    // stored as 32767 and 7233.
    if (startDepthCm > 32767) {
        h.begin_depth = 0x7FFF;
        h.begin_depth_add = startDepthCm - 32767;
    } else {
        h.begin_depth = qint16(startDepthCm);
    }
    h.width = m_g.width;
    h.rows = m_g.height;
    h.compass_type = 1;
    h.compass_mode = compassMode;
    h.move_dir = m_g.direction;
    return rec;
}

bool RingFrameRenderer::writeDepthFile(const QString &path, const QVector<int> &counters,
                                       const QSharedPointer<FileHeader> &header) const
{
    QVector<DepthFrameInfo> records(counters.size());
    for (int k = 0; k < counters.size(); ++k) {
        records[k].nIndex = k;
        records[k].nEncoder = counters[k];
    }
    // A header made here on the fly lives until the end of this statement, long enough for the
    // write.
    return ProbeFileWriter::writeQsv(path, (header ? header : fileHeader())->lynxHeader, records);
}
