// Reading image rows through FileOperation against a plain fread of the same bytes, in one run.
// 20,000 rows of 1286 words (about 51 MB, served from the page cache after the first pass).
// Run: build/bench/bench_fileoperation

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "datafiles/fileoperation.h"
#include "support/probefilewriter.h"

namespace
{

// Times FileOperation reading 20,000 image rows beside a bare fread loop over the same file. main
// writes that file once and leaves its path in g_path, so it must exist before the benchmarks
// start. Both loops open the file again in each pass and report the same byte count, which makes
// their throughput figures comparable.
constexpr int kWidth = 1286;
constexpr int kRows = 20000;
QString g_path;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_ReadImageRows(benchmark::State &state)
{
    const double angle = double(state.range(0));
    // One depth and one angle entry per row, prepared outside the loop so that only opening and
    // reading are timed.
    QVector<float> depths(kRows, 1.0f);
    QVector<QVector3D> angles(kRows, QVector3D(10, 20, 30));
    for (auto _ : state) {
        FileOperation op;
        FileHeader record = {};
        op.openFile(g_path, FileOperation::ModeRead, FileOperation::KindImage, &record);
        QList<QSharedPointer<ImageRowInfo>> rows;
        if (!op.readImageRows(rows, 0, kRows - 1, angle, depths, angles))
            state.SkipWithError("readImageRows failed");
        benchmark::DoNotOptimize(rows.last()->pPixels[0]);
    }
    // 20,000 rows x 1286 words x 2 bytes gives 51,440,000 bytes per pass; the header is not
    // counted.
    state.SetBytesProcessed(state.iterations() * qint64(kRows) * kWidth * 2);
}
BENCHMARK(BM_ReadImageRows)->Arg(0)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_PlainFread(benchmark::State &state)
{
    const QByteArray path = g_path.toLocal8Bit();
    std::vector<char> buffer(kWidth * 2);
    for (auto _ : state) {
        FILE *file = std::fopen(path.constData(), "rb");
        // Skips the 512-byte header, as the rows begin right after it. Each fread then takes one
        // row of 2572 bytes.
        std::fseek(file, 512, SEEK_SET);
        unsigned sum = 0;
        for (int i = 0; i < kRows; ++i) {
            if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
                state.SkipWithError("short read");
            // Using one byte of each row gives the loop a result that DoNotOptimize can keep
            // alive.
            sum += static_cast<unsigned char>(buffer[0]);
        }
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kRows) * kWidth * 2);
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    qputenv("ORBIS_VIEWER_DATA_ROOT", dir.path().toUtf8());
    g_path = dir.filePath("bench.qsi");
    QVector<QsiRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append(ProbeFileWriter::row(kWidth, i * 3, 10, 20, 30));
    if (!ProbeFileWriter::writeQsi(g_path, ProbeFileWriter::qsiHeader(kWidth), rows)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(g_path));
        return 1;
    }
    // The rows are on disk now, so the copies in memory are dropped before anything is timed.
    rows.clear();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
