// Companion files: loaded beside a sound image data file; every field a view or the trajectory relies on comes out
// in range.

#include "fuzz/fuzzsupport.h"

#include "trajectory/companionfile.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace
{

// A small sound image data file written once: only the companion changes between inputs.
QString imageFile()
{
    static const QString path = [] {
        const qint32 width = 16;
        char header[512] = {};
        std::memcpy(header, "qsi Ver20.06", 12);
        qToLittleEndian<qint32>(512, header + 20);
        qToLittleEndian<qint32>(width, header + 84);
        qToLittleEndian<qint32>(50000, header + 160); // pulse step 0.5 mm
        const QByteArray bytes = QByteArray(header, sizeof header) + QByteArray(width * 2, '\0');
        return FuzzSupport::writeInput(QStringLiteral("hole.qsi"), reinterpret_cast<const uint8_t *>(bytes.constData()),
                                       size_t(bytes.size()));
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString qsi = imageFile();
    FuzzSupport::writeInput(QStringLiteral("hole.qsx"), data, size);
    FileHeader record = {};
    if (CompanionFile::loadOrCreate(qsi, &record).ok) {
        const FileHeaderExt &ext = record.headerExt;
        FuzzSupport::require(ext.nGrScaleStep >= 1 && ext.nGrScaleStep <= 10);
        FuzzSupport::require(ext.nTempScaleStep >= 1 && ext.nTempScaleStep <= 10);
        FuzzSupport::require(std::isfinite(ext.dStartAzimuth) && std::isfinite(ext.dMagneticDeclination));
        // The trajectory parameters kept in the block come back only as values a hole can have.
        CompanionFile::initTrackFileHeader(&record);
        CompanionFile::fillTrackFileInfo(&record);
        const TrackFileHeader &t = record.trackHeader;
        for (double v : {t.dCollarEast, t.dCollarNorth, t.dCollarElevation, t.dAllowedUpDown, t.dAllowedLeftRight,
                         t.dAllowedFinal, t.dDesignInclination, t.dDesignAzimuth})
            FuzzSupport::require(std::isfinite(v) && std::fabs(v) <= 1.0e9);
        FuzzSupport::require(std::fabs(t.dPitchAmend) <= 360.0 && std::fabs(t.dHeadingAmend) <= 360.0);
    }
    // Whatever was moved aside or created goes, so the next input starts from the same folder.
    QDir dir(FuzzSupport::workDir().path());
    for (const QString &entry : dir.entryList({QStringLiteral("hole*.qsx")}, QDir::Files))
        dir.remove(entry);
    return 0;
}
