// Adding an image data file of 300,000 rows to a project (header check, row tails, depths, index row,
// rock and pixel tables) against the plain baseline of the same run: fread of the same file's rows
// plus plain sqlite3 prepared inserts of the same seven columns in one transaction. BM_AddCommandWindowStall
// adds a second such survey with its gamma and depth files through the add command (progress box, worker)
// while the first is open, and reports the longest time the window's thread went without handling its
// events (longest_stall_ms): a window that does not repaint meanwhile.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_addfile
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "database/databaseoperation.h"
#include "datafiles/imagerowtail.h"
#include "datafiles/holefilereader.h"
#include "mainwindow/holefileadder.h"
#include "mainwindow/projectfilecommands.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kRows = 300000;
constexpr int kWidth = 1286; // the stitching engine's row width

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qUtf8Printable(msg));
}

// The synthetic recording, written once: 1.5 encoder counts per row on average, so that runs of equal
// counts are spread as in a real file.
struct Recording {
    QTemporaryDir dir;
    QString path;
    Recording()
    {
        path = dir.filePath(QStringLiteral("B1.qsi"));
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        header.begin_depth = 1000;
        header.rows = kRows;
        header.total_pulses = (kRows - 1) * 3 / 2;
        header.data_size = kRows * kWidth * 2;
        header.file_length = 512 + header.data_size;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(ProbeFileWriter::headerBytes(header));
        constexpr int kBatch = 1000;
        for (int first = 0; first < kRows; first += kBatch) {
            QByteArray batch;
            for (int i = first; i < first + kBatch && i < kRows; ++i)
                batch += ProbeFileWriter::rowBytes(kWidth, ProbeFileWriter::row(kWidth, i * 3 / 2, qint16(i % 900),
                                                                                qint16(i % 3600), qint16(i % 3000)));
            file.write(batch);
        }
    }
};

const Recording &recording()
{
    static const Recording r;
    return r;
}

// The recording under another name (a link to the same rows) with a gamma record every 10 mm over its whole
// depth and a depth file beside it, as a logging run leaves them.
QString surveyWithSideFiles(const QString &folder, const QString &base)
{
    const QString qsi = folder + QLatin1Char('/') + base + QStringLiteral(".qsi");
    QFile::link(recording().path, qsi);
    LYNXheader side = ProbeFileWriter::grdHeader(true);
    side.begin_depth = 1000;
    QVector<GrDataFileRecord> gamma;
    for (int mm = 10000; mm <= 10000 + kRows * 3 / 4; mm += 10) {
        GrDataFileRecord record;
        record.depth = mm;
        record.time = mm;
        record.gr_data = mm % 997;
        record.temp_data = 20.0;
        gamma << record;
    }
    ProbeFileWriter::writeGrd(folder + QLatin1Char('/') + base + QStringLiteral(".grd"), side, gamma);
    LYNXheader depthHeader = ProbeFileWriter::qsvHeader(false);
    depthHeader.begin_depth = side.begin_depth;
    depthHeader.bore_diameter = side.bore_diameter;
    QVector<DepthFrameInfo> depth;
    for (int i = 0; i < kRows / 25; ++i)
        depth << DepthFrameInfo{i, i * 37, 1.0f, 2.0f, 3.0f};
    ProbeFileWriter::writeQsv(folder + QLatin1Char('/') + base + QStringLiteral("-1.qsv"), depthHeader, depth);
    return qsi;
}

// A project holding the first survey with its side files, made once.
struct OpenProject {
    QTemporaryDir dir;
    QString project;
    QString first;
    QString second;
    OpenProject()
    {
        project = dir.filePath(QStringLiteral("open.db"));
        first = surveyWithSideFiles(dir.path(), QStringLiteral("A1"));
        second = surveyWithSideFiles(dir.path(), QStringLiteral("A2"));
        DataBaseOperation db;
        db.openDataBase(project);
        db.setCurrentHoleFile(project);
        db.openDataTable(DataBaseOperation::TablePrimaryInfo, true);
        db.openDataTable(DataBaseOperation::TableRockDescTemp, true);
        HoleFileAdder(&db).addFiles({first}, {});
        db.releaseTableModels();
    }
};

std::unique_ptr<DataBaseOperation> openProject(const QString &path)
{
    auto db = std::make_unique<DataBaseOperation>();
    db->openDataBase(path);
    db->setCurrentHoleFile(path);
    db->openDataTable(DataBaseOperation::TablePrimaryInfo, true);
    return db;
}

