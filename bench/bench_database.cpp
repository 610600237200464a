// Bulk insert of image-row records through DataBaseOperation against plain sqlite3 prepared inserts in
// one transaction (same rows, same schema, same run), and a depth-window query on the filled table.
// Run: build/bench/bench_database
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVector>

#include <sqlite3.h>

#include <cmath>
#include <memory>

#include "database/databaseoperation.h"

namespace
{

// Measures bulk inserts and depth-window reads through DataBaseOperation beside the same work done
// with raw sqlite3 calls. The row values are generated once and shared by both insert benchmarks,
// which create a new database in a temporary directory for each pass with the clock stopped. The
// query benchmarks share a second database that is filled once and kept open, and the raw query
// reads that same file through its own connection.
constexpr int kRows = 1000000;

// Parallel columns: index i in each vector belongs to the same record. Depths run from 10 m to
// 1509.9985 m, and the largest product, i * 7, stays near 7 million, well inside int.
struct Rows {
    QVector<int> pixels, encoders, anglesP, anglesR, anglesH, offsets;
    QVector<double> depths;
    Rows()
    {
        for (int i = 0; i < kRows; ++i) {
            pixels << i;
            encoders << i * 3;
            depths << 10.0 + i * 0.0015; // metres, 1.5 mm per row
            anglesP << (i % 900);
            anglesR << (i % 3600);
            anglesH << ((i * 7) % 3600);
            offsets << 0;
        }
    }
};

// Built on the first call and reused afterwards. The benchmarks call it before their timed loops,
// so generating the values is not measured.
const Rows &rows()
{
    static const Rows r;
    return r;
}

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qUtf8Printable(msg));
}

// A project with the pixel table of data file B1 created empty.
std::unique_ptr<DataBaseOperation> openProject(const QString &path)
{
    // The hole file is set before the table is created because the table belongs to it: B1.qsi
    // leads to table_B1_pixel, the name that the raw SQL below spells out.
    auto db = std::make_unique<DataBaseOperation>();
    db->openDataBase(path);
    db->setCurrentHoleFile(QStringLiteral("B1.qsi"));
    db->createDataTable(DataBaseOperation::TablePixel);
    return db;
}

void BM_OurBulkInsert(benchmark::State &state)
{
    const Rows &r = rows();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = openProject(dir.filePath(QStringLiteral("ours.db")));
        state.ResumeTiming();
        const bool ok =
            db->insertPixelDataList(r.pixels, r.encoders, r.depths, r.anglesP, r.anglesR, r.anglesH, r.offsets);
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("insert failed");
        // The table models are released while the database object still exists, and the object is
        // destroyed with the clock stopped.
        db->releaseTableModels();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PlainSqliteInsert(benchmark::State &state)
{
    const Rows &r = rows();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        {
            // Same schema as ours, created through our code, so that only the inserts differ.
            auto db = openProject(dir.filePath(QStringLiteral("plain.db")));
            // The end of this block destroys the DataBaseOperation, so the raw connection is
            // opened only after ours is gone.
            db->releaseTableModels();
        }
        sqlite3 *handle = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("plain.db")).toUtf8().constData(), &handle);
        state.ResumeTiming();
        // One explicit transaction around the loop; without it SQLite would commit each INSERT on
        // its own, and the commits would dominate the time. The COMMIT below is inside the timed
        // part too.
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO \"table_B1_pixel\" (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                           "pixel_offset) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &stmt, nullptr);
        bool ok = true;
        for (int i = 0; ok && i < kRows; ++i) {
            sqlite3_bind_int(stmt, 1, r.pixels[i]);
            sqlite3_bind_int(stmt, 2, r.encoders[i]);
            // Rounds to whole millimetres. Rows are 1.5 mm apart, so odd rows fall between two
            // millimetres and are stored at a neighbouring one.
            sqlite3_bind_double(stmt, 3, std::round(r.depths[i] * 1000.0) / 1000.0);
            sqlite3_bind_int(stmt, 4, r.anglesP[i]);
            sqlite3_bind_int(stmt, 5, r.anglesR[i]);
            sqlite3_bind_int(stmt, 6, r.anglesH[i]);
            sqlite3_bind_int(stmt, 7, r.offsets[i]);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            // A statement that has been stepped must be reset before new values can be bound to it
            // for the next row.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("insert failed");
        sqlite3_close(handle);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A filled project shared by the query benchmarks.
struct FilledProject {
    // Declared before db so that it is destroyed after it: the database closes before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<DataBaseOperation> db;
    FilledProject()
    {
        db = openProject(dir.filePath(QStringLiteral("query.db")));
        const Rows &r = rows();
        db->insertPixelDataList(r.pixels, r.encoders, r.depths, r.anglesP, r.anglesR, r.anglesH, r.offsets);
    }
};

// The first caller pays for filling the million rows, outside its timed loop; later callers get
// the same open project.
FilledProject &filled()
{
    static FilledProject p;
    return p;
}

// A 5 m display window in the middle of the 1,500 m table.
void BM_OurDepthWindowQuery(benchmark::State &state)
{
    DataBaseOperation &db = *filled().db;
    int first = 0, last = 0;
    for (auto _ : state) {
        db.getpixelDepthRangeSql(760.0, 765.0, first, last);
        benchmark::DoNotOptimize(first);
    }
    // Both ends count. By the generated depths, row 500000 lies at 760.0 m and row 503333 at
    // 764.9995 m, which makes 3,334 rows.
    state.counters["rows"] = last - first + 1;
}

void BM_OurDepthWindowRows(benchmark::State &state)
{
    DataBaseOperation &db = *filled().db;
    int first = 0, last = 0;
    // The pixel range is looked up once here, so the loop times only the reading of depths and
    // angles into new vectors.
    db.getpixelDepthRangeSql(760.0, 765.0, first, last);
    for (auto _ : state) {
        QVector<float> depths;
        QVector<QVector3D> angles;
        db.getDepthAngleValue(first, last, depths, angles);
        benchmark::DoNotOptimize(depths.data());
    }
}

void BM_PlainDepthWindowQuery(benchmark::State &state)
{
    sqlite3 *handle = nullptr;
    sqlite3_open(filled().dir.filePath(QStringLiteral("query.db")).toUtf8().constData(), &handle);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT pixel_depth FROM \"table_B1_pixel\" WHERE depth >= ? AND depth <= ? ORDER BY id",
                       -1, &stmt, nullptr);
    int first = 0, last = 0;
    for (auto _ : state) {
        sqlite3_bind_double(stmt, 1, 760.0);
        sqlite3_bind_double(stmt, 2, 765.0);
        bool any = false;
        // The first row sets both ends and later rows move only last, which gives the same pair of
        // pixel numbers as the lookup through DataBaseOperation.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            last = sqlite3_column_int(stmt, 0);
            if (!any)
                first = last;
            any = true;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(first);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    state.counters["rows"] = last - first + 1;
}

} // namespace

// A fixed count keeps the run short, since each pass writes a million rows and also has untimed
// setup.
BENCHMARK(BM_OurBulkInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OurDepthWindowQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurDepthWindowRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDepthWindowQuery)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    // Set before the benchmarks run, as they are what creates the DataBaseOperation objects.
    qputenv("ORBIS_VIEWER_DATA_ROOT", QDir::tempPath().toUtf8() + "/orbis-bench-root");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
