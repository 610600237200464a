#pragma once

#include <QMetaType>
#include <QString>

// One mark on the gamma log. A new record has every number 0 and empty texts.
struct GrRockDescInfo {
    qint32 id = 0;
    qint32 desc_type = 0; // legend number, from 1 into the rock type list; 0 for none
    qint32 mark_type = 0;
    double start_depth = 0.0;
    double stop_depth = 0.0;
    qint32 start_idx = 0; // first gamma sample number
    qint32 stop_idx = 0;  // last gamma sample number
    QString coord_pos;    // point-list text of the mark's corners
    QString rock_desc;
};
Q_DECLARE_METATYPE(GrRockDescInfo)
