// Workbooks exchanged with other programs: files written by python3-openpyxl and by LibreOffice read
// through our reader, and our files read by python3-openpyxl and converted to CSV by LibreOffice.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "print/excelengine.h"
#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "print/workbookwriter.h"
#include "support/spreadsheettools.h"

// Checks the xlsx reader, writer and engine against independent programs, so that a mistake the
// reader and writer share cannot hide. Each test slot first skips itself if its outside tool is
// missing, then has one side produce a file, the other side read it, and compares cells, merges or
// formats with the values put in. The slots share one temporary directory, removed with the test
// object, and keep apart by using different file names. Within a slot the order matters: a file
// must be completely written and closed before the other program opens it.
class TestWorkbookInterop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // One LibreOffice run with a throw-away profile; false with its output when it produced nothing.
    bool soffice(const QStringList &args, QString *output)
    {
        return SpreadsheetTools::libreOffice(path("profile"), args, output);
    }

private slots:
    // Openpyxl writes two sheets and our reader must return their order, value types, merge and
    // column width. Rows and columns of WorkbookSheet count from 1, so cell(1, 2) is B1.
    void readsOpenpyxlWorkbook()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        // In a raw string the \n in the E5 text reaches Python as a backslash and an n, and Python
        // turns it into the line break. The script lines start at the left margin because Python
        // would take leading blanks as indentation.
        const char *script = R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据"
ws["A1"] = "孔号"
ws["B1"] = 12.5
ws["C1"] = True
ws["D1"] = 7
ws["A3"] = "merged"
ws.merge_cells("A3:C3")
ws["E5"] = "two\nlines"
ws.column_dimensions["A"].width = 21
other = wb.create_sheet("Second")
other["B2"] = "on the second sheet"
wb.move_sheet("Second", offset=-1)
wb.save(sys.argv[1])
)PY";
        QString err;
        // The script prints nothing that is needed here; an empty err is what tells that the file
        // was made.
        SpreadsheetTools::runPython(script, {path("openpyxl.xlsx")}, &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        WorkbookModel m;
        QString error;
        QVERIFY2(WorkbookReader::read(path("openpyxl.xlsx"), &m, &error), qPrintable(error));
        QCOMPARE(m.sheetCount(), 2);
        QCOMPARE(m.sheet(0).name(), QStringLiteral("Second")); // moved to the front
        QCOMPARE(m.sheet(0).cellText(2, 2), QStringLiteral("on the second sheet"));
        const WorkbookSheet &s = m.sheet(1);
        QCOMPARE(s.name(), QStringLiteral("数据"));
        QCOMPARE(s.cellText(1, 1), QStringLiteral("孔号"));
        QCOMPARE(s.cell(1, 2), QVariant(12.5));
        QCOMPARE(s.cell(1, 3), QVariant(true));
        // Compared as text, so the check does not depend on which numeric type the QVariant holds.
        QCOMPARE(s.cellText(1, 4), QStringLiteral("7"));
        QCOMPARE(s.cellText(3, 1), QStringLiteral("merged"));
        QCOMPARE(s.cellText(5, 5), QStringLiteral("two\nlines"));
        // value(0) gives a default Range when no merge was read, so the comparison fails instead
        // of running past the list. The order is first row, first column, last row, last column:
        // A3:C3.
        QCOMPARE(s.merges().value(0), (WorkbookSheet::Range{3, 1, 3, 3}));
        // 21 - 5/7 = 20.2857, which is 20.29 at two decimals. QCOMPARE allows doubles only a tiny
        // relative difference, so an unrounded width would fail.
        QCOMPARE(s.columnWidth(1), 20.29); // the file's 21 holds the padding
        QCOMPARE(s.usedRange().lastRow, 5);
    }

    // The engine fills two sheets, and openpyxl reports back as JSON what it finds in them.
    void openpyxlReadsOurWorkbook()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("ours.xls"))); // xlsx content under the old name
        e.setSheetName(QStringLiteral("ZK01"));
        // The header goes to row 1 and the rows of writeCurrentSheet follow from row 2, so 3.25
        // lands in B3.
        e.setRangeValue({"孔号", "孔深(m)", "走向(°)"});
        e.writeCurrentSheet({{" ", "1.00 ～ 2.00", "N45.00E"}, {" ", 3.25, 42}});
        // Row and column both count from 1 here: this replaces the blank in A2.
        e.setCellValue(2, 1, QStringLiteral("ZK01"));
        // Here the columns count from 0 while the rows still count from 1, so 2, 0, 3, 0 means
        // A2:A3.
        e.mergeCells(2, 0, 3, 0);
        // The new sheet becomes the current one, and the next value goes to its B4.
        e.appendSheet(QStringLiteral("第二"));
        e.setCellValue(4, 2, QStringLiteral("x"));
        QVERIFY(e.close(true));

        // Openpyxl refuses a path ending in .xls but does not check the name of an open file
        // object. Empty cells are left out of the JSON, so a missing key means no value.
        // ensure_ascii=False prints the Chinese texts unescaped, and they must arrive as UTF-8 for
        // QJsonDocument to parse them.
        const char *script = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(open(sys.argv[1], "rb"))  # by content: the name ends in .xls
