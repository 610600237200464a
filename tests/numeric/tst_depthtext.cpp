// The one rounding of depths and elevations against whole millimetres worked out in integers: values as a double
// holds them, as a float holds them, and as a collar less a depth leaves them, over every magnitude a hole has and
// far beyond, at 0 to 3 decimals.
#include <QtTest>

#include <random>

#include "numeric/miscutils_numeric.h"
#include "support/millimetretext.h"

class TestDepthText : public QObject
{
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.005") << 0.005 << 2 << "0.01";
        QTest::newRow("25.275") << 25.275 << 2 << "25.28";
        QTest::newRow("25.275 as a float") << double(25.275f) << 2 << "25.28";
        QTest::newRow("80.085 as a float") << double(80.085f) << 2 << "80.09";
        QTest::newRow("100.005 as a float") << double(100.005f) << 2 << "100.01";
        QTest::newRow("5431.234") << 5431.234 << 2 << "5431.23";
        QTest::newRow("a collar of 5432.1 less 0.866") << 5432.1 - 0.866 << 2 << "5431.23";
        QTest::newRow("-12345.678") << -12345.678 << 2 << "-12345.68";
        QTest::newRow("-99999.99") << -99999.99 << 2 << "-99999.99";
        QTest::newRow("-99999.99 as a float, three decimals") << double(-99999.99f) << 3 << "-99999.990";
        QTest::newRow("-99999.99, three decimals") << -99999.99 << 3 << "-99999.990";
        QTest::newRow("a hair below a half is no half") << 25.2749999 << 2 << "25.27";
        QTest::newRow("a hair below zero") << -0.001 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 3 << "0.000";
        QTest::newRow("carried into a new digit") << -99.995 << 2 << "-100.00";
        QTest::newRow("no decimals") << 2.5 << 0 << "3";
        QTest::newRow("not a number") << std::nan("") << 2 << "nan";
    }

    void table()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(MiscUtils::depthText(value, decimals), text);
    }

    // Thousands of values of whole millimetres, each side of zero, from a millimetre to 100,000 km (a float holds
    // them to the millimetre below 16 km), and collars less depths.
    void wholeMillimetres()
    {
        std::mt19937_64 random(20261218);
        int checked = 0;
        for (qint64 scale : {qint64(10), qint64(1000), qint64(100000), qint64(16000000), qint64(100000000000LL)}) {
            std::uniform_int_distribution<qint64> pick(-scale, scale);
            for (int i = 0; i < 4000; ++i) {
                const qint64 mm = pick(random);
                const int decimals = i % 4;
                const QString expected = millimetreText(mm, decimals);
                QCOMPARE(MiscUtils::depthText(mm / 1000.0, decimals), expected);
                if (std::llabs(mm) < 16000000)
                    QCOMPARE(MiscUtils::depthText(double(float(mm / 1000.0)), decimals), expected);
                // A collar less a depth: below 1,000 km the error of the subtraction stays below a nanometre.
                if (std::llabs(mm) < 1000000000LL) {
                    const qint64 depthMm = pick(random) % 100000000;
                    QCOMPARE(MiscUtils::depthText((mm + depthMm) / 1000.0 - depthMm / 1000.0, decimals), expected);
                }
                ++checked;
            }
        }
        QCOMPARE(checked, 20000);
    }
};

QTEST_MAIN(TestDepthText)
#include "tst_depthtext.moc"
