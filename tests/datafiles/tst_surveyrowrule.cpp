// The one rule for a survey's rows: which rows are damaged (at the head, inside, at the tail), which are left out over
// depths the survey already has, which stretches are kept beside the survey, and where no row can be taken. Each
// bound is tried just inside and just outside, forward and upward: the step between two rows (a jump of 24,999 and
// 25,000 counts, a drop of 1,999 and 2,000), a damaged place of 16, 17, 40 rows and thousands of places, a depth a
// hole has (15,000 m and a count beyond), a sound stretch beside rows going on across it, rows at depths the survey
// lacks after a drop, and hundreds of stretches.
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
};

void TestSurveyRowRule::sorts_data()
{
    QTest::addColumn<int>("direction");
    // Upward, the table's counts are lifted by 200,000, so that none is negative: a negative count of an upward survey
    // is judged as its sign-mended value (rows of their own below).
    QTest::addColumn<bool>("lifted");
    QTest::addColumn<QVector<qint32>>("counts");
    QTest::addColumn<QVector<int>>("damaged");
    QTest::addColumn<QVector<int>>("leftOver"); // over depths the survey has, after a drop
    QTest::addColumn<QVector<int>>("beside");   // kept as a survey of its own
    QTest::addColumn<bool>("undecided");

    const QVector<qint32> sound = ramp(3001);
    // The rows 10.00 to 11.50 m and 1,999 ... 25,001 counts on: two stretches of 751 rows.
    auto twoStretches = [](qint32 step) {
        QVector<qint32> c = ramp(751);
        c += ramp(751, 1500 + step);
        return c;
    };
    const QVector<int> none;
    for (int direction : {1, 2}) {
        const QString dir = direction == 2 ? QStringLiteral("upward: ") : QStringLiteral("forward: ");
        auto row = [&dir, direction](const char *name) {
            return &(QTest::newRow(qPrintable(dir + QLatin1String(name))) << direction << (direction == 2));
        };
        *row("sound") << sound << none << none << none << false;
        *row("one row") << QVector<qint32>{4000} << none << none << none << false;
        *row("rows sharing one count") << QVector<qint32>(50, 30000) << none << none << none << false;

        // A step within the jump bound is no damage wherever it lies, the first row included.
        *row("gap of 24999 after row 1") << with(sound, 0, 1, -24997) << none << none << none << false;
        *row("gap of 25000 after row 1") << with(sound, 0, 1, -24998) << QVector<int>{0} << none << none << false;
        *row("gap of 24999 after row 2") << [&] {
            QVector<qint32> c = ramp(2);
            c += ramp(2999, 2 + 24999);
            return c;
        }() << none << none << none << false;
        *row("a recorder's pause of 3 m after row 1") << [&] {
            QVector<qint32> c{0};
            c += ramp(3000, 6000);
            return c;
        }() << none << none << none << false;
        *row("counts from -6000: a probe started 3 m above its start")
            << ramp(3001, -6000) << none << none << none << false;
        *row("gap of 24999 inside") << twoStretches(24999) << none << none << none << false;
        // Two stretches a jump forward apart: neither is damage; the first is the survey, the second kept beside it.
        *row("jump of 25000 between two stretches") << twoStretches(25000) << none << none << rows(751, 751) << false;
        // A recorder paused over 30 m at 0.5 mm, and a counter that jumped by 2^16 and went on counting.
        *row("pause of 30 m") <<
            [] {
                QVector<qint32> c = ramp(1500);
                c += ramp(1501, 2998 + 60000);
                return c;
            }() << none << none
                              << rows(0, 1500) << false;
        *row("counter jump of 2^16 after 2900 rows") << [] {
            QVector<qint32> c = ramp(2900);
            c += ramp(101, 5798 + 65536);
            return c;
        }() << none << none << rows(2900, 101) << false;
        // A drop within its bound is a step like any other; beyond it the rows over depths the survey has are left
        // out, those going on past its end kept.
        *row("drop of 1999 between two stretches") << twoStretches(-1999) << none << none << none << false;
        // Of the rows after the drop, those above the survey's first row (its counts below 0) are no depth it holds:
        // kept beside.
        *row("drop of 2000 between two stretches")
            << twoStretches(-2000) << none << rows(1001, 501) << rows(751, 250) << false;
        *row("drop of 2040 between two stretches")
            << twoStretches(-2040) << none << rows(1021, 481) << rows(751, 270) << false;
        *row("pull-back of exactly 2000, not past the end") << [] {
            QVector<qint32> c = ramp(3001);
            c += ramp(1000, 4000);
            return c;
        }() << none << rows(3001, 1000) << none << false;
        *row("pull-back of three rows, going on past the end") << [] {
            QVector<qint32> c = ramp(3001);
            c << 3900 << 3950;
            c += ramp(1500, 4100);
            return c;
        }() << none << rows(3001, 953) << none << false;
        *row("second run from zero") <<
            [] {
                QVector<qint32> c = ramp(1501, 0, 20);
                c += ramp(2001, 0, 20);
                return c;
            }() << none << rows(1501, 1501)
                                     << none << false;
        // Three rows dropping 2,100 counts after 0 ... 400: a few rows, damaged.
        *row("three rows after a drop of 2100") << [] {
            QVector<qint32> c = ramp(201);
            c << -1700 << -1600 << -1500;
            return c;
        }() << rows(201, 3) << none << none << false;

        // Damaged rows at the head, inside and at the tail: counts beyond any hole, and counts a hole has that break
        // from the rest while the rows around them agree.
        *row("row 1 2^31-1") << with(sound, 0, 1, kMax) << QVector<int>{0} << none << none << false;
        *row("row 1 -100000") << with(sound, 0, 1, -100000) << QVector<int>{0} << none << none << false;
        *row("row 2 2^31-1") << with(sound, 1, 1, kMax) << QVector<int>{1} << none << none << false;
        *row("rows 1 and 2 2^31-1") << with(sound, 0, 2, kMax) << rows(0, 2) << none << none << false;
        *row("rows 1 and 2 -100000") << with(sound, 0, 2, -100000) << rows(0, 2) << none << none << false;
        *row("rows 1 and 3 2^31-1") << with(with(sound, 0, 1, kMax), 2, 1, kMax) << QVector<int>{0, 2} << none << none
                                    << false;
        *row("rows 1 and 3 -100000") << with(with(sound, 0, 1, -100000), 2, 1, -100000) << QVector<int>{0, 2} << none
                                     << none << false;
        *row("row 1501 2^31-1") << with(sound, 1500, 1, kMax) << QVector<int>{1500} << none << none << false;
        *row("row 1501 30000 on") << with(sound, 1500, 1, 3000 + 30000) << QVector<int>{1500} << none << none << false;
        *row("row 1501 a drop of 2000") << with(sound, 1500, 1, 2998 - 2000) << QVector<int>{1500} << none << none
                                        << false;
        // One count within the bounds of its neighbours, the survey going on after it as before.
        *row("row 1501 20000 on") << with(sound, 1500, 1, 3000 + 20000) << QVector<int>{1500} << none << none << false;
        *row("row 1501 a drop of 1500") << with(sound, 1500, 1, 2998 - 1500) << QVector<int>{1500} << none << none
                                        << false;
        *row("last row 2^31-1") << with(sound, 3000, 1, kMax) << QVector<int>{3000} << none << none << false;
        *row("last two rows -100000") << with(sound, 2999, 2, -100000) << rows(2999, 2) << none << none << false;
        *row("last row a drop of 2000") << with(sound, 3000, 1, 6000 - 2002) << QVector<int>{3000} << none << none
                                        << false;
        *row("a damaged row beside a gap") <<
            [] {
                QVector<qint32> c = ramp(1501);
                c += ramp(1500, 23000);
                c[1501] = -100000;
                return c;
            }() << QVector<int>{1501} << none
                                           << none << false;

        // A 300 m survey with one count damaged at row 100,001: that row alone, however far, every other row taken.
        *row("300 m, row 100001 9200000")
            << with(ramp(300000), 100000, 1, 9200000) << QVector<int>{100000} << none << none << false;
        *row("300 m, row 100001 30000 on")
            << with(ramp(300000), 100000, 1, 200000 + 30000) << QVector<int>{100000} << none << none << false;
        // Thousands of places are judged like one.
        *row("300 m, 2048 single damaged rows") <<
            [] {
                QVector<qint32> c = ramp(300000);
                for (int k = 0; k < 2048; ++k)
                    c[1000 + 100 * k] = 9200000;
                return c;
            }() <<
            [] {
                QVector<int> d;
                for (int k = 0; k < 2048; ++k)
                    d << 1000 + 100 * k;
                return d;
            }() << none << none << false;
        *row("300 m, 4097 rows at 2^31-1") <<
            [] {
                QVector<qint32> c = ramp(300000);
                for (int k = 0; k < 4097; ++k)
                    c[1000 + 50 * k] = kMax;
                return c;
            }() <<
            [] {
                QVector<int> d;
                for (int k = 0; k < 4097; ++k)
                    d << 1000 + 50 * k;
                return d;
            }() << none << none << false;

        // A damaged place of any length: 16, 17, 40 rows.
        *row("16 rows at the head") << with(sound, 0, 16, -100000) << rows(0, 16) << none << none << false;
        *row("17 rows at the head") << with(sound, 0, 17, -100000) << rows(0, 17) << none << none << false;
        *row("17 rows at the head, count 100000") << with(sound, 0, 17, 100000) << rows(0, 17) << none << none << false;
        *row("16 rows inside") << with(sound, 1500, 16, 90000) << rows(1500, 16) << none << none << false;
        *row("17 rows inside") << with(sound, 1500, 17, 90000) << rows(1500, 17) << none << none << false;
        *row("40 rows at 0 inside") << with(sound, 1500, 40, 0) << rows(1500, 40) << none << none << false;
        *row("500 rows at 0xFF inside") << with(sound, 1500, 500, 0xFF) << rows(1500, 500) << none << none << false;
        *row("16 rows at the tail") << with(sound, 2985, 16, 90000) << rows(2985, 16) << none << none << false;
        *row("17 rows at the tail") << with(sound, 2984, 17, 90000) << rows(2984, 17) << none << none << false;
        *row("17 rows at the tail after a drop")
            << with(sound, 2984, 17, 100) << rows(2984, 17) << none << none << false;

        // A damaged place against the rest.
        *row("three rows, the last breaks") << QVector<qint32>{0, 2, 30000} << QVector<int>{2} << none << none << false;
        *row("three rows, the first breaks")
            << QVector<qint32>{0, 30000, 30002} << QVector<int>{0} << none << none << false;
        *row("three rows, the middle breaks")
            << QVector<qint32>{0, 30000, 4} << QVector<int>{1} << none << none << false;
        *row("two rows that break") << QVector<qint32>{0, 30000} << QVector<int>{1} << none << none << false;
        *row("two rows, the first 2^31-1") << QVector<qint32>{kMax, 2} << QVector<int>{0} << none << none << false;
        *row("two rows, the last 2^31-1") << QVector<qint32>{0, kMax} << QVector<int>{1} << none << none << false;
        *row("every row 2^31-1") << QVector<qint32>(5, kMax) << rows(0, 5) << none << none << true;

        // A sound stretch is never damage because of rows elsewhere. Rows 1-1000 at 10.000-10.999 m, a 13 m pause,
        // rows 1001-2000 at 24.000-24.999 m, then rows going on from row 1000: both long stretches kept.
        *row("a pause and rows going on from before it") << [] {
            QVector<qint32> c = ramp(1000);
            c += ramp(1000, 28000);
            c += ramp(1001, 2000);
            return c;
        }() << none << none << rows(1000, 1000) << false;
        // Its smallest form: 10 rows, a 13 m pause, 10 rows, one row going on from row 10.
        *row("10 rows, a pause, 10 rows, one row going on") << [] {
            QVector<qint32> c = ramp(10);
            c += ramp(10, 26000);
            c << 20;
            return c;
        }() << none << none << rows(10, 10) << false;
        *row("10 rows, a pause, 10 rows") <<
            [] {
                QVector<qint32> c = ramp(10);
                c += ramp(10, 26000);
                return c;
            }() << none << none << rows(10, 10)
                                          << false;
        // A stretch that fell back within the drop bound is one sound stretch: 1,000 rows, 1,998 counts back and 100
        // rows again, a 13 m pause, 20 rows.
        *row("a fall within the drop bound, then a pause") << [] {
            QVector<qint32> c = ramp(1000);
            c += ramp(100, 0);
            c += ramp(20, 28000);
            return c;
        }() << none << none << rows(1100, 20) << false;
        // A short stretch, a pause past the jump bound, then a long stretch that falls back within the drop bound to
        // within the jump bound of the first: the long one goes on from no row of the short one (its first row lies
        // past the jump bound), so the two are no chain; the short one is kept beside.
        // Eight rows that advance at the survey's pace far from it are a few, no stretch of their own: damage.
        *row("eight advancing rows far from the survey") << [&] {
            QVector<qint32> c = sound;
            for (int k = 0; k < 8; ++k)
                c[1500 + k] = 500000 + 2 * k;
            return c;
        }() << rows(1500, 8) << none << none << false;
        *row("a short stretch, a pause, a stretch that falls back near it") << [] {
            QVector<qint32> c = ramp(20);
            c += ramp(500, 38 + 25012);
            c += ramp(500, 26048 - 1999);
            return c;
        }() << none << none << rows(0, 20) << false;
        // Rows at depths the survey does not hold are kept: pulled back above the start (7.000-7.999 m).
        *row("pulled back above the start") <<
            [] {
                QVector<qint32> c = ramp(2000);
                c += ramp(1000, -6000);
                return c;
            }() << none << none << rows(2000, 1000)
                                            << false;
        // A second run from zero over a damaged head: the depths only it holds (its first 50 rows) kept beside.
        *row("a run from zero over a damaged head") <<
            [] {
                QVector<qint32> c(50, kMax);
                c += ramp(3000, 100);
                c += ramp(1501, 0);
                return c;
            }() << rows(0, 50) << rows(3100, 1451) << rows(3050, 50)
                                                    << false;
        // A first run its second run covers: left out ahead of the survey.
        *row("a short run the next one covers") << [] {
            QVector<qint32> c = ramp(500);
            c += ramp(3000, -1802);
            return c;
        }() << none << rows(0, 500) << none << false;
        // A damaged row is no start a later stretch goes on from: row 2991 far below, then a pull-back above the
        // start 12,000 counts above it.
        *row("a damaged row, then a pull-back within reach of it") <<
            [] {
                QVector<qint32> c = with(ramp(3000), 2990, 1, -13000);
                c += ramp(600, -1000);
                return c;
            }() << QVector<int>{2990} << rows(3500, 100) << rows(3000, 500)
                                                                   << false;
        // A run from zero going on past a stretch of 9 rows after 8 of its own rows is one stretch, spliced after it:
        // its first rows are left out as depths the survey holds, none damaged.
        *row("a run from zero past a short stretch") << [] {
            QVector<qint32> c = ramp(9);
            c += ramp(20, 92192);
            c += ramp(25, 0);
            return c;
        }() << none << rows(29, 9) << rows(9, 20) << false;
        // The pace is not told by a few fast rows where every second row of the rest is damaged.
        *row("every second row damaged, a few fast rows") <<
            [] {
                QVector<qint32> c;
                for (int n = 0; n < 50000; ++n)
                    c << (n % 2 == 0 ? n : kMax);
                c += ramp(10, 49998 + 30000, 20000);
                return c;
            }() <<
            [] {
                QVector<int> d;
                for (int n = 1; n < 50000; n += 2)
                    d << n;
                return d;
            }() << none << rows(50000, 10) << false;
        // A second pass over a survey damaged at row 1501: its row at that depth alone is kept beside, with its
        // neighbours, so that the survey beside has a length.
        *row("a second pass over a damaged row") <<
            [] {
                QVector<qint32> c = with(ramp(3001), 1500, 1, kMax);
                c += ramp(2000, 0);
                return c;
            }() << QVector<int>{1500} << rows(3001, 1499) + rows(4503, 498)
                                                 << rows(4500, 3) << false;
        // Two rows of a second pass 57,000 counts apart are no survey of one piece: two surveys beside.
        *row("a second pass over two damaged rows far apart") <<
            [] {
                QVector<qint32> c = with(with(ramp(40001), 1500, 1, kMax), 30000, 1, kMax);
                c += ramp(35000, 0);
                return c;
            }() << QVector<int>{1500, 30000} << rows(40001, 1499) + rows(41503, 28497) + rows(70003, 4998)
                                                              << rows(41500, 3) + rows(70000, 3) << false;
        // No count of stretches changes the answer: 600 short stretches (each a pause apart) before a long stretch and
        // its pull-back past its end.
        *row("600 short stretches before a stretch and its pull-back") << [] {
            QVector<qint32> c;
            for (int k = 0; k < 600; ++k)
                c += ramp(12, 30000 * k);
            c += ramp(3000, 30000 * 600);
            c += ramp(2000, 30000 * 600 + 5998 - 2000);
            return c;
        }() << none << rows(600 * 12 + 3000, 1001) << rows(0, 600 * 12) << false;
    }
    // Upward, a count whose sign alone is wrong is judged as the repair writes it (negated), and breaks nothing, at
    // any row; a forward survey has no such count.
    QTest::newRow("upward: the last row's sign wrong")
        << 2 << false << with(ramp(3001), 3000, 1, -6000) << none << none << none << false;
    QTest::newRow("upward: row 1501's sign wrong")
        << 2 << false << with(ramp(3001), 1500, 1, -3000) << none << none << none << false;
    QTest::newRow("forward: the last row's sign wrong")
        << 1 << false << with(ramp(3001), 3000, 1, -6000) << QVector<int>{3000} << none << none << false;
    // A depth a hole has: 15,000 m at 0.5 mm a count from 10.00 m is 29,980,000 counts; one more lies beyond.
    // Of two rows that break, the second is the damaged one.
    QTest::newRow("forward: two rows, the first at 15000 m")
        << 1 << false << QVector<qint32>{29980000, 2} << QVector<int>{1} << none << none << false;
    QTest::newRow("forward: two rows, the first beyond 15000 m")
        << 1 << false << QVector<qint32>{29980001, 2} << QVector<int>{0} << none << none << false;
    // Upward from 25.00 m: -15,000 m at 30,050,000 counts.
    QTest::newRow("upward: two rows, the first at -15000 m")
        << 2 << false << QVector<qint32>{30050000, 2} << QVector<int>{1} << none << none << false;
    QTest::newRow("upward: two rows, the first beyond -15000 m")
        << 2 << false << QVector<qint32>{30050001, 2} << QVector<int>{0} << none << none << false;
    // A counter flip of 2^26 at row 101: every later row beyond 15,000 m. They outnumber the rows at a depth, so they
    // are kept beside; of fewer rows than the rest, they are damaged.
    QTest::newRow("forward: counter flip of 2^26 at row 101") << 1 << false << [] {
        QVector<qint32> c = ramp(100);
        c += ramp(2901, 198 + (1 << 26));
        return c;
    }() << none << none << rows(100, 2901) << false;
    // A counter flip of 2^31 that outnumbers the rest (forward: an upward survey's negative counts are read as counts
    // whose sign alone is wrong).
    QTest::newRow("forward: counter flip of 2^31 at row 101") << 1 << false << [] {
        QVector<qint32> c = ramp(100);
        for (int n = 0; n < 2901; ++n)
            c << qint32(quint32(198 + 2 * n) + 0x80000000u);
        return c;
    }() << none << none << rows(100, 2901) << false;
    QTest::newRow("forward: counter flip of 2^26 at row 2901") << 1 << false << [] {
        QVector<qint32> c = ramp(2900);
        c += ramp(101, 5798 + (1 << 26));
        return c;
    }() << rows(2900, 101) << none << none << false;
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
    QFETCH(QVector<int>, leftOver);
    QFETCH(QVector<int>, beside);
    QFETCH(bool, undecided);

    SurveyRowRule rule(headerOf(direction));
    for (qint32 c : counts)
        rule.add(c);
    const SurveyRowRule::Result r = rule.finish();
    QCOMPARE(r.rows, qint64(counts.size()));
    // The damaged rows; the places listed one by one are the first of them, the rest counted.
    QVector<int> found, listed;
    for (int n = 0; n < counts.size(); ++n)
        if (r.isDamaged(n))
            found << n;
    for (const SurveyRowRule::Span &s : r.damaged)
        for (qint64 n = s.first; n <= s.last; ++n)
            listed << int(n);
    QCOMPARE(found, damaged);
    QCOMPARE(r.damagedRows, qint64(damaged.size()));
    QCOMPARE(r.damaged.size(), int(qMin<qint64>(r.damagedPlaces, SurveyRowRule::kNamedPlaces)));
    QCOMPARE(listed, found.mid(0, listed.size()));
    QCOMPARE(r.undecided, undecided);
    if (undecided)
        return;

    // Every row is taken but the damaged ones, those left out and those kept beside; the first and last taken carry
    // their counts.
    QVector<int> taken, left, aside;
    for (int n = 0; n < counts.size(); ++n) {
        if (r.isTaken(n))
            taken << n;
        if (r.besideOf(n) >= 0)
            aside << n;
        QCOMPARE(r.isDamaged(n), damaged.contains(n));
    }
    for (const SurveyRowRule::Span &s : r.leftOver)
        for (qint64 n = s.first; n <= s.last; ++n)
            left << int(n);
    QCOMPARE(left, leftOver);
    QCOMPARE(aside, beside);
    // Each survey beside is at depths a hole has: rows beyond any (a counter flip) re-based to go on from the row
    // kept before them, at the survey's pace.
    for (const SurveyRowRule::Beside &b : r.beside) {
        QVERIFY2(qAbs(b.firstDepthCm) <= 1500000.0 && qAbs(b.lastDepthCm) <= 1500000.0,
                 qPrintable(r.besideText("test", b)));
        if (b.rebased) {
            QCOMPARE(b.baseRow, b.first - 1);
            QCOMPARE(qint64(counts[int(b.first)]) + b.shift, qint64(counts[int(b.baseRow)]) + 2);
            QVERIFY2(r.besideText("test", b).contains(QStringLiteral("按接续第 %1 行重新计数").arg(b.baseRow + 1)),
                     qPrintable(r.besideText("test", b)));
        }
    }
    QCOMPARE(r.takenRows, qint64(counts.size() - damaged.size() - leftOver.size() - beside.size()));
    QCOMPARE(r.takenRows, qint64(taken.size()));
    QVERIFY(!taken.isEmpty());
    QCOMPARE(r.firstTakenRow, qint64(taken.first()));
    QCOMPARE(r.lastTakenRow, qint64(taken.last()));
    QCOMPARE(r.firstTakenCount, counts[taken.first()]);
    QCOMPARE(r.lastTakenCount, counts[taken.last()]);
    QCOMPARE(r.stopRow, qint64(leftOver.isEmpty() ? -1 : leftOver.first()));
    if (!leftOver.isEmpty()) {
        QCOMPARE(r.stopCount, counts[leftOver.first()]);
        QVERIFY(r.stopIsDrop);
        // The words name a row before only where one is kept before.
        const QString words = r.stopText("test");
        QVERIFY2(words.contains(QStringLiteral("前一行")) == (leftOver.first() > 0 && r.isTaken(leftOver.first() - 1)),
                 qPrintable(words));
        if (leftOver.first() < taken.first())
            QVERIFY2(words.contains(QStringLiteral("在其后第 %1 行").arg(taken.first() + 1)), qPrintable(words));
    }
    // The survey's depths never fall but where two rows that follow one another in the file fell (within the drop
    // bound, as recorded).
    auto judged = [direction](qint32 c) { return direction == 2 ? qAbs(c) : c; };
    for (int k = 1; k < taken.size(); ++k)
        QVERIFY2(judged(counts[taken[k]]) >= judged(counts[taken[k - 1]]) || taken[k] == taken[k - 1] + 1,
                 qPrintable(QStringLiteral("row %1 after row %2").arg(taken[k] + 1).arg(taken[k - 1] + 1)));
    // Each damaged place is placed where it lies against the rows taken, and named by the rows a user counts.
    for (int i = 0; i < r.damaged.size(); ++i) {
        const SurveyRowRule::Span &s = r.damaged.at(i);
        const SurveyRowRule::Place place = s.last < taken.first()   ? SurveyRowRule::Head
                                           : s.first > taken.last() ? SurveyRowRule::Tail
                                                                    : SurveyRowRule::Inside;
        QCOMPARE(int(s.place), int(place));
        const QString named = s.rows() == 1 ? QStringLiteral("第 %1 行（脉冲数 %2）").arg(s.first + 1).arg(s.firstCount)
                                            : QStringLiteral("第 %1 ~ %2 行").arg(s.first + 1).arg(s.last + 1);
        if (i < 5)
            QVERIFY2(r.damagedRowsText("test").contains(named), qPrintable(r.damagedRowsText("test")));
        const QString words = r.placeText("test", s);
        QVERIFY2(words.startsWith(s.rows() == 1
                                      ? QStringLiteral("第 %1 行的脉冲数为 ").arg(s.first + 1)
                                      : QStringLiteral("第 %1 ~ %2 行的脉冲数为 ").arg(s.first + 1).arg(s.last + 1)),
                 qPrintable(words));
        if (!s.noDepth)
            QVERIFY2(words.endsWith(place == SurveyRowRule::Head   ? QStringLiteral("与其后各行不连续")
                                    : place == SurveyRowRule::Tail ? QStringLiteral("与其前各行不连续")
                                                                   : QStringLiteral("与前后各行不连续")),
                     qPrintable(words));
    }
}

QTEST_GUILESS_MAIN(TestSurveyRowRule)
#include "tst_surveyrowrule.moc"
