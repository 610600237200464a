#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

#include "datafiles/lynxheader.h"

// The one rule that sorts a survey's rows, for the detailed check, the repair, every survey tool, the add and the
// open, forward and upward surveys alike. It decides by what the rows say about each other, never by how many rows a
// place holds or how many places and stretches a survey has.
//
// Two rows that follow one another agree when the step between their counts lies within the check's bounds
// (ToolFileCheck::countsBreak). The rows fall into stretches: a row joins the stretch of the row before it when the two
// agree, or an earlier stretch it goes on from (forward, within the jump bound; from a few rows only as far as the rows
// between could have advanced) where the row before is alone, advances not, or is fallen back from. One row that steps
// far or back while the row after it goes on from the row before it is a damaged count, however near. A stretch that
// holds more than kFewRows rows and whose steps advance at the survey's pace (most of them rise; a fall within the drop
// bound is a step like any other) is sound image data, whatever its length, its depth or the rows elsewhere: it is
// never damage.
//
// The survey is the sound stretch, or the chain of sound stretches each going on past the end of the one before (a
// pull-back or a second run from zero that goes on past the first stretch's end), that holds the most rows at depths a
// hole has. Then:
// - rows that are no sound stretch (a few rows, rows that do not advance, rows at no depth a hole has that do not
//   outnumber the survey) are damaged, wherever they lie and whatever their number or value;
// - of every other sound stretch, the rows at depths the survey holds (between two of its rows with no damaged row
//   between them) are left out (leftOver); the rest (above its first row, past its last, where its rows were damaged,
//   or a stretch the rows cannot tell from it: a recorder's pause, a counter jump that goes on) are kept beside it,
//   to be written as surveys of their own;
// - a stretch beside at no depth a hole has (a counter flip that outnumbers the rest) is written with its counts
//   re-based to go on from the survey (shift).
// An upward survey's negative count is judged as the repair writes it (negated: the check's code 10), so that a count
// whose sign alone is wrong is not taken as a damaged row.
//
// Memory: the counts (4 bytes a row) and, while sorting, a stretch per row (4 bytes) and a role per row (1 byte,
// kept in the result), with a record for each stretch of more than one row; places beyond kNamedPlaces are counted,
// not listed: about 9 bytes a row, also with every second row damaged (bench_surveyrowrule: 2^25 rows in 3 to 8 s and
// 315 to 330 MB, against 1.4 s and 4 bytes a row for a plain pass over the counts).
class SurveyRowRule
{
public:
    // At most this many rows are never a sound stretch of their own: cards and broken writes leave a few.
    static constexpr qint64 kFewRows = 8;
    // The rows the rule judges: 15,000 m at 0.5 mm a row are 30,000,000 rows.
    static constexpr qint64 kMaxRows = qint64(1) << 25;
    // The damaged places and places left out listed one by one (for the words); beyond them they are counted.
    static constexpr int kNamedPlaces = 10000;

