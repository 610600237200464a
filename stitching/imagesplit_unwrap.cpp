// Ring-to-strip unwrapping: geometry, the strip-to-ring map, colour conversion and the per-frame unwrap.
#include "stitching/imagesplit.h"

#include "datafiles/miscutils.h"
#include "stitching/striptools.h"

#include <opencv2/core.hpp>

#include <SDL.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr double kPi = 3.14159265358979323846;

inline int trunc0(double v)
{
    return static_cast<int>(v);
}

// Video-range YUV to RGB as the video player shows it (SDL's matrices): BT.601 and BT.709 with luma from
// 16, and full-range JPEG for pictures the player marks so.
struct Matrix {
    double yShift, yScale, rV, gU, gV, bU;
};
constexpr Matrix kMatrices[3] = {{0.0, 1.0, 1.402, 0.3441, 0.7141, 1.772},        // ImageSplit::ColourJpeg
                                 {16.0, 1.1644, 1.596, 0.3918, 0.813, 2.0172},    // ImageSplit::ColourBt601
                                 {16.0, 1.1644, 1.7927, 0.2132, 0.5329, 2.1124}}; // ImageSplit::ColourBt709

// Per-sample terms of the conversion, computed with the same expressions as the plain formula so that
// the sums below round exactly as it does.
struct ChromaTables {
    double y[256];
    double rV[256];
    double gU[256];
    double gV[256];
    double bU[256];
    explicit ChromaTables(const Matrix &m)
    {
        for (int c = 0; c < 256; ++c) {
            y[c] = m.yScale * (c - m.yShift);
            rV[c] = m.rV * (c - 128);
            gU[c] = m.gU * (c - 128);
            gV[c] = m.gV * (c - 128);
            bU[c] = m.bU * (c - 128);
        }
    }
};

const ChromaTables &chromaTables(int matrix)
{
    static const ChromaTables tables[3] = {ChromaTables(kMatrices[0]), ChromaTables(kMatrices[1]),
                                           ChromaTables(kMatrices[2])};
    return tables[matrix < 0 || matrix > 2 ? 1 : matrix];
}

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The frame loops' tables: red and blue depend on two samples each and are kept as their packed bits; green
// is summed from the per-sample terms as the formula sums them (a table of its first difference by two
// samples would not stay in the first level cache).
struct FrameTables {
    std::vector<quint16> redBits;  // [y][v]
    std::vector<quint16> blueBits; // [y][u]
    const double *y;
    const double *gU;
    const double *gV;
    explicit FrameTables(const ChromaTables &t) : redBits(65536), blueBits(65536), y(t.y), gU(t.gU), gV(t.gV)
    {
        for (int l = 0; l < 256; ++l)
            for (int c = 0; c < 256; ++c) {
                redBits[size_t(l) * 256 + c] = quint16((clamp255(trunc0(t.y[l] + t.rV[c])) >> 3) << 11);
                blueBits[size_t(l) * 256 + c] = quint16(clamp255(trunc0(t.y[l] + t.bU[c])) >> 3);
            }
    }
    quint16 convert(int l, int u, int v) const
    {
        const size_t yu = size_t(l) * 256 + u, yv = size_t(l) * 256 + v;
        const int g = clamp255(trunc0(y[l] - gU[u] - gV[v]));
        return quint16(redBits[yv] | ((g >> 2) << 5) | blueBits[yu]);
    }
};

const FrameTables &frameTables(int matrix)
{
    static const FrameTables tables[3] = {FrameTables(chromaTables(0)), FrameTables(chromaTables(1)),
                                          FrameTables(chromaTables(2))};
    return tables[matrix < 0 || matrix > 2 ? 1 : matrix];
}

inline quint16 pack565(int r, int g, int b)
{
    return quint16(((r << 8) & 0xf800) + ((g << 3) & 0x7e0) + ((b >> 3) & 0x1f));
}

inline void unpack565(quint16 p, int &r, int &g, int &b)
{
    r = (p >> 11) << 3;
    g = ((p >> 5) & 63) << 2;
    b = (p & 31) << 3;
}

inline int grayOf(int r, int g, int b)
{
    return trunc0(0.30 * r + 0.59 * g + 0.11 * b);
}

inline int wrapColumn(int c, int columns)
{
    c %= columns;
    return c < 0 ? c + columns : c;
}

