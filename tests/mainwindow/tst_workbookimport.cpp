// Workbook imports: the worker thread with its progress dialog, the normalisation of imported marks and the
// replacement of a file's marks in one transaction.
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

#include "app/progressdialog.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "mainwindow/excelimportrunner.h"
#include "mainwindow/markimportrules.h"
#include "print/exceloperation.h"
#include "print/workbookmodel.h"
#include "print/workbookwriter.h"
#include "support/projectdbfixture.h"

// Checks the import of Excel workbooks from the worker thread down to the stored marks. The first
// tests hand ExcelImportRunner::run a function to execute on a worker thread and check how the
// last progressPrompt value (1 for success, 0 for failure) becomes the return value and, unless
// the user closes it first, the dialog's result. The tests in the middle and at the end call
// MarkImportRules directly, with no thread or file, for the shape, depth range and message texts
// of marks. One test replaces the marks of a hole in a fixture's project database and forces an
// error half way. The tests share only the temporary directory, which initTestCase checks before
// any of them runs.
class TestWorkbookImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase before the other slots, then runs them in the order declared
    // here. A slot ending in _data is no test itself: it supplies the rows for the slot of the
    // same name without the suffix.
    void initTestCase();
    void missingWorkbooksFailWithNothingRead();
    void templatesAndPairsReadOnTheImportThread();
    void readingRunsOnItsOwnThread();
    void closingTheDialogWaitsForTheWholeResult();
    void failureReportedByTheWorker();
    void normalisation_data();
    void normalisation();
    void markReplacementIsAllOrNothing();
    void usableOnTheHole_data();
    void usableOnTheHole();
    void importTextSaysRebuiltExtents();
    void rowNumbers_data();
    void rowNumbers();
    void rowNotesText();

private:
    // Holds both.xlsx and is the data root given to the environment, so it has to live as long as
    // the test object; the directory is removed with it.
    QTemporaryDir m_root;
};

void TestWorkbookImport::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_root.path().toUtf8());
}

void TestWorkbookImport::missingWorkbooksFailWithNothingRead()
{
    // Every importer reads for real: a workbook that does not exist is a failure with nothing read.
    ProgressDialog dialog;
    QList<QSharedPointer<RockDescTempInfo>> templates;
    QVector<QVector2D> angles;
    QList<QSharedPointer<RockDescInfo>> marks;
    QVERIFY(!ExcelImportRunner::run("a.xlsx", &dialog, [&](ExcelOperation &e) { e.importDataFromExcel(&templates); }));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(
        !ExcelImportRunner::run("a.xlsx", &dialog, [&](ExcelOperation &e) { e.importCustomRockFromExcel(&angles); }));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(
        !ExcelImportRunner::run("a.xlsx", &dialog, [&](ExcelOperation &e) { e.importOldRockDescFromExcel(&marks); }));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!ExcelImportRunner::run("a.xlsx", &dialog,
                                    [&](ExcelOperation &e) { e.importRockDescFromExcel(nullptr, 1286, &marks); }));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The functions passed to run fill these lists by reference from the worker thread. Reading
    // them here without a lock relies on run returning only after the worker is done with them.
    QVERIFY(templates.isEmpty());
    QVERIFY(angles.isEmpty());
    QVERIFY(marks.isEmpty());
    QVERIFY(!dialog.isVisible());
}