    enum Place { Head, Inside, Tail };
    // Rows first to last (from 0).
    struct Span {
        qint64 first = 0;
        qint64 last = -1;
        qint32 firstCount = 0; // the count of its first row, as the file holds it
        qint32 lastCount = 0;
        Place place = Inside;
        bool noDepth = false; // every row at no depth a hole has
        bool oneCount = true; // every row holds firstCount
        qint64 rows() const { return last - first + 1; }
    };
    // A survey kept beside the survey: the rows of one sound stretch from first to last that are kept beside, each
    // written at its count as judged plus shift.
    struct Beside {
        qint64 first = 0;
        qint64 last = -1;
        qint32 firstCount = 0; // as the file holds them
        qint32 lastCount = 0;
        qint64 rows = 0;
        // Its rows lie at no depth a hole has: their counts are re-based (shift) to go on from the survey's row
        // baseRow (or to end just before it, for rows ahead of the survey).
        bool rebased = false;
        qint64 shift = 0;
        qint64 baseRow = -1;
        double firstDepthCm = 0.0; // the depths of its first and last rows as written (0 where the header gives none)
        double lastDepthCm = 0.0;
    };
    enum Role : char { Taken, Damaged, LeftOver, Aside };
    struct Result {
        qint64 rows = 0;             // rows judged
        QVector<Span> damaged;       // in row order, none touching another; the first kNamedPlaces of them
        qint64 damagedPlaces = 0;    // all of them
        qint64 damagedRows = 0;      // rows in all of them
        bool damagedAt[3] = {false}; // by Place
        // Rows at depths the survey holds, left out (the check's codes 11 and 12): the first kNamedPlaces places.
        QVector<Span> leftOver;
        qint64 leftOverPlaces = 0;
        // The first of them: its first row and count, and the rows left out in all. -1: none. The row kept before it
        // (countBeforeRow, -1 where it lies ahead of every row kept) and its count, and the fall from the survey to
        // those rows (to the first row kept after them, where none is kept before).
        qint64 stopRow = -1;
        qint32 stopCount = 0;
        qint64 countBeforeRow = -1;
        qint32 countBefore = 0;
        qint64 stopDrop = 0;
        qint64 stopRows = 0;
        bool stopIsDrop = false;
        QVector<Beside> beside;
        // No row lies at a depth a hole has, or the survey holds more rows than the rule keeps (tooManyRows): no row
        // may be taken as sound.
        bool undecided = false;
        bool tooManyRows = false;
        // The rows taken.
        qint64 takenRows = 0;
        qint64 firstTakenRow = -1;
        qint64 lastTakenRow = -1;
        qint32 firstTakenCount = 0;
        qint32 lastTakenCount = 0;
        // An upward survey's first taken row whose count is negative (its sign alone wrong), or -1; and how many.
        qint64 signRow = -1;
        qint32 signCount = 0;
        qint64 signRows = 0;
        // Every row's role (a Role a byte), in row order.
        QByteArray roles;
        // Depths of the counts (cm): start + count * cmPerCount, where depths is set.
        bool depths = false;
        double startCm = 0.0;
        double cmPerCount = 0.0;

        bool sound() const { return damagedPlaces == 0 && leftOverPlaces == 0 && beside.isEmpty() && !undecided; }
        bool hasDamage(Place place) const { return damagedAt[place]; }
        bool isDamaged(qint64 row) const { return role(row) == Damaged; }
        bool isTaken(qint64 row) const { return !undecided && role(row) == Taken; }
        Role role(qint64 row) const;
        // The index in beside of the survey a row is kept in, or -1.
        int besideOf(qint64 row) const;
        // The damaged rows as the user counts them: "第 1 行（脉冲数 2147483647）、第 1501 ~ 1502 行（脉冲数 …）",
        // at most a few places and then how many more. In the caller's translation context.
        QString damagedRowsText(const char *context) const;
        // One damaged place by its rows and kind: "第 1501 ~ 1521 行的脉冲数为 0，与前后各行不连续".
        QString placeText(const char *context, const Span &span) const;
        // Rows left out: "第 N ~ M 行（脉冲数 X ~ Y）".
        QString leftOverText(const char *context, const Span &span) const;
        // A survey kept beside: "第 1501 ~ 3001 行（深度 40.00 ~ 41.50 米）"; one re-based says so.
        QString besideText(const char *context, const Beside &b) const;
        // The place the rows left out begin: "第 N 行的脉冲数 X，前一行 Y" (or the row kept before it, or the rows
        // kept after it where none is kept before).
        QString stopText(const char *context) const;

        // Aside runs: rows first..last kept in beside[index], in row order.
        struct AsideRun {
            qint64 first;
            qint64 last;
            int index;
        };
        QVector<AsideRun> asideRuns;
    };

    // Depths of the header's start and step (rows at no depth a hole has are damaged); a header whose start or step
    // gives no depth leaves that test out.
    explicit SurveyRowRule(const LYNXheader &header);
    // The next row's count, in file order.
    void add(qint32 count);
    Result finish() const;

private:
    qint32 judged(qint32 fileCount) const;
    bool atHoleDepth(qint64 count) const;

    bool m_upward = false;
    double m_startCm = 0.0;
    double m_cmPerCount = 0.0;
    bool m_depthTest = false;
    qint64 m_row = 0;
    std::vector<qint32> m_counts; // as the file holds them, at most kMaxRows
};
