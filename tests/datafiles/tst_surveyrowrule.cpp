// The one rule for a survey's rows: which rows are damaged (at the head, inside, at the tail), where a second stretch
// begins that the survey stops at, and where the rule cannot tell. Each bound is tried just inside and just outside,
// forward and upward: the step between two rows (a jump of 24,999 and 25,000 counts, a drop of 1,999 and 2,000), the
// rows one damaged place may hold (16 and 17), a damaged place against the rest (fewer rows or not), a depth a hole
// has (15,000 m and a count beyond), and the number of breaks the rule keeps.
#include <QtTest>

#include <limits>

#include "datafiles/miscutils.h"
#include "datafiles/surveyrowrule.h"
#include "support/probefilewriter.h"

namespace
{

constexpr qint32 kMax = std::numeric_limits<qint32>::max();

QVector<qint32> ramp(int rows, qint32 first = 0, qint32 step = 2)
{
    QVector<qint32> counts;
    for (int n = 0; n < rows; ++n)
        counts << first + step * n;
    return counts;
}

// counts with rows from..from+n-1 set to value.
QVector<qint32> with(QVector<qint32> counts, int from, int n, qint32 value)
{
    for (int r = from; r < from + n; ++r)
        counts[r] = value;
    return counts;
}

QVector<int> rows(int from, int n)
{
    QVector<int> out;
    for (int r = from; r < from + n; ++r)
        out << r;
    return out;
}

LYNXheader headerOf(int direction)
{
    LYNXheader h = ProbeFileWriter::qsiHeader(774);
    ProbeFileWriter::setPulseStepUnits(h, 50000); // 0.5 mm
    // Forward from 10.00 m; upward from 25.00 m, the depth falling as the counts grow.
    MiscUtils::setHeaderBeginDepth(&h, direction == 2 ? 2500 : 1000);
    h.move_dir = direction;
    return h;
}

} // namespace

class TestSurveyRowRule : public QObject
{
    Q_OBJECT

private slots:
    void sorts_data();
    void sorts();
    void manyBreaksAreUndecided();
};

