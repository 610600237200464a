/*
 * Compares two gray strips and joins them where they overlap. Matching takes the window sums from
 * buildIntegral's tables and, if given, the row sums from rowSquares, so that nccScore has little
 * left to add up for each tried offset. Joining turns the old RGB565 rows to gray, walks one seam
 * from each start row with pickSeamStep and copies the old pixels down to the cheapest seam. The
 * functions keep no state between calls; the caller owns the buffers.
 */
#include "stitching/striptools.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// Sum of p[k] * c[k] over k < N, exactly. Two bytes are multiplied and added pairwise in 32 bits
// (pmaddwd) with two running sums, so that the loop is not held up by one chain of additions.
inline int crossProduct(const uchar *p, const uchar *c, int N)
{
    // The int result holds for N up to 33025, as each product is at most 255 * 255 = 65025.
    int k = 0, sum = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero, acc1 = zero;
    for (; k + 16 <= N; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + k));
        // The bytes are widened with zeros because pmaddwd multiplies signed 16-bit words; 255
        // stays positive that way.
        acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
        acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
    }
    alignas(16) int lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi32(acc0, acc1));
    sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    // Takes the bytes left over from the blocks of 16, or the whole row without SSE2. For N = 37
    // two blocks cover 32 bytes and 5 remain.
    for (; k < N; ++k)
        sum += int(p[k]) * int(c[k]);
    return sum;
}

inline long long rectSum(const int *I, int C, int r0, int r1, int c0, int c1)
{
    // Both ends of the rectangle are inclusive, so the row above and the column to the left are
    // subtracted; at the strip's edge these have index -1 and count as 0.
    auto at = [&](int r, int c) -> long long { return (r < 0 || c < 0) ? 0 : I[size_t(r) * C + c]; };
    return at(r1, c1) - at(r0 - 1, c1) - at(r1, c0 - 1) + at(r0 - 1, c0 - 1);
}

} // namespace

bool StripTools::nccScore(const uchar *prevGray, const int *prevIntegral, const uchar *curGray, const int *curIntegral,
                          int columns, int rows, int pr0, int n, int x0, int N, int h, double &ncc)
{
    return nccScore(prevGray, prevIntegral, curGray, curIntegral, columns, rows, pr0, n, x0, N, h, nullptr, nullptr,
                    ncc);
}

bool StripTools::nccScore(const uchar *prevGray, const int *prevIntegral, const uchar *curGray, const int *curIntegral,
                          int columns, int rows, int pr0, int n, int x0, int N, int h, const int *prevSquares,
                          const int *curSquares, double &ncc)
{
    const int C = columns;
    // The current window starts at row 1, so n can be at most rows - 1. On a false return ncc is
    // left unassigned.
    if (n <= 0 || pr0 < 0 || pr0 + n > rows || 1 + n > rows)
        return false;
    // h may be negative, so the shifted window is checked at both of its ends.
    const int cc0 = x0 + h;
    if (x0 < 0 || x0 + N > C || cc0 < 0 || cc0 + N > C || N <= 0)
        return false;
    // Window sums (the means) come from the integral tables; the products are summed in integers, so a
    // window without contrast gives exactly 0 and never wins.
    const long long count = (long long)N * n;
    const long long sumP = rectSum(prevIntegral, C, pr0, pr0 + n - 1, x0, x0 + N - 1);
    const long long sumC = rectSum(curIntegral, C, 1, n, cc0, cc0 + N - 1);
    long long spc = 0, spp = 0, scc = 0;
    // The given squares must belong to the same x0, N and h as this call; nothing here can detect
    // a mismatch.
    if (prevSquares && curSquares) {
        for (int r = 0; r < n; ++r) {
            const uchar *p = prevGray + size_t(pr0 + r) * C + x0;
            const uchar *c = curGray + size_t(1 + r) * C + cc0;
            spc += crossProduct(p, c, N), spp += prevSquares[pr0 + r], scc += curSquares[1 + r];
        }
    } else {
        for (int r = 0; r < n; ++r) {
            const uchar *p = prevGray + size_t(pr0 + r) * C + x0;
            const uchar *c = curGray + size_t(1 + r) * C + cc0;
            int rpc = 0, rpp = 0, rcc = 0;
            for (int k = 0; k < N; ++k) {
                const int pv = p[k], cv = c[k];
                rpc += pv * cv;
                rpp += pv * pv;
                rcc += cv * cv;
            }
            spc += rpc, spp += rpp, scc += rcc;
        }
    }
    // n * N times the centred sums.
    const double cov = double(count * spc - sumP * sumC);
    const double varP = double(count * spp - sumP * sumP);
    const double varC = double(count * scc - sumC * sumC);
    if (varP <= 0 || varC <= 0)
        return false;
    ncc = cov / std::sqrt(varP * varC);
    return true;
}