void BM_AddFile(benchmark::State &state)
{
    const QString qsi = recording().path;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = openProject(dir.filePath(QStringLiteral("ours.db")));
        state.ResumeTiming();
        const int added = HoleFileAdder(db.get()).addFiles({qsi}, {});
        state.PauseTiming();
        if (added != 1)
            state.SkipWithError("add failed");
        db->releaseTableModels();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_AddCommandWindowStall(benchmark::State &state)
{
    static const OpenProject prepared;
    double longestMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("project.db"));
        QFile::copy(prepared.project, project);
        // The first survey open, as the main window leaves it.
        auto db = openProject(project);
        db->openDataTable(DataBaseOperation::TableRockDescTemp, true);
        db->setCurrentHoleFile(prepared.first);
        for (int type = DataBaseOperation::TableRock; type <= DataBaseOperation::TableGrRock; ++type)
            db->openDataTable(type, true);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = qMax(longest, now - last);
            last = now;
        });
        state.ResumeTiming();
        clock.start();
        tick.start(0);
        const int added = ProjectFileCommands::addDataFiles(nullptr, db.get(), {prepared.second});
        tick.stop();
        longest = qMax(longest, clock.nsecsElapsed() - last);
        state.PauseTiming();
        if (added != 1)
            state.SkipWithError("add failed");
        longestMs = qMax(longestMs, longest / 1e6);
        db->releaseTableModels();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longestMs;
}

// The plain read and insert; with indexed, also the two depth indexes the add builds on the pixel table after
// its rows, so that both sides do the same work.
void plainReadInsert(benchmark::State &state, bool indexed)
{
    const QByteArray qsi = QFile::encodeName(recording().path);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("plain.db"));
        {
            // The same schema, created through our code, so that only the work differs.
            auto db = openProject(dbPath);
            db->setCurrentHoleFile(QStringLiteral("B1.qsi"));
            db->createDataTable(DataBaseOperation::TablePixel);
            db->releaseTableModels();
        }
        sqlite3 *handle = nullptr;
        sqlite3_open(dbPath.toUtf8().constData(), &handle);
        state.ResumeTiming();

        // Plain read of every row tail.
        std::FILE *in = std::fopen(qsi.constData(), "rb");
        std::vector<char> header(512);
        bool ok = in && std::fread(header.data(), 1, 512, in) == 512;
        constexpr size_t kRowBytes = size_t(kWidth) * 2;
        constexpr size_t kChunkRows = (1 << 20) / kRowBytes;
        std::vector<char> buffer(kChunkRows * kRowBytes);
        QVector<int> encoders, anglesP, anglesR, anglesH;
        encoders.reserve(kRows);
        anglesP.reserve(kRows);
        anglesR.reserve(kRows);
        anglesH.reserve(kRows);
        while (ok) {
            const size_t got = std::fread(buffer.data(), kRowBytes, kChunkRows, in);
            for (size_t r = 0; r < got; ++r) {
                ImageRowTail tail;
                std::memcpy(&tail, buffer.data() + (r + 1) * kRowBytes - ImageRowTail::kBytes, sizeof(tail));
                encoders.append(tail.encoder);
                anglesP.append(tail.inclination);
                anglesR.append(tail.roll);
                anglesH.append(tail.azimuth);
            }
            if (got < kChunkRows)
                break;
        }
        if (in)
            std::fclose(in);

        // Plain insert of the same columns.
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle,
                           "INSERT INTO \"table_B1_pixel\" (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                           "pixel_offset) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &stmt, nullptr);
        for (int i = 0; ok && i < encoders.size(); ++i) {
            sqlite3_bind_int(stmt, 1, i);
            sqlite3_bind_int(stmt, 2, encoders[i]);
            sqlite3_bind_double(stmt, 3, std::round((10.0 + encoders[i] * 0.5 / 1000.0) * 1000.0) / 1000.0);
            sqlite3_bind_int(stmt, 4, anglesP[i]);
            sqlite3_bind_int(stmt, 5, anglesR[i]);
            sqlite3_bind_int(stmt, 6, anglesH[i]);
            sqlite3_bind_int(stmt, 7, 0);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        if (indexed)
            for (const char *sql :
                 {"CREATE INDEX IF NOT EXISTS \"index_table_B1_pixel_depth\" ON \"table_B1_pixel\" (depth)",
                  "CREATE INDEX IF NOT EXISTS \"index_table_B1_pixel_pixel_depth\" ON \"table_B1_pixel\" "
                  "(pixel_depth)"})
                ok = ok && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        state.PauseTiming();
        if (!ok || encoders.size() != kRows)
            state.SkipWithError("plain read or insert failed");
        sqlite3_close(handle);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PlainReadAndInsert(benchmark::State &state)
{
    plainReadInsert(state, false);
}

void BM_PlainReadInsertIndexed(benchmark::State &state)
{
    plainReadInsert(state, true);
}

// The reading half of each, to show where the time goes.
void BM_ReadRows(benchmark::State &state)
{
    for (auto _ : state) {
        HoleFileReader::PixelRows rows;
        if (!HoleFileReader::readPixelRows(recording().path, rows) || rows.size() != kRows)
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainReadAndInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainReadInsertIndexed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddCommandWindowStall)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The add command's progress box is a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    QTemporaryDir root;
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(root.path() + QStringLiteral("/")));
    recording(); // written before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
