#include "rockdesc/rockanglecheck.h"

#include <QPoint>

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
    return angles.y() - angles.x() >= 1.0f;
}

RockAngleCheck::Result RockAngleCheck::compute(const QList<QSharedPointer<RockDescInfo>> &marks, int imageWidth,
                                               double diameter)
{
    Result result;
    for (const QSharedPointer<RockDescInfo> &mark : marks) {
        if (!mark || mark->desc_type != 2)
            continue;
        result.depths.append(QVector2D(float(mark->start_depth), float(mark->stop_depth)));
        result.descriptions.append(mark->rock_desc);

        double dip = 0.0;
        int decimals = 0;
        currentDip(*mark, dip, decimals);
        result.decimals = decimals;

        // A point list short of two points reads the missing columns as 0; the columns never change the dip.
        const QVector<QPoint> points = MiscUtils::parseCoordPos(mark->coord_pos);
        const int column1 = points.size() > 0 ? points.at(0).x() : 0;
        const int column2 = points.size() > 1 ? points.at(1).x() : 0;
        const double corrected = MiscUtils::calDipAngleFromTrace(imageWidth, column1, column2, mark->start_depth,
                                                                 mark->stop_depth, diameter);
        result.angles.append(QVector2D(float(dip), float(corrected)));
    }
    return result;
}
