/*
 * Pins down the binning behind the rose diagrams: a direction falls into one of 36 sectors of 10
 * degrees, a dip direction can first be turned into a strike, and the largest count sets the ring
 * scale. Table tests take sectorOf, toStrike and fiveStepScale one at a time, Qt Test running each
 * once per row of its _data partner. The other tests send whole lists through binDipDirections or
 * binStrikes and check counts, means, scale and skipped positions together. Where skipped values
 * must also be logged, a LogCapture is created before the binning call.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "fracturestats/rosebinning.h"
#include "support/logcapture.h"

class TestRoseBinning : public QObject
{
    Q_OBJECT
private slots:
    void sectorOf_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("sector");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("9.999") << 9.999 << 0;
        QTest::newRow("10") << 10.0 << 1;
        QTest::newRow("float 9.999 widened") << double(9.999f) << 0;
        QTest::newRow("float 10 widened") << double(10.0f) << 1;
        QTest::newRow("359.99") << 359.99 << 35;
        QTest::newRow("exactly 360 is north") << 360.0 << 0;
        // Floats just below 360 lie about 0.00003 apart, so 359.99999f is stored as exactly 360
        // and has to land in the north sector.
        QTest::newRow("float rounding up to 360") << double(359.99999f) << 0;
        QTest::newRow("360.01 outside") << 360.01 << -1;
        QTest::newRow("365 outside") << 365.0 << -1;
        QTest::newRow("-5 truncates to 0") << -5.0 << 0;
        QTest::newRow("-9.99") << -9.99 << 0;
        QTest::newRow("-10") << -10.0 << -1;
        // The expected values fit flooring to hundredths and then dividing by 1000 with the
        // fraction cut off: -9.99 gives -999 and so sector 0, while -9.999 gives -1000 and so -1,
        // outside.
        QTest::newRow("-9.999 floors to -1000") << -9.999 << -1;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << -1;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << -1;
        QTest::newRow("huge") << 1.0e300 << -1;
    }
    void sectorOf()
    {
        QFETCH(double, value);
        QFETCH(int, sector);
        QCOMPARE(RoseBinning::sectorOf(value), sector);
    }

    void toStrike_data()
    {
        QTest::addColumn<double>("dipDirection");
        QTest::addColumn<double>("strike");
        QTest::addColumn<int>("sector");
        // Strike is the dip direction minus 90, folded into the northern half from 270 through
        // north to just under 90. So 300 gives 210, folded to 30, and 180 gives 90, written as
        // 270.
        QTest::newRow("0") << 0.0 << 270.0 << 27;
        QTest::newRow("90") << 90.0 << 0.0 << 0;
        QTest::newRow("180") << 180.0 << 270.0 << 27;
        QTest::newRow("270") << 270.0 << 0.0 << 0;
        QTest::newRow("45") << 45.0 << 315.0 << 31;
        QTest::newRow("300") << 300.0 << 30.0 << 3;
        QTest::newRow("135") << 135.0 << 45.0 << 4;
        QTest::newRow("360 like 0") << 360.0 << 270.0 << 27;
        QTest::newRow("269.5") << 269.5 << 359.5 << 35;
    }
    void toStrike()
    {
        QFETCH(double, dipDirection);
        QFETCH(double, strike);
        QFETCH(int, sector);
        // QCOMPARE on doubles is a relative comparison, so the rows expecting strike 0 pass only
        // with an exact zero.
        QCOMPARE(RoseBinning::toStrike(dipDirection), strike);
        QCOMPARE(RoseBinning::sectorOf(RoseBinning::toStrike(dipDirection)), sector);
    }

    void fiveStepScale_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("step");
        QTest::newRow("none") << 0 << 0 << 0;
        for (int c = 1; c <= 5; ++c)
            QTest::newRow(qPrintable(QString::number(c))) << c << 5 << 1;
        // The outer ring is the smallest multiple of five that holds the largest count, and the
        // step is a fifth of it: 11 gives 15 and 3.
        QTest::newRow("6") << 6 << 10 << 2;
        QTest::newRow("10") << 10 << 10 << 2;
        QTest::newRow("11") << 11 << 15 << 3;
        QTest::newRow("23") << 23 << 25 << 5;
        QTest::newRow("26") << 26 << 30 << 6;
    }
    void fiveStepScale()
    {
        QFETCH(int, largest);
        QFETCH(int, outer);
        QFETCH(int, step);
        // Starting from -1 makes the "none" row fail unless the zeros are really written.
        int o = -1, s = -1;
        RoseBinning::fiveStepScale(largest, &o, &s);
        QCOMPARE(o, outer);
        QCOMPARE(s, step);
    }

    void binCountsAndMeans()
    {
        const RoseBinning::Result r = RoseBinning::binDipDirections({5.0, 2.0, 45.0, 10.0});
        QCOMPARE(r.counts.size(), 36);
        QCOMPARE(r.means.size(), 36);
        QCOMPARE(r.counts[0], 2);
        QCOMPARE(r.means[0], 3.5);
        QCOMPARE(r.counts[1], 1);
        QCOMPARE(r.means[1], 10.0);
        QCOMPARE(r.counts[4], 1);
        QCOMPARE(r.means[4], 45.0);
        QCOMPARE(r.counts[2], 0);
        QCOMPARE(r.means[2], 0.0);
        QCOMPARE(r.outerValue, 5);
        QCOMPARE(r.ringStep, 1);
        QVERIFY(r.skipped.isEmpty());
    }

    // 360 is due north: it counts in sector 0 and adds 0 to the mean, so 2 and 360 average to 1, not 181.
    void dipDirection360CountsAsNorth()
    {
        const RoseBinning::Result r = RoseBinning::binDipDirections({360.0, 2.0});
        QCOMPARE(r.counts[0], 2);
        QCOMPARE(r.means[0], 1.0);
        QCOMPARE(r.counts[35], 0);
        QVERIFY(r.skipped.isEmpty());
    }

    void outsideValuesAreLoggedWithSortedPosition()
    {
        LogCapture log;
        const RoseBinning::Result r = RoseBinning::binDipDirections({370.0, 20.0, -10.0, -5.0});
        // Sorted: -10 (0), -5 (1), 20 (2), 370 (3).
        QCOMPARE(r.skipped, QVector<int>({0, 3}));
        // -5 counts in sector 0 and enters the mean as it is, not wrapped to 355.
        QCOMPARE(r.counts[0], 1);
        QCOMPARE(r.means[0], -5.0);
        QCOMPARE(r.counts[2], 1);
        QVERIFY2(log.contains(QStringLiteral("倾向玫瑰图检测到错误的数据 ... 0\r\n")),
                 qPrintable(log.messages().join('|')));
        QVERIFY(log.contains(QStringLiteral("倾向玫瑰图检测到错误的数据 ... 3\r\n")));
    }

    void emptyListGivesZeroCounts()
    {
        const RoseBinning::Result r = RoseBinning::binDipDirections({});
        QCOMPARE(r.counts, QVector<int>(36, 0));
        QCOMPARE(r.outerValue, 0);
        QCOMPARE(r.ringStep, 0);
    }

    void strikeBinningAndNanGoLast()
    {
        LogCapture log;
        // The input is dip directions: 45, 300 and 0 become strikes 315, 30 and 270. NaN has no
        // order among numbers, so it must be placed behind them, here at position 3.
        const RoseBinning::Result r =
            RoseBinning::binStrikes({45.0, std::numeric_limits<double>::quiet_NaN(), 300.0, 0.0});
        QCOMPARE(r.counts[31], 1);
        QCOMPARE(r.counts[3], 1);
        QCOMPARE(r.counts[27], 1);
        QCOMPARE(r.skipped, QVector<int>({3}));
        QVERIFY(log.contains(QStringLiteral("走向玫瑰图检测到错误的数据 ... 3\r\n")));
        // Sectors 9 to 26 cover strikes from 90 to just under 270, the half that folding leaves
        // empty.
        for (int k = 9; k < 27; ++k)
            QCOMPARE(r.counts[k], 0);
    }

    void largestCountSetsScale()
    {
        // The parentheses matter: in braces this would be a list of the two values 23 and 123.
        QVector<double> values(23, 123.0);
        values << 5.0;
        const RoseBinning::Result r = RoseBinning::binDipDirections(values);
        QCOMPARE(r.counts[12], 23);
        QCOMPARE(r.outerValue, 25);
        QCOMPARE(r.ringStep, 5);
    }
};

QTEST_GUILESS_MAIN(TestRoseBinning)
#include "tst_rosebinning.moc"