// The unwrap works through a row in runs of cells: the frame pixels and weights of a run are gathered
// first, then the blend, gain, gray and packing run over the whole run at once, in the same double
// arithmetic as one cell at a time, so that the compiler can do several cells per instruction.
constexpr int kRun = 64;
struct UnwrapRun {
    double w0[kRun], w1[kRun], w2[kRun], w3[kRun];
    int p[4][kRun]; // the four neighbours' RGB565 words
    int gray[kRun];
    int packed[kRun];
};

inline int blendChannel(double gain, double w0, double w1, double w2, double w3, int c0, int c1, int c2, int c3)
{
    const int v = trunc0(gain * (w2 * (w0 * c1 + w1 * c0) + w3 * (w0 * c3 + w1 * c2)));
    return v > 255 ? 255 : v;
}

// Four cells per instruction where the processor has AVX2 (chosen when the program loads). The clone
// enables no fused multiply-add, so every product and sum rounds as in the plain build.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void blendRun(UnwrapRun &run, int n, double gain)
{
    for (int j = 0; j < n; ++j) {
        const double w0 = run.w0[j], w1 = run.w1[j], w2 = run.w2[j], w3 = run.w3[j];
        const int p0 = run.p[0][j], p1 = run.p[1][j], p2 = run.p[2][j], p3 = run.p[3][j];
        const int r =
            blendChannel(gain, w0, w1, w2, w3, (p0 >> 11) << 3, (p1 >> 11) << 3, (p2 >> 11) << 3, (p3 >> 11) << 3);
        const int g = blendChannel(gain, w0, w1, w2, w3, ((p0 >> 5) & 63) << 2, ((p1 >> 5) & 63) << 2,
                                   ((p2 >> 5) & 63) << 2, ((p3 >> 5) & 63) << 2);
        const int b =
            blendChannel(gain, w0, w1, w2, w3, (p0 & 31) << 3, (p1 & 31) << 3, (p2 & 31) << 3, (p3 & 31) << 3);
        run.gray[j] = grayOf(r, g, b);
        run.packed[j] = ((r << 8) & 0xf800) + ((g << 3) & 0x7e0) + ((b >> 3) & 0x1f);
    }
}

} // namespace

int ImageSplit::grayOf565(quint16 p)
{
    return StripTools::grayOf565(p);
}

bool ImageSplit::calcSplitParams(int centerX, int centerY, int pMaxR, int pMinR, int pFx, int angleOffset,
                                 int direction, int width, int height, double fPulseCount, int nDiameter,
                                 int compassMode)
{
    m_nCenterX = centerX;
    m_nCenterY = centerY;
    m_nMaxR = pMaxR;
    m_nMinR = pMinR;
    m_nFx = pFx;
    m_nAngleOffset = angleOffset;
    m_nMoveDirection = direction;
    m_nImageWidth = width;
    m_nImageHeight = height;
    m_fPulseStep = fPulseCount;
    m_nDiameter = nDiameter;
    m_nCompassMode = compassMode;
    m_bWideFrame = !(width == 384 && height == 288);
    m_nRowWidth = m_bWideFrame ? 1286 : 774;

    // Values that would divide by zero, make the fit singular or size a buffer negatively are refused
    // here, so that no run ever starts on them.
    QString reason;
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
        reason = QStringLiteral("画面尺寸无效 %1 x %2").arg(width).arg(height);
    else if (pMinR < 1 || pMinR >= pMaxR)
        reason = QStringLiteral("内外半径无效 %1, %2").arg(pMaxR).arg(pMinR);
    else if (nDiameter < 2)
        reason = QStringLiteral("孔径无效 %1 mm").arg(nDiameter);
    else if (!(fPulseCount > 0.0) || !std::isfinite(fPulseCount))
        reason = QStringLiteral("脉冲步长无效 %1").arg(fPulseCount);
    else if (pFx <= 0)
        reason = QStringLiteral("焦距无效 %1").arg(pFx);
    m_bParamsValid = reason.isEmpty();
    if (!m_bParamsValid) {
        qWarning("calcSplitParams: 参数无法拼接 ... %s", qUtf8Printable(reason));
        return false;
    }

    m_nStripRows = pMaxR - pMinR;
    m_nPixelsPerDegree = trunc0(pMaxR * kPi / 180.0 + 0.5);
    m_nPixelsPer10Degrees = trunc0(pMaxR * kPi / 18.0 + 0.5);
    m_meanpixel = double(pMaxR) * pMinR / (double(pFx) * (nDiameter / 2));
    m_mean = 1.0 / (m_fPulseStep * m_meanpixel);
    m_stepPace = trunc0(m_nStripRows / (2.0 * m_meanpixel * m_fPulseStep));

    qDebug("水平可修正误差阈值 ... %d", m_nPixelsPerDegree);
    qDebug("中心坐标: x, y ... %d, %d", centerX, centerY);
    qDebug("pMaxR, pMinR, pFx, width, height, fPulseCount, nDiameter ... %d, %d, %d, %d, %d, %f, %d", pMaxR, pMinR, pFx,
           width, height, fPulseCount, nDiameter);
    qDebug("m_mean, m_meanpixel, m_stepPace ... %f, %f, %d", m_mean, m_meanpixel, m_stepPace);
    return true;
}

