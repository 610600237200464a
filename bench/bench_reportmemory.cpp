// Memory that stays after the report work: a 20 m survey of 1 mm rows with 20 attitude marks a metre and its gamma
// log, in a fresh process. One run is what a user does at the end of a survey: the Word report of the whole hole (on
// the report worker's thread), the print of the same pages to PDF and the print preview paged through to its end,
// each handed the whole gamma log as the main window does and the views' gamma window back afterwards. Reports,
// before the first run, after one and after two, once every output has ended and its worker is idle: the resident
// memory (resident_MB of BM_ReportResident/0, /1 and /2) and the part of it that is the process's own, without the
// pages of mapped files such as the fonts (anonymous_MB). BM_ReportResident/1 also reports what the first run added
// to the process's own memory and kept (kept_bytes) and what it added at its peak (peak_added_bytes).
// scripts/bench.sh aims: the first run keeps at most a quarter of what it took at its peak (the work gives back what
// it held; the allocator and Qt's first-use caches may keep a little), and a second run adds at most 5 % to the
// resident memory.
// BM_ReportPeak/<metres>/<kind>: the peak resident memory (peak_MB) of the Word report (kind 0) or the page images
// (kind 1) of a hole of that length, each in a child process of its own, as the long holes were surveyed:
// rows of 3206 words 2 mm apart, 1 m sections, 1.7 marks a metre, the whole gamma log of both channels a sample a
// millimetre. A long report holds no more at once than a short one: its pictures go to their files as they are made,
// and the pages of the whole hole (the gamma curves of every sample) are drawn in pieces. added_MB is the part of the
// peak the output added to what the process held as it started. scripts/bench.sh aims: 100 m and 400 m within 1.5x of
// 10 m.
// BM_PlainPagesPeak: the plain baseline of what an output's pictures need at least: as many distinct pages (A4 at
// 300 dpi, 32-bit) as the report's workers encode at once, and the one being drawn, each encoded as PNG on a core of
// its own, in a child process (peak_MB, added_MB). scripts/bench.sh aim: the 10 m Word report adds at most 1.75x what
// it adds: the pages in flight are what encoding on every core costs, the report's own copies and drawing the rest.
// Run: build/bench/bench_reportmemory (ORBIS_BENCH_REPORT_PEAK=<metres> ORBIS_BENCH_REPORT_KIND=0 runs one child
// and prints its peak and start in kB).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImageWriter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <cmath>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/printerpreviewdialog.h"
#include "print/printpreviewwindow.h"
#include "report/picturejobs.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/dialoganswerer.h"
#include "support/peakmemory.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kRows = 20000; // 1 mm rows: 10 .. 30 m
constexpr double kStart = 10.0, kStop = 30.0;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Attitude marks from kStart over `metres`, perMetre a metre.
QList<QSharedPointer<RockDescInfo>> marks(int metres = int(kStop - kStart), double perMetre = 20)
{
    QList<QSharedPointer<RockDescInfo>> list;
    const int count = int(metres * perMetre);
    for (int m = 0; m < count; ++m) {
        auto r = QSharedPointer<RockDescInfo>::create();
        const int row = 20 + int(m * 1000 / perMetre);
        r->desc_type = 2;
        r->start_pixel = row;
        r->stop_pixel = row + 30;
        r->start_depth = kStart + row * 0.001;
        r->stop_depth = kStart + (row + 30) * 0.001;
        r->h_angle = 120;
        r->p_angle = 35;
        r->coord_pos = QStringLiteral("(100, %1); (740, %2); ").arg(row).arg(row + 30);
        r->rock_desc = QStringLiteral("DR:120°∠35°");
        list << r;
    }
    return list;
}

// A gamma sample every millimetre of the hole, as the main window hands the whole log over for a report.
QList<QSharedPointer<GrDataInfo>> gammaLog(int metres = int(kStop - kStart))
{
    return ReportTestEnv::gammaLog(kStart, metres, 0.001);
}

// The whole gamma log of a hole as a probe with the azimuthal second channel records it: the counts of both channels
// scatter from one millimetre to the next around the slow wave, and so does the temperature's last digit.
QList<QSharedPointer<GrDataInfo>> scatteredGammaLog(int metres)
{
    QList<QSharedPointer<GrDataInfo>> log = ReportTestEnv::gammaLog(kStart, metres, 0.001);
    quint32 state = 12345;
    for (const QSharedPointer<GrDataInfo> &s : qAsConst(log)) {
        state = state * 1664525u + 1013904223u;
        s->gr_data += int(state >> 24) % 41 - 20;
        s->gr_data_2 = s->gr_data * 0.8 + int(state >> 16) % 31 - 15;
        s->temp_data += (int(state >> 8) % 11 - 5) * 0.01;
    }
    return log;
}

