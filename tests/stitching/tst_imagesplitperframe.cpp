// The engine's per-frame path (conversion of the needed pixels, unwrap, window correlation) against
// straightforward implementations of the same arithmetic, on rendered, colourful and noisy frames: the
// fast loops must give every output word for word.
#include <QtTest>

#include "stitching/imagesplit.h"
#include "stitching/striptools.h"
#include "support/ringframerenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using Geometry = RingFrameRenderer::Geometry;

// The previous unwrap's state the reference starts from.
struct Before {
    // Whole rows of rowWidth() words, so whatever follows the stripColumns() image columns is
    // carried along too.
    std::vector<quint16> strip;
    // Row sums of the frame before; the next unwrap's brightness gains are computed from these,
    // not from the new frame.
    std::vector<int> rowColorSum;
};

// The strip has rowWidth() words per row while gray and integral have stripColumns(), so a cell's
// index differs between them.
struct Expected {
    std::vector<quint16> strip;
    std::vector<uchar> gray;
    std::vector<int> rowColorSum;
    std::vector<double> rowGain;
    std::vector<int> integral;
};

// Spreads the 5, 6 and 5 bit fields over the 8-bit scale with the low bits left zero: 0xffff gives
// 248, 252, 248, not 255.
void unpack(quint16 p, int &r, int &g, int &b)
{
    r = (p >> 11) << 3;
    g = ((p >> 5) & 63) << 2;
    b = (p & 31) << 3;
}

// One unwrap as the plain formulas give it, cell by cell.
Expected referenceUnwrap(const ImageSplit &e, const Before &before, const quint16 *frame)
{
    const int C = e.stripColumns(), H = e.stripRows(), W = e.rowWidth(), wf = e.imageWidth();
    // The column turn is read back from the engine, so this function has to run after the
    // spreadImage1() call it is compared with.
    const int npixel = e.lastNpixel();
    Expected x;
    x.strip = before.strip;
    x.gray.assign(size_t(C) * H, 0);
    x.rowColorSum.assign(size_t(H), 0);
    x.rowGain.assign(size_t(H), 0.0);
    // The reference band is five rows near one end of the strip: rows 1 to 5 for direction 1,
    // otherwise H - 6 to H - 2, which is 14 to 18 for H = 20.
    const int refFirst = e.getMoveDirection() == 1 ? 1 : H - 6;
    qint64 ref = 0;
    for (int i = refFirst; i < refFirst + 5; ++i)
        if (i >= 0 && i < H)
            ref += before.rowColorSum[size_t(i)];
    for (int i = 0; i < H; ++i) {
        qint64 win = 0;
        for (int d = -2; d <= 2; ++d) {
            // A neighbour outside the strip is replaced by row i itself, so the window has five
            // terms at the ends as well: row 0 sums rows 0, 0, 0, 1, 2. That keeps it comparable
            // with the five-row reference.
            const int rr = (i + d < 0 || i + d >= H) ? i : i + d;
            win += before.rowColorSum[size_t(rr)];
        }
        // A black reference leaves the brightness alone (gain 1); a black window under a lit
        // reference gets gain 0 instead of a division by zero.
        x.rowGain[size_t(i)] = ref == 0 ? 1.0 : (win == 0 ? 0.0 : double(ref) / double(win));
    }
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < C; ++j) {
            const size_t cell = size_t(i) * C + j;
            const int s = e.srcIndex()[cell];
            // A cell without a source keeps its old strip word, has gray 0 and adds nothing to the
            // row's colour sum.
            if (s < 0)
                continue;
            const double *w = &e.weights()[cell * 4];
            int ch[4][3];
            const int at[4] = {s, s + 1, s + wf, s + wf + 1};
            for (int q = 0; q < 4; ++q)
                unpack(frame[at[q]], ch[q][0], ch[q][1], ch[q][2]);
            int out[3];
            for (int q = 0; q < 3; ++q) {
                // w[0] weighs the right-hand neighbour and w[1] the left-hand one; w[2] and w[3]
                // then weigh the upper and lower row.
                const double top = w[0] * ch[1][q] + w[1] * ch[0][q];
                const double bottom = w[0] * ch[3][q] + w[1] * ch[2][q];
                const int v = int(x.rowGain[size_t(i)] * (w[2] * top + w[3] * bottom));
                // The cap must come before packing: a red of 256 shifted left by 8 is 0x10000,
                // which the 0xf800 mask turns into 0, so an overbright cell would lose its red.
                out[q] = std::min(v, 255);
            }
            // The second modulo brings negative turns into range: with C = 1280, j = 0 and npixel
            // = -3 the remainder is -3 and the column 1277.
            const int c = ((j + npixel) % C + C) % C;
            x.gray[size_t(i) * C + c] = uchar(int(0.30 * out[0] + 0.59 * out[1] + 0.11 * out[2]));
            int nr, ng, nb;
            // The sum uses the nearest source pixel before any gain, so one frame's correction
            // does not feed into the next frame's gains.
            unpack(frame[e.nearIndex()[cell]], nr, ng, nb);
            x.rowColorSum[size_t(i)] += nr + ng + nb;
            x.strip[size_t(i) * W + c] = quint16(((out[0] << 8) & 0xf800) + ((out[1] << 3) & 0x7e0) + (out[2] >> 3));
        }
    x.integral.assign(size_t(C) * H, 0);
    // Sums over the rectangle from the origin: each row's running sum added to the same column above.
    for (int i = 0; i < H; ++i) {
        int rowSum = 0;
        for (int j = 0; j < C; ++j) {
            rowSum += x.gray[size_t(i) * C + j];
            x.integral[size_t(i) * C + j] = rowSum + (i > 0 ? x.integral[size_t(i - 1) * C + j] : 0);
        }
    }
    return x;
}

