#pragma once

#include <QList>
#include <QSharedPointer>
#include <QSize>

#include "datafiles/fileheader.h"
#include "datafiles/imagerowinfo.h"

class ImagePlanarHelperWidget;

// A display section for the unrolled view whose geometry makes columns, rows, depths and azimuths exact.
// Standard layout: 101 rows of 361 pixels (column c is azimuth c degrees), row k at depth 10.00 + k/100 m,
// cut into four sections of 25 intervals (10.00-10.25-10.50-10.75-11.00 m). In a widget of kWidgetSize with
// the columns hidden the draw rectangle is (90, 30)-(450, 445): 361 x 416 pixels, so each section is
// 104 lines high and one image row takes 4 lines.
class PlanarViewFixture
{
public:
    static constexpr int kPixels = 361;
    static constexpr int kRows = 101;
    static constexpr int kRowsPerSection = 25;
    static constexpr int kStartPixel = 1000;
    static const QSize kWidgetSize;

    // Pixel c of row k holds (7k + c) & 0xFFFF.
    static quint16 pixelValue(int k, int c) { return quint16((7 * k + c) & 0xFFFF); }
    // Rows k = 0..count-1 at depth top + k * step (m); inclination and azimuth as given.
    static QList<QSharedPointer<ImageRowInfo>> makeRows(int count = kRows, int pixels = kPixels, double top = 10.0,
                                                        double step = 0.01, float inclination = 0.0f,
                                                        float azimuth = 0.0f);
    // A zero-filled record with a display section length and a nominal hole diameter (mm).
    static QSharedPointer<FileHeader> makeHeader(float sectionLength = 1.0f, int holeDiameter = 76);
    // Hands the rows to the view as the page does: pixel range, then sections of rowsPerSection intervals
    // with row ranges relative to the first row. The view must already have its size.
    static void load(ImagePlanarHelperWidget &view, const QList<QSharedPointer<ImageRowInfo>> &rows,
                     int startPixel = kStartPixel, int rowsPerSection = kRowsPerSection);
    // The standard view: sized, header set, rows loaded, shown without appearing on screen.
    static void setUp(ImagePlanarHelperWidget &view, const QSharedPointer<FileHeader> &header = makeHeader());
};
