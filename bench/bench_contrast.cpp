// Contrast pass over one display section (2,700 rows of 1,280 pixels): the OpenMP pass against the
// same rows changed by a serial loop, and against a plain per-pixel loop that evaluates the rule for
// every channel. Each pass runs on the machine as it is (/0) and with every core kept busy by a spinning
// thread (/1): the parallel pass must not lose to the serial loop in either case.
// Run: build/bench/bench_contrast
#include <benchmark/benchmark.h>

#include <QList>
#include <QRandomGenerator>
#include <QSharedPointer>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include "bench/interleavedruns.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"

namespace
{

const int kRows = 2700;
const int kPixels = 1280;
const int kContrast = 50;

QList<QSharedPointer<ImageRowInfo>> makeSection()
{
    QRandomGenerator random(7);
    QList<QSharedPointer<ImageRowInfo>> rows;
    for (int r = 0; r < kRows; ++r) {
        QSharedPointer<ImageRowInfo> row(new ImageRowInfo(kPixels));
        for (int i = 0; i < kPixels; ++i)
            row->pPixels[i] = quint16(random.bounded(65536));
        rows.append(row);
    }
    return rows;
}

// Keeps every core busy while it lives (arg 1), as other programs do on a loaded machine.
class BusyMachine
{
public:
    explicit BusyMachine(bool busy)
    {
        if (!busy)
            return;
        for (int i = 0; i < QThread::idealThreadCount(); ++i)
            m_threads.emplace_back([this] {
                volatile unsigned spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The rule as written, channel by channel, for the plain baseline.
inline quint16 plainContrast(quint16 p, int v)
{
    const int lo = v;
    const int hi = 255 - v;
    const double m = (255.0 - 2.0 * v) / 255.0;
    auto channel = [&](int c, int full, int kind) {
        if (c <= lo)
            return 0;
        if (c >= hi)
            return full;
        const int x = static_cast<int>((c - lo) / m);
        return kind == 0 ? (x * 256) & 0xF800 : kind == 1 ? (x * 8) & 0x07E0 : (x & 0xFF) / 8;
    };
    return quint16(channel((p >> 11) * 8, 0xF800, 0) | channel(((p >> 5) & 0x3F) * 4, 0x07E0, 1) |
                   channel((p & 0x1F) * 8, 0x001F, 2));
}

void BM_ContrastParallel(benchmark::State &state)
{
    QList<QSharedPointer<ImageRowInfo>> rows = makeSection();
    BusyMachine busy(state.range(0) != 0);
    for (auto _ : state) {
        MiscUtils::adjustContrast(rows, kContrast);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = QThread::idealThreadCount();
    state.SetItemsProcessed(state.iterations() * kRows * kPixels);
}

void BM_ContrastSerialLoop(benchmark::State &state)
{
    QList<QSharedPointer<ImageRowInfo>> rows = makeSection();
    BusyMachine busy(state.range(0) != 0);
    for (auto _ : state) {
        for (const auto &row : rows)
            MiscUtils::adjustRowContrast(*row, kContrast);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kPixels);
}

void BM_ContrastPlainPerPixel(benchmark::State &state)
{
    QList<QSharedPointer<ImageRowInfo>> rows = makeSection();
    for (auto _ : state) {
        for (const auto &row : rows) {
            quint16 *pixels = row->pPixels;
            for (int i = 0; i < row->nPixelCount; ++i)
                pixels[i] = plainContrast(pixels[i], kContrast);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kPixels);
}

} // namespace

// The parallel and serial passes in short repetitions of a shuffled order (see main), compared by their
// medians: on a shared machine one run of each compares two moments of its load.
BENCHMARK(BM_ContrastParallel)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.2)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ContrastSerialLoop)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.2)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ContrastPlainPerPixel)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    std::vector<char *> args = interleavedRunArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
