// The file-tool workers on a hostile image data file: the dialogs' check and summary, the repair, then the
// conversion, both splits, both merges and the mirror, each on a copy of the input as the tool's dialog would
// start it.
// Every tool must end with exactly one final progress value (100 done, -1 failed) and leave its source
// byte for byte as it was.

#include "fuzz/fuzzsupport.h"

#include "datafiles/lynxheader.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/qsifilerepair.h"
#include "datafiles/toolfilecheck.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

namespace
{

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs one worker operation and checks the protocol: one final value, nothing after it.
template <typename Signal, typename Run> void runTool(FileProcessAssistant &worker, Signal signal, Run run)
{
    QList<int> values;
    const auto connection = QObject::connect(&worker, signal, [&values](int v) { values << v; });
    run();
    QObject::disconnect(connection);
    int finals = 0;
    for (int v : values)
        finals += v < 0 || v == 100 ? 1 : 0;
    FuzzSupport::require(!values.isEmpty());
    FuzzSupport::require(values.last() == -1 || values.last() == 100);
    // A failure ends the run; 100 may come more than once (an interval split's last pieces).
    FuzzSupport::require(values.last() == 100 || finals == 1 + values.count(100));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::clearWorkDir();
    QTemporaryDir dir(FuzzSupport::workDir().filePath(QStringLiteral("run-XXXXXX")));
    if (!dir.isValid())
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    auto copy = [&](const QString &name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(input);
        return path;
    };

    const QString checked = copy(QStringLiteral("check.qsi"));
    LYNXheader header;
    if (ToolFileCheck::isFileCorrect(checked, &header) == ToolFileCheck::FileOk) {
        // What the dialogs show and refuse at the pick.
        ToolFileCheck::getFileInfoText("SplitFileDialog", checked, header);
        ToolFileCheck::judgeSurvey(checked, header, "MergeFileDialog", ToolFileCheck::MergeTool, "fuzz");
    }
    MiscUtils::getQsiFileRealDepthRange(checked);
    // The repair writes a survey the check calls sound, or nothing.
    const QsiFileRepair::Check found = QsiFileRepair::check(checked, &header);
    if (QsiFileRepair::isRepairable(found.code)) {
        const QString repaired = dir.filePath(QStringLiteral("repaired.qsi"));
        QString why;
        if (QsiFileRepair::repair(checked, repaired, found.code, &why)) {
            LYNXheader repairedHeader;
            FuzzSupport::require(QsiFileRepair::check(repaired, &repairedHeader).code == 0);
        } else {
            FuzzSupport::require(!why.isEmpty() && !QFile::exists(repaired));
        }
        FuzzSupport::require(readAll(checked) == input);
    }
    // The workers guard themselves too (a file can change after its check): they run whatever the check
    // said.
    FileProcessAssistant worker;

    const QString convertSource = copy(QStringLiteral("convert.qsi"));
    worker.setSourceFiles({convertSource});
    worker.setDestFiles({dir.filePath(QStringLiteral("converted.qsb"))});
    runTool(worker, &FileProcessAssistant::convertProgressPrompt, [&] { worker.convertFileDoWorker(); });
    FuzzSupport::require(readAll(convertSource) == input);

    const QString splitSource = copy(QStringLiteral("split.qsi"));
    worker.setSourceFiles({splitSource});
    worker.setSplitMode(1);
    worker.setPointInterval(0.5);
    runTool(worker, &FileProcessAssistant::splitProgressPrompt, [&] { worker.splitFileDoWorker(); });
    worker.setSplitMode(0);
    worker.setSplitRanges({{0.0f, 0.5f}, {0.5f, 2.0f}});
    runTool(worker, &FileProcessAssistant::splitProgressPrompt, [&] { worker.splitFileDoWorker(); });
    FuzzSupport::require(readAll(splitSource) == input);

    const QString first = copy(QStringLiteral("merge-1.qsi"));
    const QString second = copy(QStringLiteral("merge-2.qsi"));
    for (bool overlap : {false, true}) {
        worker.setSourceFiles({first, second});
        worker.setDestFiles({dir.filePath(QStringLiteral("merged.qsi"))});
        worker.setOverlap(overlap);
        runTool(worker, &FileProcessAssistant::mergeProgressPrompt, [&] { worker.mergeQsiFileDoWorker(); });
    }
    FuzzSupport::require(readAll(first) == input && readAll(second) == input);

    const QString mirrorSource = copy(QStringLiteral("mirror.qsi"));
    QString why;
    const QString mirrored = dir.filePath(QStringLiteral("mirrored.qsi"));
    if (QsiFileRepair::mirror(mirrorSource, mirrored, true, &why)) {
        // Success means a header and whole rows of a width the tools take, as many as the source holds.
        LYNXheader in = {};
        std::memcpy(&in, input.constData(), sizeof in);
        FuzzSupport::require(in.width > 6 && in.width <= ToolFileCheck::kMaxWidthWords);
        const qint64 rowBytes = 2 * qint64(in.width);
        const qint64 rows = (qint64(input.size()) - 512) / rowBytes;
        FuzzSupport::require(rows >= 1 && QFileInfo(mirrored).size() == 512 + rows * rowBytes);
    } else {
        FuzzSupport::require(!why.isEmpty() && !QFile::exists(mirrored));
    }
    FuzzSupport::require(readAll(mirrorSource) == input);
    return 0;
}
