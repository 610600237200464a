// Two programs on one project: a mark and a gamma mark that the other program stores in the open hole after this
// window read its marks reach every output of the hole (the Word report's pictures and appendix table, the page
// images, the printed and the previewed pages, the rock-description workbook, the fracture-analysis image), and the
// window shows them too. When the outputs cannot read the marks, they say so.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cmath>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "print/printpreviewwindow.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "report/reporttestenv.h"
#include "support/datafilefixture.h"
#include "support/dialoganswerer.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "support/openedurls.h"

namespace
{

constexpr int kWidth = 70;      // 64 pixels
constexpr int kEncoderStep = 2; // 0.5 mm a count: 1 mm a row
constexpr int kRows = 4001;     // 10 .. 14 m
constexpr int kStartCm = 1000;
constexpr quint16 kGrey = 0x8410; // RGB565 mid grey

// The other program's fracture, rows 846 .. 937 of the file, and its gamma layer.
constexpr double kMarkTop = 10.846, kMarkBottom = 10.937;
constexpr double kLayerTop = 11.2, kLayerBottom = 11.6;
const char *const kMarkText = "裂隙 300.39°∠45.00°";
const char *const kLayerText = "泥质砂岩夹层";

bool isMarkRed(QRgb p)
{
    return qRed(p) > 190 && qGreen(p) < 90 && qBlue(p) < 90;
}

bool isDark(QRgb p)
{
    return qGray(p) < 200;
}

// The rows of a page's wall image that hold the report's red, as fractions of the image's height from its top;
// the top 5 % are left out, where the first section's hole-diameter arrows stand. The wall is the longest grey run
// across the middle of the page; its rows are those whose inner part is mostly of that grey or red (frames, rulers
// and texts are not, also where a picture made smaller turned their lines grey). Empty for a page without a wall or
// without red in it.
QVector<double> redRowsInWall(const QImage &page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int x0 = 0, x1 = 0;
    if (!ReportTestEnv::wallColumns(image, &x0, &x1))
        return {};
    const QRgb wall = image.pixel((x0 + x1) / 2, image.height() / 2);
    auto isWall = [wall](QRgb p) {
        return qAbs(qRed(p) - qRed(wall)) < 20 && qAbs(qGreen(p) - qGreen(wall)) < 20 &&
               qAbs(qBlue(p) - qBlue(wall)) < 20;
    };
    int top = -1, bottom = -1;
    QVector<int> redRows;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int red = 0, grey = 0;
        for (int x = x0; x < x1; ++x) {
            red += isMarkRed(line[x]) ? 1 : 0;
            grey += isWall(line[x]) ? 1 : 0;
        }
        if (red + grey < (x1 - x0) * 3 / 4)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        if (red > 0)
            redRows << y;
    }
    QVector<double> fractions;
    for (int y : qAsConst(redRows)) {
        const double f = double(y - top) / qMax(1, bottom - top);
        if (f > 0.05)
            fractions << f;
    }
    return fractions;
}

// The rows of the gamma page's first column (the lithology legend) that hold anything between the header line and
// the frame's bottom, as fractions of that height: a layer's legend tiles and its two lines. The column lies
// between the first two dark lines across the page's row at three quarters of its height; the lines across it are
// the runs of rows dark all across it (the frame's top, the header line, a layer's lines, the frame's bottom).
QVector<double> layerRowsOnGammaPage(const QImage &page)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int left = -1, right = -1;
    {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(image.height() * 3 / 4));
        int x = 0;
        while (x < image.width() && !isDark(line[x]))
            ++x;
        while (x < image.width() && isDark(line[x]))
            ++x;
        left = x;
        while (x < image.width() && !isDark(line[x]))
            ++x;
        right = x;
    }
    if (right - left < 20 || right >= image.width())
        return {};
    const int x0 = left + 2, x1 = right - 2;
    QVector<int> dark(image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = x0; x < x1; ++x)
            dark[y] += isDark(line[x]) ? 1 : 0;
    }
    // Runs of rows dark across the column: [first row, last row].
    QVector<QPair<int, int>> lines;
    for (int y = 0; y < image.height(); ++y) {
        if (dark[y] < (x1 - x0) * 9 / 10)
            continue;
        if (!lines.isEmpty() && lines.last().second == y - 1)
            lines.last().second = y;
        else
            lines.append({y, y});
    }
    if (lines.size() < 3)
        return {};
    const int top = lines.at(1).second + 1;
    const int bottom = lines.last().first - 1;
    QVector<double> fractions;
    for (int y = top; y <= bottom; ++y)
        if (dark[y] > 0)
            fractions << double(y - top) / qMax(1, bottom - top);
    return fractions;
}

