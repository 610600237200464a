// The trajectory export on a hostile image data file: the header's fields turned into the trajectory
// header, and one record per row the spacing chooses. A written file is the 512-byte header and whole
// 13-byte records, never more records than the source has rows; a refused source leaves no file.

#include "fuzz/fuzzsupport.h"

#include "trajectory/trackfilewriter.h"
#include "trajectory/trackrecord.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    const QString image = FuzzSupport::writeInput(QStringLiteral("input.qsi"), data, size);
    // Every row, then the dialog's usual spacing.
    for (const double spacingCm : {0.0, 10.0}) {
        const QString qsg = FuzzSupport::workDir().filePath(QStringLiteral("input_轨迹.qsg"));
        const TrackFileWriter::Result result = TrackFileWriter::exportTrackFile(image, qsg, spacingCm);
        if (result == TrackFileWriter::Written) {
            const qint64 bytes = QFileInfo(qsg).size();
            FuzzSupport::require(bytes >= 512 && (bytes - 512) % qint64(sizeof(TrackRecord)) == 0);
            // Each record stands for a row of at least seven 2-byte words after the 512-byte header.
            FuzzSupport::require((bytes - 512) / qint64(sizeof(TrackRecord)) <=
                                 qMax<qint64>(0, qint64(size) - 512) / 14);
        } else {
            FuzzSupport::require(!QFileInfo::exists(qsg));
        }
        QFile::remove(qsg);
    }
    FuzzSupport::clearWorkDir();
    return 0;
}
