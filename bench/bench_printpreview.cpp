// Memory of the print preview: a preview of 10 pages and one of 400 (one 0.5 m section a page, from a 200 m
// survey), each in a fresh process and paged through from the first page to the last. Reports the memory the
// preview added at its peak over what the process held before it opened (peak_MB), what stayed after it closed
// (kept_MB), and the time to the first page on screen. scripts/bench.sh compares the peaks: the 400-page one within 2x
// of the 10-page one. Run: build/bench/bench_printpreview

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/printerpreviewdialog.h"
#include "print/printpreviewwindow.h"
#include "report/reporttestenv.h"
#include "support/peakmemory.h"

#include <cstdio>

namespace
{

constexpr int kWidth = 646;
constexpr int kRows = 20000; // 10 mm a row: 200 m

QString g_qsi;
DataBaseOperation *g_db = nullptr;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void feed(PrinterPreviewDialog &d)
{
    auto header = ReportTestEnv::header(76);
    header->lynxHeader.section_step = 0.05f;
    d.setShareData(header);
    d.setDataBaseOperation(g_db);
    d.setDepthRange(10.0, 210.0);
    d.setExportFileName(g_qsi, QString(), false);
}

// Runs in a child process of its own, so that neither case finds the other's memory in the allocator: opens a
// preview of `pages` pages, pages through it and prints the memory it added at its peak, what stayed after it
// closed (kB) and the time to the first page (ms).
int previewChild(int pages)
{
    SystemConfig::setRecStopDepth(10.0 + 0.5 * pages);
    PrinterPreviewDialog d;
    feed(d);
    resetPeakMemory();
    const qint64 before = procStatusKb("VmRSS:");
    qint64 peak = 0, firstPageMs = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&]() {
        auto *preview = d.previewWindow();
        if (!preview)
            return;
        preview->drawPendingPages();
        firstPageMs = clock.elapsed();
        for (int page = 0; page < preview->pageCount(); ++page) {
            preview->showPage(page);
            preview->drawPendingPages();
            QCoreApplication::processEvents();
        }
        peak = procStatusKb("VmHWM:") - before;
        preview->reject();
    });
    d.showPrintPreview();
    const qint64 kept = procStatusKb("VmRSS:") - before;
    std::printf("preview %lld %lld %lld\n", static_cast<long long>(peak), static_cast<long long>(kept),
                static_cast<long long>(firstPageMs));
    std::fflush(stdout);
    return peak > 0 ? 0 : 3;
}

void BM_PreviewPeakMemory(benchmark::State &state)
{
    const int pages = int(state.range(0));
    double peakMb = 0, keptMb = 0, firstPageMs = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORBIS_BENCH_PREVIEW_PAGES"), QString::number(pages));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the preview child failed");
            return;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 4 && f[0] == "preview") {
                peakMb = f[1].toDouble() / 1024.0;
                keptMb = f[2].toDouble() / 1024.0;
                firstPageMs = f[3].toDouble();
            }
        }
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peakMb;
    state.counters["kept_MB"] = keptMb;
    state.counters["first_page_ms"] = firstPageMs;
}
BENCHMARK(BM_PreviewPeakMemory)->Arg(10)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int childPages = qEnvironmentVariableIntValue("ORBIS_BENCH_PREVIEW_PAGES");
    if (childPages <= 0) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(dir.path()));
    SystemConfig::init(dir.path() + "/param_config.xml");
    MiscUtils::initRockTypeList();
    g_db = new DataBaseOperation;
    g_qsi = dir.path() + "/ZK1.qsi";
    if (!ReportTestEnv::writeSurvey(g_qsi, *g_db, dir.path() + "/p.db", kWidth, kRows, 20, 1000,
                                    [](int c, int r) { return ReportTestEnv::rockPixel(c, r, kWidth - 6); }))
        return 1;
    SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
    SystemConfig::setRecStartDepth(10.0);
    SystemConfig::setRecSectionLen(0.5);
    SystemConfig::setRecImageRows(1);
    SystemConfig::setRecImageCols(1);
    SystemConfig::setBlRecRockGapInfo(false);
    SystemConfig::setBlRecFisher(false);
    const int rc = previewChild(childPages);
    delete g_db;
    return rc;
}