// The pole in the pole plot of a fracture-analysis page (its upper-left quarter): its azimuth, in degrees clockwise
// from north (up), and its distance from the plot's centre as a fraction of the plot's radius; false when the plot
// shows no pole. The plot's circle is black, its grid grey and a pole a blue ring. The circle is met along chords
// through a point inside it, in directions between the grey spokes (drawn over the circle every 10°) and away from
// the dip scale on the east-west axis; evenly spread, their middles average half-way between that point and the
// centre.
bool poleInPlot(const QImage &page, double *azimuth, double *distance)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const int w = image.width() / 2, h = image.height() / 2;
    auto isBlue = [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; };
    auto isBlack = [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80; };
    auto isGrey = [](QRgb p) {
        return qAbs(qRed(p) - qGreen(p)) < 12 && qAbs(qGreen(p) - qBlue(p)) < 12 && qGray(p) > 100 && qGray(p) < 220;
    };
    QPointF pole, inside;
    int blue = 0, grey = 0;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (isBlue(line[x])) {
                pole += QPointF(x, y);
                ++blue;
            } else if (isGrey(line[x])) {
                inside += QPointF(x, y);
                ++grey;
            }
        }
    }
    if (blue == 0 || grey == 0)
        return false;
    pole /= blue;
    inside /= grey; // the middle of the grid
    // The first black pixel from inside along a direction; false when none lies in the quarter.
    auto toBlack = [&](const QPointF &direction, QPointF *met) {
        for (double r = 0; r < w + h; r += 0.5) {
            const QPoint p = (inside + r * direction).toPoint();
            if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
                return false;
            if (isBlack(image.pixel(p))) {
                *met = inside + r * direction;
                return true;
            }
        }
        return false;
    };
    const QVector<int> directions{25, 35, 45, 55, 65, 115, 125, 135, 145, 155};
    QPointF middles;
    QVector<QPointF> rim;
    for (int degrees : directions) {
        const double a = qDegreesToRadians(double(degrees));
        const QPointF direction(std::sin(a), -std::cos(a));
        QPointF one, other;
        if (!toBlack(direction, &one) || !toBlack(-direction, &other))
            return false;
        middles += (one + other) / 2;
        rim << one << other;
    }
    const QPointF centre = 2 * middles / directions.size() - inside;
    double radius = 0;
    for (const QPointF &p : qAsConst(rim))
        radius += QLineF(centre, p).length() / rim.size();
    const QPointF d = pole - centre;
    *azimuth = std::fmod(qRadiansToDegrees(std::atan2(d.x(), -d.y())) + 360.0, 360.0);
    *distance = std::hypot(d.x(), d.y()) / radius;
    return true;
}

} // namespace

