#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

// Text layout of the mark labels in the right column of the unrolled view, apart from the painter: lines
// wrapped character by character to the column, and label boxes stacked down the column.
class MarkLabelLayout
{
public:
    // Cuts a line into pieces narrower than `limit`, breaking only where MiscUtils::labelBreakUnits allows
    // (never inside a number or a depth range); a piece that cannot be cut and is wider stays whole and is
    // shrunk when drawn. A line that fits (its bounding width - 1 < limit) stays whole. Every character ends
    // up in exactly one piece, in order.
    static QStringList wrapLine(const QString &line, const QFont &font, double limit);
    // Label tops for boxes of the given heights that want to start at `wanted`, in drawing order: a label
    // slides up so that it and all after it end above `bottom` where it can, never above the previous
    // label's end (the first not above `top`).
    static QVector<int> stackTops(const QVector<int> &wanted, const QVector<int> &heights, int top, int bottom);
    // Tops for labels of the given heights, listed in the order they must read from top to bottom, each
    // wanting to start at `wanted`: no two overlap, the order holds, all lie within top..bottom where they
    // fit, and a crowd of labels shares the shift (it centres on where its members want to be) rather than
    // pushing the later ones away.
    static QVector<int> spreadTops(const QVector<int> &wanted, const QVector<int> &heights, int top, int bottom);
};
