/*
 * Moves the trajectory design and parameters between plain structs, the extension block, a
 * trajectory header and the companion file. The two groups carry separate tags, so a block can
 * hold one without the other; read and readParameters check the tag, then the numbers, before they
 * touch their output. readFromCompanion only brings in raw bytes, and the caller then runs those
 * two on the block to learn what it holds. Nothing here writes to disk.
 */
#include "trajectory/trackdesignstore.h"

#include "trajectory/companionfile.h"

#include "datafiles/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace
{
// A companion is the image header followed directly by the extension block. readFromCompanion
// accepts exactly this size, so changing the size of either struct makes existing companions
// unreadable here.
constexpr qint64 kCompanionSize = qint64(sizeof(LYNXheader) + sizeof(FileHeaderExt));
// The trajectory part of the extension block: the design, then the other parameters.
constexpr size_t kTrackBegin = offsetof(FileHeaderExt, nTrackDesignTag);
// Exclusive end: reserved_2864 is the first field past the trajectory part. The range rests on
// field order, so a trajectory field placed outside it would not be loaded from the companion.
constexpr size_t kTrackEnd = offsetof(FileHeaderExt, reserved_2864);
constexpr qint64 kTrackOffset = qint64(sizeof(LYNXheader) + kTrackBegin);
constexpr qint64 kTrackBytes = qint64(kTrackEnd - kTrackBegin);

bool usable(double inclination, double azimuth)
{
    // The bounds are inclusive and ignore the sign: -360 and 360 pass, 360.5 does not, and neither
    // does NaN or infinity.
    return std::isfinite(inclination) && std::isfinite(azimuth) && std::fabs(inclination) <= 360.0 &&
           std::fabs(azimuth) <= 360.0;
}

bool within(double value, double limit)
{
    return std::isfinite(value) && std::fabs(value) <= limit;
}
} // namespace

bool TrackDesignStore::read(const FileHeaderExt &ext, Design &design)
{
    // Two tags count as a stored design; they differ only in the sense of the inclination, which
    // decides the conversion below.
    const bool above = ext.nTrackDesignTag == FileHeaderExt::kTrackDesignTagAbove;
    if (ext.nTrackDesignTag != FileHeaderExt::kTrackDesignTag && !above)
        return false;
    if (!usable(ext.dTrackDesignInclination, ext.dTrackDesignAzimuth)) {
        qWarning("TrackDesignStore::read: 设计轨迹参数无效, 忽略 ... %f, %f", ext.dTrackDesignInclination,
                 ext.dTrackDesignAzimuth);
        return false;
    }
    design.inclination = ext.dTrackDesignInclination;
    design.azimuth = ext.dTrackDesignAzimuth;
    if (above) {
        // The exact comparison works because 90 and 0 have exact double values. A stored 90 / 0
        // stays 90 / 0, while 90 / 10 becomes -90 / 10 and -45 / 0 becomes 45 / 0.
        if (ext.dTrackDesignInclination == 90.0 && ext.dTrackDesignAzimuth == 0.0)
            design = Design();
        else
            design.inclination = -ext.dTrackDesignInclination;
    }
    return true;
}

void TrackDesignStore::write(FileHeaderExt &ext, const Design &design)
{
    // The tag must change together with the value: a block left with the older tag would have its
    // sign flipped at the next read.
    ext.nTrackDesignTag = FileHeaderExt::kTrackDesignTag;
    ext.dTrackDesignInclination = design.inclination;
    ext.dTrackDesignAzimuth = design.azimuth;
}

