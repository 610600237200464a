// Size of the Word report per printed page against the page images of the same run: a synthetic 10 m survey
// with darker bands and fracture traces on a heavily grained wall (/0) or on smooth rock with a camera's noise
// (/1), 1 m sections, the default grid, the fracture analysis page, 20 marks a section. Counters: docx_bytes_per_page
// (the .docx over its pictures) and png_bytes_per_page (the 300 dpi PNG page images of the "PNG" folder, the resolution
// the report prints at); the aim is a report within 2× of its page images. Run: build/bench/bench_reportsize

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

#include "app/fontsubstitutions.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "support/datafilefixture.h"
#include "support/probefilewriter.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 5000;     // 10 m from 10 m
QString g_dir, g_path[2];
DataBaseOperation *g_db = nullptr; // both surveys in one project

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

quint16 rgb565(int r, int g, int b)
{
    return quint16(((qBound(0, r, 255) >> 3) << 11) | ((qBound(0, g, 255) >> 2) << 5) | (qBound(0, b, 255) >> 3));
}

// A wall: bands a few centimetres thick, sinusoidal fractures, shading, and grain of ±11 levels per pixel
// (grain 0) or the ±2 of a camera's noise over smooth rock (grain 1).
quint16 wallPixel(int column, int row, int kind)
{
    const int pixels = kWidth - 6;
    const double a = 2 * 3.14159265358979 * column / pixels;
    const unsigned hash = unsigned(column * 73856093u) ^ unsigned(row * 19349663u);
    const int grain = kind == 0 ? int(hash % 23) - 11 : int(hash % 5) - 2;
    const int shade = int(20 * std::sin(row / 37.0) + 12 * std::sin(column / 53.0));
    int r = 150 + grain + shade, g = 128 + grain + shade, b = 100 + grain + shade;
    if ((row / 180) % 3 == 1)
        r -= 35, g -= 30, b -= 25;
    for (int k = 0; k < 3; ++k) {
        const double centre = 300 + 1500 * k;
        if (std::abs(row % 5000 - (centre + 60 * std::sin(a + k))) < 4)
            r = 40, g = 32, b = 28;
    }
    return rgb565(r, g, b);
}

void BM_WordReport(benchmark::State &state)
{
    const int kind = int(state.range(0));
    SystemConfig::setRecStartDepth(10.0);
    SystemConfig::setRecStopDepth(20.0);
    SystemConfig::setRecSectionLen(1.0);
    SystemConfig::setBlRecCylinder3D(false);
    SystemConfig::setBlRecRockGapInfo(true);
    SystemConfig::setBlRecFisher(false);
    QSharedPointer<FileHeader> h(new FileHeader());
    h->headerExt.nHoleDiameter = 76;
    h->lynxHeader.section_step = 0.05f;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
        h->headerExt.fSegDepth[i] = h->headerExt.fSegDiameter[i] = -100.0f;
    QList<QSharedPointer<RockDescInfo>> marks;
    for (int s = 0; s < 10; ++s)
        for (int m = 0; m < 20; ++m) {
            auto r = QSharedPointer<RockDescInfo>::create();
            const int row = s * 500 + 10 + m * 24;
            r->desc_type = 2;
            r->start_pixel = row;
            r->stop_pixel = row + 20;
            r->start_depth = 10 + row * 0.002;
            r->stop_depth = 10 + (row + 20) * 0.002;
            r->h_angle = 120;
            r->p_angle = 35;
            r->coord_pos = QStringLiteral("(100, %1); (740, %2); ").arg(row).arg(row + 20);
            r->rock_desc = QStringLiteral("DR:120°∠35°");
            marks << r;
        }
    const QString output = g_dir + "/out/ZK.docx";
    QDir().mkpath(g_dir + "/out");
    double docxPerPage = 0, pngPerPage = 0, printPerPage = 0;
    for (auto _ : state) {
        WordOperation op;
        op.setShareData(h);
        g_db->setCurrentHoleFile(g_path[kind]);
        op.setDataBaseOperation(g_db);
        op.setRockDescList(marks);
        op.setExportFileName(g_path[kind], output, true);
        int last = -1;
        QObject::connect(&op, &WordOperation::progressPrompt, [&last](int v) { last = v; });
        op.createNewWordDoWorker();
        if (last != 1) {
            state.SkipWithError("the report failed");
            break;
        }
        const QStringList pictures = op.imageFileList();
        qint64 png = 0, printPng = 0;
        for (const QString &file : pictures) {
            png += QFileInfo(file).size();
            // The same page as the program prints it: A4 at 150 dpi.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImage(file).scaled(1240, 1754, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "png");
            printPng += bytes.size();
        }
        const int pages = qMax(1, int(pictures.size()));
        docxPerPage = double(QFileInfo(output).size()) / pages;
        pngPerPage = double(png) / pages;
        printPerPage = double(printPng) / pages;
    }
    state.counters["docx_bytes_per_page"] = docxPerPage;
    state.counters["png300_bytes_per_page"] = pngPerPage;
    state.counters["png150_bytes_per_page"] = printPerPage;
    state.counters["ratio_to_png150"] = printPerPage > 0 ? docxPerPage / printPerPage : 0;
}
BENCHMARK(BM_WordReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsSet("ORBIS_BENCH_KEEP"))
        dir.setAutoRemove(false);
    g_dir = dir.path();
    qputenv("ORBIS_VIEWER_DATA_ROOT", dir.path().toUtf8());
    SystemConfig::init(dir.filePath("param_config.xml"));
    FontSubstitutions::install();
    MiscUtils::initRockTypeList();
    const LYNXheader header = DataFileFixture::header(kWidth, 1000);
    g_db = new DataBaseOperation;
    if (!g_db->openDataBase(dir.filePath("b.db")))
        return 1;
    for (int kind = 0; kind < 2; ++kind) {
        g_path[kind] = dir.filePath(QStringLiteral("bench%1.qsi").arg(kind));
        QVector<QsiRow> rows;
        rows.reserve(kRows);
        for (int n = 0; n < kRows; ++n) {
            QsiRow row;
            row.pixels.resize(kWidth - 6);
            for (int k = 0; k < kWidth - 6; ++k)
                row.pixels[k] = wallPixel(k, n, kind);
            row.tail.encoder = n * kEncoderStep;
            rows.append(row);
        }
        if (!ProbeFileWriter::writeQsi(g_path[kind], header, rows)) {
            std::fprintf(stderr, "cannot write the survey\n");
            return 1;
        }
        g_db->setCurrentHoleFile(g_path[kind]);
        if (!DataFileFixture::fillPixelTable(*g_db, header, kRows, kEncoderStep))
            return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_db;
    return 0;
}
