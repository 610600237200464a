// The rule for a survey's rows against surveys whose truth is known (SurveyRowGenerator, a fixed seed): sound surveys
// of 1 to 300,000 rows at 0.25, 0.5 and 1 mm, forward and upward, with pauses, counter jumps, pull-backs and runs from
// zero, with and without damaged places of 1 to 1,000 rows of every kind at the head, inside and the tail. For each:
// every sound row is taken or kept beside at its count, no damaged row is, the survey and every stretch beside it
// never fall where the sound rows did not, and every damaged place the rule names holds only damaged rows.
#include <QtTest>

#include <limits>

#include "datafiles/surveyrowrule.h"
#include "support/surveyrowgenerator.h"

class TestSurveyRowProperty : public QObject
{
    Q_OBJECT

private slots:
    void generated_data();
    void generated();
};

namespace
{

// What is wrong with the rule's answer for a survey, or nothing.
QString judge(const SurveyRowGenerator::Survey &s)
{
    SurveyRowRule rule(s.header);
    for (qint32 c : s.counts)
        rule.add(c);
    const SurveyRowRule::Result r = rule.finish();
    if (r.rows != s.counts.size())
        return QStringLiteral("%1 rows judged").arg(r.rows);
    if (r.undecided)
        return QStringLiteral("undecided");
    auto count = [&s](qint64 n) { return SurveyRowGenerator::judged(s.header, s.counts[int(n)]); };
    // The depths the survey covers: a sound row of a second pass over them may be left out.
    qint32 low = std::numeric_limits<qint32>::max(), high = std::numeric_limits<qint32>::min();
    for (int n = 0; n < s.counts.size(); ++n)
        if (r.isTaken(n)) {
            low = qMin(low, count(n));
            high = qMax(high, count(n));
        }
    qint64 lastTaken = -1;
    QVector<qint64> lastAside(r.beside.size(), -1);
    for (int n = 0; n < s.counts.size(); ++n) {
        const bool taken = r.isTaken(n);
        const int aside = r.besideOf(n);
        const char truth = s.truth[n];
        const QString row = QStringLiteral("row %1 (count %2)").arg(n + 1).arg(s.counts[n]);
        if (truth == SurveyRowGenerator::Sound && !taken && aside < 0 &&
            !(r.segmentRole(n) == SurveyRowRule::LeftOver && count(n) >= low && count(n) <= high))
            return row + QStringLiteral(": sound, not kept");
        if ((truth == SurveyRowGenerator::Sound || truth == SurveyRowGenerator::Redundant) && (taken || aside >= 0) &&
            count(n) != s.trueCount[n])
            return row + QStringLiteral(": kept at count %1, not %2").arg(count(n)).arg(s.trueCount[n]);
        if (truth == SurveyRowGenerator::Damaged && (taken || aside >= 0))
            return row + QStringLiteral(": damaged, kept");
        if (truth == SurveyRowGenerator::Ambiguous && taken)
            return row + QStringLiteral(": damaged, taken into the survey");
        if (truth != SurveyRowGenerator::Damaged && truth != SurveyRowGenerator::Ambiguous && r.isDamaged(n))
            return row + QStringLiteral(": called damaged");
        // Depths never fall in an output but where two rows that follow one another in the file fell.
        if (taken) {
            if (lastTaken >= 0 && count(n) < count(lastTaken) && lastTaken != n - 1)
                return row + QStringLiteral(": the survey falls after row %1").arg(lastTaken + 1);
            lastTaken = n;
        }
        if (aside >= 0) {
            if (lastAside[aside] >= 0 && count(n) < count(lastAside[aside]) && lastAside[aside] != n - 1)
                return row + QStringLiteral(": the stretch beside falls after row %1").arg(lastAside[aside] + 1);
            lastAside[aside] = n;
        }
    }
    for (const SurveyRowRule::Beside &b : r.beside)
        if (b.rows <= SurveyRowRule::kFewRows)
            return QStringLiteral("a stretch of %1 rows beside").arg(b.rows);
    // The check's words name only damaged places: each row of a place named is damaged.
    for (const SurveyRowRule::Span &span : r.damaged)
        for (qint64 n = span.first; n <= span.last; ++n)
            if (s.truth[int(n)] != SurveyRowGenerator::Damaged && s.truth[int(n)] != SurveyRowGenerator::Ambiguous)
                return QStringLiteral("%1 names a sound row").arg(r.placeText("test", span));
    return QString();
}

} // namespace

void TestSurveyRowProperty::generated_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("surveys");
    QTest::addColumn<int>("rows"); // 0: drawn
    QTest::addColumn<bool>("damage");
    QTest::newRow("sound surveys") << 1u << 1500 << 0 << false;
    QTest::newRow("damaged surveys") << 2u << 3000 << 0 << true;
    QTest::newRow("one row") << 3u << 50 << 1 << true;
    QTest::newRow("two rows") << 4u << 50 << 2 << false;
    QTest::newRow("a few rows") << 5u << 200 << 12 << true;
    // The big ones few, so that the test stays quick on a busy machine.
    QTest::newRow("300,000 rows, sound") << 6u << 2 << 300000 << false;
    QTest::newRow("300,000 rows, damaged") << 7u << 3 << 300000 << true;
}

void TestSurveyRowProperty::generated()
{
    QFETCH(quint32, seed);
    QFETCH(int, surveys);
    QFETCH(int, rows);
    QFETCH(bool, damage);
    SurveyRowGenerator generator(seed);
    int failures = 0;
    QStringList first;
    for (int k = 0; k < surveys; ++k) {
        const SurveyRowGenerator::Survey s = generator.make(rows, damage);
        const QString wrong = judge(s);
        if (!wrong.isEmpty()) {
            ++failures;
            if (first.size() < 8)
                first << QStringLiteral("#%1 %2: %3").arg(k).arg(s.name, wrong);
        }
    }
    QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 of %2 surveys wrong:\n").arg(failures).arg(surveys) +
                                       first.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestSurveyRowProperty)
#include "tst_surveyrowproperty.moc"