void TestWorkbookImport::templatesAndPairsReadOnTheImportThread()
{
    // One workbook that both importers can read: a type and a text, or a dip direction and a dip, per row.
    WorkbookModel book;
    // Row 1 holds titles. Both importers are expected to return two entries for the three rows, so
    // the titles must not come back as data.
    book.sheet(0).setCell(1, 1, QStringLiteral("岩性类型"));
    book.sheet(0).setCell(1, 2, QStringLiteral("岩性描述内容"));
    // Row 2 holds its numbers as text and row 3 as real numbers, so each importer meets both kinds
    // of cell.
    book.sheet(0).setCell(2, 1, QStringLiteral("1"));
    book.sheet(0).setCell(2, 2, QStringLiteral("60"));
    book.sheet(0).setCell(3, 1, 3.0);
    book.sheet(0).setCell(3, 2, 35.5);
    const QString file = m_root.filePath(QStringLiteral("both.xlsx"));
    QVERIFY(WorkbookWriter::write(book, file));

    ProgressDialog dialog;
    QList<QSharedPointer<RockDescTempInfo>> templates;
    QVERIFY(ExcelImportRunner::run(file, &dialog, [&](ExcelOperation &e) { e.importDataFromExcel(&templates); }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(templates.size(), 2);
    // Types are converted in both directions: the text "1" becomes the integer 1, and in the
    // second column the number 35.5 becomes the text "35.5".
    QCOMPARE(templates[0]->desc_type, 1);
    QCOMPARE(templates[0]->desc_info, QStringLiteral("60"));
    QCOMPARE(templates[1]->desc_type, 3);
    QCOMPARE(templates[1]->desc_info, QStringLiteral("35.5"));

    QVector<QVector2D> angles;
    QVERIFY(ExcelImportRunner::run(file, &dialog, [&](ExcelOperation &e) { e.importCustomRockFromExcel(&angles); }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The comparison is exact, which works because 60 and 35.5 have exact float values. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(angles, (QVector<QVector2D>{{1, 60}, {3, 35.5f}}));
}

void TestWorkbookImport::readingRunsOnItsOwnThread()
{
    ProgressDialog dialog;
    QThread *workerThread = nullptr;
    QThread *importerThread = nullptr;
    // This function opens no file, so b.xlsx need not exist; only the emitted values decide the
    // outcome.
    QVERIFY(ExcelImportRunner::run("b.xlsx", &dialog, [&](ExcelOperation &e) {
        workerThread = QThread::currentThread();
        importerThread = e.thread();
        emit e.progressPrompt(10);
        emit e.progressPrompt(80);
        emit e.progressPrompt(100);
        // The closing 1 after 100 means success, not one percent. failureReportedByTheWorker sends
        // 0 in the same place.
        emit e.progressPrompt(1);
    }));
    QVERIFY(workerThread);
    // Only addresses are compared. The worker thread may have ended by now, so the pointer must
    // not be dereferenced.
    QVERIFY(workerThread != QThread::currentThread());
    // The ExcelOperation must belong to the thread that uses it, not to the one that called run.
    QCOMPARE(importerThread, workerThread);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.findChildren<QLabel *>().size() > 0, true);
}

void TestWorkbookImport::closingTheDialogWaitsForTheWholeResult()
{
    // The user closes the dialog while the worker is half way: the window waits, and the result is complete.
    ProgressDialog dialog;
    // Written on the dialog's thread and read on the worker's, hence atomic.
    std::atomic<bool> closed{false};
    // The timer can fire only while run keeps an event loop going on this thread. If run blocked
    // without one, the worker below would wait forever.
    QTimer::singleShot(0, &dialog, [&]() {
        dialog.reject();
        closed = true;
    });
    QVector<QVector2D> angles;
    const bool read = ExcelImportRunner::run("c.xlsx", &dialog, [&](ExcelOperation &e) {
        emit e.progressPrompt(10);
        // Holds the worker back until the dialog has been rejected, so that all 500 values are
        // appended after the close. A run that returned at the close would be caught with an
        // incomplete list.
        while (!closed)
            QThread::msleep(1);
        for (int i = 0; i < 500; ++i)
            angles.append(QVector2D(float(i), 45.0f));
        emit e.progressPrompt(100);
        emit e.progressPrompt(1);
    });
    QVERIFY(read);
    // The two outcomes differ on purpose: the dialog keeps the user's rejection, while the return
    // value follows the worker's final 1.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(angles.size(), 500);
    QCOMPARE(angles.last(), QVector2D(499.0f, 45.0f));

    // Values the finished run left behind reach nobody: the next run ends on its own worker's values only.
    QVERIFY(!ExcelImportRunner::run("d.xlsx", &dialog, [](ExcelOperation &e) { emit e.progressPrompt(0); }));
}

void TestWorkbookImport::failureReportedByTheWorker()
{
    ProgressDialog dialog;
    QVector<QVector2D> angles;
    const bool read = ExcelImportRunner::run("e.xlsx", &dialog, [&](ExcelOperation &e) {
        // One value is appended before the failure, so a list that is not empty must not be taken
        // for a successful read.
        angles.append(QVector2D(1, 2));
        emit e.progressPrompt(10);
        emit e.progressPrompt(0);
    });
    QVERIFY(!read);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A worker that never sends its final value did not finish either.
    QVERIFY(!ExcelImportRunner::run("f.xlsx", nullptr, [](ExcelOperation &e) { emit e.progressPrompt(50); }));
}

void TestWorkbookImport::normalisation_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hasAngles");

    // The shape follows from the number of points, and for two points also from the text: 2 with
    // an attitude, 1 without. Three points give 4, and a single point gives 0, which isUsable
    // refuses.
    QTest::newRow("two points with an attitude") << "10,20;30,40"
                                                 << "裂隙 倾向:120° 倾角:35°" << 2 << true;
    QTest::newRow("two points without an attitude") << "10,20;30,40"
                                                    << "张开裂隙" << 1 << false;
    QTest::newRow("three points") << "10,20;30,40;50,60"
                                  << "破碎带" << 4 << false;
    QTest::newRow("one point") << "10,20"
                               << "" << 0 << false;
}

void TestWorkbookImport::normalisation()
{
    QFETCH(QString, points);
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(bool, hasAngles);
    RockDescInfo mark;
    mark.coord_pos = points;
    mark.rock_desc = text;
    // Stale angles that normalise has to overwrite. For a text without an attitude they must
    // become -100, the value that marks a missing angle, and not stay at 1.
    mark.h_angle = 1.0;
    mark.p_angle = 1.0;
    MarkImportRules::normalise(mark);
    QCOMPARE(mark.desc_type, type);
    const QVector2D expected = MiscUtils::parseOccurrenceText(text);
    QCOMPARE(mark.h_angle, double(expected.x()));
    QCOMPARE(mark.p_angle, double(expected.y()));
    // The expected angles above come from the parser itself, so this line compares with the
    // table's own flag to notice a parser that finds nothing.
    QCOMPARE(mark.h_angle != -100.0, hasAngles);
}

// A hole from 30 to 34 m: what an import may keep.
void TestWorkbookImport::usableOnTheHole_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("usable");
    QTest::newRow("inside") << 30.5 << 30.9 << 1 << true;
    // Both limits are inclusive: a mark from exactly 30.0 to exactly 34.0 is kept.
    QTest::newRow("whole hole") << 30.0 << 34.0 << 4 << true;
    QTest::newRow("start below stop") << 31.0 << 30.5 << 1 << false;
    QTest::newRow("above the hole") << 1.0 << 0.0 << 1 << false;
    // A mark that starts inside but ends 0.2 m too deep is refused here, not shortened.
    QTest::newRow("past the end") << 33.9 << 34.2 << 2 << false;
    QTest::newRow("no shape") << 31.0 << 31.2 << 0 << false;
    // Comparisons with NaN are false, so a check that only looks for depths outside the limits
    // would let this row through.
    QTest::newRow("no number") << qQNaN() << 31.2 << 1 << false;
}

void TestWorkbookImport::usableOnTheHole()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(int, type);
    QFETCH(bool, usable);
    RockDescInfo mark;
    mark.start_depth = start;
    mark.stop_depth = stop;
    mark.desc_type = type;
    QString why;
    QCOMPARE(MarkImportRules::isUsable(mark, 30.0, 34.0, &why), usable);
    // The reason is filled exactly when the mark is refused; a refusal without a reason fails here
    // as well.
    QCOMPARE(why.isEmpty(), usable);
}

