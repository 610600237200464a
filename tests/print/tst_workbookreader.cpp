// The workbook reader on packages built part by part: how sheets are found, what a cell's value is, and
// what it refuses from damaged or hostile files.

#include <QTemporaryDir>
#include <QtTest>

#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "workbooktestzip.h"

using namespace WorkbookTestZip;

// Builds small xlsx packages in a temporary directory, reads them back through WorkbookReader, and
// checks the resulting sheets or the words of the refusal. Each test describes its package as a
// list of part names and contents, which package() writes to a file of its own. The accepting
// tests compare cells, merges, widths and the used range, while refused() and capsHold() look for
// a phrase in the error text. Rows and columns count from 1 throughout, sheets from 0. The slots
// share only the directory and the file counter, so they can run in any order or alone.
class TestWorkbookReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the package files. One object serves every slot and data row, so without the counter
    // a later package would land on the path of an earlier one.
    int m_n = 0;

    // Gives the path of the written package, or an empty string if writing failed. A test that
    // expects a refusal has to check for the empty string, since a file that was never written
    // would be refused as well.
    QString package(const Parts &parts)
    {
        const QString file = m_dir.filePath(QStringLiteral("p%1.xlsx").arg(++m_n));
        return write(file, parts) ? file : QString();
    }

private slots:
    // The first sheet is the first <sheet> of the workbook, found through its relationship, whatever the
    // part's file name; the package's relationships name the workbook part.
    void firstSheetThroughRelationships()
    {
        // The orders disagree on purpose. The workbook lists Beta (rId7) before Alpha (rId2),
        // while the relationships list rId2 first and the file called sheet1.xml belongs to Alpha.
        // Picking by relationship order, lowest id or file name would therefore give Alpha. The
        // targets also cover a path from the package root and one that climbs out of book/ with
        // "..".
        const QString file = package({
            {"_rels/.rels", rootRels("/book/main.xml")},
            {"book/main.xml", workbook({{"Beta", "rId7"}, {"Alpha", "rId2"}})},
            {"book/_rels/main.xml.rels", workbookRels({{"rId2", "sheets/sheet1.xml"}, {"rId7", "../other/x.xml"}})},
            {"book/sheets/sheet1.xml", sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>alpha</t></is></c></row>)")},
            {"other/x.xml", sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>beta</t></is></c></row>)")},
        });
        WorkbookSheet first;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &first, &error), qPrintable(error));
        QCOMPARE(first.name(), QStringLiteral("Beta"));
        QCOMPARE(first.cellText(1, 1), QStringLiteral("beta"));
        WorkbookModel all;
        QVERIFY2(WorkbookReader::read(file, &all, &error), qPrintable(error));
        QCOMPARE(all.sheetCount(), 2);
        QCOMPARE(all.sheet(1).name(), QStringLiteral("Alpha"));
        QCOMPARE(all.sheet(1).cellText(1, 1), QStringLiteral("alpha"));
    }

    void cellValues()
    {
        // Three shared strings, indexed from 0: a plain one, one of two formatted runs with a
        // phonetic reading, and an empty one.
        const QByteArray strings = "<sst xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
                                   "<si><t>plain</t></si>"
                                   "<si><r><rPr><b/></rPr><t>孔</t></r><r><t xml:space='preserve'>号 </t></r>"
                                   "<rPh sb='0' eb='1'><t>こう</t></rPh></si>"
                                   "<si><t/></si></sst>";
        // Row 3 holds a cell of each value type apart from shared strings, which are in row 2. The
        // row after it has no number and becomes row 4, its two cells A4 and B4.
        const QByteArray data =
            "<row r='2'><c r='A2' t='s'><v>0</v></c><c r='B2' t='s'><v>1</v></c><c r='C2' t='s'><v>2</v></c></row>"
            "<row r='3'><c r='A3'><v>1.50</v></c><c r='B3' t='n'><v>-2E-3</v></c><c r='C3'><v>123456789012</v></c>"
            "  <c r='D3' t='b'><v>1</v></c><c r='E3' t='b'><v>0</v></c><c r='F3' t='str'><f>A1</f><v>calc</v></c>"
            "  <c r='G3' t='e'><v>#N/A</v></c><c r='H3' t='inlineStr'><is><r><t>in</t></r><r><t>line</t></r></is></c>"
            "</row><row><c><v>7</v></c><c t='str'><v>next</v></c></row>"
            "<row r='9'><c r='C9' s='3'/></row>";
        // The second merge, D9, covers a single cell and is dropped, so one merge is expected
        // below. The dimension A1:Z100 is deliberately wrong.
        const QString file = package(
            oneSheet(sheet(data, "<mergeCells count='1'><mergeCell ref='A2:B2'/><mergeCell ref='D9'/></mergeCells>",
                           "<dimension ref='A1:Z100'/><cols><col min='1' max='1025' width='11.5'/></cols>"),
                     strings));
        WorkbookSheet s;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &s, &error), qPrintable(error));
        QCOMPARE(s.cellText(2, 1), QStringLiteral("plain"));
        QCOMPARE(s.cellText(2, 2), QStringLiteral("孔号 ")); // runs joined, phonetic run left out
        // An empty shared string still makes a cell, which the text alone could not show, as an
        // absent cell may read as empty too.
        QVERIFY(s.hasCell(2, 3));
        QCOMPARE(s.cellText(2, 3), QString());
        QCOMPARE(s.cellText(3, 1), QStringLiteral("1.5"));
        QCOMPARE(s.cell(3, 2), QVariant(-0.002));
        QCOMPARE(s.cellText(3, 3), QStringLiteral("123456789012"));
        QCOMPARE(s.cell(3, 4), QVariant(true));
        QCOMPARE(s.cell(3, 5), QVariant(false));
        QCOMPARE(s.cellText(3, 6), QStringLiteral("calc"));
        QCOMPARE(s.cellText(3, 7), QStringLiteral("#N/A"));
        QCOMPARE(s.cellText(3, 8), QStringLiteral("inline"));
        // A row and cells without references follow the ones before them.
        QCOMPARE(s.cellText(4, 1), QStringLiteral("7"));
        QCOMPARE(s.cellText(4, 2), QStringLiteral("next"));
        // A styled empty cell is a cell; the used range is the cells' box, not <dimension>.
        QVERIFY(s.hasCell(9, 3));
        // A range is first row, first column, last row, last column. Here row 2 comes from A2, row
        // 9 from the styled C9, and column 8 from H3.
        QCOMPARE(s.usedRange(), (WorkbookSheet::Range{2, 1, 9, 8}));
        QCOMPARE(s.merges().size(), 1);
        QCOMPARE(s.merges().first(), (WorkbookSheet::Range{2, 1, 2, 2}));
        // A width to column 1025 is kept over the columns in use only.
        QCOMPARE(s.columnWidth(8), 10.86); // 11.5 in the file, padding included
        QCOMPARE(s.columnWidths().size(), 8);
    }

    // Cells may come in any order and twice: they are kept sorted, and of two at one place the later counts.
    void unorderedAndRepeatedCells()
    {
        // Four cells in the file, with row 5 given twice and C5 in both. The second C5 also
        // changes type, from the number 3 to a text, so three cells remain.
        const QString file = package(oneSheet(sheet("<row r='5'><c r='C5'><v>3</v></c><c r='A5'><v>1</v></c></row>"
                                                    "<row r='2'><c r='B2'><v>9</v></c></row>"
                                                    "<row r='5'><c r='C5' t='str'><v>again</v></c></row>")));
        WorkbookSheet s;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &s, &error), qPrintable(error));
        QCOMPARE(s.cellCount(), 3);
        QCOMPARE(s.cellText(5, 3), QStringLiteral("again"));
        QCOMPARE(s.cellText(5, 1), QStringLiteral("1"));
        QCOMPARE(s.cellText(2, 2), QStringLiteral("9"));
        QCOMPARE(s.usedRange(), (WorkbookSheet::Range{2, 1, 5, 3}));
        QList<qint64> keys;
        for (const WorkbookSheet::Cell &c : s.cells())
            keys << c.key;
        // Keys sort by row first, then by column: B2, A5, C5.
        QCOMPARE(keys, (QList<qint64>{WorkbookSheet::key(2, 2), WorkbookSheet::key(5, 1), WorkbookSheet::key(5, 3)}));
        // Later writes in any order keep the order too.
        s.setCell(1, 1, QStringLiteral("first"));
        s.setCell(5, 2, 2.0);
        // Setting an invalid QVariant removes the cell, so B2 is missing from the keys below.
        s.setCell(2, 2, QVariant());
        keys.clear();
        for (const WorkbookSheet::Cell &c : s.cells())
            keys << c.key;
        QCOMPARE(keys, (QList<qint64>{WorkbookSheet::key(1, 1), WorkbookSheet::key(5, 1), WorkbookSheet::key(5, 2),
                                      WorkbookSheet::key(5, 3)}));
        QCOMPARE(s.usedRange(), (WorkbookSheet::Range{1, 1, 5, 3}));
    }

    // A row of 0 marks a text that must be refused, which works because valid rows start at 1.
    void parseCellReference_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("A1") << "A1" << 1 << 1;
        QTest::newRow("absolute") << "$B$12" << 12 << 2;
        // Letters count in base 26 with A as 1, so "aa" is 1 × 26 + 1 = 27.
        QTest::newRow("lower case") << "aa3" << 3 << 27;
        // XFD is 24 × 676 + 6 × 26 + 4 = 16384, the last column; XFE in the next row is one too
        // far.
        QTest::newRow("last cell") << "XFD1048576" << 1048576 << 16384;
        QTest::newRow("column past the end") << "XFE1" << 0 << 0;
        QTest::newRow("row past the end") << "A1048577" << 0 << 0;
        QTest::newRow("four letters") << "AAAA1" << 0 << 0;
        QTest::newRow("row 0") << "A0" << 0 << 0;
        QTest::newRow("no row") << "AB" << 0 << 0;
        QTest::newRow("no column") << "12" << 0 << 0;
        QTest::newRow("junk after") << "A1x" << 0 << 0;
        // More than a 32-bit int holds, so a parser that let the number wrap could take it for a
        // valid row.
        QTest::newRow("huge row") << "A99999999999" << 0 << 0;
    }
    void parseCellReference()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(int, column);
        int r = 0, c = 0;
        // The QStringRef points into text, which has to outlive the call. What r and c hold after
        // a refusal is not checked.
        QCOMPARE(WorkbookReader::parseCellReference(QStringRef(&text), &r, &c), row > 0);
        if (row > 0) {
            QCOMPARE(r, row);
            QCOMPARE(c, column);
        }
    }

    // The kind selects the damage done in refused(); the second column is a phrase the error must
    // contain, so that a package refused for some other reason fails the test.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("because");
        QTest::newRow("not a zip") << QByteArray("text") << "not a zip";
        QTest::newRow("empty file") << QByteArray("empty") << "not a zip";
        QTest::newRow("no workbook") << QByteArray("noworkbook") << "no part";
        QTest::newRow("no sheet") << QByteArray("nosheet") << "no sheet";
        QTest::newRow("sheet without part") << QByteArray("missingpart") << "no part";
        QTest::newRow("target outside the package") << QByteArray("escape") << "outside the package";
        QTest::newRow("broken sheet XML") << QByteArray("brokenxml") << "not well-formed";
        QTest::newRow("column past XFD") << QByteArray("farcolumn") << "outside the sheet";
        QTest::newRow("row past 1048576") << QByteArray("farrow") << "outside the sheet";
        QTest::newRow("shared string out of range") << QByteArray("badstring") << "does not exist";
        QTest::newRow("merge outside the sheet") << QByteArray("badmerge") << "outside the sheet";
    }
    void refused()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, because);
        QString file;
        if (kind == "text" || kind == "empty") {
            file = m_dir.filePath(QString::fromLatin1(kind));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text starts with the signature of a zip entry, so looking at the first four
            // bytes is not enough to refuse it. For "empty" the file is created and left at zero
            // bytes. Leaving the block closes the file before it is read.
            if (kind == "text")
                f.write("PK\x03\x04 but nothing after");
        } else if (kind == "noworkbook") {
            file = package({{"_rels/.rels", rootRels()}, {"other.xml", "<a/>"}});
        } else if (kind == "nosheet") {
            file = package({{"_rels/.rels", rootRels()},
                            {"xl/workbook.xml", workbook({})},
                            {"xl/_rels/workbook.xml.rels", workbookRels({})}});
        } else if (kind == "missingpart") {
            Parts p = oneSheet(sheet(""));
            // Relies on oneSheet() putting the sheet part last when no strings are given; the
            // relationship to it stays and leads nowhere.
            p.removeLast();
            file = package(p);
        } else if (kind == "escape") {
            Parts p = oneSheet(sheet(""));
            // Index 2 has to be the workbook's relationships in the order oneSheet() builds. The
            // new target climbs above the package root.
            p[2].second = workbookRels({{"rId1", "../../../etc/passwd"}});
            file = package(p);
        } else if (kind == "brokenxml") {
            file = package(oneSheet(sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")));
        } else if (kind == "farcolumn") {
            file = package(oneSheet(sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")));
        } else if (kind == "farrow") {
            // The cell has no reference of its own, so the row number alone has to cause the
            // refusal.
            file = package(oneSheet(sheet("<row r=\"1048577\"><c><v>1</v></c></row>")));
        } else if (kind == "badstring") {
            // The table has one string, index 0, and the cell asks for index 5.
            file = package(oneSheet(sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"),
                                    "<sst><si><t>only one</t></si></sst>"));
        } else if (kind == "badmerge") {
            // The first corner is valid and only the last column is too far, so both ends of a
            // merge need checking.
            file = package(oneSheet(sheet("", "<mergeCells><mergeCell ref=\"A1:XFE2\"/></mergeCells>")));
        }
        QVERIFY(!file.isEmpty());
        WorkbookModel model;
        // A marker set before the read. A reader that filled the model while parsing would have
        // lost it by the time the error turned up.
        model.sheet(0).setCell(1, 1, QStringLiteral("untouched"));
        QString error;
        QVERIFY(!WorkbookReader::read(file, &model, &error));
        QVERIFY2(error.contains(because), qPrintable(error));
        QCOMPARE(model.sheet(0).cellText(1, 1), QStringLiteral("untouched")); // a failed read changes nothing
        WorkbookSheet first;
        // The single-sheet read must refuse the same packages, and must do so without being given
        // an error string.
        QVERIFY(!WorkbookReader::readFirstSheet(file, &first));
    }

    // A part that unpacks past the cap is refused while it unpacks (a small package can hold gigabytes of
    // zeros); the cells of all sheets together are counted against their own cap.
    void capsHold()
    {
        QByteArray rows;
        for (int r = 1; r <= 200; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
        QByteArray padded = sheet(rows);
        // Four MiB of spaces in a comment inflate the part without adding a cell. They compress to
        // almost nothing, which the size check below confirms, so the size of the file says
        // nothing about the size of the part.
        padded.insert(padded.indexOf("<sheetData>"), "<!--" + QByteArray(4 << 20, ' ') + "-->");
        const QString file = package(oneSheet(padded));
        QVERIFY(QFileInfo(file).size() < 100000);
        WorkbookReader::Limits limits;
        WorkbookSheet s;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(file, &s, &error, limits), qPrintable(error));
        QCOMPARE(s.cellCount(), 400);

        // One MiB, well below the padded part, which the default limits have just let through.
        limits.maxPartBytes = 1 << 20;
        QVERIFY(!WorkbookReader::readFirstSheet(file, &s, &error, limits));
        QVERIFY2(error.contains("larger than the reader accepts"), qPrintable(error));

        // Starts from the defaults again; with the part cap still lowered, the read would fail on
        // size before the cell count mattered.
        limits = WorkbookReader::Limits();
        limits.maxCells = 399;
        QVERIFY(!WorkbookReader::readFirstSheet(file, &s, &error, limits));
        QVERIFY2(error.contains("more cells"), qPrintable(error));
        // The cap is inclusive: 200 rows of two cells make 400, refused at 399 and read at 400.
        limits.maxCells = 400;
        QVERIFY(WorkbookReader::readFirstSheet(file, &s, &error, limits));
    }
};

// Runs on a QCoreApplication, so the test needs no display. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
