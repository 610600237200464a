// The whole-hole Word report and the page-image export of a synthetic 100 m survey (1 mm rows, 1 m sections, one
// cell a page, 170 marks, a gamma log, the cylinder, fracture-analysis, gamma and joint-density pages), each against
// a plain baseline made in the same run: the same number of pictures of the same sizes and formats (the page images
// as PNG, the report's pictures as JPEG or PNG as the report stored them), held decoded beforehand, encoded with the
// same encoders and settings spread over every core (QtConcurrent on the global pool) and stored in a zip in order.
// The baseline costs only the encoding and the zip: the report's own drawing, data reads and bookkeeping are what
// the ratio shows above 1. Counters: longest_stall_ms, the longest time without a progress value (the writing of
// the .docx included); pictures, the pictures encoded; process_cpu_s, the CPU time of every thread together.
// scripts/bench.sh aims: both at most 1.5× their baseline.
// Run: build/bench/bench_wholereport (ORBIS_BENCH_METRES=<m> for another length).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cmath>
#include <cstdio>

#include <sys/resource.h>
#include <zip.h>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "report/docxwriter.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kEncoderStep = 2; // 1 mm a row
constexpr double kStart = 10.0;
constexpr int kMarks = 170;
int g_metres = 100;
QString g_dir, g_qsi;
DataBaseOperation *g_db = nullptr;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

double stopDepth()
{
    return kStart + g_metres;
}

void useReportSettings()
{
    ReportTestEnv::usePages(kStart, stopDepth(), 1.0, true);
    SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
    SystemConfig::setBlRecCylinder3D(true);
    SystemConfig::setBlRecFisher(true);
}

QList<QSharedPointer<RockDescInfo>> marks()
{
    QList<QSharedPointer<RockDescInfo>> list;
    const int rows = g_metres * 1000;
    for (int m = 0; m < kMarks * g_metres / 100; ++m) {
        auto r = QSharedPointer<RockDescInfo>::create();
        const int row = 20 + int(qint64(m) * (rows - 100) / qMax(1, kMarks * g_metres / 100));
        r->desc_type = 2;
        r->start_pixel = row;
        r->stop_pixel = row + 40;
        r->start_depth = kStart + row * 0.001;
        r->stop_depth = kStart + (row + 40) * 0.001;
        r->h_angle = (m * 37) % 360;
        r->p_angle = 10 + (m * 13) % 75;
        r->coord_pos = QStringLiteral("(100, %1); (740, %2); ").arg(row).arg(row + 40);
        r->rock_desc = QStringLiteral("DR:%1°∠%2°").arg(r->h_angle).arg(r->p_angle);
        list << r;
    }
    return list;
}

void prepare(WordOperation &op, const QString &output, bool forWord)
{
    useReportSettings();
    auto header = ReportTestEnv::header(76);
    header->lynxHeader.section_step = 0.05f;
    op.setShareData(header);
    op.setDataBaseOperation(g_db);
    op.setDepthRange(kStart, stopDepth());
    op.setRockDescList(marks());
    op.setGrData(ReportTestEnv::gammaLog(kStart, g_metres, 0.01));
    op.setGrValueRange(30, 90);
    op.setTempValueRange(20, 22);
    op.setExportFileName(g_qsi, output, forWord);
}

// Runs a task of the operation and times the longest wait between two progress values; whether it ended with 1.
bool runTask(WordOperation &op, bool word, double *longestStallMs)
{
    int last = -1;
    QElapsedTimer clock;
    clock.start();
    qint64 previous = 0, longest = 0;
    static const bool trace = qEnvironmentVariableIsSet("ORBIS_BENCH_TRACE");
    const auto c = QObject::connect(&op, &WordOperation::progressPrompt, [&](int v) {
        if (trace)
            std::fprintf(stderr, "%8lld ms  %d\n", static_cast<long long>(clock.elapsed()), v);
        last = v;
        longest = qMax(longest, clock.elapsed() - previous);
        previous = clock.elapsed();
    });
    if (word)
        op.createNewWordDoWorker();
    else
        op.createImageDoWorker();
    QObject::disconnect(c);
    *longestStallMs = double(longest);
    return last == 1;
}

