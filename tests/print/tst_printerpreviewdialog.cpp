// The report workers on their threads, the forwarders, tasks working on their inputs as posted, and printing
// to PDF checked with poppler.

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/exceloperation.h"
#include "print/printerpreviewdialog.h"
#include "print/printpreviewwindow.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr int kWidth = 646;
constexpr int kRows = 3000; // 2 mm a row: 10 .. 16 m

// The Excel posts are the workbook tasks' business; the test reaches the helper directly.
class Preview : public PrinterPreviewDialog
{
public:
    using PrinterPreviewDialog::postExcelTask;
};

QSharedPointer<RockDescInfo> mark(double depth, const QString &desc)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = 2;
    m->start_depth = depth;
    m->stop_depth = depth + 0.1;
    m->start_pixel = int((depth - 10) * 500);
    m->stop_pixel = m->start_pixel + 50;
    m->coord_pos = QStringLiteral("(10, %1); (600, %2); ").arg(m->start_pixel).arg(m->stop_pixel);
    m->h_angle = 135;
    m->p_angle = 40;
    m->rock_desc = desc;
    return m;
}

// How many tasks have ended (sent 0 or 1).
int ended(const QSignalSpy &spy)
{
    int n = 0;
    for (const auto &args : spy)
        n += args.at(0).toInt() <= 1;
    return n;
}

// Runs f on the object's thread and waits for it.
template <typename F> void onThreadOf(QObject *object, F f)
{
    QMetaObject::invokeMethod(object, f, Qt::BlockingQueuedConnection);
}

// Runs f on the worker's thread inside its next task, at the task's first progress value: the inputs as the task
// works on them (the worker drops its copies once the task has ended).
template <typename F> void duringNextTask(WordOperation *worker, F f)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        worker, &WordOperation::progressPrompt, worker,
        [connection, f](int) {
            QObject::disconnect(*connection);
            f();
        },
        Qt::DirectConnection);
}

// What a worker holds once its task has ended: none of the inputs handed over, nothing a page was drawn from.
bool holdsNothing(const WordOperation *w)
{
    return w->m_rockDescInfoList.isEmpty() && w->m_customRockDescInfoList.isEmpty() && w->m_trackDataList.isEmpty() &&
           w->m_grTempDataList.isEmpty() && w->m_grRockDescList.isEmpty() && !w->m_pFileHeader &&
           w->imageLines().isEmpty() && !w->cellImage() && w->m_pieceImages.isEmpty();
}

struct PdfFacts {
    int pages = 0;
    QString pageSize;
    QList<int> imagePages; // page of every image
    QList<int> ppi;        // x-ppi of every image
};

PdfFacts pdfFacts(const QString &pdf)
{
    PdfFacts facts;
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(60000);
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            facts.pages = line.mid(6).trimmed().toInt();
        else if (line.startsWith("Page size:"))
            facts.pageSize = QString::fromUtf8(line.mid(10).trimmed());
    }
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    images.waitForFinished(60000);
    const QList<QByteArray> lines = images.readAllStandardOutput().split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() > 13 && f[2] == "image") {
            facts.imagePages << f[0].toInt();
            facts.ppi << f[12].toInt();
        }
    }
    return facts;
}

} // namespace

class TestPrinterPreviewDialog : public QObject
{
    Q_OBJECT

    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    void feed(PrinterPreviewDialog &d)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        d.setShareData(header);
        d.setDataBaseOperation(m_db);
        d.setDepthRange(10.0, 16.0);
        d.setRockDescList({mark(10.2, "裂隙A"), mark(11.4, "裂隙B")});
        d.setExportFileName(m_qsi, QString(), false);
    }

    static bool havePoppler()
    {
        return !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
               !QStandardPaths::findExecutable("pdfimages").isEmpty();
    }