// Normalised cross-correlation of two windows, every sum taken directly.
bool referenceNcc(const std::vector<uchar> &prev, const std::vector<uchar> &cur, int C, int H, int pr0, int n, int x0,
                  int N, int h, double &ncc)
{
    // The current window always begins at row 1, hence the 1 + n bound; the vertical offset moves
    // the previous window alone, through pr0.
    if (n <= 0 || pr0 < 0 || pr0 + n > H || 1 + n > H)
        return false;
    // The sideways offset moves the current window alone; a window that would cross either strip
    // edge is rejected, not wrapped.
    const int cc0 = x0 + h;
    if (x0 < 0 || x0 + N > C || cc0 < 0 || cc0 + N > C || N <= 0)
        return false;
    long long sp = 0, sc = 0, spc = 0, spp = 0, scc = 0;
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < N; ++k) {
            const long long p = prev[size_t(pr0 + r) * C + x0 + k], c = cur[size_t(1 + r) * C + cc0 + k];
            sp += p, sc += c, spc += p * c, spp += p * p, scc += c * c;
        }
    // The sums stay integers, scaled by the count instead of divided into means, so nothing is
    // rounded before the conversion to double. 64 bits are needed: 500 x 19 pixels of 255 give
    // count * spp of about 5.9e12.
    const long long count = (long long)N * n;
    const double cov = double(count * spc - sp * sc);
    const double varP = double(count * spp - sp * sp);
    const double varC = double(count * scc - sc * sc);
    // A window without contrast has no correlation. ncc is left unwritten here, so the caller must
    // test the result first.
    if (varP <= 0 || varC <= 0)
        return false;
    ncc = cov / std::sqrt(varP * varC);
    return true;
}

