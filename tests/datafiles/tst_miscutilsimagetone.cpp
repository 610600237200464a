/*
 * Checks the image side of MiscUtils: contrast and brightness on RGB565 rows, rotation and halving
 * of images, the half-cylinder picture, legend bitmaps and the OpenMP helpers. Tone results are
 * held against two independent sources, a reference formula written out here and the row-by-row
 * functions, and the threaded passes must match the latter exactly. Rows are handled through
 * shared pointers and changed in place, so a test that needs the earlier state makes a deep copy
 * first. The image tests fill pixels with values that reveal their column and row, which lets a
 * moved pixel be traced to its source.
 */
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <omp.h>

#include <cmath>

#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"

namespace
{

using Rows = QList<QSharedPointer<ImageRowInfo>>;

// The count is passed as quint16, so a row may have at most 65535 pixels. The copy relies on
// pPixels having room for that count.
QSharedPointer<ImageRowInfo> makeRow(const QVector<quint16> &pixels)
{
    QSharedPointer<ImageRowInfo> row(new ImageRowInfo(quint16(pixels.size())));
    std::copy(pixels.begin(), pixels.end(), row->pPixels);
    return row;
}

// Copies the pixels out so that two rows can be compared by value rather than by pointer.
QVector<quint16> pixelsOf(const ImageRowInfo &row)
{
    QVector<quint16> out(row.nPixelCount);
    for (int i = 0; i < row.nPixelCount; ++i)
        out[i] = row.pPixels[i];
    return out;
}

// Makes new rows, since copying the list alone would share them and later changes would reach both
// lists. It dereferences each entry, so the list must not hold a null row.
Rows copyRows(const Rows &rows)
{
    Rows out;
    for (const auto &row : rows)
        out.append(makeRow(pixelsOf(*row)));
    return out;
}

// The contrast rule written out channel by channel, straight from its definition, as the reference.
int contrastChannel(int c, int v, int full, int bits)
{
    // c is a channel on the 8-bit scale and x its new value on that scale. full is the channel's
    // highest value already in its RGB565 position.
    int x;
    if (v > 0) {
        // The range between v and 255 - v is stretched over 0 to 255; for v = 50 the divisor is
        // 155 / 255. From v = 127 on the two limits meet or cross, and one of the returns below
        // catches every c before the division.
        const double m = (255.0 - 2 * v) / 255.0;
        if (c <= v)
            return 0;
        // The lower limit is tested first, and that order counts once the limits cross: with v =
        // 200 a channel of 200 gives 0 although it also exceeds 55.
        if (c >= 255 - v)
            return full;
        x = int((c - v) / m);
    } else {
        // For v = -255 the divisor is -1, so x = 255 - c, an inversion. 2 * v + 255 is odd and
        // therefore never zero. The int conversion cuts toward zero before v is taken away.
        x = int(c / (255.0 / (2 * v + 255.0))) - v;
    }
    // Puts the 8-bit x into its RGB565 place and drops the low bits. For x = 128, red becomes
    // 0x8000, green 0x0400 and blue 16.
    switch (bits) {
    case 11:
        return (x * 256) & 0xF800;
    case 5:
        return (x * 8) & 0x07E0;
    default:
        return (x & 0xFF) / 8;
    }
}

quint16 referenceContrast(quint16 p, int v)
{
    // Widening by 8 or 4 leaves the low bits empty, so full red is 248 and full green 252, not
    // 255. The limits in contrastChannel are compared with these values.
    const int r8 = (p >> 11) * 8;
    const int g8 = ((p >> 5) & 0x3F) * 4;
    const int b8 = (p & 0x1F) * 8;
    // The three results occupy separate bits, so adding them is the same as combining them with
    // OR.
    return quint16(contrastChannel(r8, v, 0xF800, 11) + contrastChannel(g8, v, 0x07E0, 5) +
                   contrastChannel(b8, v, 0x001F, 0));
}

// Every RGB565 value once, 256 rows of 256 pixels.
Rows allPixelRows()
{
    // Value p sits in row p / 256 at column p % 256, for example 0x1234 in row 18, column 52.
    // contrastMatchesRule rebuilds p from that position.
    Rows rows;
    for (int r = 0; r < 256; ++r) {
        QVector<quint16> pixels(256);
        for (int i = 0; i < 256; ++i)
            pixels[i] = quint16(r * 256 + i);
        rows.append(makeRow(pixels));
    }
    return rows;
}

// Parts must stay within 31, 63 and 31. Nothing is masked, so a larger green would spill into red.
quint16 rgb565(int r5, int g6, int b5)
{
    return quint16((r5 << 11) | (g6 << 5) | b5);
}

} // namespace

