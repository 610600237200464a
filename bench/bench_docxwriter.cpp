// Saving a Word report of 20 page images and four appendix tables through WordEngineNew, against minizip writing
// the same PNG bytes (stored) and the same document.xml (deflated) in the same run.
// Run: build/bench/bench_docxwriter

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <zip.h>

#include "report/docxwriter.h"
#include "report/wordenginenew.h"

namespace
{

// Compares producing a whole report through WordEngineNew with writing an equivalent set of zip
// entries directly through minizip. main draws one page image, saves it and lists its path 20
// times, and both benchmarks read these two globals, so they must be filled before the run starts.
// The first benchmark times building and saving the document together; the second builds it once
// beforehand and times only the zip writing.
QString g_dir;
QStringList g_pages;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Lays out a title, one page per image with the picture inside a one-cell table, then four tables
// of 60 x 6 cells. Each round moves to the end of the document first, so that the page break
// follows the table added before it. Table, row and column numbers start at 1, and n is the number
// that addTableAtSelection returned.
void build(WordEngineNew &w)
{
    w.setPageMargins(1, 20, 20, 20, 20);
    w.insertText(QStringLiteral("检测报告"));
    w.typeParagraph();
    for (const QString &page : g_pages) {
        w.moveToEnd();
        w.insertPageBreak();
        const int n = w.addTableAtSelection(1, 1);
        w.setTablePreferredWidth(n, w.millimetersToPoints(170));
        w.insertCellPicture(n, 1, 1, page);
    }
    for (int t = 0; t < 4; ++t) {
        w.moveToEnd();
        w.insertPageBreak();
        w.insertText(QStringLiteral("附表%1").arg(t + 1));
        w.typeParagraph();
        const int n = w.addTableAtSelection(60, 6);
        for (int r = 1; r <= 60; ++r)
            for (int c = 1; c <= 6; ++c)
                w.setCellText(n, r, c, QStringLiteral("%1.%2").arg(r).arg(c));
        // Joins rows 2 to 60 of the first column and leaves row 1 as it is.
        w.mergeCells(n, 2, 1, 60, 1);
    }
}

void BM_SaveReport(benchmark::State &state)
{
    for (auto _ : state) {
        WordEngineNew w;
        w.setFileName(g_dir + "/report.docx");
        w.createNewWord(false);
        build(w);
        if (!w.close(true))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveReport)->Unit(benchmark::kMillisecond);

void BM_PlainMinizip(benchmark::State &state)
{
    WordEngineNew w;
    w.setFileName(g_dir + "/x.docx");
    w.createNewWord(false);
    build(w);
    // Taken from a document made by the same build function, so both benchmarks write the same
    // body markup.
    const QByteArray xml = DocxWriter::documentXml(w.document());
    QFile page(g_pages.first());
    page.open(QIODevice::ReadOnly);
    // Read once and written for each entry, which works because the entries of g_pages all name
    // the same file.
    const QByteArray png = page.readAll();
    const QByteArray path = QFile::encodeName(g_dir + "/plain.zip");
    for (auto _ : state) {
        zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zf, "word/document.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zf, xml.constData(), unsigned(xml.size()));
        zipCloseFileInZip(zf);
        for (int i = 0; i < g_pages.size(); ++i) {
            const QByteArray name = QStringLiteral("word/media/image%1.png").arg(i + 1).toUtf8();
            // Method 0 stores the bytes as they are: PNG data is already compressed, and deflating
            // it again would cost time for almost no gain.
            zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
            zipWriteInFileInZip(zf, png.constData(), unsigned(png.size()));
            zipCloseFileInZip(zf);
        }
        zipClose(zf, nullptr);
    }
}
BENCHMARK(BM_PlainMinizip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    // Lives until main returns, so the page image and the output files stay available for the
    // whole run.
    QTemporaryDir dir;
    g_dir = dir.path();
    // One page image of the export's size with some texture, so that PNG holds real bytes.
    QImage image(2480, 3508, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x)
            line[x] = uchar((x * 7 + y * 13 + (x * y) % 31) & 0xFF);
    }
    image.save(g_dir + "/page.png");
    for (int i = 0; i < 20; ++i)
        g_pages << g_dir + "/page.png";

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
