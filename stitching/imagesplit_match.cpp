// Strip matching: how many new rows the current strip brings and how far it turned sideways.
#include "stitching/imagesplit.h"

#include "stitching/striptools.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

struct Window {
    int x0;
    int n;
};

} // namespace

// NCC between the previous strip's rows pr0.. and the current strip's rows 1.., n rows, over the matching
// window shifted by h in the current strip. False when the window has no contrast or leaves the strip.
static bool windowNcc(const ImageSplit &e, int pr0, int n, int x0, int N, int h, double &ncc)
{
    return StripTools::nccScore(e.prevGray().data(), e.prevIntegral().data(), e.curGray().data(),
                                e.curIntegral().data(), e.stripColumns(), e.stripRows(), pr0, n, x0, N, h, ncc);
}

static Window matchWindow(const ImageSplit &e)
{
    const int W = e.rowWidth();
    return e.isWideFrame() ? Window{(W - 1006) / 2, 1000} : Window{(W - 506) / 2, 500};
}

int ImageSplit::nccAtOffset(int ye, int h, double &best)
{
    const int H = m_nStripRows, C = m_nWidth - 6;
    const Window win = matchWindow(*this);
    const int A = ye + 8 < H - 1 ? ye + 8 : H - 2;
    best = 0.0;
    int bestV = 0;
    // Every window of this offset pairs rows of the same two column ranges: their sums of squares are
    // taken once, only the cross products are summed per window.
    const int cc0 = win.x0 + h;
    const bool inside = H > 0 && win.n > 0 && win.x0 >= 0 && win.x0 + win.n <= C && cc0 >= 0 && cc0 + win.n <= C;
    std::vector<int> squares(inside ? size_t(H) * 2 : 0);
    if (inside) {
        StripTools::rowSquares(m_prevGray.data(), C, H, win.x0, win.n, squares.data());
        StripTools::rowSquares(m_curGray.data(), C, H, cc0, win.n, squares.data() + H);
    }
    for (int v = 0; v < A; ++v) {
        const int n = std::min(20, H - 1 - v);
        double ncc;
        if (inside &&
            StripTools::nccScore(m_prevGray.data(), m_prevIntegral.data(), m_curGray.data(), m_curIntegral.data(), C, H,
                                 v + 1, n, win.x0, win.n, h, squares.data(), squares.data() + H, ncc) &&
            ncc > best) {
            best = ncc;
            bestV = v;
        }
    }
    return bestV;
}

int ImageSplit::nccSearch2D(int vStart, int vEnd, int hFrom, int hTo, int &bestH, double &best)
{
    const int H = m_nStripRows;
    const Window win = matchWindow(*this);
    const int hs = hTo - hFrom + 1;
    if (hs <= 0 || H < 1) {
        bestH = hFrom;
        best = -1.0;
        return 0;
    }
    // Entries never computed, and windows without a value, count as -1.
    std::vector<double> table(size_t(hs) * H, -1.0);
    for (int h = hFrom; h <= hTo; ++h)
        for (int v = std::max(0, vStart); v <= vEnd && v < H; ++v) {
            const int n = std::min(10, H - v - 2);
            double ncc;
            if (windowNcc(*this, v + 1, n, win.x0, win.n, h, ncc))
                table[size_t(h - hFrom) * H + v] = ncc;
        }
    int bestV = 0;
    bestH = hFrom;
    best = table[0];
    int lastEven = H - 3;
    if (lastEven % 2 != 0)
        --lastEven;
    for (int h = hFrom; h <= hTo; ++h)
        for (int v = 0; v <= lastEven; v += 2) {
            const double value = table[size_t(h - hFrom) * H + v];
            if (value > best) {
                best = value;
                bestV = v;
                bestH = h;
            }
        }
    return bestV;
}

void ImageSplit::rotateStrip(int d)
{
    const int C = m_nWidth - 6;
    if (C <= 0 || m_pStrip.empty())
        return;
    d %= C;
    if (d < 0)
        d += C;
    if (d == 0)
        return;
    for (int i = 0; i < m_nStripRows; ++i) {
        quint16 *row = &m_pStrip[size_t(i) * m_nWidth];
        std::rotate(row, row + d, row + C);
    }
}

