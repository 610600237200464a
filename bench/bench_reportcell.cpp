// One report cell at 300 dpi (a 2 m section of 2,000 rows of 1286 words, database depths, depth pieces,
// scale, ruler, bar and caption) against a plain page of the same bytes in the same run: fread of the rows,
// one RGB565 QImage of them and one scaled drawImage into a cell-sized image.
// Run: build/bench/bench_reportcell

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/fontsubstitutions.h"
#include "bench/interleavedruns.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "report/wordoperation.h"
#include "support/datafilefixture.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kRows = 2400;     // 10.0 .. 12.4 m
constexpr int kEncoderStep = 2; // 0.5 mm pulses: 1 mm a row
constexpr int kSectionRows = 2000;
QString g_path;
DataBaseOperation *g_db = nullptr;
QSize g_cellSize;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QSharedPointer<FileHeader> record()
{
    QSharedPointer<FileHeader> h(new FileHeader());
    h->headerExt.nHoleDiameter = 76;
    h->lynxHeader.section_step = 0.05f;
    for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
        h->headerExt.fSegDepth[i] = h->headerExt.fSegDiameter[i] = -100.0f;
    return h;
}

// A renderer with the export layout of a 300 dpi page.
void prepare(WordOperation &op)
{
    op.setShareData(record());
    op.setDataBaseOperation(g_db);
    op.setExportFileName(g_path, g_path + ".docx", false);
    op.initPageMetrics(300);
    QImage page(2480, 3508, QImage::Format_RGB888);
    QPainter painter(&page);
    op.calcExportLayout(&painter);
}

void BM_ReportCell(benchmark::State &state)
{
    WordOperation op;
    prepare(op);
    for (auto _ : state) {
        if (!op.buildCellImage(0, 0, 10.0f, 2.0f))
            state.SkipWithError("buildCellImage failed");
        benchmark::DoNotOptimize(op.m_cellImage->constBits());
    }
}
// Short repetitions of both in a shuffled order (see main), compared by their medians.
BENCHMARK(BM_ReportCell)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_PlainCell(benchmark::State &state)
{
    const QByteArray path = g_path.toLocal8Bit();
    const int pixels = kWidth - 6;
    std::vector<char> buffer(kWidth * 2);
    const QSize cellSize = g_cellSize;
    for (auto _ : state) {
        FILE *file = std::fopen(path.constData(), "rb");
        std::fseek(file, 512, SEEK_SET);
        QImage rows(pixels, kSectionRows, QImage::Format_RGB16);
        for (int i = 0; i < kSectionRows; ++i) {
            if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
                state.SkipWithError("short read");
            std::memcpy(rows.scanLine(i), buffer.data(), size_t(pixels) * 2);
        }
        std::fclose(file);
        QImage cell(cellSize, QImage::Format_RGB16);
        QPainter p(&cell);
        p.drawImage(QRect(400, 120, 400, cellSize.height() - 200), rows);
        p.end();
        benchmark::DoNotOptimize(cell.constBits());
    }
}
BENCHMARK(BM_PlainCell)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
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
    if (!DataFileFixture::fillPixelTable(*g_db, header, kRows, kEncoderStep)) {
        std::fprintf(stderr, "cannot fill the pixel table\n");
        return 1;
    }

    {
        WordOperation op;
        prepare(op);
        g_cellSize = op.getCellRect(0, 0).size();
    }

    std::vector<char *> args = interleavedRunArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_db;
    return 0;
}
