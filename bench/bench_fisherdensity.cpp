// Fisher density stereonet: the grid densities for 1,000 random poles on the 0.6- and 0.4-degree grids,
// single-threaded and over the thread pool, against a plain loop over flat float arrays with the same
// dot product, exponential and double sum; and painting the net at 760 x 500 against fillRect of the
// same precomputed cells and colours. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_fisherdensity
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fracturestats/fisherdensity.h"
#include "fracturestats/fisherdensitywidget.h"

namespace
{

// The fixed seed gives the same pairs on each call with the same n, so the benchmarks compared
// with each other work on identical input.
QVector<QVector2D> randomPairs(int n)
{
    QRandomGenerator random(5);
    QVector<QVector2D> pairs;
    for (int i = 0; i < n; ++i)
        pairs << QVector2D(float(random.bounded(360.0)), float(random.bounded(90.0)));
    return pairs;
}

void BM_ComputeGrid(benchmark::State &state)
{
    // In tenths of a degree: 6 selects the 0.6-degree grid.
    const int step = int(state.range(0));
    const int threads = int(state.range(1)); // 0: on the calling thread alone
    const bool parallel = threads > 0;
    if (parallel)
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    const auto poles = FisherDensity::poleVectors(randomPairs(1000));
    // Built once outside the timed loop and reused by each iteration, so its construction is not
    // in the result.
    auto grid = FisherDensity::buildGrid(step, step);
    for (auto _ : state) {
        const double m = FisherDensity::computeGrid(grid, poles, 20.0, FisherDensity::azimuthCount(step), parallel);
        benchmark::DoNotOptimize(m);
    }
    state.counters["threads"] = parallel ? threads : 1;
}

void BM_PlainLoop(benchmark::State &state)
{
    const int step = int(state.range(0));
    const auto poles = FisherDensity::poleVectors(randomPairs(1000));
    const auto nodes = FisherDensity::buildGrid(step, step);
    std::vector<float> gx, gy, gz;
    for (const auto &n : nodes) {
        gx.push_back(n.direction[0]);
        gy.push_back(n.direction[1]);
        gz.push_back(n.direction[2]);
    }
    std::vector<float> px(poles.x.begin(), poles.x.end()), py(poles.y.begin(), poles.y.end()),
        pz(poles.z.begin(), poles.z.end());
    std::vector<double> density(gx.size());
    const double kappa = 20.0;
    // Fisher normalising constant. At kappa 20 a pole exactly on the node adds c0 * exp(20), about
    // 3.18; if every pole lay there, the 2 pi factor below would give a density of 20, kappa
    // itself.
    const double c0 = kappa / (4.0 * M_PI * std::sinh(kappa));
    for (auto _ : state) {
        double largest = 0.0;
        for (size_t i = 0; i < gx.size(); ++i) {
            double sum = 0.0;
            for (size_t j = 0; j < px.size(); ++j) {
                float c = gx[i] * px[j] + gy[i] * py[j] + gz[i] * pz[j];
                // Float rounding can push the dot product of two unit vectors slightly past 1, so
                // it is clamped to the range of a cosine.
                c = std::min(1.0f, std::max(-1.0f, c));
                sum += c0 * std::exp(kappa * c);
            }
            density[i] = 2.0 * M_PI * sum / px.size();
            largest = std::max(largest, density[i]);
        }
        // Uses the result, so that the compiler cannot drop the loops as dead code.
        benchmark::DoNotOptimize(largest);
    }
}

void BM_PaintNet(benchmark::State &state)
{
    FisherDensityWidget::Drawing drawing;
    drawing.setData(randomPairs(200));
    QImage image(760, 500, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Made inside the loop, so its set-up and end are timed too; it is destroyed before the
        // next one opens on the same image, which takes one painter at a time.
        QPainter painter(&image);
        drawing.paint(&painter, image.size());
    }
}

void BM_FillRectBaseline(benchmark::State &state)
{
    FisherDensityWidget::Drawing drawing;
    drawing.setData(randomPairs(200));
    QImage image(760, 500, QImage::Format_ARGB32_Premultiplied);
    QPointF centre;
    double radius = 0;
    drawing.netGeometry(image.size(), &centre, &radius);
    QVector<QRectF> cells;
    QVector<QColor> colours;
    for (const auto &node : drawing.grid()) {
        const QPointF p = FisherDensity::projectEqualAngle(node.direction, centre, radius);
        // A 5 x 5 square centred on the projected node: x = 380 spans 377.5 to 382.5.
        cells << QRectF(p.x() - 2.5, p.y() - 2.5, 5, 5);
        // Colours are looked up here, before timing, so the loop below measures only the fills and
        // the painter.
        colours << FisherDensity::colorForDensity(node.density, drawing.bands(), drawing.colors());
    }
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < cells.size(); ++i)
            painter.fillRect(cells[i], colours[i]);
    }
}

} // namespace

// Wall time is used because the calling thread's CPU time would leave out work done on pool
// threads.
BENCHMARK(BM_ComputeGrid)
    ->Args({6, 0})
    ->Args({6, 2})
    ->Args({4, 0})
    ->Args({4, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainLoop)->Arg(6)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintNet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRectBaseline)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed; it
    // replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
