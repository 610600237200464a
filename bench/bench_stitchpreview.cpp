// The stitching dialog's ring preview: converting one 1280 x 720 frame into the image it shows (the planes
// gathered into one I420 picture, then SDL's YUV conversion as the player uses it), against one
// cv::cvtColor(COLOR_YUV2BGR_I420) of the same frame in the same run. One thread. Aim: within 1.5 times.
// Run: build/bench/bench_stitchpreview
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>

#include <chrono>
#include <cstdio>

#include "stitching/splitorigwidget.h"
#include "support/ringframerenderer.h"

namespace
{

QSharedPointer<VideoYuvInfo> frame()
{
    static QByteArray yuv = RingFrameRenderer::patternYuv420(1280, 720);
    const uint8_t *y = reinterpret_cast<const uint8_t *>(yuv.constData());
    const uint8_t *planes[3] = {y, y + 921600, y + 921600 + 230400};
    const int strides[3] = {1280, 640, 640};
    return VideoYuvInfo::fromPlanes(planes, strides, 1280, 720, 0);
}

void BM_PreviewConversion(benchmark::State &state)
{
    cv::setNumThreads(1);
    SplitOrigWidget view;
    const QSharedPointer<VideoYuvInfo> f = frame();
    for (auto _ : state) {
        view.convert(*f);
        benchmark::DoNotOptimize(view.fullImage().constBits());
    }
}

void BM_CvtColorI420(benchmark::State &state)
{
    cv::setNumThreads(1);
    const QSharedPointer<VideoYuvInfo> f = frame();
    const cv::Mat i420(1080, 1280, CV_8UC1, f->yData);
    cv::Mat bgr;
    for (auto _ : state) {
        cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420);
        benchmark::DoNotOptimize(bgr.data);
    }
}

} // namespace

BENCHMARK(BM_PreviewConversion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CvtColorI420)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    cv::setNumThreads(1);
    SplitOrigWidget view;
    const QSharedPointer<VideoYuvInfo> f = frame();
    const cv::Mat i420(1080, 1280, CV_8UC1, f->yData);
    cv::Mat bgr;
    auto time = [](auto fn) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 100; ++k)
            fn();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 100;
    };
    const double ours = time([&] { view.convert(*f); });
    const double base = time([&] { cv::cvtColor(i420, bgr, cv::COLOR_YUV2BGR_I420); });
    std::printf("1280x720 preview conversion %.0f us, cvtColor I420 %.0f us, ratio %.2f\n", ours, base, ours / base);
    return 0;
}
