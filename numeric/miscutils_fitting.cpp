// Interpolation and fitting helpers of MiscUtils.

#include "datafiles/miscutils.h"

#include <QtGlobal>

void MiscUtils::fillLinearSteps(const QVector<QPoint> &points, QVector<QPoint> &out)
{
    const int n = points.size();
    if (n == 0)
        return;
    for (int i = 0; i + 1 < n; ++i) {
        const QPoint &p0 = points.at(i);
        const QPoint &p1 = points.at(i + 1);
        // 64-bit differences: abscissae near the int limits must not overflow.
        const qint64 dx = qint64(p1.x()) - qint64(p0.x());
        if (dx <= 1) {
            out.append(p0);
            continue;
        }
        const double dy = double(qint64(p1.y()) - qint64(p0.y()));
        for (qint64 k = 0; k < dx; ++k) {
            const double step = double(k) * dy / double(dx);
            out.append(QPoint(int(p0.x() + k), p0.y() + qRound(step)));
        }
    }
    out.append(points.last());
}
