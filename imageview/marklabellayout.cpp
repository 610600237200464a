#include "imageview/marklabellayout.h"

#include <QFontMetricsF>

#include "datafiles/miscutils.h"

QStringList MarkLabelLayout::wrapLine(const QString &line, const QFont &font, double limit)
{
    const QFontMetricsF metrics(font);
    if (metrics.boundingRect(line).width() - 1 < limit)
        return {line};
    return MiscUtils::wrapLabelLine(
        line, [&metrics](const QString &piece) { return metrics.horizontalAdvance(piece); }, limit);
}

QVector<int> MarkLabelLayout::stackTops(const QVector<int> &wanted, const QVector<int> &heights, int top, int bottom)
{
    const int n = qMin(wanted.size(), heights.size());
    QVector<int> remaining(n + 1, 0);
    for (int j = n - 1; j >= 0; --j)
        remaining[j] = remaining[j + 1] + heights.at(j);
    QVector<int> tops;
    tops.reserve(n);
    int nextFree = top;
    for (int j = 0; j < n; ++j) {
        int want = wanted.at(j);
        if (want + remaining.at(j) > bottom)
            want = bottom - remaining.at(j);
        const int labelTop = qMax(want, nextFree);
        tops.append(labelTop);
        nextFree = labelTop + heights.at(j);
    }
    return tops;
}
