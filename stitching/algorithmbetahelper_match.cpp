// The test-bench engine's overlap search, drift correction and row appending.
#include "stitching/algorithmbetahelper.h"

#include "stitching/striptools.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{

constexpr int kWindowColumns = 1000;
constexpr int kFillerChunkRows = 256;

// Rounds a positive odd count down to even: 7 gives 6, while zero and negative values pass
// unchanged.
inline int even(int x)
{
    return (x > 0 && x % 2 != 0) ? x - 1 : x;
}
// Halves, then rounds a positive odd quotient up to even: 20 gives 10, but 14 gives 7 and so 8.
inline int half(int x)
{
    const int q = x / 2;
    return (q > 0 && q % 2 != 0) ? q + 1 : q;
}

} // namespace

// Tries the row shifts 0 to c - 1 at one fixed column offset dx. Because best starts at 0.0, a
// shift that cannot be scored or correlates negatively does not win; with no winner the result is
// shift 0 with score 0. On ties the smallest shift stays.
int AlgorithmBetaHelper::nccAtOffset(int e, int dx, double &best)
{
    // C leaves out the six trailer samples that end each row, and x0 centres the 1000-column
    // window in the rest.
    const int H = m_nH, C = m_nW - 6, x0 = (m_nW - 1006) / 2;
    const int c = e + 8 < H - 1 ? e + 8 : H - 2;
    best = 0.0;
    int v = 0;
    for (int k = 0; k < c; ++k) {
        const int n = std::min(20, H - 1 - k);
        double s;
        if (StripTools::nccScore(m_prevGray.data(), m_prevIntegral.data(), m_curGray.data(), m_curIntegral.data(), C, H,
                                 k + 1, n, x0, kWindowColumns, dx, s) &&
            s > best) {
            best = s;
            v = k;
        }
    }
    return v;
}

int AlgorithmBetaHelper::nccSearch2D(int vStart, int vEnd, int hFrom, int hTo, int &bestH, double &best)
{
    const int H = m_nH, C = m_nW - 6, x0 = (m_nW - 1006) / 2;
    const int hs = hTo - hFrom + 1;
    bestH = hFrom;
    best = -1.0;
    if (hs <= 0 || H < 1)
        return 0;
    // -1.0 marks a shift that was not scored. The caller keeps vEnd at H - 6 or less, so at least
    // 4 rows are compared.
    std::vector<double> table(size_t(hs) * H, -1.0);
    for (int h = hFrom; h <= hTo; ++h)
        for (int v = std::max(0, vStart); v <= vEnd && v < H; ++v) {
            double s;
            if (StripTools::nccScore(m_prevGray.data(), m_prevIntegral.data(), m_curGray.data(), m_curIntegral.data(),
                                     C, H, v + 1, std::min(10, H - 2 - v), x0, kWindowColumns, h, s))
                table[size_t(h - hFrom) * H + v] = s;
        }
    int bestV = 0;
    best = table[0];
    // Only even shifts compete. The strict comparison gives ties to the lowest h, then the lowest
    // v.
    for (int h = hFrom; h <= hTo; ++h)
        for (int v = 0; v <= 2 * ((H - 3) / 2); v += 2)
            if (table[size_t(h - hFrom) * H + v] > best) {
                best = table[size_t(h - hFrom) * H + v];
                bestV = v;
                bestH = h;
            }
    return bestV;
}

// Rotates the pixels of each strip row left by pos columns, wrapping around and leaving the
// trailer in place. The remainder of a negative pos is brought into 0..C-1: with C = 1000, -3
// becomes 997, which equals a shift of 3 to the right.
void AlgorithmBetaHelper::modify1(int pos)
{
    qDebug("modify1: 拼接图像进行水平偏移校正 pos ... %d", pos);
    const int C = m_nW - 6;
    int d = pos % C;
    if (d < 0)
        d += C;
    if (d == 0 || m_strip.empty())
        return;
    for (int i = 0; i < m_nH; ++i) {
        quint16 *row = &m_strip[size_t(i) * m_nW];
        std::rotate(row, row + d, row + C);
    }
}

