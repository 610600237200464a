#include "datafiles/miscutils.h"
#include "rockdesc/miscutils_rockdesc.h"

#include <cmath>

bool MiscUtils::readDescWidth(const QString &desc, double *metres)
{
    if (!desc.contains(QLatin1String("DR:")))
        return false;
    // The label with a blank before the equals sign is the one the attitude texts write; look for it first.
    int start = desc.indexOf(QLatin1String("L ="));
    if (start >= 0) {
        start += 3;
    } else {
        start = desc.indexOf(QLatin1String("L="));
        if (start < 0)
            return false;
        start += 2;
    }
    // Whichever unit comes first after the label ends the number, so a later "3mm" elsewhere in the text
    // cannot swallow a width given in centimetres.
    const int mm = desc.indexOf(QLatin1String("mm"), start);
    const int cm = desc.indexOf(QLatin1String("cm"), start);
    int end = -1;
    double divisor = 1.0;
    if (mm >= 0 && (cm < 0 || mm < cm)) {
        end = mm;
        divisor = 1000.0;
    } else if (cm >= 0) {
        end = cm;
        divisor = 100.0;
    }
    if (end <= start)
        return false;
    bool ok = false;
    double value = desc.mid(start, end - start).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) // "nan" and "inf" parse, but are no width
        value = 0.0;
    if (metres)
        *metres = value / divisor;
    return true;
}