// The import's message says that attitude rows had their depth extent rebuilt for the hole, and how many; without
// any it says nothing of it.
void TestWorkbookImport::importTextSaysRebuiltExtents()
{
    const QString with = MarkImportRules::workbookImportText(6, 2, 4, 3);
    QVERIFY(with.startsWith(QStringLiteral("已导入 6 条记录。")));
    QVERIFY(with.contains(QStringLiteral("\n2 条与已有标记一致")));
    QVERIFY(with.contains(QStringLiteral("\n4 条在已有标记中找不到对应")));
    QVERIFY2(
        with.endsWith(QStringLiteral("\n其中 3 条产状标记的深度范围已按本孔重建：保留表格中深度的中点，上下端取该产状"
                                     "的平面与本孔孔壁的交线，因此与表格中的深度不同。")),
        qPrintable(with));
    const QString without = MarkImportRules::workbookImportText(6, 2, 4, 0);
    QVERIFY(!without.contains(QStringLiteral("重建")));
    // A count of zero drops its whole line, so only the first sentence is left.
    QCOMPARE(MarkImportRules::workbookImportText(1, 0, 0, 0), QStringLiteral("已导入 1 条记录。"));
}

void TestWorkbookImport::markReplacementIsAllOrNothing()
{
    // Declared before the database object and therefore destroyed after it, so the project
    // outlasts its user.
    ProjectDbFixture fx;
    QVERIFY(fx.isValid());
    const QString dataFile = fx.path(QStringLiteral("K-1.qsi"));
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(dataFile);
    db.openDataTable(DataBaseOperation::TableRock, true);
    auto mark = [](double depth, const QString &text) {
        QSharedPointer<RockDescInfo> m(new RockDescInfo);
        m->start_depth = depth;
        m->stop_depth = depth + 0.1;
        m->desc_type = 1;
        m->rock_desc = text;
        m->coord_pos = QStringLiteral("1,2;3,4");
        return m;
    };
    QVERIFY(db.insertRockDescInfoRow(*mark(1.0, "old-a")));
    QVERIFY(db.insertRockDescInfoRow(*mark(2.0, "old-b")));
    // The marks as stored. Both replacements below pass this list as the rows to remove; the
    // second can reuse it because the failed first one must leave the table unchanged.
    QList<QSharedPointer<RockDescInfo>> current;
    db.getRockDescInfoList(current);
    QCOMPARE(current.size(), 2);

    // A statement that fails half way keeps the old marks.
    const QString table = db.getTableName(DataBaseOperation::TableRock);
    {
        PlainSql sql(fx.projectPath());
        // The trigger refuses only the text "bad", so "new-a" is inserted first and the next row
        // fails. In SQLite, ABORT undoes just the failing statement; the earlier deletion and
        // insertion disappear only if the whole transaction is rolled back.
        QVERIFY2(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN NEW.rock_desc = 'bad' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(sqlQuoted(table))),
                 qPrintable(sql.lastError()));
    }
    QVERIFY(!db.replaceRockDescInfoRows(current, {mark(5.0, "new-a"), mark(6.0, "bad")}));
    QList<QSharedPointer<RockDescInfo>> after;
    db.getRockDescInfoList(after);
    QStringList texts;
    for (const auto &m : after)
        texts << m->rock_desc;
    // Both old texts show that the deletion was undone, and the missing "new-a" that the first
    // insertion was too.
    QCOMPARE(texts, QStringList({"old-a", "old-b"}));

    // Without a failure the old marks go and the new ones come, in order.
    QVERIFY(db.replaceRockDescInfoRows(current, {mark(5.0, "new-a"), mark(6.0, "new-b"), mark(7.0, "new-c")}));
    after.clear();
    db.getRockDescInfoList(after);
    texts.clear();
    for (const auto &m : after)
        texts << m->rock_desc;
    // The trigger is still in place, but none of these three texts matches its condition.
    QCOMPARE(texts, QStringList({"new-a", "new-b", "new-c"}));
    // Depth and points are checked on the middle row, so that a mark stored with the right text
    // but wrong other fields is noticed.
    QCOMPARE(after.at(1)->start_depth, 6.0);
    QCOMPARE(after.at(1)->coord_pos, QStringLiteral("1,2;3,4"));
    db.releaseTableModels();
}

