// A survey kept at its true depth: added with "否" to the "深度归零" question, its rows' counts begin far from 0 and
// its first row lies well below its header's start depth. Taken through the add, the open, the view and every
// output, each shows, offers, states and prints the depths its rows hold; a survey whose rows begin at its header's
// start stays as it always was.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <cmath>
#include <cstring>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/trackfileheader.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "print/printpreviewwindow.h"
#include "print/workbookmodel.h"
#include "print/workbookwriter.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"
#include "support/dialoganswerer.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/openedurls.h"
#include "support/probefilewriter.h"
#include "support/recordeddepthsurvey.h"
#include "support/testwait.h"
#include "support/windowsysteminput.h"
#include "trajectory/trackfilewriter.h"

namespace
{

// The outputs of a report: the Word report, the page images, the print preview and the print.
const char *const kOutputs[] = {"word", "images", "preview", "print"};

bool isBlue(QRgb p)
{
    return qBlue(p) > 150 && qRed(p) < 90 && qGreen(p) < 90;
}

bool isMarkRed(QRgb p)
{
    return qRed(p) > 190 && qGreen(p) < 90 && qBlue(p) < 90;
}

// What an image page shows of the wall: the fractions (0 at the wall's top, 1 at its bottom) of the middle of each
// blue band (a whole metre of the survey) and of each row holding the red of a stored mark. The wall is the widest
// run of mid grey, blue or red across the page at a few heights; its rows are those mostly of those colours across
// its inner part. False for a page without a wall (the project page).
struct WallSeen {
    QVector<double> bands;
    QVector<double> red;
    int left = 0, right = 0, top = 0, bottom = 0; // the wall's inner columns and its rows, for the messages
    QString where() const
    {
        return QStringLiteral("wall x %1..%2, y %3..%4").arg(left).arg(right).arg(top).arg(bottom);
    }
};

bool wallOf(const QImage &page, WallSeen *seen)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    int from = 0, to = 0, fromRow = 0;
    for (int k = 3; k <= 7; ++k) {
        const int y = image.height() * k / 10;
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0, start = 0; x <= image.width(); ++x) {
            if (x < image.width() && ReportTestEnv::isMidGrey(line[x]))
                continue;
            if (x - start > to - from)
                from = start, to = x, fromRow = y;
            start = x + 1;
        }
    }
    const int x0 = from + (to - from) / 10, x1 = to - (to - from) / 10;
    if (x1 - x0 < 20)
        return false;
    // The wall's own grey, so that a frame's line that a compressed picture blurred to grey is no wall.
    const QRgb grey = image.pixel((x0 + x1) / 2, fromRow);
    const auto isWall = [grey](QRgb p) {
        return (qAbs(qRed(p) - qRed(grey)) < 24 && qAbs(qGreen(p) - qGreen(grey)) < 24 &&
                qAbs(qBlue(p) - qBlue(grey)) < 24) ||
               isBlue(p) || isMarkRed(p);
    };
    int top = -1, bottom = -1;
    QVector<int> blueRows, redRows;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int wall = 0, blue = 0, red = 0;
        for (int x = x0; x < x1; ++x) {
            wall += isWall(line[x]) ? 1 : 0;
            blue += isBlue(line[x]) ? 1 : 0;
            red += isMarkRed(line[x]) ? 1 : 0;
        }
        if (wall < (x1 - x0) * 3 / 4)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        // A band across the whole wall (a mark's dashed lines cross it only in part).
        if (blue > (x1 - x0) * 9 / 10)
            blueRows << y;
        else if (red > 0)
            redRows << y;
    }
    if (bottom - top < 20)
        return false;
    seen->left = x0, seen->right = x1, seen->top = top, seen->bottom = bottom;
    const double height = bottom - top;
    for (int i = 0; i < blueRows.size();) {
        int j = i;
        while (j + 1 < blueRows.size() && blueRows.at(j + 1) == blueRows.at(j) + 1)
            ++j;
        seen->bands << ((blueRows.at(i) + blueRows.at(j)) / 2.0 - top) / height;
        i = j + 1;
    }
    for (int y : qAsConst(redRows)) {
        // The first section's hole-diameter arrows stand at the top.
        const double f = (y - top) / height;
        if (f > 0.05)
            seen->red << f;
    }
    return true;
}

// The depth labels beside the top of a page's wall, read by their ink: the blocks of dark rows between the depth bar
// and the ticks, top-down from below the caption band's line, each with its rows and its width. The first two are the
// label beside the wall's top edge and the one under it.
struct LabelInk {
    int top = 0, bottom = 0, width = 0;
};

QVector<LabelInk> labelsBelowTheTop(const QImage &page, const WallSeen &seen, int *edge, QString *why)
{
    const QImage image = page.convertToFormat(QImage::Format_RGB32);
    const int y0 = seen.top;
    *edge = y0;
    // The wall's left edge, the middle one of a few heights: a metre's blue band or a mark may stop the walk early at
    // one of them, and a depth tick's line (grey where a printed page was rasterised) may lead it on past the edge.
    QVector<int> edges;
    for (int k = 3; k <= 7; ++k) {
        const int y = seen.top + (seen.bottom - seen.top) * k / 10;
        int x = seen.left;
        while (x > 0 && ReportTestEnv::isMidGrey(image.pixel(x - 1, y)))
            --x;
        edges << x;
    }
    std::sort(edges.begin(), edges.end());
    const int x0 = edges.at(edges.size() / 2);
    // The depth bar's right edge: its first interval, just under the top, is red; the first red from the page's left
    // (the hole-diameter arrows over the wall's top edge are red too).
    int bar = 0;
    while (bar < x0 && !isMarkRed(image.pixel(bar, y0 + 3)))
        ++bar;
    while (bar + 1 < x0 && isMarkRed(image.pixel(bar + 1, y0 + 3)))
        ++bar;
    if (bar <= 0 || bar >= x0 - 1) {
        *why = QStringLiteral("no depth bar left of the wall at x %1, y %2").arg(x0).arg(y0);
        return {};
    }
    // Labels stand right-aligned at the wall's edge; the ticks take its last 20 pixels of 2480.
    const int tick = int(std::ceil(page.width() * 20.0 / 2480.0));
    // Past the bar's black outline (a point wide).
    const int from = bar + 2 + int(std::ceil(page.width() * 8.0 / 2480.0)), to = x0 - tick - 3;
    if (to - from < 10) {
        *why = QStringLiteral("no room for labels between x %1 and %2").arg(from).arg(to);
        return {};
    }
    const auto inkOf = [&](int y, int *left, int *right) {
        int n = 0;
        for (int x = from; x <= to; ++x) {
            if (qGray(image.pixel(x, y)) < 110) {
                *left = qMin(*left, x), *right = qMax(*right, x);
                ++n;
            }
        }
        return n;
    };
    QVector<LabelInk> blocks;
    bool belowBand = false;
    const int reach = int(page.height() * 0.06);
    for (int y = qMax(0, y0 - reach); y < qMin(image.height(), y0 + reach);) {
        int left = to, right = from;
        if (inkOf(y, &left, &right) == 0) {
            ++y;
            continue;
        }
        LabelInk block;
        block.top = y;
        int l = left, r = right;
        while (y < image.height() && inkOf(y, &l, &r) > 0)
            ++y;
        block.bottom = y - 1;
        block.width = r - l + 1;
        // The caption band's line runs across the whole column: the labels begin below it.
        const bool line = block.bottom - block.top < qMax(4, page.width() / 300) && block.width > (to - from) * 9 / 10;
        if (line && block.top < y0)
            belowBand = true, blocks.clear();
        else if (!line)
            blocks << block;
    }
    if (!belowBand)
        *why = QStringLiteral("no caption band line above the wall's top at y %1").arg(y0);
    return blocks;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(TestWait::kLimitMs) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString metres(double depth)
{
    return QString::number(depth, 'f', 2);
}

} // namespace