// The survey's record, project and the ranges the views hand over, as the main window sets up the service.
void setUpService(PrinterPreviewDialog &d, DataBaseOperation &db, int metres)
{
    auto header = ReportTestEnv::header(76);
    header->lynxHeader.section_step = 0.05f;
    d.setShareData(header);
    d.setDataBaseOperation(&db);
    d.setDepthRange(kStart, kStart + metres);
    d.setGrValueRange(30, 90);
    d.setTempValueRange(20, 22);
}

// Waits until the report worker has run everything posted to it so far.
void drainWorker(PrinterPreviewDialog &d)
{
    QMetaObject::invokeMethod(
        d.wordOperation(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

bool oneRun(PrinterPreviewDialog &d, const QString &dir, const QString &qsi,
            const QList<QSharedPointer<GrDataInfo>> &window)
{
    // The Word report, on the worker's thread, to its end.
    d.setGrData(gammaLog());
    d.setExportFileName(qsi, dir + QStringLiteral("/out/ZK.docx"), true);
    int last = -1;
    QEventLoop loop;
    const QMetaObject::Connection c = QObject::connect(&d, &PrinterPreviewDialog::progressPrompt, &loop, [&](int v) {
        last = v;
        if (v == 0 || v == 1)
            loop.quit();
    });
    d.startCreateNewWord();
    loop.exec();
    QObject::disconnect(c);
    if (last != 1)
        return false;
    drainWorker(d);
    d.setGrData(window);

    // The print of the same pages to a PDF file.
    d.setGrData(gammaLog());
    d.setExportFileName(qsi, QString(), true);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir + QStringLiteral("/out/ZK.pdf"));
        // The box naming the PDF at the end is put away.
        DialogAnswerer end({QStringLiteral("OK")});
        d.drawPrintPreview(&printer);
    }
    d.setGrData(window);
    if (!QFile::exists(dir + QStringLiteral("/out/ZK.pdf")))
        return false;

    // The preview, paged through to its end.
    d.setGrData(gammaLog());
    QTimer::singleShot(0, [&d]() {
        PrintPreviewWindow *preview = d.previewWindow();
        if (!preview)
            return;
        for (int page = 0; page < preview->pageCount(); ++page) {
            preview->showPage(page);
            preview->drawPendingPages();
            QCoreApplication::processEvents();
        }
        preview->reject();
    });
    d.showPrintPreview();
    d.setGrData(window);
    QCoreApplication::processEvents();
    return true;
}

int reportChild()
{
    QTemporaryDir dir;
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(dir.path()));
    ReportTestEnv::useDataRoot(dir.path());
    MiscUtils::initRockTypeList();
    QDir().mkpath(dir.path() + QStringLiteral("/out"));
    DataBaseOperation db;
    const QString qsi = dir.path() + QStringLiteral("/ZK1.qsi");
    if (!ReportTestEnv::writeSurvey(qsi, db, dir.path() + QStringLiteral("/p.db"), kWidth, kRows, 2, int(kStart * 100),
                                    [](int c, int r) { return ReportTestEnv::rockPixel(c, r, kWidth - 6); }) ||
        !ReportTestEnv::storeMarks(db, marks()))
        return 1;
    SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
    SystemConfig::setRecStartDepth(kStart);
    SystemConfig::setRecStopDepth(kStop);
    SystemConfig::setRecSectionLen(1.0);
    SystemConfig::setRecImageRows(1);
    SystemConfig::setRecImageCols(1);
    SystemConfig::setBlRecCylinder3D(false);
    SystemConfig::setBlRecRockGapInfo(true);
    SystemConfig::setBlRecFisher(true);

    PrinterPreviewDialog d;
    setUpService(d, db, int(kStop - kStart));
    d.setRockDescList(marks());
    // The gamma window the views show; the whole log goes to the service only for an output.
    QList<QSharedPointer<GrDataInfo>> window = gammaLog().mid(0, 2001);
    d.setGrData(window);
    // What the program holds before the first report: the memory the survey's writing left for reuse is given
    // back first, so that "before" is what the program keeps, not what the set-up left lying about.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    qint64 resident[3] = {}, own[3] = {};
    resident[0] = procStatusKb("VmRSS:");
    own[0] = procStatusKb("RssAnon:");
    // The peak is counted again from here.
    resetPeakMemory();
    qint64 peak = 0;
    for (int run = 1; run <= 2; ++run) {
        if (!oneRun(d, dir.path(), qsi, window))
            return 1 + run;
        if (run == 1)
            peak = procStatusKb("VmHWM:");
        resident[run] = procStatusKb("VmRSS:");
        own[run] = procStatusKb("RssAnon:");
    }
    std::printf("memory %lld %lld %lld %lld %lld %lld %lld\n", static_cast<long long>(resident[0]),
                static_cast<long long>(resident[1]), static_cast<long long>(resident[2]),
                static_cast<long long>(own[0]), static_cast<long long>(own[1]), static_cast<long long>(own[2]),
                static_cast<long long>(peak));
    std::fflush(stdout);
    return 0;
}

