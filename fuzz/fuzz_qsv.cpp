// Depth files: the add command's record reader and the file access class.

#include "fuzz/fuzzsupport.h"

#include "datafiles/fileoperation.h"
#include "datafiles/holefilereader.h"

#include <QFile>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("input-1.qsv"), data, size);

    // The depth scale comes from the depth file's own header here, as an image data file's would.
    LYNXheader header = {};
    QFile raw(path);
    if (raw.open(QIODevice::ReadOnly))
        raw.read(reinterpret_cast<char *>(&header), sizeof header);
    raw.close();
    HoleFileReader::DepthRecords records;
    if (HoleFileReader::readDepthFile(path, 1, 1000, HoleFileReader::depthScale(header), records)) {
        for (double depth : records.depths)
            FuzzSupport::require(std::isfinite(depth));
    }

    FileOperation file;
    if (file.openFile(path, FileOperation::ModeRead, FileOperation::KindDepth, nullptr)) {
        QList<QSharedPointer<DepthFrameInfo>> frames;
        file.readDepthRecords(frames);
        file.closeFile();
    }
    return 0;
}
