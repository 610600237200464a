#pragma once

#include <QMetaType>
#include <QString>

// One mark on the unrolled image. Numbers are 0 in a new record except the two attitude angles,
// which are -100 ("not set").
struct RockDescInfo {
    qint32 id = 0;        // row identity in the rock table; 0 for a mark that is not stored
    qint32 desc_type = 0; // measuring tool: 1 gap width, 2 attitude, 3 rectangle, 4 polygon, 5 horizontal line
    double start_depth = 0.0;
    double stop_depth = 0.0;
    qint32 start_pixel = 0;
    qint32 stop_pixel = 0;
    double rock_len = 0.0;
    double rock_width = 0.0;
    double abs_height = 0.0; // elevation
    double h_angle = -100.0; // dip direction, degrees
    double p_angle = -100.0; // dip, degrees
    QString rock_desc;       // description
    QString coord_pos;       // point-list text, image pixels
};
Q_DECLARE_METATYPE(RockDescInfo)
