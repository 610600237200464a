// Image data files: the add command's header check and row reader, the file access class, the depth
// range, and the rebased and mirrored copies.

#include "fuzz/fuzzsupport.h"

#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/holefilereader.h"

#include <cmath>

// Writes the input to one file and passes that path to each reader and copier in turn. The work
// folder is emptied at the start, not at the end, so what a run leaves there stays until the next.
// Apart from the finite-depth check, results go unchecked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    const QString path = FuzzSupport::writeInput(QStringLiteral("input.qsi"), data, size);

    if (HoleFileReader::isFileCorrect(path) == HoleFileReader::FileOk) {
        HoleFileReader::PixelRows rows;
        if (HoleFileReader::readPixelRows(path, rows)) {
            for (double depth : rows.depths)
                FuzzSupport::require(std::isfinite(depth));
        }
    }

    // Outside the check above, so the class also meets files that isFileCorrect refused.
    FileOperation file;
    FileHeader record = {};
    if (file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record)) {
        QList<QSharedPointer<ImageRowInfo>> rows;
        QVector<float> depths;
        QVector<QVector3D> angles;
        file.readImageRows(rows, 0, 15, 123.5, depths, angles);
        // Emptied so the depth query starts with no rows from the index read.
        rows.clear();
        file.readImageRowsByDepth(rows, -1.0e6f, 1.0e6f);
        QList<QSharedPointer<TrackPointInfo>> points;
        file.readTrackPoints(points);
        file.closeFile();
    }

    // These run whatever the check and the open returned.
    MiscUtils::getQsiFileDepthRange(path);
    double start = 0.0;
    MiscUtils::getQsiFileEncoderStartDepth(path, start);
    MiscUtils::isQsiFileBackward(path);
    MiscUtils::mirrorQsiFile(path);
    MiscUtils::zeroQsiFileDepth(path);
    return 0;
}
