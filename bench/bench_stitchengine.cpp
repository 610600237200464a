// The stitching engine per frame, on one thread, with rendered frames of one wall advancing 10 rows a
// frame: ring push and pop (one copy into a slot, the slot's block handed to the worker), colour conversion,
// spreadImage1, matchSplitImage and writeSplitRows into a temporary file; beside it the cvtColor + remap baseline of
// bench_stitchunwrap. Also the worst frame (two unrelated strips: climb to +-60, then the rectangle search) and the
// ring's push + pop of a 1280 x 720 frame against one plain memcpy of its 1,382,400 bytes (aim: within 2 times). Run:
// build/bench/bench_stitchengine
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "stitching/imagesplit.h"
#include "support/ringframerenderer.h"

namespace
{

// The frames are rendered once and then replayed in a loop. Frame k shows the wall from row k *
// 10, so frame 47 starts at row 470 and the next step goes back to row 0, while the encoder
// counter in step() keeps rising.
constexpr int kFrames = 48;
constexpr int kAdvance = 10;

// Holds one frame size's engine, its replayed frames and the OpenCV maps made from the same
// tables. step() and opencv() share index, so whichever runs next goes on from the frame the other
// left.
struct Driver {
    RingGeometry g;
    std::vector<QByteArray> frames;
    std::unique_ptr<ImageSplit> engine;
    std::vector<quint16> buffer;
    QTemporaryDir dir;
    int index = 0;
    int counter = 0;
    double rowsPerPulse = 1;
    cv::Mat mapX, mapY;

    explicit Driver(bool large)
    {
        // The size has to be set before the renderer is made, because the frames, the file header
        // and the engine's tables all come from it. An outer radius of 300 around row 360 stays
        // inside the 720 rows.
        if (large)
            g.width = 1280, g.height = 720, g.centerX = 640, g.centerY = 360, g.outerR = 300, g.innerR = 270;
        RingFrameRenderer ring(g);
        for (int k = 0; k < kFrames; ++k)
            frames.push_back(ring.renderYuv420(k * kAdvance));
        engine.reset(new ImageSplit);
        engine->setFileHeaderInfo(ring.fileHeader());
        engine->setQsiFilePath(dir.filePath("bench.qsi"));
        engine->setDisplayHeight(600);
        engine->initMap();
        // Rows of the strip per encoder count. step() uses it both ways, from rows to counts and
        // back.
        rowsPerPulse = engine->pulseStep() * engine->meanPixel();
        buffer.assign(size_t(ImageSplit::frameBufferWords(g.width, g.height)), 0);
        // The first strip needs a filled buffer, so the whole frame is converted here. Later steps
        // refresh only the pixels the tables read.
        convertWhole(0);
        engine->spreadImage0(0, 0, 0, 0, buffer.data());
        engine->spreadImage1(0, 0, 0, 0, buffer.data());
        engine->openQsiFile(engine->splitHeaderBlock(), engine->strip());
        engine->writeFirstStrip();
        const int C = engine->stripColumns(), H = engine->stripRows();
        mapX.create(H, C, CV_32F);
        mapY.create(H, C, CV_32F);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < C; ++j) {
                const size_t cell = size_t(i) * C + j;
                // A negative index marks a cell with no source pixel. Its map entry becomes (-1,
                // -1), outside the picture, so remap fills it with the constant border.
                const int s = engine->srcIndex()[cell];
                const double *w = &engine->weights()[cell * 4];
                // The index counts pixels row by row. At width 1280, s = 461,440 gives column 640
                // and row 360. The fractions w[0] and w[3] then move the point right and down for
                // the linear interpolation.
                mapX.at<float>(i, j) = s < 0 ? -1.f : float(s % g.width + w[0]);
                mapY.at<float>(i, j) = s < 0 ? -1.f : float(s / g.width + w[3]);
            }
    }
    void convertWhole(int k)
    {
        const uchar *y = reinterpret_cast<const uchar *>(frames[k].constData());
        // Y takes w * h bytes and U a quarter of that, so V starts at w * h * 5 / 4. For 1280 x
        // 720 the offsets are 921,600 and 1,152,000.
        ImageSplit::convertYuvToRgb565(y, y + g.width * g.height, y + g.width * g.height * 5 / 4, buffer.data(),
                                       g.width, g.height);
    }
    // One frame as the loop handles it on an advance.
    void step()
    {
        index = (index + 1) % kFrames;
        // The counter takes whole counts only. At 3 rows a count, 10 / 3 rounds to 3 counts, and
        // the shift given to matchSplitImage below is 9 rows, not 10.
        const int diff = int(std::lround(kAdvance / rowsPerPulse));
        counter += diff;
        const uchar *y = reinterpret_cast<const uchar *>(frames[index].constData());
        const uchar *u = y + g.width * g.height, *v = u + (g.width / 2) * (g.height / 2);
        engine->pushFrame(counter, 0, 0, 0, y, u, v, g.width, g.height, 1);
        // One pop for each push keeps the ring from filling up over the run. The conversion below
        // reads the planes of the rendered frame, not the popped block.
        engine->popFrame();
        engine->convertNeededPixels(y, u, v, buffer.data());
        engine->spreadImage1(counter, 0, 0, 0, buffer.data());
        engine->writeSplitRows(engine->matchSplitImage(int(diff * rowsPerPulse)));
    }
    void opencv(cv::Mat &bgr, cv::Mat &strip)
    {
        index = (index + 1) % kFrames;
        // The Mat wraps the frame's bytes without copying them. I420 is one channel of height * 3
        // / 2 rows, 1080 for a 720-row picture. The const_cast is only for the constructor, since
        // cvtColor just reads its source.
        const cv::Mat i420(g.height * 3 / 2, g.width, CV_8UC1, const_cast<char *>(frames[index].constData()));
        cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420);
        cv::remap(bgr, strip, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    }
};

