// The spreadsheet layer: workbook operations on the model, the naming rules, fitting, saving and reading
// back through the writer and the reader.

#include <QTemporaryDir>
#include <QtTest>

#include "print/excelengine.h"
#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "print/workbookwriter.h"
#include "support/logcapture.h"
#include "workbooktestzip.h"

// Works on three levels: ExcelEngine with its current sheet, the workbook model beneath it, and
// the writer and reader that turn a model into a file and back. Edits stay in memory until the
// engine is closed with saving or the writer is called. Engine sheet numbers start at 1 and model
// sheet indices at 0; rows and columns start at 1, except that the engine's mergeCells counts
// columns from 0. The tests share one temporary folder that is deleted with the object.
class TestExcelEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A file that cannot be opened gives the same empty result as an empty file.
    static QByteArray fileBytes(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Column letters count in base 26 without a zero digit, which is why Z is followed by AA and
    // ZZ (702 = 26 * 26 + 26) by AAA. XFD is 24 * 676 + 6 * 26 + 4 = 16384. Numbers below 1 have
    // no letters.
    void columnToLetters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("negative") << -3 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
        QTest::newRow("last column") << 16384 << "XFD";
    }
    void columnToLetters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(ExcelEngine::columnToLetters(column), letters);
    }

    void creatingNeedsAName()
    {
        ExcelEngine e;
        QVERIFY(!e.createWorkbook(QString()));
        // A refused creation must not leave a half-made workbook behind.
        QVERIFY(!e.workbook());
        QVERIFY(!e.openExcel()); // no file name set yet
        e.setFileName(path("a.xlsx"));
        // No file a.xlsx exists; with a name set, this starts a new workbook with one sheet.
        QVERIFY(e.openExcel());
        QCOMPARE(e.sheetCount(), 1);
        QCOMPARE(e.currentSheet()->name(), QStringLiteral("Sheet1"));
        QCOMPARE(e.getFileName(), path("a.xlsx"));
        QVERIFY(e.createWorkbook(path("b.xlsx")));
        QCOMPARE(e.sheetCount(), 1);
        QCOMPARE(e.getFileName(), path("b.xlsx"));
        // A created workbook does not count as opened. That state is reached by openWorkbook, as
        // openWorkbookAndSaveOverIt shows.
        QVERIFY(!e.isOpened());
    }

    // 3 rows of 7 values fill A2:G4 and nothing else; a short row leaves its last cells empty and a long
    // one is cut to the first row's width.
    void writeCurrentSheetRange()
    {
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("w.xlsx")));
        QList<QList<QVariant>> rows;
        for (int r = 0; r < 3; ++r) {
            QList<QVariant> row;
            for (int c = 0; c < 7; ++c)
                row << QVariant(r * 10 + c);
            rows << row;
        }
        // Three values where the first row has seven: the second is an empty text and the last
        // four are missing, so row 3 should end up with cells in columns 1 and 3 only.
        rows[1] = {QStringLiteral("x"), QString(), 3.5};
        // An eighth value, one past the width set by the first row; it must not reach column H.
        rows[2] << QStringLiteral("beyond");
        LogCapture log;
        e.writeCurrentSheet(rows);
        QVERIFY(log.contains(QStringLiteral("writeCurrentSheet: 写单元格, col ... 7, A2:G4")));
        const WorkbookSheet *s = e.currentSheet();
        // A range is first row, first column, last row, last column. Writing begins at row 2,
        // which leaves row 1 to the titles that setRangeValue writes.
        QCOMPARE(s->usedRange(), (WorkbookSheet::Range{2, 1, 4, 7}));
        QCOMPARE(s->cell(2, 7), QVariant(6));
        QCOMPARE(s->cell(3, 1), QVariant(QStringLiteral("x")));
        QVERIFY(!s->hasCell(3, 2)); // empty text: no cell
        QCOMPARE(s->cell(3, 3), QVariant(3.5));
        QVERIFY(!s->hasCell(3, 4));
        QCOMPARE(s->cell(4, 7), QVariant(26));
        QVERIFY(!s->hasCell(4, 8));
        // Counts the rows between the first and last used one, 4 - 2 + 1, and not the number of
        // the last row.
        QCOMPARE(e.usedRowCount(), 3);
        QCOMPARE(e.usedColumnCount(), 7);

        // An empty list writes nothing.
        QVERIFY(e.createWorkbook(path("w.xlsx")));
        // The workbook was created anew just before, so an empty sheet here proves that the call
        // wrote nothing.
        e.writeCurrentSheet({});
        QVERIFY(e.currentSheet()->isEmpty());
        QCOMPARE(e.usedRowCount(), 0);
    }

    void setRangeValueWritesRowOne()
    {
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("r.xlsx")));
        e.setRangeValue({"a", "b", "c"});
        const WorkbookSheet *s = e.currentSheet();
        QCOMPARE(s->cellCount(), 3);
        QCOMPARE(s->cellText(1, 1), QStringLiteral("a"));
        QCOMPARE(s->cellText(1, 2), QStringLiteral("b"));
        QCOMPARE(s->cellText(1, 3), QStringLiteral("c"));
        // Titles past column Z keep their cells.
        QStringList many;
        // 28 titles reach columns AA and AB, where a single letter no longer names the column.
        for (int i = 1; i <= 28; ++i)
            many << QStringLiteral("t%1").arg(i);
        e.setRangeValue(many);
        QCOMPARE(s->cellText(1, 27), QStringLiteral("t27"));
        QCOMPARE(s->cellText(1, 28), QStringLiteral("t28"));
    }

    // The arguments count rows from 1 but columns from 0, while the stored range counts both from
    // 1: {1, 25, 1, 27} becomes columns 26 to 28. Swapped corners are put in order, so {3, 2, 1,
    // 0} is stored as {1, 1, 3, 3}. A single cell and a row 0 are refused.
    void mergeCells_data()
    {
        QTest::addColumn<QList<int>>("args"); // first row, first column (from 0), last row, last column
        QTest::addColumn<bool>("merged");
        QTest::addColumn<QList<int>>("range"); // as stored, columns from 1
        QTest::newRow("A1:G1") << QList<int>{1, 0, 1, 6} << true << QList<int>{1, 1, 1, 7};
        QTest::newRow("one cell") << QList<int>{2, 1, 2, 1} << false << QList<int>{};
        QTest::newRow("reversed") << QList<int>{3, 2, 1, 0} << true << QList<int>{1, 1, 3, 3};
        QTest::newRow("column A rows 2-5") << QList<int>{2, 0, 5, 0} << true << QList<int>{2, 1, 5, 1};
        QTest::newRow("past column Z") << QList<int>{1, 25, 1, 27} << true << QList<int>{1, 26, 1, 28};
        QTest::newRow("row 0") << QList<int>{0, 0, 1, 1} << false << QList<int>{};
    }
    void mergeCells()
    {
        QFETCH(QList<int>, args);
        QFETCH(bool, merged);
        QFETCH(QList<int>, range);
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("m.xlsx")));
        // Fills each cell with its own position, so that the surviving text tells which cell of
        // the range was kept.
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 28; ++c)
                e.setCellValue(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
        e.mergeCells(args[0], args[1], args[2], args[3]);
        const WorkbookSheet *s = e.currentSheet();
        QCOMPARE(s->merges().size(), merged ? 1 : 0);
        if (!merged) {
            // A refused merge must not empty any cell.
            QCOMPARE(s->cellCount(), 5 * 28);
            return;
        }
        const WorkbookSheet::Range want{range[0], range[1], range[2], range[3]};
        QCOMPARE(s->merges().first(), want);
        // The upper-left value stays, the other cells of the range are emptied, the rest is untouched.
        QCOMPARE(s->cellText(want.firstRow, want.firstColumn),
                 QStringLiteral("%1,%2").arg(want.firstRow).arg(want.firstColumn));
        const int area = (want.lastRow - want.firstRow + 1) * (want.lastColumn - want.firstColumn + 1);
        // A merge keeps one cell of its area. The reversed row covers 3 * 3 = 9 cells, so 140 - 9
        // + 1 = 132 remain.
        QCOMPARE(s->cellCount(), 5 * 28 - area + 1);
        QVERIFY(!s->hasCell(want.lastRow, want.lastColumn));
    }

    void overlappingMergeReplacesTheOldOne()
    {
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("m.xlsx")));
        e.mergeCells(1, 0, 1, 3);
        e.mergeCells(2, 5, 3, 5);
        // In stored counting this is C1:E2, which shares C1 and D1 with the first merge A1:D1 and
        // leaves F2:F3 alone. The overlapped merge goes away entirely, and the new one is added at
        // the end of the list.
        e.mergeCells(1, 2, 2, 4); // overlaps the first only
        const auto merges = e.currentSheet()->merges();
        QCOMPARE(merges.size(), 2);
        QCOMPARE(merges[0], (WorkbookSheet::Range{2, 6, 3, 6}));
        QCOMPARE(merges[1], (WorkbookSheet::Range{1, 3, 2, 5}));
    }

    // The limit of 31 counts characters, not bytes, so 31 Chinese characters still pass. An
    // apostrophe is refused only at either end of the name. A name that differs from another
    // sheet's only in case counts as taken.
    void sheetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ZK01" << true;
        QTest::newRow("chinese") << "孔号ZK01" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("31 characters") << QString(31, 'x') << true;
        QTest::newRow("32 characters") << QString(32, 'x') << false;
        QTest::newRow("31 wide characters") << QString(31, QChar(0x5B54)) << true;
        for (const char *c : {"[", "]", ":", "*", "?", "/", "\\"})
            QTest::newRow(c) << QStringLiteral("a%1b").arg(QLatin1String(c)) << false;
        QTest::newRow("apostrophe first") << "'a" << false;
        QTest::newRow("apostrophe last") << "a'" << false;
        QTest::newRow("apostrophe inside") << "a'b" << true;
        QTest::newRow("taken, other case") << "SHEET1" << false;
    }
    void sheetNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("n.xlsx")));
        // The second sheet is the one renamed, so that Sheet1 exists as another sheet for the row
        // with the taken name.
        e.appendSheet(QStringLiteral("second"));
        e.selectSheet(2);
        LogCapture log;
        e.setSheetName(name);
        QCOMPARE(e.currentSheet()->name(), valid ? name : QStringLiteral("second"));
        // A refusal keeps the old name and logs exactly one message; an accepted name logs
        // nothing.
        QCOMPARE(log.messages().size(), valid ? 0 : 1);
        // The file is written under every name the model accepts.
        if (valid) {
            QVERIFY(e.close(true));
            WorkbookModel back;
            QVERIFY(WorkbookReader::read(path("n.xlsx"), &back));
            // Index 1 in the model is the sheet the engine calls number 2.
            QCOMPARE(back.sheet(1).name(), name);
        }
    }

    void appendSheetAddsLastAndCurrent()
    {
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("s.xlsx")));
        e.appendSheet(QStringLiteral("轨迹"));
        QCOMPARE(e.sheetCount(), 2);
        QCOMPARE(e.currentSheet()->name(), QStringLiteral("轨迹"));
        e.setCellValue(1, 1, QStringLiteral("on the new sheet"));
        e.appendSheet(QString()); // refused: keeps the default name
        QCOMPARE(e.sheetCount(), 3);
        // The new sheet is added even though its name is refused, so it keeps the default name of
        // the third sheet. A caller cannot conclude from a bad name that no sheet was added.
        QCOMPARE(e.currentSheet()->name(), QStringLiteral("Sheet3"));
        e.appendSheet(QStringLiteral("sheet3")); // taken ignoring case
        QCOMPARE(e.currentSheet()->name(), QStringLiteral("Sheet4"));
        QCOMPARE(e.workbook()->sheet(1).cellText(1, 1), QStringLiteral("on the new sheet"));
        QVERIFY(e.workbook()->sheet(0).isEmpty());
        // A wrong sheet number leaves no current sheet: writes go nowhere.
        e.selectSheet(9);
        QVERIFY(!e.currentSheet());
        e.setCellValue(1, 1, QStringLiteral("lost"));
        // With no current sheet a read gives an invalid QVariant, and the write before it is
        // dropped without an error.
        QCOMPARE(e.getCellValue(1, 1), QVariant());
        e.selectSheet(2);
        QCOMPARE(e.getCellValue(1, 1), QVariant(QStringLiteral("on the new sheet")));
    }

    // A column becomes as wide as its longest line of text, with a Chinese or fullwidth character
    // counted as two, and 255 is the upper limit. A text merged across several columns is ignored
    // because no single column has to hold it.
    void autoFitColumns()
    {
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("f.xlsx")));
        e.setCellValue(1, 1, QStringLiteral("孔深(m)"));   // 2 wide + 3 = 7
        e.setCellValue(2, 1, QStringLiteral("ab\ncdefg")); // longest line 5
        // This lands in row 2, so the number, the angle text and the 300 characters fall in
        // columns 2, 3 and 4.
        e.writeCurrentSheet({{QVariant(), 12345.5, QStringLiteral("～∠45°"), QString(300, 'x')}});
        e.setCellValue(1, 5, QStringLiteral("a very long title over two columns"));
        e.setCellValue(2, 5, QStringLiteral("abc"));
        // Columns count from 0 here, so this merges E1:F1. Column 5 is then measured by the text
        // abc in row 2 alone.
        e.mergeCells(1, 4, 1, 5);
        e.autoFitColumns();
        const WorkbookSheet *s = e.currentSheet();
        QCOMPARE(s->columnWidth(1), 7.0);
        QCOMPARE(s->columnWidth(2), 7.0); // "12345.5"
        QCOMPARE(s->columnWidth(3), 6.0); // the fullwidth tilde counts two, the angle and degree signs one
        QCOMPARE(s->columnWidth(4), 255.0);
        QCOMPARE(s->columnWidth(5), 3.0); // the merged title is left out
        // -1 means that no width was set: column 6 holds nothing but a part of the merged title.
        QCOMPARE(s->columnWidth(6), -1.0);
        QVERIFY(s->cellFormat(2, 1).wrap); // a line break entered makes the cell wrap
        QVERIFY(!s->cellFormat(1, 1).wrap);

        // A text merged down one column has that column alone: it counts.
        e.setCellValue(3, 7, QStringLiteral("ZK-0216 孔"));
        // Merges G3:G5. Its text has 8 narrow characters and one wide one, which makes 8 + 2 = 10.
        e.mergeCells(3, 6, 5, 6);
        e.autoFitColumns();
        QCOMPARE(e.currentSheet()->columnWidth(7), 10.0);
    }

    // A cell keeps its format when its value changes or goes; a line break entered turns wrapping on; a
    // merge empties the other cells but keeps their formats; each format is held once.
    void valuesKeepTheirFormats()
    {
        WorkbookSheet s(QStringLiteral("S"));
        WorkbookFormat bold;
        bold.bold = true;
        // Formatting an empty position creates a cell, so hasCell does not imply that there is a
        // value.
        QVERIFY(s.setCellFormat(2, 2, bold));
        QVERIFY(s.hasCell(2, 2));
        QCOMPARE(s.cellText(2, 2), QString());
        s.setCell(2, 2, QStringLiteral("x"));
        QVERIFY(s.cellFormat(2, 2).bold);
        // Clearing the value leaves the cell in place because it still carries a format;
        // removeCell below is what takes a cell away.
        s.setCell(2, 2, QVariant());
        QVERIFY(s.hasCell(2, 2));
        QVERIFY(s.cellFormat(2, 2).bold);
        QCOMPARE(s.cellText(2, 2), QString());
        s.setCell(3, 3, QStringLiteral("plain"));
        s.removeCell(3, 3);
        QVERIFY(!s.hasCell(3, 3));

        s.setEnteredValue(4, 1, QStringLiteral("a\nb"));
        QVERIFY(s.cellFormat(4, 1).wrap);
        QVERIFY(!s.cellFormat(4, 1).bold);
        // Wrapping is added to the bold format already there and does not replace it.
        s.setEnteredValue(2, 2, QStringLiteral("c\nd"));
        QVERIFY(s.cellFormat(2, 2).wrap && s.cellFormat(2, 2).bold);
        s.setEnteredValue(5, 5, QStringLiteral("one line"));
        QVERIFY(s.cellFormat(5, 5).isDefault());
        // Cells share entries of this list, so four distinct formats make four entries however
        // many cells use them. Adding bold again returns its existing index 1.
        QCOMPARE(s.formats().size(), 4); // default, bold, wrap, bold and wrap
        QCOMPARE(s.addFormat(bold), 1);

        s.setCell(6, 1, QStringLiteral("top"));
        s.setCell(7, 1, QStringLiteral("gone"));
        s.setCellFormat(7, 1, bold);
        s.setCell(8, 1, QStringLiteral("gone too"));
        QVERIFY(s.mergeCells(WorkbookSheet::Range{6, 1, 8, 1}));
        QCOMPARE(s.cellText(6, 1), QStringLiteral("top"));
        // Row 7 stays as an empty cell since it has a format to keep, while the unformatted row 8
        // disappears.
        QVERIFY(s.hasCell(7, 1));
        QCOMPARE(s.cellText(7, 1), QString());
        QVERIFY(s.cellFormat(7, 1).bold);
        QVERIFY(!s.hasCell(8, 1));
        // An index beyond the list yields the default format.
        QVERIFY(s.format(99).isDefault());
    }

    void usedRangeValueAndConversions()
    {
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("u.xlsx")));
        QList<QList<QVariant>> rows;
        ExcelEngine::variantToRows(e.usedRangeValue(), rows);
        QVERIFY(rows.isEmpty());
        e.setCellValue(3, 2, QStringLiteral("b3"));
        e.setCellValue(4, 3, QStringLiteral("c4"));
        ExcelEngine::variantToRows(e.usedRangeValue(), rows);
        QCOMPARE(rows.size(), 2);
        // The used range is B3:C4, so the lists are relative to its corner and not to A1.
        // Positions without a cell come back as invalid values, which keeps the columns aligned.
        QCOMPARE(rows[0], (QList<QVariant>{QStringLiteral("b3"), QVariant()}));
        QCOMPARE(rows[1], (QList<QVariant>{QVariant(), QStringLiteral("c4")}));

        // The conversions are inverse; variantToRows appends and ignores what is not a list.
        const QList<QList<QVariant>> in{{1, "a"}, {}, {2.5}};
        QVariant v;
        ExcelEngine::rowsToVariant(in, v);
        QCOMPARE(v.toList().size(), 3);
        QList<QList<QVariant>> out{{"kept"}};
        ExcelEngine::variantToRows(v, out);
        // The entry already in the list stays, followed by the three converted rows.
        QCOMPARE(out.size(), 4);
        QCOMPARE(out.mid(1), in);
        ExcelEngine::variantToRows(QVariant(5), out);
        QCOMPARE(out.size(), 4);
    }

    void saveNeedsAFileName()
    {
        QVERIFY(QDir().mkpath(path("unnamed")));
        ExcelEngine e;
        QVERIFY(!e.save()); // nothing open
        e.setFileName(path("unnamed/named.xlsx"));
        QVERIFY(e.openExcel());
        // Taking the name away after opening leaves a workbook with nowhere to go, which is
        // different from having no workbook at all.
        e.setFileName(QString());
        QVERIFY(!e.save());
        QVERIFY(!e.close(true));
        // Hidden files are listed too, so that a leftover temporary file would be noticed.
        QCOMPARE(QDir(path("unnamed")).entryList(QDir::Files | QDir::Hidden), QStringList());
        // close(true) returns false here because saving failed, yet the workbook is gone. The
        // return value tells about the save, not about the closing, so the contents cannot be
        // saved by another try.
        QVERIFY(!e.workbook());
        // A missing folder: nothing written, false.
        QVERIFY(e.createWorkbook(path("no/such/folder/x.xlsx")));
        QVERIFY(!e.close(true));
    }

    // Saving a workbook with a sheet name the spreadsheet refuses (the writer library takes it) fails and
    // leaves the existing file as it was, with no temporary file left behind.
    void failedSaveKeepsTheFile()
    {
        QDir().mkpath(path("keep"));
        const QString target = path("keep/book.xlsx");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the old content");
        f.close();
        WorkbookModel model;
        model.sheet(0).setCell(1, 1, QStringLiteral("x"));
        // Set directly on the sheet, since the engine's own renaming refuses an empty name and the
        // writer would not get to see it.
        model.sheet(0).setName(QString());
        QString error;
        QVERIFY(!WorkbookWriter::write(model, target, &error));
        QVERIFY(error.contains(QStringLiteral("empty")));
        QCOMPARE(fileBytes(target), QByteArray("the old content"));
        // The old file must be the only entry in the folder, with hidden ones counted as well.
        QCOMPARE(QDir(path("keep")).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});
    }

    // Writes values of different types, merges, widths and a distant cell, then reads the file
    // into a fresh model. What does not come back unchanged is deliberate: an empty text is
    // dropped, NaN turns into text and widths are rounded to pixels.
    void roundTrip()
    {
        WorkbookModel model;
        WorkbookSheet &a = model.sheet(0);
        QVERIFY(model.renameSheet(0, QStringLiteral("ZK-01 孔")));
        a.setCell(1, 1, QStringLiteral("孔号"));
        a.setCell(1, 2, QStringLiteral("two\nlines"));
        a.setCell(1, 3, QStringLiteral("  spaces kept  "));
        a.setCell(2, 1, 0.1);
        a.setCell(2, 2, -3);
        a.setCell(2, 3, 1e-7);
        a.setCell(2, 4, qlonglong(123456789012LL));
        a.setCell(2, 5, true);
        a.setCell(3, 1, QStringLiteral("∠45.50 ～ 😀"));
        a.setCell(3, 2, QString());                                // an empty text is no cell
        a.setCell(4, 1, std::numeric_limits<double>::quiet_NaN()); // no number: kept as text
        a.setCell(5, 1, QStringLiteral("merged"));
        QVERIFY(a.mergeCells({5, 1, 7, 2}));
        a.setCell(8, 3, 42);
        QVERIFY(a.mergeCells({8, 3, 8, 6}));
        a.setColumnWidth(1, 12.5);
        a.setColumnWidth(3, 30);
        const int b = model.appendSheet();
        QVERIFY(model.renameSheet(b, QStringLiteral("第二")));
        model.sheet(b).setCell(100, 200, QStringLiteral("far"));

        const QString file = path("round.xls"); // xlsx content whatever the name
        QString error;
        QVERIFY2(WorkbookWriter::write(model, file, &error), qPrintable(error));
        // An xlsx file is a ZIP archive, and those begin with PK. The content therefore does not
        // follow the .xls ending of the name.
        QVERIFY(fileBytes(file).startsWith("PK"));
        WorkbookModel back;
        QVERIFY2(WorkbookReader::read(file, &back, &error), qPrintable(error));
        QCOMPARE(back.sheetCount(), 2);
        const WorkbookSheet &r = back.sheet(0);
        QCOMPARE(r.name(), QStringLiteral("ZK-01 孔"));
        QCOMPARE(back.sheet(1).name(), QStringLiteral("第二"));
        QCOMPARE(r.cellText(1, 1), QStringLiteral("孔号"));
        QCOMPARE(r.cellText(1, 2), QStringLiteral("two\nlines"));
        QCOMPARE(r.cellText(1, 3), QStringLiteral("  spaces kept  "));
        QCOMPARE(r.cell(2, 1), QVariant(0.1));
        // Compared as a number because the value went in as an integer; its type after reading is
        // not part of the check.
        QCOMPARE(r.cell(2, 2).toDouble(), -3.0);
        QCOMPARE(r.cellText(2, 3), QStringLiteral("1e-07"));
        QCOMPARE(r.cellText(2, 4), QStringLiteral("123456789012"));
        QCOMPARE(r.cell(2, 5), QVariant(true));
        QCOMPARE(r.cellText(3, 1), QStringLiteral("∠45.50 ～ 😀"));
        QVERIFY(!r.hasCell(3, 2));
        QCOMPARE(r.cellText(4, 1), QStringLiteral("nan"));
        QCOMPARE(r.cellText(5, 1), QStringLiteral("merged"));
        QCOMPARE(r.cell(8, 3).toDouble(), 42.0);
        QCOMPARE(r.merges().size(), 2);
        // Looked up with contains, so the order in which the reader returns merges is left open.
        QVERIFY(r.merges().contains(WorkbookSheet::Range{5, 1, 7, 2}));
        QVERIFY(r.merges().contains(WorkbookSheet::Range{8, 3, 8, 6}));
        // Widths are kept to whole pixels (7 to a character): 12.5 comes back as 88 pixels.
        QCOMPARE(r.columnWidth(1), 12.57);
        QCOMPARE(r.columnWidth(3), 30.0);
        QCOMPARE(back.sheet(1).cellText(100, 200), QStringLiteral("far"));
        // The used range is this one cell; the empty rows and columns before it do not count.
        QCOMPARE(back.sheet(1).usedRange(), (WorkbookSheet::Range{100, 200, 100, 200}));
    }

    // A cell holds at most 32,767 characters: a longer text is cut there (never in the middle of a
    // character made of two halves) and the workbook is still written, with the cells after it.
    void longTextIsCut()
    {
        WorkbookModel model;
        WorkbookSheet &a = model.sheet(0);
        a.setCell(1, 1, QString(40000, QLatin1Char('a')));
        // The emoji takes two UTF-16 units, so this text has 32768. Cutting at 32767 would split
        // the pair, so the whole emoji goes and 32766 characters remain.
        a.setCell(2, 1, QString(32766, QLatin1Char('b')) + QStringLiteral("😀"));
        // Here 32765 + 2 is exactly 32767, so the text fits and keeps its emoji.
        a.setCell(3, 1, QString(32765, QLatin1Char('c')) + QStringLiteral("😀"));
        a.setCell(4, 1, QStringLiteral("after"));
        const QString file = path("long.xlsx");
        QString error;
        LogCapture log;
        QVERIFY2(WorkbookWriter::write(model, file, &error), qPrintable(error));
        // Only the first two texts are too long, so exactly two messages are expected.
        QCOMPARE(log.messages().filter(QStringLiteral("is cut to 32767 characters")).size(), 2);
        WorkbookModel back;
        QVERIFY2(WorkbookReader::read(file, &back, &error), qPrintable(error));
        const WorkbookSheet &r = back.sheet(0);
        QCOMPARE(r.cellText(1, 1), QString(32767, QLatin1Char('a')));
        QCOMPARE(r.cellText(2, 1), QString(32766, QLatin1Char('b')));
        QCOMPARE(r.cellText(3, 1), QString(32765, QLatin1Char('c')) + QStringLiteral("😀"));
        QCOMPARE(r.cellText(4, 1), QStringLiteral("after"));
    }

    void writeTestAndTimedRead()
    {
        ExcelEngine e;
        QVERIFY(e.writeTest(path("timed.xlsx")));
        WorkbookSheet s;
        QVERIFY(WorkbookReader::readFirstSheet(path("timed.xlsx"), &s));
        // 1000 rows of 100 columns starting at row 2. Each value is (row - 2) * (column - 1), so
        // the first row and the first column are zeros, and they must still be stored as cells.
        QCOMPARE(s.cellCount(), 1000 * 100); // zeros are numbers too
        QCOMPARE(s.usedRange(), (WorkbookSheet::Range{2, 1, 1001, 100}));
        QCOMPARE(s.cell(2, 1).toDouble(), 0.0);
        QCOMPARE(s.cell(1001, 100).toDouble(), 999.0 * 99.0);
        // Row 501 and column 3 give 499 * 2 = 998, a check away from the corners.
        QCOMPARE(s.cell(501, 3).toDouble(), 499.0 * 2.0);
    }

    void openWorkbookAndSaveOverIt()
    {
        ExcelEngine e;
        QVERIFY(!e.openWorkbook(path("missing.xlsx")));
        QFile junk(path("junk.xlsx"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a workbook at all");
        junk.close();
        // A file that exists but is no workbook must fail as a missing one does and leave no
        // workbook behind.
        QVERIFY(!e.openWorkbook(path("junk.xlsx")));
        QVERIFY(!e.workbook());

        QVERIFY(e.createWorkbook(path("open.xlsx")));
        e.setRangeValue({"h1", "h2"});
        e.appendSheet(QStringLiteral("more"));
        QVERIFY(e.close(true));
        LogCapture log;
        QVERIFY(e.openWorkbook(path("open.xlsx")));
        // Opening logs the number of sheets and then the used rows and columns of the first sheet:
        // one row with the two titles.
        QVERIFY(log.contains(QStringLiteral("Excel文件中表的个数 ... 2")));
        QVERIFY(log.contains(QStringLiteral("行数为 ... 1")));
        QVERIFY(log.contains(QStringLiteral("列数为 ... 2")));
        QVERIFY(e.isOpened());
        QCOMPARE(e.getFileName(), path("open.xlsx"));
        // The titles are on the first sheet, so opening makes that sheet current although the
        // other one was current when the file was saved.
        QCOMPARE(e.getCellValue(1, 2), QVariant(QStringLiteral("h2")));
        e.setCellValue(2, 1, QStringLiteral("added"));
        // No name was set since opening, so the save goes back to the opened file. The second
        // sheet must survive it.
        QVERIFY(e.close(true));
        QVERIFY(!e.isOpened());
        WorkbookModel back;
        QVERIFY(WorkbookReader::read(path("open.xlsx"), &back));
        QCOMPARE(back.sheetCount(), 2);
        QCOMPARE(back.sheet(0).cellText(2, 1), QStringLiteral("added"));

        log.clear();
        e.readWorkbookTimed(path("open.xlsx"));
        // One line for opening and one for reading. The durations vary, so the pattern only asks
        // for digits. The timed read keeps no workbook open afterwards.
        QCOMPARE(log.messages().filter(QRegularExpression("^(open|read data) cost: \\d+ ms$")).size(), 2);
        QVERIFY(!e.workbook());
    }

    void workbookFromTemplate()
    {
        ExcelEngine e;
        QVERIFY(!e.createWorkbookFromTemplate(QString()));
        QVERIFY(!e.createWorkbookFromTemplate(path("no-template.xlsx")));

        WorkbookModel t;
        t.sheet(0).setCell(1, 1, QStringLiteral("标题"));
        t.sheet(0).mergeCells({1, 1, 1, 19});
        t.sheet(0).setColumnWidth(2, 20);
        model_append(t, QStringLiteral("说明"))->setCell(2, 2, 7.25);
        QVERIFY(WorkbookWriter::write(t, path("template.xlsx")));
        // Taken before the engine sees the template, to prove later that filling in a copy does
        // not change the original.
        const QByteArray before = fileBytes(path("template.xlsx"));

        // The output name is set first, and loading the template keeps it; close(true) then writes
        // to out.xlsx and not over the template.
        e.setFileName(path("out.xlsx"));
        QVERIFY(e.createWorkbookFromTemplate(path("template.xlsx")));
        QCOMPARE(e.sheetCount(), 2);
        QCOMPARE(e.currentSheet()->merges().size(), 1);
        e.appendSheet(QStringLiteral("stations"));
        // appendSheet made the new sheet current, so this goes to stations and the title in A1 of
        // the first sheet stays.
        e.setCellValue(1, 1, QStringLiteral("0"));
        QVERIFY(e.close(true));
        QCOMPARE(fileBytes(path("template.xlsx")), before);
        WorkbookModel out;
        QVERIFY(WorkbookReader::read(path("out.xlsx"), &out));
        QCOMPARE(out.sheetCount(), 3);
        QCOMPARE(out.sheet(0).cellText(1, 1), QStringLiteral("标题"));
        QCOMPARE(out.sheet(0).merges().first(), (WorkbookSheet::Range{1, 1, 1, 19}));
        QCOMPARE(out.sheet(0).columnWidth(2), 20.0);
        QCOMPARE(out.sheet(1).cellText(2, 2), QStringLiteral("7.25"));
        QCOMPARE(out.sheet(2).name(), QStringLiteral("stations"));
    }

private:
    // QTest runs private slots as tests, so this helper sits in a plain private section. It
    // returns a pointer into the model, which must outlive its use.
    static WorkbookSheet *model_append(WorkbookModel &m, const QString &name)
    {
        const int i = m.appendSheet();
        m.renameSheet(i, name);
        return &m.sheet(i);
    }
};

QTEST_GUILESS_MAIN(TestExcelEngine)
#include "tst_excelengine.moc"