bool TrackDesignStore::readParameters(const FileHeaderExt &ext, Parameters &params)
{
    if (ext.nTrackParamsTag != FileHeaderExt::kTrackParamsTag)
        return false;
    // Survey coordinates run to eight digits; a million kilometres is no place on this earth.
    constexpr double kFarMetres = 1.0e9;
    // All or nothing: one bad value refuses the whole set, so params never mixes stored values
    // with earlier ones. The declination limit of 32767 keeps the rounded value within qint16
    // below.
    const bool ok = within(ext.dTrackCollarEast, kFarMetres) && within(ext.dTrackCollarNorth, kFarMetres) &&
                    within(ext.dTrackCollarElevation, kFarMetres) && within(ext.dTrackAllowedUpDown, kFarMetres) &&
                    within(ext.dTrackAllowedLeftRight, kFarMetres) && within(ext.dTrackAllowedFinal, kFarMetres) &&
                    within(ext.dTrackPitchAmend, 360.0) && within(ext.dTrackHeadingAmend, 360.0) &&
                    within(ext.dTrackDeclination, double(std::numeric_limits<qint16>::max()));
    if (!ok) {
        qWarning("TrackDesignStore::readParameters: 轨迹参数无效, 忽略 ... %g, %g, %g, %g, %g, %g, %g, %g, %g",
                 ext.dTrackCollarEast, ext.dTrackCollarNorth, ext.dTrackCollarElevation, ext.dTrackAllowedUpDown,
                 ext.dTrackAllowedLeftRight, ext.dTrackAllowedFinal, ext.dTrackPitchAmend, ext.dTrackHeadingAmend,
                 ext.dTrackDeclination);
        return false;
    }
    params.collarEast = ext.dTrackCollarEast;
    params.collarNorth = ext.dTrackCollarNorth;
    params.collarElevation = ext.dTrackCollarElevation;
    params.allowedUpDown = ext.dTrackAllowedUpDown;
    params.allowedLeftRight = ext.dTrackAllowedLeftRight;
    params.allowedFinal = ext.dTrackAllowedFinal;
    params.pitchAmend = ext.dTrackPitchAmend;
    params.headingAmend = ext.dTrackHeadingAmend;
    // The block holds a double and the struct whole degrees; halves round away from zero, so 2.5
    // gives 3 and -2.5 gives -3.
    params.declination = qint16(std::lround(ext.dTrackDeclination));
    return true;
}

void TrackDesignStore::writeParameters(FileHeaderExt &ext, const Parameters &params)
{
    ext.nTrackParamsTag = FileHeaderExt::kTrackParamsTag;
    std::memset(ext.reserved_2788, 0, sizeof(ext.reserved_2788));
    ext.dTrackCollarEast = params.collarEast;
    ext.dTrackCollarNorth = params.collarNorth;
    ext.dTrackCollarElevation = params.collarElevation;
    ext.dTrackAllowedUpDown = params.allowedUpDown;
    ext.dTrackAllowedLeftRight = params.allowedLeftRight;
    ext.dTrackAllowedFinal = params.allowedFinal;
    ext.dTrackPitchAmend = params.pitchAmend;
    ext.dTrackHeadingAmend = params.headingAmend;
    ext.dTrackDeclination = params.declination;
}

TrackDesignStore::Parameters TrackDesignStore::parametersOf(const FileHeader &record)
{
    const TrackFileHeader &t = record.trackHeader;
    Parameters params;
    // The collar is the header value plus the record's offset: 1000.0 with an offset of 2.5 gives
    // 1002.5.
    params.collarEast = t.dCollarEast + record.dCollarEastOffset;
    params.collarNorth = t.dCollarNorth + record.dCollarNorthOffset;
    params.collarElevation = t.dCollarElevation + record.dCollarElevationOffset;
    params.allowedUpDown = t.dAllowedUpDown;
    params.allowedLeftRight = t.dAllowedLeftRight;
    params.allowedFinal = t.dAllowedFinal;
    params.pitchAmend = t.dPitchAmend;
    params.headingAmend = t.dHeadingAmend;
    params.declination = record.lynxHeader.declination;
    return params;
}

void TrackDesignStore::apply(const Parameters &params, TrackFileHeader &track)
{
    // The collar values are sums with the offsets already in them. The offsets lie in FileHeader,
    // out of reach here, so unless the caller clears them in the same record, parametersOf would
    // add them a second time.
    track.dCollarEast = params.collarEast;
    track.dCollarNorth = params.collarNorth;
    track.dCollarElevation = params.collarElevation;
    track.dAllowedUpDown = params.allowedUpDown;
    track.dAllowedLeftRight = params.allowedLeftRight;
    track.dAllowedFinal = params.allowedFinal;
    track.dPitchAmend = params.pitchAmend;
    track.dHeadingAmend = params.headingAmend;
}

QString TrackDesignStore::companionPath(const QString &imagePath)
{
    return CompanionFile::companionPath(imagePath);
}

bool TrackDesignStore::readFromCompanion(const QString &imagePath, FileHeaderExt &ext)
{
    QFile file;
    // The order matters: size and seek need the file that the first call opened, and the size test
    // ensures that the whole trajectory part is there.
    if (!RegularFile::openForReading(file, companionPath(imagePath), "readFromCompanion") ||
        file.size() != kCompanionSize || !file.seek(kTrackOffset))
        return false;
    // Reading goes into a copy, so a short read leaves ext as it was; only a complete one is
    // copied back.
    FileHeaderExt read = ext;
    if (file.read(reinterpret_cast<char *>(&read) + kTrackBegin, kTrackBytes) != kTrackBytes)
        return false;
    ext = read;
    return true;
}
