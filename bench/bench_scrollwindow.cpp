// Scroll steps of the image page: one display step moves the window, and the main window reloads it with
// the two depth-window queries on the file's pixel table and the row read, as after every shift. Steps at
// the start, middle and end of a 1,000,000-row file (1 cm a row: 10 km) and on a 10,000-row file, against
// the same two queries through plain sqlite3 prepared statements on the indexed table plus a plain fread
// of the same rows. The project's tables get their depth indexes when the file is opened. Ours runs both
// queries in one read of the project file (the baseline's run each in their own), reads four columns a row
// where the baseline reads one, and builds the turned display rows the baseline leaves as bytes.
// Run: build/bench/bench_scrollwindow    (the first run writes about 1.6 GB under the temporary folder)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/interleavedruns.h"
#include "database/databaseoperation.h"
#include "datafiles/fileoperation.h"
#include "trajectory/companionfile.h"
#include "mainwindow/datafileloader.h"
#include "support/datafilefixture.h"

namespace
{

constexpr int kWidth = 774;
constexpr int kEncoderStep = 20; // 0.5 mm a count: 1 cm a row
constexpr float kWindow = 1.0f;  // display section, m
constexpr float kStep = 0.05f;   // display step, m

DataBaseOperation *g_db = nullptr;
QString g_small, g_large, g_projectPath;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Case {
    const QString *path;
    float start;
};

// 0: large file start, 1: middle, 2: end; 3: small file middle.
Case caseFor(int64_t index)
{
    switch (index) {
    case 0:
        return {&g_large, 0.0f};
    case 1:
        return {&g_large, 5000.0f};
    case 2:
        return {&g_large, 9998.0f};
    default:
        return {&g_small, 50.0f};
    }
}

void BM_ScrollStep(benchmark::State &state)
{
    const Case c = caseFor(state.range(0));
    g_db->setCurrentHoleFile(*c.path);
    g_db->openDataTable(DataBaseOperation::TablePixel, false);
    FileHeader record = {};
    if (!CompanionFile::loadOrCreate(*c.path, &record).ok) {
        state.SkipWithError("no companion file");
        return;
    }
    record.lynxHeader.section_length = kWindow;
    float start = c.start;
    int rows = 0;
    // The page keeps the data file open from one step to the next.
    FileOperation file;
    for (auto _ : state) {
        // One display step down, then back, so every iteration reads a fresh window.
        start += (rows % 2 == 0) ? kStep : -kStep;
        DataFileLoader::ImageWindow window;
        if (DataFileLoader::readImageWindow(g_db, file, *c.path, record, start, window) != DataFileLoader::Loaded)
            state.SkipWithError("read failed");
        rows = window.rows.size();
        benchmark::DoNotOptimize(window.rows.size());
    }
    state.counters["rows"] = rows;
}

// Baseline: the same two queries with sqlite3 prepared statements, and the rows by fread.
void BM_PlainScrollStep(benchmark::State &state)
{
    const Case c = caseFor(state.range(0));
    g_db->setCurrentHoleFile(*c.path);
    const QByteArray table = g_db->getTableName(DataBaseOperation::TablePixel).toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(g_projectPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray rangeSql = "SELECT (SELECT pixel_depth FROM \"" + table +
                                "\" WHERE depth >= ? AND depth <= ? ORDER BY id ASC LIMIT 1), (SELECT pixel_depth "
                                "FROM \"" +
                                table + "\" WHERE depth >= ? AND depth <= ? ORDER BY id DESC LIMIT 1)";
    const QByteArray rowsSql = "SELECT depth, angle_p, angle_r, angle_h FROM \"" + table +
                               "\" WHERE pixel_depth >= ? AND pixel_depth <= ? ORDER BY id";
    sqlite3_stmt *range = nullptr;
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db, rangeSql.constData(), -1, &range, nullptr);
    sqlite3_prepare_v2(db, rowsSql.constData(), -1, &rows, nullptr);
    const QByteArray path = c.path->toLocal8Bit();
    std::vector<char> buffer(size_t(kWidth) * 2 * 102);
    float start = c.start;
    int step = 0;
    for (auto _ : state) {
        start += (step++ % 2 == 0) ? kStep : -kStep;
        const double a = std::round(double(start) * 1000.0) / 1000.0;
        const double b = std::round(double(start + kWindow) * 1000.0) / 1000.0;
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_double(range, 2 * i + 1, a);
            sqlite3_bind_double(range, 2 * i + 2, b);
        }
        int first = 0, last = 0;
        if (sqlite3_step(range) == SQLITE_ROW) {
            first = sqlite3_column_int(range, 0);
            last = sqlite3_column_int(range, 1);
        }
        sqlite3_reset(range);
        sqlite3_bind_int(rows, 1, first);
        sqlite3_bind_int(rows, 2, last);
        double sum = 0;
        while (sqlite3_step(rows) == SQLITE_ROW)
            sum += sqlite3_column_double(rows, 0);
        sqlite3_reset(rows);
        FILE *file = std::fopen(path.constData(), "rb");
        std::fseek(file, 512 + long(first) * kWidth * 2, SEEK_SET);
        const size_t want = size_t(qBound(0, last - first + 1, 102)) * kWidth * 2;
        if (std::fread(buffer.data(), 1, want, file) != want)
            state.SkipWithError("short read");
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(buffer[0]);
    }
    sqlite3_finalize(range);
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

// Short repetitions in a shuffled order (see main), compared by their medians: a step and its baseline are
// measured across the same moments of a shared machine's load.
BENCHMARK(BM_ScrollStep)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainScrollStep)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

bool addFile(const QString &path, qint64 rows)
{
    const LYNXheader header = DataFileFixture::header(kWidth, 0);
    if (!DataFileFixture::writeQsi(path, header, rows, kEncoderStep))
        return false;
    g_db->setCurrentHoleFile(path);
    FileHeader record = {};
    record.lynxHeader = header;
    g_db->insertDrillHoleInfoRow(record, path);
    return g_db->createDataTable(DataBaseOperation::TableRock) &&
           DataFileFixture::fillPixelTable(*g_db, header, rows, kEncoderStep) &&
           g_db->ensureDepthIndexes(DataBaseOperation::TablePixel);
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
    std::vector<char *> args = interleavedRunArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db.releaseTableModels();
    return 0;
}
