// The gamma curve panel's geometry as plain functions: scales, curve area, sample mapping, curve points,
// trimming of a new mark and the mark column; expected values worked out by hand.
#include <QFont>
#include <QFontMetrics>
#include <QtTest>

#include "rockdesc/grcurvelayout.h"

namespace
{

// Sets only the two sample indices, which are the extent of a stored mark in the trimming test;
// the other fields stay as the constructor left them.
QSharedPointer<GrRockDescInfo> mark(int start, int stop)
{
    QSharedPointer<GrRockDescInfo> m(new GrRockDescInfo);
    m->start_idx = start;
    m->stop_idx = stop;
    return m;
}

// Collects the values of one kind of tick in the order the layout returned them, so comparing the
// result with a list also checks the order, not just the set.
QList<int> values(const QVector<GrCurveLayout::Tick> &ticks, bool major)
{
    QList<int> out;
    for (const GrCurveLayout::Tick &t : ticks) {
        if (t.major == major)
            out << t.value;
    }
    return out;
}

} // namespace

// Qt Test pairs each function with the one of the same name plus _data and runs it once per row of
// that table. Both names must change together, and QFETCH must repeat the column's name and type
// exactly, or the test aborts.
class TestGrCurveLayout : public QObject
{
    Q_OBJECT

private slots:
    void roundTens_data();
    void roundTens();
    void displayRanges_data();
    void displayRanges();
    void gammaTicks();
    void temperatureTicks_data();
    void temperatureTicks();
    void depthTicks_data();
    void depthTicks();
    void curveArea_data();
    void curveArea();
    void sampleMapping_data();
    void sampleMapping();
    void curvePointsOnePerRow_data();
    void curvePointsOnePerRow();
    void trimInterval_data();
    void trimInterval();
    void markNumbersAndCorners();
    void wrapText();
    void columnTops_data();
    void columnTops();
};

// Expected rule: a multiple of ten stays, other values go to the next ten away from zero, so 21
// gives 30 and -21 gives -30.
void TestGrCurveLayout::roundTens_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("r");
    QTest::newRow("12") << 12.0 << 20;
    QTest::newRow("18.7") << 18.7 << 20;
    QTest::newRow("20") << 20.0 << 20;
    QTest::newRow("21") << 21.0 << 30;
    // The exception to rounding away from zero: a fraction below one in size gives 0, not 10 or
    // -10.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-5") << -5.0 << -10;
    QTest::newRow("-20") << -20.0 << -20;
    QTest::newRow("-21") << -21.0 << -30;
}

void TestGrCurveLayout::roundTens()
{
    QFETCH(double, v);
    QFETCH(int, r);
    QCOMPARE(GrCurveLayout::roundTens(v), r);
}

void TestGrCurveLayout::displayRanges_data()
{
    QTest::addColumn<QVector<double>>("input"); // gr min, gr max, temp min, temp max
    QTest::addColumn<int>("grZoom");
    QTest::addColumn<int>("tempZoom");
    QTest::addColumn<QVector<double>>("scales");
    // The gamma scale spans at least 0 to 100, so 20..60 does not narrow it. The temperature
    // minimum is the rounded ten less 10: 12 rounds to 20 and gives 10, while the maximum 18
    // simply becomes 20.
    QTest::newRow("gamma 20..60, temp 12..18")
        << QVector<double>{20, 60, 12, 18} << 1 << 1 << QVector<double>{0, 100, 10, 20};
    QTest::newRow("temp -20..80") << QVector<double>{0, 100, -20, 80} << 1 << 1 << QVector<double>{0, 100, -30, 80};
    QTest::newRow("negative gamma minimum")
        << QVector<double>{-35, 60, 0, 10} << 1 << 1 << QVector<double>{-40, 100, -10, 10};
    QTest::newRow("temperatures below 0")
        << QVector<double>{0, 50, -15, -5} << 1 << 1 << QVector<double>{0, 100, -30, -10};
    // Zoom stretches the upper end only: 150 doubles to 300 and the minimum stays 0. The
    // temperature minimum 10 is already a ten, so taking 10 off puts the scale's start at 0.
    QTest::newRow("gamma zoom 2") << QVector<double>{0, 150, 10, 20} << 2 << 1 << QVector<double>{0, 300, 0, 20};
    // At zoom 1 the same temperatures give 0..20, as in the row above; zoom 3 raises the upper end
    // to 40 and leaves the minimum alone.
    QTest::newRow("temp zoom 3") << QVector<double>{0, 100, 10, 20} << 1 << 3 << QVector<double>{0, 100, 0, 40};
    // A gamma minimum above zero does not lift the scale: it still starts at 0, and only the
    // maximum is rounded, from 345 to 350.
    QTest::newRow("gamma above 100") << QVector<double>{120, 345, 0, 1} << 1 << 1 << QVector<double>{0, 350, -10, 10};
    // Equal minimum and maximum must still give a scale with width, since positions are found by
    // dividing by it. For 20..20 the ten taken off the minimum does this, giving 10..20.
    QTest::newRow("zero-width ranges") << QVector<double>{50, 50, 20, 20} << 1 << 1 << QVector<double>{0, 100, 10, 20};
}

