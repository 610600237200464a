#include "imageview/marklabellayout.h"

#include <QHash>

#include <QFontMetricsF>

#include <cmath>

#include "datafiles/miscutils.h"

QStringList MarkLabelLayout::wrapLine(const QString &line, const QFont &font, double limit)
{
    // The view wraps the same label lines at every repaint: their pieces are kept (per thread, bounded) by
    // line, font and column width, and measured again only when one of them changes.
    struct Cache {
        QHash<QString, QStringList> pieces;
        // The key's font and width part, spelt out again only when they change (QFont::key() is not cheap).
        QFont font;
        double limit = -1.0;
        QString prefix;
    };
    static thread_local Cache cache;
    if (cache.prefix.isEmpty() || cache.limit != limit || !(cache.font == font)) {
        cache.font = font;
        cache.limit = limit;
        cache.prefix = font.key() + QLatin1Char('\x1f') + QString::number(limit, 'g', 17) + QLatin1Char('\x1f');
    }
    const QString key = cache.prefix + line;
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

QVector<int> MarkLabelLayout::spreadTops(const QVector<int> &wanted, const QVector<int> &heights, int top, int bottom)
{
    const int n = qMin(wanted.size(), heights.size());
    // Runs of labels that touch: each run is laid out end to end from its own top, which is the mean of
    // where its members want the run to start, kept inside top..bottom.
    struct Run {
        int first;
        int count;
        qint64 height;
        qint64 wantSum; // sum over members of (wanted top - offset within the run)
        int start;
    };
    auto place = [top, bottom](Run &run) {
        const double mean = double(run.wantSum) / run.count;
        int start = int(std::lround(mean));
        if (start + run.height > bottom)
            start = int(bottom - run.height);
        if (start < top)
            start = top;
        run.start = start;
    };
    QVector<Run> runs;
    runs.reserve(n);
    for (int j = 0; j < n; ++j) {
        const int h = qMax(0, heights.at(j));
        Run run{j, 1, h, wanted.at(j), 0};
        place(run);
        // Merge with the run above while they overlap; the merged run may then reach the one above it.
        while (!runs.isEmpty() && runs.last().start + runs.last().height > run.start) {
            Run above = runs.takeLast();
            above.wantSum += run.wantSum - qint64(run.count) * above.height;
            above.count += run.count;
            above.height += run.height;
            place(above);
            run = above;
        }
        runs.append(run);
    }
    QVector<int> tops;
    tops.reserve(n);
    for (const Run &run : qAsConst(runs)) {
        int y = run.start;
        for (int j = run.first; j < run.first + run.count; ++j) {
            tops.append(y);
            y += qMax(0, heights.at(j));
        }
    }
    return tops;
}
