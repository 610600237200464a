// The rule for a survey's rows against surveys whose truth is known (SurveyRowGenerator, a fixed seed): sound surveys
// of 1 to 300,000 rows at 0.25, 0.5 and 1 mm, forward and upward, with pauses, counter jumps, pull-backs (above the
// start too), runs from zero (over a damaged head too), falls within the drop bound before a pause, a few rows going on
// from the survey after a pause, counter flips of 2^26 and 2^31 that outnumber the rest, stretches of 9 to 19 rows and
// hundreds of them, with and without damaged places of 1 to 1,000 rows of every kind at the head, inside and the tail.
// For each: the survey taken is the one the pieces make (where no two chains hold as many rows); every sound row is
// taken or kept beside at its count, unless the survey holds its depth; no damaged row is kept; an advancing stretch of
// more than a few rows is never called damage; the survey and every survey beside it never fall but between two rows
// that follow one another in the file, within the drop bound; a survey beside beyond any hole is re-based into one;
// and every damaged place the rule names holds only damaged rows.
#include <QtTest>

#include <algorithm>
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

using G = SurveyRowGenerator;
constexpr qint64 kJump = 24999;
constexpr qint64 kDrop = 1999;

// What is wrong with the rule's answer for a survey, or nothing.
QString judge(const G::Survey &s)
{
    SurveyRowRule rule(s.header);
    for (qint32 c : s.counts)
        rule.add(c);
    const SurveyRowRule::Result r = rule.finish();
    const int n = s.counts.size();
    if (r.rows != n)
        return QStringLiteral("%1 rows judged").arg(r.rows);
    if (r.undecided)
        return QStringLiteral("undecided");
    auto count = [&s](int row) { return qint64(G::judged(s.header, s.counts[row])); };
    auto rowText = [&s](int row) { return QStringLiteral("row %1 (count %2)").arg(row + 1).arg(s.counts[row]); };

    // The survey chosen is the one the pieces make.
    QVector<int> taken;
    for (int row = 0; row < n; ++row)
        if (r.isTaken(row))
            taken << row;
    bool tied = false;
    const QVector<int> expected = G::expectedSurvey(s, &tied);
    if (!tied && taken != expected) {
        for (int k = 0; k < qMax(taken.size(), expected.size()); ++k)
            if (k >= taken.size() || k >= expected.size() || taken[k] != expected[k])
                return QStringLiteral("the survey taken (%1 rows) is not the pieces' (%2 rows): %3")
                    .arg(taken.size())
                    .arg(expected.size())
                    .arg(k < taken.size() && (k >= expected.size() || taken[k] < expected[k])
                             ? rowText(taken[k]) + QStringLiteral(" taken")
                             : rowText(expected[k]) + QStringLiteral(" not taken"));
    }
    // The depths the survey holds: between two rows taken one after the other with no damaged row between them.
    QVector<QPair<qint64, qint64>> held;
    for (int k = 0; k < taken.size(); ++k) {
        const qint64 c = count(taken[k]);
        bool whole = k > 0 && std::llabs(c - count(taken[k - 1])) <= kJump;
        for (int row = k > 0 ? taken[k - 1] + 1 : 0; whole && row < taken[k]; ++row)
            whole = s.truth[row] != G::Damaged && s.truth[row] != G::Ambiguous &&
                    (s.piece[row] < 0 || s.pieces[s.piece[row]].deep);
        held << (whole ? qMakePair(qMin(c, count(taken[k - 1])), qMax(c, count(taken[k - 1]))) : qMakePair(c, c));
    }
    auto isHeld = [&held](qint64 c) {
        return std::any_of(held.cbegin(), held.cend(),
                           [c](const QPair<qint64, qint64> &h) { return h.first <= c && c <= h.second; });
    };
    QVector<int> pieceRows(s.pieces.size(), 0);
    for (int row = 0; row < n; ++row)
        if (s.piece[row] >= 0)
            ++pieceRows[s.piece[row]];

    QVector<QVector<int>> aside(r.beside.size());
    for (int row = 0; row < n; ++row) {
        const bool isTaken = r.isTaken(row);
        const int b = r.besideOf(row);
        if (b >= 0)
            aside[b] << row;
        const char truth = s.truth[row];
        const int piece = s.piece[row];
        const bool deepPiece = piece >= 0 && s.pieces[piece].deep;
        if (truth == G::Sound || truth == G::Redundant) {
            if (deepPiece && pieceRows[piece] <= G::kFewRows) {
                // A few rows that break from every other: the rows cannot tell them from damage.
                if (isTaken && count(row) != s.trueCount[row])
                    return rowText(row) +
                           QStringLiteral(": kept at count %1, not %2").arg(count(row)).arg(s.trueCount[row]);
            } else if (deepPiece) {
                if (!isTaken && b < 0 && !(r.role(row) == SurveyRowRule::LeftOver && isHeld(s.trueCount[row])))
                    return rowText(row) + QStringLiteral(": sound, not kept (its depth not held by the survey)");
                if ((isTaken || b >= 0) && count(row) != s.trueCount[row])
                    return rowText(row) +
                           QStringLiteral(": kept at count %1, not %2").arg(count(row)).arg(s.trueCount[row]);
                if (r.isDamaged(row))
                    return rowText(row) + QStringLiteral(": called damaged");
            } else {
                // A counter flip beyond any hole: kept beside where it outnumbers the survey, never taken.
                if (isTaken)
                    return rowText(row) + QStringLiteral(": beyond any hole, taken");
                if (pieceRows[piece] > r.takenRows && b < 0)
                    return rowText(row) + QStringLiteral(": a flip that outnumbers the survey, not kept beside");
            }
        } else if (truth == G::Damaged) {
            if (isTaken || b >= 0)
                return rowText(row) + QStringLiteral(": damaged, kept");
        } else if (isTaken) {
            return rowText(row) + QStringLiteral(": damaged, taken into the survey");
        }
    }
    // A run of advancing damage of more than a few rows at a depth a hole has is a stretch the rows cannot tell from a
    // sound one: kept beside, never called damage.
    for (int row = 0; row < n;) {
        if (s.truth[row] != G::Ambiguous) {
            ++row;
            continue;
        }
        int end = row;
        bool deep = true;
        while (end < n && s.truth[end] == G::Ambiguous) {
            deep = deep && G::atHoleDepth(s.header, count(end));
            ++end;
        }
        if (end - row > G::kFewRows && deep)
            for (int k = row; k < end; ++k)
                if (r.besideOf(k) < 0 && !(r.role(k) == SurveyRowRule::LeftOver && isHeld(count(k))))
                    return rowText(k) +
                           QStringLiteral(": an advancing stretch of %1 rows, not kept beside").arg(end - row);
        row = end;
    }
    // The survey and every survey beside it never fall but between rows that follow one another, within the drop
    // bound.
    auto falls = [&](const QVector<int> &rows, qint64 shift) -> QString {
        for (int k = 1; k < rows.size(); ++k) {
            const qint64 before = count(rows[k - 1]) + shift, after = count(rows[k]) + shift;
            if (after < before && (rows[k] != rows[k - 1] + 1 || before - after > kDrop))
                return rowText(rows[k]) + QStringLiteral(": falls after row %1").arg(rows[k - 1] + 1);
        }
        return QString();
    };
    QString wrong = falls(taken, 0);
    if (!wrong.isEmpty())
        return QStringLiteral("the survey: ") + wrong;
    for (int b = 0; b < r.beside.size(); ++b) {
        const SurveyRowRule::Beside &side = r.beside.at(b);
        if (aside[b].size() != side.rows || aside[b].isEmpty())
            return QStringLiteral("survey beside %1: %2 rows, %3 said").arg(b + 2).arg(aside[b].size()).arg(side.rows);
        wrong = falls(aside[b], side.shift);
        if (!wrong.isEmpty())
            return QStringLiteral("survey beside %1: ").arg(b + 2) + wrong;
        // It has a length a view can show, at depths a hole has.
        bool length = false;
        for (int row : aside[b])
            length = length || count(row) != count(aside[b].first());
        if (!length)
            return QStringLiteral("survey beside %1 (%2) holds one count only")
                .arg(b + 2)
                .arg(rowText(aside[b].first()));
        for (int row : {aside[b].first(), aside[b].last()})
            if (!G::atHoleDepth(s.header, count(row) + side.shift))
                return QStringLiteral("survey beside %1 (%2) written beyond any hole").arg(b + 2).arg(rowText(row));
        if (side.rebased != !G::atHoleDepth(s.header, count(aside[b].first())))
            return QStringLiteral("survey beside %1: re-based %2").arg(b + 2).arg(side.rebased);
    }
    // The check's words name only damaged places: each row of a place named is damaged.
    for (const SurveyRowRule::Span &span : r.damaged)
        for (qint64 row = span.first; row <= span.last; ++row)
            if (s.truth[int(row)] == G::Sound || s.truth[int(row)] == G::Redundant) {
                const int piece = s.piece[int(row)];
                if (piece >= 0 && !s.pieces[piece].deep && pieceRows[piece] <= r.takenRows)
                    continue; // a flip that does not outnumber the survey is damage by the rule
                if (piece >= 0 && pieceRows[piece] <= G::kFewRows)
                    continue; // so are a few rows alone
                return QStringLiteral("%1 names a sound row").arg(r.placeText("test", span));
            }
    return QString();
}

} // namespace

void TestSurveyRowProperty::generated_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("surveys");
    QTest::addColumn<int>("rows"); // 0: drawn; -N: N short stretches (hundreds)
    QTest::addColumn<bool>("damage");
    QTest::newRow("sound surveys") << 1u << 1500 << 0 << false;
    QTest::newRow("damaged surveys") << 2u << 3000 << 0 << true;
    QTest::newRow("one row") << 3u << 50 << 1 << true;
    QTest::newRow("two rows") << 4u << 50 << 2 << false;
    QTest::newRow("a few rows") << 5u << 200 << 12 << true;
    QTest::newRow("short stretches") << 8u << 600 << 60 << true;
    QTest::newRow("hundreds of short stretches") << 9u << 24 << -1 << false;
    QTest::newRow("hundreds of short stretches, damaged") << 10u << 24 << -1 << true;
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
        // Hundreds of short stretches: 100 to 700 of them, every second survey with a long stretch pulled back.
        const SurveyRowGenerator::Survey s =
            rows < 0 ? generator.makeMany(100 + 600 * k / qMax(1, surveys - 1), k % 2 == 0, damage)
                     : generator.make(rows, damage);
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
