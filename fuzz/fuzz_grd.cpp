// Gamma files: the add command's record reader and the resampling onto the millimetre grid.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("input.grd"), data, size);
    QList<QSharedPointer<GrDataFileRecord>> records;
    if (HoleFileReader::readGrdRecords(path, records)) {
        // As the add command does, with the limit of an image file whose header gives no range.
        HoleFileReader::refuseGrdJumps(records, HoleFileReader::kMinGrdJumpLimitMm);
        MiscUtils::interpolateGrDataFileRecords(records);
    }
    return 0;
}
