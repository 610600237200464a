// Unwrapping one video frame: the engine's colour conversion (only the pixels its tables read) and
// spreadImage1, against OpenCV's cvtColor(YUV2BGR_I420) of the whole frame and remap(INTER_LINEAR) into a
// strip of the same size with maps built once from the engine's tables. One thread. After the
// benchmarks the ratio engine / OpenCV is printed per frame size.
// Run: build/bench/bench_stitchunwrap
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <memory>

#include "support/ringframerenderer.h"
#include "stitching/imagesplit.h"

namespace
{

// Prepares one frame size for both ways of unwrapping. A single rendered frame is kept as I420
// planes, the engine builds its tables from the matching header, and those tables are turned into
// remap's coordinate maps, so both sides sample the same source points. The order in the
// constructor matters: geometry, header, initMap, first strip, and only then the maps. Each timed
// call unwraps this same frame again.
struct Setup {
    RingGeometry g;
    QByteArray yuv;
    std::unique_ptr<ImageSplit> engine;
    std::vector<quint16> frame;
    cv::Mat mapX, mapY;

    explicit Setup(bool large)
    {
        if (large) {
            g.width = 1280, g.height = 720, g.centerX = 640, g.centerY = 360, g.outerR = 300, g.innerR = 270;
        }
        RingFrameRenderer ring(g);
        yuv = ring.renderYuv420(0);
        engine.reset(new ImageSplit);
        engine->setFileHeaderInfo(ring.fileHeader());
        engine->initMap();
        // Fills the whole RGB565 buffer once. engineFrame() later overwrites only the pixels the
        // tables read, in this same buffer.
        frame = RingFrameRenderer::toRgb565Buffer(yuv, g.width, g.height);
        engine->spreadImage0(0, 0, 0, 0, frame.data());
        const int C = engine->stripColumns(), H = engine->stripRows();
        mapX.create(H, C, CV_32F);
        mapY.create(H, C, CV_32F);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < C; ++j) {
                const size_t cell = size_t(i) * C + j;
                // The index is row * width + column, or negative where a cell has no source. Such
                // a cell is mapped to (-1, -1), which remap fills with the border constant.
                const int s = engine->srcIndex()[cell];
                const double *w = &engine->weights()[cell * 4];
                // At width 1280, s = 2,570 is column 10 of row 2, and with w[0] = 0.25 the x
                // coordinate becomes 10.25.
                mapX.at<float>(i, j) = s < 0 ? -1.f : float(s % g.width + w[0]);
                mapY.at<float>(i, j) = s < 0 ? -1.f : float(s / g.width + w[3]);
            }
    }
    const uchar *y() const { return reinterpret_cast<const uchar *>(yuv.constData()); }
    // U follows the Y plane directly, and V follows U, each chroma plane having half the width and
    // half the height. For 1280 x 720, U starts at byte 921,600 and V at 1,152,000.
    const uchar *u() const { return y() + size_t(g.width) * g.height; }
    const uchar *v() const { return u() + size_t(g.width / 2) * (g.height / 2); }
};

Setup &setup(bool large)
{
    static Setup small(false), big(true);
    return large ? big : small;
}

void engineFrame(Setup &s, int counter)
{
    s.engine->convertNeededPixels(s.y(), s.u(), s.v(), s.frame.data());
    s.engine->spreadImage1(counter, 0, 0, 0, s.frame.data());
}

// The caller owns bgr and strip. OpenCV allocates them on the first call and reuses them while
// size and type stay the same, so repeated calls do not pay for allocation.
void opencvFrame(Setup &s, cv::Mat &bgr, cv::Mat &strip)
{
    const cv::Mat i420(s.g.height * 3 / 2, s.g.width, CV_8UC1, const_cast<uchar *>(s.y()));
    cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420);
    cv::remap(bgr, strip, s.mapX, s.mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
}

void BM_EngineUnwrap(benchmark::State &state)
{
    cv::setNumThreads(1);
    Setup &s = setup(state.range(0) != 0);
    int counter = 0;
    for (auto _ : state) {
        engineFrame(s, ++counter);
        benchmark::DoNotOptimize(s.engine->strip());
    }
}

void BM_EngineUnwrapWholeFrameConversion(benchmark::State &state)
{
    cv::setNumThreads(1);
    Setup &s = setup(state.range(0) != 0);
    int counter = 0;
    for (auto _ : state) {
        // Converts every pixel, unlike engineFrame(). The difference between the two benchmarks is
        // what the selective conversion saves.
        ImageSplit::convertYuvToRgb565(s.y(), s.u(), s.v(), s.frame.data(), s.g.width, s.g.height);
        s.engine->spreadImage1(++counter, 0, 0, 0, s.frame.data());
        benchmark::DoNotOptimize(s.engine->strip());
    }
}

void BM_OpenCvCvtColorRemap(benchmark::State &state)
{
    cv::setNumThreads(1);
    Setup &s = setup(state.range(0) != 0);
    cv::Mat bgr, strip;
    for (auto _ : state) {
        opencvFrame(s, bgr, strip);
        benchmark::DoNotOptimize(strip.data);
    }
}

// Gives the mean wall time over all calls, with no warm-up, so the first call's allocations are
// spread over the count. The callback gets the call number, which engineFrame() takes as its
// encoder counter.
template <typename F> double microsPerFrame(F f, int frames)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k)
        f(k);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / frames;
}

} // namespace

BENCHMARK(BM_EngineUnwrap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineUnwrapWholeFrameConversion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvCvtColorRemap)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    cv::setNumThreads(1);
    for (bool large : {false, true}) {
        Setup &s = setup(large);
        cv::Mat bgr, strip;
        const double ours = microsPerFrame([&](int k) { engineFrame(s, k); }, 300);
        const double cv = microsPerFrame([&](int) { opencvFrame(s, bgr, strip); }, 300);
        std::printf("%dx%d: engine %.1f us/frame, cvtColor+remap %.1f us/frame, ratio %.2f\n", s.g.width, s.g.height,
                    ours, cv, ours / cv);
    }
    return 0;
}
