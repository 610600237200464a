#pragma once

#include <QVector>
#include <QtGlobal>

#include "datafiles/lynxheader.h"

// The one rule that sorts a survey's rows into sound rows, damaged rows and a second stretch it stops at, for the
// detailed check, the repair, every survey tool, the add and the open, forward and upward surveys alike.
//
// Two rows that follow one another agree when the step between their counts lies within the check's bounds
// (ToolFileCheck::countsBreak): a step within them is no damage wherever it lies, the first row included, however
// large (a recorder's pause, a probe started above the collar). The rows fall into runs of rows that agree. A row is
// damaged when its count lies at no depth a hole has, or when it breaks from the rows around it while they agree with
// each other:
// - inside: a few rows (at most kMaxDamagedRows) after which the rows go on as if they were not there;
// - at the head or the tail: a few rows, fewer than the rest, that break from the rest.
// Two longer stretches that break from one another are no damage of a few rows: after a drop (the probe pulled back
// and stitched again, or a second run started from zero) the survey is its first stretch and stops at the drop; after
// a jump forward the rule cannot tell which stretch is the wrong one (undecided).
// An upward survey's negative count is judged as the repair writes it (negated: the check's code 10), so that a count
// whose sign alone is wrong is not taken as a damaged row.
class SurveyRowRule
{
public:
    // The most rows one damaged place may hold: cards and broken writes leave single rows or a few.
    static constexpr qint64 kMaxDamagedRows = 16;
    // The most runs (and places of rows at no depth) the rule keeps; a survey broken in more places is undecided.
    static constexpr int kMaxRuns = 4096;

    enum Place { Head, Inside, Tail };
    // Rows first to last (from 0), all damaged.
    struct Span {
        qint64 first = 0;
        qint64 last = -1;
        qint32 firstCount = 0; // the count of its first row
        qint32 lastCount = 0;
        Place place = Inside;
        qint64 rows() const { return last - first + 1; }
    };
    struct Result {
        qint64 rows = 0;        // rows judged
        QVector<Span> damaged;  // in row order, none touching another
        qint64 damagedRows = 0; // rows in damaged
        // The first row of a second stretch that breaks from the first: every row from it on is not taken. -1: none.
        qint64 stopRow = -1;
        qint32 stopCount = 0;   // its count
        qint32 countBefore = 0; // the count of the last row taken before it
        qint64 stopRows = 0;    // rows from stopRow to the end
        bool stopIsDrop = false;
        // The rule cannot tell which rows are the wrong ones (a jump forward between two longer stretches, or more
        // breaks than kMaxRuns): stopRow names the place. No row may be taken as sound.
        bool undecided = false;
        // The rows taken: neither damaged nor from stopRow on.
        qint64 takenRows = 0;
        qint64 firstTakenRow = -1;
        qint64 lastTakenRow = -1;
        qint32 firstTakenCount = 0;
        qint32 lastTakenCount = 0;

        bool sound() const { return damaged.isEmpty() && stopRow < 0 && !undecided; }
        bool hasDamage(Place place) const;
        bool isDamaged(qint64 row) const;
        bool isTaken(qint64 row) const;
        // The damaged rows as the user counts them: "第 1 行（脉冲数 2147483647）、第 1501 ~ 1502 行（脉冲数 …）",
        // at most a few places and then how many more. In the caller's translation context.
        QString damagedRowsText(const char *context) const;
        // The place the rows stop or the rule cannot tell: "第 N 行的脉冲数 X，前一行 Y".
        QString stopText(const char *context) const;
    };

    // Depths of the header's start and step (rows at no depth a hole has are damaged); a header whose start or step
    // gives no depth leaves that test out.
    explicit SurveyRowRule(const LYNXheader &header);
    // The next row's count, in file order.
    void add(qint32 count);
    Result finish() const;

private:
    struct Run {
        qint64 first = 0;
        qint64 last = 0;
        qint32 firstCount = 0;
        qint32 lastCount = 0;
        qint32 fileFirstCount = 0; // the counts as the file holds them (firstCount and lastCount are as judged)
        qint32 fileLastCount = 0;
        qint64 rows = 0;    // rows at a depth a hole has within first..last
        bool broke = false; // its first row breaks from the run before it
    };
    bool atHoleDepth(qint32 count) const;

    bool m_upward = false;
    double m_startCm = 0.0;
    double m_cmPerCount = 0.0;
    bool m_depthTest = false;
    qint64 m_row = 0;
    QVector<Run> m_runs;
    QVector<Span> m_noDepth;
    bool m_overflow = false;
    qint64 m_overflowRow = -1;
    qint32 m_overflowCount = 0;
    qint32 m_overflowBefore = 0;
};