bool ImageSplit::invert3x3(const double m[9], float out[9])
{
    const double a = m[0], b = m[1], c = m[2];
    const double d = m[3], e = m[4], f = m[5];
    const double g = m[6], h = m[7], i = m[8];
    const double c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const double det = a * c00 + b * c01 + c * c02;
    if (det == 0.0)
        return false;
    const double adj[9] = {c00, -(b * i - c * h), b * f - c * e, c01, a * i - c * g, -(a * f - c * d),
                           c02, -(a * h - b * g), a * e - b * d};
    for (int k = 0; k < 9; ++k)
        out[k] = float(adj[k] / det);
    return true;
}

bool ImageSplit::calcHomography(const double *srcX, const double *srcY, const double *dstX, const double *dstY, int n,
                                float inv[9], double *forward)
{
    if (n < 4)
        return false;
    cv::Mat A(2 * n, 8, CV_64F, cv::Scalar(0));
    cv::Mat b(2 * n, 1, CV_64F);
    for (int k = 0; k < n; ++k) {
        const double x = srcX[k], y = srcY[k], u = dstX[k], v = dstY[k];
        qDebug("mapsrc[%02d].x, mapsrc[%02d].y ... %d, %d", k, k, int(x), int(y));
        qDebug("mapdst[%02d].x, mapdst[%02d].y ... %d, %d", k, k, int(u), int(v));
        double *r0 = A.ptr<double>(2 * k);
        double *r1 = A.ptr<double>(2 * k + 1);
        r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -u * x, r0[7] = -u * y;
        r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -v * x, r1[7] = -v * y;
        b.at<double>(2 * k) = u;
        b.at<double>(2 * k + 1) = v;
    }
    cv::Mat h;
    if (!cv::solve(A, b, h, cv::DECOMP_SVD))
        return false;
    double m[9];
    for (int k = 0; k < 8; ++k)
        m[k] = h.at<double>(k);
    m[8] = 1.0;
    if (forward)
        std::memcpy(forward, m, sizeof m);
    return invert3x3(m, inv);
}

bool ImageSplit::caculateMap(int n)
{
    if (n != 4) {
        qWarning("caculateMap: 只支持4个点对 ... %d", n);
        return false;
    }
    const int H = m_nStripRows;
    const int L = trunc0(2 * kPi * m_nMaxR + 0.5);
    const int S = trunc0(2 * kPi * m_nMinR + 0.5);
    const double srcX[4] = {0, double(L), double(trunc0((L - S) * 0.5)), double(trunc0((L + S) * 0.5 + 1))};
    const double srcY[4] = {0, 0, double(H), double(H)};
    const int R = m_nRowWidth - 6;
    double dstX[4], dstY[4];
    if (m_nMoveDirection == 1) {
        const double x[4] = {0, double(R), 0, double(R)}, y[4] = {0, 0, double(H), double(H)};
        std::copy(x, x + 4, dstX), std::copy(y, y + 4, dstY);
    } else {
        const double x[4] = {double(R), 0, double(R), 0}, y[4] = {double(H), double(H), 0, 0};
        std::copy(x, x + 4, dstX), std::copy(y, y + 4, dstY);
    }
    m_nWidth = int(std::abs(dstX[1] - dstX[0])) + 6;
    qDebug("caculateMap: m_nWidth ... %d", m_nWidth);
    m_bMapValid = calcHomography(srcX, srcY, dstX, dstY, n, m_pInvMap);
    if (!m_bMapValid)
        qWarning("caculateMap: 变换矩阵不可逆");
    return m_bMapValid;
}

