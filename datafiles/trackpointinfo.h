#pragma once

#include <QMetaType>
#include <QtGlobal>

// One trajectory station. Every real is -100 ("not set") and cGeoType 0 in a new record.
// The east, north and vertical coordinates are doubles: the trajectory adds the collar's survey
// coordinates (eastings of eight digits), which single precision would round by metres.
struct TrackPointInfo {
    float fDepth = -100.0f;        // measured depth along the hole, m
    float fPitch = -100.0f;        // inclination from the horizontal plane, degrees
    float fRoll = -100.0f;         // degrees
    float fAzimuth = -100.0f;      // degrees, corrected by 180 and the declination
    double fEast = -100.0;         // m
    double fNorth = -100.0;        // m
    double fVertical = -100.0;     // m
    float fDevUpDown = -100.0f;    // deviation from the design line, m
    float fDevLeftRight = -100.0f; // m
    quint8 cGeoType = 0;           // 0 rock, otherwise coal
};
Q_DECLARE_METATYPE(TrackPointInfo)

// A point of the trajectory series in survey coordinates (east, north, vertical), m. Doubles for the
// same reason as the station's coordinates: the series carry them unrounded to the trajectory page.
struct TrackPoint3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    TrackPoint3D() = default;
    TrackPoint3D(double east, double north, double vertical) : x(east), y(north), z(vertical) {}
    bool operator==(const TrackPoint3D &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const TrackPoint3D &o) const { return !(*this == o); }
};
Q_DECLARE_TYPEINFO(TrackPoint3D, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(TrackPoint3D)
