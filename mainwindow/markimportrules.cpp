#include "mainwindow/markimportrules.h"

#include <QVector2D>

#include "datafiles/miscutils.h"

void MarkImportRules::normalise(RockDescInfo &mark)
{
    const int n = MiscUtils::parseCoordPos(mark.coord_pos).size();
    if (n == 2)
        mark.desc_type = MiscUtils::hasOccurrenceInfo(mark.rock_desc) ? 2 : 1;
    else if (n >= 3)
        mark.desc_type = 4;
    else
        mark.desc_type = 0;
    const QVector2D angles = MiscUtils::parseOccurrenceText(mark.rock_desc);
    mark.h_angle = angles.x();
    mark.p_angle = angles.y();
}
