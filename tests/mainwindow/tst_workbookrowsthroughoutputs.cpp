// A geological list with rows that hold no depth, a range typed deeper end first and rows beyond the survey, imported
// through the window's 导入当前版本岩性表 into a survey of 2 m opened from its project: what is stored, which rows the
// import names, that a list of which no row can be read keeps the hole's marks; and a mark the project holds beyond
// the survey (as such imports once stored) in none of the Word report's tables and not in the rock-description
// workbook, which says so.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/showdatawidget.h"
#include "print/printeroperation.h"
#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "print/workbookwriter.h"
#include "report/reporttestenv.h"
#include "support/datafilefixture.h"
#include "support/dialoganswerer.h"
#include "support/holefileadding.h"
#include "support/mainwindowtestaccess.h"
#include "support/modalhelper.h"
#include "support/openedurls.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"
#include "support/testwait.h"

namespace
{

constexpr int kWidth = 70;      // 64 pixels
constexpr int kEncoderStep = 2; // 0.5 mm a count: 1 mm a row
constexpr int kRows = 2001;     // 0 .. 2 m
const char *const kSheet = "ZK01";

// A sheet of our geological list: row 1 the titles, then one row per entry of (depth, dip direction, dip,
// description); an empty depth leaves the cell out. merges: ranges of column B, as "first:last" rows.
bool writeList(const QString &file, const QList<QStringList> &rows, const QList<QPair<int, int>> &merges = {})
{
    WorkbookModel book;
    if (!book.renameSheet(0, QString::fromUtf8(kSheet)))
        return false;
    WorkbookSheet &sheet = book.sheet(0);
    const QStringList titles{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setCell(1, c + 1, titles.at(c));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        const int columns[] = {2, 4, 5, 6};
        for (int i = 0; i < row.size() && i < 4; ++i)
            if (!row.at(i).isEmpty())
                sheet.setCell(r + 2, columns[i], row.at(i));
    }
    for (const auto &m : merges) {
        WorkbookSheet::Range range;
        range.firstRow = m.first;
        range.lastRow = m.second;
        range.firstColumn = range.lastColumn = 2;
        if (!sheet.mergeCells(range))
            return false;
    }
    return WorkbookWriter::write(book, file);
}

QSharedPointer<RockDescInfo> fracture(double start, double stop, double dipDirection, double dip, const QString &text)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = 2;
    m->start_depth = start;
    m->stop_depth = stop;
    m->start_pixel = int(start * 1000);
    m->stop_pixel = int(stop * 1000);
    m->rock_len = stop - start;
    m->h_angle = dipDirection;
    m->p_angle = dip;
    m->rock_desc = text;
    m->coord_pos = QStringLiteral("(40, %1); (8, %2); ").arg(m->start_pixel).arg(m->stop_pixel);
    return m;
}

QStringList storedMarks(MainWindow &w)
{
    QList<QSharedPointer<RockDescInfo>> marks;
    MainWindowTestAccess::database(w)->getRockDescInfoList(marks);
    QStringList out;
    for (const auto &m : qAsConst(marks))
        out << QStringLiteral("%1 %2 ~ %3 (%4)")
                   .arg(m->rock_desc)
                   .arg(m->start_depth, 0, 'f', 3)
                   .arg(m->stop_depth, 0, 'f', 3)
                   .arg(m->rock_len, 0, 'f', 3);
    return out;
}

} // namespace

