/*
 * Packs an image row into a trajectory record: fromRow adjusts the angles of stored-type files,
 * then encodeAngle turns each into three BCD bytes.
 */
#include "trajectory/trackrecord.h"

#include <cstdlib>

void TrackRecord::encodeAngle(int tenths, quint8 out[3])
{
    const int t = tenths * 10; // hundredths of a degree
    const int v = std::abs(t);
    const int sign = t < 0 ? 1 : 0;
    // For example, -1234 tenths make 12340 hundredths and the bytes 0x11, 0x23, 0x40.
    out[0] = quint8((sign << 4) | ((v / 10000) & 0x0F));
    out[1] = quint8((((v / 1000) % 10) << 4) | ((v / 100) % 10));
    out[2] = quint8((((v / 10) % 10) << 4) | (v % 10));
}

TrackRecord TrackRecord::fromRow(const ImageRowTail &tail, bool storedType, bool newVersion)
{
    TrackRecord r;
    r.encoder = tail.encoder;
    int inclination = tail.inclination;
    int azimuth = tail.azimuth;
    if (storedType) {
        inclination = -inclination;
        azimuth -= 1800;
        if (azimuth < 0)
            azimuth += 3600;
    }
    encodeAngle(inclination, r.inclination);
    encodeAngle(tail.roll, r.roll);
    encodeAngle(azimuth, r.azimuth);
    // Set after encodeAngle, which overwrites the whole byte.
    if (newVersion && (quint16(tail.tail_flags) & 0x8000u))
        r.inclination[0] |= 0x01;
    return r;
}
