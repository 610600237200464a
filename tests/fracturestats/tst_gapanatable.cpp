/*
 * Checks a depth table with three tracks from two sides: its static calculations of bins, counts
 * and units, and the picture the widget draws from them. Table-driven slots take their rows from
 * the matching _data slot and compare plain values. Drawing slots set data and, where needed, a
 * depth range, then sample pixels of a grabbed image at hand-computed positions or compare the
 * rectangles of recorded texts. The input vectors hold dip direction in x, dip in y and depth in
 * z, a layout the expected positions rely on.
 */
#include <QtTest>

#include <cmath>

#include "fracturestats/gapanatablewidget.h"
#include "support/textrecorder.h"

namespace
{

using Counts = QVector<int>;

// The limits leave out pale edge pixels: pure blue blended half with white is about (127, 127,
// 255), whose red and green fail the limit of 110.
bool isBlue(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110;
}

bool isRed(QRgb c)
{
    return qRed(c) > 150 && qBlue(c) < 110 && qGreen(c) < 110;
}

// Tries the 3 x 3 block round the rounded position, as antialiasing and rounding can move an edge
// by a pixel. For (474, 80.22) that is x 473 to 475 and y 79 to 81.
bool nearPixel(const QImage &image, double x, double y, bool (*pred)(QRgb))
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
            if (image.rect().contains(px, py) && pred(image.pixel(px, py)))
                return true;
        }
    return false;
}

// Converts to RGB32 so that the colour tests read opaque pixels in one format. With
// FRACTURE_PNG_DIR set the picture is also saved, and the static counter gives successive grabs in
// one run different file names.
QImage grabWidget(GapAnaTableWidget &w)
{
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = qEnvironmentVariable("FRACTURE_PNG_DIR");
    if (!dir.isEmpty()) {
        static int serial = 0;
        image.save(QStringLiteral("%1/tracks_%2.png").arg(dir).arg(++serial));
    }
    return image;
}

} // namespace

