#pragma once

#include <QtGlobal>

// One gamma sample as stored in a file's gamma table. A new record is all zero.
struct GrDataInfo {
    qint32 id = 0;
    qint32 data_idx = 0; // sample number
    qint64 time = 0;
    double depth = 0.0; // metres
    double gr_data = 0.0;
    double gr_data_2 = 0.0; // second (azimuthal) gamma channel
    double temp_data = 0.0; // temperature
};
