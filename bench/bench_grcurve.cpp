// Painting the gamma curve panel: a window of 100,000 samples against one of 1,000 samples, both into a
// curve area 800 pixels high. The point buffers are sized by the area height, so the two should cost
// about the same. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_grcurve
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

#include "datafiles/fileheader.h"
#include "rockdesc/grcurvehelperwidget.h"

namespace
{

void paintWindow(benchmark::State &state)
{
    const int count = int(state.range(0));
    QSharedPointer<FileHeader> header(new FileHeader);
    std::memset(header.data(), 0, sizeof(FileHeader));
    header->headerExt.fGrWindowLen = 2.0f;
    header->headerExt.nGrScaleStep = 1;
    header->headerExt.nTempScaleStep = 1;
    QList<QSharedPointer<GrDataInfo>> samples;
    for (int k = 0; k < count; ++k) {
        QSharedPointer<GrDataInfo> r(new GrDataInfo);
        r->data_idx = k;
        r->depth = 100.0 + 2.0 * k / (count - 1);
        r->gr_data = 60.0 + 30.0 * std::sin(k * 0.001);
        r->temp_data = 15.0 + std::cos(k * 0.0007);
        samples << r;
    }
    GrCurveHelperWidget panel;
    panel.resize(1100, 870); // curve area 800 rows high
    panel.setShareData(header);
    panel.setGrValueRange(20, 100);
    panel.setTempValueRange(10, 20);
    panel.setGrData(samples);
    QImage image(panel.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        panel.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["area_rows"] = panel.drawRect().height();
}

} // namespace

BENCHMARK(paintWindow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