private slots:
    void initTestCase()
    {
        MiscUtils::initRockTypeList();
        QVERIFY(m_env.reset());
        m_db = new DataBaseOperation;
        m_qsi = m_env.path("ZK7.qsi");
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), kWidth, kRows, 4, 1000,
                                           [](int c, int r) { return ReportTestEnv::rockPixel(c, r, kWidth - 6); }));
        // The marks feed hands over are the hole's stored ones, as the window's are: outputs read them there.
        QVERIFY(ReportTestEnv::storeMarks(*m_db, {mark(10.2, "裂隙A"), mark(11.4, "裂隙B")}));
    }
    void init() { QVERIFY(m_env.reset()); }
    void cleanupTestCase() { delete m_db; }

    void workersLiveOnTheirThreads()
    {
        PrinterPreviewDialog d;
        QVERIFY(d.wordThread()->isRunning());
        QVERIFY(d.excelThread()->isRunning());
        QVERIFY(d.wordThread() != d.excelThread());
        QCOMPARE(d.wordOperation()->thread(), d.wordThread());
        QCOMPARE(d.excelOperation()->thread(), d.excelThread());
        QCOMPARE(d.printRenderer()->thread(), QThread::currentThread());
        QVERIFY(!d.wordOperation()->parent() && !d.excelOperation()->parent());
    }

    // Tasks posted one after another run in order; their progress reaches the GUI thread in the order sent,
    // each task's values together.
    void tasksRunInOrder()
    {
        Preview d;
        feed(d);
        d.setExportFileName(m_qsi, m_env.path("out/ZK7.docx"), false);
        QSignalSpy spy(&d, &PrinterPreviewDialog::progressPrompt);
        d.startCreateGapImage();
        d.startExportGrData(); // no gamma file named: 90, then 0
        d.startCreateGapImage();
        QTRY_COMPARE_WITH_TIMEOUT(ended(spy), 3, 120000);
        QList<int> values;
        for (const auto &args : spy)
            values << args.at(0).toInt();
        QCOMPARE(values, (QList<int>{20, 100, 1, 90, 0, 20, 100, 1}));
        QVERIFY(QFile::exists(m_env.path("out/PNG/ZK7_0_rock_desc.png")));
    }

    // Every forwarder reaches the worker(s) it names, as copies handed over at the next post.
    void forwardersReachTheirWorkers()
    {
        Preview d;
        feed(d);
        QList<QSharedPointer<TrackPointInfo>> stations{QSharedPointer<TrackPointInfo>::create()};
        stations[0]->fDepth = 12.5f;
        d.setTrackDataList(stations);
        d.setRockDescTempList({QSharedPointer<RockDescTempInfo>::create()});
        QList<QSharedPointer<GrDataInfo>> gamma{QSharedPointer<GrDataInfo>::create()};
        d.setGrData(gamma);
        d.setGrValueRange(5, 50);
        d.setTempValueRange(1, 9);
        d.setGrExportFileNames(m_env.path("g1.txt"), "g2.txt");
        d.setCustomRockDescList({mark(12.0, "custom")});
        d.setExportFileName(m_qsi, m_env.path("x/report.docx"), true);
        QCOMPARE(d.getRockDescList()->size(), 2);
        QVERIFY(d.isCustomRockMode());
        QCOMPARE(d.getDataBaseOperation(), m_db);

        QSignalSpy spy(&d, &PrinterPreviewDialog::progressPrompt);
        WordOperation *w = d.wordOperation();
        bool seen = false;
        duringNextTask(w, [&] {
            seen = true;
            QCOMPARE(w->m_rockDescInfoList.size(), 2);
            QCOMPARE(w->m_rockDescInfoList[1]->rock_desc, QStringLiteral("裂隙B"));
            QVERIFY(w->m_rockDescInfoList[1] != d.getRockDescList()->at(1)); // a copy, not the record
            QCOMPARE(w->m_customRockDescInfoList.size(), 1);
            QVERIFY(w->isCustomRockMode());
            QCOMPARE(w->m_grTempDataList.size(), 1);
            QCOMPARE(w->m_grValueMax, 50.0);
            QCOMPARE(w->m_tempValueMin, 1.0);
            QCOMPARE(w->m_strGrExportFile2, QStringLiteral("g2.txt"));
            QCOMPARE(w->m_pFileHeader->headerExt.nHoleDiameter, 76);
            QVERIFY(w->m_pFileHeader != d.getShareData());
            // The hole's rows through a connection of the worker's own, to the project and hole of the post.
            DataBaseOperation *own = w->getDataBaseOperation();
            QVERIFY(own && own != m_db);
            QCOMPARE(own->getDataBaseFilePath(), m_db->getDataBaseFilePath());
            QCOMPARE(own->getCurrentHoleFile(), m_db->getCurrentHoleFile());
            QCOMPARE(w->m_strDataFileName, m_qsi);
            QCOMPARE(w->m_strExportFileName, m_env.path("x/report.docx"));
            QCOMPARE(w->getFileName(), m_env.path("x/report.docx"));
            double a = 0, b = 0;
            w->getDepthRange(a, b);
            QCOMPARE(b, 16.0);
        });
        d.startExportGrData();
        d.postExcelTask({"孔号", "孔深(m)"}, "1createRockDescExcelDoWorker()");
        WAIT_COMPARE(ended(spy), 2);
        QVERIFY(seen);
        // Its copies went when the task ended.
        onThreadOf(w, [&] {
            QVERIFY(holdsNothing(w));
            QVERIFY(!w->getDataBaseOperation());
        });
        ExcelOperation *e = d.excelOperation();
        onThreadOf(e, [&] {
            QCOMPARE(e->trackDataList().size(), 1);
            QCOMPARE(e->trackDataList()[0]->fDepth, 12.5f);
            QVERIFY(e->trackDataList()[0] != stations[0]);
            QCOMPARE(e->rockDescList().size(), 2);
            QCOMPARE(e->rockDescTempList().size(), 1);
            QCOMPARE(e->shareData()->headerExt.nHoleDiameter, 76);
            QCOMPARE(e->headerList(), (QStringList{"孔号", "孔深(m)"}));
            QCOMPARE(e->getFileName(), m_env.path("x/report.docx"));
        });

        // clearExportData reaches both; the next post hands the empty lists over.
        d.clearExportData();
        QCOMPARE(d.getRockDescList()->size(), 0);
        seen = false;
        duringNextTask(w, [&] {
            seen = true;
            QVERIFY(w->m_rockDescInfoList.isEmpty() && w->m_customRockDescInfoList.isEmpty());
            QCOMPARE(w->m_grTempDataList.size(), 1);
        });
        d.startExportGrData();
        d.postExcelTask({}, "1createRockDescExcelDoWorker()");
        WAIT_COMPARE(ended(spy), 4);
        QVERIFY(seen);
        onThreadOf(e, [&] {
            QVERIFY(e->rockDescList().isEmpty() && e->trackDataList().isEmpty());
            QCOMPARE(e->rockDescTempList().size(), 1);
        });
    }

    // A mark stored (and a setting changed) while a task is on its way does not change that task; the next
    // post hands the change over.
    void taskWorksOnInputsAsPosted()
    {
        Preview d;
        feed(d);
        SystemConfig::setRecTitleText(QStringLiteral("第一次"));
        QList<QSharedPointer<RockDescInfo>> marks{mark(10.5, "before")};
        d.setRockDescList(marks);
        QSignalSpy spy(&d, &PrinterPreviewDialog::progressPrompt);
        WordOperation *w = d.wordOperation();
        // The task checks what it works on; the main window changes its data meanwhile.
        QSemaphore changed;
        bool seen = false;
        duringNextTask(w, [&] {
            changed.acquire();
            seen = true;
            QCOMPARE(w->m_rockDescInfoList.size(), 1);
            QCOMPARE(w->m_rockDescInfoList[0]->rock_desc, QStringLiteral("before"));
            QCOMPARE(w->m_rockDescInfoList[0]->start_depth, 10.5);
            QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("第一次"));
        });
        d.startExportGrData();
        // The main window edits its record and stores a new mark right after the post.
        marks[0]->rock_desc = QStringLiteral("after");
        marks[0]->start_depth = 12.0;
        marks << mark(11.0, "new");
        d.setRockDescList(marks);
        SystemConfig::setRecTitleText(QStringLiteral("第二次"));
        changed.release();
        WAIT_COMPARE(ended(spy), 1);
        QVERIFY(seen);
        QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("第二次"));
        seen = false;
        duringNextTask(w, [&] {
            seen = true;
            QCOMPARE(w->m_rockDescInfoList.size(), 2);
            QCOMPARE(w->m_rockDescInfoList[0]->rock_desc, QStringLiteral("after"));
            QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("第二次"));
        });
        d.startExportGrData();
        WAIT_COMPARE(ended(spy), 2);
        QVERIFY(seen);

        // A workbook task likewise keeps the settings as they were at its post.
        SystemConfig::setRecTitleText(QStringLiteral("第三次"));
        d.postExcelTask({}, "1createRockDescExcelDoWorker()");
        SystemConfig::setRecTitleText(QStringLiteral("第四次"));
        WAIT_COMPARE(ended(spy), 3);
        ExcelOperation *e = d.excelOperation();
        onThreadOf(e, [&] { QCOMPARE(SystemConfig::getRecTitleText(), QStringLiteral("第三次")); });
    }

    // A task that draws the hole's marks takes them, and the gamma marks, from the project at its post: another
    // program may have stored some since the window handed its lists over. The custom marks and custom-mark mode
    // stay as handed; the fracture-analysis image of custom marks and the gamma text read nothing.
    void tasksTakeTheMarksFromTheProject_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<int>("gammaMarks");
        const QStringList stored{"裂隙A", "他人的裂隙", "裂隙B"};
        const QStringList handed{"裂隙A", "裂隙B"};
        QTest::newRow("Word report") << "1createNewWordDoWorker()" << false << stored << 1;
        QTest::newRow("Word report, custom marks") << "1createNewWordDoWorker()" << true << stored << 1;
        QTest::newRow("page images") << "1createImageDoWorker()" << false << stored << 1;
        QTest::newRow("fracture analysis") << "1createGapImageDoWorker()" << false << stored << 1;
        QTest::newRow("fracture analysis, custom marks") << "1createGapImageDoWorker()" << true << handed << 0;
        QTest::newRow("gamma text") << "1exportGrDataDoWorker()" << false << handed << 0;
    }
    void tasksTakeTheMarksFromTheProject()
    {
        QFETCH(QString, task);
        QFETCH(bool, custom);
        QFETCH(QStringList, marks);
        QFETCH(int, gammaMarks);
        const QString copy = m_env.path("shared.db");
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_env.path("p.db"), copy));
        DataBaseOperation window(QStringLiteral("window_of_this_program"));
        QVERIFY(window.openDataBase(copy));
        window.setCurrentHoleFile(m_qsi);
        QVERIFY(window.createDataTable(DataBaseOperation::TableGrRock));
        PrinterPreviewDialog d;
        feed(d);
        d.setDataBaseOperation(&window);
        if (custom)
            d.setCustomRockDescList({mark(12.0, "custom")});
        // The other program stores a fracture and a gamma layer after the lists were handed over.
        {
            DataBaseOperation other(QStringLiteral("other_program"));
            QVERIFY(other.openDataBase(copy));
            other.setCurrentHoleFile(m_qsi);
            other.openDataTable(DataBaseOperation::TableRock, true);
            other.openDataTable(DataBaseOperation::TableGrRock, true);
            QVERIFY(other.insertRockDescInfoRow(*mark(10.8, "他人的裂隙")));
            GrRockDescInfo layer;
            layer.rock_desc = QStringLiteral("泥岩");
            QVERIFY(other.insertGrRockDescInfoRow(layer));
            other.releaseTableModels();
        }
        d.setExportFileName(m_qsi, m_env.path("taken/ZK7.docx"), true);
        d.setGrExportFileNames(m_env.path("taken/ZK7.txt"), QString());
        QVERIFY(QDir().mkpath(m_env.path("taken")));
        QSignalSpy spy(&d, &PrinterPreviewDialog::progressPrompt);
        WordOperation *w = d.wordOperation();
        bool seen = false;
        duringNextTask(w, [&] {
            seen = true;
            QStringList texts;
            for (const auto &m : qAsConst(w->m_rockDescInfoList))
                texts << m->rock_desc;
            QCOMPARE(texts, marks);
            QCOMPARE(w->m_grRockDescList.size(), gammaMarks);
            QCOMPARE(w->isCustomRockMode(), custom);
            QCOMPARE(w->m_customRockDescInfoList.size(), custom ? 1 : 0);
            w->requestCancel();
        });
        if (task == "1createNewWordDoWorker()")
            d.startCreateNewWord();
        else if (task == "1createImageDoWorker()")
            d.startCreateImage();
        else if (task == "1createGapImageDoWorker()")
            d.startCreateGapImage();
        else
            d.startExportGrData();
        WAIT_COMPARE(ended(spy), 1);
        QVERIFY(seen);
        // The renderer keeps what the window handed over; the next output reads again.
        QCOMPARE(d.getRockDescList()->size(), 2);
        window.releaseTableModels();
    }

    void imagePageCount_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("section");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastColumns");
        QTest::newRow("6 sections, 3 a page") << 10.0 << 16.0 << 1.0 << 1 << 3 << 2 << 0;
        QTest::newRow("5 sections, 2 a page") << 10.0 << 15.0 << 1.0 << 1 << 2 << 3 << 1;
        QTest::newRow("part of a section counts") << 10.0 << 15.2 << 1.0 << 1 << 2 << 3 << 0;
        QTest::newRow("decimal depths") << 10.1 << 10.4 << 0.1 << 1 << 1 << 3 << 0;
        QTest::newRow("two rows, one left") << 0.0 << 7.0 << 1.0 << 2 << 3 << 2 << 1;
        QTest::newRow("two rows, four left") << 0.0 << 10.0 << 1.0 << 2 << 3 << 2 << 3;
        QTest::newRow("101 pages") << 0.0 << 101.0 << 1.0 << 1 << 1 << 101 << 0;
        QTest::newRow("241 pages, part of a section left") << 0.0 << 120.25 << 0.5 << 1 << 1 << 241 << 0;
        QTest::newRow("200 m in 2 columns, one left") << 0.0 << 201.0 << 1.0 << 1 << 2 << 101 << 1;
        QTest::newRow("equal depths") << -100.0 << -100.0 << 2.0 << 1 << 1 << 0 << 0;
        QTest::newRow("reversed range") << 12.0 << 10.0 << 1.0 << 1 << 1 << 0 << 0;
        QTest::newRow("section under 1 mm") << 0.0 << 10.0 << 0.0004 << 1 << 1 << 0 << 0;
        QTest::newRow("no rows") << 0.0 << 10.0 << 1.0 << 0 << 1 << 0 << 0;
        QTest::newRow("negative columns") << 0.0 << 10.0 << 1.0 << 1 << -2 << 0 << 0;
        QTest::newRow("nan stop") << 0.0 << qQNaN() << 1.0 << 1 << 1 << 0 << 0;
        QTest::newRow("huge range") << 0.0 << 1e300 << 1.0 << 1 << 1 << 0 << 0;
    }
    void imagePageCount()
    {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, section);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, pages);
        QFETCH(int, lastColumns);
        int last = -1;
        QCOMPARE(PrinterPreviewDialog::imagePageCount(start, stop, section, rows, cols, &last), pages);
        QCOMPARE(last, lastColumns);
    }

    // Printing to PDF: pages in order with no blank first page, A4, cell images at about 150 ppi, the last
    // partial page with only its sections.
    void printsToPdf_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("section");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("cols");
        QTest::addColumn<bool>("analysis");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<int>>("cellsPerImagePage");
        // Sections of 2 m from 10 m (the file ends at 16 m); two columns of them fit a page.
        QTest::newRow("two image pages only") << "" << 2.0 << 16.0 << 2 << false << 2 << QList<int>{2, 1};
        QTest::newRow("project page, partial last page")
            << "检测报告" << 2.0 << 15.5 << 2 << false << 3 << QList<int>{2, 1};
        QTest::newRow("project and analysis pages, no range")
            << "检测报告" << 2.0 << 10.0 << 2 << true << 3 << QList<int>{};
        QTest::newRow("everything") << "检测报告" << 0.5 << 11.0 << 1 << true << 5 << QList<int>{1, 1};
        // More than a hundred pages: every one is printed, the last one too.
        QTest::newRow("200 image pages") << "" << 0.02 << 14.0 << 1 << false << 200 << QList<int>{1, 1};
    }
    void printsToPdf()
    {
        if (!havePoppler())
            QSKIP("poppler-utils is not installed (scripts/install-deps.sh installs it)");
        QFETCH(QString, title);
        QFETCH(double, section);
        QFETCH(double, stop);
        QFETCH(int, cols);
        QFETCH(bool, analysis);
        QFETCH(int, pages);
        QFETCH(QList<int>, cellsPerImagePage);
        SystemConfig::setRecTitleText(title);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(stop);
        SystemConfig::setRecSectionLen(section);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(cols);
        SystemConfig::setBlRecRockGapInfo(analysis);
        SystemConfig::setBlRecFisher(analysis);
        PrinterPreviewDialog d;
        feed(d);
        const QString pdf = m_env.path(QStringLiteral("print-%1.pdf").arg(QTest::currentDataTag()));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(pdf);
        {
            DialogAnswerer end({QStringLiteral("OK")});
            d.drawPrintPreview(&printer);
            QCOMPARE(end.texts, QStringList{QStringLiteral("PDF文件已保存到：\n") + QDir::toNativeSeparators(pdf)});
        }
        const QByteArray keep = qgetenv("ORBIS_REPORT_PNG_DIR"); // to look at the pages
        if (!keep.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(keep) + "/" + QFileInfo(pdf).fileName());
        const PdfFacts facts = pdfFacts(pdf);
        QCOMPARE(facts.pages, pages);
        QVERIFY2(facts.pageSize.contains("A4"), qPrintable(facts.pageSize));
        // Image pages come right after the project page; each cell is one image at the printer's 150 dpi.
        const int firstImagePage = title.isEmpty() ? 1 : 2;
        for (int k = 0; k < cellsPerImagePage.size(); ++k)
            QCOMPARE(facts.imagePages.count(firstImagePage + k), cellsPerImagePage[k]);
        for (int k = 0; k < facts.imagePages.size(); ++k) {
            if (facts.imagePages[k] >= firstImagePage &&
                facts.imagePages[k] < firstImagePage + cellsPerImagePage.size())
                QVERIFY2(qAbs(facts.ppi[k] - 150) <= 3, qPrintable(QString::number(facts.ppi[k])));
        }
        // Without analysis pages the last page is an image page of the range.
        if (!analysis)
            QVERIFY(facts.imagePages.contains(pages));
        QCOMPARE(SystemConfig::getRecImageCols(), cols);
    }

    // Once a Word report, a print and a preview have ended, neither the worker nor the print renderer holds what
    // the pages were drawn from: no input copies, section rows, depth pieces or cell image.
    void outputsLeaveNothingBehind()
    {
        SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
        ReportTestEnv::usePages(10.0, 11.0, 0.5, true);
        PrinterPreviewDialog d;
        feed(d);
        QList<QSharedPointer<GrDataInfo>> gamma;
        for (int k = 0; k < 100; ++k) {
            gamma << QSharedPointer<GrDataInfo>::create();
            gamma.last()->depth = 10 + 0.01 * k;
        }
        d.setGrData(gamma);
        QSignalSpy spy(&d, &PrinterPreviewDialog::progressPrompt);
        WordOperation *w = d.wordOperation();
        bool drawing = false;
        duringNextTask(w, [&] { drawing = !w->imageLines().isEmpty() && w->m_grTempDataList.size() == 100; });
        d.setExportFileName(m_qsi, m_env.path("left/ZK7.docx"), true);
        d.startCreateNewWord();
        WAIT_COMPARE(ended(spy), 1);
        QCOMPARE(spy.last().at(0).toInt(), 1);
        QVERIFY(drawing); // the task had its section and its copies
        onThreadOf(w, [&] {
            QVERIFY(holdsNothing(w));
            QVERIFY(!w->getDataBaseOperation());
        });

        WordOperation *r = d.printRenderer();
        d.setExportFileName(m_qsi, QString(), true);
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_env.path("left/ZK7.pdf"));
            DialogAnswerer end({QStringLiteral("OK")});
            d.drawPrintPreview(&printer);
        }
        QVERIFY(QFile::exists(m_env.path("left/ZK7.pdf")));
        QVERIFY(r->imageLines().isEmpty() && !r->cellImage() && r->m_pieceImages.isEmpty());

        ModalHelper modal;
        bool shown = false;
        modal.expect(QString(), QString(), [&](QWidget *window) {
            auto *preview = qobject_cast<PrintPreviewWindow *>(window);
            QVERIFY(preview);
            preview->showPage(1);
            preview->drawPendingPages();
            shown = !preview->keptPage(1).isNull() && r->cellImage();
        });
        d.showPrintPreview();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(shown);
        QVERIFY(r->imageLines().isEmpty() && !r->cellImage() && r->m_pieceImages.isEmpty());
        // The inputs handed over stay with the renderer for the next output.
        QCOMPARE(r->m_grTempDataList.size(), 100);
        QCOMPARE(r->m_rockDescInfoList.size(), 2);
    }

    // The preview draws its pages on a PDF printer of 1240 x 1754 at 150 dpi and leaves no wait cursor.
    void previewOpensAndCloses()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        PrinterPreviewDialog d;
        feed(d);
        ModalHelper modal;
        modal.expect(QString(), QString()); // the preview window: closed once shown
        LogCapture log;
        d.showPrintPreview();
        QCOMPARE(modal.seen().size(), 1);
        QVERIFY(modal.seen().first().className.contains("PrintPreviewWindow"));
        QVERIFY2(log.contains(QStringLiteral("开始绘制预览图形 w, h ... 1240, 1754")),
                 qPrintable(log.messages().join('\n')));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A long preview opens at once and draws each page when it comes into view; paging through all of it keeps
    // only a few pages, each showing the wall where its cell is.
    void previewDrawsPagesInView()
    {
        constexpr int kPages = 60;
        SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.0 + 0.05 * kPages);
        SystemConfig::setRecSectionLen(0.05);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        PrinterPreviewDialog d;
        feed(d);
        ModalHelper modal;
        int pageCount = 0, mostKept = 0, mostPagesKept = 0, drawnAtOpen = -1;
        QList<QRgb> cellCentres;
        QImage lastPage;
        modal.expect(QString(), QString(), [&](QWidget *w) {
            auto *preview = qobject_cast<PrintPreviewWindow *>(w);
            QVERIFY(preview);
            QVERIFY(preview == d.previewWindow());
            pageCount = preview->pageCount();
            drawnAtOpen = preview->keptPageCount();
            const QRect cell = d.printRenderer()->getImageRect(0, 0);
            for (int page = 0; page < pageCount; ++page) {
                preview->showPage(page);
                preview->drawPendingPages();
                QCOMPARE(preview->currentPage(), page);
                const QImage image = preview->keptPage(page);
                QVERIFY2(!image.isNull(), qPrintable(QString::number(page)));
                mostKept = int(qMax<qint64>(mostKept, preview->keptBytes() / (1024 * 1024)));
                mostPagesKept = qMax(mostPagesKept, preview->keptPageCount());
                if (page >= 1) {
                    const double scale = double(image.width()) / 1240.0;
                    cellCentres << image.pixel(int(cell.center().x() * scale), int(cell.center().y() * scale));
                }
                if (page == pageCount - 1)
                    lastPage = image;
            }
            QVERIFY(preview->keptPage(0).isNull()); // long gone
        });
        d.showPrintPreview();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(pageCount, 1 + kPages);
        QVERIFY(drawnAtOpen <= 2);
        QVERIFY2(mostKept <= PrintPreviewWindow::kKeptBytes / (1024 * 1024), qPrintable(QString::number(mostKept)));
        QVERIFY2(mostPagesKept <= PrintPreviewWindow::kKeptPages + 2, qPrintable(QString::number(mostPagesKept)));
        // The wall is drawn in every image page's cell: rock, not paper.
        QCOMPARE(cellCentres.size(), kPages);
        for (QRgb c : cellCentres)
            QVERIFY2(qGray(c) < 200, qPrintable(QString::number(qGray(c))));
        QVERIFY(!lastPage.isNull());
        // The layout's rows and columns are the settings' again.
        QCOMPARE(SystemConfig::getRecImageCols(), 1);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // "打印" in the preview asks through the print dialog and prints every page to the PDF beside the data file;
    // the preview goes on showing its pages afterwards.
    void printFromPreview()
    {
        if (!havePoppler())
            QSKIP("poppler-utils is not installed");
        SystemConfig::setRecTitleText(QStringLiteral("检测报告"));
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        SystemConfig::setRecSectionLen(0.1);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        PrinterPreviewDialog d;
        feed(d);
        const QString pdf = m_env.path(QStringLiteral("ZK7.pdf"));
        QFile::remove(pdf);
        ModalHelper modal;
        int printDialogs = 0;
        bool pageAfterPrint = false;
        QString endText;
        bool endOverPreview = false;
        modal.expect(QString(), QString(), [&](QWidget *w) {
            auto *preview = qobject_cast<PrintPreviewWindow *>(w);
            QVERIFY(preview);
            // Accepts the print dialog as it stands; the progress dialog runs by itself; the end's box is read and
            // put away with Return, as a user does.
            QTimer accepter;
            QPointer<QMessageBox> answered;
            connect(&accepter, &QTimer::timeout, [&]() {
                QWidget *modalNow = QApplication::activeModalWidget();
                if (auto *dialog = qobject_cast<QPrintDialog *>(modalNow)) {
                    ++printDialogs;
                    dialog->accept();
                } else if (auto *box = qobject_cast<QMessageBox *>(modalNow); box && box != answered) {
                    answered = box;
                    endText = box->text();
                    endOverPreview = box->parentWidget() == preview;
                    queueKeyFromWindowSystem(box, Qt::Key_Return);
                }
            });
            accepter.start(20);
            auto *print = preview->findChild<QAction *>(QStringLiteral("actionPrint"));
            QVERIFY(print);
            print->trigger();
            accepter.stop();
            preview->showPage(3);
            preview->drawPendingPages();
            pageAfterPrint = !preview->keptPage(3).isNull();
        });
        d.showPrintPreview();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(printDialogs, 1);
        QCOMPARE(endText, QStringLiteral("PDF文件已保存到：\n") + QDir::toNativeSeparators(pdf));
        QVERIFY(endOverPreview);
        QCOMPARE(pdfFacts(pdf).pages, 6);
        QVERIFY(pageAfterPrint);
        // The other tests look for this name.
        QVERIFY(QFile::remove(pdf));
    }

    // Nothing to print: the warning, and the row and column settings as they were.
    void zeroPagesWarns()
    {
        SystemConfig::setRecTitleText(QString());
        SystemConfig::setRecStartDepth(12.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setRecImageRows(3);
        SystemConfig::setRecImageCols(4);
        PrinterPreviewDialog d;
        feed(d);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(m_env.path("zero.pdf"));
        ModalHelper modal;
        modal.expect(QStringLiteral("预览页数为零！"), QStringLiteral("OK"));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        d.drawPrintPreview(&printer);
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(SystemConfig::getRecImageRows(), 3);
        QCOMPARE(SystemConfig::getRecImageCols(), 4);
    }

    // A hole diameter of 0 gives no layout: the project page alone, no image page and no division by zero.
    void noDiameterNoImagePage()
    {
        if (!havePoppler())
            QSKIP("poppler-utils is not installed");
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        PrinterPreviewDialog d;
        feed(d);
        d.setShareData(ReportTestEnv::header(0));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(m_env.path("nodiameter.pdf"));
        DialogAnswerer end({QStringLiteral("OK")});
        d.drawPrintPreview(&printer);
        QCOMPARE(pdfFacts(m_env.path("nodiameter.pdf")).pages, 1);
    }

    // A printer that is not a PDF printer and has no file becomes one, the file asked for beside the data
    // file; a cancel prints nothing.
    void otherPrinterBecomesPdf()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(10.5);
        PrinterPreviewDialog d;
        feed(d);
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setOutputFileName(QString());
            DialogAnswerer answers({QString()});
            d.drawPrintPreview(&printer);
            QCOMPARE(answers.texts.size(), 1);
            QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        }
        QVERIFY(!QFile::exists(m_env.path("ZK7.pdf")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setOutputFileName(QString());
        DialogAnswerer answers({m_env.path("chosen.pdf"), QStringLiteral("OK")});
        d.drawPrintPreview(&printer);
        QVERIFY(QFile::exists(m_env.path("chosen.pdf")));
        QCOMPARE(answers.texts.value(1),
                 QStringLiteral("PDF文件已保存到：\n") + QDir::toNativeSeparators(m_env.path("chosen.pdf")));
        QCOMPARE(printer.resolution(), 150);
    }
};

QTEST_MAIN(TestPrinterPreviewDialog)
#include "tst_printerpreviewdialog.moc"
