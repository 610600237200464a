/*
 * Checks how sizes, style sheets and wrapped text follow scale and width, and also covers the rock
 * type lists, a flag and icon files. Qt Test runs a _data slot first and then the slot of the same
 * name once per row, which fetches its columns by name and exact type. The functions under test
 * are static, and the screen scale they share is set directly through setScale(). cleanup() puts
 * it back, so no row depends on the one before. Fonts and the screen need the GUI application that
 * QTEST_MAIN creates.
 */
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "datafiles/miscutils.h"

class TestMiscUtilsScaling : public QObject
{
    Q_OBJECT
private:
    static void setScale(double scale) { MiscUtils::s_screenScale = scale; }

private slots:
    // Qt Test calls this after every test function and every data row. Without it the factor of
    // the last row would carry over into the next test.
    void cleanup() { setScale(1.0); }

    // Beyond full HD the expected value is the mean of two of the three ratios, and the order of
    // c, d and e decides which two. 1920x1200 at 120 dpi has c = 1.25, d = 1, e = 1.11 and takes d
    // and e. 2560x1440 at 192 has c = 2, d = e = 1.33 and takes c with d, about 1.67. Up to full
    // HD the result is 1.0, even with c = 2.
    void screenScale_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("expected");
        // Expected values worked out by hand from c = dpi / 96, d = w / 1920, e = h / 1080.
        QTest::newRow("full HD at 96") << 1920 << 1080 << 96.0 << 1.0;
        QTest::newRow("full HD at 192") << 1920 << 1080 << 192.0 << 1.0;
        QTest::newRow("smaller screen") << 1366 << 768 << 144.0 << 1.0;
        QTest::newRow("one pixel wider: c<d, c=e") << 1921 << 1080 << 96.0 << (1.0 + 1921.0 / 1920.0) / 2;
        QTest::newRow("2560x1440 at 96: c<d, c<e") << 2560 << 1440 << 96.0 << (1.0 + 4.0 / 3.0) / 2;
        QTest::newRow("3840x2160 at 144: c<d, c<e") << 3840 << 2160 << 144.0 << 1.75;
        QTest::newRow("1920x1200 at 120: c>d, d<e") << 1920 << 1200 << 120.0 << (1.0 + 1200.0 / 1080.0) / 2;
        QTest::newRow("2880x1200 at 192: c>d, d>e") << 2880 << 1200 << 192.0 << (1.5 + 1200.0 / 1080.0) / 2;
        QTest::newRow("2560x1440 at 192: c>d, d=e") << 2560 << 1440 << 192.0 << (2.0 + 4.0 / 3.0) / 2;
        QTest::newRow("3840x1200 at 144: c<=d, c>e") << 3840 << 1200 << 144.0 << (2.0 + 1200.0 / 1080.0) / 2;
        QTest::newRow("3840x1620 at 144: c<d, c=e") << 3840 << 1620 << 144.0 << 1.75;
        QTest::newRow("2880x2160 at 144: c=d, c<e") << 2880 << 2160 << 144.0 << 1.75;
        QTest::newRow("2880x1620 at 144: c=d=e") << 2880 << 1620 << 144.0 << 1.5;
    }
    void screenScale()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, dpi);
        QFETCH(double, expected);
        const double actual = MiscUtils::computeScreenScale(w, h, dpi);
        QVERIFY2(qAbs(actual - expected) < 1e-12, qPrintable(QStringLiteral("%1 vs %2 (diff %3)")
                                                                 .arg(actual, 0, 'g', 17)
                                                                 .arg(expected, 0, 'g', 17)
                                                                 .arg(actual - expected)));
    }

    // The scale comes from the screen of the run, so the offscreen platform has to be chosen from
    // outside, for example through QT_QPA_PLATFORM; a larger real display could give more than
    // 1.0.
    void initFromScreenKeepsSmallScreens()
    {
        // The offscreen platform's screen is no larger than full HD.
        MiscUtils::initScreenScale();
        QCOMPARE(MiscUtils::getScreenScale(), 1.0);
    }

    // Screen sizes are value * scale, rounded with halves towards plus infinity: 2.5 gives 3, but
    // -2.5 gives -2, where rounding away from zero would give -3. The printer rows use a factor of
    // 3.125 whatever the scale is: 30 * 3.125 = 93.75 gives 94 although the scale is 1.1667.
    void scaledSizes_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("expected");
        QTest::newRow("30 at 1.1667") << 1.1667 << 30 << false << 35;
        QTest::newRow("30 for printer") << 1.1667 << 30 << true << 94; // 93.75
        QTest::newRow("2 at 1.25 half up") << 1.25 << 2 << false << 3;
        QTest::newRow("-2 at 1.25 half up") << 1.25 << -2 << false << -2;
        QTest::newRow("-3 at 1.5") << 1.5 << -3 << false << -4; // -4.5 goes up to -4
        QTest::newRow("13 at 1.0") << 1.0 << 13 << false << 13;
        QTest::newRow("4 for printer") << 1.0 << 4 << true << 13; // 12.5
    }
    void scaledSizes()
    {
        QFETCH(double, scale);
        QFETCH(int, value);
        QFETCH(bool, printer);
        QFETCH(int, expected);
        setScale(scale);
        QCOMPARE(MiscUtils::getScaledSize(value, printer), expected);
        QCOMPARE(printer ? MiscUtils::scaleToPrinter(value) : MiscUtils::scaleToScreen(value), expected);
    }

    // Numbers with px after them are multiplied and rounded, and the rest of the text, the case of
    // the unit included, stays as it is. With 1.5, 1px becomes 2px, while the digits of #101010
    // and 10em are left alone.
    void styleSheet_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<float>("factor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("border and margin")
            << "border: 1px solid #101010; margin: 10px;" << 1.5f << "border: 2px solid #101010; margin: 15px;";
        QTest::newRow("upper-case unit") << "font: 16PX Microsoft YaHei;" << 1.5f << "font: 24PX Microsoft YaHei;";
        QTest::newRow("other units alone") << "width: 10em; opacity: 0.5; color: rgb(0, 0, 255);" << 1.5f
                                           << "width: 10em; opacity: 0.5; color: rgb(0, 0, 255);";
        QTest::newRow("factor one") << "margin: 3px;" << 1.0f << "margin: 3px;";
        QTest::newRow("empty") << "" << 2.0f << "";
        QTest::newRow("adjacent numbers") << "padding: 1px 3px" << 2.0f << "padding: 2px 6px";
        // 9 * 1.2 = 10.8 gives 11, one character longer than before, so the text behind it shifts
        // and 99px must still be found there.
        QTest::newRow("growing number") << "a: 9px; b: 99px;" << 1.2f << "a: 11px; b: 119px;";
        QTest::newRow("shrinking") << "font: 16px;" << 0.5f << "font: 8px;";
    }
    void styleSheet()
    {
        QFETCH(QString, input);
        QFETCH(float, factor);
        QFETCH(QString, expected);
        QCOMPARE(MiscUtils::scaleStyleSheet(input, factor), expected);
    }

    // A width of 0 or less means no limit, and a line that fits gets no break.
    void wrapUnchanged()
    {
        const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const QString text = QStringLiteral("MMMMMMMM");
        QCOMPARE(MiscUtils::wrapTextToWidth(text, font, 0), text);
        QCOMPARE(MiscUtils::wrapTextToWidth(text, font, -5), text);
        QCOMPARE(MiscUtils::wrapTextToWidth(text, font, QFontMetrics(font).horizontalAdvance(text) + 10), text);
        QCOMPARE(MiscUtils::wrapTextToWidth(QString(), font, 10), QString());
    }
    // The width is built from the metrics of the font in use, so the expected breaks do not depend
    // on which font the machine has.
    void wrapBreaksEveryLineWidth()
    {
        const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const QFontMetrics metrics(font);
        // Room for three and a half letters: breaks fall before the 4th and 7th letter.
        const int width = metrics.horizontalAdvance(QStringLiteral("MMM")) + metrics.horizontalAdvance('M') / 2;
        QCOMPARE(MiscUtils::wrapTextToWidth(QStringLiteral("MMMMMMMM"), font, width), QStringLiteral("MMM\nMMM\nMM"));
        // A width narrower than one letter still never loses a letter.
        QCOMPARE(MiscUtils::wrapTextToWidth(QStringLiteral("MMM"), font, 1).remove('\n'), QStringLiteral("MMM"));
    }

    // Names and pictures are two lists joined by position. The checked indexes pin the order, so a
    // type inserted in the middle shifts the later ones and fails here.
    void rockTypes()
    {
        MiscUtils::initRockTypeList();
        MiscUtils::initRockTypeList(); // a second build must not grow the lists
        const QStringList names = MiscUtils::getRockNameList();
        const QStringList legends = MiscUtils::getRockImageList();
        QCOMPARE(names.size(), 49);
        QCOMPARE(legends.size(), 49);
        QCOMPARE(names.first(), QStringLiteral("煤"));
        QCOMPARE(names.at(15), QStringLiteral("粘土岩（泥岩）"));
        QCOMPARE(names.at(16), QStringLiteral("泥晶灰岩（泥状灰岩）"));
        QCOMPARE(names.at(26), QStringLiteral("砾"));
        QCOMPARE(names.at(47), QStringLiteral("粉砂质页岩"));
        QCOMPARE(names.last(), QStringLiteral("页片状灰岩"));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 49);
        QCOMPARE(legends.at(1), QStringLiteral(":/rock/Resources/symbol/砂.bmp"));

        QSet<QByteArray> pictures;
        for (int i = 0; i < legends.size(); ++i) {
            QCOMPARE(legends.at(i), QStringLiteral(":/rock/Resources/symbol/") + names.at(i) + QStringLiteral(".bmp"));
            QImage image(legends.at(i));
            QVERIFY2(!image.isNull(), qPrintable(legends.at(i)));
            // Pictures may be stored in different pixel formats; one common format makes equal
            // pictures give equal bytes, so the set can find duplicates.
            image = image.convertToFormat(QImage::Format_RGB32);
            pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes())));
        }
        QCOMPARE(pictures.size(), 49); // every rock type has its own picture
    }

    void flags()
    {
        MiscUtils::setAzimuthGrData(true);
        QVERIFY(MiscUtils::isAzimuthGrData());
        MiscUtils::setAzimuthGrData(false);
        QVERIFY(!MiscUtils::isAzimuthGrData());
    }

    // The icon goes next to the picture, with the suffix replaced by .ico, and is scaled from
    // 40x40 to 32x32. The result is 0 on success and -1 for a missing picture, which must not
    // leave an icon file behind.
    void iconFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("b.png"));
        QVERIFY(image.save(png));
        QCOMPARE(MiscUtils::saveIconFile(png), 0);
        const QImage icon(dir.filePath(QStringLiteral("b.ico")));
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(32, 32));

        QCOMPARE(MiscUtils::saveIconFile(dir.filePath(QStringLiteral("missing.png"))), -1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.ico"))));
    }
    // With no suffix to replace, an icon name equal to the picture name would overwrite the
    // picture. The expected name is therefore the whole path with .ico added, and the picture must
    // keep its bytes.
    void iconFileWithoutSuffixKeepsImage()
    {
        QTemporaryDir dir;
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = dir.filePath(QStringLiteral("picture"));
        QVERIFY(image.save(path, "PNG"));
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QCOMPARE(MiscUtils::saveIconFile(path), 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(QFile::exists(path + QStringLiteral(".ico")));
    }
};

QTEST_MAIN(TestMiscUtilsScaling)
#include "tst_miscutilsscaling.moc"