Driver &driver(bool large)
{
    // The first call builds both sizes, whichever is asked for. Callers fetch the driver before
    // their timed loop, so rendering and table building are not measured.
    static Driver small(false), big(true);
    return large ? big : small;
}

void BM_EnginePerFrame(benchmark::State &state)
{
    cv::setNumThreads(1);
    Driver &d = driver(state.range(0) != 0);
    for (auto _ : state)
        d.step();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenCvBaselinePerFrame(benchmark::State &state)
{
    cv::setNumThreads(1);
    Driver &d = driver(state.range(0) != 0);
    cv::Mat bgr, strip;
    for (auto _ : state) {
        d.opencv(bgr, strip);
        benchmark::DoNotOptimize(strip.data);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_WorstFrame(benchmark::State &state)
{
    // Two unrelated walls: the climb runs out to +-60 and the rectangle search follows.
    RingGeometry g;
    RingFrameRenderer a(g), b(g, 5);
    ImageSplit engine;
    engine.setFileHeaderInfo(a.fileHeader());
    engine.initMap();
    std::vector<quint16> fa = RingFrameRenderer::toRgb565Buffer(a.renderYuv420(0), g.width, g.height);
    std::vector<quint16> fb = RingFrameRenderer::toRgb565Buffer(b.renderYuv420(0), g.width, g.height);
    engine.spreadImage0(0, 0, 0, 0, fa.data());
    bool flip = false;
    for (auto _ : state) {
        // The first strip came from a, so the loop starts with b and then alternates. Two frames
        // in a row are thus never of the same wall.
        engine.spreadImage1(1, 0, 0, 0, (flip ? fa : fb).data());
        flip = !flip;
        // Resets the shift state so that a match does not start from what the previous iteration
        // left.
        engine.setShiftState(0, 0);
        benchmark::DoNotOptimize(engine.matchSplitImage(9));
    }
}

struct RingCopy {
    ImageSplit engine;
    QByteArray frame = RingFrameRenderer::patternYuv420(1280, 720);
    std::vector<uchar> plain = std::vector<uchar>(1382400);
    RingCopy()
    {
        RingGeometry g;
        g.width = 1280, g.height = 720, g.centerX = 640, g.centerY = 360, g.outerR = 300, g.innerR = 270;
        engine.setFileHeaderInfo(RingFrameRenderer(g).fileHeader());
    }
    void pushPop()
    {
        const uchar *y = reinterpret_cast<const uchar *>(frame.constData());
        // The plane offsets are 1280 * 720 = 921,600 and 640 * 360 = 230,400. With V they add up
        // to the 1,382,400 bytes of plain, so both copies move the same amount.
        engine.pushFrame(1, 0, 0, 0, y, y + 921600, y + 921600 + 230400, 1280, 720, 1);
        engine.popFrame();
    }
};

RingCopy &ringCopy()
{
    static RingCopy r;
    return r;
}

void BM_RingPushPop1280(benchmark::State &state)
{
    RingCopy &r = ringCopy();
    for (auto _ : state)
        r.pushPop();
}

void BM_PlainMemcpy1280(benchmark::State &state)
{
    RingCopy &r = ringCopy();
    for (auto _ : state) {
        std::memcpy(r.plain.data(), r.frame.constData(), r.plain.size());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}

template <typename F> double microsPer(F f, int n)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k)
        f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

} // namespace

BENCHMARK(BM_EnginePerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCvBaselinePerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingPushPop1280)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMemcpy1280)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A filter on the command line can skip the benchmarks that set this, so it is set again for
    // the comparison below.
    cv::setNumThreads(1);
    for (bool large : {false, true}) {
        Driver &d = driver(large);
        cv::Mat bgr, strip;
        const double ours = microsPer([&] { d.step(); }, 200);
        const double base = microsPer([&] { d.opencv(bgr, strip); }, 200);
        // Microseconds per frame turn into frames per second as 1e6 / t: 500 us is 2000 frames/s.
        std::printf("%dx%d: engine %.0f frames/s (%.0f us), cvtColor+remap %.0f frames/s (%.0f us)\n", d.g.width,
                    d.g.height, 1e6 / ours, ours, 1e6 / base, base);
    }
    RingCopy &r = ringCopy();
    const double ring = microsPer([&] { r.pushPop(); }, 300);
    const double plain = microsPer([&] { std::memcpy(r.plain.data(), r.frame.constData(), r.plain.size()); }, 300);
    std::printf("1280x720 push + pop %.0f us, memcpy %.0f us, ratio %.2f\n", ring, plain, ring / plain);
    return 0;
}