// CPU seconds the whole process (or, with thread, the calling thread) has used so far, user and system.
double processCpuSeconds(bool thread = false)
{
    rusage usage = {};
    getrusage(thread ? RUSAGE_THREAD : RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Pages the process has faulted in so far (each a fresh page of memory the system had to clear and map).
double minorFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// --- the baseline: what the same pictures cost to encode and store ---

struct Picture {
    int source = 0; // index into the decoded pictures
    QByteArray format;
    int quality = -1;
    QString name;
};

struct PictureSet {
    QVector<QImage> images; // a few decoded examples of each kind and size
    QVector<Picture> pictures;
};
PictureSet g_pageSet, g_reportSet;

// The page images of the export: as many of the same sizes, encoded as PNG with the export's writer. Each kind
// (image page, cylinder page, analysis page) keeps two decoded examples that the baseline encodes in turn.
PictureSet pageSet(const QStringList &files)
{
    PictureSet set;
    QMap<QString, QVector<int>> examples;
    for (const QString &file : files) {
        // "<base>_<n>_<depth>.png", "<base>_<n>_<depth>_3D.png" or "<base>_<n>_<analysis page>.png".
        const QString base = QFileInfo(file).completeBaseName();
        QString kind = base.section(QLatin1Char('_'), 2);
        const bool wall = base.endsWith(QLatin1String("_3D")) || !kind.at(0).isLetter();
        if (wall)
            kind = base.endsWith(QLatin1String("_3D")) ? QStringLiteral("cylinder") : QStringLiteral("page");
        QVector<int> &have = examples[kind];
        if (have.size() < 2) {
            set.images << QImage(file).convertToFormat(QImage::Format_RGB32);
            have << set.images.size() - 1;
        }
        Picture p;
        p.source = have.at(set.pictures.size() % have.size());
        p.format = "png";
        p.quality = WordOperation::pageImageQuality(wall);
        p.name = QFileInfo(file).fileName();
        set.pictures << p;
    }
    return set;
}

// The report's pictures: each entry of the package's media, in its own format at its own size.
PictureSet reportSet(const QString &docx, const QString &folder)
{
    PictureSet set;
    const QStringList media = ReportTestEnv::extractMedia(docx, folder);
    QMap<QString, QVector<int>> examples;
    for (const QString &file : media) {
        QImageReader reader(file);
        const QByteArray format = reader.format();
        const QSize size = reader.size();
        const QString kind =
            QStringLiteral("%1/%2x%3").arg(QString::fromLatin1(format)).arg(size.width()).arg(size.height());
        QVector<int> &have = examples[kind];
        if (have.size() < 2) {
            QImage image = QImage(file);
            set.images << image.convertToFormat(format == "jpeg" ? QImage::Format_RGB888 : QImage::Format_RGB32);
            have << set.images.size() - 1;
        }
        Picture p;
        p.source = have.at(set.pictures.size() % have.size());
        p.format = format;
        p.quality = format == "jpeg" ? DocxWriter::jpegQuality() : DocxWriter::pngQuality();
        p.name = QStringLiteral("word/media/") + QFileInfo(file).fileName();
        set.pictures << p;
    }
    return set;
}

QByteArray encode(const QImage &image, const QByteArray &format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// Encodes the sets on every core, a bounded window ahead of the writer, and stores them in one zip in order.
bool plainEncodeAndStore(const QVector<const PictureSet *> &sets, const QString &path)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const PictureSet *set : sets) {
        const int window = QThreadPool::globalInstance()->maxThreadCount() * 2;
        QVector<QFuture<QByteArray>> running;
        int next = 0;
        auto start = [&]() {
            const Picture p = set->pictures.at(next++);
            const QImage image = set->images.at(p.source);
            running << QtConcurrent::run([image, p]() { return encode(image, p.format, p.quality); });
        };
        for (int done = 0; done < set->pictures.size(); ++done) {
            while (next < set->pictures.size() && running.size() < window)
                start();
            const QByteArray bytes = running.takeFirst().result();
            zip_fileinfo info = {};
            const QByteArray name = set->pictures.at(done).name.toUtf8();
            ok = ok && !bytes.isEmpty() &&
                 zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) ==
                     ZIP_OK &&
                 zipWriteInFileInZip(zf, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
                 zipCloseFileInZip(zf) == ZIP_OK;
        }
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

void BM_WordReport(benchmark::State &state)
{
    double stall = 0;
    const double cpuBefore = processCpuSeconds();
    const double faultsBefore = minorFaults();
    const double drawingBefore = processCpuSeconds(true);
    for (auto _ : state) {
        WordOperation op;
        prepare(op, g_dir + "/out/ZK.docx", true);
        if (!runTask(op, true, &stall)) {
            state.SkipWithError("the report failed");
            return;
        }
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
    state.counters["page_faults"] = minorFaults() - faultsBefore;
    // The task's own thread: what one thread does while the workers encode (the drawing, the reads, the document).
    state.counters["task_thread_cpu_s"] = processCpuSeconds(true) - drawingBefore;
    state.counters["pictures"] = g_pageSet.pictures.size() + g_reportSet.pictures.size();
}
BENCHMARK(BM_WordReport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PlainReportPictures(benchmark::State &state)
{
    const double cpuBefore = processCpuSeconds();
    const double faultsBefore = minorFaults();
    for (auto _ : state)
        if (!plainEncodeAndStore({&g_pageSet, &g_reportSet}, g_dir + "/plain_report.zip"))
            state.SkipWithError("the plain zip failed");
    state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
    state.counters["page_faults"] = minorFaults() - faultsBefore;
    state.counters["pictures"] = g_pageSet.pictures.size() + g_reportSet.pictures.size();
}
BENCHMARK(BM_PlainReportPictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PageImageExport(benchmark::State &state)
{
    double stall = 0;
    const double cpuBefore = processCpuSeconds();
    const double faultsBefore = minorFaults();
    const double drawingBefore = processCpuSeconds(true);
    for (auto _ : state) {
        WordOperation op;
        prepare(op, g_dir + "/pages/ZK.docx", false);
        if (!runTask(op, false, &stall)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
    state.counters["page_faults"] = minorFaults() - faultsBefore;
    state.counters["task_thread_cpu_s"] = processCpuSeconds(true) - drawingBefore;
    state.counters["pictures"] = g_pageSet.pictures.size();
}
BENCHMARK(BM_PageImageExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PlainPageImages(benchmark::State &state)
{
    const double cpuBefore = processCpuSeconds();
    const double faultsBefore = minorFaults();
    for (auto _ : state)
        if (!plainEncodeAndStore({&g_pageSet}, g_dir + "/plain_pages.zip"))
            state.SkipWithError("the plain zip failed");
    state.counters["process_cpu_s"] = processCpuSeconds() - cpuBefore;
    state.counters["page_faults"] = minorFaults() - faultsBefore;
    state.counters["pictures"] = g_pageSet.pictures.size();
}
BENCHMARK(BM_PlainPageImages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The memory use the program sets at its start.
    MiscUtils::reuseLargePictureMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ORBIS_BENCH_TRACE"))
        qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsSet("ORBIS_BENCH_METRES"))
        g_metres = qMax(2, qEnvironmentVariableIntValue("ORBIS_BENCH_METRES"));
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("ORBIS_BENCH_KEEP"))
        dir.setAutoRemove(false);
    g_dir = dir.path();
    ReportTestEnv::useDataRoot(dir.path());
    MiscUtils::initRockTypeList();
    QDir().mkpath(g_dir + "/out");
    QDir().mkpath(g_dir + "/pages");
    g_db = new DataBaseOperation;
    g_qsi = dir.filePath("ZK1.qsi");
    if (!ReportTestEnv::writeSurvey(g_qsi, *g_db, dir.filePath("p.db"), kWidth, g_metres * 1000, kEncoderStep,
                                    int(kStart * 100),
                                    [](int c, int r) { return ReportTestEnv::rockPixel(c, r, kWidth - 6); })) {
        std::fprintf(stderr, "cannot write the survey\n");
        return 1;
    }
    // The depth indexes a survey gets when it is added to a project or opened.
    if (!g_db->ensureDepthIndexes(DataBaseOperation::TablePixel)) {
        std::fprintf(stderr, "cannot index the survey\n");
        return 1;
    }
    // One report ahead of the timing gives the pictures the baseline encodes: their number, sizes and formats.
    {
        WordOperation op;
        prepare(op, g_dir + "/first/ZK.docx", true);
        QDir().mkpath(g_dir + "/first");
        double stall = 0;
        if (!runTask(op, true, &stall)) {
            std::fprintf(stderr, "the first report failed\n");
            return 1;
        }
        g_pageSet = pageSet(op.imageFileList());
        g_reportSet = reportSet(g_dir + "/first/ZK.docx", g_dir + "/first/media");
        std::fprintf(stderr, "%d page images, %d report pictures\n", int(g_pageSet.pictures.size()),
                     int(g_reportSet.pictures.size()));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_db;
    return 0;
}
