// The MP4 merge tool on a hostile recording: its opening of each source (FFmpeg's demuxer with the tool's
// options), the check that a further source can be appended, and the copy of the packets. The input is
// merged with a copy of itself, as the tool's dialog would start it with two recordings. The tool ends
// with one final progress value (100 done, -1 failed), leaves its sources as they were, and leaves a
// merged file exactly when it reports success.

#include "fuzz/fuzzffmpeg.h"

#include "filetools/fileprocessassistant.h"

#include <QFileInfo>

namespace
{

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString first = FuzzSupport::startRecording(data, size);
    const QString second = FuzzSupport::writeInput(QStringLiteral("second.mp4"), data, size);
    const QString merged = FuzzSupport::workDir().filePath(QStringLiteral("merged.mp4"));
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    FileProcessAssistant worker;
    worker.setSourceFiles({first, second});
    worker.setDestFiles({merged});
    QList<int> values;
    QObject::connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&values](int v) { values << v; });
    worker.mergeMp4FileDoWorker();

    FuzzSupport::require(!values.isEmpty());
    FuzzSupport::require(values.count(100) + values.count(-1) == 1);
    FuzzSupport::require(values.last() == 100 || values.last() == -1);
    FuzzSupport::require(QFileInfo::exists(merged) == (values.last() == 100));
    FuzzSupport::require(readAll(first) == input && readAll(second) == input);
    FuzzSupport::clearWorkDir();
    return 0;
}
