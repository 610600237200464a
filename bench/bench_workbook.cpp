// The workbook layer against the plain libraries in the same run:
// - writeTest (1,000 x 100 numbers through the model, saved) against libxlsxwriter writing the same values;
// - reading a 100,000-cell sheet against one QXmlStreamReader pass over the same unzipped XML that only
//   counts elements.
// Run: build/bench/bench_workbook

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <unzip.h>
#include <xlsxwriter.h>

#include "print/excelengine.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "print/workbookwriter.h"

namespace
{

// These three are filled in main() before any benchmark runs and only read afterwards.
QString g_dir;
QString g_readFile;
QByteArray g_sheetXml;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void BM_ModelWriteTest(benchmark::State &state)
{
    for (auto _ : state) {
        ExcelEngine e;
        if (!e.writeTest(g_dir + "/model.xlsx"))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_ModelWriteTest)->Unit(benchmark::kMillisecond);

void BM_PlainLibxlsxwriter(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(g_dir + "/plain.xlsx");
    for (auto _ : state) {
        lxw_workbook *wb = workbook_new(path.constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        // libxlsxwriter counts rows from 0, so i + 1 leaves the first row empty. Values are i * j,
        // up to 999 * 99 = 98,901.
        for (int i = 0; i < 1000; ++i)
            for (int j = 0; j < 100; ++j)
                worksheet_write_number(ws, lxw_row_t(i + 1), lxw_col_t(j), double(i * j), nullptr);
        // workbook_close() writes the file and also frees the workbook, so the saving is timed
        // here and no separate clean-up follows.
        if (workbook_close(wb) != LXW_NO_ERROR)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_PlainLibxlsxwriter)->Unit(benchmark::kMillisecond);

void BM_ReadSheet(benchmark::State &state)
{
    for (auto _ : state) {
        WorkbookSheet sheet;
        // 1,000 rows of 100 cells; the count makes an incomplete read show up as an error instead
        // of a fast time.
        if (!WorkbookReader::readFirstSheet(g_readFile, &sheet) || sheet.cellCount() != 100000)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(sheet.cellCount());
    }
}
BENCHMARK(BM_ReadSheet)->Unit(benchmark::kMillisecond);

void BM_PlainXmlCount(benchmark::State &state)
{
    for (auto _ : state) {
        // Parses from memory, so neither file access nor unzipping falls into this timing.
        QXmlStreamReader xml(g_sheetXml);
        qint64 elements = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        }
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(BM_PlainXmlCount)->Unit(benchmark::kMillisecond);

// A 1,000 x 100 sheet: numbers, with every tenth column a text, so shared strings are read too.
bool prepareReadFile()
{
    WorkbookModel model;
    WorkbookSheet &s = model.sheet(0);
    // Row 3, column 7 holds 3 * 0.5 + 7 = 8.5. The texts contain row and column, so all 10,000
    // differ and none can share an entry in the string table.
    for (int r = 1; r <= 1000; ++r)
        for (int c = 1; c <= 100; ++c)
            s.setCell(r, c, c % 10 == 0 ? QVariant(QStringLiteral("孔%1-%2").arg(r).arg(c)) : QVariant(r * 0.5 + c));
    g_readFile = g_dir + "/read.xlsx";
    if (!WorkbookWriter::write(model, g_readFile))
        return false;
    unzFile zf = unzOpen64(QFile::encodeName(g_readFile).constData());
    // The order matters: locating makes the sheet the current entry, and opening then acts on that
    // entry.
    if (!zf || unzLocateFile(zf, "xl/worksheets/sheet1.xml", 0) != UNZ_OK || unzOpenCurrentFile(zf) != UNZ_OK)
        return false;
    char buffer[65536];
    int n = 0;
    // The return value is the number of bytes unzipped, 0 at the end of the entry, so just that
    // part of the buffer is appended.
    while ((n = unzReadCurrentFile(zf, buffer, sizeof buffer)) > 0)
        g_sheetXml.append(buffer, n);
    unzCloseCurrentFile(zf);
    unzClose(zf);
    return !g_sheetXml.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    // Deletes the folder with all workbooks when main() returns, so it has to outlive the
    // benchmarks.
    QTemporaryDir dir;
    g_dir = dir.path();
    // Runs ahead of the benchmarks, so building and unzipping the sheet is not timed.
    if (!prepareReadFile())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