// Adds this strip's offset b to the running total m_nAcc and rotates m_strip by that total, so
// offsets measured between neighbours add up along the image. Before b is added, the total is
// cleared after two zero offsets in a row if it has reached m_nA20, or else pulled towards zero
// when b is small.
void AlgorithmBetaHelper::correctDrift(int b)
{
    if (m_nAcc != 0) {
        if (b == 0 && m_nLastB == 0 && std::abs(m_nAcc) >= m_nA20) {
            qDebug("当前累积误差太大，清零处理 ... %d", m_nAcc);
            m_nAcc = 0;
        } else if (std::abs(b) <= m_nA1) {
            qDebug("pre 满足可修正条件，修正算法介入 ... %d", m_nAcc);
            // A twentieth of the total, but at least 1 so that small totals also reach zero: 50
            // becomes 48, -7 becomes -6.
            const int step = std::max(1, std::abs(m_nAcc) / 20);
            m_nAcc += m_nAcc > 0 ? -step : step;
            qDebug("post 满足可修正条件，修正算法介入 ... %d", m_nAcc);
        }
    }
    qDebug("当前水平偏移量 ... %d", b);
    m_nLastB = b;
    m_nAcc = (m_nAcc + b) % (m_nW - 6);
    if (m_nAcc != 0)
        modify1(m_nAcc);
}

// Turns the estimated row advance e into the number of new rows, using the image match where it is
// good enough. Each return path calls correctDrift() exactly once, since even a strip without a
// usable match must be rotated by the accumulated offset.
int AlgorithmBetaHelper::matchSplitImage(int e)
{
    const int H = m_nH;
    qDebug("非重叠区域大小为 ye, end ... %d, %d\r\n", e, H - e);
    int t = 0, b = 0;
    // More than 8 rows of gap leave nothing to correlate, so the estimate decides. Beyond 2.8
    // strip heights it is cut to 80%: with H = 100, e = 300 gives 240.
    if (H - e < -8) {
        if (e > 2.8 * H)
            e = int(e * 0.8);
        correctDrift(0);
        return even(e);
    }
    // Neighbouring windows share offsets, so each score is computed once. References into a
    // std::map stay valid when entries are added, which lets two probe() results be compared in
    // one expression.
    std::map<int, std::pair<double, int>> cache;
    auto probe = [&](int dx) -> const std::pair<double, int> & {
        auto it = cache.find(dx);
        if (it == cache.end()) {
            double s;
            const int v = nccAtOffset(e, dx, s);
            it = cache.emplace(dx, std::make_pair(s, v)).first;
        }
        return it->second;
    };
    // Index (0..4) of the best of the five offsets from `first`, the first one on ties.
    auto bestIndex = [&](int first) {
        int k = 0;
        for (int i = 1; i < 5; ++i)
            if (probe(first + 2 * i).first > probe(first + 2 * k).first)
                k = i;
        return k;
    };
    // The first window covers -4, -2, 0, 2 and 4; index 2 is no offset, and either side starts a
    // walk in that direction.
    int k = bestIndex(-4);
    qDebug("maxindx ... %d", k);
    double M = 0;
    int V = 0;
    if (k == 2) {
        qDebug("图像没有 X轴偏移");
        b = 0;
        M = probe(0).first;
        V = probe(0).second;
    } else if (k >= 3) {
        qDebug("图像向 X轴正方向偏移了");
        // c is the centre of a five-offset window. A best at its right edge moves the window on by
        // 4: from 0..8 with the best at 8 to 4..12. The last centre is 56, so b ends at 60 at
        // most.
        int c = 4;
        for (;;) {
            if (c > 59)
                break;
            k = bestIndex(c - 4);
            b = c - 4 + 2 * k;
            M = probe(b).first;
            V = probe(b).second;
            if (k >= 3) {
                c += 4;
                continue;
            }
            // The peak lies inside the window, but a better one may follow: the next window, c to
            // c + 8, is checked, and c jumps by 8 only if its best is near the far edge.
            const int ahead = bestIndex(c);
            if (M > probe(c + 2 * ahead).first)
                break;
            if (ahead >= 3) {
                c += 8;
                continue;
            }
            break;
        }
    } else {
        qDebug("图像向 X轴负方向偏移了");
        // Mirror image of the walk above, with the limit tested before each move; the last centre
        // is -56.
        int c = -4;
        for (;;) {
            k = bestIndex(c - 4);
            b = c - 4 + 2 * k;
            M = probe(b).first;
            V = probe(b).second;
            if (k <= 1) {
                if (c - 4 < -59)
                    break;
                c -= 4;
                continue;
            }
            const int ahead = bestIndex(c - 8);
            if (M > probe(c - 8 + 2 * ahead).first)
                break;
            if (ahead <= 1 && c - 8 >= -59) {
                c -= 8;
                continue;
            }
            break;
        }
    }
    // b, M and V come from the last window step (the look-ahead never changes them); refine by one column.
    if (probe(b + 1).first > M) {
        b += 1;
        M = probe(b).first;
        qDebug("单精度修正 +++");
    } else if (probe(b - 1).first > M) {
        b -= 1;
        M = probe(b).first;
        qDebug("单精度修正 ---");
    }

    if (M < 0.5) {
        qDebug("陷入局部最大 maxncc = %f maxindy = %d,posx = %d", M, V, b);
        int vEnd = even(e + 8 < H - 5 ? e + 8 : H - 6);
        int vStart = 0;
        // With at most 5 rows of expected overlap, the search starts about 16 rows before the
        // estimate, rounded up to even: e = 101 gives 86.
        if (H - e <= 5) {
            const int s = (e - 16) % 2 != 0 ? e - 15 : e - 16;
            if (s >= 0)
                vStart = s;
        }
        int b2 = 0;
        double m2 = 0;
        const int v2 = nccSearch2D(vStart, vEnd, -40, 40, b2, m2);
        if (m2 > M) {
            b = b2, V = v2, M = m2;
        } else {
            qDebug("当前垂直偏移为 maxncc, maxindy ... %f, %d", M, V);
            correctDrift(0);
            return even(e);
        }
    }
    qDebug("当前垂直偏移为 maxncc, maxindy ... %f, %d", M, V);
    if (M < 0.5) {
        t = even(e), b = 0;
    } else if (V == H - 8 && (V > e + 7 || H - e <= 7)) {
        // A best shift of exactly H - 8 is accepted only if it is at most e + 7 and the estimate
        // leaves more than 7 rows of overlap.
        t = even(e), b = 0;
    } else if (V == 0) {
        qDebug("进入第三种特殊情况 maxncc ... %f\r\n", M);
        // Shift 0 would add no rows. A near-perfect score keeps the full estimate, a weaker one
        // takes half of it.
        t = M >= 0.98 ? even(e) : half(e);
    } else {
        t = V;
    }
    correctDrift(b);
    return t;
}

