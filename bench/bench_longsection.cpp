// Memory of a long display section on the image page. One window of a 400 m survey (1 mm a row, 774 pixels a
// row, as the probe writes it) goes the way the main window sends it: the rows read with their depths from the
// project, the copy of the rows as read that a contrast change starts from, the contrast, the display sections
// cut from the rows, and the unrolled view's composed image. Measured: the process's peak resident memory while
// a 1 m and a 400 m window are read and shown, and its resident memory with a 1 m window before and after a 400 m
// one; each is reported as the iteration's time (seconds a gigabyte), so that the bench script's ratio is the
// ratio of the memories. Aims: the 400 m peak within 2x of the 1 m one, and after going back no more than 1.1x
// of before (nothing of the long window kept).
// Run: build/bench/bench_longsection    (writes a 620 MB data file under the temporary folder first)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "database/databaseoperation.h"
#include "datafiles/displaysections.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "imageview/imageplanarhelperwidget.h"
#include "mainwindow/datafileloader.h"
#include "support/datafilefixture.h"

namespace
{

constexpr int kWidth = 774;
constexpr int kEncoderStep = 2; // 0.5 mm a count: 1 mm a row
constexpr qint64 kRows = 400001;
constexpr int kContrast = 0; // the contrast setting's default

DataBaseOperation *g_db = nullptr;
QString g_path;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts a new peak: the kernel sets the peak resident size back to the present one.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// What the page holds for one window: the rows, the copy as read, the sections and the view.
struct PageWindow {
    QList<QSharedPointer<ImageRowInfo>> rows;
    QList<QSharedPointer<ImageRowInfo>> asRead;
    DisplaySections sections;
};

bool loadWindow(float length, PageWindow &page, ImagePlanarHelperWidget &view)
{
    FileHeader record = {};
    FileOperation probe;
    if (!probe.openFile(g_path, 0, 0, &record))
        return false;
    record.lynxHeader.section_length = length;
    record.lynxHeader.section_step = 0.05f * length;
    view.setShareData(QSharedPointer<FileHeader>::create(record));
    FileOperation file;
    DataFileLoader::ImageWindow window;
    if (DataFileLoader::readImageWindow(g_db, file, g_path, record, 0.0f, window) != DataFileLoader::Loaded)
        return false;
    page.rows = window.rows;
    // The main window keeps the rows as read for the next contrast change: the rows themselves at the contrast
    // the program starts with (0), a deep copy under any other.
    page.asRead.clear();
    if (kContrast == 0) {
        page.asRead = page.rows;
    } else {
        for (const QSharedPointer<ImageRowInfo> &row : qAsConst(page.rows))
            page.asRead.append(QSharedPointer<ImageRowInfo>::create(*row));
    }
    MiscUtils::adjustContrast(page.rows, kContrast);
    page.sections.build(page.rows, record.lynxHeader.section_step);
    view.setPixelRange(window.firstRow, window.lastRow);
    view.setSectionData(page.sections.rows(), page.sections.images(), page.sections.depthRanges(),
                        page.sections.rowRanges());
    return true;
}

void dropWindow(PageWindow &page, ImagePlanarHelperWidget &view)
{
    view.clearSectionData();
    page.sections.clear();
    page.asRead.clear();
    page.rows.clear();
}

// The process's resident memory with a 1 m window shown, before any long window was read.
void BM_ResidentAt1m(benchmark::State &state)
{
    ImagePlanarHelperWidget view;
    view.resize(900, 800);
    qint64 resident = 0;
    for (auto _ : state) {
        PageWindow page;
        if (!loadWindow(1.0f, page, view))
            state.SkipWithError("read failed");
        resident = statusKb("VmRSS:");
        state.SetIterationTime(double(resident) / 1.0e6); // seconds a gigabyte
        dropWindow(page, view);
    }
    state.counters["resident_MB"] = double(resident) / 1024.0;
}

// The process's peak resident memory while a window of the given length is read and shown.
void BM_WindowPeak(benchmark::State &state)
{
    const float length = float(state.range(0));
    ImagePlanarHelperWidget view;
    view.resize(900, 800);
    qint64 peak = 0;
    qint64 added = 0;
    for (auto _ : state) {
        PageWindow page;
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        if (!loadWindow(length, page, view))
            state.SkipWithError("read failed");
        peak = statusKb("VmHWM:");
        added = peak - before;
        state.SetIterationTime(double(peak) / 1.0e6);
        dropWindow(page, view);
    }
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["added_MB"] = double(added) / 1024.0;
}

// After a 400 m window, back to 1 m: the process's resident memory then.
void BM_ResidentAfterGoingBack(benchmark::State &state)
{
    ImagePlanarHelperWidget view;
    view.resize(900, 800);
    qint64 resident = 0;
    for (auto _ : state) {
        PageWindow page;
        loadWindow(400.0f, page, view);
        dropWindow(page, view);
        loadWindow(1.0f, page, view);
        resident = statusKb("VmRSS:");
        state.SetIterationTime(double(resident) / 1.0e6);
        dropWindow(page, view);
    }
    state.counters["resident_MB"] = double(resident) / 1024.0;
}

BENCHMARK(BM_ResidentAt1m)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowPeak)->Arg(1)->Arg(400)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentAfterGoingBack)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

bool addFile(const QString &path)
{
    const LYNXheader header = DataFileFixture::header(kWidth, 0);
    if (!DataFileFixture::writeQsi(path, header, kRows, kEncoderStep))
        return false;
    g_db->setCurrentHoleFile(path);
    FileHeader record = {};
    record.lynxHeader = header;
    g_db->insertDrillHoleInfoRow(record, path);
    return g_db->createDataTable(DataBaseOperation::TableRock) &&
           DataFileFixture::fillPixelTable(*g_db, header, kRows, kEncoderStep) &&
           g_db->ensureDepthIndexes(DataBaseOperation::TablePixel);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    qputenv("ORBIS_VIEWER_DATA_ROOT", dir.filePath("root").toUtf8());
    DataBaseOperation db;
    g_db = &db;
    if (!db.openDataBase(dir.filePath("project.db"))) {
        std::fprintf(stderr, "cannot open the project database\n");
        return 1;
    }
    db.setCurrentHoleFile(dir.filePath("project.db"));
    db.openDataTable(0, true);
    g_path = dir.filePath("long.qsi");
    if (!addFile(g_path)) {
        std::fprintf(stderr, "cannot write the data file\n");
        return 1;
    }
    db.setCurrentHoleFile(g_path);
    db.openDataTable(DataBaseOperation::TablePixel, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    db.releaseTableModels();
    return 0;
}
