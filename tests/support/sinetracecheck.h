#pragma once

// The drawn trace of a two-point attitude mark checked against its sine. The sine is worked out here on its own,
// not with the program's curve: through the crest (the upper point) and the trough, half a period apart.

#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <cmath>
#include <functional>

namespace SineTraceCheck
{

// The sine's row at an image column.
inline double rowAt(const QPointF &crest, const QPointF &trough, double column)
{
    const double middle = (crest.y() + trough.y()) / 2.0;
    const double half = (trough.y() - crest.y()) / 2.0;
    return middle - half * std::cos(M_PI * (column - crest.x()) / std::fabs(trough.x() - crest.x()));
}

// The first point of the runs that lies off the sine (more than half a pixel from it) or outside the drawn rows
// top to bottom, told for a failure message; empty when every point is on it. columnOf gives the image column a
// drawn point shows, toDrawn maps an image point (column, row) to drawing coordinates.
inline QString firstPointOffTheSine(const QVector<QPolygonF> &runs, const QPointF &crest, const QPointF &trough,
                                    const std::function<double(const QPointF &)> &columnOf,
                                    const std::function<QPointF(double, double)> &toDrawn, double top, double bottom)
{
    for (const QPolygonF &run : runs) {
        for (const QPointF &p : run) {
            const double column = columnOf(p);
            const QPointF expected = toDrawn(column, rowAt(crest, trough, column));
            if (!(std::fabs(p.y() - expected.y()) < 0.5 && std::fabs(p.x() - expected.x()) < 1e-6))
                return QString("(%1, %2) is off the sine at (%3, %4)")
                    .arg(p.x())
                    .arg(p.y())
                    .arg(expected.x())
                    .arg(expected.y());
            if (!(p.y() >= top - 1e-6 && p.y() <= bottom + 1 + 1e-6))
                return QString("(%1, %2) lies outside the rows %3 to %4").arg(p.x()).arg(p.y()).arg(top).arg(bottom);
        }
    }
    return QString();
}

} // namespace SineTraceCheck