void StripTools::rowSquares(const uchar *gray, int columns, int rows, int x0, int N, int *squares)
{
    // The columns are not checked here: x0 and x0 + N must lie within the row. For the current
    // strip the caller passes the shifted start x0 + h.
    for (int r = 0; r < rows; ++r) {
        const uchar *p = gray + size_t(r) * columns + x0;
        squares[r] = crossProduct(p, p, N);
    }
}

void StripTools::buildIntegral(const uchar *gray, int columns, int rows, std::vector<int> &table)
{
    const int C = columns;
    table.assign(size_t(C) * size_t(rows), 0);
    for (int r = 0; r < rows; ++r) {
        int rowSum = 0;
        for (int c = 0; c < C; ++c) {
            rowSum += gray[size_t(r) * C + c];
            // The running sum of this row is added to the finished entry above it, so rows must be
            // filled from the top. An int entry holds for up to 8421504 pixels, even if all are
            // 255.
            table[size_t(r) * C + c] = rowSum + (r > 0 ? table[size_t(r - 1) * C + c] : 0);
        }
    }
}

int StripTools::grayOf565(quint16 p)
{
    // The low bits stay zero, so white gives 248, 252, 248 and a gray of 250, not 255.
    const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
    return int(0.30 * r + 0.59 * g + 0.11 * b);
}

// Moves by at most one row, to the cheapest of the neighbours, and returns that row with its cost.
// An inner row that ties with the one above gives way to it: costs {3, 3, 5} from row 1 pick row
// 0. At row 0 a tie goes to row 1.
int StripTools::pickSeamStep(const int *costs, int row, int count, int &cost)
{
    int pick;
    if (count == 1)
        pick = 0;
    else if (row <= 0)
        pick = costs[0] < costs[1] ? 0 : 1;
    else if (row >= count - 1)
        pick = costs[row] < costs[row - 1] ? row : row - 1;
    else if (costs[row + 1] < costs[row] && costs[row + 1] < costs[row - 1])
        pick = row + 1;
    else if (costs[row] < costs[row - 1])
        pick = row;
    else
        pick = row - 1;
    cost = costs[pick];
    return pick;
}

void StripTools::seamMerge(const quint16 *oldRows, int count, int rowWidth, const uchar *curGray, int columns,
                           quint16 *block, int blockFirstRow)
{
    if (count < 1 || columns < 1)
        return;
    const int C = columns, W = rowWidth;
    // Costs column by column, so that one column's rows lie together for the seam step.
    std::vector<int> costs(size_t(C) * count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < C; ++c) {
            const int d = grayOf565(oldRows[size_t(r) * W + c]) - int(curGray[size_t(r) * C + c]);
            costs[size_t(c) * count + r] = d * d;
        }
    // One candidate per start row; the cheapest total (the first of equals) wins.
    std::vector<int> seam(size_t(C) * count);
    unsigned long long bestTotal = 0;
    int bestK = -1;
    // Each walk is greedy: it sees only the next column's costs around its current row, so the
    // result is the best of count walks, not of all possible paths.
    for (int k = 0; k < count; ++k) {
        int p = k;
        unsigned long long total = 0;
        seam[size_t(k) * C] = k;
        for (int c = 1; c < C; ++c) {
            int cost;
            p = pickSeamStep(&costs[size_t(c) * count], p, count, cost);
            total += unsigned(cost);
            seam[size_t(k) * C + c] = p;
        }
        if (bestK < 0 || total < bestTotal) {
            bestTotal = total;
            bestK = k;
        }
    }
    const int *chosen = &seam[size_t(bestK) * C];
    // The seam row itself is still old. With a seam at row 2 and blockFirstRow 5, block rows 5 to
    // 7 are overwritten and the rows below keep what the block already held.
    for (int c = 0; c < C; ++c)
        for (int r = 0; r <= chosen[c]; ++r)
            block[size_t(blockFirstRow + r) * W + c] = oldRows[size_t(r) * W + c];
}
