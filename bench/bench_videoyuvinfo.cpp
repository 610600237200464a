// Packing 250 padded 1280 × 720 pictures into VideoYuvInfo records, against one plain memcpy of the
// same number of bytes (250 × 1280 × 720 × 1.5) into a fresh buffer. Run: build/bench/bench_videoyuvinfo
#include <benchmark/benchmark.h>

#include "datafiles/videoyuvinfo.h"

#include <cstring>
#include <vector>

namespace
{

const int kPictures = 250;
const int kWidth = 1280;
const int kHeight = 720;
// 64 bytes more than the 1280 visible ones, so a plane cannot be taken over as one block without
// its padding.
const int kStrideY = 1344; // decoder padding
const int kStrideC = 672;

struct Source {
    std::vector<uint8_t> y, u, v;
    // v copies u, which relies on u being declared before v. Each chroma plane has 672 × 360 =
    // 241,920 bytes.
    Source() : y(size_t(kStrideY) * kHeight, 16), u(size_t(kStrideC) * kHeight / 2, 128), v(u) {}
};

void BM_PackYuvRecords(benchmark::State &state)
{
    Source src;
    const uint8_t *planes[3] = {src.y.data(), src.u.data(), src.v.data()};
    const int strides[3] = {kStrideY, kStrideC, kStrideC};
    for (auto _ : state) {
        for (int i = 0; i < kPictures; ++i) {
            auto info = VideoYuvInfo::fromPlanes(planes, strides, kWidth, kHeight, i * 512);
            benchmark::DoNotOptimize(info->yData);
        }
    }
    // Counts visible bytes only, without the padding: 1280 × 720 × 3 / 2 = 1,382,400 a picture and
    // 345,600,000 an iteration, the same as the memcpy baseline, so the two rates compare
    // directly.
    state.SetBytesProcessed(state.iterations() * kPictures * qint64(kWidth) * kHeight * 3 / 2);
}

void BM_PlainMemcpy(benchmark::State &state)
{
    const size_t bytes = size_t(kPictures) * kWidth * kHeight * 3 / 2;
    std::vector<uint8_t> src(bytes, 16);
    std::vector<uint8_t> dst(bytes, 0); // touched once, outside the timing
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        // Together with ClobberMemory() this makes the compiler treat dst as read, so the copy
        // cannot be dropped.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes));
}

} // namespace

BENCHMARK(BM_PackYuvRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
