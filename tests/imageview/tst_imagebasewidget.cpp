#include <QtTest>

#include "datafiles/fileheader.h"
#include "imageview/imagebasewidget.h"

#include <cmath>

namespace
{

// A section image whose every pixel holds its absolute row number, so a composed line tells which source
// row it came from.
QSharedPointer<QImage> numberedImage(int width, int firstRow, int rows)
{
    auto image = QSharedPointer<QImage>::create(width, rows, QImage::Format_RGB16);
    for (int r = 0; r < rows; ++r) {
        auto *line = reinterpret_cast<quint16 *>(image->scanLine(r));
        for (int c = 0; c < width; ++c)
            line[c] = quint16(firstRow + r);
    }
    return image;
}

struct Sections {
    QList<QSharedPointer<QImage>> images;
    QVector<QVector2D> depths;
    QVector<QPoint> rows;
};

// Sections from depth boundaries, each with the given row count; neighbours share their boundary row.
Sections makeSections(const QVector<float> &bounds, const QVector<int> &rowCounts, int width = 8)
{
    Sections s;
    int first = 0;
    for (int i = 0; i + 1 < bounds.size(); ++i) {
        const int n = rowCounts.at(i);
        s.images.append(numberedImage(width, first, n));
        s.depths.append(QVector2D(bounds.at(i), bounds.at(i + 1)));
        s.rows.append(QPoint(first, first + n - 1));
        first += n - 1;
    }
    return s;
}

QSharedPointer<FileHeader> headerWithSection(float length)
{
    auto header = QSharedPointer<FileHeader>::create();
    header->lynxHeader.section_length = length;
    return header;
}

class CountingBase : public ImageBaseWidget
{
public:
    void composeImage() override
    {
        ++calls;
        ImageBaseWidget::composeImage();
    }
    int calls = 0;
};

// A display section of rows one millimetre apart, `length` metres long, cut every twentieth of it as the view
// hub cuts it; every pixel of row k holds pixel(k).
template <typename PixelFn> Sections millimetreRows(double length, PixelFn pixel)
{
    const int count = int(std::lround(length * 1000.0)) + 1;
    const int perSection = (count - 1) / 20;
    Sections s;
    for (int first = 0; first + 1 < count; first += perSection) {
        const int last = qMin(first + perSection, count - 1);
        auto image = QSharedPointer<QImage>::create(8, last - first + 1, QImage::Format_RGB16);
        for (int k = first; k <= last; ++k) {
            auto *line = reinterpret_cast<quint16 *>(image->scanLine(k - first));
            for (int c = 0; c < 8; ++c)
                line[c] = pixel(k);
        }
        s.images.append(image);
        s.depths.append(QVector2D(float(100.0 + first * 0.001), float(100.0 + last * 0.001)));
        s.rows.append(QPoint(first, last));
    }
    return s;
}

int luma(quint16 v)
{
    return (77 * ((v >> 11) << 3) + 150 * (((v >> 5) & 0x3F) << 2) + 29 * ((v & 0x1F) << 3)) >> 8;
}

constexpr quint16 kWall = 0xC618; // light grey
constexpr quint16 kBand = 0x2104; // near black

void addLengths()
{
    QTest::addColumn<double>("length");
    QTest::newRow("1 m") << 1.0;
    QTest::newRow("10 m") << 10.0;
    QTest::newRow("100 m") << 100.0;
    QTest::newRow("400 m") << 400.0;
}

} // namespace

class TestImageBaseWidget : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void roundHalfUp_data();
    void roundHalfUp();
    void drawRectAndMargins();
    void heights_data();
    void heights();
    void naturalModeStacksToDrawHeight_data();
    void naturalModeStacksToDrawHeight();
    void tiledModeFillsDrawHeight();
    void composedPixelsAreNearestSourceRows_data();
    void composedPixelsAreNearestSourceRows();
    void thinBandSurvivesEveryLength_data();
    void thinBandSurvivesEveryLength();
    void fineTextureShowsNoStripes_data();
    void fineTextureShowsNoStripes();
    void zeroDrawHeightKeepsOldImage();
    void zeroSpanComposesNothing();
    void setImageDataComposesThroughVirtualCall();
    void clearDataKeepsRectangles();
    void modeSettersDoNotRecompose();
};

