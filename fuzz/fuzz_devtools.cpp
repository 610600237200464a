// The developer fixes and text dumps: every one of them on the same input, taken as a depth file, an
// image data file, a gamma file and a conversion file.

#include "fuzz/fuzzsupport.h"

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    const QString qsv = FuzzSupport::writeInput(QStringLiteral("input-1.qsv"), data, size);
    MiscUtils::exportQsvFileToTxt(qsv, FuzzSupport::workDir().filePath(QStringLiteral("qsv.txt")));
    MiscUtils::flipQsvFileDepth(qsv);

    const QString qsi = FuzzSupport::writeInput(QStringLiteral("input-1.qsi"), data, size);
    MiscUtils::modifyQsiFileAngle(qsi);
    MiscUtils::removeQsiFileRows(qsi, FuzzSupport::workDir().filePath(QStringLiteral("cut.qsi")), 2, 3, 10, 40);

    MiscUtils::exportGrFileToTxt(FuzzSupport::writeInput(QStringLiteral("input-1.grd"), data, size));
    MiscUtils::exportQsbFileToTxt(FuzzSupport::writeInput(QStringLiteral("input-1.qsb"), data, size));
    return 0;
}
