#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

#include "datafiles/lynxheader.h"

// The one rule that sorts a survey's rows, for the detailed check, the repair, every survey tool, the add and the
// open, forward and upward surveys alike. It decides by what the rows say about each other, never by how many rows a
// place holds.
//
// Two rows that follow one another agree when the step between their counts lies within the check's bounds
// (ToolFileCheck::countsBreak). The rows fall into stretches: a row joins the stretch of the row before it when the two
// agree, or an earlier stretch it goes on from (forward, within the jump bound) when that stretch holds more rows or
// the row before belongs to no stretch that advances. A stretch that holds more than kFewRows rows and whose counts
// advance at the survey's pace is sound image data, whatever its length and depth.
//
// The survey is the stretch, or the chain of stretches each going on from the one before (a pull-back or a second run
// from zero that goes on past the first stretch's end), that holds the most rows at depths a hole has. Then:
// - rows inside the survey that it steps over are damaged, whatever their number or value;
// - rows of a later stretch over depths the survey already has (after a drop) are left out (leftOver);
// - a sound stretch outside the survey that the rows cannot tell from it (a jump forward: a recorder's pause, a counter
//   flip that goes on; rows beyond any hole's depth that outnumber the survey) is kept beside it (beside), to be
//   written as a survey of its own at its recorded depths;
// - every other row (a few rows, rows that do not advance, rows at no depth a hole has) is damaged.
// An upward survey's negative count is judged as the repair writes it (negated: the check's code 10), so that a count
// whose sign alone is wrong is not taken as a damaged row.
class SurveyRowRule
{
public:
    // At most this many rows are never a sound stretch of their own: cards and broken writes leave a few.
    static constexpr qint64 kFewRows = 8;
    // The rows the rule judges (ten bytes a row while it sorts them): 15,000 m at 0.5 mm a row are 30,000,000 rows.
    static constexpr qint64 kMaxRows = qint64(1) << 25;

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
    // A stretch kept beside the survey: rows first..last but the damaged ones among them.
    struct Beside {
        qint64 first = 0;
        qint64 last = -1;
        qint32 firstCount = 0;
        qint32 lastCount = 0;
        qint64 rows = 0;
        double firstDepthCm = 0.0; // the depths of its first and last rows (0 where the header gives none)
        double lastDepthCm = 0.0;
    };
    enum Role : char { Taken, Damaged, LeftOver, Aside };
    struct Segment {
        qint64 first = 0;
        qint64 last = -1;
        Role role = Taken;
        int beside = -1; // its index in beside, for Aside
    };
    struct Result {
        qint64 rows = 0;        // rows judged
        QVector<Span> damaged;  // in row order, none touching another
        qint64 damagedRows = 0; // rows in damaged
        // Rows after a drop over depths the survey already has, left out (the check's codes 11 and 12).
        QVector<Span> leftOver;
        // The first of them: its first row and count, the count of the last row taken before it, and the rows left
        // out in all. -1: none.
        qint64 stopRow = -1;
        qint32 stopCount = 0;
        qint32 countBefore = 0;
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
        // Every row's role, in row order.
        QVector<Segment> segments;
        // Depths of the counts (cm): start + count * cmPerCount, where depths is set.
        bool depths = false;
        double startCm = 0.0;
        double cmPerCount = 0.0;

        bool sound() const { return damaged.isEmpty() && leftOver.isEmpty() && beside.isEmpty() && !undecided; }
        bool hasDamage(Place place) const;
        bool isDamaged(qint64 row) const;
        bool isTaken(qint64 row) const;
        Role segmentRole(qint64 row) const;
        // The index in beside of the stretch a row is kept in, or -1.
        int besideOf(qint64 row) const;
        // The damaged rows as the user counts them: "第 1 行（脉冲数 2147483647）、第 1501 ~ 1502 行（脉冲数 …）",
        // at most a few places and then how many more. In the caller's translation context.
        QString damagedRowsText(const char *context) const;
        // One damaged place by its rows and kind: "第 1501 ~ 1521 行的脉冲数为 0，与前后各行不连续".
        QString placeText(const char *context, const Span &span) const;
        // Rows left out after a drop: "第 N ~ M 行（脉冲数 X ~ Y）".
        QString leftOverText(const char *context, const Span &span) const;
        // A stretch kept beside: "第 1501 ~ 3001 行（深度 40.00 ~ 41.50 米）".
        QString besideText(const char *context, const Beside &b) const;
        // The place the rows stop: "第 N 行的脉冲数 X，前一行 Y".
        QString stopText(const char *context) const;

    private:
        const Segment *segmentOf(qint64 row) const;
    };

    // Depths of the header's start and step (rows at no depth a hole has are damaged); a header whose start or step
    // gives no depth leaves that test out.
    explicit SurveyRowRule(const LYNXheader &header);
    // The next row's count, in file order.
    void add(qint32 count);
    Result finish() const;

private:
    qint32 judged(qint32 fileCount) const;
    bool atHoleDepth(qint32 count) const;

    bool m_upward = false;
    double m_startCm = 0.0;
    double m_cmPerCount = 0.0;
    bool m_depthTest = false;
    qint64 m_row = 0;
    std::vector<qint32> m_counts; // as the file holds them, at most kMaxRows
};
