// Recordings cut by a power loss: the unit extraction of the MP4 repair and the remux of what it wrote.

#include "fuzz/fuzzffmpeg.h"

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::startRecording(data, size);
    const QString raw = FuzzSupport::workDir().filePath(QStringLiteral("input-new.h264"));

    const int result = MiscUtils::exportMp4FileMdat(path, raw);
    // Every unit's four length bytes become four start-code bytes: the raw stream never outgrows its source.
    if (result == 0)
        FuzzSupport::require(QFileInfo(raw).size() <= qint64(size));
    else
        FuzzSupport::require(!QFileInfo::exists(raw));
    if (result == 0) {
        QString why;
        const int converted = MiscUtils::convertH264ToMp4(raw, &why);
        FuzzSupport::require(converted == 0 || !why.isEmpty());
        FuzzSupport::require(converted == 0 || !QFileInfo::exists(FuzzSupport::workDir().filePath("input-new.mp4")) ||
                             why.contains(QStringLiteral("出错")));
    }
    FuzzSupport::clearWorkDir();
    return 0;
}
