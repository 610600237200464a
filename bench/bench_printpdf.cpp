// Printing 10 image pages (one 0.5 m cell each) to PDF through drawPrintPreview, against drawing the same ten
// cell images, built beforehand, onto a PDF printer without scales and marks, in the same run.
// Run: build/bench/bench_printpdf

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/printerpreviewdialog.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"

namespace
{

// Times the printing of ten image pages to PDF against drawing ready-made pictures of the same
// cells. The entry point writes a survey, stores its mark, sets the print settings and then builds
// the ten cell pictures and their rectangle, all left in globals for the benchmarks. The print
// goes through the dialog and builds its cells as it runs, while the plain case only draws, so the
// difference is the cost of everything but placing pictures in a PDF.
QString g_dir;
QString g_qsi;
DataBaseOperation *g_db = nullptr;
QList<QImage> g_cells;
QRect g_cellRect;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The hole's one mark; stored in the project, where the print reads it.
QSharedPointer<RockDescInfo> fracture()
{
    auto m = QSharedPointer<RockDescInfo>::create();
    // Depths and rows have to agree: at 2 mm a row from 10 m, row 500 lies at 11.0 m and row 550
    // at 11.1 m.
    m->desc_type = 2, m->start_depth = 11.0, m->stop_depth = 11.1, m->start_pixel = 500, m->stop_pixel = 550;
    m->coord_pos = QStringLiteral("(10, 500); (600, 550); "), m->rock_desc = QStringLiteral("裂隙");
    return m;
}

// Gives a dialog its inputs. The timed print and the renderer that prepares the plain cells both
// use it, so that they work from the same data.
void feed(PrinterPreviewDialog &d)
{
    auto header = ReportTestEnv::header(76);
    header->lynxHeader.section_step = 0.05f;
    d.setShareData(header);
    d.setDataBaseOperation(g_db);
    d.setDepthRange(10.0, 16.0);
    d.setRockDescList({fracture()});
    d.setExportFileName(g_qsi, QString(), false);
}

// Puts the print's end box (naming the PDF) away as soon as it shows, so that no wait for a user is timed.
class EndBoxCloser : public QObject
{
public:
    // A filter on the application object sees the events of every widget, so the box is found
    // without a pointer to it. The application has to exist by then.
    EndBoxCloser() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The accept is queued, so it runs from the event loop after the box has finished showing,
        // not in the middle of its show event. Returning false lets every event go on to its
        // receiver.
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        return false;
    }
};

void BM_PrintTenPages(benchmark::State &state)
{
    PrinterPreviewDialog d;
    feed(d);
    // Has to live through the whole loop, or the print would wait at its end box.
    EndBoxCloser closer;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(g_dir + "/pages.pdf");
        d.drawPrintPreview(&printer);
    }
}
BENCHMARK(BM_PrintTenPages)->Unit(benchmark::kMillisecond);

void BM_PlainCellImagesToPdf(benchmark::State &state)
{
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true);
        // The same resolution as the layout in main, since g_cellRect is in its device pixels.
        printer.setResolution(150);
        printer.setOutputFileName(g_dir + "/plain.pdf");
        // Declared after the printer and so destroyed first, which finishes the PDF within the
        // timed iteration.
        QPainter painter(&printer);
        for (int k = 0; k < g_cells.size(); ++k) {
            // The printer starts on a first page by itself; a call for k = 0 would leave it blank.
            if (k > 0)
                printer.newPage();
            painter.drawImage(g_cellRect, g_cells[k]);
        }
    }
}
BENCHMARK(BM_PlainCellImagesToPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    QTemporaryDir dir;
    g_dir = dir.path();
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(g_dir));
    SystemConfig::init(g_dir + "/param_config.xml");
    MiscUtils::initRockTypeList();
    g_db = new DataBaseOperation;
    g_qsi = g_dir + "/ZK1.qsi";
    if (!ReportTestEnv::writeSurvey(g_qsi, *g_db, g_dir + "/p.db", 1286, 3000, 4, 1000,
                                    [](int c, int r) { return ReportTestEnv::rockPixel(c, r, 1280); }) ||
        !ReportTestEnv::storeMarks(*g_db, {fracture()}))
        return 1;
    SystemConfig::setRecTitleText(QString());
    SystemConfig::setRecStartDepth(10.0);
    // 10 to 15 m in 0.5 m sections, one cell a page, makes ten pages. The loop that builds the
    // plain cells counts on this.
    SystemConfig::setRecStopDepth(15.0);
    SystemConfig::setRecSectionLen(0.5);
    SystemConfig::setRecImageRows(1);
    SystemConfig::setRecImageCols(1);
    SystemConfig::setBlRecRockGapInfo(false);
    SystemConfig::setBlRecFisher(false);

    // The same ten cells, built once by a renderer laid out as the print lays it out.
    {
        PrinterPreviewDialog d;
        feed(d);
        WordOperation *r = d.printRenderer();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true);
        printer.setResolution(150);
        printer.setOutputFileName(g_dir + "/layout.pdf");
        QPainter painter(&printer);
        int rows = 1, cols = 1;
        // The metrics, page size and layout are set in this order before the cell rectangle is
        // read and the cells are built.
        r->initPageMetrics(150);
        r->setPageSize(painter.window().width(), painter.window().height());
        r->calcPrintLayout(&painter, rows, cols);
        g_cellRect = r->getCellRect(0, 0);
        for (int k = 0; k < 10; ++k) {
            // For k = 3 this builds the cell from 11.5 to 12.0 m.
            if (!r->buildCellImage(0, 0, float(10.0 + 0.5 * k), 0.5f))
                return 1;
            // A deep copy, so the stored cell does not depend on what the renderer does with its
            // own picture in the next call.
            g_cells << r->cellImage()->copy();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete g_db;
    return 0;
}