out = []
for ws in wb.worksheets:
    cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
    out.append({"name": ws.title, "cells": cells, "merged": sorted(str(r) for r in ws.merged_cells.ranges)})
print(json.dumps(out, ensure_ascii=False))
)PY";
        QString err;
        const QByteArray json = SpreadsheetTools::runPython(script, {path("ours.xls")}, &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // Output that does not parse gives an empty array, and the size check stops the test
        // before sheets[0] is touched.
        const QJsonArray sheets = QJsonDocument::fromJson(json).array();
        QCOMPARE(sheets.size(), 2);
        const QJsonObject first = sheets[0].toObject();
        QCOMPARE(first["name"].toString(), QStringLiteral("ZK01"));
        const QJsonObject cells = first["cells"].toObject();
        QCOMPARE(cells["A1"].toString(), QStringLiteral("孔号"));
        QCOMPARE(cells["C1"].toString(), QStringLiteral("走向(°)"));
        QCOMPARE(cells["A2"].toString(), QStringLiteral("ZK01"));
        QCOMPARE(cells["B2"].toString(), QStringLiteral("1.00 ～ 2.00"));
        QCOMPARE(cells["B3"].toDouble(), 3.25); // a number, not a text
        QVERIFY(cells["B3"].isDouble());
        QCOMPARE(cells["C3"].toDouble(), 42.0);
        // writeCurrentSheet had put a blank into A3, so the key would be there if the merge had
        // not cleared it.
        QVERIFY(!cells.contains("A3")); // the merge keeps the upper-left value only
        QCOMPARE(first["merged"].toArray(), QJsonArray({"A2:A3"}));
        QCOMPARE(sheets[1].toObject()["name"].toString(), QStringLiteral("第二"));
        QCOMPARE(sheets[1].toObject()["cells"].toObject()["B4"].toString(), QStringLiteral("x"));
    }

    // A workbook with cell formats of every kind made by openpyxl, read by us and written again: openpyxl
    // finds the same look in every cell of both files (fonts, fills with solid and other patterns, borders
    // of each style and colour, alignment with wrapping, indent and rotation, built-in and own number
    // formats, colours given by palette index), merged areas and styled empty cells included.
    void formatsSurviveReadingAndWriting()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const char *script = R"PY(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment, Color
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "格式"
ws["A1"] = "标题"
ws["A1"].font = Font(name="宋体", size=16, bold=True, color="FFC00000")
ws["A1"].alignment = Alignment(horizontal="center", vertical="center")
ws.merge_cells("A1:D1")
ws["A2"] = 1.5
ws["A2"].number_format = "0.000"
ws["B2"] = 0.25
ws["B2"].number_format = "0%"
ws["C2"] = "两行\n文字"
ws["C2"].alignment = Alignment(wrap_text=True, vertical="top", horizontal="left", indent=2)
ws["D2"] = "斜"
ws["D2"].alignment = Alignment(text_rotation=135, horizontal="right")
ws["A3"].fill = PatternFill("solid", fgColor="FFFFFF00")
ws["B3"].fill = PatternFill("darkGrid", fgColor="FF0000FF", bgColor="FF00FF00")
ws["C3"] = "框"
ws["C3"].border = Border(left=Side("thin"), right=Side("double", color="FFFF0000"), top=Side("mediumDashDot"),
                         bottom=Side("hair", color=Color(indexed=10)))
