// Gamma files: the add command's record reader, the resampling onto the millimetre grid and the copy carried beside
// a backward survey's mirrored copy.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"
#include "datafiles/transientfile.h"
#include "datafiles/holefilereader.h"

#include <QFileInfo>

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
    // Carried beside a backward survey's mirrored copy at the add: the whole file, or nothing.
    LYNXheader survey;
    std::memset(&survey, 0, sizeof(survey));
    survey.move_dir = 2;
    survey.total_pulses = 20000;
    MiscUtils::setHeaderBeginDepth(&survey, 5000);
    MiscUtils::setHeaderPulseStep(&survey, 50000);
    const QString mirrored = FuzzSupport::workDir().filePath(QStringLiteral("input_mirror.grd"));
    QString why;
    if (MiscUtils::mirrorQsiSideFile(path, mirrored, survey, false, &why))
        FuzzSupport::require(QFileInfo(mirrored).size() == qint64(size));
    else
        FuzzSupport::require(!QFileInfo::exists(mirrored) && !why.isEmpty());
    // Rebased with a survey whose first row counted far from 0: the whole file once committed, or nothing.
    survey.move_dir = 1;
    const QString rebasedPath = FuzzSupport::workDir().filePath(QStringLiteral("input_rebased.grd"));
    {
        TransientFile rebased(rebasedPath);
        why.clear();
        if (MiscUtils::rebaseQsiSideFile(path, rebased, survey, 12345, false, &why))
            FuzzSupport::require(rebased.commit() && QFileInfo(rebasedPath).size() == qint64(size));
        else
            FuzzSupport::require(!why.isEmpty());
    }
    FuzzSupport::require(QFileInfo::exists(rebasedPath) == why.isEmpty());
    FuzzSupport::clearWorkDir();
    return 0;
}
