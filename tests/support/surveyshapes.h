#pragma once

// Surveys at their edges, as the field, the cards and the tools leave them: damaged at the first row (a count
// beyond any hole, a negative one, 0 under rows kept at their true depth, a count a few metres above the rest)
// or at the last (one row, or three rows and the header's total as a card writes them), one bad count inside;
// surveys of one, two and three rows, rows that share one count, a gap in the counts; kept at their true depth
// (counts starting far from 0). One table for every tool that takes a survey, with the rows each tool takes and
// what the detailed check and the repair make of it. Rows of 774 words, counts of 0.5 mm.

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "datafiles/lynxheader.h"

struct SurveyShape {
    QString kind;
    int startCm = 1000;     // the header's start depth
    QVector<qint32> counts; // every row's count, in file order
    qint32 total = 0;       // the header's total pulses: the last count unless a card broke it too
    // The rows the split and the conversion take, first to last (inclusive): every row but a damaged first or
    // last one. Surveys damaged inside are refused by them instead (refused).
    int firstTaken = 0;
    int lastTaken = 0;
    bool refused = false;
    // What the split and the conversion say of the damage: a row left out, or the damage they refuse.
    QString word;
    bool damaged() const { return !word.isEmpty(); }
    int checkCode = 0; // the detailed check's
    // The rows the repair keeps (for a check code other than 0).
    int repairedFirst = 0;
    int repairedLast = 0;

    static constexpr int kWidth = 774;
    static constexpr int kPulseUnits = 50000; // 0.5 mm

    LYNXheader header() const;
    bool write(const QString &path) const;
    // The depth (cm) of row n: the header's start plus its count x 0.05 cm.
    double rowDepthCm(int n) const;
    // The depths of rows first to last.
    QVector<double> depthsCm(int first, int last) const;
    QVector<double> takenDepthsCm() const { return depthsCm(firstTaken, lastTaken); }
    QVector<double> repairedDepthsCm() const { return depthsCm(repairedFirst, repairedLast); }
};

namespace SurveyShapes
{

// Every kind; the sound survey of 10.00 to 13.00 m (3001 rows a millimetre apart) first.
QVector<SurveyShape> all();
SurveyShape named(const QString &kind);

} // namespace SurveyShapes