// The Word report (pageImages false) or the page images alone of a survey of `metres`, on the report worker's thread:
// prints the peak resident memory (kB) from the output's start, once the survey is written and its memory given back.
int reportPeakChild(int metres, bool pageImages)
{
    constexpr int kLongWidth = 3206; // words a row, as the long holes' probe records them
    constexpr int kLongStep = 4;     // 0.5 mm pulses: 2 mm a row
    QTemporaryDir dir;
    ReportTestEnv::useDataRoot(dir.path());
    MiscUtils::initRockTypeList();
    QDir().mkpath(dir.path() + QStringLiteral("/out"));
    DataBaseOperation db;
    const QString qsi = dir.path() + QStringLiteral("/ZK1.qsi");
    if (!ReportTestEnv::writeSurvey(qsi, db, dir.path() + QStringLiteral("/p.db"), kLongWidth, metres * 500, kLongStep,
                                    int(kStart * 100),
                                    [](int c, int r) { return ReportTestEnv::rockPixel(c, r, kLongWidth - 6); }) ||
        !ReportTestEnv::storeMarks(db, marks(metres, 1.7)))
        return 1;
    ReportTestEnv::usePages(kStart, kStart + metres, 1.0, true);
    SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
    SystemConfig::setBlRecCylinder3D(true);
    SystemConfig::setBlRecFisher(true);
    MiscUtils::setAzimuthGrData(true);
    PrinterPreviewDialog d;
    setUpService(d, db, metres);
    d.setRockDescList(marks(metres, 1.7));
    d.setGrData(scatteredGammaLog(metres));
    d.setExportFileName(qsi, dir.path() + QStringLiteral("/out/ZK.docx"), true);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const qint64 startKb = procStatusKb("VmRSS:");
    resetPeakMemory();
    int last = -1;
    QEventLoop loop;
    QObject::connect(&d, &PrinterPreviewDialog::progressPrompt, &loop, [&](int v) {
        last = v;
        if (v == 0 || v == 1)
            loop.quit();
    });
    if (pageImages)
        d.startCreateImage();
    else
        d.startCreateNewWord();
    // The output has taken its own copy of the log: the service gets the views' window back, as the main window
    // hands it back.
    d.setGrData(scatteredGammaLog(2).mid(0, 2001));
    loop.exec();
    if (last != 1)
        return 2;
    drainWorker(d);
    std::printf("peak %lld\nstart %lld\n", static_cast<long long>(procStatusKb("VmHWM:")),
                static_cast<long long>(startKb));
    std::fflush(stdout);
    return 0;
}

// The plain baseline's child: window + 1 pages of the report's size, window of them encoded as PNG at once (the wall
// pages' setting), as the report's workers encode theirs; prints its peak and start (kB) as reportPeakChild does.
int plainPagesChild()
{
    const int window = PictureJobs(0).window();
    const QSize a4(2480, 3508);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    const qint64 startKb = procStatusKb("VmRSS:");
    resetPeakMemory();
    QVector<QImage> pages;
    for (int k = 0; k <= window; ++k) {
        QImage page(a4, QImage::Format_RGB32);
        // A wall's worth of texture, so that the encoder has work like a page's.
        for (int y = 0; y < page.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(page.scanLine(y));
            for (int x = 0; x < page.width(); ++x) {
                const int v = (x * 7 + y * 13 + k * 31 + ((x * y) >> 5)) & 0xff;
                line[x] = qRgb(v, (v + 40) & 0xff, (v + 80) & 0xff);
            }
        }
        pages << page;
    }
    QVector<int> sizes(window);
    QtConcurrent::blockingMap(sizes, [&pages, &sizes](int &size) {
        const int k = int(&size - sizes.data());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(WordOperation::pageImageQuality(true));
        writer.write(pages.at(k));
        size = bytes.size();
    });
    std::printf("peak %lld\nstart %lld\n", static_cast<long long>(procStatusKb("VmHWM:")),
                static_cast<long long>(startKb));
    std::fflush(stdout);
    return sizes.contains(0) ? 1 : 0;
}

