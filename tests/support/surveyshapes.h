#pragma once

// Surveys in the shapes the field, the cards and the tools leave them, with what the one rule for a survey's rows
// makes of each: damaged rows at the head (row 1, rows 1 and 2, a count beyond any hole, a negative one, 0 under rows
// kept at their true depth), inside (row 2, rows 1 and 3, one bad count, one beside a gap), at the tail (the last row,
// the last two, the last three with the header's total as a card writes them); gaps the check lets pass (after row 1,
// after row 2, inside, a probe started above its start); a second stitching run after a pull-back or from zero; two
// stretches a jump apart, which no rule can sort; surveys of one, two and three rows, rows that share one count; kept
// at their true depth (counts starting far from 0); recorded upward. One table for every tool that takes a survey,
// the add and the open, with the rows each takes and what the detailed check and the repair make of it. Rows of 774
// words, counts of 0.5 mm.

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "datafiles/lynxheader.h"

struct SurveyShape {
    QString kind;
    int startCm = 1000;     // the header's start depth
    int direction = 1;      // 2: recorded upward, the depth falling as the counts grow
    QVector<qint32> counts; // every row's count, in file order
    qint32 total = 0;       // the header's total pulses: the last count unless a card broke it too
    QVector<int> damaged;   // the rows the rule takes as damaged: left out by the repair
    int stopRow = -1;       // a second stretch from this row on, left out by the repair
    bool undecided = false; // rows no rule can sort: the repair refuses them
    // The split and the conversion leave out damaged rows at the head and the tail; damaged rows inside, a second
    // stretch and rows that cannot be sorted they refuse (as the merge and the add refuse every damage).
    bool refused = false;
    // What every tool and the add say of the damage: the damaged rows named as the user counts them, or the place the
    // survey breaks. Empty for a sound survey.
    QString word;
    bool damagedShape() const { return !word.isEmpty(); }
    int checkCode = 0; // the detailed check's

    static constexpr int kWidth = 774;
    static constexpr int kPulseUnits = 50000; // 0.5 mm

    LYNXheader header() const;
    bool write(const QString &path) const;
    // The depth (cm) of row n: the header's start plus (upward: less) its count x 0.05 cm.
    double rowDepthCm(int n) const;
    // The rows the split and the conversion take (every row but the damaged ones) and those the repair keeps (and none
    // from the stop on), first to last, and their depths.
    QVector<int> takenRows() const;
    QVector<int> repairedRows() const;
    QVector<double> depthsCm(const QVector<int> &rows) const;
    QVector<double> takenDepthsCm() const { return depthsCm(takenRows()); }
    QVector<double> repairedDepthsCm() const { return depthsCm(repairedRows()); }
};

namespace SurveyShapes
{

// Every kind; the sound survey of 10.00 to 13.00 m (3001 rows a millimetre apart) first; the upward kinds last.
QVector<SurveyShape> all();
SurveyShape named(const QString &kind);

} // namespace SurveyShapes
