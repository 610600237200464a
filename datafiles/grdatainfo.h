#pragma once

#include <QtGlobal>

#include <limits>

// One gamma sample as stored in a file's gamma table. A new record is all zero.
//
// The gamma table holds one sample per millimetre from 0, so that sample index k is k mm deep; the samples
// above the first logged depth were never measured and carry kNotLoggedTime as their time. Nothing shows or
// hands them on. Tables written before this marking have none and show what they hold.
struct GrDataInfo {
    static constexpr qint64 kNotLoggedTime = std::numeric_limits<qint64>::min();
    bool isLogged() const { return time != kNotLoggedTime; }

    qint32 id = 0;
    qint32 data_idx = 0; // sample number
    qint64 time = 0;
    double depth = 0.0; // metres
    double gr_data = 0.0;
    double gr_data_2 = 0.0; // second (azimuthal) gamma channel
    double temp_data = 0.0; // temperature
};