// Runs the child of kind (ORBIS_BENCH_REPORT_KIND; -1 the plain baseline) for metres and reads its peak and start (kB).
bool peakOfChild(int metres, int kind, qint64 *peakKb, qint64 *startKb)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORBIS_BENCH_REPORT_PEAK"), QString::number(metres));
    env.insert(QStringLiteral("ORBIS_BENCH_REPORT_KIND"), QString::number(kind));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peak "))
            *peakKb = line.mid(5).toLongLong();
        else if (line.startsWith("start "))
            *startKb = line.mid(6).toLongLong();
    }
    return *peakKb > 0;
}

void BM_PlainPagesPeak(benchmark::State &state)
{
    qint64 peakKb = 0, startKb = 0;
    for (auto _ : state) {
        if (!peakOfChild(2, -1, &peakKb, &startKb)) {
            state.SkipWithError("the plain child failed");
            return;
        }
    }
    state.counters["peak_MB"] = peakKb / 1024.0;
    state.counters["added_MB"] = (peakKb - startKb) / 1024.0;
}
BENCHMARK(BM_PlainPagesPeak)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak resident memory (peak_MB) of the output range(1) (0 the Word report, 1 the page images) of a survey of
// range(0) metres, in a child process.
void BM_ReportPeak(benchmark::State &state)
{
    const int metres = int(state.range(0));
    qint64 peakKb = 0, startKb = 0;
    for (auto _ : state) {
        if (!peakOfChild(metres, int(state.range(1)), &peakKb, &startKb)) {
            state.SkipWithError("the report child failed");
            return;
        }
    }
    state.counters["peak_MB"] = peakKb / 1024.0;
    // What the output added to what the process held as it started (the survey's inputs, the program, its fonts).
    state.counters["added_MB"] = (peakKb - startKb) / 1024.0;
}
BENCHMARK(BM_ReportPeak)
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({400, 0})
    ->Args({10, 1})
    ->Args({400, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The figures of one child run (kB), shared by the three entries: resident and own memory before, after one run and
// after two, and the peak of the first run.
bool g_measured = false;
qint64 g_kb[7] = {};

void BM_ReportResident(benchmark::State &state)
{
    const int runs = int(state.range(0));
    for (auto _ : state) {
        if (g_measured)
            continue;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORBIS_BENCH_REPORT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the report child failed");
            return;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 8 && f[0] == "memory") {
                for (int i = 0; i < 7; ++i)
                    g_kb[i] = f[i + 1].toLongLong();
                g_measured = true;
            }
        }
        if (!g_measured) {
            state.SkipWithError("the report child said nothing");
            return;
        }
    }
    state.counters["runs"] = runs;
    state.counters["resident_MB"] = g_kb[runs] / 1024.0;
    state.counters["anonymous_MB"] = g_kb[3 + runs] / 1024.0;
    if (runs == 1) {
        state.counters["kept_bytes"] = double(g_kb[4] - g_kb[3]) * 1024;
        state.counters["peak_added_bytes"] = double(g_kb[6] - g_kb[0]) * 1024;
    }
}
BENCHMARK(BM_ReportResident)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The memory use the program sets at its start.
    MiscUtils::reuseLargePictureMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ORBIS_BENCH_REPORT_PEAK")) {
        qInstallMessageHandler(quietMessages);
        if (qEnvironmentVariableIntValue("ORBIS_BENCH_REPORT_KIND") < 0)
            return plainPagesChild();
        return reportPeakChild(qMax(2, qEnvironmentVariableIntValue("ORBIS_BENCH_REPORT_PEAK")),
                               qEnvironmentVariableIntValue("ORBIS_BENCH_REPORT_KIND") == 1);
    }
    if (!qEnvironmentVariableIsSet("ORBIS_BENCH_REPORT_CHILD")) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    qInstallMessageHandler(quietMessages);
    return reportChild();
}
