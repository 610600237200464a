// Opening a data file: a file of 10,000 rows against one of 1,000,000 rows (768-pixel rows, 1 cm a
// row, so 100 m against 10 km of hole), each already added to one project database. The open reads
// the companion file, the first display window (1 m: 101 rows) through the pixel table and the file
// access class, and the trajectory; the stages are timed apart, beside a plain fread of the same
// window rows. The steady-state open (the depth indexes exist) is timed apart from the first open of
// a project written before them, where the open builds the indexes once. With the indexes the
// 1,000,000-row file opens within 1.1 times the 10,000-row one.
// Run: build/bench/bench_openfile        (the first run writes about 1.6 GB under the temporary folder)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "bench/interleavedruns.h"
#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "trajectory/companionfile.h"
#include "mainwindow/datafileloader.h"
#include "support/datafilefixture.h"
#include "support/projectdbfixture.h"

namespace
{

constexpr int kWidth = 774;
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row
constexpr int kStartCm = 0;

DataBaseOperation *g_db = nullptr;
QString g_small, g_large, g_projectPath;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

const QString &pathFor(int64_t rows)
{
    return rows > 100000 ? g_large : g_small;
}

// The database and file steps of an open, as the main window runs them.
bool openWindow(const QString &path, FileHeader &record, FileOperation &file, DataFileLoader::ImageWindow &window)
{
    g_db->setCurrentHoleFile(path);
    g_db->openDataTable(DataBaseOperation::TablePixel, false);
    record = FileHeader{};
    if (!CompanionFile::loadOrCreate(path, &record).ok)
        return false;
    const float start = DataFileLoader::applyOpenSettings(&record);
    return DataFileLoader::readImageWindow(g_db, file, path, record, start, window) == DataFileLoader::Loaded;
}

// The names the database layer gives the pixel table's depth indexes.
QStringList depthIndexNames(const QString &path)
{
    g_db->setCurrentHoleFile(path);
    const QString table = g_db->getTableName(DataBaseOperation::TablePixel);
    return {QStringLiteral("index_%1_depth").arg(table), QStringLiteral("index_%1_pixel_depth").arg(table)};
}

void ensureIndexes(const QString &path)
{
    g_db->setCurrentHoleFile(path);
    g_db->ensureDepthIndexes(DataBaseOperation::TablePixel);
}

// Steady state: the project already has its depth indexes (every open after the first).
void BM_OpenWindow(benchmark::State &state)
{
    const QString &path = pathFor(state.range(0));
    ensureIndexes(path);
    for (auto _ : state) {
        FileHeader record;
        FileOperation file;
        DataFileLoader::ImageWindow window;
        if (!openWindow(path, record, file, window))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(window.rows.size());
    }
}

// The first open of a project written before the depth indexes: the open builds them once. Each
// iteration drops them first (untimed).
void BM_FirstOpenOlderProject(benchmark::State &state)
{
    const QString &path = pathFor(state.range(0));
    const QStringList indexes = depthIndexNames(path);
    for (auto _ : state) {
        state.PauseTiming();
        {
            PlainSql sql(g_projectPath);
            for (const QString &index : indexes)
                sql.exec(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(index));
        }
        FileHeader record;
        FileOperation file;
        DataFileLoader::ImageWindow window;
        state.ResumeTiming();
        if (!openWindow(path, record, file, window))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(window.rows.size());
    }
    ensureIndexes(path);
}

void BM_OpenWithTrajectory(benchmark::State &state)
{
    const QString &path = pathFor(state.range(0));
    ensureIndexes(path);
    for (auto _ : state) {
        FileHeader record;
        FileOperation file;
        DataFileLoader::ImageWindow window;
        QList<QSharedPointer<TrackPointInfo>> points;
        if (!openWindow(path, record, file, window) ||
            DataFileLoader::readTrackPoints(file, points) != DataFileLoader::Loaded)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(points.size());
    }
}

// Baseline: the same 101 rows with a plain fread, nothing else.
void BM_PlainFreadWindow(benchmark::State &state)
{
    const QByteArray path = pathFor(state.range(0)).toLocal8Bit();
    std::vector<char> buffer(size_t(kWidth) * 2 * 101);
    for (auto _ : state) {
        FILE *file = std::fopen(path.constData(), "rb");
        std::fseek(file, 512, SEEK_SET);
        if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
            state.SkipWithError("short read");
        std::fclose(file);
        benchmark::DoNotOptimize(buffer[0]);
    }
}

// Both sizes are run in short repetitions whose order is shuffled (see main), and compared by their
// medians: on a shared machine one long run of each, one after the other, compares two moments of the
// machine's load more than the two files.
BENCHMARK(BM_OpenWindow)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstOpenOlderProject)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenWithTrajectory)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainFreadWindow)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

bool addFile(const QString &path, qint64 rows)
{
    const LYNXheader header = DataFileFixture::header(kWidth, kStartCm);
    if (!DataFileFixture::writeQsi(path, header, rows, kEncoderStep))
        return false;
    g_db->setCurrentHoleFile(path);
    FileHeader record = {};
    record.lynxHeader = header;
    g_db->insertDrillHoleInfoRow(record, path);
    return g_db->createDataTable(DataBaseOperation::TableRock) &&
           DataFileFixture::fillPixelTable(*g_db, header, rows, kEncoderStep);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    qputenv("ORBIS_VIEWER_DATA_ROOT", dir.filePath("root").toUtf8());
    DataBaseOperation db;
    g_db = &db;
    g_projectPath = dir.filePath("project.db");
    if (!db.openDataBase(g_projectPath)) {
        std::fprintf(stderr, "cannot open the project database\n");
        return 1;
    }
    db.setCurrentHoleFile(dir.filePath("project.db"));
    db.openDataTable(0, true);
    g_small = dir.filePath("small.qsi");
    g_large = dir.filePath("large.qsi");
    if (!addFile(g_small, 10000) || !addFile(g_large, 1000000)) {
        std::fprintf(stderr, "cannot write the data files\n");
        return 1;
    }
    // Both files get their indexes and one open before anything is timed, so that no timed open follows
    // the writing of an index, and both start from the same warm caches.
    for (const QString *path : {&g_small, &g_large}) {
        ensureIndexes(*path);
        FileHeader record;
        FileOperation file;
        DataFileLoader::ImageWindow window;
        if (!openWindow(*path, record, file, window)) {
            std::fprintf(stderr, "cannot open the data files\n");
            return 1;
        }
    }

    std::vector<char *> args = interleavedRunArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db.releaseTableModels();
    return 0;
}
