/*
 * Builds rows with known pixel values and a header to match, and feeds both to the unrolled view.
 * setUp gives the widget its size and header first and then calls load, which cuts the rows into
 * sections and hands over the pixel range before the section data. The class keeps no state
 * besides the fixed widget size.
 */
#include "support/planarviewfixture.h"

#include "imageview/imageplanarhelperwidget.h"
#include "datafiles/displaysections.h"

#include <QVector2D>

const QSize PlanarViewFixture::kWidgetSize(551, 466);

QList<QSharedPointer<ImageRowInfo>> PlanarViewFixture::makeRows(int count, int pixels, double top, double step,
                                                                float inclination, float azimuth)
{
    QList<QSharedPointer<ImageRowInfo>> rows;
    for (int k = 0; k < count; ++k) {
        auto row = QSharedPointer<ImageRowInfo>::create(quint16(pixels));
        for (int c = 0; c < pixels; ++c)
            row->pPixels[c] = pixelValue(k, c);
        row->fDepth = float(top + k * step);
        row->fInclination = inclination;
        row->fRoll = 0.0f;
        row->fAzimuth = azimuth;
        rows.append(row);
    }
    return rows;
}

QSharedPointer<FileHeader> PlanarViewFixture::makeHeader(float sectionLength, int holeDiameter)
{
    auto header = QSharedPointer<FileHeader>::create();
    header->lynxHeader.section_length = sectionLength;
    header->lynxHeader.section_step = 0.25f;
    header->headerExt.nHoleDiameter = holeDiameter;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i) {
        header->headerExt.fSegDepth[i] = -100.0f;
        header->headerExt.fSegDiameter[i] = -100.0f;
    }
    return header;
}

void PlanarViewFixture::load(ImagePlanarHelperWidget &view, const QList<QSharedPointer<ImageRowInfo>> &rows,
                             int startPixel, int rowsPerSection)
{
    QVector<QVector2D> depths;
    QVector<QPoint> ranges;
    // Neighbouring sections share their boundary row: 101 rows in steps of 25 give 0-25, 25-50,
    // 50-75 and 75-100. The test on first + 1 stops at 100, which would otherwise add a section
    // without an interval; fewer than two rows give no sections.
    for (int first = 0; first + 1 < rows.size(); first += rowsPerSection) {
        const int last = qMin(first + rowsPerSection, rows.size() - 1);
        depths.append(QVector2D(rows.at(first)->fDepth, rows.at(last)->fDepth));
        ranges.append(QPoint(first, last));
    }
    // The end pixel is inclusive: 101 rows from 1000 give 1000 to 1100.
    view.setPixelRange(startPixel, startPixel + rows.size() - 1);
    view.setSectionData(rows, DisplaySections::makeImages(rows, ranges), depths, ranges);
}

void PlanarViewFixture::setUp(ImagePlanarHelperWidget &view, const QSharedPointer<FileHeader> &header)
{
    // Must be set before show(), or the window would appear on screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(kWidgetSize);
    view.show();
    view.setShareData(header);
    view.updateHoleDiameter();
    load(view, makeRows());
}
