// The file tools on synthetic image data files with 1286-word rows, each against a plain baseline in
// the same run:
//  - merge of two 100 MB files in overlap mode  vs  fread/fwrite (1 MiB blocks) of the bytes it moves;
//  - split of a 200 MB file into 20 pieces by interval  vs  a plain copy of the file;
//  - conversion of a 200 MB file into a qsb  vs  fread of the source plus fwrite of the qsb's bytes;
//  - the detailed check of the 200 MB file  vs  one plain sequential read;
//  - its repair (code 6 path: whole rows copied) and its mirror  vs  a plain copy.
// Run: build/bench/bench_filetools
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "datafiles/miscutils.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/qsifilerepair.h"
#include "support/datafilefixture.h"

namespace
{

// Times merging, splitting, converting, checking, repairing and mirroring of image data files,
// with plain stdio loops that move a similar amount of data as yardsticks. The benchmarks share
// one set of generated source files, created on first use and kept in a temporary directory that
// also receives their output. The merge, split and convert workers are called directly and judged
// by the last progress value they signal, while the check and repair functions return their
// result.
constexpr int kWidth = 1286;
constexpr qint64 kRowBytes = 2 * kWidth;
constexpr qint64 kMergeRows = 40800; // 105 MB each
constexpr qint64 kSplitRows = 81600; // 210 MB

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qUtf8Printable(msg));
}

// Owns the sources and the directory they live in. At 0.1 cm per row, A covers 4080 cm; B starts
// at 40800 / 20 = 2040 cm and ends at 6120 cm, so the first half of B lies over the second half of
// A.
struct Files {
    QTemporaryDir dir;
    QString a, b, big;
    Files()
    {
        // Installed before any file is written, so that debug and info messages stay out of the
        // benchmark output while warnings still reach stderr.
        qInstallMessageHandler(quietHandler);
        a = dir.filePath("A.qsi");
        b = dir.filePath("B.qsi");
        big = dir.filePath("BIG.qsi");
        // Two counts per row at 0.5 mm: 0.1 cm per row. B starts half-way down A.
        DataFileFixture::writeQsi(a, DataFileFixture::header(kWidth, 0), kMergeRows, 2);
        DataFileFixture::writeQsi(b, DataFileFixture::header(kWidth, int(kMergeRows / 20)), kMergeRows, 2);
        DataFileFixture::writeQsi(big, DataFileFixture::header(kWidth, 0), kSplitRows, 2);
    }
};

// The first benchmark to run creates the files before its timed loop. They are removed when the
// static object is destroyed at exit.
Files &files()
{
    static Files f;
    return f;
}

// Copies length bytes from offset of in to the end of out, 1 MiB at a time.
void plainCopy(const QString &in, qint64 offset, qint64 length, FILE *out)
{
    FILE *f = std::fopen(QFile::encodeName(in).constData(), "rb");
    std::fseek(f, long(offset), SEEK_SET);
    std::vector<char> buffer(1 << 20);
    while (length > 0) {
        // Asks for no more than what is left, so the copy ends exactly after length bytes even
        // when that is not a multiple of the buffer.
        const size_t n = std::fread(buffer.data(), 1, size_t(qMin<qint64>(length, qint64(buffer.size()))), f);
        // Ends the copy when the source runs out early; otherwise length would stop shrinking and
        // the loop would not finish.
        if (n == 0)
            break;
        std::fwrite(buffer.data(), 1, n, out);
        length -= qint64(n);
    }
    std::fclose(f);
}

void BM_MergeOverlap(benchmark::State &state)
{
    Files &f = files();
    const QString out = f.dir.filePath("merged.qsi");
    for (auto _ : state) {
        FileProcessAssistant worker;
        int last = 0;
        // The lambda keeps only the latest value. The worker runs on this thread, so last is final
        // once the call below returns, and anything other than 100 counts as failure.
        QObject::connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&](int v) { last = v; });
        worker.setSourceFiles({f.a, f.b});
        worker.setDestFiles({out});
        worker.setOverlap(true);
        worker.mergeQsiFileDoWorker();
        if (last != 100)
            state.SkipWithError("merge failed");
    }
    // Throughput is based on the size of the merged file, just as the baseline uses the size of
    // its copy.
    state.SetBytesProcessed(state.iterations() * QFileInfo(out).size());
}

void BM_MergeBaselineCopy(benchmark::State &state)
{
    Files &f = files();
    const QString out = f.dir.filePath("copy.qsi");
    for (auto _ : state) {
        FILE *o = std::fopen(QFile::encodeName(out).constData(), "wb");
        plainCopy(f.a, 0, 512 + kMergeRows * kRowBytes, o);
        // Skips the header of B and its first 20,400 rows, whose depths A already covers. With the
        // 40,800 rows of A this moves 61,200 rows, or 157,406,912 bytes including one header.
        plainCopy(f.b, 512 + (kMergeRows / 2) * kRowBytes, (kMergeRows / 2) * kRowBytes, o);
        std::fclose(o);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(out).size());
}