ws["D3"] = "下划线"
ws["D3"].font = Font(italic=True, underline="double", strike=True, color=Color(indexed=12), name="Arial", size=9)
ws["A4"] = "Calibri"
wb.save(sys.argv[1])
)PY";
        QString err;
        SpreadsheetTools::runPython(script, {path("styled.xlsx")}, &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        WorkbookModel m;
        QString error;
        QVERIFY2(WorkbookReader::read(path("styled.xlsx"), &m, &error), qPrintable(error));
        const WorkbookSheet &sheet = m.sheet(0);
        // These direct checks look at the reader alone; when they pass and the comparison at the
        // end fails, the fault is more likely in the writing.
        QVERIFY(sheet.cellFormat(1, 1).bold);
        QCOMPARE(sheet.cellFormat(1, 1).fontName, QStringLiteral("宋体"));
        // The colour comes without its alpha byte: FFC00000 in the script is 0xC00000 here.
        QCOMPARE(sheet.cellFormat(1, 1).fontColor, 0xC00000);
        QVERIFY(sheet.cellFormat(2, 3).wrap);
        QCOMPARE(sheet.cellFormat(2, 1).numberFormat, QStringLiteral("0.000"));
        QCOMPARE(sheet.cellFormat(3, 1).pattern, int(WorkbookFormat::SolidPattern));
        QCOMPARE(sheet.cellFormat(3, 1).patternColor, 0xFFFF00);
        // A3 has a fill and no value. If the reader dropped such cells, the yellow would be lost
        // on writing.
        QVERIFY(sheet.hasCell(3, 1)); // a styled empty cell
        // A4 has text but was given no style, so the workbook's own default font must not count as
        // a format.
        QVERIFY(sheet.cellFormat(4, 1).isDefault());
        QVERIFY(WorkbookWriter::write(m, path("styled-again.xlsx"), &error));
        const QStringList differences =
            SpreadsheetTools::formatDifferences(path("styled.xlsx"), 0, path("styled-again.xlsx"), 0, &err);
        // err comes first, as an empty list of differences proves nothing when the comparison
        // itself did not run.
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

    // LibreOffice makes a workbook from CSV (its first sheet sits at relationship rId2) and turns ours into
    // CSV with the same texts.
    void libreOfficeBothWays()
    {
        if (!SpreadsheetTools::haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        // QFile::open does not create missing directories.
        QDir().mkpath(path("lo"));
        QFile csv(path("lo/从表格.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("孔号,孔深(m),倾角(°)\nZK01,12.5,∠45\n,3,\"a,b\"\n");
        // Closing flushes the buffered text; LibreOffice could otherwise find the file empty.
        csv.close();
        QString output;
        // The filter options give the separator and the quote as character codes, 44 for the comma
        // and 34 for the double quote, then 76 for UTF-8. LibreOffice keeps the base name and
        // changes the suffix, hence the path read below.
        QVERIFY2(soffice({"--infilter=CSV:44,34,76", "--convert-to", "xlsx", "--outdir", path("lo/xlsx"),
                          path("lo/从表格.csv")},
                         &output),
                 qPrintable(output));
        WorkbookSheet s;
        QString error;
        QVERIFY2(WorkbookReader::readFirstSheet(path("lo/xlsx/从表格.xlsx"), &s, &error), qPrintable(error));
        QCOMPARE(s.cellText(1, 1), QStringLiteral("孔号"));
        QCOMPARE(s.cellText(1, 3), QStringLiteral("倾角(°)"));
        QCOMPARE(s.cell(2, 2), QVariant(12.5));
        QCOMPARE(s.cellText(2, 3), QStringLiteral("∠45"));
        // The third CSV line starts with a comma, and an empty field must not become a cell. The
        // used range still starts at column 1 because of the rows above.
        QVERIFY(!s.hasCell(3, 1));
        QCOMPARE(s.cellText(3, 2), QStringLiteral("3"));
        QCOMPARE(s.cellText(3, 3), QStringLiteral("a,b"));
        QCOMPARE(s.usedRange(), (WorkbookSheet::Range{1, 1, 3, 3}));

        ExcelEngine e;
        QVERIFY(e.createWorkbook(path("lo/ours.xlsx")));
        e.setSheetName(QStringLiteral("孔ZK02"));
        e.setRangeValue({"孔号", "地质现象", "备注"});
        e.writeCurrentSheet({{"ZK02", "裂隙, \"张开\"", 0.1}, {QString(), "∠30.50", 42}});
        e.mergeCells(2, 0, 3, 0);
        QVERIFY(e.close(true));
        // The same three codes, now for export, so the bytes can be decoded as UTF-8 below.
        QVERIFY2(soffice({"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", path("lo/csv"),
                          path("lo/ours.xlsx")},
                         &output),
                 qPrintable(output));
        QFile out(path("lo/csv/ours.csv"));
        // If no CSV was made, the message shows what LibreOffice printed.
        QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(output));
        // The line break at the end of the file would otherwise add an empty last entry.
        const QStringList lines = QString::fromUtf8(out.readAll()).split('\n', Qt::SkipEmptyParts);
        // A field holding a comma or quotes is enclosed in quotes and its inner quotes are
        // doubled. The last line starts with a comma because A3 is empty under the merge.
        QCOMPARE(lines, (QStringList{"孔号,地质现象,备注", "ZK02,\"裂隙, \"\"张开\"\"\",0.1", ",∠30.50,42"}));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWorkbookInterop)
#include "tst_workbookinterop.moc"
