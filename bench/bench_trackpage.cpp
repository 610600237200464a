// Rebuilding the trajectory page for a 3 km hole (30,000 stations): the main window's updateTrackData
// through the real page (computation, series, 3D view, projection plots and station table), beside a
// plain QTableWidget filled with 30,001 rows of 11 cells, which is what the table must do anyway.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_trackpage

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/systemconfig.h"
#include "mainwindow/mainwindow.h"
#include "support/mainwindowtestaccess.h"

// Puts stations straight into the window's list and triggers the page rebuild, so the benchmark
// needs no trajectory file. setStations must come before update, which works on whatever list the
// window then holds.
class TrackCommandsTestAccess
{
public:
    static void setStations(MainWindow &w, const QList<QSharedPointer<TrackPointInfo>> &points)
    {
        w.m_trackPoints = points;
    }
    static void update(MainWindow &w) { w.updateTrackData(true); }
};

namespace
{

constexpr int kStations = 30000;
MainWindow *g_window = nullptr;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QList<QSharedPointer<TrackPointInfo>> stations()
{
    QList<QSharedPointer<TrackPointInfo>> points;
    points.reserve(kStations);
    for (int i = 1; i <= kStations; ++i) {
        auto p = QSharedPointer<TrackPointInfo>::create();
        // Starting at i = 1, the depths run from 0.1 to 3000. Pitch falls from 80 to 60 while
        // azimuth rises from 40 to 70, so station 15,000 has 70 and 55. The float factors keep i /
        // kStations from being an integer division.
        p->fDepth = 0.1f * i;
        p->fPitch = 80.0f - 20.0f * i / kStations;
        p->fRoll = 3.0f;
        p->fAzimuth = 40.0f + 30.0f * i / kStations;
        points << p;
    }
    return points;
}

void BM_UpdateTrackPage(benchmark::State &state)
{
    // The list is set once, outside the timing, and each iteration rebuilds the page from the same
    // stations.
    TrackCommandsTestAccess::setStations(*g_window, stations());
    for (auto _ : state)
        TrackCommandsTestAccess::update(*g_window);
}
BENCHMARK(BM_UpdateTrackPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainTableFill(benchmark::State &state)
{
    QTableWidget table;
    table.setColumnCount(11);
    for (auto _ : state) {
        table.clearContents();
        // Dropping all rows makes each iteration build the table from empty. The table owns the
        // items passed to setItem and deletes them here.
        table.setRowCount(0);
        table.setRowCount(kStations + 1);
        for (int r = 0; r <= kStations; ++r)
            for (int c = 0; c < 11; ++c)
                table.setItem(r, c, new QTableWidgetItem(QString::number(r * 0.01 + c, 'f', 2)));
    }
}
BENCHMARK(BM_PlainTableFill)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication, which picks the platform when it is constructed. A value
    // given by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The data root is set and created before the configuration and the window are set up, so the
    // run works in a temporary folder.
    qputenv("ORBIS_VIEWER_DATA_ROOT", dir.filePath("root").toUtf8());
    QDir().mkpath(dir.filePath("root"));
    SystemConfig::init(dir.filePath("root/param_config.xml"));
    qInstallMessageHandler(quietMessages);
    MainWindow window;
    g_window = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_window = nullptr;
    return 0;
}