void TestGrCurveLayout::displayRanges()
{
    QFETCH(QVector<double>, input);
    QFETCH(int, grZoom);
    QFETCH(int, tempZoom);
    QFETCH(QVector<double>, scales);
    const GrCurveLayout::Ranges r =
        GrCurveLayout::displayRanges(input[0], input[1], input[2], input[3], grZoom, tempZoom);
    QCOMPARE(r.grMin, scales[0]);
    QCOMPARE(r.grMax, scales[1]);
    QCOMPARE(r.tempMin, scales[2]);
    QCOMPARE(r.tempMax, scales[3]);
}

void TestGrCurveLayout::gammaTicks()
{
    // 0..100: a tick every 2, a label every 20.
    const auto ticks = GrCurveLayout::gammaTicks(0, 100);
    // Both ends of the scale are left out: the even numbers 2 to 98 make 49 ticks, not 51.
    QCOMPARE(ticks.size(), 49);
    QCOMPARE(values(ticks, true), (QList<int>{20, 40, 60, 80}));
    QCOMPARE(ticks.first().value, 2);
    QCOMPARE(ticks.last().value, 98);
    // -40..100: step 2, major 20; zero is a major tick.
    QVERIFY(values(GrCurveLayout::gammaTicks(-40, 100), true).contains(0));
    QCOMPARE(values(GrCurveLayout::gammaTicks(-40, 100), true), (QList<int>{-20, 0, 20, 40, 60, 80}));
}

void TestGrCurveLayout::temperatureTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QList<int>>("minor");
    QTest::addColumn<QList<int>>("major");
    // The span of 10 holds no labelled tick, because the ends 10 and 20 are excluded.
    QTest::newRow("10..20: ticks every 2, labels only at the ends")
        << 10.0 << 20.0 << QList<int>{12, 14, 16, 18} << QList<int>{};
    QTest::newRow("-30..10: step 0 falls back")
        << -30.0 << 10.0 << QList<int>{-28, -26, -24, -22, -18, -16, -14, -12, -8, -6, -4, -2, 2, 4, 6, 8}
        << QList<int>{-20, -10, 0};
    // Ticks lie on multiples of the step, not at distances from the minimum: from -30 with step 4
    // the first is -28. Multiples of 20 are missing from the minor list because they appear as
    // major ticks.
    QTest::newRow("-30..80: minor 4, major 20")
        << -30.0 << 80.0
        << QList<int>{-28, -24, -16, -12, -8, -4, 4, 8, 12, 16, 24, 28, 32, 36, 44, 48, 52, 56, 64, 68, 72, 76}
        << QList<int>{-20, 0, 20, 40, 60};
}

void TestGrCurveLayout::temperatureTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QList<int>, minor);
    QFETCH(QList<int>, major);
    const auto ticks = GrCurveLayout::temperatureTicks(min, max);
    QCOMPARE(values(ticks, false), minor);
    QCOMPARE(values(ticks, true), major);
}