void BM_SplitInterval(benchmark::State &state)
{
    Files &f = files();
    // 81,600 rows of 0.1 cm: 8,160 cm, in pieces of 410 cm: 20 pieces.
    for (auto _ : state) {
        FileProcessAssistant worker;
        int last = 0;
        QObject::connect(&worker, &FileProcessAssistant::splitProgressPrompt, [&](int v) { last = v; });
        worker.setSourceFiles({f.big});
        worker.setSplitMode(1);
        // The interval is in metres: 4.10 is the 410 cm above. 8160 / 410 gives 19 full pieces and
        // a last one of 370 cm.
        worker.setPointInterval(4.10);
        worker.splitFileDoWorker();
        if (last != 100)
            state.SkipWithError("split failed");
    }
    // Counted from the output directory after the last pass, so the report shows whether the
    // expected 20 pieces were made.
    state.counters["pieces"] = QDir(f.dir.filePath("BIG_410cm")).entryList(QDir::Files).size();
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

void BM_SplitBaselineCopy(benchmark::State &state)
{
    Files &f = files();
    const QString out = f.dir.filePath("copy.qsi");
    for (auto _ : state) {
        FILE *o = std::fopen(QFile::encodeName(out).constData(), "wb");
        plainCopy(f.big, 0, QFileInfo(f.big).size(), o);
        std::fclose(o);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

void BM_Convert(benchmark::State &state)
{
    Files &f = files();
    const QString out = f.dir.filePath("big.qsb");
    for (auto _ : state) {
        FileProcessAssistant worker;
        int last = 0;
        QObject::connect(&worker, &FileProcessAssistant::convertProgressPrompt, [&](int v) { last = v; });
        worker.setSourceFiles({f.big});
        worker.setDestFiles({out});
        worker.convertFileDoWorker();
        if (last != 100)
            state.SkipWithError("conversion failed");
    }
    // Based on the source size, though the output is larger; the baseline does the same, so the
    // two rates can be compared.
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

void BM_ConvertBaseline(benchmark::State &state)
{
    Files &f = files();
    const QString out = f.dir.filePath("plain.qsb");
    // A 10,240-byte header and 3 bytes for each source word of 2 bytes: 81,600 x 3 x 1286 + 10,240
    // = 314,823,040 bytes.
    const qint64 qsbBytes = 10240 + kSplitRows * 3 * kWidth;
    for (auto _ : state) {
        FILE *in = std::fopen(QFile::encodeName(f.big).constData(), "rb");
        std::vector<char> buffer(1 << 20);
        while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
        }
        std::fclose(in);
        FILE *o = std::fopen(QFile::encodeName(out).constData(), "wb");
        // left drops by a whole buffer each time and may go below zero, which ends the loop; qMin
        // trims the last block. Here that is 300 full blocks and one of 250,240 bytes. The content
        // is whatever the buffer last held, as only the amount matters.
        for (qint64 left = qsbBytes; left > 0; left -= qint64(buffer.size()))
            std::fwrite(buffer.data(), 1, size_t(qMin<qint64>(left, qint64(buffer.size()))), o);
        std::fclose(o);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

void BM_Check(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state) {
        LYNXheader h;
        // Code 0 is the expected result for the generated file; any other code marks the benchmark
        // as failed.
        if (QsiFileRepair::check(f.big, &h).code != 0)
            state.SkipWithError("check failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

void BM_CheckBaselineRead(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state) {
        FILE *in = std::fopen(QFile::encodeName(f.big).constData(), "rb");
        std::vector<char> buffer(1 << 20);
        while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
        }
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

// Its yardstick, like that of the mirror benchmark, is BM_SplitBaselineCopy, which copies the same
// big file in full.
void BM_Repair(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state)
        if (!QsiFileRepair::repair(f.big, f.dir.filePath("BIG_repaired.qsi"), 7))
            state.SkipWithError("repair failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

void BM_Mirror(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state)
        if (!QsiFileRepair::mirror(f.big, f.dir.filePath("BIG_mirror.qsi"), true))
            state.SkipWithError("mirror failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(f.big).size());
}

} // namespace

// Disk timings vary from run to run, so each benchmark is repeated five times and only the
// aggregates, such as mean and median, are printed. Each tool that has its own baseline is
// registered next to it, except that repair and mirror share the split baseline.
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CheckBaselineRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Repair)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MergeOverlap)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MergeBaselineCopy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SplitInterval)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SplitBaselineCopy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ConvertBaseline)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
