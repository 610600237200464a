#pragma once

// Surveys recorded moving up the hole whose travel is not a whole number of centimetres, for the tests of
// the mirrored copies, and the depth of every row of an image data file read field by field.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

namespace BackwardSurvey
{

// The columns startCm (int), stepUnits (int, pulse step in 1/100000 mm) and counts (QVector<qint32>, the
// rows' encoder counts, the last one the total) and one row per case: the 40.00 to 38.00 m survey of
// 0.434 mm pulses, travels of 100.25 cm and 1.75 cm, a start past the 16-bit field, a whole number of
// centimetres, and a survey kept at its true depth (counts from 15,000).
void addCases();

// A backward survey of 774-word rows (move direction 2) starting at startCm; row i carries counts[i],
// total_pulses the last count.
bool write(const QString &path, int startCm, int stepUnits, const QVector<qint32> &counts);

// The depth in cm of every whole row of an image data file, as its readers compute it: the header's start
// depth plus (for move direction 2: minus) the row's count x the pulse step. Every field is read at its byte
// offset, not through the program's structs.
QVector<double> rowDepthsCm(const QByteArray &file);

// Half a pulse in cm of a file's header: what a mirrored row may differ from its source row.
double halfPulseCm(const QByteArray &file);

} // namespace BackwardSurvey