void TestGrCurveLayout::depthTicks_data()
{
    // Depths go in as centimetres, so 1000 is 10 m, and the tick values come back in the same
    // unit.
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("e");
    QTest::addColumn<int>("minorCount");
    QTest::addColumn<QList<int>>("major");
    // 2 m: step (199 / 100) + 1 = 2 cm, labels every 20 cm.
    QTest::newRow("10 m to 12 m") << 1000.0 << 1200.0 << 90
                                  << QList<int>{1020, 1040, 1060, 1080, 1100, 1120, 1140, 1160, 1180};
    // 0.5 m: 1 cm ticks, labels every 10 cm.
    QTest::newRow("10 m to 10.5 m") << 1000.0 << 1050.0 << 45 << QList<int>{1010, 1020, 1030, 1040};
    QTest::newRow("no span") << 1000.0 << 1000.0 << 0 << QList<int>{};
}

void TestGrCurveLayout::depthTicks()
{
    QFETCH(double, s);
    QFETCH(double, e);
    QFETCH(int, minorCount);
    QFETCH(QList<int>, major);
    const auto ticks = GrCurveLayout::depthTicks(s, e);
    // Minor ticks are checked by count alone. From 1000 to 1200 in steps of 2 there are 99 ticks
    // inside the ends; 9 are major, which leaves 90.
    QCOMPARE(values(ticks, false).size(), minorCount);
    QCOMPARE(values(ticks, true), major);
}

void TestGrCurveLayout::curveArea_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("height");
    // Window 800 x 600, margins 60, 35, 250, 35: available height 530, from row 35.
    QTest::newRow("full window") << 10.0 << 12.0 << 2.0 << 530;
    QTest::newRow("0.5 m in 2 m: upper quarter") << 10.0 << 10.5 << 2.0 << 133; // 132.5 rounds up
    QTest::newRow("longer than the window length") << 10.0 << 13.0 << 2.0 << 530;
    QTest::newRow("window length 0 counts as the span") << 10.0 << 10.5 << 0.0 << 530;
    QTest::newRow("negative window length") << 10.0 << 10.5 << -1.0 << 530;
    QTest::newRow("single sample: no height") << 10.0 << 10.0 << 2.0 << 0;
    // Here the span and the window length are both 0, so their ratio has no value; the expected
    // result is an area without height.
    QTest::newRow("single sample, length 0") << 10.0 << 10.0 << 0.0 << 0;
}

void TestGrCurveLayout::curveArea()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(double, length);
    QFETCH(int, height);
    const QRect area = GrCurveLayout::curveArea(QRect(0, 0, 800, 600), QMargins(60, 35, 250, 35), start, stop, length);
    QCOMPARE(area.left(), 60);
    // QRect::right() is left + width - 1: the margins leave 800 - 60 - 250 = 490 columns, and 60 +
    // 490 - 1 = 549.
    QCOMPARE(area.right(), 549);
    QCOMPARE(area.top(), 35);
    QCOMPARE(area.height(), height);
}

void TestGrCurveLayout::sampleMapping_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("row");
    // 200 samples from index 1000 over 530 rows from row 35: 2.65 rows per sample.
    QTest::newRow("first") << 1000 << 35;
    QTest::newRow("middle") << 1100 << 300;
    QTest::newRow("one") << 1001 << 38;   // 2.65 -> 3
    QTest::newRow("last") << 1199 << 562; // 527.35 -> 527
}

void TestGrCurveLayout::sampleMapping()
{
    QFETCH(int, index);
    QFETCH(int, row);
    // One table serves both directions. That works only because a sample takes more than one row
    // (2.65), so no two samples share a row.
    QCOMPARE(GrCurveLayout::rowOfIndex(index, 1000, 200, 35, 530), row);
    // The way back has to round as well: row 562 is 527 rows down, 527 / 2.65 = 198.87, which must
    // become sample 199; cutting off the fraction would give 198.
    QCOMPARE(GrCurveLayout::indexAtRow(row, 1000, 1199, 200, 35, 530), index);
    // The bottom row is limited to the last sample; an area of no height maps everything to the first.
    QCOMPARE(GrCurveLayout::indexAtRow(35 + 530, 1000, 1199, 200, 35, 530), 1199);
    QCOMPARE(GrCurveLayout::indexAtRow(300, 1000, 1199, 200, 35, 0), 1000);
    // A rectangle whose bottom lies above its top reports a negative height: no area either.
    QCOMPARE(GrCurveLayout::indexAtRow(300, 1000, 1199, 200, 35, -1), 1000);
    QCOMPARE(GrCurveLayout::indexAtRow(20, 1000, 1199, 200, 35, -2), 1000);
}