class TestMiscUtilsImageTone : public QObject
{
    Q_OBJECT
private slots:
    void contrastMatchesRule_data()
    {
        QTest::addColumn<int>("value");
        // The values include both sides of the turning points: between 127 and 128 the limits
        // cross, and between -127 and -128 the factor 2 * v + 255 goes from 1 to -1.
        for (int v : {-255, -200, -128, -127, -100, -1, 1, 50, 100, 127, 128, 200, 255})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void contrastMatchesRule()
    {
        QFETCH(int, value);
        Rows rows = allPixelRows();
        MiscUtils::adjustContrast(rows, value);
        for (int r = 0; r < rows.size(); ++r) {
            for (int i = 0; i < 256; ++i) {
                // The original value is recomputed from the position because adjustContrast has
                // already overwritten the row.
                const quint16 p = quint16(r * 256 + i);
                const quint16 want = referenceContrast(p, value);
                if (rows.at(r)->pPixels[i] != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1: got %2, want %3")
                                         .arg(p, 4, 16, QLatin1Char('0'))
                                         .arg(rows.at(r)->pPixels[i], 4, 16, QLatin1Char('0'))
                                         .arg(want, 4, 16, QLatin1Char('0'))));
            }
        }
    }

    void contrastExamples_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<quint16>("pixel");
        QTest::addColumn<quint16>("expected");
        // Channel 48 (<= 50) goes to 0; 208 (>= 205) goes full; 128 -> (128 - 50) / (155 / 255) = 128.3 -> 128.
        QTest::newRow("50: low to zero") << 50 << rgb565(6, 12, 6) << rgb565(0, 0, 0);
        QTest::newRow("50: high to full") << 50 << rgb565(26, 52, 26) << rgb565(31, 63, 31);
        QTest::newRow("50: middle") << 50 << rgb565(16, 32, 16) << rgb565(16, 32, 16);
        // White reads as 248, 252, 248 and inverts to 7, 3, 7. These are less than one step of
        // their channels, so the result is black.
        QTest::newRow("-255: white to black") << -255 << quint16(0xFFFF) << quint16(0x0000);
        QTest::newRow("-255: black to white") << -255 << quint16(0x0000) << rgb565(31, 63, 31);
        // -100: 0 -> 100 and 248 -> 248 * 55 / 255 = 53.49 -> 53, + 100 = 153 (8-bit scale).
        QTest::newRow("-100: black") << -100 << quint16(0x0000) << rgb565(100 / 8, 100 / 4, 100 / 8);
        QTest::newRow("-100: full red and blue") << -100 << rgb565(31, 0, 31) << rgb565(153 / 8, 100 / 4, 153 / 8);
        // 200 equals the lower limit and goes to 0, while 208 is above both limits and goes full.
        QTest::newRow("200: threshold") << 200 << rgb565(25, 50, 26) << rgb565(0, 0, 31); // 200, 200, 208
    }
    void contrastExamples()
    {
        QFETCH(int, value);
        QFETCH(quint16, pixel);
        QFETCH(quint16, expected);
        Rows rows{makeRow({pixel, pixel})};
        MiscUtils::adjustContrast(rows, value);
        QCOMPARE(pixelsOf(*rows.first()), (QVector<quint16>{expected, expected}));
    }

    // A section large enough for the pass to be shared among threads changes every pixel exactly as
    // the row-by-row pass does; a missing row is passed over.
    void largeSectionMatchesRowByRow_data()
    {
        QTest::addColumn<bool>("brightness");
        QTest::addColumn<int>("value");
        QTest::newRow("contrast 50") << false << 50;
        QTest::newRow("contrast -120") << false << -120;
        QTest::newRow("brightness 70") << true << 70;
    }
    void largeSectionMatchesRowByRow()
    {
        QFETCH(bool, brightness);
        QFETCH(int, value);
        // The fixed seed gives the same pixels on each run, so a failing row can be reproduced.
        QRandomGenerator random(11);
        Rows rows;
        for (int r = 0; r < 1500; ++r) {
            QVector<quint16> pixels(1000);
            for (quint16 &p : pixels)
                p = quint16(random.bounded(65536));
            // Row 7 is a null pointer inside the section, not an empty row.
            rows.append(r == 7 ? Rows::value_type() : makeRow(pixels));
        }
        Rows expected;
        // copyRows would dereference the null row, so the copy is made here with a check. It must
        // come before the section is changed.
        for (const auto &row : rows)
            expected.append(row ? makeRow(pixelsOf(*row)) : Rows::value_type());
        // The single-row functions provide the expected result.
        for (const auto &row : expected) {
            if (row && brightness)
                MiscUtils::adjustRowBrightness(*row, value);
            else if (row)
                MiscUtils::adjustRowContrast(*row, value);
        }
        if (brightness)
            MiscUtils::adjustBrightness(rows, value);
        else
            MiscUtils::adjustContrast(rows, value);
        // The null entry has to keep its place; if it were removed, the rows after it would be
        // compared with the wrong partners.
        QVERIFY(rows.at(7).isNull());
        for (int r = 0; r < rows.size(); ++r) {
            if (r != 7 && pixelsOf(*rows.at(r)) != pixelsOf(*expected.at(r)))
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(r)));
        }
    }

    void zeroValueLeavesRows()
    {
        Rows rows = allPixelRows();
        // A deep copy is needed because the functions work on the rows in place.
        const Rows before = copyRows(rows);
        MiscUtils::adjustContrast(rows, 0);
        MiscUtils::adjustBrightness(rows, 0);
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(pixelsOf(*rows.at(r)), pixelsOf(*before.at(r)));
        Rows empty;
        MiscUtils::adjustContrast(empty, 40);
        QVERIFY(empty.isEmpty());
    }

    void brightness_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<quint16>("pixel");
        QTest::addColumn<quint16>("expected");
        // 248 + 20 = 268 is held at 255. Without that limit the sum would wrap round to a dark
        // value.
        QTest::newRow("20 saturates 248") << 20 << rgb565(31, 63, 31) << rgb565(31, 63, 31);
        // Red and blue go from 96 to 116 and green from 100 to 120; dividing by 8 and 4 gives 14,
        // 30 and 14.
        QTest::newRow("20 on 100") << 20 << rgb565(12, 25, 12) << rgb565(116 / 8, 120 / 4, 116 / 8); // 96, 100
        QTest::newRow("-50 stops at 0") << -50 << rgb565(4, 8, 4) << quint16(0);
        // All three channels read 16 and drop to 8, which is step 1 in red and blue but step 2 in
        // the finer green.
        QTest::newRow("-8") << -8 << rgb565(2, 4, 2) << rgb565(1, 2, 1);
    }
    void brightness()
    {
        QFETCH(int, value);
        QFETCH(quint16, pixel);
        QFETCH(quint16, expected);
        Rows rows{makeRow({pixel})};
        MiscUtils::adjustBrightness(rows, value);
        QCOMPARE(rows.first()->pPixels[0], expected);
    }

    // Shares are consecutive, and the first threads take one extra row until the remainder is used
    // up: 10 rows on 4 threads leave 2 over, giving 3, 3, 2, 2. A thread without work gets a count
    // of 0 and a first row equal to the row count.
    void rowShare_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QVector<int>>("firsts");
        QTest::addColumn<QVector<int>>("counts");
        QTest::newRow("10 on 4") << 10 << 4 << QVector<int>{0, 3, 6, 8} << QVector<int>{3, 3, 2, 2};
        QTest::newRow("8 on 4") << 8 << 4 << QVector<int>{0, 2, 4, 6} << QVector<int>{2, 2, 2, 2};
        QTest::newRow("2 on 4") << 2 << 4 << QVector<int>{0, 1, 2, 2} << QVector<int>{1, 1, 0, 0};
        QTest::newRow("5 on 1") << 5 << 1 << QVector<int>{0} << QVector<int>{5};
        QTest::newRow("0 on 3") << 0 << 3 << QVector<int>{0, 0, 0} << QVector<int>{0, 0, 0};
    }
    void rowShare()
    {
        QFETCH(int, rows);
        QFETCH(int, threads);
        QFETCH(QVector<int>, firsts);
        QFETCH(QVector<int>, counts);
        for (int t = 0; t < threads; ++t) {
            const QPair<int, int> share = MiscUtils::toneRowShare(rows, threads, t);
            QCOMPARE(share.first, firsts.at(t));
            QCOMPARE(share.second, counts.at(t));
        }
    }

    void parallelEqualsSerial_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("value");
        // One number chooses both operation and amount: above 100 it means brightness by value -
        // 100, so 150 is brightness 50, and otherwise it is the contrast value.
        for (int threads : {1, 2, 3, 4, 7})
            for (int value : {-180, -40, 35, 150})
                QTest::newRow(qPrintable(QStringLiteral("%1 threads, %2").arg(threads).arg(value))) << threads << value;
    }
    void parallelEqualsSerial()
    {
        QFETCH(int, threads);
        QFETCH(int, value);
        QRandomGenerator random(20261214);
        Rows rows;
        for (int r = 0; r < 101; ++r) { // a row count that no thread count divides evenly
            QVector<quint16> pixels(1280);
            for (quint16 &p : pixels)
                p = quint16(random.bounded(65536));
            rows.append(makeRow(pixels));
        }
        Rows serial = copyRows(rows);
        // Works through the copies one row at a time as the reference. The choice by value has to
        // match the one made for the threaded pass below.
        for (const auto &row : serial) {
            if (value > 100)
                MiscUtils::adjustRowBrightness(*row, value - 100);
            else
                MiscUtils::adjustRowContrast(*row, value);
        }

        // The thread setting outlives this function, so the old number is kept to be put back.
        const int oldThreads = omp_get_max_threads();
        omp_set_num_threads(threads);
        if (value > 100)
            MiscUtils::adjustBrightness(rows, value - 100);
        else
            MiscUtils::adjustContrast(rows, value);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the changed setting to later tests.
        omp_set_num_threads(oldThreads);

        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(pixelsOf(*rows.at(r)), pixelsOf(*serial.at(r)));
    }

    // The first column shown is floor(1280 * angle / 360), brought into 0 to 1279. -90 gives -320,
    // hence 960, and 450 gives 1600, hence 320.
    void rotate_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("firstColumn");
        QTest::newRow("90") << 90.0 << 320;
        QTest::newRow("-90") << -90.0 << 960;
        QTest::newRow("360") << 360.0 << 0;
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("450") << 450.0 << 320;
        // 1280 * -0.1 / 360 = -0.36, whose floor is -1, the last column. Cutting toward zero would
        // give 0.
        QTest::newRow("just below 0 floors to -1") << -0.1 << 1279;
        QTest::newRow("below one column") << 0.2 << 0;
        // This is 10^10 full turns, or 1.28 * 10^13 columns. That is too large for an int, so the
        // angle must be reduced before it is converted.
        QTest::newRow("huge") << 3.6e12 << 0;
    }
    void rotate()
    {
        QFETCH(double, angle);
        QFETCH(int, firstColumn);
        QImage image(1280, 3, QImage::Format_RGB16);
        for (int y = 0; y < image.height(); ++y) {
            quint16 *line = reinterpret_cast<quint16 *>(image.scanLine(y));
            // The value names the source column, with the row added so that rows are told apart.
            // The largest sum, 1281, fits the 16-bit pixel.
            for (int x = 0; x < image.width(); ++x)
                line[x] = quint16(x + y);
        }
        MiscUtils::rotateImageByAzimuth(image, angle);
        for (int y = 0; y < image.height(); ++y) {
            const quint16 *line = reinterpret_cast<const quint16 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] != quint16((x + firstColumn) % 1280 + y))
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2 holds %3").arg(y).arg(x).arg(line[x])));
            }
        }
    }
    // Rotation is defined here for 16-bit images; a 32-bit image and a null image must come back
    // as they were.
    void rotateLeavesOtherDepths()
    {
        QImage image(8, 2, QImage::Format_RGB32);
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, 0, qRgb(x, 0, 0));
        const QImage before = image;
        MiscUtils::rotateImageByAzimuth(image, 90);
        QCOMPARE(image, before);
        QImage empty;
        MiscUtils::rotateImageByAzimuth(empty, 90);
        QVERIFY(empty.isNull());
    }

    void halfImage()
    {
        // With the odd width 1281 the half is 640 columns, counted from the left edge.
        QImage image(1281, 4, QImage::Format_RGB16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 1281; ++x)
                reinterpret_cast<quint16 *>(image.scanLine(y))[x] = quint16(x * 7 + y);
        const QImage half = MiscUtils::getHalfImage(image);
        QCOMPARE(half.size(), QSize(640, 4));
        QCOMPARE(half.format(), QImage::Format_RGB16);
        QCOMPARE(half, image.copy(0, 0, 640, 4));
        // An image of another format and a null image both yield a null image, as does the null
        // pointer passed below.
        QVERIFY(MiscUtils::getHalfImage(QImage(10, 10, QImage::Format_RGB32)).isNull());
        QVERIFY(MiscUtils::getHalfImage(QImage()).isNull());
        QCOMPARE(MiscUtils::getHalfImage(&image), half);
        QVERIFY(MiscUtils::getHalfImage(static_cast<const QImage *>(nullptr)).isNull());
        MiscUtils::rotateImageByAzimuth(&image, 90.0); // 1281 * 90 / 360 = 320.25 columns, floored to 320
        QCOMPARE(reinterpret_cast<const quint16 *>(image.constScanLine(0))[0], quint16(320 * 7));
        // There is no result to compare: the test passes if the null pointer is ignored.
        MiscUtils::rotateImageByAzimuth(static_cast<QImage *>(nullptr), 90.0);
    }

    // Eight columns make 45 degrees apiece, and the half shows the four from azimuth - 90 onward.
    // For azimuth 0 that is column -2, which wraps to 6; for 315 it is column 5, wrapping after 7.
    void halfCylinder_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<QVector<int>>("columns");
        QTest::newRow("90 starts at 0") << 90.0 << QVector<int>{0, 1, 2, 3};
        QTest::newRow("0 wraps") << 0.0 << QVector<int>{6, 7, 0, 1};
        QTest::newRow("180") << 180.0 << QVector<int>{2, 3, 4, 5};
        QTest::newRow("-270 is 90") << -270.0 << QVector<int>{0, 1, 2, 3};
        QTest::newRow("315") << 315.0 << QVector<int>{5, 6, 7, 0};
    }
    void halfCylinder()
    {
        QFETCH(double, azimuth);
        QFETCH(QVector<int>, columns);
        QImage image(8, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, qRgb(x * 10, y, 0));
        const QImage half = MiscUtils::getHalfCylinderImage(image, azimuth);
        QCOMPARE(half.size(), QSize(4, 2));
        // The result carries an alpha channel, and comparing with qRgb below also requires the
        // copied pixels to be fully opaque.
        QVERIFY(half.hasAlphaChannel());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(half.pixel(x, y), qRgb(columns.at(x) * 10, y, 0));
    }

    void halfCylinderView()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("view.png"));
        // A null wall image must return false and leave no file behind.
        QVERIFY(!MiscUtils::saveHalfCylinderViewImage(QImage(), QSize(200, 400), 0, file));
        QVERIFY(!QFile::exists(file));

        QImage wall(360, 100, QImage::Format_RGB32);
        // With one colour all round, the pixel expected inside the body does not depend on the
        // azimuth of 45.
        wall.fill(Qt::red);
        QVERIFY(MiscUtils::saveHalfCylinderViewImage(wall, QSize(200, 400), 45, file));
        const QImage picture(file);
        QCOMPARE(picture.size(), QSize(200, 400));
        QCOMPARE(picture.pixel(5, 5), qRgb(255, 255, 255));    // outside the body
        QCOMPARE(picture.pixel(100, 200), qRgb(255, 0, 0));    // inside the body
        QCOMPARE(picture.pixel(41, 398), qRgb(255, 255, 255)); // below the body
        QCOMPARE(picture.pixel(42, 358), qRgb(255, 255, 255)); // round foot: corner cut away
        // The suffix selects the image format, so an unknown one must be reported as a failed
        // save.
        QVERIFY(!MiscUtils::saveHalfCylinderViewImage(wall, QSize(200, 400), 45, dir.filePath("x.unknownformat")));
    }

    void legendPreprocessing()
    {
        QTemporaryDir dir;
        MiscUtils::preprocessLegendBitmaps(dir.path()); // no bitmaps: only logs

        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(qRgb(200, 255, 10));
        // White also has green 255, so green by itself cannot decide what is recoloured: 200, 255,
        // 10 turns pure green while white stays.
        image.setPixel(0, 0, qRgb(255, 255, 255));
        QVERIFY(image.save(dir.filePath(QStringLiteral("a.bmp"))));
        QFile bad(dir.filePath(QStringLiteral("bad.bmp")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a bitmap");
        // Closing writes the buffered text to disk before the folder is processed.
        bad.close();

        MiscUtils::preprocessLegendBitmaps(dir.path());
        const QImage result(dir.filePath(QStringLiteral("a_new.bmp")));
        QVERIFY(!result.isNull());
        QCOMPARE(result.pixel(1, 1), qRgb(0, 255, 0));
        QCOMPARE(result.pixel(0, 0), qRgb(255, 255, 255));
        // The unreadable bitmap gets no output file, and it must not keep a.bmp from being
        // converted.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad_new.bmp"))));
        // The result goes to a separate _new file, and the source bitmap keeps its colours.
        QCOMPARE(QImage(dir.filePath(QStringLiteral("a.bmp"))).pixel(1, 1), qRgb(200, 255, 10));
    }

    void parallelRuntimeDiagnostics()
    {
        const int cpus = omp_get_num_procs();
        // The expected message has to be announced before the call that prints it. Qt Test fails
        // the function if that exact text does not appear.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("cpu_count ... %1").arg(cpus)));
        // The greetings come from the worker threads at once; only the processor count is checked.
        MiscUtils::testParallelRuntime();
        MiscUtils::runParallelToneBenchmark(); // measures nothing itself; must run through and free its buffer
    }

    void byteOperations()
    {
        // The arguments are the value, the lower limit, the upper limit and the divisor. At or
        // below 50 the result is 0 and at 200 it is 255, where plain division would give 300.
        QCOMPARE(MiscUtils::stretchToneByte(100, 50, 200, 0.5), uchar(100)); // (100 - 50) / 0.5
        QCOMPARE(MiscUtils::stretchToneByte(50, 50, 200, 0.5), uchar(0));
        QCOMPARE(MiscUtils::stretchToneByte(200, 50, 200, 0.5), uchar(255));
        QCOMPARE(MiscUtils::stretchToneByte(10, 50, 200, 0.5), uchar(0));
        // 100 / 2.0 - 10 = 40, the same form as the reference formula for v <= 0.
        QCOMPARE(MiscUtils::shiftToneByte(100, 2.0, 10), uchar(40));
    }
};

// Creates the application object before running the tests. The .moc include below is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMiscUtilsImageTone)
#include "tst_miscutilsimagetone.moc"