bool ImageSplit::initMap()
{
    m_nShiftAcc = 0;
    m_nLastShift = 0;
    if (!m_bParamsValid) {
        qWarning("initMap: 参数无效，不建立展开表");
        return false;
    }
    if (!caculateMap(4))
        return false;
    const int C = m_nWidth - 6, H = m_nStripRows, W = m_nWidth;
    const size_t cells = size_t(C) * size_t(H);
    m_srcIndex.assign(cells, -1);
    m_nearIndex.assign(cells, -1);
    m_weights.assign(cells * 4, -1.0);
    m_neededPixels.clear();
    m_pStrip.assign(size_t(W) * H, 0);
    m_pRowBuffer.assign(size_t(W) * (H + 1), 0);
    m_curGray.assign(cells, 0);
    m_prevGray.assign(cells, 0);
    m_curIntegral.assign(cells, 0);
    m_prevIntegral.assign(cells, 0);
    m_rowColorSum.assign(H, 0);
    m_grayRowSum.assign(H, 0);
    m_prevGrayRowSum.assign(H, 0);
    m_rowGain.assign(H, 0.0);
    return true;
}

int ImageSplit::colourMatrixFor(int width, int height)
{
    // The player leaves SDL's mode on automatic between pictures; SDL then picks the matrix by the
    // picture size, as it does for the player's own pictures.
    switch (SDL_GetYUVConversionModeForResolution(width, height)) {
    case SDL_YUV_CONVERSION_JPEG:
        return ColourJpeg;
    case SDL_YUV_CONVERSION_BT709:
        return ColourBt709;
    default:
        return ColourBt601;
    }
}

quint16 ImageSplit::yuvToRgb565(int y, int u, int v)
{
    return yuvToRgb565(y, u, v, ColourBt601);
}

