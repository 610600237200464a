#pragma once

#include <QtGlobal>

#include <vector>

// Strip operations shared by the live stitching engine and the offline test bench: window correlation
// with means from integral tables, integral tables, and the minimum-difference seam through an overlap.
// Gray strips and integral tables are row-major with one entry per pixel column.
class StripTools
{
public:
    // Normalised cross-correlation of the previous strip's rows pr0 .. pr0+n-1 and the current strip's
    // rows 1 .. n over N columns from x0 (previous) and x0 + h (current). False when the window leaves
    // the strip or has no contrast (0/0), so that it can never win.
    static bool nccScore(const uchar *prevGray, const int *prevIntegral, const uchar *curGray, const int *curIntegral,
                         int columns, int rows, int pr0, int n, int x0, int N, int h, double &ncc);
    // The same with each row's sum of squares over its window given (prevSquares[r]: previous strip's row r
    // over x0 .. x0+N-1, curSquares[r]: current strip's row r over x0+h ..), as rowSquares gives them: the
    // searches score many windows over the same rows and need only the cross products anew.
    static bool nccScore(const uchar *prevGray, const int *prevIntegral, const uchar *curGray, const int *curIntegral,
                         int columns, int rows, int pr0, int n, int x0, int N, int h, const int *prevSquares,
                         const int *curSquares, double &ncc);
    // Sum of squares of every row's columns x0 .. x0+N-1 into squares[0 .. rows-1].
    static void rowSquares(const uchar *gray, int columns, int rows, int x0, int N, int *squares);
    // I(c, r) = sum of gray over columns <= c and rows <= r.
    static void buildIntegral(const uchar *gray, int columns, int rows, std::vector<int> &table);
    // Gray of an RGB565 pixel: trunc(0.30 R + 0.59 G + 0.11 B) of its channels expanded to 8 bits.
    static int grayOf565(quint16 p);
    // One step of a seam over count rows of one column's costs, from row `row`.
    static int pickSeamStep(const int *costs, int row, int count, int &cost);
    // Finds the cheapest seam through `count` old rows (rowWidth words each) against the gray rows
    // 0 .. count-1 of the new strip (`columns` pixels wide) and copies, in every column, the old pixels of
    // rows 0 .. seam into block rows blockFirstRow + 0 .. seam. Trailers are not touched.
    static void seamMerge(const quint16 *oldRows, int count, int rowWidth, const uchar *curGray, int columns,
                          quint16 *block, int blockFirstRow);
};