class TestGapAnaTable : public QObject
{
    Q_OBJECT
private slots:
    void binCounts_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("bins");
        QTest::newRow("50 m") << 50.0 << 50;
        QTest::newRow("100 m") << 100.0 << 50;
        QTest::newRow("1000 m") << 1000.0 << 50;
        // 75 m does not divide evenly: 38 bins of about 1.97 m, where 100 m gives 50 bins of 2 m.
        // A page shorter than a metre still gets one bin, while zero or negative length gets none.
        QTest::newRow("75 m") << 75.0 << 38;
        QTest::newRow("130 m") << 130.0 << 43;
        QTest::newRow("80 m end page") << 80.0 << 40;
        QTest::newRow("0.7 m") << 0.7 << 1;
        QTest::newRow("0.3 m still one bin") << 0.3 << 1;
        QTest::newRow("no length") << 0.0 << 0;
        QTest::newRow("negative") << -5.0 << 0;
    }
    void binCounts()
    {
        QFETCH(double, length);
        QFETCH(int, bins);
        QCOMPARE(GapAnaTableWidget::binCountFor(length), bins);
        GapAnaTableWidget w;
        // Starting at 200 rather than 0 shows that the widget counts bins from the length of the
        // range, not from its stop depth.
        w.setDepthRange(200.0, 200.0 + length);
        QCOMPARE(w.binCount(), bins);
    }

    void tracks_data()
    {
        QTest::addColumn<QVector<QVector3D>>("data");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("shown");
        QTest::addColumn<Counts>("nonZero"); // pairs of bin, count
        QTest::addColumn<int>("maxCount");
        // With 2 m bins, depth 200 falls in bin 0, and depth 300, which would index bin 50, is
        // counted in bin 49. The axis maximum is 10 although the largest count is 1.
        QTest::newRow("both ends included")
            << QVector<QVector3D>{{10, 20, 200.0}, {30, 40, 300.0}, {50, 60, 300.01f}, {1, 2, 199.99f}} << 200.0
            << 300.0 << 2 << Counts{0, 1, 49, 1} << 10;
        QTest::newRow("largest 4 keeps axis 10")
            << QVector<QVector3D>(4, QVector3D(1, 2, 10.5f)) << 0.0 << 50.0 << 4 << Counts{10, 4} << 10;
        QTest::newRow("largest 12") << QVector<QVector3D>(12, QVector3D(1, 2, 3.2f)) << 0.0 << 50.0 << 12
                                    << Counts{3, 12} << 12;
        // 230.3f is stored as about 230.300003, just above the double 230.3, so the second point
        // lies outside the page and one of the two is shown.
        QTest::newRow("short end page, one bin")
            << QVector<QVector3D>{{1, 2, 230.1f}, {3, 4, 230.3f}} << 230.0 << 230.3 << 1 << Counts{0, 1} << 10;
        // The point lies on both limits and is therefore shown, but with zero bins there is no
        // count to raise.
        QTest::newRow("page of no length counts nothing")
            << QVector<QVector3D>{{1, 2, 230.0f}} << 230.0 << 230.0 << 1 << Counts{} << 10;
    }
    void tracks()
    {
        QFETCH(QVector<QVector3D>, data);
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(int, shown);
        QFETCH(Counts, nonZero);
        QFETCH(int, maxCount);
        const int bins = GapAnaTableWidget::binCountFor(stop - start);
        const GapAnaTableWidget::Tracks t = GapAnaTableWidget::computeTracks(data, start, stop, bins);
        QCOMPARE(t.dipPoints.size(), shown);
        QCOMPARE(t.dipDirPoints.size(), shown);
        QCOMPARE(t.binCounts.size(), bins);
        // Rebuilds the full list from its non-zero entries: {0, 1, 49, 1} over 50 bins becomes a 1
        // at each end and zeros between.
        Counts expected(bins, 0);
        for (int i = 0; i + 1 < nonZero.size(); i += 2)
            expected[nonZero[i]] = nonZero[i + 1];
        QCOMPARE(t.binCounts, expected);
        QCOMPARE(t.minCount, 0);
        QCOMPARE(t.maxCount, maxCount);
    }

    void countUnit_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("unit");
        QTest::newRow("1 m bins") << 50.0 << "个/米";
        QTest::newRow("2 m bins") << 100.0 << "个/2米";
        QTest::newRow("20 m bins") << 1000.0 << "个/20米";
        // 75 m over 38 bins is 1.9737 m, written as 1.97; whole sizes carry no decimals, and a 1 m
        // bin drops the number altogether.
        QTest::newRow("75 m page") << 75.0 << "个/1.97米";
        QTest::newRow("80 m end page") << 80.0 << "个/2米";
        QTest::newRow("0.3 m") << 0.3 << "个/0.3米";
    }
    void countUnit()
    {
        QFETCH(double, length);
        QFETCH(QString, unit);
        QCOMPARE(GapAnaTableWidget::countUnit(100.0, 100.0 + length, GapAnaTableWidget::binCountFor(length)), unit);
    }

    // 600 x 700: plot 592 x 692 inside 4-pixel margins, tracks 180 wide, plot area from y 74, 622 high.
    void countBarsAndMarkers()
    {
        GapAnaTableWidget w;
        w.resize(600, 700);
        QVector<QVector3D> data(4, QVector3D(90.f, 45.f, 0.5f));
        data += QVector<QVector3D>(12, QVector3D(180.f, 90.f, 10.5f));
        data << QVector3D(360.f, 0.f, 50.f) << QVector3D(10.f, 10.f, 51.f);
        // No depth range is set, so the page is the default 0 to 50 m with 50 bins.
        w.setData(data);
        const QImage image = grabWidget(w);
        const int left = 4 + 50 + 360;
        const double y0 = 74, AH = 622, bin = AH / 50;
        // Bin 0 holds 4 of an axis of 12: 60 pixels; bin 10 holds 12: the whole track.
        QVERIFY(nearPixel(image, left + 60, y0 + bin / 2, isBlue));
        // Six pixels past the bar's end of 4 / 12 x 180 = 60, beyond the one-pixel reach of
        // nearPixel, so a longer bar would be caught.
        QVERIFY(!nearPixel(image, left + 66, y0 + bin / 2, isBlue));
        QVERIFY(nearPixel(image, left + 180, y0 + 10 * bin + bin / 2, isBlue));
        QVERIFY(nearPixel(image, left + 90, y0 + 10 * bin, isBlue));
        // A fracture at the stop depth counts in the last bin (count 1: 15 pixels).
        QVERIFY(nearPixel(image, left + 15, y0 + 49 * bin + bin / 2, isBlue));
        QVERIFY(!nearPixel(image, left + 100, y0 + 20 * bin + bin / 2, isBlue));
        // Dip 45 at the middle of the dip track, 4 pixels of ring radius; dip direction 360 on the right edge.
        QVERIFY(nearPixel(image, 54 + 90 + 4, y0 + AH * 0.5 / 50, isBlue));
        // The left side of the ring is sampled, since its centre sits on the track's border at x
        // 414.
        QVERIFY(nearPixel(image, 54 + 180 + 180 - 4, y0 + AH, isRed));
        // The fracture below the page is drawn nowhere.
        QVERIFY(!nearPixel(image, 54 + 180 * 10 / 90.0 + 4, y0 + AH * 51 / 50, isBlue));
    }

    // The track titles and scales as the analysis page shows them on a 1366 x 768 screen (the table's column a few
    // hundred pixels wide) and larger: each whole inside the widget, none running into another ("裂隙倾角图裂隙倾向图"
    // or "个/米 10" once did).
    void labelsApartAndWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first opening, 180 wide") << QSize(180, 560);
        QTest::newRow("1366 page, 240 wide") << QSize(240, 600);
        QTest::newRow("300 wide") << QSize(300, 600);
        QTest::newRow("large, 600 wide") << QSize(600, 900);
    }
    void labelsApartAndWhole()
    {
        QFETCH(QSize, size);
        GapAnaTableWidget w;
        w.resize(size);
        QVector<QVector3D> data;
        for (int i = 0; i < 40; ++i)
            data << QVector3D(9.f * i, 2.f * i, 0.2f + 1.2f * i);
        w.setData(data);
        w.setDepthRange(0.0, 50.0);
        TextRecorder device(size);
        w.render(&device);
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_PICTURES"))
            w.grab().save(QStringLiteral("/tmp/gaptable_%1.png").arg(size.width()));
        QStringList texts;
        QVector<QRectF> inks;
        for (const TextRecorder::Text &t : device.texts()) {
            const QFontMetricsF fm(t.font);
            // The glyphs' own height: two lines of a title touch only by their line spacing.
            const QRectF ink(t.at.x(), t.at.y() - fm.ascent() + 1, fm.horizontalAdvance(t.text),
                             fm.ascent() + fm.descent() - 2);
            QVERIFY2(QRectF(QPointF(0, 0), QSizeF(size)).contains(ink), qPrintable(t.text));
            for (int i = 0; i < inks.size(); ++i)
                QVERIFY2(!inks[i].intersects(ink), qPrintable(texts[i] + QStringLiteral(" and ") + t.text));
            texts << t.text;
            inks << ink;
        }
        // The titles and the unit are all there, whole or in two lines.
        const QString all = texts.join(QString());
        for (const char *title : {"裂隙倾角图", "裂隙倾向图", "裂隙密度图", "个/米"})
            QVERIFY2(all.contains(QString::fromUtf8(title)), qPrintable(texts.join(QLatin1Char('|'))));
    }

    void emptyAndZeroLengthPagesDraw()
    {
        GapAnaTableWidget w;
        w.resize(500, 500);
        w.setData({QVector3D(10.f, 10.f, 5.f)});
        // A range of no length is the case where dividing by the page length would fail; no blue
        // marker or bar may appear, though the fracture lies exactly on the page.
        w.setDepthRange(5.0, 5.0);
        QCOMPARE(w.binCount(), 0);
        const QImage image = grabWidget(w);
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                blue += isBlue(image.pixel(x, y)) ? 1 : 0;
        QCOMPARE(blue, 0);
        QCOMPARE(image.pixel(2, 2), qRgb(255, 255, 255));
    }

    void sameRangeIsIgnored()
    {
        GapAnaTableWidget w;
        QCOMPARE(w.startDepth(), 0.0);
        QCOMPARE(w.stopDepth(), 50.0);
        QCOMPARE(w.binCount(), 50);
        w.setDepthRange(0.0, 75.0);
        QCOMPARE(w.binCount(), 38);
        w.setDepthRange(0.0, 75.0);
        QCOMPARE(w.binCount(), 38);
    }
};

QTEST_MAIN(TestGapAnaTable)
#include "tst_gapanatable.moc"