class TestTrueDepthSurvey : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    MainWindow *m_window = nullptr;
    OpenedUrls m_documents;
    RecordedDepthSurvey m_survey;
    QString m_qsi;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    DataBaseOperation *db() const { return MainWindowTestAccess::database(*m_window); }

    // Pictures the test looked at are kept for a person to look at when ORBIS_RENDER_DIR names a folder.
    static void keep(const QImage &image, const QString &name)
    {
        if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
            image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(name));
    }

    static void addKinds(const QList<RecordedDepthSurvey> &kinds = RecordedDepthSurvey::kinds())
    {
        QTest::addColumn<QString>("kind");
        for (const RecordedDepthSurvey &s : kinds)
            QTest::newRow(qPrintable(s.kind)) << s.kind;
    }

    // One row for each output of a report.
    static void addOutputs()
    {
        QTest::addColumn<QString>("output");
        for (const char *output : kOutputs)
            QTest::newRow(output) << QString::fromLatin1(output);
    }

    // The survey of the kind added to a new project through the window, its "深度归零" question answered "否"
    // through the window system (a survey whose counts begin at 0 is asked nothing), a fracture stored at its
    // fracture depth, and opened by the file table's double-click.
    void addAndOpen(const QString &kind) { addAndOpen(RecordedDepthSurvey::kindNamed(kind)); }
    void addAndOpen(const RecordedDepthSurvey &survey)
    {
        m_survey = survey;
        const QString recorded = path(m_survey.baseName + QStringLiteral(".qsi"));
        QVERIFY(m_survey.write(recorded));
        if (m_survey.gamma)
            QVERIFY(m_survey.writeGammaLog(recorded));
        // A backward survey is added as its mirrored copy.
        m_qsi = path(m_survey.addedName());
        const QString project = path(QStringLiteral("project.db"));
        QVERIFY(ProbeFileWriter::writeBytes(project, QByteArray()));
        {
            ModalHelper modal;
            modal.expect(QStringLiteral("数据库新建成功"), QStringLiteral("否"));
            QVERIFY(m_window->openStartupFile(project));
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        {
            ModalHelper modal;
            modal.setAnswerThroughWindowSystem(true);
            if (m_survey.keptAtRecordedDepth())
                modal.expect(QStringLiteral("检测到文件起测深度为 %1 米").arg(metres(m_survey.recordedFirstDepth())),
                             QStringLiteral("否"));
            if (m_survey.backward)
                modal.expect(QStringLiteral("检测到文件为回退模式"), QStringLiteral("是"));
            m_window->addDataFiles({recorded});
            QVERIFY2(modal.isDone() &&
                         modal.seen().size() == (m_survey.keptAtRecordedDepth() ? 1 : 0) + (m_survey.backward ? 1 : 0),
                     qPrintable(modal.report()));
        }
        // The add kept the file and its counts as they were.
        QCOMPARE(qint64(ProbeFileWriter::readHeader(recorded).total_pulses), m_survey.count(m_survey.rows - 1));
        {
            DataBaseOperation other(QStringLiteral("fracture_store"));
            QVERIFY(other.openDataBase(project));
            other.setCurrentHoleFile(m_qsi);
            other.openDataTable(DataBaseOperation::TableRock, true);
            RockDescInfo mark;
            mark.desc_type = 2;
            mark.start_depth = m_survey.fractureDepth;
            mark.stop_depth = m_survey.fractureDepth + 0.05;
            mark.start_pixel = m_survey.rowAt(mark.start_depth);
            mark.stop_pixel = m_survey.rowAt(mark.stop_depth);
            mark.coord_pos = QStringLiteral("(100, %1); (480, %2); ").arg(mark.start_pixel).arg(mark.stop_pixel);
            mark.h_angle = 300.0;
            mark.p_angle = 45.0;
            mark.rock_desc = QStringLiteral("裂隙");
            QVERIFY(other.insertRockDescInfoRow(mark));
            other.releaseTableModels();
        }
        {
            ModalHelper modal;
            QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(*m_window), "selectedFile",
                                              Q_ARG(int, 0)));
            QVERIFY2(modal.isDone() && modal.seen().isEmpty(), qPrintable(modal.report()));
        }
        QVERIFY(m_window->isFileOpened());
        QCOMPARE(MainWindowTestAccess::dataFilePath(*m_window), m_qsi);
    }

    // Reads the depth range a depth dialog (定位, 显示段长) offers, then types value and confirms (or cancels
    // with an empty value).
    QStringList offeredRange(const char *command, const char *valueEdit, const QString &value)
    {
        QStringList offered;
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QString(), value.isEmpty() ? QStringLiteral("取消") : QStringLiteral("确认"),
                     [&offered, valueEdit, value](QWidget *dialog) {
                         for (const char *name : {"lEditStartDepth", "lEditStopDepth"})
                             offered << dialog->findChild<QLineEdit *>(QLatin1String(name))->text();
                         if (!value.isEmpty())
                             dialog->findChild<QLineEdit *>(QLatin1String(valueEdit))->setText(value);
                     });
        action(command)->trigger();
        if (!modal.isDone())
            qWarning("%s", qPrintable(modal.report()));
        return offered;
    }

    // The report's settings for image pages of one section each, without the analysis, cylinder and
    // joint-density pages; the depth range is what the window set up.
    static void usePageSettings(double sectionLength)
    {
        SystemConfig::setRecSectionLen(sectionLength);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        SystemConfig::setRecImageOutputMode(0);
        SystemConfig::setImageContrast(0);
    }

    double sectionLengthOf() const { return m_survey.lastDepth() - m_survey.firstDepth() > 10 ? 2.0 : 1.0; }

    // The pages of an output in their order; for the print also the PDF's text, for the Word report its first table.
    struct Output {
        QList<QImage> pages;
        QStringList imageNames;
        QString text;
        QList<QStringList> table;
        QStringList boxes; // the message boxes met before the preview or the print dialog
        QString end;       // the box the print ended with
    };

    // With rangeBox, the outputs expect a box of that text first and answer it "OK" (the preview and the print
    // through the window system).
    Output produce(const QString &output, const QString &rangeBox = QString())
    {
        Output out;
        PrinterOperation *printer = MainWindowTestAccess::printer(*m_window);
        if (output == "word" || output == "images") {
            const QString file =
                path(output + QLatin1Char('/') + m_survey.baseName + (output == "word" ? ".docx" : ".png"));
            QDir().mkpath(QFileInfo(file).absolutePath());
            {
                // A box about the range comes before the save dialog.
                DialogAnswerer answers(rangeBox.isEmpty() ? QStringList{file}
                                                          : QStringList{QStringLiteral("OK"), file});
                action(output == "word" ? "actionFileExportToWord" : "actionFileExportToImage")->trigger();
                if (!rangeBox.isEmpty())
                    out.boxes << answers.texts.value(0);
            }
            ModalHelper end;
            end.setAnswerThroughWindowSystem(true);
            end.expect(output == "word" ? QStringLiteral("Word报告已保存到") : QStringLiteral("图片已保存到"),
                       QStringLiteral("OK"));
            if (!TestWait::until([&] { return !printer->isTaskRunning() && end.isDone(); }))
                qWarning("%s", qPrintable(end.report()));
            QStringList files;
            if (output == "word") {
                files = ReportTestEnv::extractMedia(file, path("word/media"));
                out.table = ReportTestEnv::docxTable(file);
            } else {
                const QDir folder(path("images/PNG"));
                out.imageNames = folder.entryList({m_survey.baseName + "_*.png"}, QDir::Files);
                // In the order of their numbers, which follows the base name.
                std::sort(out.imageNames.begin(), out.imageNames.end(), [](const QString &a, const QString &b) {
                    return a.section('_', 1, 1).toInt() < b.section('_', 1, 1).toInt();
                });
                for (const QString &name : qAsConst(out.imageNames))
                    files << folder.filePath(name);
            }
            for (const QString &f : qAsConst(files))
                out.pages << QImage(f);
        } else if (output == "preview") {
            ModalHelper modal;
            if (!rangeBox.isEmpty()) {
                modal.setAnswerThroughWindowSystem(true);
                modal.expect(rangeBox, QStringLiteral("OK"));
            }
            modal.expect(QString(), QString(), [&out](QWidget *window) {
                auto *preview = qobject_cast<PrintPreviewWindow *>(window);
                if (!preview)
                    return;
                preview->setZoom(1.0);
                for (int i = 0; i < preview->pageCount(); ++i) {
                    preview->showPage(i);
                    preview->drawPendingPages();
                    out.pages << preview->keptPage(i);
                }
            });
            action("actionFilePrintPreview")->trigger();
            if (!modal.isDone())
                qWarning("%s", qPrintable(modal.report()));
            for (int i = 0; i + 1 < modal.seen().size(); ++i)
                out.boxes << modal.seen().at(i).text;
        } else {
            const QString pdf = path(QFileInfo(m_qsi).completeBaseName() + QStringLiteral(".pdf"));
            QFile::remove(pdf);
            // The print dialog is accepted as it comes: it prints to the PDF file it proposes beside the survey. A
            // box before it is answered through the window system.
            QTimer acceptor;
            QPointer<QMessageBox> answered;
            connect(&acceptor, &QTimer::timeout, [&out, &answered] {
                QWidget *modal = QApplication::activeModalWidget();
                if (auto *dialog = qobject_cast<QPrintDialog *>(modal))
                    dialog->accept();
                auto *box = qobject_cast<QMessageBox *>(modal);
                if (box && box != answered && box->isVisible()) {
                    answered = box;
                    if (box->text().startsWith(QStringLiteral("PDF文件已保存到")))
                        out.end = box->text();
                    else
                        out.boxes << box->text();
                    queueButtonClickFromWindowSystem(box, QStringLiteral("OK"));
                }
            });
            acceptor.start(20);
            action("actionFilePrint")->trigger();
            acceptor.stop();
            if (!QFile::exists(pdf))
                return out;
            if (out.end != QStringLiteral("PDF文件已保存到：\n") + QDir::toNativeSeparators(pdf))
                qWarning("the print ended with \"%s\"", qPrintable(out.end));
            QDir().mkpath(path("printed"));
            run("pdftoppm", {"-r", "150", "-png", pdf, path("printed/page")});
            const QDir folder(path("printed"));
            for (const QString &name : folder.entryList({"page*.png"}, QDir::Files, QDir::Name))
                out.pages << QImage(folder.filePath(name));
            out.text = run("pdftotext", {"-layout", pdf, "-"});
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        qApp->setQuitOnLastWindowClosed(false);
        MiscUtils::initRockTypeList();
        QDesktopServices::setUrlHandler("file", &m_documents, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        ReportTestEnv::useDataRoot(path("root"));
        m_documents.opened.clear();
        m_window = new MainWindow;
        MainWindowTestAccess::setArguments(*m_window, {QStringLiteral("OrbisViewer")});
        m_window->resize(1400, 900);
        m_window->show();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    // The view opens on the survey's first rows; the depth jump, the section length, the fracture analysis, the
    // report set-up and the report's parameters give the rows' depths; the trajectory's design runs to the last row.
    void viewOpensOnTheRows_data() { addKinds(RecordedDepthSurvey::addAndOpenKinds()); }
    void viewOpensOnTheRows()
    {
        QFETCH(QString, kind);
        addAndOpen(kind);
        if (QTest::currentTestFailed())
            return;
        const double first = m_survey.firstDepth(), last = m_survey.lastDepth();

        // The first display window: 1 m of rows from the first row on.
        const QList<QSharedPointer<ImageRowInfo>> rows = MainWindowTestAccess::imageRows(*m_window);
        QVERIFY(!rows.isEmpty());
        QVERIFY2(qAbs(rows.first()->fDepth - first) < 1e-3, qPrintable(QString::number(rows.first()->fDepth)));
        QVERIFY2(qAbs(rows.last()->fDepth - (first + 1.0)) < 1e-3, qPrintable(QString::number(rows.last()->fDepth)));
        QCOMPARE(rows.size(), m_survey.rowAt(first + 1.0) + 1);
        QCOMPARE(MainWindowTestAccess::fileStartDepth(*m_window), float(first));
        auto *section = m_window->findChild<QLineEdit *>(QStringLiteral("lEditPageStart"));
        QVERIFY(section);
        QCOMPARE(section->text(), QStringLiteral("%1 ~ %2(1.00)").arg(metres(first), metres(first + 1.0)));

        // The unrolled image shows the blue band of the first whole metre below the first row where it lies.
        auto *page = m_window->findChild<ShowImagePlanarWidget *>();
        QVERIFY(page && QTest::qWaitForWindowExposed(m_window, TestWait::kLimitMs));
        ImagePlanarHelperWidget *view = page->getImagePlanarWidget();
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        keep(page->grab().toImage(), QStringLiteral("imagepage_%1.png").arg(m_survey.baseName));
        const QRect draw = view->getDrawRect();
        QVector<int> blueRows;
        for (int y = draw.top(); y <= draw.bottom(); ++y)
            if (isBlue(shown.pixel(draw.center().x(), y)))
                blueRows << y;
        QVector<double> bands; // the middle of each run of blue rows, as depth
        for (int i = 0; i < blueRows.size();) {
            int j = i;
            while (j + 1 < blueRows.size() && blueRows.at(j + 1) == blueRows.at(j) + 1)
                ++j;
            bands << first + ((blueRows.at(i) + blueRows.at(j)) / 2.0 - draw.top()) / draw.height();
            i = j + 1;
        }
        QVector<double> metresShown;
        for (double m = std::ceil(first - 0.01); m <= first + 1.0 + 0.01; m += 1.0)
            metresShown << m;
        QVERIFY2(bands.size() == metresShown.size(), qPrintable(QString::number(bands.size())));
        for (int k = 0; k < bands.size(); ++k)
            QVERIFY2(qAbs(bands.at(k) - metresShown.at(k)) < 0.02,
                     qPrintable(QStringLiteral("band at %1 m, expected %2 m").arg(bands.at(k)).arg(metresShown.at(k))));

        // The bar pages through the rows: one unit a display step of 0.05 m, the last page's first unit at most.
        auto *bar = page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar"));
        QVERIFY(bar && bar->isEnabled());
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->maximum(), int(std::lround((last - first - 1.0) / 0.05)));

        // The depth jump offers the rows' depths and goes to the fracture.
        QCOMPARE(offeredRange("actionViewJump", "lEditSeekDepth", metres(m_survey.fractureDepth)),
                 (QStringList{metres(first), metres(last)}));
        const float jumpedTo = MainWindowTestAccess::imageStartDepth(*m_window);
        QVERIFY2(jumpedTo > first + 0.5 && jumpedTo <= m_survey.fractureDepth + 1e-3,
                 qPrintable(QString::number(jumpedTo)));
        const QList<QSharedPointer<ImageRowInfo>> jumped = MainWindowTestAccess::imageRows(*m_window);
        QVERIFY(!jumped.isEmpty() && jumped.first()->fDepth <= m_survey.fractureDepth + 1e-3 &&
                jumped.last()->fDepth >= m_survey.fractureDepth + 0.05);
        // So does the section length.
        QCOMPARE(offeredRange("actionViewSectionLen", "lEditSectionLen", QString()),
                 (QStringList{metres(first), metres(last)}));

        // The fracture analysis page states the rows' range.
        auto *range = m_window->findChild<QLineEdit *>(QStringLiteral("lEditFileRangeH"));
        QVERIFY(range);
        QCOMPARE(range->text(), QStringLiteral("%1 ~ %2 m").arg(first, 0, 'f', 3).arg(last, 0, 'f', 3));

        // The report's range and its stated start depth are the rows'.
        QCOMPARE(metres(SystemConfig::getRecStartDepth()), metres(first));
        QCOMPARE(metres(SystemConfig::getRecStopDepth()), metres(last));
        QStringList names, values;
        MainWindowTestAccess::printer(*m_window)->printerPreviewDialog()->printRenderer()->reportParameters(names,
                                                                                                            values);
        const int at = names.indexOf(QStringLiteral("初始深度(m)："));
        QVERIFY(at >= 0);
        QCOMPARE(values.at(at), metres(first));
        QCOMPARE(values.at(names.indexOf(QStringLiteral("结束深度(m)："))), metres(last));
        // Opening stores nothing into the companion: no save question when the file is closed.
        QCOMPARE(int(MainWindowTestAccess::fileHeader(*m_window)->blChanged), 0);

        // The design line (straight down) runs from the collar to the last row's depth.
        const QVector<TrackPoint3D> begin = MainWindowTestAccess::designLineBegin(*m_window);
        const QVector<TrackPoint3D> end = MainWindowTestAccess::designLineEnd(*m_window);
        QVERIFY(!begin.isEmpty() && !end.isEmpty());
        const double length =
            std::sqrt(std::pow(end.first().x - begin.first().x, 2) + std::pow(end.first().y - begin.first().y, 2) +
                      std::pow(end.first().z - begin.first().z, 2));
        QVERIFY2(qAbs(length - last) < 1e-3, qPrintable(QString::number(length)));

        // The gamma log opens at its top, on the rows' depths, with the gamma page's actions.
        QCOMPARE(action("activeViewGrCurve")->isVisible(), m_survey.gamma);
        if (m_survey.gamma) {
            const QList<QSharedPointer<GrDataInfo>> gamma = MainWindowTestAccess::grDataList(*m_window);
            QCOMPARE(gamma.size(), 2001);
            QCOMPARE(metres(gamma.first()->depth), metres(first));
            QCOMPARE(metres(gamma.last()->depth), metres(first + 2.0));
            // Gamma 100 at the first record, one more every 5 cm.
            QCOMPARE(gamma.at(1000)->gr_data, 120.0);
        }
    }

    // Every output of the hole: image pages from the rows' first depth to their last, each page showing the depths
    // it says, the stored fracture on the page and at the place of its depth, and the report stating the rows'
    // start.
    void outputsHoldTheRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("output");
        for (const RecordedDepthSurvey &s : RecordedDepthSurvey::addAndOpenKinds())
            for (const char *output : kOutputs)
                QTest::newRow(qPrintable(s.kind + QLatin1String(", ") + QLatin1String(output)))
                    << s.kind << QString::fromLatin1(output);
    }
    void outputsHoldTheRows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, output);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        addAndOpen(kind);
        if (QTest::currentTestFailed())
            return;
        const double first = m_survey.firstDepth(), last = m_survey.lastDepth();
        const double secLen = sectionLengthOf();
        usePageSettings(secLen);
        const int imagePages = int(std::lround((last - first) / secLen));

        const Output out = produce(output);
        // Nothing is said about the range: it is the rows'.
        QVERIFY2(out.boxes.isEmpty(), qPrintable(out.boxes.join('\n')));

        // The image pages in their order, each showing the whole metres that lie on it where they lie.
        int pageNumber = 0, marked = 0;
        for (int i = 0; i < out.pages.size(); ++i) {
            WallSeen seen;
            keep(out.pages.at(i), QStringLiteral("%1_%2_%3.png").arg(output, m_survey.baseName).arg(i));
            if (!wallOf(out.pages.at(i), &seen))
                continue;
            const double pageStart = first + pageNumber * secLen;
            ++pageNumber;
            QVector<double> expected;
            for (double m = std::ceil(pageStart); m < pageStart + secLen; m += 1.0) {
                const double f = (m - pageStart) / secLen;
                if (f > 0.05 && f < 0.95)
                    expected << f;
            }
            QVector<double> bands;
            for (double f : qAsConst(seen.bands))
                if (f > 0.03 && f < 0.97)
                    bands << f;
            QStringList found;
            for (double f : qAsConst(seen.bands))
                found << QString::number(f, 'f', 3);
            QVERIFY2(bands.size() == expected.size(), qPrintable(QStringLiteral("page %1 from %2 m, %3: bands at %4")
                                                                     .arg(i)
                                                                     .arg(pageStart)
                                                                     .arg(seen.where(), found.join(' '))));
            for (int k = 0; k < bands.size(); ++k)
                QVERIFY2(qAbs(bands.at(k) - expected.at(k)) < 0.02,
                         qPrintable(QStringLiteral("page %1 from %2 m: band at %3, expected %4")
                                        .arg(i)
                                        .arg(pageStart)
                                        .arg(bands.at(k))
                                        .arg(expected.at(k))));
            if (seen.red.isEmpty())
                continue;
            ++marked;
            const double top = (m_survey.fractureDepth - pageStart) / secLen;
            const double low = *std::min_element(seen.red.begin(), seen.red.end());
            const double high = *std::max_element(seen.red.begin(), seen.red.end());
            QVERIFY2(
                qAbs(low - top) < 0.02 && qAbs(high - (top + 0.05 / secLen)) < 0.02,
                qPrintable(
                    QStringLiteral("page %1: red from %2 to %3, fracture from %4").arg(i).arg(low).arg(high).arg(top)));
        }
        QCOMPARE(pageNumber, imagePages);
        QCOMPARE(marked, 1);

        if (output == "images") {
            // Named by their start depths.
            QStringList expected;
            for (int k = 0; k < imagePages; ++k)
                expected << QStringLiteral("%1_%2_%3.png")
                                .arg(m_survey.baseName)
                                .arg(k + 1)
                                .arg(metres(first + k * secLen).replace(QLatin1Char('.'), QLatin1Char('_')));
            // With the gamma log's page after them.
            if (m_survey.gamma)
                expected << QStringLiteral("%1_%2_gr_temp_desc.png").arg(m_survey.baseName).arg(imagePages + 1);
            QStringList names = out.imageNames;
            std::sort(expected.begin(), expected.end());
            std::sort(names.begin(), names.end());
            QCOMPARE(names, expected);
        } else if (output == "preview" || output == "print") {
            // The project page first, then the image pages and the gamma log's page, nothing else.
            QCOMPARE(out.pages.size(), 1 + imagePages + (m_survey.gamma ? 1 : 0));
        }
        if (output == "print") {
            // The project page states the rows' start.
            const QStringList pages = out.text.split(QLatin1Char('\f'));
            QVERIFY(pages.size() >= 1 + imagePages);
            const QString project = pages.first().simplified();
            QVERIFY2(project.contains(QStringLiteral("初始深度(m)： %1").arg(metres(first))) ||
                         project.contains(QStringLiteral("初始深度(m)：%1").arg(metres(first))),
                     qPrintable(project));
        }
        if (output == "word") {
            bool stated = false;
            for (const QStringList &row : qAsConst(out.table))
                if (row.value(0) == QStringLiteral("初始深度(m)："))
                    stated = row.value(1) == metres(first);
            QVERIFY2(stated, qPrintable([&] {
                         QStringList t;
                         for (const QStringList &row : out.table)
                             t << row.join(" | ");
                         return t.join("\n");
                     }()));
        }
    }

    // A range that holds no row, or that has no length, is refused before anything is asked or written, naming the
    // range (and the rows' depths); the answer goes through the window system.
    void rangeWithoutRowsIsRefused_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<QString>("said");
        for (const char *output : kOutputs) {
            QTest::newRow(qPrintable(QStringLiteral("no rows, %1").arg(output)))
                << QString::fromLatin1(output) << 0.0 << 5.0
                << QStringLiteral("打印深度范围 0.00 ~ 5.00 m 内没有图像数据，本文件的图像深度为 12.35 ~ 14.35 m");
            // A report of no picture would be saved as if it held one; page images would say "共 0 张".
            QTest::newRow(qPrintable(QStringLiteral("no length, %1").arg(output)))
                << QString::fromLatin1(output) << 12.70 << 12.70
                << QStringLiteral("打印深度范围 12.70 ~ 12.70 m 的长度为零，没有可输出的图像。");
        }
    }
    void rangeWithoutRowsIsRefused()
    {
        QFETCH(QString, output);
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(QString, said);
        addAndOpen(RecordedDepthSurvey::kinds().at(0).kind);
        if (QTest::currentTestFailed())
            return;
        usePageSettings(1.0);
        SystemConfig::setRecStartDepth(start);
        SystemConfig::setRecStopDepth(stop);
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(said, QStringLiteral("OK"));
        const char *command = output == "word"      ? "actionFileExportToWord"
                              : output == "images"  ? "actionFileExportToImage"
                              : output == "preview" ? "actionFilePrintPreview"
                                                    : "actionFilePrint";
        action(command)->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 1);
        QVERIFY(!MainWindowTestAccess::printer(*m_window)->isTaskRunning());
        QVERIFY(!QFile::exists(path(m_survey.baseName + QStringLiteral(".pdf"))));
        QCOMPARE(QDir(m_dir->path()).entryList({"*.docx", "PNG"}), QStringList());
        // The range stays as the user typed it.
        QCOMPARE(SystemConfig::getRecStartDepth(), start);
        QCOMPARE(SystemConfig::getRecStopDepth(), stop);
    }

    // A range that reaches beyond the rows puts out the part that holds them, and says so: no page goes out empty,
    // and what goes out is what the box says. A range that ends inside a section ends its last page there, in every
    // output (the page images and the Word report drew the whole section).
    void rangeBeyondTheRowsIsCut_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("imagePages");
        QTest::addColumn<double>("lastPageShare"); // of a whole page's wall
        for (const char *output : kOutputs) {
            QTest::newRow(qPrintable(QStringLiteral("to the rows' end, %1").arg(output)))
                << QString::fromLatin1(output) << 40.0 << 10 << 1.0;
            QTest::newRow(qPrintable(QStringLiteral("ending 1 m into a section, %1").arg(output)))
                << QString::fromLatin1(output) << 31.0 << 6 << 0.5;
        }
    }
    void rangeBeyondTheRowsIsCut()
    {
        QFETCH(QString, output);
        QFETCH(double, stop);
        QFETCH(int, imagePages);
        QFETCH(double, lastPageShare);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        addAndOpen(RecordedDepthSurvey::kinds().at(1).kind);
        if (QTest::currentTestFailed())
            return;
        usePageSettings(2.0);
        // From the header's start: fifteen metres above the first row.
        SystemConfig::setRecStartDepth(5.0);
        SystemConfig::setRecStopDepth(stop);
        const QString said = QStringLiteral("打印深度范围 5.00 ~ %1 m 超出本文件的图像深度 20.00 ~ 40.00 m，"
                                            "只输出有图像数据的 20.00 ~ %1 m。")
                                 .arg(metres(stop));
        const Output out = produce(output, said);
        QCOMPARE(out.boxes, QStringList{said});
        QCOMPARE(SystemConfig::getRecStartDepth(), 20.0);
        QCOMPARE(SystemConfig::getRecStopDepth(), stop);
        // The image pages, each with its wall; the print and the preview begin with the project page.
        const int first = output == "preview" || output == "print" ? 1 : 0;
        QCOMPARE(out.pages.size(), first + imagePages);
        QVector<int> heights;
        for (int i = first; i < out.pages.size(); ++i) {
            WallSeen seen;
            QVERIFY2(wallOf(out.pages.at(i), &seen), qPrintable(QStringLiteral("page %1 shows no wall").arg(i)));
            keep(out.pages.at(i), QStringLiteral("cut_%1_%2_%3.png").arg(output).arg(stop).arg(i));
            heights << seen.bottom - seen.top;
        }
        // The last page's wall ends at the range's end: half a section of 2 m holds half a page's wall.
        const double share = double(heights.last()) / heights.first();
        QVERIFY2(qAbs(share - lastPageShare) < 0.03, qPrintable(QStringLiteral("the last wall is %1 of a page's, "
                                                                               "expected %2")
                                                                    .arg(share)
                                                                    .arg(lastPageShare)));
    }

    // Marks imported from an old nine-column workbook or from an old project stand only where the rows are.
    void importedMarksWhereTheRowsAre_data() { addKinds(); }
    void importedMarksWhereTheRowsAre()
    {
        QFETCH(QString, kind);
        addAndOpen(kind);
        if (QTest::currentTestFailed())
            return;
        // One row between the header's start and the first row (where no row is), one on the rows.
        // (A row may lie up to a metre beyond the hole, as the lists round depths.)
        const double above = m_survey.keptAtRecordedDepth() ? (m_survey.headerStart() + m_survey.firstDepth()) / 2
                                                            : m_survey.firstDepth() - 2.0;
        const double on = m_survey.firstDepth() + 0.5;
        WorkbookModel book;
        WorkbookSheet &sheet = book.sheet(0);
        const QStringList titles{"序号",     "起始深度", "终止深度", "长度", "高程",
                                 "起始像素", "终止像素", "描述",     "坐标"};
        for (int c = 0; c < titles.size(); ++c)
            sheet.setCell(1, c + 1, titles.at(c));
        int r = 2;
        for (double depth : {above, on}) {
            sheet.setCell(r, 1, QString::number(r - 2));
            sheet.setCell(r, 2, QString::number(depth, 'f', 3));
            sheet.setCell(r, 3, QString::number(depth + 0.1, 'f', 3));
            sheet.setCell(r, 4, QStringLiteral("0.1"));
            sheet.setCell(r, 5, QStringLiteral("0"));
            sheet.setCell(r, 6, QStringLiteral("10"));
            sheet.setCell(r, 7, QStringLiteral("20"));
            sheet.setCell(r, 8, QStringLiteral("岩层 %1").arg(metres(depth)));
            sheet.setCell(r, 9, QStringLiteral("(0, 10); (0, 20)"));
            ++r;
        }
        const QString workbook = path(QStringLiteral("old.xlsx"));
        QVERIFY(WorkbookWriter::write(book, workbook));
        {
            DialogAnswerer answers({workbook, QStringLiteral("是"), QStringLiteral("OK")});
            QVERIFY(QMetaObject::invokeMethod(m_window, "on_activeToolOldRockExcel_triggered"));
            QVERIFY2(answers.texts.size() == 3 && answers.texts.at(2).contains(QStringLiteral("已导入 1 条记录")) &&
                         answers.texts.at(2).contains(QStringLiteral("另有 1 行")),
                     qPrintable(answers.texts.join('\n')));
        }
        QList<QSharedPointer<RockDescInfo>> stored;
        db()->getRockDescInfoList(stored);
        QStringList texts;
        for (const auto &m : qAsConst(stored))
            texts << m->rock_desc;
        QCOMPARE(texts, QStringList{QStringLiteral("岩层 %1").arg(metres(on))});

        // So do the marks read from an old project.
        QList<QSharedPointer<RockDescInfo>> old;
        for (double depth : {above, on + 0.2}) {
            auto mark = QSharedPointer<RockDescInfo>::create();
            mark->desc_type = 1;
            mark->start_depth = depth;
            mark->stop_depth = depth + 0.1;
            mark->start_pixel = 10;
            mark->stop_pixel = 20;
            mark->coord_pos = QStringLiteral("(0, 10); (0, 20); ");
            mark->rock_desc = QStringLiteral("旧工程 %1").arg(metres(depth));
            old << mark;
        }
        {
            DialogAnswerer answers({QStringLiteral("是"), QStringLiteral("OK")});
            MainWindowTestAccess::importOldProjectMarks(*m_window, old);
            // The end names the mark it replaced after the count.
            QVERIFY2(answers.texts.size() == 2 &&
                         answers.texts.at(1).startsWith(QStringLiteral("导入 1 条记录，跳过 1 条不可用的记录。")) &&
                         answers.texts.at(1).contains(QStringLiteral("已删除本孔原有的 1 条记录")),
                     qPrintable(answers.texts.join('\n')));
        }
        stored.clear();
        db()->getRockDescInfoList(stored);
        texts.clear();
        for (const auto &m : qAsConst(stored))
            texts << m->rock_desc;
        QCOMPARE(texts, QStringList{QStringLiteral("旧工程 %1").arg(metres(on + 0.2))});
    }

    // A survey whose rows begin at 80.08 m, in 2 m sections: the first tick (80.1 m) lies 2 cm under the top, too close
    // for two labels. In every output the label beside the top edge states the top's depth, "80.08m", standing above
    // the edge as every label stands above its tick; it is wider than the "80.2" under it. (The tick's "80.1" stood
    // across the top edge, read as the top's depth.)
    void firstLabelStatesTheTopDepth_data()
    {
        addOutputs();
    }
    void firstLabelStatesTheTopDepth()
    {
        QFETCH(QString, output);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        const RecordedDepthSurvey survey{
            QStringLiteral("kept at 80.08 m, header 78 m"), QStringLiteral("ZK80"), 7800, 100000, 2080, 1, 2001, 81.0};
        addAndOpen(survey);
        if (QTest::currentTestFailed())
            return;
        usePageSettings(2.0);
        QCOMPARE(metres(SystemConfig::getRecStartDepth()), QStringLiteral("80.08"));
        const Output out = produce(output);
        QVERIFY2(out.boxes.isEmpty(), qPrintable(out.boxes.join('\n')));
        int walls = 0;
        for (int i = 0; i < out.pages.size(); ++i) {
            WallSeen seen;
            if (!wallOf(out.pages.at(i), &seen))
                continue;
            ++walls;
            keep(out.pages.at(i), QStringLiteral("toplabel_%1_%2.png").arg(output).arg(i));
            int edge = 0;
            QString why;
            const QVector<LabelInk> labels = labelsBelowTheTop(out.pages.at(i), seen, &edge, &why);
            QVERIFY2(why.isEmpty() && labels.size() >= 2, qPrintable(why));
            const LabelInk &top = labels.at(0), &next = labels.at(1);
            const QString seenText = QStringLiteral("page %1, top edge at %2: labels at %3..%4 (%5 wide), %6..%7 (%8)")
                                         .arg(i)
                                         .arg(edge)
                                         .arg(top.top)
                                         .arg(top.bottom)
                                         .arg(top.width)
                                         .arg(next.top)
                                         .arg(next.bottom)
                                         .arg(next.width);
            // Above the edge, not across it, and the longer text.
            QVERIFY2(top.bottom <= edge && top.top >= edge - out.pages.at(i).height() / 30, qPrintable(seenText));
            QVERIFY2(top.width * 4 >= next.width * 5, qPrintable(seenText));
        }
        QCOMPARE(walls, 1);
    }

    // Page labels read off the drawn page: a survey's first page, its top label beside the wall's top edge. Its ink is
    // as wide as the text drawn alone in the report's font at the page's resolution (the Word report's pictures are
    // the page images made smaller), so that no glyph of it is cut: the depth column's left edge cut the first digit
    // of labels off a tenth ("80.08m" read "30.08m") and of three digits ("100.0m" read "00.0m").
    void firstLabelIsWhole_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("headerCm");
        QTest::addColumn<int>("firstCount"); // 1 mm counts; 0: the rows begin at the header's start
        QTest::addColumn<QString>("top");
        const struct {
            int headerCm, firstCount;
            const char *top;
        } starts[] = {{0, 12350, "12.35m"},
                      {7800, 2080, "80.08m"},
                      {10000, 80, "100.08m"},
                      {10000, 0, "100.0m"},
                      {59800, 0, "598.0m"}};
        for (const auto &s : starts)
            for (const char *output : kOutputs)
                QTest::addRow("from %s, %s", s.top, output)
                    << QString::fromLatin1(output) << s.headerCm << s.firstCount << QString::fromLatin1(s.top);
    }
    void firstLabelIsWhole()
    {
        QFETCH(QString, output);
        QFETCH(int, headerCm);
        QFETCH(int, firstCount);
        QFETCH(QString, top);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        const RecordedDepthSurvey survey{QStringLiteral("from ") + top,
                                         QStringLiteral("ZK%1").arg(headerCm),
                                         headerCm,
                                         100000,
                                         firstCount,
                                         1,
                                         2001,
                                         headerCm / 100.0 + firstCount / 1000.0 + 0.5};
        addAndOpen(survey);
        if (QTest::currentTestFailed())
            return;
        usePageSettings(2.0);
        const Output out = produce(output);
        QVERIFY2(out.boxes.isEmpty(), qPrintable(out.boxes.join('\n')));
        // The text alone in the report's font: the print and its preview at 150 dpi, the page images at 300 dpi.
        const bool printed = output == "preview" || output == "print";
        WordOperation fonts;
        fonts.initPageMetrics(printed ? 150 : 300);
        const QFontMetrics fm(fonts.m_scalerTextFont);
        QImage alone(fm.horizontalAdvance(top) + 40, fm.height() + 20, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter painter(&alone);
            painter.setFont(fonts.m_scalerTextFont);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(20, 10 + fm.ascent()), top);
        }
        int left = alone.width(), right = -1;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                if (qGray(alone.pixel(x, y)) < 110)
                    left = qMin(left, x), right = qMax(right, x);
        QVERIFY(right > left);
        int walls = 0;
        for (int i = 0; i < out.pages.size(); ++i) {
            WallSeen seen;
            if (!wallOf(out.pages.at(i), &seen))
                continue;
            ++walls;
            keep(out.pages.at(i), QStringLiteral("firstlabel_%1_%2_%3.png").arg(headerCm).arg(firstCount).arg(output));
            int edge = 0;
            QString why;
            const QVector<LabelInk> labels = labelsBelowTheTop(out.pages.at(i), seen, &edge, &why);
            QVERIFY2(why.isEmpty() && !labels.isEmpty(), qPrintable(why));
            const LabelInk &label = labels.at(0);
            const double expected = (right - left + 1) * (printed ? 1.0 : out.pages.at(i).width() / 2480.0);
            QVERIFY2(std::fabs(label.width - expected) <= qMax(2.0, expected * 0.02),
                     qPrintable(QStringLiteral("page %1: \"%2\" %3 pixels wide, alone %4, at y %5..%6 (edge %7)")
                                    .arg(i)
                                    .arg(top)
                                    .arg(label.width)
                                    .arg(expected, 0, 'f', 1)
                                    .arg(label.top)
                                    .arg(label.bottom)
                                    .arg(edge)));
        }
        QCOMPARE(walls, 1);
    }

    // A survey of 1002 rows, 10.000 .. 11.001 m, in 1 m sections with the range the opening set: the last section
    // holds two rows, too few for a picture. Every output says so and puts out the rest, 10.00 .. 11.00 m, where the
    // page images and the Word report wrote nothing and said "操作失败！" alone.
    void shortLastSectionIsLeftOutAndSaid_data()
    {
        addOutputs();
    }
    void shortLastSectionIsLeftOutAndSaid()
    {
        QFETCH(QString, output);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        const RecordedDepthSurvey survey{
            QStringLiteral("1002 rows from 10 m"), QStringLiteral("ZK11"), 1000, 100000, 0, 1, 1002, 10.5};
        addAndOpen(survey);
        if (QTest::currentTestFailed())
            return;
        usePageSettings(1.0);
        QCOMPARE(QString::number(SystemConfig::getRecStopDepth(), 'f', 3), QStringLiteral("11.001"));
        const QString said =
            QStringLiteral("打印深度范围 10.00 ~ 11.001 m 的最后一段 11.00 ~ 11.001 m 只有 2 行图像数据，"
                           "不足以成图，不输出；只输出 10.00 ~ 11.00 m。");
        const Output out = produce(output, said);
        QCOMPARE(out.boxes, QStringList{said});
        QCOMPARE(SystemConfig::getRecStopDepth(), 11.0);
        // One image page of the whole first metre, after the project page of the print and the preview.
        const int first = output == "preview" || output == "print" ? 1 : 0;
        QCOMPARE(out.pages.size(), first + 1);
        WallSeen seen;
        QVERIFY(wallOf(out.pages.at(first), &seen));
        keep(out.pages.at(first), QStringLiteral("shortlast_%1.png").arg(output));
        // The whole metre: 11 m at its end, no whole metre between (the top's band of 10 m lies under the hole-diameter
        // arrow, which may hide it).
        QStringList bands;
        bool between = false;
        for (double f : qAsConst(seen.bands)) {
            bands << QString::number(f, 'f', 4);
            between = between || (f >= 0.02 && f <= 0.98);
        }
        QVERIFY2(!seen.bands.isEmpty() && seen.bands.last() > 0.98 && !between,
                 qPrintable(seen.where() + QStringLiteral(", bands at ") + bands.join(' ')));
        if (output == "images")
            QCOMPARE(out.imageNames, QStringList{QStringLiteral("ZK11_1_10_00.png")});
        // The next output of that range leaves the section out too, and says so again, as every later one does.
        const int count = int(sizeof(kOutputs) / sizeof(kOutputs[0]));
        int at = 0;
        while (at < count && output != QLatin1String(kOutputs[at]))
            ++at;
        const char *next = kOutputs[(at + 1) % count];
        const Output again = produce(QString::fromLatin1(next), said);
        QCOMPARE(again.boxes, QStringList{said});
        QCOMPARE(SystemConfig::getRecStopDepth(), 11.0);
        const int againFirst = qstrcmp(next, "preview") == 0 || qstrcmp(next, "print") == 0 ? 1 : 0;
        QCOMPARE(again.pages.size(), againFirst + 1);
    }

    // A survey whose depths jump from 29.50 m to 39.50 m (the check lets such a jump pass), in 2 m sections: four
    // sections inside the range hold no row. Every output refuses it before anything is asked or written, naming
    // them, where the page images and the Word report stopped at the first with "操作失败！" and the print and the
    // preview put out blank pages without a word.
    void sectionsWithoutRowsAreSaid_data()
    {
        addOutputs();
    }
    void sectionsWithoutRowsAreSaid()
    {
        QFETCH(QString, output);
        const RecordedDepthSurvey survey{QStringLiteral("jumping from 29.5 to 39.5 m"),
                                         QStringLiteral("ZK28"),
                                         2800,
                                         100000,
                                         0,
                                         1,
                                         3001,
                                         28.5,
                                         1500,
                                         10000};
        addAndOpen(survey);
        if (QTest::currentTestFailed())
            return;
        usePageSettings(2.0);
        QCOMPARE(metres(SystemConfig::getRecStartDepth()), QStringLiteral("28.00"));
        QCOMPARE(metres(SystemConfig::getRecStopDepth()), QStringLiteral("41.00"));
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expect(QStringLiteral("打印深度范围 28.00 ~ 41.00 m 中，30.00 ~ 38.00 m 有 4 段没有足够的图像数据"),
                     QStringLiteral("OK"));
        const char *command = output == "word"      ? "actionFileExportToWord"
                              : output == "images"  ? "actionFileExportToImage"
                              : output == "preview" ? "actionFilePrintPreview"
                                                    : "actionFilePrint";
        action(command)->trigger();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(modal.seen().size(), 1);
        QVERIFY(!MainWindowTestAccess::printer(*m_window)->isTaskRunning());
        QVERIFY(!QFile::exists(path(m_survey.baseName + QStringLiteral(".pdf"))));
        QCOMPARE(QDir(m_dir->path()).entryList({"*.docx", "PNG"}), QStringList());
        QCOMPARE(metres(SystemConfig::getRecStopDepth()), QStringLiteral("41.00"));
    }

    // The trajectory file keeps the header's start depth, the counts' origin, with the rows' counts: a reader
    // finds the rows at their depths, and the hole's depth is the last station's.
    void trajectoryFileAtTheRowsDepths_data() { addKinds(); }
    void trajectoryFileAtTheRowsDepths()
    {
        QFETCH(QString, kind);
        m_survey = RecordedDepthSurvey::kindNamed(kind);
        m_qsi = path(m_survey.baseName + QStringLiteral(".qsi"));
        QVERIFY(m_survey.write(m_qsi));
        const QString qsg = path(QStringLiteral("track.qsg"));
        QCOMPARE(TrackFileWriter::exportTrackFile(m_qsi, qsg, 10.0), TrackFileWriter::Written);
        const QByteArray bytes = ProbeFileWriter::readBytes(qsg);
        QVERIFY(bytes.size() > 512 + 13);
        TrackFileHeader header;
        std::memcpy(&header, bytes.constData(), sizeof header);
        const double start = QByteArray(header.szStartDepth).toDouble();
        const double step = QByteArray(header.szPulseStep).toDouble();
        QCOMPARE(metres(start), metres(m_survey.headerStart()));
        qint32 firstCount = 0, lastCount = 0;
        std::memcpy(&firstCount, bytes.constData() + 512, 4);
        std::memcpy(&lastCount, bytes.constData() + bytes.size() - 13, 4);
        // The first record is the first row 10 cm from count 0: the first row itself where the counts begin far from
        // 0.
        QCOMPARE(metres(start + firstCount * step / 1000.0),
                 metres(m_survey.firstDepth() + (m_survey.keptAtRecordedDepth() ? 0.0 : 0.1)));
        QCOMPARE(metres(start + lastCount * step / 1000.0), metres(m_survey.lastDepth()));
        QCOMPARE(QByteArray(header.szHoleDepth).toDouble(), QString(metres(m_survey.lastDepth())).toDouble());
    }
};

QTEST_MAIN(TestTrueDepthSurvey)
#include "tst_truedepthsurvey.moc"