void TestSurveyRowRule::sorts_data()
{
    QTest::addColumn<int>("direction");
    // Upward, the table's counts are lifted by 200,000, so that none is negative: a negative count of an upward survey
    // is judged as its sign-mended value (rows of their own below).
    QTest::addColumn<bool>("lifted");
    QTest::addColumn<QVector<qint32>>("counts");
    QTest::addColumn<QVector<int>>("damaged");
    QTest::addColumn<int>("stopRow");
    QTest::addColumn<bool>("undecided");

    const QVector<qint32> sound = ramp(3001);
    // The rows 10.00 to 11.50 m and 1,999 ... 25,001 counts on: two stretches of 751 rows.
    auto twoStretches = [](qint32 step) {
        QVector<qint32> c = ramp(751);
        c += ramp(751, 1500 + step);
        return c;
    };
    for (int direction : {1, 2}) {
        const QString dir = direction == 2 ? QStringLiteral("upward: ") : QStringLiteral("forward: ");
        auto row = [&dir, direction](const char *name) {
            return &(QTest::newRow(qPrintable(dir + QLatin1String(name))) << direction << (direction == 2));
        };
        *row("sound") << sound << QVector<int>() << -1 << false;
        *row("one row") << QVector<qint32>{4000} << QVector<int>() << -1 << false;
        *row("rows sharing one count") << QVector<qint32>(50, 30000) << QVector<int>() << -1 << false;

        // A step within the jump bound is no damage wherever it lies, the first row included.
        *row("gap of 24999 after row 1") << with(sound, 0, 1, -24997) << QVector<int>() << -1 << false;
        *row("gap of 25000 after row 1") << with(sound, 0, 1, -24998) << QVector<int>{0} << -1 << false;
        *row("gap of 24999 after row 2") << [&] {
            QVector<qint32> c = ramp(2);
            c += ramp(2999, 2 + 24999);
            return c;
        }() << QVector<int>() << -1 << false;
        *row("a recorder's pause of 3 m after row 1") << [&] {
            QVector<qint32> c{0};
            c += ramp(3000, 6000);
            return c;
        }() << QVector<int>() << -1 << false;
        *row("counts from -6000: a probe started 3 m above its start")
            << ramp(3001, -6000) << QVector<int>() << -1 << false;
        *row("gap of 24999 inside") << twoStretches(24999) << QVector<int>() << -1 << false;
        *row("jump of 25000 between two stretches") << twoStretches(25000) << QVector<int>() << 751 << true;
        // A drop within its bound is a step like any other; beyond it the survey stops at the second stretch.
        *row("drop of 1999 between two stretches") << twoStretches(-1999) << QVector<int>() << -1 << false;
        // A drop of 2,000 whose next row goes on within the drop bound of the rows before it: that row alone breaks.
        *row("drop of 2000 between two stretches") << twoStretches(-2000) << QVector<int>{751} << -1 << false;
        *row("drop of 2040 between two stretches") << twoStretches(-2040) << QVector<int>() << 751 << false;
        *row("second run from zero") << [] {
            QVector<qint32> c = ramp(1501, 0, 20);
            c += ramp(2001, 0, 20);
            return c;
        }() << QVector<int>() << 1501 << false;

        // Damaged rows at the head, inside and at the tail: counts beyond any hole, and counts a hole has that break
        // from the rest while the rows around them agree.
        *row("row 1 2^31-1") << with(sound, 0, 1, kMax) << QVector<int>{0} << -1 << false;
        *row("row 1 -100000") << with(sound, 0, 1, -100000) << QVector<int>{0} << -1 << false;
        *row("row 2 2^31-1") << with(sound, 1, 1, kMax) << QVector<int>{1} << -1 << false;
        *row("rows 1 and 2 2^31-1") << with(sound, 0, 2, kMax) << rows(0, 2) << -1 << false;
        *row("rows 1 and 2 -100000") << with(sound, 0, 2, -100000) << rows(0, 2) << -1 << false;
        *row("rows 1 and 3 2^31-1") << with(with(sound, 0, 1, kMax), 2, 1, kMax) << QVector<int>{0, 2} << -1 << false;
        *row("rows 1 and 3 -100000") << with(with(sound, 0, 1, -100000), 2, 1, -100000) << QVector<int>{0, 2} << -1
                                     << false;
        *row("row 1501 2^31-1") << with(sound, 1500, 1, kMax) << QVector<int>{1500} << -1 << false;
        *row("row 1501 30000 on") << with(sound, 1500, 1, 3000 + 30000) << QVector<int>{1500} << -1 << false;
        *row("row 1501 a drop of 2000") << with(sound, 1500, 1, 2998 - 2000) << QVector<int>{1500} << -1 << false;
        *row("last row 2^31-1") << with(sound, 3000, 1, kMax) << QVector<int>{3000} << -1 << false;
        *row("last two rows -100000") << with(sound, 2999, 2, -100000) << rows(2999, 2) << -1 << false;
        *row("last row a drop of 2000") << with(sound, 3000, 1, 6000 - 2002) << QVector<int>{3000} << -1 << false;
        *row("a damaged row beside a gap") << [] {
            QVector<qint32> c = ramp(1501);
            c += ramp(1500, 23000);
            c[1501] = -100000;
            return c;
        }() << QVector<int>{1501} << -1 << false;

        // A 300 m survey with one count damaged at row 100,001: that row alone, however far, every other row taken.
        *row("300 m, row 100001 9200000") << with(ramp(300000), 100000, 1, 9200000) << QVector<int>{100000} << -1
                                          << false;
        *row("300 m, row 100001 30000 on") << with(ramp(300000), 100000, 1, 200000 + 30000) << QVector<int>{100000}
                                           << -1 << false;

        // The rows one damaged place may hold.
        *row("16 rows at the head") << with(sound, 0, 16, -100000) << rows(0, 16) << -1 << false;
        *row("17 rows at the head") << with(sound, 0, 17, -100000) << QVector<int>() << 17 << true;
        *row("16 rows inside") << with(sound, 1500, 16, 90000) << rows(1500, 16) << -1 << false;
        // Seventeen rows are no few damaged rows: the second stretch starts with them and jumps forward.
        *row("17 rows inside") << with(sound, 1500, 17, 90000) << QVector<int>() << 1500 << true;
        *row("16 rows at the tail") << with(sound, 2985, 16, 90000) << rows(2985, 16) << -1 << false;
        *row("17 rows at the tail") << with(sound, 2984, 17, 90000) << QVector<int>() << 2984 << true;
        *row("17 rows at the tail after a drop") << with(sound, 2984, 17, 100) << QVector<int>() << 2984 << false;

        // A damaged place against the rest: of fewer rows than the rest, or the rule cannot tell.
        *row("three rows, the last breaks") << QVector<qint32>{0, 2, 30000} << QVector<int>{2} << -1 << false;
        *row("three rows, the first breaks") << QVector<qint32>{0, 30000, 30002} << QVector<int>{0} << -1 << false;
        *row("three rows, the middle breaks") << QVector<qint32>{0, 30000, 4} << QVector<int>{1} << -1 << false;
        *row("two rows that break") << QVector<qint32>{0, 30000} << QVector<int>() << 1 << true;
        *row("two rows, the first 2^31-1") << QVector<qint32>{kMax, 2} << QVector<int>{0} << -1 << false;
        *row("two rows, the last 2^31-1") << QVector<qint32>{0, kMax} << QVector<int>{1} << -1 << false;
        *row("every row 2^31-1") << QVector<qint32>(5, kMax) << rows(0, 5) << -1 << true;
    }
    // Upward, a count whose sign alone is wrong is judged as the repair writes it (negated), and breaks nothing; a
    // forward survey has no such count.
    QTest::newRow("upward: the last row's sign wrong")
        << 2 << false << with(ramp(3001), 3000, 1, -6000) << QVector<int>() << -1 << false;
    QTest::newRow("forward: the last row's sign wrong")
        << 1 << false << with(ramp(3001), 3000, 1, -6000) << QVector<int>{3000} << -1 << false;
    // A depth a hole has: 15,000 m at 0.5 mm a count from 10.00 m is 29,980,000 counts; one more lies beyond.
    // At a depth, the second row drops from the first: a second run, which the survey stops at.
    QTest::newRow("forward: two rows, the first at 15000 m")
        << 1 << false << QVector<qint32>{29980000, 2} << QVector<int>() << 1 << false;
    QTest::newRow("forward: two rows, the first beyond 15000 m")
        << 1 << false << QVector<qint32>{29980001, 2} << QVector<int>{0} << -1 << false;
    // Upward from 25.00 m: -15,000 m at 30,050,000 counts.
    QTest::newRow("upward: two rows, the first at -15000 m")
        << 2 << false << QVector<qint32>{30050000, 2} << QVector<int>() << 1 << false;
    QTest::newRow("upward: two rows, the first beyond -15000 m")
        << 2 << false << QVector<qint32>{30050001, 2} << QVector<int>{0} << -1 << false;
}