quint16 ImageSplit::yuvToRgb565(int y, int u, int v, int matrix)
{
    const Matrix &m = kMatrices[matrix < 0 || matrix > 2 ? 1 : matrix];
    const double l = m.yScale * (y - m.yShift);
    const int r = clamp255(trunc0(l + m.rV * (v - 128)));
    const int g = clamp255(trunc0(l - m.gU * (u - 128) - m.gV * (v - 128)));
    const int b = clamp255(trunc0(l + m.bU * (u - 128)));
    return quint16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

quint16 ImageSplit::yuvToRgb565Fast(int y, int u, int v, int matrix)
{
    return frameTables(matrix).convert(y, u, v);
}

quint16 ImageSplit::yuvToRgb565Fast(int y, int u, int v)
{
    return yuvToRgb565Fast(y, u, v, ColourBt601);
}

void ImageSplit::convertYuvToRgb565(const uchar *y, const uchar *u, const uchar *v, quint16 *out, int width, int height)
{
    const int cw = width / 2;
    const FrameTables &t = frameTables(colourMatrixFor(width, height));
    for (int i = 0; i < height; ++i) {
        const uchar *yr = y + size_t(i) * width;
        const uchar *ur = u + size_t(cw) * (i / 2);
        const uchar *vr = v + size_t(cw) * (i / 2);
        quint16 *o = out + size_t(i) * width;
        for (int j = 0; j < width; ++j)
            o[j] = t.convert(yr[j], ur[j / 2], vr[j / 2]);
    }
}

void ImageSplit::convertNeededPixels(const uchar *y, const uchar *u, const uchar *v, quint16 *out) const
{
    const int wf = m_nImageWidth, cw = wf / 2;
    const FrameTables &t = frameTables(colourMatrixFor(m_nImageWidth, m_nImageHeight));
    // The list is in ascending order and mostly runs of neighbours along a row: the row is followed along
    // instead of divided out for every pixel, and a run is converted from its row's planes directly.
    const int *list = m_neededPixels.data();
    const size_t count = m_neededPixels.size();
    int row = 0, rowStart = 0;
    size_t k = 0;
    while (k < count) {
        const int first = list[k];
        while (first >= rowStart + wf) {
            ++row;
            rowStart += wf;
        }
        const int rowEnd = rowStart + wf;
        size_t end = k + 1;
        while (end < count && list[end] == list[end - 1] + 1 && list[end] < rowEnd)
            ++end;
        const uchar *yr = y + rowStart, *ur = u + size_t(cw) * (row / 2), *vr = v + size_t(cw) * (row / 2);
        quint16 *o = out + rowStart;
        const int x1 = first - rowStart + int(end - k);
        for (int x = first - rowStart; x < x1; ++x)
            o[x] = t.convert(yr[x], ur[x >> 1], vr[x >> 1]);
        k = end;
    }
}

qint64 ImageSplit::frameBufferWords(int width, int height)
{
    // Three bytes per pixel as the loop allocates, and never less than one row and two words past the
    // frame, the furthest neighbour a sample on the last row or column reads.
    const qint64 pixels = qint64(width) * height;
    return std::max(pixels * 3 / 2, pixels + width + 2);
}

void ImageSplit::buildIntegralImage(const std::vector<uchar> &gray, std::vector<int> &table) const
{
    StripTools::buildIntegral(gray.data(), m_nWidth - 6, m_nStripRows, table);
}

void ImageSplit::putTrailer(quint16 *row, int counter, double inclination, double roll, double azimuth) const
{
    quint16 *t = row + (m_nWidth - 6);
    const quint32 c = quint32(counter);
    t[0] = quint16(c & 0xffff);
    t[1] = quint16(c >> 16);
    t[2] = quint16(qint16(trunc0(inclination * 10)));
    t[3] = quint16(qint16(trunc0(roll * 10)));
    t[4] = quint16(qint16(trunc0(azimuth * 10)));
    t[5] = 0;
}

void ImageSplit::fillSplitHeader(int counter)
{
    LYNXheader &b = m_splitHeader;
    std::memset(&b, 0, sizeof b);
    std::strncpy(b.version, kImageFileVersion, sizeof b.version - 1);
    const qint32 dataBytes = m_nWidth * m_nStripRows * 2;
    b.header_size = 512;
    b.file_length = 512 + dataBytes;
    b.declination = qint16(m_nAngleOffset);
    b.pulse_step = qint16(trunc0(m_fPulseStep * 1000));
    b.centre_x = qint16(m_nCenterX);
    b.centre_y = qint16(m_nCenterY);
    b.outer_radius = qint16(m_nMaxR);
    b.inner_radius = qint16(m_nMinR);
    b.bore_diameter = qint16(m_nDiameter);
    MiscUtils::setHeaderBeginDepth(&b, m_nStartDepth);
    b.width = m_nWidth;
    b.rows = m_nStripRows;
    b.total_pulses = counter;
    b.word_96 = 10;
    b.word_98 = 16;
    b.data_size = dataBytes;
    b.red_mask = 0xf800;
    b.green_mask = 0x07e0;
    b.blue_mask = 0x001f;
    b.compass_type = 1;
    b.compass_mode = m_nCompassMode;
    b.move_dir = m_nMoveDirection;
    b.pulse_step_add = trunc0(m_fPulseStep * 100000);
}

void ImageSplit::spreadImage0(int counter, double inclination, double roll, double azimuth, const quint16 *frame)
{
    if (!m_bMapValid || m_pStrip.empty())
        return;
    const int C = m_nWidth - 6, H = m_nStripRows;
    const int wf = m_nImageWidth, hf = m_nImageHeight;
    fillSplitHeader(counter);

    double rollAdj = roll;
    double a = azimuth;
    if (m_nCompassMode == 1) {
        if (rollAdj < 0)
            rollAdj += 360;
        a = rollAdj;
    }
    const double angle = m_nAngleOffset + a;
    const int npixel = trunc0(angle * C / 360);
    m_nLastNpixel = npixel;
    qDebug("spreadImage0: 像素误差为 angle, npixel ... %f, %d", angle, npixel);

    const int L0 = trunc0(2 * kPi * m_nMaxR + 1);
    const int S0 = trunc0(2 * kPi * m_nMinR + 1);
    const int k = trunc0((L0 - S0) * 0.5);
    const float *h = m_pInvMap;

    std::fill(m_rowColorSum.begin(), m_rowColorSum.end(), 0);
    std::fill(m_grayRowSum.begin(), m_grayRowSum.end(), 0);
    std::fill(m_srcIndex.begin(), m_srcIndex.end(), -1);
    std::fill(m_nearIndex.begin(), m_nearIndex.end(), -1);
    std::fill(m_weights.begin(), m_weights.end(), -1.0);
    std::vector<char> needed(size_t(wf) * hf, 0);

    for (int j = 0; j < C; ++j) {
        const int c = wrapColumn(j + npixel, C);
        for (int i = 0; i < H; ++i) {
            const double w = double(h[6]) * j + double(h[7]) * i + double(h[8]);
            const double ty = (double(h[3]) * j + double(h[4]) * i + double(h[5])) / w;
            const double tx = (double(h[0]) * j + double(h[1]) * i + double(h[2])) / w;
            const double r = m_nMaxR - ty;
            const double xp = tx - ty * k / H;
            const double theta = std::max(0.0, xp) / r;
            const double xs = r * std::cos(theta) + m_nCenterX;
            const double ys = r * std::sin(theta) + m_nCenterY;
            if (!(xs >= 0 && xs < wf && ys >= 0 && ys < hf))
                continue;
            const size_t cell = size_t(i) * C + j;
            const int s = trunc0(ys) * wf + trunc0(xs);
            const int near = trunc0(ys + 0.5) * wf + trunc0(xs + 0.5);
            m_srcIndex[cell] = s;
            m_nearIndex[cell] = near;
            double *wt = &m_weights[cell * 4];
            wt[0] = xs - trunc0(xs);
            wt[1] = trunc0(xs + 1) - xs;
            wt[2] = trunc0(ys + 1) - ys;
            wt[3] = ys - trunc0(ys);
            for (int idx : {s, s + 1, s + wf, s + wf + 1, near})
                if (idx < wf * hf)
                    needed[size_t(idx)] = 1;

            int ch[4][3];
            unpack565(frame[s], ch[0][0], ch[0][1], ch[0][2]);
            unpack565(frame[s + 1], ch[1][0], ch[1][1], ch[1][2]);
            unpack565(frame[s + wf], ch[2][0], ch[2][1], ch[2][2]);
            unpack565(frame[s + wf + 1], ch[3][0], ch[3][1], ch[3][2]);
            int out[3];
            for (int q = 0; q < 3; ++q)
                out[q] = trunc0(wt[2] * (wt[0] * ch[1][q] + wt[1] * ch[0][q]) +
                                wt[3] * (wt[0] * ch[3][q] + wt[1] * ch[2][q]));
            const int gray = grayOf(out[0], out[1], out[2]);
            m_curGray[size_t(i) * C + c] = uchar(gray);
            if (j % 2 == 0)
                m_grayRowSum[i] += gray;
            m_rowColorSum[i] += out[0] + out[1] + out[2];
            m_pStrip[size_t(i) * m_nWidth + c] = pack565(out[0], out[1], out[2]);
        }
    }
    m_neededPixels.clear();
    for (size_t idx = 0; idx < needed.size(); ++idx)
        if (needed[idx])
            m_neededPixels.push_back(int(idx));

    levelFirstStrip();
    buildIntegralImage(m_curGray, m_curIntegral);
    for (int i = 0; i < H; ++i)
        putTrailer(&m_pStrip[size_t(i) * m_nWidth], counter, inclination, rollAdj, azimuth);
}

void ImageSplit::levelFirstStrip()
{
    const int C = m_nWidth - 6, H = m_nStripRows;
    if (H < 1 || m_pStrip.empty())
        return;
    // The rows are brought to the mean row brightness. A row with nothing in it (a black frame, the
    // usual first frame of a run) keeps its black pixels instead of dividing by zero.
    qint64 total = 0;
    for (int i = 0; i < H; ++i)
        total += m_rowColorSum[i];
    const qint64 meanSum = total / H;
    // The factor of each row is kept as its gain, so that what the levelling did can be seen.
    m_rowGain.assign(size_t(H), 1.0);
    for (int i = 0; i < H; ++i) {
        if (m_rowColorSum[i] == 0)
            continue;
        const double f = double(meanSum) / m_rowColorSum[i];
        m_rowGain[size_t(i)] = f;
        quint16 *row = &m_pStrip[size_t(i) * m_nWidth];
        for (int c = 0; c < C; ++c) {
            int ch[3];
            unpack565(row[c], ch[0], ch[1], ch[2]);
            for (int &v : ch) {
                const int scaled = trunc0(f * v);
                if (scaled <= 255)
                    v = scaled;
            }
            row[c] = pack565(ch[0], ch[1], ch[2]);
        }
    }
}

void ImageSplit::spreadImage1(int counter, double inclination, double roll, double azimuth, const quint16 *frame)
{
    if (!m_bMapValid || m_pStrip.empty())
        return;
    const int C = m_nWidth - 6, H = m_nStripRows;
    const int wf = m_nImageWidth;
    m_splitHeader.total_pulses = counter;

    double trailerRoll = roll;
    double angle;
    if (m_nCompassMode == 1) {
        if (trailerRoll < 0)
            trailerRoll += 360;
        angle = m_nAngleOffset - trailerRoll;
    } else if (roll > 90 && roll < 270) {
        angle = m_nAngleOffset - azimuth;
    } else {
        angle = m_nAngleOffset + azimuth;
    }
    int npixel = trunc0(angle * C / 360);
    if (m_nMoveDirection != 1)
        npixel = -npixel;
    m_nLastNpixel = npixel;

    // The current unwrap becomes the previous one; the buffers are exchanged, not copied (the integral
    // table is rebuilt below, the gray rows cleared).
    m_prevIntegral.swap(m_curIntegral);
    m_prevGrayRowSum = m_grayRowSum;
    m_prevGray.swap(m_curGray);
    m_curGray.assign(m_prevGray.size(), 0);

    // Gains bring every row to the brightness of a reference band of the previous unwrap.
    const int refFirst = m_nMoveDirection == 1 ? 1 : H - 6;
    qint64 ref = 0;
    for (int i = refFirst; i < refFirst + 5; ++i)
        if (i >= 0 && i < H)
            ref += m_rowColorSum[i];
    for (int i = 0; i < H; ++i) {
        qint64 win = 0;
        for (int d = -2; d <= 2; ++d) {
            const int rr = (i + d < 0 || i + d >= H) ? i : i + d;
            win += m_rowColorSum[rr];
        }
        // Without a reference band (the previous unwrap was of a black or missing frame, as the loop's
        // first one usually is) there is nothing to level against: the rows are taken as they are
        // rather than blacked out, so that a strip unwrapped right after it still shows the wall.
        m_rowGain[i] = ref == 0 ? 1.0 : (win == 0 ? 0.0 : double(ref) / double(win));
    }
    std::fill(m_rowColorSum.begin(), m_rowColorSum.end(), 0);
    std::fill(m_grayRowSum.begin(), m_grayRowSum.end(), 0);

    UnwrapRun run;
    bool skip[kRun];
    const int firstColumn = wrapColumn(npixel, C);
    for (int i = 0; i < H; ++i) {
        const double gain = m_rowGain[i];
        quint16 *stripRow = &m_pStrip[size_t(i) * m_nWidth];
        uchar *grayRow = &m_curGray[size_t(i) * C];
        const int *src = &m_srcIndex[size_t(i) * C];
        const int *near = &m_nearIndex[size_t(i) * C];
        const double *weights = &m_weights[size_t(i) * C * 4];
        int colorSum = 0, graySum = 0;
        int c = firstColumn;
        for (int j0 = 0; j0 < C; j0 += kRun) {
            const int n = std::min(kRun, C - j0);
            for (int k = 0; k < n; ++k) {
                const int j = j0 + k;
                const int s = src[j];
                skip[k] = s < 0;
                // A cell without a source keeps the strip's old pixel; its run entry is blended from
                // the frame's first pixels and dropped.
                const int at = s < 0 ? 0 : s;
                const double *wt = weights + size_t(j) * 4;
                run.w0[k] = wt[0], run.w1[k] = wt[1], run.w2[k] = wt[2], run.w3[k] = wt[3];
                run.p[0][k] = frame[at];
                run.p[1][k] = frame[at + 1];
                run.p[2][k] = frame[at + wf];
                run.p[3][k] = frame[at + wf + 1];
                if (s >= 0) {
                    const quint16 np = frame[near[j]];
                    colorSum += ((np >> 11) << 3) + (((np >> 5) & 63) << 2) + ((np & 31) << 3);
                }
            }
            blendRun(run, n, gain);
            for (int k = 0; k < n; ++k, ++c) {
                if (c == C)
                    c = 0;
                if (skip[k])
                    continue;
                grayRow[c] = uchar(run.gray[k]);
                if ((j0 + k) % 2 == 0)
                    graySum += run.gray[k];
                stripRow[c] = quint16(run.packed[k]);
            }
        }
        m_rowColorSum[i] = colorSum;
        m_grayRowSum[i] = graySum;
    }
    buildIntegralImage(m_curGray, m_curIntegral);
    for (int i = 0; i < H; ++i)
        putTrailer(&m_pStrip[size_t(i) * m_nWidth], counter, inclination, trailerRoll, azimuth);
}