class TestExportMarksFromProject : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_template, m_project, m_qsi;
    OpenedUrls m_documents;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The window with the project and its hole open, before the other program stores anything.
    void openHole(MainWindow &w)
    {
        w.resize(1400, 900);
        w.show();
        QVERIFY(w.openStartupFile(m_project));
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(w), "selectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), m_qsi);
        QVERIFY(MainWindowTestAccess::rockDescList(w).isEmpty());
        QVERIFY(MainWindowTestAccess::grRockDescList(w).isEmpty());
    }

    // The other program stores its fracture and its gamma layer, through a connection of its own.
    void storeAsOtherProgram()
    {
        DataBaseOperation other(QStringLiteral("other_program"));
        QVERIFY(other.openDataBase(m_project));
        other.setCurrentHoleFile(m_qsi);
        other.openDataTable(DataBaseOperation::TableRock, true);
        other.openDataTable(DataBaseOperation::TableGrRock, true);
        RockDescInfo mark;
        mark.desc_type = 2;
        mark.start_depth = kMarkTop;
        mark.stop_depth = kMarkBottom;
        mark.start_pixel = 846;
        mark.stop_pixel = 937;
        mark.coord_pos = QStringLiteral("(12, 846); (44, 937); ");
        mark.h_angle = 300.39;
        mark.p_angle = 45.0;
        mark.rock_desc = QString::fromUtf8(kMarkText);
        QVERIFY(other.insertRockDescInfoRow(mark));
        GrRockDescInfo layer;
        layer.desc_type = 3;
        layer.start_depth = kLayerTop;
        layer.stop_depth = kLayerBottom;
        layer.start_idx = qRound(kLayerTop * 1000);
        layer.stop_idx = qRound(kLayerBottom * 1000);
        layer.coord_pos = QStringLiteral("(0, %1); (100, %2); ").arg(layer.start_idx).arg(layer.stop_idx);
        layer.rock_desc = QString::fromUtf8(kLayerText);
        QVERIFY(other.insertGrRockDescInfoRow(layer));
        other.releaseTableModels();
    }

    // Pictures written by the outputs are kept for looking at when ORBIS_RENDER_DIR names a folder.
    static void keep(const QImage &image, const QString &name)
    {
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(name));
    }

    // The outputs whose failure to read the hole is said: one row each.
    static void addFailedOutputRows()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("Word report") << "word";
        QTest::newRow("workbook") << "workbook";
        QTest::newRow("preview") << "preview";
        QTest::newRow("print") << "print";
    }