void TestGrCurveLayout::curvePointsOnePerRow_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("points");
    QTest::newRow("100000 samples in 800 rows") << 100000 << 800 << 800;
    QTest::newRow("1000 samples in 800 rows") << 1000 << 800 << 800;
    QTest::newRow("300 samples in 800 rows") << 300 << 800 << 300;
    QTest::newRow("no height") << 300 << 0 << 0;
}

void TestGrCurveLayout::curvePointsOnePerRow()
{
    QFETCH(int, count);
    QFETCH(int, height);
    QFETCH(int, points);
    const QRect area(100, 50, 500, height);
    // Value k: x = 100 + k * 500 / count on the scale 0..count.
    const QVector<QPointF> p = GrCurveLayout::curvePoints(
        count, [](int k) { return double(k); }, 0.0, double(count), area);
    QCOMPARE(p.size(), points);
    for (int i = 1; i < p.size(); ++i)
        QVERIFY(p[i].y() > p[i - 1].y());
    // Against walking every record and keeping the last one of each row.
    if (height > 0) {
        // QMap iterates in key order, so its entries come out from the top row down, in step with
        // the points.
        QMap<int, int> lastOfRow;
        // Records are visited in ascending order, so a later one overwrites an earlier one in the
        // same row. The integer division floors the row, and the product is formed in 64 bits
        // first.
        for (int k = 0; k < count; ++k)
            lastOfRow[int(qint64(k) * height / count)] = k;
        // Must come before the loop: a failed QCOMPARE leaves the function, so p[i] is not read
        // past the end when the sizes differ.
        QCOMPARE(p.size(), lastOfRow.size());
        int i = 0;
        for (auto it = lastOfRow.cbegin(); it != lastOfRow.cend(); ++it, ++i) {
            QCOMPARE(p[i].y(), double(50 + it.key()));
            QCOMPARE(p[i].x(), 100.0 + it.value() * 500.0 / count);
        }
    }
    if (count == 1000) {
        // Row 0 holds records 0 and 1 (1 * 800 / 1000 = 0.8): the last of them is kept.
        QCOMPARE(p[0].y(), 50.0);
        // Keeping the first record of the row instead would give x = 100.0; record 1 gives 100.5.
        QCOMPARE(p[0].x(), 100.0 + 1 * 500.0 / 1000);
        // The last record, 999, falls in row 999 * 800 / 1000 = 799, so the curve reaches the
        // bottom row.
        QCOMPARE(p.last().y(), 50.0 + 799);
    }
    // The table's row without height also has 300 samples but yields no points, so the height test
    // keeps p[3] from being read in an empty vector.
    if (count == 300 && height > 0) {
        // Record 3 lies at row floor(3 * 800 / 300) = 8.
        QCOMPARE(p[3].y(), 58.0);
    }
}

void TestGrCurveLayout::trimInterval_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("newTop");
    QTest::addColumn<int>("newBottom");
    // Stored marks: 100..200 and 300..400.
    QTest::newRow("top inside a mark") << 150 << 250 << true << 200 << 250;
    QTest::newRow("bottom inside a mark") << 250 << 350 << true << 250 << 300;
    QTest::newRow("both ends inside two marks") << 150 << 350 << true << 200 << 300;
    // An interval that encloses a whole mark is kept untouched, although it overlaps that mark;
    // only an end lying inside a mark is moved.
    QTest::newRow("strictly containing a mark") << 50 << 250 << true << 50 << 250;
    // Touching is not overlapping: an end equal to a mark's boundary stays where it is.
    QTest::newRow("starting at a mark's stop") << 200 << 250 << true << 200 << 250;
    QTest::newRow("ending at a mark's start") << 250 << 300 << true << 250 << 300;
    // Lying wholly inside one mark leaves nothing to keep. The call returns false and both ends
    // keep their old values.
    QTest::newRow("swallowed") << 120 << 180 << false << 120 << 180;
    QTest::newRow("free") << 220 << 260 << true << 220 << 260;
    QTest::newRow("reversed") << 260 << 220 << false << 260 << 220;
}