void TestSurveyRowRule::sorts()
{
    QFETCH(int, direction);
    QFETCH(bool, lifted);
    QFETCH(QVector<qint32>, counts);
    if (lifted)
        for (qint32 &c : counts)
            c = c == kMax ? c : c + 200000;
    QFETCH(QVector<int>, damaged);
    QFETCH(int, stopRow);
    QFETCH(bool, undecided);

    SurveyRowRule rule(headerOf(direction));
    for (qint32 c : counts)
        rule.add(c);
    const SurveyRowRule::Result r = rule.finish();
    QCOMPARE(r.rows, qint64(counts.size()));
    QVector<int> found;
    for (const SurveyRowRule::Span &s : r.damaged)
        for (qint64 n = s.first; n <= s.last; ++n)
            found << int(n);
    QCOMPARE(found, damaged);
    QCOMPARE(r.damagedRows, qint64(damaged.size()));
    QCOMPARE(r.stopRow, qint64(stopRow));
    QCOMPARE(r.undecided, undecided);
    if (undecided)
        return;

    // Every row is taken but the damaged ones and those from the stop on; the first and last taken carry their
    // counts.
    const int end = stopRow >= 0 ? stopRow : counts.size();
    QVector<int> taken;
    for (int n = 0; n < counts.size(); ++n) {
        const bool expected = n < end && !damaged.contains(n);
        QCOMPARE(r.isTaken(n), expected);
        if (expected)
            taken << n;
    }
    QCOMPARE(r.takenRows, qint64(taken.size()));
    QVERIFY(!taken.isEmpty());
    QCOMPARE(r.firstTakenRow, qint64(taken.first()));
    QCOMPARE(r.lastTakenRow, qint64(taken.last()));
    QCOMPARE(r.firstTakenCount, counts[taken.first()]);
    QCOMPARE(r.lastTakenCount, counts[taken.last()]);
    if (stopRow >= 0) {
        QCOMPARE(r.stopCount, counts[stopRow]);
        QCOMPARE(r.countBefore, counts[taken.last()]);
        QVERIFY(r.stopIsDrop);
    }
    // Each damaged place is placed where it lies against the rows taken, and named by the rows a user counts.
    for (const SurveyRowRule::Span &s : r.damaged) {
        const SurveyRowRule::Place place = s.last < taken.first()   ? SurveyRowRule::Head
                                           : s.first > taken.last() ? SurveyRowRule::Tail
                                                                    : SurveyRowRule::Inside;
        QCOMPARE(int(s.place), int(place));
        const QString named = s.rows() == 1 ? QStringLiteral("第 %1 行（脉冲数 %2）").arg(s.first + 1).arg(s.firstCount)
                                            : QStringLiteral("第 %1 ~ %2 行").arg(s.first + 1).arg(s.last + 1);
        QVERIFY2(r.damagedRowsText("test").contains(named), qPrintable(r.damagedRowsText("test")));
    }
}

// A file broken at every row is more than the rule keeps: it says so instead of sorting it, and holds no more than
// its bound however long the file.
void TestSurveyRowRule::manyBreaksAreUndecided()
{
    SurveyRowRule rule(headerOf(1));
    for (int n = 0; n < 100000; ++n)
        rule.add(n % 2 == 0 ? 0 : 30000);
    const SurveyRowRule::Result r = rule.finish();
    QVERIFY(r.undecided);
    QCOMPARE(r.rows, qint64(100000));
    QCOMPARE(r.stopRow, qint64(SurveyRowRule::kMaxRuns));
    QVERIFY(!r.isTaken(0));
}

QTEST_GUILESS_MAIN(TestSurveyRowRule)
#include "tst_surveyrowrule.moc"