private slots:
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(m_dir.isValid());
        ReportTestEnv::useDataRoot(path("root"));
        MiscUtils::initRockTypeList();
        m_template = path("template.db");
        m_project = path("project.db");
        m_qsi = path("ZK01.qsi");
        QVector<QsiRow> rows(kRows);
        for (int n = 0; n < kRows; ++n) {
            rows[n].pixels.fill(kGrey, kWidth - 6);
            rows[n].tail.encoder = n * kEncoderStep;
        }
        QVERIFY(ProbeFileWriter::writeQsi(m_qsi, DataFileFixture::header(kWidth, kStartCm), rows));
        QVERIFY(DataFileFixture::writeSideFiles(m_qsi, kWidth, kStartCm, kEncoderStep, 41, 4));
        QCOMPARE(addHoleFilesToProject(m_template, {m_qsi}), 1);
        QDesktopServices::setUrlHandler("file", &m_documents, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void init()
    {
        QFile::remove(m_project);
        QFile::remove(path("ZK01.pdf"));
        QVERIFY(QFile::copy(m_template, m_project));
        QFile(m_project).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ReportTestEnv::usePages(10.0, 14.0, 1.0, true);
        SystemConfig::setRecImageOutputMode(0);
        SystemConfig::setRockDepthDecimalLen(3);
        m_documents.opened.clear();
    }

    void marksOfTheOtherProgramInEveryOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("Word report") << "word";
        QTest::newRow("page images") << "images";
        QTest::newRow("preview") << "preview";
        QTest::newRow("print") << "print";
        QTest::newRow("workbook") << "workbook";
        QTest::newRow("fracture-analysis image") << "analysis";
    }
    void marksOfTheOtherProgramInEveryOutput()
    {
        QFETCH(QString, output);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        storeAsOtherProgram();
        if (QTest::currentTestFailed())
            return;
        PrinterOperation *printer = MainWindowTestAccess::printer(w);

        // The pages in print order (the gamma page last) or the rows of the output's table of marks.
        QList<QImage> pages;
        QList<QStringList> table;
        if (output == "word" || output == "images") {
            const QString out = path(output + "/ZK01." + (output == "word" ? "docx" : "png"));
            QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
            {
                DialogAnswerer answers({out});
                w.findChild<QAction *>(output == "word" ? "actionFileExportToWord" : "actionFileExportToImage")
                    ->trigger();
            }
            ModalHelper end;
            end.setAnswerThroughWindowSystem(true);
            end.expect(output == "word" ? QStringLiteral("Word报告已保存到") : QStringLiteral("图片已保存到"),
                       QStringLiteral("OK"));
            WAIT_VERIFY(!printer->isTaskRunning());
            WAIT_VERIFY2(end.isDone(), qPrintable(end.report()));
            QStringList files;
            if (output == "word") {
                files = ReportTestEnv::extractMedia(out, path("word/media"));
                table = ReportTestEnv::docxTable(out, QStringLiteral("附表1"));
            } else {
                const QDir folder(path("images/PNG"));
                for (const QString &name : folder.entryList({"ZK01_*.png"}, QDir::Files, QDir::Name))
                    files << folder.filePath(name);
            }
            for (const QString &file : qAsConst(files))
                pages << QImage(file);
        } else if (output == "preview") {
            ModalHelper modal;
            modal.expect(QString(), QString(), [&pages](QWidget *window) {
                auto *preview = qobject_cast<PrintPreviewWindow *>(window);
                QVERIFY(preview);
                preview->setZoom(1.0);
                for (int i = 0; i < preview->pageCount(); ++i) {
                    preview->showPage(i);
                    preview->drawPendingPages();
                    pages << preview->keptPage(i);
                }
            });
            w.findChild<QAction *>("actionFilePrintPreview")->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        } else if (output == "print") {
            const QString pdf = path("ZK01.pdf");
            QFile::remove(pdf);
            // The print dialog is accepted as it comes: it prints to the PDF file it proposes beside the survey. The
            // box naming the file at the end is put away with Return.
            QTimer acceptor;
            QString end;
            QPointer<QMessageBox> answered;
            connect(&acceptor, &QTimer::timeout, [&end, &answered] {
                QWidget *modal = QApplication::activeModalWidget();
                if (auto *dialog = qobject_cast<QPrintDialog *>(modal))
                    dialog->accept();
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (box && box != answered && box->isVisible()) {
                    answered = box;
                    end = box->text();
                    queueKeyFromWindowSystem(box, Qt::Key_Return);
                }
            });
            acceptor.start(20);
            w.findChild<QAction *>("actionFilePrint")->trigger();
            acceptor.stop();
            QVERIFY(QFile::exists(pdf));
            QCOMPARE(end, QStringLiteral("PDF文件已保存到：\n") + QDir::toNativeSeparators(pdf));
            QVERIFY(QDir().mkpath(path("printed")));
            QProcess render;
            render.start("pdftoppm", {"-r", "150", "-png", pdf, path("printed/page")});
            QVERIFY(render.waitForFinished(TestWait::kLimitMs) && render.exitCode() == 0);
            const QDir folder(path("printed"));
            for (const QString &name : folder.entryList({"page*.png"}, QDir::Files, QDir::Name))
                pages << QImage(folder.filePath(name));
        } else if (output == "analysis") {
            // The print service's diagrams of the hole's own fractures (the window's diagram menu exports those of an
            // imported custom list, in custom-mark mode, which reads nothing from the project).
            const QString out = path("analysis/ZK01.png");
            QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
            QVERIFY(!printer->isCustomRockMode());
            {
                DialogAnswerer answers({out});
                printer->exportGapImage();
            }
            ModalHelper end;
            end.setAnswerThroughWindowSystem(true);
            end.expect(QStringLiteral("裂隙分析图片已保存到"), QStringLiteral("OK"));
            WAIT_VERIFY(!printer->isTaskRunning());
            WAIT_VERIFY2(end.isDone(), qPrintable(end.report()));
            const QDir folder(path("analysis/PNG"));
            for (const QString &name : folder.entryList({"ZK01_*.png"}, QDir::Files, QDir::Name))
                pages << QImage(folder.filePath(name));
            QCOMPARE(pages.size(), 1);
        } else {
            const QString out = path("marks.xlsx");
            {
                DialogAnswerer answers({out});
                QVERIFY(QMetaObject::invokeMethod(&w, "onExportRockDescToExcel"));
            }
            ModalHelper end;
            end.setAnswerThroughWindowSystem(true);
            end.expect(QStringLiteral("Excel表格已保存到"), QStringLiteral("OK"));
            WAIT_VERIFY(!printer->isTaskRunning());
            WAIT_VERIFY2(end.isDone(), qPrintable(end.report()));
            WorkbookSheet sheet;
            QString error;
            QVERIFY2(WorkbookReader::readFirstSheet(out, &sheet, &error), qPrintable(error));
            for (int row = 1; row <= sheet.lastRow(); ++row) {
                QStringList cells;
                for (int column = 1; column <= 7; ++column)
                    cells << sheet.cellText(row, column);
                table << cells;
            }
        }
        for (int i = 0; i < pages.size(); ++i)
            keep(pages.at(i), QStringLiteral("%1_%2.png").arg(output).arg(i));

        if (output == "word" || output == "workbook") {
            // Under the titles, one row: the other program's fracture, its depths and its description.
            QCOMPARE(table.size(), 2);
            const QStringList row = table.at(1);
            QVERIFY2(row.contains(QStringLiteral("10.846 ～ 10.937")) || row.contains(QStringLiteral("10.846～10.937")),
                     qPrintable(row.join(" | ")));
            QVERIFY2(row.contains(QString::fromUtf8(kMarkText)), qPrintable(row.join(" | ")));
        }
        if (output == "analysis") {
            // The pole plot shows the other program's fracture, dipping 45° towards 300.39°: its pole at that
            // azimuth, half-way from the centre (0°) to the circle (90°).
            double azimuth = 0, distance = 0;
            QVERIFY2(poleInPlot(pages.first(), &azimuth, &distance), "no pole in the pole plot");
            QVERIFY2(qAbs(azimuth - 300.39) < 2.0 && qAbs(distance - 0.5) < 0.03,
                     qPrintable(QStringLiteral("the pole at %1°, %2 of the radius").arg(azimuth).arg(distance)));
        } else if (output != "workbook") {
            // One page shows the fracture in its wall: the red of its trace from its top to its bottom, nowhere else.
            int marked = 0;
            for (int i = 0; i < pages.size(); ++i) {
                const QVector<double> red = redRowsInWall(pages.at(i));
                if (red.isEmpty())
                    continue;
                ++marked;
                const double first = *std::min_element(red.begin(), red.end());
                const double last = *std::max_element(red.begin(), red.end());
                QVERIFY2(qAbs(first - 0.846) < 0.02 && qAbs(last - 0.937) < 0.02,
                         qPrintable(QStringLiteral("page %1: red from %2 to %3").arg(i).arg(first).arg(last)));
            }
            QCOMPARE(marked, 1);
            // The gamma page, the last, shows the layer in the lithology column from 11.2 to 11.6 m of 10 .. 14 m.
            QVERIFY(!pages.isEmpty());
            const QVector<double> layer = layerRowsOnGammaPage(pages.last());
            QVERIFY2(!layer.isEmpty(), "no layer in the lithology column");
            const double first = *std::min_element(layer.begin(), layer.end());
            const double last = *std::max_element(layer.begin(), layer.end());
            QVERIFY2(qAbs(first - 0.3) < 0.02 && qAbs(last - 0.4) < 0.02,
                     qPrintable(QStringLiteral("layer from %1 to %2").arg(first).arg(last)));
        }

        // The window shows what the outputs took.
        QCOMPARE(MainWindowTestAccess::rockDescList(w).size(), 1);
        QCOMPARE(MainWindowTestAccess::rockDescList(w).first()->rock_desc, QString::fromUtf8(kMarkText));
        QCOMPARE(MainWindowTestAccess::grRockDescList(w).size(), 1);
        QCOMPARE(MainWindowTestAccess::grRockDescList(w).first()->rock_desc, QString::fromUtf8(kLayerText));
    }

    // Another program holds the project locked longer than a read waits when an output starts: the output says
    // that the hole's marks could not be read, as an export's failed reads are said, and writes nothing.
    void unreadableMarksAreSaid_data() { addFailedOutputRows(); }
    void unreadableMarksAreSaid()
    {
        QFETCH(QString, output);
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        storeAsOtherProgram();
        if (QTest::currentTestFailed())
            return;
        // The window's reads, through which the outputs take the marks, give up soon.
        MainWindowTestAccess::database(w)->setBusyTimeout(200);
        PrinterOperation *printer = MainWindowTestAccess::printer(w);
        PlainSql other(m_project);
        QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        const QString out = path(output == "word" ? "locked/ZK01.docx" : "locked/marks.xlsx");
        QVERIFY(QDir().mkpath(path("locked")));
        if (output == "word" || output == "workbook") {
            {
                DialogAnswerer answers({out});
                if (output == "word")
                    w.findChild<QAction *>("actionFileExportToWord")->trigger();
                else
                    QVERIFY(QMetaObject::invokeMethod(&w, "onExportRockDescToExcel"));
            }
            WAIT_VERIFY(!printer->isTaskRunning());
            const QString said = printer->progressDialog()->findChild<QLabel *>("labelPrompt")->text();
            QVERIFY2(said.startsWith(QStringLiteral("操作失败！")) && said.contains(QStringLiteral("标记")),
                     qPrintable(said));
            QVERIFY(printer->progressDialog()->isVisible());
        } else {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            if (output == "print")
                modal.expect(QString(), QString(), [](QWidget *dialog) {
                    QVERIFY(qobject_cast<QPrintDialog *>(dialog));
                    static_cast<QDialog *>(dialog)->accept();
                });
            modal.expect(QStringLiteral("操作失败！"), QStringLiteral("OK"));
            w.findChild<QAction *>(output == "print" ? "actionFilePrint" : "actionFilePrintPreview")->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QVERIFY2(modal.seen().last().text.contains(QStringLiteral("标记")), qPrintable(modal.report()));
            QVERIFY(!QFile::exists(path("ZK01.pdf")));
        }
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(!QFile::exists(out));
        QVERIFY(m_documents.opened.isEmpty());
    }

    // The other program removes the open hole before an output starts, while this window has not looked at the
    // project since: the output says that the hole was removed, naming it, rather than a busy project or an output
    // without marks, and writes nothing.
    void removedHoleIsSaid_data() { addFailedOutputRows(); }
    void removedHoleIsSaid()
    {
        QFETCH(QString, output);
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        {
            DataBaseOperation other(QStringLiteral("other_program"));
            QVERIFY(other.openDataBase(m_project));
            QVERIFY(other.removeHoleFileData(m_qsi));
            other.releaseTableModels();
        }
        PrinterOperation *printer = MainWindowTestAccess::printer(w);
        const QString removed = QStringLiteral("ZK01 已被其他程序从工程中移除");
        const QString out = path(output == "word" ? "removed/ZK01.docx" : "removed/marks.xlsx");
        QVERIFY(QDir().mkpath(path("removed")));
        if (output == "word" || output == "workbook") {
            {
                DialogAnswerer answers({out});
                if (output == "word")
                    w.findChild<QAction *>("actionFileExportToWord")->trigger();
                else
                    QVERIFY(QMetaObject::invokeMethod(&w, "onExportRockDescToExcel"));
            }
            // No box comes while the failure is shown.
            ModalHelper modal;
            WAIT_VERIFY(!printer->isTaskRunning());
            QVERIFY2(modal.seen().isEmpty(), qPrintable(modal.report()));
            const QString said = printer->progressDialog()->findChild<QLabel *>("labelPrompt")->text();
            QVERIFY2(said.startsWith(QStringLiteral("操作失败！")) && said.contains(removed) &&
                         !said.contains(QStringLiteral("占用")),
                     qPrintable(said));
        } else {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            if (output == "print")
                modal.expect(QString(), QString(), [](QWidget *dialog) {
                    QVERIFY(qobject_cast<QPrintDialog *>(dialog));
                    static_cast<QDialog *>(dialog)->accept();
                });
            modal.expect(QStringLiteral("操作失败！"), QStringLiteral("OK"));
            w.findChild<QAction *>(output == "print" ? "actionFilePrint" : "actionFilePrintPreview")->trigger();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QVERIFY2(modal.seen().last().text.contains(removed), qPrintable(modal.report()));
            QVERIFY(!QFile::exists(path("ZK01.pdf")));
        }
        QVERIFY(!QFile::exists(out));
        QVERIFY(m_documents.opened.isEmpty());
    }
};

QTEST_MAIN(TestExportMarksFromProject)
#include "tst_exportmarksfromproject.moc"
