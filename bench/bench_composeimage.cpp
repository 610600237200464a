// Composition of one display section as on every resize step: 20 sections of 51 rows x 1280 pixels into
// 950 lines, against copying the nearest source row into each destination line with memcpy.
// Run: build/bench/bench_composeimage
#include <benchmark/benchmark.h>

#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>

#include <cstring>

#include "datafiles/fileheader.h"
#include "imageview/imagebasewidget.h"

namespace
{

// Times ImageBaseWidget composing 20 section images into one picture, with a bare row copy of the
// same sections as the yardstick. Both benchmarks build their input through makeInput before the
// timed loop starts. The widget receives its header, view rectangle and images once, so the loop
// only repeats composeImage, while the baseline keeps writing into one image allocated up front.
const int kSections = 20;
const int kRows = 51;
const int kPixels = 1280;
const int kLines = 950;

struct Input {
    QList<QSharedPointer<QImage>> images;
    QVector<QVector2D> depths;
    QVector<QPoint> rows;
};

Input makeInput()
{
    Input in;
    for (int i = 0; i < kSections; ++i) {
        auto image = QSharedPointer<QImage>::create(kPixels, kRows, QImage::Format_RGB16);
        image->fill(i * 1000);
        in.images.append(image);
        in.depths.append(QVector2D(0.05f * i, 0.05f * (i + 1)));
        // Row ranges include both ends and neighbours share a row: section 0 spans 0 to 50 and
        // section 1 spans 50 to 100, 51 rows each.
        in.rows.append(QPoint(i * (kRows - 1), (i + 1) * (kRows - 1)));
    }
    return in;
}

void BM_ComposeImage(benchmark::State &state)
{
    const Input in = makeInput();
    ImageBaseWidget base;
    auto header = QSharedPointer<FileHeader>::create();
    header->lynxHeader.section_length = 1.0f;
    base.setShareData(header);
    base.setViewRect(0, 0, 1899, kLines - 1);
    base.setImageData(in.images, in.depths, in.rows);
    for (auto _ : state) {
        base.composeImage();
        benchmark::DoNotOptimize(base.getComposeImage()->constBits());
    }
    state.counters["lines"] = base.getComposeImage()->height();
}
BENCHMARK(BM_ComposeImage)->Unit(benchmark::kMicrosecond);

// Baseline: one preallocated image, the nearest source row memcpy'd into each line.
void BM_MemcpyNearestRows(benchmark::State &state)
{
    const Input in = makeInput();
    QImage out(kPixels, kLines, QImage::Format_RGB16);
    const int perSection = kLines / kSections;
    for (auto _ : state) {
        uchar *bits = out.bits();
        int line = 0;
        for (int s = 0; s < kSections; ++s) {
            const QImage &src = *in.images.at(s);
            // The last section takes what the integer division leaves: 950 / 20 gives 47, so 19
            // sections fill 893 lines and the last gets 57. As k stays below h, the source row k *
            // 51 / h stays below 51.
            const int h = s == kSections - 1 ? kLines - line : perSection;
            for (int k = 0; k < h; ++k, ++line)
                std::memcpy(bits + qint64(line) * out.bytesPerLine(), src.constScanLine((k * kRows) / h),
                            size_t(kPixels * 2));
        }
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_MemcpyNearestRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