// Row numbers as a user looks them up: in order, runs joined, each row once; a long list cut after its tenth piece
// with the whole count.
void TestWorkbookImport::rowNumbers_data()
{
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QVector<int>{3} << "3";
    QTest::newRow("a run of two") << QVector<int>{3, 4} << "3–4";
    // Sorted and without the second 4, the rows are 3, 4, 5, 9: one run and one single row.
    QTest::newRow("out of order, twice") << QVector<int>{9, 5, 3, 4, 4} << "3–5、9";
    // Exactly ten pieces is the limit and gets no suffix. In the next case the eleventh piece, 22,
    // is left out but still counted in the total of 11.
    QTest::newRow("ten pieces") << QVector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}
                                << "2、4、6、8、10、12、14、16、18、20";
    QTest::newRow("eleven pieces") << QVector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}
                                   << "2、4、6、8、10、12、14、16、18、20 等共 11 行";
    // The limit counts pieces, not rows: twelve rows in one run are a single piece and are not
    // cut.
    QTest::newRow("a long run counts whole") << QVector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} << "2–13";
}

void TestWorkbookImport::rowNumbers()
{
    QFETCH(QVector<int>, rows);
    // QTEST fetches the expected value from the column "text" by itself, so only the rows need a
    // QFETCH.
    QTEST(MarkImportRules::rowNumbersText(rows), "text");
}

