#include "imageview/marklabellayout.h"

#include <QHash>

#include <QFontMetricsF>

#include "datafiles/miscutils.h"

QStringList MarkLabelLayout::wrapLine(const QString &line, const QFont &font, double limit)
{
    // The view wraps the same label lines at every repaint: their pieces are kept (per thread, bounded) by
    // line, font and column width, and measured again only when one of them changes.
    struct Cache {
        QHash<QString, QStringList> pieces;
    };
    static thread_local Cache cache;
    const QString key = font.key() + QLatin1Char('\x1f') + QString::number(limit, 'g', 17) + QLatin1Char('\x1f') + line;
    const auto found = cache.pieces.constFind(key);
    if (found != cache.pieces.constEnd())
        return found.value();

    QStringList result;
    const QFontMetricsF metrics(font);
    if (metrics.boundingRect(line).width() - 1 < limit)
        result = QStringList{line};
    else
        result = MiscUtils::wrapLabelLine(
            line, [&metrics](const QString &piece) { return metrics.horizontalAdvance(piece); }, limit);
    if (cache.pieces.size() >= 4096)
        cache.pieces.clear();
    cache.pieces.insert(key, result);
    return result;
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
