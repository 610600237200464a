// Gamma files: the add command's record reader and the resampling onto the millimetre grid.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("input.grd"), data, size);
    QList<QSharedPointer<GrDataFileRecord>> records;
    if (HoleFileReader::readGrdRecords(path, records)) {
        // As the add command does, beside an image file whose header gives no depth range.
        LYNXheader image;
        std::memset(&image, 0, sizeof(image));
        HoleFileReader::refuseGrdNonNumbers(records);
        HoleFileReader::refuseGrdOutsideRange(records, HoleFileReader::grdDepthRangeMm(image));
        HoleFileReader::refuseGrdJumps(records, HoleFileReader::grdJumpLimitMm(image));
        HoleFileReader::orderGrdRecords(records);
        MiscUtils::interpolateGrDataFileRecords(records);
    }
    return 0;
}