int ImageSplit::matchSplitImage(int ye)
{
    const int H = m_nStripRows;
    auto even = [](int v) { return v % 2 != 0 ? v - 1 : v; };
    int t = 0;
    int b = 0;
    m_bLastMatchFailed = false;

    if (ye > H + 8) {
        // The strip cannot show a shift this large: the encoder's, however large. The rows past the strip
        // become black rows that stand for exactly the wall between; fewer would stretch the rows before them.
        t = even(ye);
        b = 0;
    } else {
        std::map<int, std::pair<double, int>> cache;
        auto score = [&](int h) -> const std::pair<double, int> & {
            auto it = cache.find(h);
            if (it == cache.end()) {
                double best;
                const int v = nccAtOffset(ye, h, best);
                it = cache.emplace(h, std::make_pair(best, v)).first;
            }
            return it->second;
        };
        // Best of the five offsets lo, lo + 2, .., lo + 8; the first of equals wins.
        auto bestOf = [&](int lo) {
            int arg = lo;
            for (int o = lo + 2; o <= lo + 8; o += 2)
                if (score(o).first > score(arg).first)
                    arg = o;
            return arg;
        };
        int lo = -4;
        int D = bestOf(lo);
        const int K = (D - lo) / 2;
        if (K < 2 || K > 2) {
            const int step = K < 2 ? -4 : 4;
            // The two newest offsets of a window at lo are its leftmost two (climbing left) or its
            // rightmost two (climbing right).
            auto isNew = [&](int o, int l) { return step < 0 ? (o == l || o == l + 2) : (o == l + 6 || o == l + 8); };
            auto atLimit = [&](int l) { return step < 0 ? l < -59 : l + 8 > 59; };
            for (;;) {
                lo += step;
                D = bestOf(lo);
                if (isNew(D, lo)) {
                    if (atLimit(lo))
                        break;
                    continue;
                }
                // The peak has been passed: look two offsets further once more.
                const int before = D;
                const double remembered = score(D).first;
                lo += step;
                bool greaterThanAll = true;
                for (int o = lo; o <= lo + 8; o += 2)
                    if (!(remembered > score(o).first))
                        greaterThanAll = false;
                if (greaterThanAll) {
                    D = before;
                    break;
                }
                const int probe = bestOf(lo);
                if (isNew(probe, lo)) {
                    D = probe;
                    if (atLimit(lo))
                        break;
                    continue;
                }
                D = before;
                break;
            }
        }
        double M = score(D).first;
        int V = score(D).second;

        // One column either side.
        b = D;
        if (score(D + 1).first > M) {
            b = D + 1;
            M = score(D + 1).first;
        } else if (score(D - 1).first > M) {
            b = D - 1;
            M = score(D - 1).first;
        }

        bool decided = false;
        if (M < 0.5) {
            qDebug("陷入局部最大 maxncc = %f maxindy = %d,posx = %d\r\n", M, V, b);
            int vStart = 0;
            if (H - ye <= 5) {
                vStart = ye - 16;
                if (vStart % 2 != 0)
                    vStart += 1;
                vStart = std::max(0, vStart);
            }
            int vEnd = ye + 8 < H - 5 ? ye + 8 : H - 6;
            if (vEnd % 2 != 0)
                vEnd -= 1;
            int h2 = 0;
            double M2 = 0;
            const int V2 = nccSearch2D(vStart, vEnd, -40, 40, h2, M2);
            if (M2 > M) {
                M = M2;
                b = h2;
                V = V2;
            } else {
                t = even(ye);
                b = 0;
                decided = true;
                m_bLastMatchFailed = true;
            }
        }
        if (!decided) {
            if (M < 0.5) {
                t = even(ye);
                b = 0;
                m_bLastMatchFailed = true;
            } else if (V == H - 8 && (V > ye + 7 || H - ye <= 7)) {
                t = even(ye);
                b = 0;
            } else if (V != 0) {
                t = V;
            } else if (M < 0.98) {
                t = ye / 2;
                if (t % 2 != 0)
                    t += 1;
            } else {
                t = even(ye);
            }
        }
    }

    // A strip expected wholly beyond the one before (a recorder's gap of a few millimetres) has no overlap to
    // find: placed by the depth file, it is no sign of a ring set up wrong.
    if (ye > H - 2)
        m_bLastMatchFailed = false;
    applySideShift(b);
    return t;
}

void ImageSplit::applySideShift(int b)
{
    // Add the measured offset to the accumulated turn, which decays towards zero while the measured
    // offsets stay within one degree; a large turn with no offset on two frames in a row is dropped.
    const int C = m_nWidth - 6;
    int e = m_nShiftAcc;
    if (e != 0 && b == 0 && m_nLastShift == 0 && std::abs(e) >= m_nPixelsPer10Degrees) {
        m_nShiftAcc = 0;
        m_nLastShift = 0;
        return;
    }
    if (e != 0 && std::abs(b) <= m_nPixelsPerDegree) {
        const int step = std::max(1, std::abs(e) / 20);
        e += e > 0 ? -step : step;
    }
    m_nLastShift = b;
    const int d = C > 0 ? (b + e) % C : 0;
    m_nShiftAcc = d;
    if (d != 0)
        rotateStrip(d);
}
