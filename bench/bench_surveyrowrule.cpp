// The rule for a survey's rows on the largest survey it judges (2^25 rows, 8.4 km at 0.25 mm) with every second row
// damaged, the worst a card does to it: time and peak memory of SurveyRowRule (the counts added and the rows sorted),
// against a plain pass that keeps the counts and tells each row that breaks from the one before (the old check's
// scan). BM_SurveyRowRule/0: every second row 2^31-1; /1: every second row a random count; /2: a sound survey.
// Counters: bytes_per_row (the peak resident memory the run added, a row), peak_MB, and for the rule the places it
// found. Run: build/bench/bench_surveyrowrule (several seconds and about half a gigabyte a run).

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <limits>
#include <map>
#include <string>
#include <random>
#include <vector>

#include "datafiles/miscutils.h"
#include "datafiles/surveyrowrule.h"
#include "datafiles/toolfilecheck.h"
#include "support/peakmemory.h"
#include "support/probefilewriter.h"

namespace
{

constexpr qint64 kRows = SurveyRowRule::kMaxRows;

// The count of row n of the kind of survey.
struct Counts {
    int kind;
    std::mt19937 random{7};
    qint32 operator()(qint64 n)
    {
        if (kind == 2 || n % 2 == 0)
            return qint32(n); // a count a row
        return kind == 0 ? std::numeric_limits<qint32>::max() : qint32(random());
    }
};

LYNXheader header()
{
    LYNXheader h = ProbeFileWriter::qsiHeader(774);
    ProbeFileWriter::setPulseStepUnits(h, 25000); // 0.25 mm
    MiscUtils::setHeaderBeginDepth(&h, 1000);
    return h;
}

// Runs work once over the counts of the survey kind range(0), timing it and telling the peak memory it added;
// work returns the counters it tells besides.
template <typename Work> void measure(benchmark::State &state, Work work)
{
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        const qint64 before = procStatusKb("VmRSS:");
        Counts counts{int(state.range(0))};
        state.ResumeTiming();
        const std::map<std::string, double> said = work(counts);
        state.PauseTiming();
        const qint64 added = qMax<qint64>(0, peakMemoryKb() - before);
        state.counters["peak_MB"] = double(peakMemoryKb()) / 1024.0;
        state.counters["bytes_per_row"] = double(added) * 1024.0 / double(kRows);
        for (const auto &counter : said)
            state.counters[counter.first] = counter.second;
        state.ResumeTiming();
    }
}

void BM_SurveyRowRule(benchmark::State &state)
{
    measure(state, [](Counts &counts) {
        SurveyRowRule rule(header());
        for (qint64 n = 0; n < kRows; ++n)
            rule.add(counts(n));
        const SurveyRowRule::Result r = rule.finish();
        benchmark::DoNotOptimize(r.takenRows);
        return std::map<std::string, double>{{"damaged_places", double(r.damagedPlaces)},
                                             {"taken_rows", double(r.takenRows)}};
    });
}
BENCHMARK(BM_SurveyRowRule)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// The plain pass: the counts kept, and each row that breaks from the one before counted.
void BM_PlainCountScan(benchmark::State &state)
{
    measure(state, [](Counts &counts) {
        std::vector<qint32> kept;
        qint64 breaks = 0;
        qint32 previous = 0;
        for (qint64 n = 0; n < kRows; ++n) {
            const qint32 c = counts(n);
            kept.push_back(c);
            breaks += ToolFileCheck::countsBreak(qint64(c) - previous);
            previous = c;
        }
        benchmark::DoNotOptimize(kept.data());
        return std::map<std::string, double>{{"breaks", double(breaks)}};
    });
}
BENCHMARK(BM_PlainCountScan)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