class TestWorkbookRowsThroughOutputs : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_template, m_project, m_qsi;
    OpenedUrls m_documents;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void openHole(MainWindow &w)
    {
        // The test's own arguments (a test function's name) are no file for the window to open.
        MainWindowTestAccess::setArguments(w, {});
        w.resize(1400, 900);
        w.show();
        QVERIFY(w.openStartupFile(m_project));
        ModalHelper modal;
        QVERIFY(QMetaObject::invokeMethod(MainWindowTestAccess::viewContainer(w), "selectedFile", Q_ARG(int, 0)));
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QCOMPARE(MainWindowTestAccess::dataFilePath(w), m_qsi);
    }

    // The window's import of the list: the file picked, the replacement confirmed, and the texts of the boxes.
    QStringList importList(MainWindow &w, const QString &file)
    {
        QAction *command = w.findChild<QAction *>(QStringLiteral("activeToolCurrRockExcel"));
        if (!command || !command->isEnabled())
            return {QStringLiteral("no command")};
        DialogAnswerer answers({file, QStringLiteral("是"), QStringLiteral("OK")});
        command->trigger();
        return answers.texts;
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
            rows[n].pixels.fill(0x8410, kWidth - 6);
            rows[n].tail.encoder = n * kEncoderStep;
        }
        QVERIFY(ProbeFileWriter::writeQsi(m_qsi, DataFileFixture::header(kWidth, 0), rows));
        QCOMPARE(addHoleFilesToProject(m_template, {m_qsi}), 1);
        QDesktopServices::setUrlHandler("file", &m_documents, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void init()
    {
        QFile::remove(m_project);
        QVERIFY(QFile::copy(m_template, m_project));
        QFile(m_project).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ReportTestEnv::usePages(0.0, 2.0, 1.0, true);
        SystemConfig::setRockDepthDecimalLen(3);
        SystemConfig::setRockDescListMode(0);
        m_documents.opened.clear();
    }

    // Blank, merged and reversed depth cells and rows beyond the survey, in one list (the rows taken have no attitude,
    // so that they keep the depths typed). Once the blank and the merged rows became marks at 0 m, the reversed one
    // a mark of length −0.2 m, and the rows beyond the survey went in without a word.
    void rowsNamedAtTheImport()
    {
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        const QString file = path("rows.xlsx");
        QVERIFY(writeList(file,
                          {
                              {"0.500 ～ 0.600", "", "", "第2行"},
                              {"", "", "", "第3行无孔深"},
                              {"0.800 ～ 0.600", "", "", "第4行颠倒"},
                              {"1.000 ～ 1.100", "", "", "第5行"},
                              {"", "100.00SE", "∠50.00", "第6行合并"},
                              {"2.500", "", "", "第7行孔底以下"},
                              {"1.970 ～ 2.030", "", "", "第8行跨孔底"},
                          },
                          {{5, 6}}));
        const QStringList texts = importList(w, file);
        QCOMPARE(texts.size(), 3); // the file, the confirmation, the result
        QCOMPARE(storedMarks(w), (QStringList{"第2行 0.500 ~ 0.600 (0.100)", "第4行颠倒 0.600 ~ 0.800 (0.200)",
                                              "第5行 1.000 ~ 1.100 (0.100)", "第8行跨孔底 1.970 ~ 2.000 (0.030)"}));
        const QString said = texts.at(2);
        for (const QString &line :
             {QStringLiteral("已导入 4 条记录。"), QStringLiteral("\n另有 3 行未导入。"),
              QStringLiteral("\n工作表“ZK01”中："), QStringLiteral("\n第 3 行：孔深（B 列）为空，未导入。"),
              QStringLiteral("\n第 6 行：孔深（B 列）在合并单元格中，本行没有自己的孔深，未导入。"),
              QStringLiteral("\n第 7 行：深度不在本孔图像范围（0.000 ～ 2.000 m）内，未导入。"),
              QStringLiteral("\n第 4 行：孔深起止深度颠倒，已按由浅到深导入。"),
              QStringLiteral("\n第 8 行：标记超出本孔图像范围（0.000 ～ 2.000 m），只导入范围内的部分。")})
            QVERIFY2(said.contains(line), qPrintable(said + QStringLiteral("\n--- lacks ---\n") + line));
        QVERIFY2(!said.contains(QStringLiteral("第 2 行")) && !said.contains(QStringLiteral("第 5 行")),
                 qPrintable(said));
    }

    // Another program's list: a running number first and the hole number merged over its rows, so that our depth
    // column holds the hole number or nothing. No row is read: the hole keeps its marks, and the titles are named.
    void listOfAnotherProgramKeepsTheMarks()
    {
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReportTestEnv::storeMarks(*MainWindowTestAccess::database(w),
                                          {fracture(1.2, 1.25, 135, 40, QStringLiteral("已有裂隙"))}));
        const QString file = path("other.xlsx");
        {
            WorkbookModel book;
            QVERIFY(book.renameSheet(0, QString::fromUtf8(kSheet)));
            WorkbookSheet &sheet = book.sheet(0);
            const QStringList titles{"序号", "孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"};
            for (int c = 0; c < titles.size(); ++c)
                sheet.setCell(1, c + 1, titles.at(c));
            for (int r = 2; r <= 4; ++r) {
                sheet.setCell(r, 1, double(r - 1));
                sheet.setCell(r, 3, QStringLiteral("%1 ～ %2").arg(r * 0.3, 0, 'f', 3).arg(r * 0.3 + 0.05, 0, 'f', 3));
                sheet.setCell(r, 4, QStringLiteral("N10.00E"));
                sheet.setCell(r, 5, QStringLiteral("100.00SE"));
                sheet.setCell(r, 6, QStringLiteral("∠50.00"));
                sheet.setCell(r, 7, QStringLiteral("裂隙"));
            }
            sheet.setCell(2, 2, QStringLiteral("ZK01"));
            WorkbookSheet::Range hole;
            hole.firstRow = 2;
            hole.lastRow = 4;
            hole.firstColumn = hole.lastColumn = 2;
            QVERIFY(sheet.mergeCells(hole));
            QVERIFY(WorkbookWriter::write(book, file));
        }
        const QStringList texts = importList(w, file);
        QCOMPARE(texts.size(), 3);
        QCOMPARE(storedMarks(w), QStringList{"已有裂隙 1.200 ~ 1.250 (0.050)"});
        const QString said = texts.at(2);
        for (const QString &line :
             {QStringLiteral("未从文件中读取到任何记录，已有记录未作修改！"),
              QStringLiteral("\n工作表“ZK01”第 1 行的列标题不是本程序岩性表的标题（B 列为“孔号”，D 列为“走向(°)”，"
                             "E 列为“倾向(°)”，F 列为“倾角(°)”），未读取任何行。"),
              QStringLiteral("\n应为：B 列“孔深(m)”，D 列“倾向(°)”，E 列“倾角(°)”，F 列“地质现象”。")})
            QVERIFY2(said.contains(line), qPrintable(said + QStringLiteral("\n--- lacks ---\n") + line));
    }

    // A list cut short (a copy broken off): nothing of it is read, and the hole keeps its marks, as the replacement
    // starts only after every row has been read.
    void damagedListKeepsTheMarks()
    {
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReportTestEnv::storeMarks(*MainWindowTestAccess::database(w),
                                          {fracture(1.2, 1.25, 135, 40, QStringLiteral("已有裂隙"))}));
        const QString file = path("cut.xlsx");
        QVERIFY(writeList(file, {{"0.500 ～ 0.600", "", "", "好行"}, {"0.700 ～ 0.800", "", "", "好行"}}));
        QFile cut(file);
        QVERIFY(cut.resize(cut.size() / 2));
        const QStringList texts = importList(w, file);
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts.at(2).contains(QStringLiteral("未从文件中读取到任何记录，已有记录未作修改！")),
                 qPrintable(texts.at(2)));
        // Why: the file, not its rows.
        QVERIFY2(texts.at(2).contains(QStringLiteral("文件无法作为 Excel 工作簿读取")), qPrintable(texts.at(2)));
        QCOMPARE(storedMarks(w), QStringList{"已有裂隙 1.200 ~ 1.250 (0.050)"});
    }

    // Sheets refused as a whole say why, and the hole keeps its marks: another program's list whose depth column
    // lines up with ours (its dips once went in as dip directions, and its descriptions as dips of 0°), and a sheet of
    // a million rows (once "nothing read" and no more).
    void refusedSheetsSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("another program's titles")
            << "titles"
            << "工作表“ZK01”第 1 行的列标题不是本程序岩性表的标题（B 列为“深度(m)”，D 列为“倾角(°)”，E 列为“描述”）";
        QTest::newRow("a million rows") << "rows"
                                        << "工作表“ZK01”有 1000000 行数据，超过可导入的 100000 行。";
    }
    void refusedSheetsSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReportTestEnv::storeMarks(*MainWindowTestAccess::database(w),
                                          {fracture(1.2, 1.25, 135, 40, QStringLiteral("已有裂隙"))}));
        const QString file = path(kind + ".xlsx");
        {
            WorkbookModel book;
            QVERIFY(book.renameSheet(0, QString::fromUtf8(kSheet)));
            WorkbookSheet &sheet = book.sheet(0);
            const QStringList titles =
                kind == "titles" ? QStringList{"序号", "深度(m)", "倾向(°)", "倾角(°)", "描述"}
                                 : QStringList{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"};
            for (int c = 0; c < titles.size(); ++c)
                sheet.setCell(1, c + 1, titles.at(c));
            if (kind == "titles") {
                for (int r = 2; r <= 4; ++r) {
                    sheet.setCell(r, 1, double(r - 1));
                    sheet.setCell(r, 2, QStringLiteral("%1").arg(r * 0.3, 0, 'f', 3));
                    sheet.setCell(r, 3, 135.0);
                    sheet.setCell(r, 4, 50.0);
                    sheet.setCell(r, 5, QStringLiteral("裂隙"));
                }
            } else {
                sheet.setCell(2, 2, QStringLiteral("0.500 ～ 0.600"));
                sheet.setCell(1000001, 2, QStringLiteral("0.700 ～ 0.800"));
            }
            QVERIFY(WorkbookWriter::write(book, file));
        }
        const QStringList texts = importList(w, file);
        QCOMPARE(texts.size(), 3);
        QCOMPARE(storedMarks(w), QStringList{"已有裂隙 1.200 ~ 1.250 (0.050)"});
        QVERIFY2(texts.at(2).contains(QStringLiteral("未从文件中读取到任何记录，已有记录未作修改！\n") + words),
                 qPrintable(texts.at(2)));
    }

    // Angle cells that are no plain number refuse their rows, named by row and column, where they were once stored as
    // attitudes of 0°; a number with its unit is read.
    void anglesThatAreNoNumberAreNamed()
    {
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        const QString file = path("angles.xlsx");
        QVERIFY(writeList(file, {
                                    {"0.500 ～ 0.600", "135°", "50度", "单位"},
                                    {"0.700 ～ 0.800", "135", "约60", "约数"},
                                    {"0.900 ～ 1.000", "SE45°", "50", "字母在前"},
                                    {"1.100 ～ 1.200", "=100+35", "50", "公式"},
                                }));
        const QStringList texts = importList(w, file);
        QCOMPARE(texts.size(), 3);
        QStringList stored = storedMarks(w);
        QCOMPARE(stored.size(), 1);
        QVERIFY2(stored.first().startsWith(QStringLiteral("单位")), qPrintable(stored.join('\n')));
        QList<QSharedPointer<RockDescInfo>> marks;
        MainWindowTestAccess::database(w)->getRockDescInfoList(marks);
        QCOMPARE(marks.first()->h_angle, 135.0);
        QCOMPARE(marks.first()->p_angle, 50.0);
        const QString said = texts.at(2);
        for (const QString &line :
             {QStringLiteral("已导入 1 条记录。"), QStringLiteral("\n另有 3 行未导入。"),
              QStringLiteral("\n第 4–5 行：倾向（D 列）不是可读的角度（只读数字，可带单位 ° 或 度），未导入。"),
              QStringLiteral("\n第 3 行：倾角（E 列）不是可读的角度（只读数字，可带单位 ° 或 度），未导入。")})
            QVERIFY2(said.contains(line), qPrintable(said + QStringLiteral("\n--- lacks ---\n") + line));
    }

    // The replacement deletes every mark of the hole, colleagues' too: the question counts them and the end names
    // them.
    void replacementCountsAndNamesTheMarks()
    {
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReportTestEnv::storeMarks(*MainWindowTestAccess::database(w),
                                          {fracture(1.2, 1.25, 135, 40, QStringLiteral("已有裂隙")),
                                           fracture(0.3, 0.35, 90, 20, QStringLiteral("同事的裂隙"))}));
        // As the window lists them (another geologist's store reaches it the same way).
        QList<QSharedPointer<RockDescInfo>> listed;
        MainWindowTestAccess::database(w)->getRockDescInfoList(listed);
        MainWindowTestAccess::setRockDescList(w, listed);
        const QString file = path("replace.xlsx");
        QVERIFY(writeList(file, {{"0.500 ～ 0.600", "", "", "新记录"}}));
        const QStringList texts = importList(w, file);
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts.at(1).contains(QStringLiteral("本次操作将删除本孔已有的 2 条记录")), qPrintable(texts.at(1)));
        QCOMPARE(storedMarks(w), QStringList{"新记录 0.500 ~ 0.600 (0.100)"});
        QVERIFY2(texts.at(2).contains(QStringLiteral("\n已删除本孔原有的 2 条记录：")), qPrintable(texts.at(2)));
        QVERIFY2(texts.at(2).contains(QStringLiteral("1.200 ～ 1.250 m 已有裂隙")), qPrintable(texts.at(2)));
        QVERIFY2(texts.at(2).contains(QStringLiteral("0.300 ～ 0.350 m 同事的裂隙")), qPrintable(texts.at(2)));
    }

    // The project holds a fracture at 2.5 m on the survey of 2 m, as such imports stored them, beside one inside and
    // one across the hole's bottom. The report of 0 to 2 m lists and counts the marks that reach into it; the
    // workbook lists the marks that reach into the survey and says what it left out.
    void reportsCountOnlyMarksInTheirRange_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("Word report") << "word";
        QTest::newRow("workbook") << "workbook";
    }
    void reportsCountOnlyMarksInTheirRange()
    {
        QFETCH(QString, output);
        const QString readerMissing = ReportTestEnv::outputReaderMissing(output);
        if (!readerMissing.isEmpty())
            QSKIP(qPrintable(readerMissing));
        MainWindow w;
        openHole(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReportTestEnv::storeMarks(*MainWindowTestAccess::database(w),
                                          {fracture(0.5, 0.55, 135, 40, QStringLiteral("孔内裂隙")),
                                           fracture(2.5, 2.5, 300, 70, QStringLiteral("孔底以下裂隙")),
                                           fracture(1.97, 2.03, 45, 20, QStringLiteral("跨孔底裂隙"))}));
        PrinterOperation *printer = MainWindowTestAccess::printer(w);
        QList<QStringList> listed;
        QString endText;
        if (output == "word") {
            const QString out = path("word/ZK01.docx");
            QVERIFY(QDir().mkpath(QFileInfo(out).absolutePath()));
            {
                DialogAnswerer answers({out});
                w.findChild<QAction *>("actionFileExportToWord")->trigger();
            }
            ModalHelper end;
            end.setAnswerThroughWindowSystem(true);
            end.expect(QStringLiteral("Word报告已保存到"), QStringLiteral("OK"));
            WAIT_VERIFY(!printer->isTaskRunning());
            WAIT_VERIFY2(end.isDone(), qPrintable(end.report()));
            listed = ReportTestEnv::docxTable(out, QStringLiteral("附表1"));
            // Table 2 by quadrant (NE, SE, SW, NW) and table 4 by sector: the 300° fracture counts nowhere.
            const QList<QStringList> quadrants = ReportTestEnv::docxTable(out, QStringLiteral("附表2"));
            QCOMPARE(quadrants.size(), 5);
            QStringList counts;
            for (int r = 1; r < quadrants.size(); ++r)
                counts << quadrants.at(r).value(2);
            QCOMPARE(counts, (QStringList{"1", "1", "0", "0"}));
            const QList<QStringList> rose = ReportTestEnv::docxTable(out, QStringLiteral("附表4"));
            QCOMPARE(rose.size(), 3);
            QCOMPARE(rose.at(1).value(1), QStringLiteral("40 ~ 50"));
            QCOMPARE(rose.at(2).value(1), QStringLiteral("130 ~ 140"));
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
            endText = end.seen().last().text;
            WorkbookSheet sheet;
            QString error;
            QVERIFY2(WorkbookReader::readFirstSheet(out, &sheet, &error), qPrintable(error));
            for (int row = 1; row <= sheet.lastRow(); ++row) {
                QStringList cells;
                for (int column = 1; column <= 7; ++column)
                    cells << sheet.cellText(row, column);
                listed << cells;
            }
            QVERIFY2(
                endText.contains(QStringLiteral("另有 1 条标记不在本孔图像范围（0.000 ～ 2.000 m）内，未列入表格。")),
                qPrintable(endText));
        }
        // Under the titles: the fracture inside and the one across the hole's bottom, in their order.
        QCOMPARE(listed.size(), 3);
        QVERIFY2(listed.at(1).contains(QStringLiteral("孔内裂隙")), qPrintable(listed.at(1).join(" | ")));
        QVERIFY2(listed.at(2).contains(QStringLiteral("跨孔底裂隙")), qPrintable(listed.at(2).join(" | ")));
        // The project keeps every mark: the outputs leave out, they delete nothing.
        QList<QSharedPointer<RockDescInfo>> stored;
        MainWindowTestAccess::database(w)->getRockDescInfoList(stored);
        QCOMPARE(stored.size(), 3);
    }
};

QTEST_MAIN(TestWorkbookRowsThroughOutputs)
#include "tst_workbookrowsthroughoutputs.moc"
