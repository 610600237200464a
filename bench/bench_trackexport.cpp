// Exporting a trajectory file: 20,000 rows of 1286 words (about 51 MB) at a spacing of 10 cm, beside a
// plain fread of the same file in the same chunk size. The export reads every row and writes a 13-byte
// record for each 10 cm of encoder advance.
// Run: build/bench/bench_trackexport

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "support/probefilewriter.h"
#include "trajectory/trackfilewriter.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kRows = 20000;
QString g_source, g_output;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_ExportTrackFile(benchmark::State &state)
{
    for (auto _ : state) {
        if (TrackFileWriter::exportTrackFile(g_source, g_output, 10.0) != TrackFileWriter::Written)
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportTrackFile)->Unit(benchmark::kMillisecond);

void BM_PlainFread(benchmark::State &state)
{
    std::vector<char> buffer(4 << 20);
    for (auto _ : state) {
        FILE *f = std::fopen(g_source.toLocal8Bit().constData(), "rb");
        size_t total = 0;
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
            total += got;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    g_source = dir.filePath("bench.qsi");
    g_output = dir.filePath("bench_轨迹.qsg");
    // 1 cm a row (20 counts at 0.5 mm): a record every tenth row.
    QVector<QsiRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows << ProbeFileWriter::row(kWidth, 20 * i, qint16(i % 900), qint16(i % 3600), qint16(i % 3600));
    if (!ProbeFileWriter::writeQsi(g_source, ProbeFileWriter::qsiHeader(kWidth), rows))
        return 1;
    rows.clear();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