// Tries vertical offsets from 0 upwards at one sideways offset h and returns the best, with its
// score in best. If no score is above 0, both come back as 0.
int referenceNccAtOffset(const ImageSplit &e, int ye, int h, double &best)
{
    const int H = e.stripRows(), W = e.rowWidth(), C = e.stripColumns();
    // Centres the window on the image columns: with W = 1286 the narrow one starts at (1286 - 506)
    // / 2 = 390 and covers columns 390 to 889.
    const int x0 = e.isWideFrame() ? (W - 1006) / 2 : (W - 506) / 2, N = e.isWideFrame() ? 1000 : 500;
    // A is exclusive. With H = 20, ye 2 gives A = 10 and offsets 0 to 9, while ye 10 and ye 20
    // both give 18 and offsets 0 to 17, so two rows still overlap at the end.
    const int A = ye + 8 < H - 1 ? ye + 8 : H - 2;
    best = 0.0;
    int bestV = 0;
    for (int v = 0; v < A; ++v) {
        double ncc;
        // The height shrinks as v grows, so that the previous window ends at the strip's last row
        // at the latest. The strict comparison below keeps the first of equal scores.
        if (referenceNcc(e.prevGray(), e.curGray(), C, H, v + 1, std::min(20, H - 1 - v), x0, N, h, ncc) &&
            ncc > best) {
            best = ncc;
            bestV = v;
        }
    }
    return bestV;
}

QByteArray noiseYuv420(int width, int height, quint32 seed)
{
    // 4:2:0 layout: a full luma plane followed by two quarter-size chroma planes, 3/2 bytes per
    // pixel.
    QByteArray out(width * height * 3 / 2, char(0));
    quint32 s = seed * 2654435761u + 1;
    for (char &c : out) {
        s = s * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of a power-of-two congruential generator repeat
        // after short periods.
        c = char(s >> 24);
    }
    return out;
}

// A rendered wall with its luma stretched, so that rows come out bright and the gains clip.
QByteArray brightWall(const RingFrameRenderer &ring, double offset)
{
    QByteArray yuv = ring.renderYuv420(offset);
    const int luma = ring.geometry().width * ring.geometry().height;
    for (int i = 0; i < luma; ++i) {
        // char may be signed, so without the cast bytes above 127 would turn negative and be
        // darkened instead of stretched.
        const int y = uchar(yuv[i]);
        // Luma from 170 upwards saturates at 255; the chroma planes behind it stay as rendered.
        yuv[i] = char(std::min(255, y * 3 / 2));
    }
    return yuv;
}

} // namespace

class TestImageSplitPerFrame : public QObject
{
    Q_OBJECT
private slots:
    void matchesReference_data();
    void matchesReference();
};

void TestImageSplitPerFrame::matchesReference_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("centerX");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("mode");
    QTest::newRow("896x512 forward") << 896 << 448 << 1 << int(SDL_YUV_CONVERSION_AUTOMATIC);
    QTest::newRow("896x512 backward, full range") << 896 << 448 << 2 << int(SDL_YUV_CONVERSION_JPEG);
    // The ring runs off the frame's left edge: the cells without a source keep the previous strip.
    QTest::newRow("896x512 ring leaves the frame") << 896 << 200 << 1 << int(SDL_YUV_CONVERSION_AUTOMATIC);
    QTest::newRow("1280x720 forward") << 1280 << 640 << 1 << int(SDL_YUV_CONVERSION_AUTOMATIC);
    QTest::newRow("1280x720 backward, BT.601") << 1280 << 640 << 2 << int(SDL_YUV_CONVERSION_BT601);
}