void TestGrCurveLayout::trimInterval()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(bool, kept);
    QFETCH(int, newTop);
    QFETCH(int, newBottom);
    const QList<QSharedPointer<GrRockDescInfo>> marks{mark(100, 200), mark(300, 400)};
    // The call moves the ends in place through top and bottom, which are local copies made by
    // QFETCH, so the table is not altered.
    QCOMPARE(GrCurveLayout::trimInterval(top, bottom, marks), kept);
    QCOMPARE(top, newTop);
    QCOMPARE(bottom, newBottom);
}

void TestGrCurveLayout::markNumbersAndCorners()
{
    QCOMPARE(GrCurveLayout::markNumber(1), QStringLiteral("①"));
    QCOMPARE(GrCurveLayout::markNumber(10), QStringLiteral("⑩"));
    QCOMPARE(GrCurveLayout::markNumber(11), QStringLiteral("(11)"));
    // The corners run from the first x and y down, across and back up: (120, 5), (120, 40), (880,
    // 40), (880, 5).
    QCOMPARE(GrCurveLayout::cornerText(120, 5, 880, 40), QStringLiteral("(120, 5); (120, 40); (880, 40); (880, 5)"));
}

void TestGrCurveLayout::wrapText()
{
    QFont font;
    // A size in pixels keeps the text width independent of the screen's resolution, which a point
    // size would not.
    font.setPixelSize(15);
    const QFontMetrics fm(font);
    QCOMPARE(GrCurveLayout::wrapText(QStringLiteral("短"), fm, 166), QStringList{QStringLiteral("短")});
    // The text has no spaces, so a line break has to fall between characters.
    const QString long_ = QString::fromUtf8("灰白色中粒砂岩，含少量泥质条带，裂隙面平直，局部充填方解石脉，岩芯较完整");
    const QStringList lines = GrCurveLayout::wrapText(long_, fm, 166);
    // Guards the checks below: with a single line, the loop over full lines would have nothing to
    // test.
    QVERIFY(lines.size() > 1);
    // Joining without a separator must return the text, so wrapping may neither drop nor add a
    // character at a break.
    QCOMPARE(lines.join(QString()), long_);
    for (const QString &line : lines)
        QVERIFY2(fm.horizontalAdvance(line) < 166, qPrintable(line));
    // Each full line is as long as it can be: one more character would reach the width.
    for (int i = 0; i + 1 < lines.size(); ++i)
        QVERIFY(fm.horizontalAdvance(lines[i] + lines[i + 1].left(1)) >= 166);
}

void TestGrCurveLayout::columnTops_data()
{
    QTest::addColumn<QVector<int>>("anchors");
    QTest::addColumn<QVector<int>>("heights");
    QTest::addColumn<QVector<int>>("tops");
    // Curve area rows 35 to 564.
    QTest::newRow("far apart: 10 above each anchor")
        << QVector<int>{100, 300} << QVector<int>{50, 50} << QVector<int>{90, 290};
    // Only the first top is its anchor less 10; the next ones would overlap, so each starts where
    // the block above ends: 90 + 50 = 140, then 140 + 50 = 190.
    QTest::newRow("close together: stacked")
        << QVector<int>{100, 105, 110} << QVector<int>{50, 50, 50} << QVector<int>{90, 140, 190};
    // Ten above the anchors would be 490 and 500. The last block must end at 564, so it starts at
    // 564 - 60 = 504, and the one before it moves up to 504 - 60 = 444.
    QTest::newRow("near the bottom: pushed up")
        << QVector<int>{500, 510} << QVector<int>{60, 60} << QVector<int>{444, 504};
    // The blocks need 800 rows and the area has 530. The stack then starts at row 35 and runs past
    // the bottom instead of starting above the area.
    QTest::newRow("no room: from the top") << QVector<int>{40, 50} << QVector<int>{400, 400} << QVector<int>{35, 435};
}

void TestGrCurveLayout::columnTops()
{
    QFETCH(QVector<int>, anchors);
    QFETCH(QVector<int>, heights);
    QFETCH(QVector<int>, tops);
    QCOMPARE(GrCurveLayout::columnTops(anchors, heights, 35, 564), tops);
}

// QTEST_MAIN creates the application object that QFont and QFontMetrics need in the wrapping test;
// the variant without an application would not do.
QTEST_MAIN(TestGrCurveLayout)
#include "tst_grcurvelayout.moc"
