/*
 * Reduces a file's typed attitude and the pitches its stations recorded to one signed inclination
 * and to the names of the unrolled image's columns. record() sums the stations up as a single
 * value in the file's record, and of() reads that value back beside the typed attitude, so
 * record() has to run first if the rows are to have a say. climbs() then settles up or down, and
 * inclination() and columnReference() follow its answer.
 */
#include "datafiles/holedirection.h"

#include <QCoreApplication>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "datafiles/trackpointinfo.h"

namespace
{
constexpr double kDegToRad = 0.017453292519943295;
}

HoleDirection HoleDirection::of(const FileHeaderExt &ext, Recorded rows)
{
    HoleDirection hole;
    hole.m_hasRecord = true;
    hole.m_fixed = ext.blFixedHole != 0;
    hole.m_azimuth = ext.dHoleAzimuth;
    // A typed value that is no finite number becomes 0, so climbs() and inclination() still have a
    // usable number to work on.
    hole.m_typedInclination = std::isfinite(ext.dHoleInclination) ? ext.dHoleInclination : 0.0;
    // The overload taking a record casts a stored number to Recorded, which may match no
    // enumerator; such a value counts as NotRecorded, and the typed sign decides.
    hole.m_rows = rows == RecordedDown || rows == RecordedUp ? rows : NotRecorded;
    return hole;
}

HoleDirection HoleDirection::of(const FileHeader *record)
{
    if (!record)
        return HoleDirection();
    HoleDirection hole = of(record->headerExt, Recorded(record->nRowsDirection));
    const LYNXheader &lynx = record->lynxHeader;
    hole.m_rowPitchNegated = lynx.width == 1286 && lynx.versionText().contains(QLatin1String("Save"));
    return hole;
}

HoleDirection::Recorded HoleDirection::recordedBy(const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    double rise = 0.0;
    bool any = false;
    for (const QSharedPointer<TrackPointInfo> &s : stations) {
        if (!s || !std::isfinite(s->fPitch) || s->fPitch == 0.0f)
            continue;
        any = true;
        // Summing sines needs no wrapping first: a pitch of 355 adds about -0.087, just as -5
        // does.
        rise += std::sin(double(s->fPitch) * kDegToRad);
    }
    if (!any)
        return NotRecorded;
    // Pitches that cancel out, such as 10 and -10, sum to 0 and count as down.
    return rise > 0.0 ? RecordedUp : RecordedDown;
}

void HoleDirection::record(FileHeader &record, const QList<QSharedPointer<TrackPointInfo>> &stations)
{
    record.nRowsDirection = recordedBy(stations);
}

double HoleDirection::inclinationOfPitch(double pitch)
{
    // fmod leaves a value between -360 and 360, so one turn at most brings it into range: 355
    // becomes -5 and is returned as 5, and -190 becomes 170 and is returned as -170.
    double p = std::fmod(pitch, 360.0);
    if (p > 180.0)
        p -= 360.0;
    else if (p <= -180.0)
        p += 360.0;
    return -p + 0.0; // no negative zero
}

double HoleDirection::pitchOfInclination(double inclination)
{
    return inclinationOfPitch(inclination);
}

bool HoleDirection::climbs() const
{
    if (m_rows != NotRecorded)
        return m_rows == RecordedUp;
    return m_typedInclination < 0.0;
}

double HoleDirection::inclination() const
{
    const double size = std::fabs(m_typedInclination);
    // The typed sign is dropped in favour of climbs(): 60 typed for a hole whose rows record a
    // climb gives -60.
    return climbs() ? -size : size;
}

double HoleDirection::rowInclination(const ImageRowInfo &row) const
{
    const double pitch = double(row.fInclination);
    return inclinationOfPitch(m_rowPitchNegated ? -pitch : pitch);
}

HoleDirection::ColumnReference HoleDirection::columnReference() const
{
    if (m_hasRecord && !m_fixed)
        return FromLowSide;
    return climbs() ? AzimuthsLookingUp : AzimuthsLookingDown;
}

QStringList HoleDirection::columnLabels(bool oneCharacter) const
{
    return columnLabels(columnReference(), oneCharacter);
}

QStringList HoleDirection::columnLabels(ColumnReference reference, bool oneCharacter)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("HoleDirection", text); };
    switch (reference) {
    case FromLowSide:
        // The sides of the hole looking along it from the collar; a page's narrow column takes one character.
        if (oneCharacter)
            return {tr("低"), tr("左"), tr("高"), tr("右"), tr("低")};
        return {tr("低边"), tr("左"), tr("高边"), tr("右"), tr("低边")};
    case AzimuthsLookingUp:
        return {tr("N"), tr("W"), tr("S"), tr("E"), tr("N")};
    case AzimuthsLookingDown:
        break;
    }
    return {tr("N"), tr("E"), tr("S"), tr("W"), tr("N")};
}