void TestImageBaseWidget::initialState()
{
    ImageBaseWidget base;
    QCOMPARE(base.getViewRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    QCOMPARE(base.getMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(base.getImageMode(), 1);
    QCOMPARE(base.getCylinderMode(), 0);
    QCOMPARE(base.getRockSectionMode(), 1);
    QVERIFY(base.getShareData().isNull());
    QVERIFY(base.getComposeImage().isNull());

    // Before the first resize the draw height is 0: data composes to nothing.
    base.setShareData(headerWithSection(1.0f));
    const Sections s = makeSections({0.0f, 0.5f}, {10});
    base.setImageData(s.images, s.depths, s.rows);
    QVERIFY(base.getDestRects().isEmpty());
    QVERIFY(base.getScales().isEmpty());
    QVERIFY(base.getComposeImage().isNull());
    QCOMPARE(base.getTopDepth(), 0.0f);
    QCOMPARE(base.getBottomDepth(), 0.5f);
}

void TestImageBaseWidget::roundHalfUp_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5 up") << 2.5 << 3;
    QTest::newRow("2.49") << 2.49 << 2;
    QTest::newRow("-0.5 up to 0") << -0.5 << 0;
    QTest::newRow("-1.5 up to -1") << -1.5 << -1;
    QTest::newRow("-0.6 down to -1") << -0.6 << -1;
    QTest::newRow("-2.4") << -2.4 << -2;
    QTest::newRow("inf gives 0") << double(INFINITY) << 0;
    QTest::newRow("nan gives 0") << double(NAN) << 0;
}

void TestImageBaseWidget::roundHalfUp()
{
    QFETCH(double, x);
    QFETCH(int, expected);
    QCOMPARE(ImageBaseWidget::roundHalfUp(x), expected);
}

void TestImageBaseWidget::drawRectAndMargins()
{
    ImageBaseWidget base;
    base.setViewRect(0, 0, 399, 299);
    base.setMargins(90, 30, 100, 20);
    QCOMPARE(base.getDrawRect(), QRect(QPoint(90, 30), QPoint(299, 279)));
    QCOMPARE(base.getMargins(), QMargins(90, 30, 100, 20));
}

// One depth axis of H / D pixels a metre from the draw top: section i starts on the pixel row of its start depth,
// floor(Y + (start - T) * H / D), and ends where the next starts; the image has floor((B - T) * H / D + 0.5) lines;
// the vertical scale is the widget rows one of the section's rows takes, (H / D) * (end - start) / (last - first).
// Worked out by hand.
void TestImageBaseWidget::heights_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("sectionLength");
    QTest::addColumn<QVector<float>>("bounds");
    QTest::addColumn<QVector<int>>("rowCounts");
    QTest::addColumn<int>("drawHeight");
    QTest::addColumn<QVector<int>>("expected");
    QTest::addColumn<QVector<float>>("scales");

    // Natural, D = 1, H = 100: starts at 0, 25, 37.5 -> 37; 43.75 -> 44 lines; rows 2.5, 2.5, 100 * 0.0625 / 3.
    QTest::newRow("natural uneven") << 1 << 1.0f << QVector<float>{0.0f, 0.25f, 0.375f, 0.4375f}
                                    << QVector<int>{11, 6, 4} << 100 << QVector<int>{25, 12, 7}
                                    << QVector<float>{2.5f, 2.5f, float(6.25 / 3)};
    // Tiled, D = 1 (bottom - top), H = 101: starts at 0, 30.3 -> 30, 35.35 -> 35; 101 lines; 1.01 a row.
    QTest::newRow("tiled uneven") << 0 << 1.0f << QVector<float>{2.0f, 2.3f, 2.35f, 3.0f} << QVector<int>{31, 6, 66}
                                  << 101 << QVector<int>{30, 5, 66} << QVector<float>{1.01f, 1.01f, 1.01f};
    // Tiled, D = 0.5, H = 7: the second starts at 3.5 -> 3; 7 lines, never more than the draw height.
    QTest::newRow("tiled halves") << 2 << 0.0f << QVector<float>{0.0f, 0.25f, 0.5f} << QVector<int>{5, 5} << 7
                                  << QVector<int>{3, 4} << QVector<float>{0.875f, 0.875f};
    // Natural, D = 4, H = 50: 0.0078125 m is a tenth of a line, an empty rectangle; 12.6 -> 13 lines.
    QTest::newRow("zero height") << 1 << 4.0f << QVector<float>{0.0f, 0.0078125f, 1.0078125f} << QVector<int>{2, 10}
                                 << 50 << QVector<int>{0, 13} << QVector<float>{0.09765625f, float(12.5 / 9)};
}

