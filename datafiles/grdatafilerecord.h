#pragma once

#include <QtGlobal>

#include <cstddef>

#pragma pack(push, 1)
// One 52-byte record of the gamma data file (.grd), after its 512-byte header.
struct GrDataFileRecord {
    qint32 depth = 0;       // mm
    qint64 time = 0;        // time stamp as recorded
    double gr_data = 0.0;   // gamma count rate, CPS
    double temp_data = 0.0; // temperature, degrees Celsius
    double gr_data_2 = 0.0; // second (azimuthal) gamma channel; 0 when the header lacks "GRDATAVer"
    char reserved[16] = {}; // not interpreted
};
#pragma pack(pop)

static_assert(sizeof(GrDataFileRecord) == 52, "GrDataFileRecord is 52 bytes");
static_assert(offsetof(GrDataFileRecord, time) == 4, "GrDataFileRecord layout");
static_assert(offsetof(GrDataFileRecord, gr_data) == 12, "GrDataFileRecord layout");
static_assert(offsetof(GrDataFileRecord, temp_data) == 20, "GrDataFileRecord layout");
static_assert(offsetof(GrDataFileRecord, gr_data_2) == 28, "GrDataFileRecord layout");
static_assert(offsetof(GrDataFileRecord, reserved) == 36, "GrDataFileRecord layout");
