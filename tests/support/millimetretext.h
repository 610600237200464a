#pragma once

#include <QString>

#include <cstdlib>

// A length of whole millimetres written with 0 to 3 decimals, halves away from zero, in integer arithmetic: the
// text a depth or an elevation should read as, worked out apart from the program's floating-point arithmetic.
inline QString millimetreText(qint64 mm, int decimals)
{
    qint64 divisor = 1;
    for (int i = decimals; i < 3; ++i)
        divisor *= 10;
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const qint64 rounded = (std::llabs(mm) + divisor / 2) / divisor;
    QString text = QString::number(rounded / unit);
    if (decimals > 0)
        text += QLatin1Char('.') + QString::number(rounded % unit).rightJustified(decimals, QLatin1Char('0'));
    return mm < 0 && rounded != 0 ? QLatin1Char('-') + text : text;
}