void TestImageBaseWidget::heights()
{
    QFETCH(int, mode);
    QFETCH(float, sectionLength);
    QFETCH(QVector<float>, bounds);
    QFETCH(QVector<int>, rowCounts);
    QFETCH(int, drawHeight);
    QFETCH(QVector<int>, expected);
    QFETCH(QVector<float>, scales);

    ImageBaseWidget base;
    base.setImageMode(mode);
    base.setShareData(headerWithSection(sectionLength));
    base.setMargins(10, 20, 5, 3);
    base.setViewRect(0, 0, 10 + 64 + 5 - 1, 20 + drawHeight + 3 - 1);
    const Sections s = makeSections(bounds, rowCounts);
    base.setImageData(s.images, s.depths, s.rows);

    const QVector<QRect> rects = base.getDestRects();
    QCOMPARE(rects.size(), expected.size());
    QCOMPARE(base.getScales().size(), expected.size());
    int y = 20;
    int total = 0;
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(rects.at(i).left(), 10);
        QCOMPARE(rects.at(i).right(), 10 + 64 - 1);
        QCOMPARE(rects.at(i).top(), y);
        QCOMPARE(rects.at(i).bottom(), y + expected.at(i) - 1);
        QCOMPARE(base.getScales().at(i).x(), 64.0f / 8.0f);
        QCOMPARE(base.getScales().at(i).y(), scales.at(i));
        y += expected.at(i);
        total += expected.at(i);
    }
    QVERIFY(base.getComposeImage());
    QCOMPARE(base.getComposeImage()->width(), 8);
    QCOMPARE(base.getComposeImage()->height(), total);
    QCOMPARE(base.getComposeImage()->format(), QImage::Format_RGB16);
}

void TestImageBaseWidget::naturalModeStacksToDrawHeight_data()
{
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("drawHeight");
    QTest::addColumn<int>("expectedLines");
    // 20 sections of 0.05 m in a 1 m section length: 950 / 20 = 47.5 -> 48 each (floats a hair off).
    QTest::newRow("full") << 20 << 950 << -1;
    // Five sections loaded at the end of a file: a quarter of the draw height.
    QTest::newRow("end of file") << 5 << 800 << 200;
}

void TestImageBaseWidget::naturalModeStacksToDrawHeight()
{
    QFETCH(int, sections);
    QFETCH(int, drawHeight);
    QFETCH(int, expectedLines);

    QVector<float> bounds;
    QVector<int> counts;
    for (int i = 0; i <= sections; ++i)
        bounds.append(10.0f + 0.05f * i);
    for (int i = 0; i < sections; ++i)
        counts.append(51);
    ImageBaseWidget base;
    base.setShareData(headerWithSection(1.0f));
    base.setViewRect(0, 0, 99, drawHeight - 1);
    const Sections s = makeSections(bounds, counts);
    base.setImageData(s.images, s.depths, s.rows);
    QCOMPARE(base.getDestRects().size(), sections);
    const int lines = base.getComposeImage()->height();
    if (expectedLines >= 0)
        QCOMPARE(lines, expectedLines);
    else
        QVERIFY2(std::abs(lines - drawHeight) <= sections / 2 + 1, qPrintable(QString::number(lines)));
    // Rectangles follow each other without a gap.
    for (int i = 1; i < sections; ++i)
        QCOMPARE(base.getDestRects().at(i).top(), base.getDestRects().at(i - 1).bottom() + 1);
}

void TestImageBaseWidget::tiledModeFillsDrawHeight()
{
    // Irregular sections: the heights sum to the draw height within half a pixel per section.
    const QVector<float> bounds{5.0f, 5.013f, 5.07f, 5.0711f, 5.2f, 5.33f, 5.41f};
    const QVector<int> counts{3, 12, 2, 30, 29, 18};
    for (int H : {97, 300, 951}) {
        ImageBaseWidget base;
        base.setImageMode(0);
        base.setViewRect(0, 0, 49, H - 1);
        const Sections s = makeSections(bounds, counts);
        base.setImageData(s.images, s.depths, s.rows);
        const int lines = base.getComposeImage()->height();
        QVERIFY2(std::abs(lines - H) <= 3, qPrintable(QString("%1 vs %2").arg(lines).arg(H)));
        QCOMPARE(base.getDestRects().last().bottom(), lines - 1);
    }
}

