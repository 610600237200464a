#pragma once

// MiscUtils: Rock-description texts, defined in this folder; the shared areas are in datafiles/miscutils.h.

#include <QString>

namespace MiscUtils
{

// --- rock-description texts (rockdesc/miscutils_rockdesc.cpp) ---
// The gap width written in an attitude description ("DR:" ... "L =" or "L=" value, then mm or cm), in
// metres. False, with metres untouched, when the text holds no "DR:", no label or no unit after it; a
// value that is no number reads as 0.
bool readDescWidth(const QString &desc, double *metres);

} // namespace MiscUtils
