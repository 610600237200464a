#pragma once

#include <QtGlobal>

#include <vector>

// Many RGB565 rows made into one, as a long stretch of wall is shown in fewer lines than it has rows: each pixel
// is the mean of its column's pixels pulled halfway towards the darkest of them. The mean alone leaves a uniform
// wall uniform but washes a fracture thinner than a line out of the picture; the darkest pixel alone keeps it but
// turns any texture black. Halfway keeps a thin dark feature at half its contrast at any section length, and a
// wall that is even over the rows stays as it is. The unrolled view reduces its lines with it, and a long display
// window is reduced with it as it is read, so both look the same.
class RowReducer
{
public:
    // Starts a new row of `width` pixels.
    void reset(int width);
    // Adds a row; pixels past `width` are ignored, a shorter row adds to its own columns only.
    void add(const quint16 *pixels, int count);
    int rowCount() const { return m_count; }
    // The reduced row into dst (`width` pixels); a zero row when nothing was added.
    void write(quint16 *dst) const;
    // The darkest pixel of each column into dst. Rows that are themselves reduced rows of equal stretches of wall
    // (m + d) / 2 (mean m, darkest d of each) make one by their darkest: as long as the means of the stretches
    // agree, that is (m + the darkest d) / 2, what reducing all their rows at once gives; halfway once more would
    // pull a thin dark feature back towards the wall.
    void writeDarkest(quint16 *dst) const;

private:
    int m_width = 0;
    int m_count = 0;
    // Per column: the three channel sums, the darkest pixel's luma and the darkest pixel.
    std::vector<quint32> m_scratch;
};