// A line that holds no more than one row shows the row nearest the depth at its middle (lines that hold several
// rows are checked by the band and texture cases below): with n - 1 row intervals a quarter metre,
// row = floor((k + 0.5) * 4 (n - 1) / H + 0.5) for line k of the whole image.
void TestImageBaseWidget::composedPixelsAreNearestSourceRows_data()
{
    QTest::addColumn<int>("rowsPerSection");
    QTest::addColumn<int>("drawHeight");
    QTest::newRow("stretch 5 rows to 40 lines") << 5 << 160;
    QTest::newRow("one to one") << 25 << 100;
}

void TestImageBaseWidget::composedPixelsAreNearestSourceRows()
{
    QFETCH(int, rowsPerSection);
    QFETCH(int, drawHeight);
    ImageBaseWidget base;
    base.setImageMode(0);
    base.setViewRect(0, 0, 31, drawHeight - 1);
    const Sections s = makeSections({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, QVector<int>(4, rowsPerSection), 16);
    base.setImageData(s.images, s.depths, s.rows);
    const QImage image = *base.getComposeImage();
    QCOMPARE(image.height(), drawHeight);
    for (int k = 0; k < drawHeight; ++k) {
        const double centre = (k + 0.5) * 4.0 * (rowsPerSection - 1) / drawHeight;
        const int sourceRow = int(std::floor(centre + 0.5));
        const auto *line = reinterpret_cast<const quint16 *>(image.constScanLine(k));
        QCOMPARE(int(line[0]), sourceRow);
        QCOMPARE(int(line[15]), sourceRow);
    }
}

// A dark band two rows thick in a light wall stays visibly dark on a 400-line view at any section length, and
// the wall away from it keeps its own colour.
void TestImageBaseWidget::thinBandSurvivesEveryLength_data()
{
    addLengths();
}

void TestImageBaseWidget::thinBandSurvivesEveryLength()
{
    QFETCH(double, length);
    const int band = int(std::lround(length * 1000.0 * 0.37));
    ImageBaseWidget base;
    base.setShareData(headerWithSection(float(length)));
    base.setViewRect(0, 0, 15, 399);
    const Sections s = millimetreRows(length, [band](int k) { return k == band || k == band + 1 ? kBand : kWall; });
    base.setImageData(s.images, s.depths, s.rows);
    const QImage image = *base.getComposeImage();
    QCOMPARE(image.height(), 400);
    const int expectedLine = int(0.37 * 400);
    int darkest = 255;
    for (int y = expectedLine - 2; y <= expectedLine + 2; ++y)
        darkest = qMin(darkest, luma(reinterpret_cast<const quint16 *>(image.constScanLine(y))[3]));
    const int wall = luma(kWall);
    QVERIFY2(darkest <= wall - (wall - luma(kBand)) * 4 / 10,
             qPrintable(QString("darkest line %1, wall %2, band %3").arg(darkest).arg(wall).arg(luma(kBand))));
    for (int y : {10, expectedLine - 10, expectedLine + 10, 390})
        QCOMPARE(reinterpret_cast<const quint16 *>(image.constScanLine(y))[3], kWall);
}

// A wall even at the scale of a line but textured finer (three light rows, two darker, over and over) shows as
// an even wall on a long section: no line differs from another by more than one step of a colour channel.
void TestImageBaseWidget::fineTextureShowsNoStripes_data()
{
    // From 2 m on a line holds at least one period of the texture; at 1 m it shows as it is.
    QTest::addColumn<double>("length");
    QTest::newRow("2 m") << 2.0;
    QTest::newRow("10 m") << 10.0;
    QTest::newRow("100 m") << 100.0;
    QTest::newRow("400 m") << 400.0;
}

void TestImageBaseWidget::fineTextureShowsNoStripes()
{
    QFETCH(double, length);
    ImageBaseWidget base;
    base.setShareData(headerWithSection(float(length)));
    base.setViewRect(0, 0, 15, 399);
    const Sections s = millimetreRows(length, [](int k) { return k % 5 < 3 ? kWall : quint16(0x8410); });
    base.setImageData(s.images, s.depths, s.rows);
    const QImage image = *base.getComposeImage();
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int y = 1; y + 1 < image.height(); ++y) {
        const quint16 v = reinterpret_cast<const quint16 *>(image.constScanLine(y))[3];
        const int ch[3] = {v >> 11, (v >> 5) & 0x3F, v & 0x1F};
        for (int j = 0; j < 3; ++j) {
            lo[j] = qMin(lo[j], ch[j]);
            hi[j] = qMax(hi[j], ch[j]);
        }
    }
    for (int j = 0; j < 3; ++j)
        QVERIFY2(hi[j] - lo[j] <= 1, qPrintable(QString("channel %1 runs from %2 to %3").arg(j).arg(lo[j]).arg(hi[j])));
}