// Appends t rows to the file, where ov = H - t is the overlap with the rows already stored, or
// minus the gap if negative. m_strip must already be rotated by correctDrift().
bool AlgorithmBetaHelper::writeSplitRows(int t)
{
    const int H = m_nH, W = m_nW, C = W - 6;
    if (t < 1 || m_strip.empty()) {
        // Nothing new to add: the file and its header stay as they are.
        qWarning("writeSplitRows: 行数无效, 不写入 ... %d", t);
        return false;
    }
    // Taken before updateHeader() changes the count, because all file offsets below build on the
    // old end.
    const qint64 I = m_header.rows;
    const int ov = H - t;
    const size_t rowBytes = size_t(W) * 2;
    auto rowOffset = [&](qint64 row) { return 512 + row * qint64(W) * 2; };
    auto updateHeader = [&]() {
        const qint64 rows = I + t;
        m_header.rows = qint32(rows);
        m_header.data_size = qint32(rows * W * 2);
        m_header.file_length = qint32(512 + rows * W * 2);
        m_header.total_pulses = m_nLastCount;
    };
    bool ok = true;
    if (ov > 0) {
        // The last ov stored rows are merged into a copy and overwritten together with the new
        // ones. With 1000 rows, H = 100 and t = 40, rows 940 to 1039 are written and the count
        // becomes 1040.
        std::memcpy(m_copy.data(), m_strip.data(), rowBytes * H);
        std::vector<quint16> old(size_t(ov) * W, 0);
        readQsiFile(old.data(), qint64(ov) * W * 2, rowOffset(I - ov));
        StripTools::seamMerge(old.data(), ov, W, m_curGray.data(), C, m_copy.data(), 0);
        updateHeader();
        ok = writeQsiFile(m_copy.data(), qint64(H) * W * 2, rowOffset(I - ov));
        emitSplitImage(m_copy.data(), int(I - ov), H, false, false);
    } else {
        const int g = -ov;
        // Black filler is used for gaps of 4 strip heights or more, and for gaps of at least one
        // height when the file holds no more than t rows, too few to be sure of material to
        // mirror.
        const bool black = g != 0 && !(g < H) && !(g < 4 * H && I > t);
        std::vector<quint16> block;
        if (!black) {
            block.assign(size_t(t) * W, 0);
            std::memcpy(&block[size_t(g) * W], m_strip.data(), rowBytes * H);
        }
        if (ov == 0) {
            qDebug("这又是一种特殊情况了!\r\n\r\n\r\n");
        } else if (g < H) {
            qDebug("脱节距离小于带高 end ... %d\r\n", ov);
            // The gap is filled with the strip's first g rows mirrored, so the row next to the
            // strip equals its first row; the merge then blends in the last g stored rows.
            for (int k = 0; k < g; ++k)
                std::memcpy(&block[size_t(g - 1 - k) * W], &m_strip[size_t(k) * W], rowBytes);
            std::vector<quint16> old(size_t(g) * W, 0);
            readQsiFile(old.data(), qint64(g) * W * 2, rowOffset(I - g));
            StripTools::seamMerge(old.data(), g, W, m_curGray.data(), C, block.data(), 0);
        } else if (!black) {
            qDebug("脱节距离小于4倍带高\r\n");
            // The mirrored strip fills the H rows before it, and the remaining m rows mirror the
            // end of the file. With H = 100 and g = 150, m is 50.
            for (int k = 0; k < H; ++k)
                std::memcpy(&block[size_t(g - 1 - k) * W], &m_strip[size_t(k) * W], rowBytes);
            const int m = g - H;
            std::vector<quint16> old(size_t(m) * W, 0);
            readQsiFile(old.data(), qint64(m) * W * 2, rowOffset(I - m));
            for (int i = 0; i < m; ++i)
                std::memcpy(&block[size_t(i) * W], &old[size_t(m - 1 - i) * W], rowBytes);
        }
        updateHeader();
        if (!black) {
            ok = writeQsiFile(block.data(), qint64(t) * W * 2, rowOffset(I));
            qDebug("脱节情况 start, end ... %d, %d", int(I - ov), ov);
            emitSplitImage(block.data(), int(I), t, false, ov != 0);
        } else {
            // A long gap: black rows with the strip's first trailer, written in bounded pieces.
            std::vector<quint16> chunk(size_t(kFillerChunkRows) * W, 0);
            for (int r = 0; r < kFillerChunkRows; ++r)
                std::memcpy(&chunk[size_t(r) * W + C], &m_strip[size_t(C)], 12);
            // A gap of 600 rows goes out as 256, 256 and 88; a failed write ends the loop and
            // skips the strip.
            for (qint64 done = 0; done < g && ok;) {
                const qint64 n = std::min<qint64>(kFillerChunkRows, g - done);
                ok = writeQsiFile(chunk.data(), n * W * 2, rowOffset(I + done));
                done += n;
            }
            ok = ok && writeQsiFile(m_strip.data(), qint64(H) * W * 2, rowOffset(I + g));
            qDebug("脱节情况 start, end ... %d, %d", int(I - ov), ov);
            // The preview starts at the top of the gap and is limited to the display height, so a
            // huge gap does not need a huge image.
            const int shown = std::max(1, std::min(t, m_nDisplayHeight));
            std::vector<quint16> view(size_t(shown) * W, 0);
            for (int r = 0; r < shown; ++r) {
                if (r >= g)
                    std::memcpy(&view[size_t(r) * W], &m_strip[size_t(r - g) * W], rowBytes);
                else
                    std::memcpy(&view[size_t(r) * W + C], &m_strip[size_t(C)], 12);
            }
            emitSplitImage(view.data(), int(I), std::min(t, shown), false, true);
        }
    }
    m_qsiFile.flush();
    return ok;
}
