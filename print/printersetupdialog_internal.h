#pragma once

// Values and helpers shared by the source files of PrinterSetupDialog (printersetupdialog*.cpp);
// nothing else includes this header.

#include <QString>

#include "numeric/miscutils_numeric.h"

namespace PrinterSetupDialogInternal
{

// Section lengths (m) offered by the section-length combo box, in item order.
constexpr double kSectionLengths[] = {0.5, 1.0, 1.5, 2.0,  2.5,  3.0,  3.5,  4.0,  5.0,
                                      6.0, 7.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0};
constexpr int kSectionLengthCount = int(sizeof(kSectionLengths) / sizeof(kSectionLengths[0]));

// Depths and section lengths are equal in the framework's fuzzy sense, shifted by 1 so that 0 compares too.
inline bool sameValue(double a, double b)
{
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

inline bool isChecked(int state)
{
    return state == Qt::Checked;
}

inline QString depthText(double depth)
{
    return MiscUtils::depthText(depth);
}

} // namespace PrinterSetupDialogInternal
