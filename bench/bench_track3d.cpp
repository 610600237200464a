// Drawing the stations of a 3 km hole (30,001 entries) in the 3D trajectory view, beside one plain
// GL_POINTS batch of the same, already normalised, points. Both finish the GL work before the clock
// stops. Needs a display with GL:
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_track3d

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>

#include <vector>

#include "trajectory/track3dhelperwidget.h"

namespace
{

constexpr int kEntries = 30001;
Track3DHelperWidget *g_view = nullptr;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_ViewStations(benchmark::State &state)
{
    g_view->makeCurrent();
    for (auto _ : state) {
        g_view->drawStations();
        glFinish();
    }
    g_view->doneCurrent();
}
BENCHMARK(BM_ViewStations)->Unit(benchmark::kMillisecond);

void BM_PlainPointBatch(benchmark::State &state)
{
    std::vector<float> xyz;
    xyz.reserve(3 * kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const QVector3D p = g_view->boxPosition(i);
        xyz.insert(xyz.end(), {p.x(), p.y(), p.z()});
    }
    g_view->makeCurrent();
    for (auto _ : state) {
        glPointSize(6);
        glColor3ub(255, 0, 0);
        glBegin(GL_POINTS);
        for (int i = 0; i < kEntries; ++i)
            glVertex3f(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        glEnd();
        glFlush();
        glFinish();
    }
    g_view->doneCurrent();
}
BENCHMARK(BM_PlainPointBatch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    Track3DHelperWidget view;
    view.resize(800, 600);
    view.show();
    app.processEvents();
    QVector<TrackPoint3D> points;
    for (int i = 0; i < kEntries; ++i)
        points << TrackPoint3D(0.002 * i, 0.001 * i, -0.1 * i);
    view.updateMeasureData(points, {0});
    view.setMeasurePointRange(0, kEntries - 1);
    view.setSelectedIndex(1000);
    view.grabTrackImage(); // the first frame initialises the viewer
    g_view = &view;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_view = nullptr;
    return 0;
}