void TestImageBaseWidget::zeroDrawHeightKeepsOldImage()
{
    ImageBaseWidget base;
    base.setImageMode(0);
    base.setViewRect(0, 0, 49, 99);
    const Sections s = makeSections({0.0f, 1.0f}, {10});
    base.setImageData(s.images, s.depths, s.rows);
    const QSharedPointer<QImage> old = base.getComposeImage();
    QVERIFY(old);
    base.setMargins(0, 60, 0, 40);
    base.composeImage();
    QVERIFY(base.getDestRects().isEmpty());
    QCOMPARE(base.getComposeImage(), old);
    base.setMargins(0, 70, 0, 40);
    base.composeImage();
    QCOMPARE(base.getComposeImage(), old);
}

void TestImageBaseWidget::zeroSpanComposesNothing()
{
    // Natural mode with a section length of 0 or none at all, and tiled mode with one depth: nothing placed.
    const Sections s = makeSections({3.0f, 3.5f}, {10});
    ImageBaseWidget natural;
    natural.setViewRect(0, 0, 49, 99);
    natural.setShareData(headerWithSection(0.0f));
    natural.setImageData(s.images, s.depths, s.rows);
    QVERIFY(natural.getDestRects().isEmpty());
    QVERIFY(natural.getComposeImage().isNull());

    ImageBaseWidget noRecord;
    noRecord.setViewRect(0, 0, 49, 99);
    noRecord.setImageData(s.images, s.depths, s.rows);
    QVERIFY(noRecord.getDestRects().isEmpty());

    ImageBaseWidget flat;
    flat.setImageMode(0);
    flat.setViewRect(0, 0, 49, 99);
    flat.setImageData(s.images, {QVector2D(3.0f, 3.0f)}, s.rows);
    QVERIFY(flat.getDestRects().isEmpty());

    // A tiny section length against a long section would ask for a huge image: refused.
    ImageBaseWidget tiny;
    tiny.setViewRect(0, 0, 49, 999);
    tiny.setShareData(headerWithSection(1e-6f));
    tiny.setImageData(s.images, s.depths, s.rows);
    QVERIFY(tiny.getComposeImage().isNull());
    QVERIFY(tiny.getDestRects().isEmpty());
}

void TestImageBaseWidget::setImageDataComposesThroughVirtualCall()
{
    CountingBase base;
    base.setViewRect(0, 0, 49, 99);
    base.setImageMode(0);
    const Sections s = makeSections({0.0f, 1.0f}, {10});
    base.setImageData(s.images, s.depths, s.rows);
    QCOMPARE(base.calls, 1);
    QCOMPARE(base.getImageList().size(), 1);
    QCOMPARE(base.getRowRanges().first(), QPoint(0, 9));
}

void TestImageBaseWidget::clearDataKeepsRectangles()
{
    ImageBaseWidget base;
    base.setImageMode(0);
    base.setViewRect(0, 0, 49, 99);
    const Sections s = makeSections({0.0f, 0.5f, 1.0f}, {10, 10});
    base.setImageData(s.images, s.depths, s.rows);
    base.clearData();
    QVERIFY(base.getComposeImage().isNull());
    QVERIFY(base.getImageList().isEmpty());
    QVERIFY(base.getDepthRanges().isEmpty());
    QVERIFY(base.getRowRanges().isEmpty());
    QCOMPARE(base.getDestRects().size(), 2);
    QCOMPARE(base.getScales().size(), 2);
}

void TestImageBaseWidget::modeSettersDoNotRecompose()
{
    ImageBaseWidget base;
    base.setShareData(headerWithSection(2.0f));
    base.setViewRect(0, 0, 49, 99);
    const Sections s = makeSections({0.0f, 1.0f}, {10});
    base.setImageData(s.images, s.depths, s.rows);
    QCOMPARE(base.getComposeImage()->height(), 50);
    base.setImageMode(0);
    base.setCylinderMode(1);
    base.setRockSectionMode(0);
    QCOMPARE(base.getComposeImage()->height(), 50);
    QCOMPARE(base.getCylinderMode(), 1);
    QCOMPARE(base.getRockSectionMode(), 0);
    base.composeImage();
    QCOMPARE(base.getComposeImage()->height(), 100);
}

QTEST_GUILESS_MAIN(TestImageBaseWidget)
#include "tst_imagebasewidget.moc"
