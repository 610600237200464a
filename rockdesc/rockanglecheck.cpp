#include "rockdesc/rockanglecheck.h"

#include <QPoint>

#include <cmath>

#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"

void RockAngleCheck::currentDip(const RockDescInfo &mark, double &dip, int &decimals)
{
    dip = -100.0;
    decimals = 0;
    MiscUtils::extractDipAngle(mark.rock_desc, dip, decimals);
    if (dip == -100.0) {
        dip = mark.p_angle;
        decimals = 2;
    }
}

bool RockAngleCheck::needsCorrection(const QVector2D &angles)
{
    const float difference = std::fabs(angles.y() - angles.x());
    return std::isfinite(difference) && difference >= kTolerance;
}

QVector<int> RockAngleCheck::attitudeRows(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    QVector<int> rows;
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        if (!mark || mark->desc_type != 2)
            continue;
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        if (points.size() >= 2 && !rows.contains(points.at(1).y()))
            rows.append(points.at(1).y());
    }
    return rows;
}

RockAngleCheck::Result RockAngleCheck::compute(const QList<QSharedPointer<RockDescInfo>> &marks, int imageWidth,
                                               double diameter, const HoleDirection &hole,
                                               const QHash<int, QVector2D> &rowAttitudes)
{
    Result result;
    result.proposed = diameter > 0.0;
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        if (!mark || mark->desc_type != 2)
            continue;
        result.depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        result.descriptions.append(mark->rock_desc);

        double dip = 0.0;
        int decimals = 0;
        currentDip(*mark, dip, decimals);
        result.decimals = decimals;

        double corrected = 0.0;
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        if (!(diameter > 0.0) || points.size() < 2) {
            // No hole or no trace to correct: the dip that the depth extent gives across the hole.
            corrected =
                MiscUtils::calDipAngleFromTrace(imageWidth, 0, 0, mark->start_depth, mark->stop_depth, diameter);
        } else {
            // The wall angle of a column as the image view reads it.
            auto angleOf = [imageWidth](int column) {
                if (imageWidth <= 1)
                    return 0.0;
                return double(qBound(0, column, imageWidth - 1)) * 360.0 / double(imageWidth - 1);
            };
            ImageRowInfo row;
            const ImageRowInfo *rowAt = nullptr;
            const auto found = rowAttitudes.constFind(points.at(1).y());
            if (found != rowAttitudes.constEnd()) {
                row.fAzimuth = found->x();
                row.fInclination = found->y();
                rowAt = &row;
            }
            double direction = 0.0;
            MiscUtils::calTraceTrueAngle(hole, rowAt, mark->start_depth, mark->stop_depth, angleOf(points.at(0).x()),
                                         angleOf(points.at(1).x()), diameter * 1000.0, corrected, direction);
        }
        result.angles.append(QVector2D(float(dip), float(corrected)));
    }
    return result;
}
