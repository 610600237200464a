// Attitude texts typed by geologists or read from old projects: a parsed attitude is a real plane or
// none at all.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"

#include <QVector2D>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::workDir();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 16)));
    MiscUtils::hasOccurrenceInfo(text);
    const QVector2D pair = MiscUtils::parseOccurrenceText(text);
    FuzzSupport::require(pair.x() == -100.0f || (pair.x() >= 0.0f && pair.x() <= 360.0f));
    FuzzSupport::require(pair.y() == -100.0f || (pair.y() >= 0.0f && pair.y() <= 90.0f));
    double dip = -100.0;
    int decimals = 0;
    MiscUtils::extractDipAngle(text, dip, decimals);
    FuzzSupport::require(dip == -100.0 || (dip >= 0.0 && dip <= 90.0));
    return 0;
}