// One line for each thing that happened to rows, the rows left out first; nothing when nothing happened.
void TestWorkbookImport::rowNotesText()
{
    QCOMPARE(MarkImportRules::workbookRowNotesText(QStringLiteral("ZK01"), {}, true, 0, 2), QString());
    // Rows 3 and 5 share a reason and must end up in one line, although row 4 between them has
    // another.
    const QVector<ExcelOperation::NotedRow> notes{
        {3, ExcelOperation::DepthBlank},  {4, ExcelOperation::Reversed},      {5, ExcelOperation::DepthBlank},
        {6, ExcelOperation::DepthMerged}, {7, ExcelOperation::OutsideSurvey}, {8, ExcelOperation::AngleOutOfRange}};
    // Lines are grouped by reason, not by row number: rows 3, 5, 6 and 8 were left out and come
    // first, then rows 4 and 7, which were imported. The survey's limits are written with three
    // decimals.
    QCOMPARE(MarkImportRules::workbookRowNotesText(QStringLiteral("ZK01"), notes, true, 10.0, 12.5),
             QStringLiteral("\n工作表“ZK01”中："
                            "\n第 3、5 行：孔深（B 列）为空，未导入。"
                            "\n第 6 行：孔深（B 列）在合并单元格中，本行没有自己的孔深，未导入。"
                            "\n第 8 行：倾向或倾角超出范围，未导入。"
                            "\n第 4 行：孔深起止深度颠倒，已按由浅到深导入。"
                            "\n第 7 行：标记超出本孔图像范围（10.000 ～ 12.500 m），报告只统计范围内的标记。"));
    // Without the survey's rows known, the lines name no range.
    QVERIFY(!MarkImportRules::workbookRowNotesText(QStringLiteral("ZK01"), notes, false, 0, 0).contains("～"));
}

// Supplies main with a QApplication, which the progress dialogs need as widgets. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWorkbookImport)
#include "tst_workbookimport.moc"