void TestImageSplitPerFrame::matchesReference()
{
    QFETCH(int, width);
    QFETCH(int, centerX);
    QFETCH(int, direction);
    QFETCH(int, mode);
    Geometry g;
    // The 896-wide rows keep the renderer's default size and radii; centre and direction are set
    // for both sizes.
    if (width == 1280)
        g.width = 1280, g.height = 720, g.centerY = 360, g.outerR = 300, g.innerR = 270;
    g.centerX = centerX;
    g.direction = direction;
    RingFrameRenderer ring(g);
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader(0.434, 100, 7, 1)));
    QVERIFY(engine.initMap());
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_MODE(mode));
    // The matrix depends on the frame size because SDL's automatic mode uses BT.601 for SD and
    // BT.709 for HD content.
    const int matrix = ImageSplit::colourMatrixFor(g.width, g.height);
    const int wf = g.width, hf = g.height, cw = wf / 2;

    std::vector<quint16> first = RingFrameRenderer::toRgb565Buffer(ring.renderYuv420(0), wf, hf);
    engine.spreadImage0(0, 0, 0, 0, first.data());
    // Makes sure the off-edge row really has cells without a source, or the kept-strip branch
    // would go untested.
    if (centerX < 300)
        QVERIFY(std::count(engine.srcIndex().begin(), engine.srcIndex().end(), -1) > 0);

    const QVector<QByteArray> frames{ring.renderYuv420(6),   RingFrameRenderer::patternYuv420(wf, hf),
                                     noiseYuv420(wf, hf, 1), ring.renderYuv420(13.5),
                                     brightWall(ring, 20),   noiseYuv420(wf, hf, 2),
                                     ring.renderYuv420(27)};
    // Indexed together with frames, so both lists need the same length. The angles include zero, a
    // negative, fractions and nearly a full turn.
    const double rolls[] = {0.0, 37.5, -20.0, 181.0, 359.0, 12.25, 90.0};
    // Both buffers start with the same leftovers; only the needed pixels are compared and read.
    std::vector<quint16> fast(size_t(ImageSplit::frameBufferWords(wf, hf)), 0x1234);
    std::vector<quint16> plain = fast;
    for (int k = 0; k < frames.size(); ++k) {
        const uchar *y = reinterpret_cast<const uchar *>(frames[k].constData());
        const uchar *u = y + size_t(wf) * hf, *v = u + size_t(cw) * (hf / 2);
        engine.convertNeededPixels(y, u, v, fast.data());
        for (int idx : engine.neededPixels()) {
            // One chroma sample serves a 2 x 2 block: for wf = 896, pixel 1797 is row 2, column 5,
            // and gives 448 * 1 + 2 = 450.
            const int c = cw * (idx / wf / 2) + idx % wf / 2;
            plain[size_t(idx)] = ImageSplit::yuvToRgb565(y[idx], u[c], v[c], matrix);
            QVERIFY2(fast[size_t(idx)] == plain[size_t(idx)], qPrintable(QString("pixel %1").arg(idx)));
        }

        // Must be copied before spreadImage1(), which replaces the strip and the row sums the
        // reference starts from.
        Before before{
            std::vector<quint16>(engine.strip(), engine.strip() + size_t(engine.rowWidth()) * engine.stripRows()),
            engine.rowColorSum()};
        engine.spreadImage1(100 + k, 1.5, rolls[k], 3.0, fast.data());
        const Expected x = referenceUnwrap(engine, before, plain.data());
        const int C = engine.stripColumns(), H = engine.stripRows(), W = engine.rowWidth();
        for (int i = 0; i < H; ++i)
            for (int c = 0; c < C; ++c)
                QVERIFY2(engine.strip()[size_t(i) * W + c] == x.strip[size_t(i) * W + c],
                         qPrintable(QString("frame %1 row %2 column %3").arg(k).arg(i).arg(c)));
        QVERIFY(engine.curGray() == x.gray);
        QVERIFY(engine.rowColorSum() == x.rowColorSum);
        // Exact equality of doubles is intended: each gain is a single division of two integer
        // sums, or a fixed 0 or 1.
        QVERIFY(engine.rowGain() == x.rowGain);
        QVERIFY(engine.curIntegral() == x.integral);

        // The correlation of every offset the matcher may try, over short and long advances.
        for (int ye : {2, 10, 20})
            for (int h = -64; h <= 64; ++h) {
                // -2 lies outside the range of a correlation, and the reference resets its own to
                // 0, so an engine that left best unwritten would be noticed.
                double best = -2, want = -2;
                const int v0 = engine.nccAtOffset(ye, h, best);
                const int v1 = referenceNccAtOffset(engine, ye, h, want);
                QVERIFY2(v0 == v1 && best == want, qPrintable(QString("frame %1 ye %2 h %3").arg(k).arg(ye).arg(h)));
            }
    }
    // The mode is global to the process, so the default is put back once the row is done.
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_AUTOMATIC);
}

QTEST_GUILESS_MAIN(TestImageSplitPerFrame)
#include "tst_imagesplitperframe.moc"
