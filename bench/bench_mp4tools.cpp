// The MP4 tools against plain baselines on the same files, in the same run:
//  - the merge tool's MP4 copy of a ~40 MB H.264 recording against an FFmpeg pass that only reads every
//    packet of it (av_read_frame loop);
//  - the power-cut repair's unit extraction from a cut recording of the same pictures against a plain
//    block copy of that file;
//  - the repair's remux of the extracted raw stream against an FFmpeg pass that only reads its packets.
// The recordings are made with the ffmpeg command on first run (in the temporary folder).
// Run: build/bench/bench_mp4tools
#include <benchmark/benchmark.h>

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "video/miscutils_video.h"
#include "filetools/fileprocessassistant.h"
#include "support/mp4boxes.h"
#include "support/videofixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>

#include <vector>

namespace
{

QString tempPath(const char *name)
{
    return QDir::temp().filePath(QString::fromLatin1(name));
}

// 10 s of 1280 x 720 at 25 fps with noise, coded at a fixed quantiser: about 40 MB.
QString recording()
{
    static const QString path = [] {
        const QString p = tempPath("orbis_bench_mp4tools_40mb.mp4");
        if (!QFile::exists(p))
            VideoFixture::run({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=10", "-vf",
                               "noise=alls=12:allf=t", "-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt",
                               "yuv420p", "-g", "25", "-preset", "ultrafast", "-qp", "28", p});
        return p;
    }();
    return path;
}

// The same pictures as a recording cut by a power loss: ftyp, filler, mdat of size 0, length-prefixed units.
QString cutRecording()
{
    static const QString path = [] {
        const QString p = tempPath("orbis_bench_mp4tools_cut.mp4");
        if (QFile::exists(p))
            return p;
        const QString annexB = tempPath("orbis_bench_mp4tools_source.h264");
        VideoFixture::run({"-i", recording(), "-c:v", "copy", "-bsf:v", "h264_mp4toannexb", "-f", "h264", annexB});
        QFile in(annexB);
        if (!in.open(QIODevice::ReadOnly))
            return p;
        const QByteArray stream = in.readAll();
        // The camera's boxes before an mdat of size 0 holding every unit: nothing cut.
        const QByteArray out = Mp4Boxes::ftyp() + Mp4Boxes::box("free", {}) + Mp4Boxes::box("mdat", {}, 0) +
                               Mp4Boxes::lengthPrefixed(Mp4Boxes::splitAnnexB(stream));
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(out);
        QFile::remove(annexB);
        return p;
    }();
    return path;
}

QString rawStream()
{
    static const QString path = [] {
        const QString p = tempPath("orbis_bench_mp4tools_raw.h264");
        QFile::remove(p);
        MiscUtils::exportMp4FileMdat(cutRecording(), p);
        return p;
    }();
    return path;
}

void readEveryPacket(const QByteArray &name, const AVInputFormat *format, benchmark::State &state)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, name.constData(), format, nullptr) < 0) {
        state.SkipWithError("cannot open");
        return;
    }
    avformat_find_stream_info(ic, nullptr);
    AVPacket *pkt = av_packet_alloc();
    int packets = 0;
    while (av_read_frame(ic, pkt) >= 0) {
        ++packets;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    state.counters["packets"] = packets;
}

void BM_Mp4MergeCopy(benchmark::State &state)
{
    const QString out = tempPath("orbis_bench_mp4tools_copy.mp4");
    FileProcessAssistant worker;
    worker.setSourceFiles({recording()});
    worker.setDestFiles({out});
    worker.setMergeType(1);
    for (auto _ : state)
        worker.mergeMp4FileDoWorker();
    state.SetBytesProcessed(state.iterations() * QFile(recording()).size());
    QFile::remove(out);
}

void BM_ReadEveryPacketOfRecording(benchmark::State &state)
{
    const QByteArray name = MiscUtils::toFfmpegPath(recording());
    for (auto _ : state)
        readEveryPacket(name, nullptr, state);
    state.SetBytesProcessed(state.iterations() * QFile(recording()).size());
}

void BM_ExportMdat(benchmark::State &state)
{
    const QString out = tempPath("orbis_bench_mp4tools_export.h264");
    for (auto _ : state) {
        QFile::remove(out);
        benchmark::DoNotOptimize(MiscUtils::exportMp4FileMdat(cutRecording(), out));
    }
    state.SetBytesProcessed(state.iterations() * QFile(cutRecording()).size());
    QFile::remove(out);
}

void BM_PlainCopyOfCutRecording(benchmark::State &state)
{
    const QString out = tempPath("orbis_bench_mp4tools_plaincopy.bin");
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        QFile::remove(out);
        QFile in(cutRecording());
        QFile o(out);
        in.open(QIODevice::ReadOnly);
        o.open(QIODevice::WriteOnly);
        for (qint64 n; (n = in.read(buffer.data(), qint64(buffer.size()))) > 0;)
            o.write(buffer.data(), n);
        o.flush();
    }
    state.SetBytesProcessed(state.iterations() * QFile(cutRecording()).size());
    QFile::remove(out);
}

void BM_RemuxRawStream(benchmark::State &state)
{
    const QString raw = rawStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(MiscUtils::convertH264ToMp4(raw));
    state.SetBytesProcessed(state.iterations() * QFile(raw).size());
    QFile::remove(tempPath("orbis_bench_mp4tools_raw.mp4"));
}

void BM_ReadEveryPacketOfRawStream(benchmark::State &state)
{
    const QByteArray name = MiscUtils::toFfmpegPath(rawStream());
    for (auto _ : state)
        readEveryPacket(name, av_find_input_format("h264"), state);
    state.SetBytesProcessed(state.iterations() * QFile(rawStream()).size());
}

} // namespace

BENCHMARK(BM_Mp4MergeCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryPacketOfRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMdat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfCutRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemuxRawStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryPacketOfRawStream)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
