// The answers a survey's judged rows give: which role a row has, and the words that name its places.
#include "datafiles/surveyrowrule.h"

#include "datafiles/miscutils.h"
#include "datafiles/toolfilecheck.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace
{

// The most damaged places a text names before it counts the rest.
constexpr int kNamedInText = 5;

} // namespace

// A row outside roles answers Damaged, so an empty result, as when reading failed, never passes a
// row off as taken. Rows count from 0 here, as in Span.
SurveyRowRule::Role SurveyRowRule::Result::role(qint64 row) const
{
    return row >= 0 && row < roles.size() ? Role(roles.at(int(row))) : Damaged;
}

// A binary search over asideRuns, which must be in row order and must not overlap. Rows with
// another role, and all rows of an undecided result, answer -1 before the search.
int SurveyRowRule::Result::besideOf(qint64 row) const
{
    if (undecided || role(row) != Aside)
        return -1;
    // Finds the first run that ends at or after the row. With runs 10..19 and 30..39, row 15 finds
    // the first run; row 25 finds the second, which starts past it, so the answer is -1.
    const auto it = std::lower_bound(asideRuns.cbegin(), asideRuns.cend(), row,
                                     [](const AsideRun &a, qint64 r) { return a.last < r; });
    // The end test must come first: a row past the last run leaves nothing to dereference.
    return it != asideRuns.cend() && it->first <= row ? it->index : -1;
}

// Empty when nothing is damaged. Places are named from the list, but the number at the end comes
// from damagedPlaces, because the list itself stops at kNamedPlaces.
QString SurveyRowRule::Result::damagedRowsText(const char *context) const
{
    QStringList places;
    for (int i = 0; i < damaged.size() && i < kNamedInText; ++i) {
        const Span &s = damaged.at(i);
        // Spans count rows from 0 and the text from 1: a span 1500 to 1501 is shown as 1501 ~
        // 1502. One row, or several with the same count, shows that count once.
        if (s.rows() == 1)
            places << QCoreApplication::translate(context, "第 %1 行（脉冲数 %2）").arg(s.first + 1).arg(s.firstCount);
        else if (s.oneCount)
            places << QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3）")
                          .arg(s.first + 1)
                          .arg(s.last + 1)
                          .arg(s.firstCount);
        else
            places << QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
                          .arg(s.first + 1)
                          .arg(s.last + 1)
                          .arg(s.firstCount)
                          .arg(s.lastCount);
    }
    QString text = places.join(QCoreApplication::translate(context, "、"));
    // The number is the total, not the remainder: with 7 places, five are named and the text ends
    // in "等 7 处".
    if (damagedPlaces > kNamedInText)
        text += QCoreApplication::translate(context, "等 %1 处").arg(damagedPlaces);
    return text;
}

QString SurveyRowRule::Result::placeText(const char *context, const Span &s) const
{
    const QString rowsText =
        s.rows() == 1 ? QCoreApplication::translate(context, "第 %1 行").arg(s.first + 1)
                      : QCoreApplication::translate(context, "第 %1 ~ %2 行").arg(s.first + 1).arg(s.last + 1);
    const QString counts =
        s.oneCount ? QString::number(s.firstCount) : QStringLiteral("%1 ~ %2").arg(s.firstCount).arg(s.lastCount);
    // Told before the place: for rows at no possible depth that is the reason, wherever they lie.
    if (s.noDepth)
        return QCoreApplication::translate(context, "%1的脉冲数为 %2，不在钻孔可能的深度").arg(rowsText, counts);
    // Rows at the head have only later rows to disagree with and rows at the tail only earlier
    // ones, so each place has its own wording.
    const char *relation = s.place == Head   ? "%1的脉冲数为 %2，与其后各行不连续"
                           : s.place == Tail ? "%1的脉冲数为 %2，与其前各行不连续"
                                             : "%1的脉冲数为 %2，与前后各行不连续";
    return QCoreApplication::translate(context, relation).arg(rowsText, counts);
}

QString SurveyRowRule::Result::leftOverText(const char *context, const Span &s) const
{
    return QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
        .arg(s.first + 1)
        .arg(s.last + 1)
        .arg(s.firstCount)
        .arg(s.lastCount);
}

// Picks one of three wordings: re-based rows with the row they join, plain counts where the header
// gives no depths, otherwise depths alone.
QString SurveyRowRule::Result::besideText(const char *context, const Beside &b) const
{
    const QString depthText =
        QCoreApplication::translate(context, "深度 %1 ~ %2 米")
            .arg(QString::number(b.firstDepthCm / 100.0, 'f', 2), QString::number(b.lastDepthCm / 100.0, 'f', 2));
    // A base row after the stretch means its rows lie ahead of the survey and are counted to end
    // just before that row; otherwise they go on from it.
    if (b.rebased)
        return QCoreApplication::translate(context, b.baseRow > b.last
                                                        ? "第 %1 ~ %2 行（脉冲数 %3 ~ %4，不在钻孔可能的深度；按接到第 "
                                                          "%5 行之前重新计数，%6）"
                                                        : "第 %1 ~ %2 行（脉冲数 %3 ~ %4，不在钻孔可能的深度；按接续第 "
                                                          "%5 行重新计数，%6）")
            .arg(b.first + 1)
            .arg(b.last + 1)
            .arg(b.firstCount)
            .arg(b.lastCount)
            .arg(b.baseRow + 1)
            .arg(depthText);
    // Without a depth scale both depths stay 0, and a range of 0.00 ~ 0.00 would mislead, so the
    // counts are shown.
    if (!depths)
        return QCoreApplication::translate(context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）")
            .arg(b.first + 1)
            .arg(b.last + 1)
            .arg(b.firstCount)
            .arg(b.lastCount);
    return QCoreApplication::translate(context, "第 %1 ~ %2 行（%3）").arg(b.first + 1).arg(b.last + 1).arg(depthText);
}

// Call it only when stopRow is not -1; the first branch also needs a span in leftOver, since it
// takes the first one unchecked.
QString SurveyRowRule::Result::stopText(const char *context) const
{
    if (countBeforeRow < 0) {
        // Rows ahead of every row kept: there is no row before them to name.
        const Span &s = leftOver.first();
        return QCoreApplication::translate(
                   context, "第 %1 ~ %2 行（脉冲数 %3 ~ %4）在其后第 %5 行（脉冲数 %6）起保留的各行深度范围内")
            .arg(s.first + 1)
            .arg(s.last + 1)
            .arg(s.firstCount)
            .arg(s.lastCount)
            .arg(firstTakenRow + 1)
            .arg(firstTakenCount);
    }
    // With stopRow 1500 and countBeforeRow 1499 the kept row is the direct neighbour. Otherwise
    // rows between them were not kept, and the next wording names the kept row by number.
    if (countBeforeRow == stopRow - 1)
        return QCoreApplication::translate(context, "第 %1 行的脉冲数 %2，前一行 %3")
            .arg(stopRow + 1)
            .arg(stopCount)
            .arg(countBefore);
    return QCoreApplication::translate(context, "第 %1 行的脉冲数 %2，此前保留的第 %3 行 %4")
        .arg(stopRow + 1)
        .arg(stopCount)
        .arg(countBeforeRow + 1)
        .arg(countBefore);
}
