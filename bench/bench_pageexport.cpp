// The page image export of a synthetic 20 m file (2 m sections, one cell per page, 20 marks per section) per page,
// against a plain page made in the same run: a raw fread of the section's rows, one RGB565 image, one scaled
// drawImage into a white 2480 × 3508 RGB888 page and QImage::save as PNG.
// Run: build/bench/bench_pageexport

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/fontsubstitutions.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "support/datafilefixture.h"

namespace
{

// Times the export of a survey as page images against a bare drawing of as many pages from the
// same file. The entry point writes the survey and its database into a temporary directory and
// leaves the path and the database handle in globals, which have to be set before the benchmarks
// run. One benchmark goes through WordOperation with a list of marks and the database, the other
// reads the rows straight from the file. Both count ten items an iteration, so their rates compare
// page for page.
constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 10000;    // 20 m from 10 m
constexpr int kPages = 10;
QString g_dir, g_path;
DataBaseOperation *g_db = nullptr;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_ExportPerPage(benchmark::State &state)
{
    // 10 to 30 m takes in the whole survey: 20 m at 2 m a page gives the kPages pages counted
    // below.
    SystemConfig::setRecStartDepth(10.0);
    SystemConfig::setRecStopDepth(30.0);
    SystemConfig::setBlRecCylinder3D(false);
    SystemConfig::setBlRecRockGapInfo(false);
    SystemConfig::setBlRecFisher(false);
    QSharedPointer<FileHeader> h(new FileHeader());
    h->headerExt.nHoleDiameter = 76;
    h->lynxHeader.section_step = 0.05f;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
        h->headerExt.fSegDepth[i] = h->headerExt.fSegDiameter[i] = -100.0f;
    // The marks are built ahead of the timed loop, so their making is not measured.
    QList<QSharedPointer<RockDescInfo>> marks;
    for (int s = 0; s < kPages; ++s)
        for (int m = 0; m < 20; ++m) {
            auto r = QSharedPointer<RockDescInfo>::create();
            // The last mark of a section starts at 20 + 19 * 45 = 875 and stops at 905, so none
            // runs into the next 1000 rows. Mark 2 of section 3 covers rows 3110 to 3140.
            const int row = s * 1000 + 20 + m * 45;
            r->desc_type = 2;
            r->start_pixel = row;
            r->stop_pixel = row + 30;
            r->coord_pos = QStringLiteral("(100, %1); (900, %2); ").arg(row).arg(row + 30);
            r->rock_desc = QStringLiteral("DR:120°∠35°");
            marks << r;
        }
    for (auto _ : state) {
        // A new object each time, so that nothing kept in it by one iteration shortens the next.
        WordOperation op;
        op.setShareData(h);
        op.setDataBaseOperation(g_db);
        op.setRockDescList(marks);
        op.setExportFileName(g_path, g_dir + "/out/ZK.docx", false);
        if (!op.exportToImage(false))
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_ExportPerPage)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlainPage(benchmark::State &state)
{
    const QByteArray path = g_path.toLocal8Bit();
    // A row holds 1286 two-byte words, of which the picture takes the first 1280.
    const int pixels = kWidth - 6;
    std::vector<char> buffer(kWidth * 2);
    for (auto _ : state) {
        for (int p = 0; p < kPages; ++p) {
            FILE *file = std::fopen(path.constData(), "rb");
            // Page 3, for example, starts at byte 512 + 3 * 1000 * 2572 = 7716512.
            std::fseek(file, 512 + long(p) * 1000 * kWidth * 2, SEEK_SET);
            QImage rows(pixels, 1000, QImage::Format_RGB16);
            for (int i = 0; i < 1000; ++i) {
                // The six words past the picture are read too, so that the next read starts at a
                // row's first word.
                if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
                    state.SkipWithError("short read");
                std::memcpy(rows.scanLine(i), buffer.data(), size_t(pixels) * 2);
            }
            std::fclose(file);
            QImage page(2480, 3508, QImage::Format_RGB888);
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.drawImage(QRect(400, 200, 400, 3200), rows);
            painter.end();
            page.save(g_dir + QStringLiteral("/plain_%1.png").arg(p));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PlainPage)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // The memory use the program sets at its start.
    MiscUtils::reuseLargePictureMemory();
    // Has to come before QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    // Its destructor removes the directory and its contents, so it has to outlive the runs.
    QTemporaryDir dir;
    g_dir = dir.path();
    qputenv("ORBIS_VIEWER_DATA_ROOT", dir.path().toUtf8());
    SystemConfig::init(dir.filePath("param_config.xml"));
    FontSubstitutions::install();
    g_path = dir.filePath("bench.qsi");
    const LYNXheader header = DataFileFixture::header(kWidth, 1000);
    g_db = new DataBaseOperation;
    if (!DataFileFixture::writeQsi(g_path, header, kRows, kEncoderStep) || !g_db->openDataBase(dir.filePath("b.db"))) {
        std::fprintf(stderr, "cannot write the survey\n");
        return 1;
    }
    g_db->setCurrentHoleFile(g_path);
    if (!DataFileFixture::fillPixelTable(*g_db, header, kRows, kEncoderStep))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleted while the directory that holds b.db still exists.
    delete g_db;
    return 0;
}
