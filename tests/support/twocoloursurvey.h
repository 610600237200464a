#pragma once

// A survey of 3 m from 10.00 m whose wall is green on its left half and magenta on its right, colours no page of
// the window draws of its own, with its gamma log: for the tests that look for the survey on the screen beside a
// recording and its pages.

#include <QColor>
#include <QString>

#include "datafiles/lynxheader.h"

namespace TwoColourSurvey
{

constexpr int kWidth = 1286; // 1280 pixels
constexpr int kRows = 300;   // 3 m at 1 cm a row
constexpr int kEncoderStep = 20;
constexpr int kStartCm = 1000;

// folder/ZK1.qsi (the folder made when missing) and its gamma log folder/ZK1.grd, a sample every 10 cm from
// 10.0 to 12.9 m.
bool write(const QString &folder);

// The header of a depth file of the recording the survey was stitched from: the survey's width and start.
LYNXheader depthFileHeader();

// The colours of the wall as a screen shows them.
bool isGreen(QRgb c);
bool isMagenta(QRgb c);

} // namespace TwoColourSurvey
