// Depth files: the add command's record reader, the file access class, the layout the stitching set-up goes
// by, the repair's copy in the current layout and the mirrored copy made at the add of a backward survey.

#include "fuzz/fuzzsupport.h"

#include "datafiles/depthfilelayout.h"
#include "datafiles/depthframeinfo.h"
#include "datafiles/depthrecordindex.h"
#include "datafiles/fileoperation.h"
#include "datafiles/holefilereader.h"
#include "datafiles/miscutils.h"
#include "datafiles/transientfile.h"
#include "filetools/miscutils_filetools.h"

#include <QFile>
#include <QFileInfo>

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
    // Both record readers take the layout the set-up goes by, and only a whole number of its records.
    HoleFileReader::DepthRecords records;
    DepthFileLayout found;
    if (HoleFileReader::readDepthFile(path, 1, 1000, HoleFileReader::depthScale(header), records, &found)) {
        FuzzSupport::require(found.spareBytes() == 0 && records.size() == qMax<qint64>(0, found.wholeRecords() - 1));
        for (double depth : records.depths)
            FuzzSupport::require(std::isfinite(depth));
    }

    FileOperation file;
    if (file.openFile(path, FileOperation::ModeRead, FileOperation::KindDepth, nullptr)) {
        QList<QSharedPointer<DepthFrameInfo>> frames;
        if (file.readDepthRecords(frames))
            FuzzSupport::require(found.spareBytes() == 0 && frames.size() == found.wholeRecords());
        else
            FuzzSupport::require(frames.isEmpty() || found.spareBytes() == 0);
        file.closeFile();
        // Records by frame index, whatever indices they carry, against a recording of 3,000 pictures stamped from
        // 0 or two seconds in: every picture is counted once, with its record or without.
        DepthRecordIndex index(frames);
        index.settleNumbering({PlaceRun{0, 999}, PlaceRun{1500, 3499}}, size % 2 ? 50 : 0);
        const DepthRecordIndex::Coverage c = index.coverage({PlaceRun{0, 999}, PlaceRun{1500, 3499}});
        FuzzSupport::require(c.pictures == 3000 && c.withRecord + c.withoutRecord + c.pastLast == c.pictures);
        for (qint64 place : {qint64(0), qint64(999), qint64(3499)}) {
            const int at = index.recordOfPlace(place);
            FuzzSupport::require(at < 0 || frames.at(at)->nIndex == index.indexOfPlace(place));
        }
    }

    QFile device(path);
    DepthFileLayout layout;
    if (device.open(QIODevice::ReadOnly) && layout.inspect(device, device.size())) {
        FuzzSupport::require(layout.recordBytes() > 0 && layout.spareBytes() < layout.recordBytes());
        FuzzSupport::require(512 + layout.wholeRecords() * layout.recordBytes() + layout.spareBytes() == qint64(size));
        device.close();
        // The copy beside a repaired recording holds the header and whole records of the current layout.
        QString target;
        const int copied =
            MiscUtils::copyRecordingDepthFile(FuzzSupport::workDir().filePath("input-1.mp4"),
                                              FuzzSupport::workDir().filePath("input-1-new.mp4"), &target);
        const qint64 record = layout.isOld() ? DepthFrameInfo::kSaveRecordSize : layout.recordBytes();
        FuzzSupport::require(copied == MiscUtils::kDepthNotCopied ||
                             QFileInfo(target).size() == 512 + layout.wholeRecords() * record);
    }
    // Mirrored beside a backward survey's copy at the add: whole records with their counts from the other end, or
    // nothing at all.
    LYNXheader survey = {};
    survey.move_dir = 2;
    survey.total_pulses = 20000;
    MiscUtils::setHeaderBeginDepth(&survey, 5000);
    MiscUtils::setHeaderPulseStep(&survey, 50000);
    const QString mirrored = FuzzSupport::workDir().filePath(QStringLiteral("input_mirror-1.qsv"));
    QString why;
    if (MiscUtils::mirrorQsiSideFile(path, mirrored, survey, true, &why))
        FuzzSupport::require(QFileInfo(mirrored).size() == qint64(size));
    else
        FuzzSupport::require(!QFileInfo::exists(mirrored) && !why.isEmpty());
    // Rebased with a survey whose first row counted far from 0: the whole file once committed, or nothing.
    survey.move_dir = 1;
    const QString rebasedPath = FuzzSupport::workDir().filePath(QStringLiteral("input_rebased-1.qsv"));
    {
        TransientFile rebased(rebasedPath);
        why.clear();
        if (MiscUtils::rebaseQsiSideFile(path, rebased, survey, 12345, true, &why))
            FuzzSupport::require(rebased.commit() && QFileInfo(rebasedPath).size() == qint64(size));
        else
            FuzzSupport::require(!why.isEmpty());
    }
    FuzzSupport::require(QFileInfo::exists(rebasedPath) == why.isEmpty());
    FuzzSupport::clearWorkDir();
    return 0;
}
