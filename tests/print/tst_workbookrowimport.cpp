// Rows of a geological list that hold no readable depth, a range typed deeper end first, and rows beyond the
// survey's rows: what the import of the current layout takes of them and which rows it names. The sheets are written
// by openpyxl (the cells under a merge left out) and as the spreadsheet writes a merge (our writer: the cells under
// it kept, empty, with the merge's look).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "print/exceloperation.h"
#include "print/workbookformat.h"
#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "print/workbookwriter.h"
#include "support/datafilefixture.h"
#include "support/logcapture.h"
#include "support/projectdbfixture.h"
#include "support/spreadsheettools.h"

namespace
{

// Cells ({"B2": text or number}) and merged ranges (["B2:B4"]) into a new workbook whose only sheet has the title.
const char *kWriteScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = sys.argv[4]
for ref, value in json.loads(sys.argv[2]).items():
    ws[ref] = value
for merged in json.loads(sys.argv[3]):
    ws.merge_cells(merged)
wb.save(sys.argv[1])
)PY";

// Cells ({"B2": value, or [value, number format]}) into a new workbook whose only sheet has the title: openpyxl gives
// the formats it knows their built-in numbers (0% is 9, h:mm 20) and the others a format text of their own.
const char *kWriteFormattedScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = sys.argv[3]
for ref, cell in json.loads(sys.argv[2]).items():
    if isinstance(cell, list):
        ws[ref] = cell[0]
        ws[ref].number_format = cell[1]
    else:
        ws[ref] = cell
wb.save(sys.argv[1])
)PY";

bool rangeOf(const QString &text, WorkbookSheet::Range *range)
{
    const QStringList ends = text.split(QLatin1Char(':'));
    return ends.size() == 2 &&
           WorkbookReader::parseCellReference(QStringRef(&ends.at(0)), &range->firstRow, &range->firstColumn) &&
           WorkbookReader::parseCellReference(QStringRef(&ends.at(1)), &range->lastRow, &range->lastColumn);
}

// The same sheet through our writer: every merge keeps its upper-left value and lays a bordered look over all its
// cells, as the spreadsheet keeps the cells under a merge.
bool writeAsSpreadsheet(const QString &file, const QJsonObject &cells, const QStringList &merges, const QString &title)
{
    WorkbookModel book;
    if (!book.renameSheet(0, title))
        return false;
    WorkbookSheet &sheet = book.sheet(0);
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        int row = 0, column = 0;
        const QString reference = it.key();
        if (!WorkbookReader::parseCellReference(QStringRef(&reference), &row, &column))
            return false;
        sheet.setCell(row, column,
                      it.value().isDouble() ? QVariant(it.value().toDouble()) : QVariant(it.value().toString()));
    }
    WorkbookFormat framed;
    for (int side = 0; side < WorkbookFormat::SideCount; ++side)
        framed.borderStyle[side] = 1;
    for (const QString &text : merges) {
        WorkbookSheet::Range range;
        if (!rangeOf(text, &range) || !sheet.mergeCells(range))
            return false;
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            for (int column = range.firstColumn; column <= range.lastColumn; ++column)
                sheet.setCellFormat(row, column, framed);
    }
    return WorkbookWriter::write(book, file);
}

QString noteName(ExcelOperation::RowNote note)
{
    switch (note) {
    case ExcelOperation::DepthBlank:
        return QStringLiteral("blank");
    case ExcelOperation::DepthMerged:
        return QStringLiteral("merged");
    case ExcelOperation::DepthUnreadable:
        return QStringLiteral("unreadable");
    case ExcelOperation::AngleOutOfRange:
        return QStringLiteral("angle");
    case ExcelOperation::AngleUnreadable:
        return QStringLiteral("unreadable angle");
    case ExcelOperation::OutsideImage:
        return QStringLiteral("off image");
    case ExcelOperation::Reversed:
        return QStringLiteral("reversed");
    case ExcelOperation::OutsideSurvey:
        return QStringLiteral("beyond survey");
    case ExcelOperation::ClippedToSurvey:
        return QStringLiteral("clipped");
    case ExcelOperation::CellPercentage:
        return QStringLiteral("percentage");
    case ExcelOperation::CellDateTime:
        return QStringLiteral("date or time");
    case ExcelOperation::AngleMissing:
        return QStringLiteral("no angle");
    }
    return QStringLiteral("?");
}

// Imports the geological list at file without a hole; the rows it noted, each "row note column", in sheet order
// (a sheet refused as a whole gives its refusal).
QString importWithColumns(const QString &file, ExcelOperation *op, QList<QSharedPointer<RockDescInfo>> *marks)
{
    op->setFileName(file);
    op->importRockDescFromExcel(nullptr, 70, marks);
    if (!op->importRefusal().isEmpty())
        return op->importRefusal();
    QStringList said;
    for (const ExcelOperation::NotedRow &n : op->rowNotes())
        said << QStringLiteral("%1 %2 %3").arg(n.row).arg(noteName(n.note)).arg(n.column);
    return said.join(QStringLiteral(", "));
}

} // namespace

class TestWorkbookRowImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SystemConfig::init(path(QStringLiteral("param_config.xml")));
        SystemConfig::resetDefaults();
    }

    // Row 2 and row 4 are good; row 3 is the row under test, with an attitude and a description. The hole's image
    // rows run from 0 to 1.999 m, so that a row read as 0 m would lie on them (such rows once became marks at 0 m,
    // listed and counted in every report). A row that shows nothing in the columns read is no mark and no row to
    // name; a row without a readable depth is left out and named; a range typed deeper end first is taken in order.
    void rowsWithoutAReadableDepth_data()
    {
        QTest::addColumn<bool>("openpyxl");
        QTest::addColumn<QJsonObject>("cells");
        QTest::addColumn<QStringList>("merges");
        QTest::addColumn<QStringList>("imported"); // description, start, stop
        QTest::addColumn<QString>("notes");        // row and note, in sheet order

        const QJsonObject good{{"A1", "孔号"},    {"B1", "孔深(m)"},  {"C1", "走向(°)"},        {"D1", "倾向(°)"},
                               {"E1", "倾角(°)"}, {"F1", "地质现象"}, {"B2", "0.500 ～ 0.600"}, {"D2", "100.00SE"},
                               {"E2", "∠40.00"},  {"F2", "上一条"},   {"B4", "1.200 ～ 1.300"}, {"D4", "300.00NW"},
                               {"E4", "∠60.00"},  {"F4", "下一条"}};
        auto withRow3 = [&good](const QJsonObject &cells) {
            QJsonObject all = good;
            for (auto it = cells.begin(); it != cells.end(); ++it)
                all[it.key()] = it.value();
            return all;
        };
        const QJsonObject attitude{{"D3", "200.00SW"}, {"E3", "∠50.00"}, {"F3", "被测行"}};
        auto depth = [&](const QJsonValue &text) {
            QJsonObject row = attitude;
            row["B3"] = text;
            return withRow3(row);
        };
        const QStringList both{"上一条 0.500 0.600", "下一条 1.200 1.300"};
        // Another program's list: a running number first, the hole number merged over its rows, then the columns
        // of ours one place to the right.
        const QJsonObject otherProgram{{"A1", "序号"},           {"B1", "孔号"},    {"C1", "孔深(m)"},
                                       {"D1", "走向(°)"},        {"E1", "倾向(°)"}, {"F1", "倾角(°)"},
                                       {"G1", "地质现象"},       {"A2", 1},         {"B2", "ZK01"},
                                       {"C2", "0.500 ～ 0.600"}, {"D2", "N10.00E"}, {"E2", "100.00SE"},
                                       {"F2", "∠40.00"},         {"G2", "裂隙"},    {"A3", 2},
                                       {"C3", "0.800 ～ 0.900"}, {"D3", "N10.00E"}, {"E3", "100.00SE"},
                                       {"F3", "∠50.00"},         {"G3", "裂隙"},    {"A4", 3},
                                       {"C4", "1.200 ～ 1.300"}, {"D4", "N10.00E"}, {"E4", "100.00SE"},
                                       {"F4", "∠60.00"},         {"G4", "裂隙"}};

        for (const bool openpyxl : {true, false}) {
            const QString writer = openpyxl ? QStringLiteral(" (openpyxl)") : QStringLiteral(" (as the spreadsheet)");
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QLatin1String(name) + writer));
            };
            row("depth cell missing") << openpyxl << withRow3(attitude) << QStringList() << both << "3 blank";
            row("depth cell of blanks") << openpyxl << depth("   ") << QStringList() << both << "3 blank";
            row("depth cell of full-width blanks") << openpyxl << depth("　") << QStringList() << both << "3 blank";
            row("depth merged over two rows")
                << openpyxl << withRow3(attitude) << QStringList{"B2:B3"} << both << "3 merged";
            // The merge's first row keeps the depth it shows; what lies under the merge below is not taken.
            row("depth merged with the row below")
                << openpyxl << depth("0.800 ～ 0.900") << QStringList{"B3:B4"}
                << QStringList{"上一条 0.500 0.600", "被测行 0.800 0.900"} << "4 merged";
            row("range without its stop") << openpyxl << depth("0.800 ～") << QStringList() << both << "3 unreadable";
            row("range without its start") << openpyxl << depth("~0.800") << QStringList() << both << "3 unreadable";
            row("tilde alone") << openpyxl << depth("～") << QStringList() << both << "3 unreadable";
            row("row that shows nothing") << openpyxl << good << QStringList() << both << "";
            row("row of blanks only") << openpyxl << withRow3({{"B3", " "}, {"D3", " "}, {"F3", "  "}}) << QStringList()
                                      << both << "";
            row("reversed range") << openpyxl << depth("0.800 ～ 0.600") << QStringList()
                                  << QStringList{"上一条 0.500 0.600", "被测行 0.600 0.800", "下一条 1.200 1.300"}
                                  << "3 reversed";
            row("one depth") << openpyxl << depth(0.8) << QStringList()
                             << QStringList{"上一条 0.500 0.600", "被测行 0.800 0.800", "下一条 1.200 1.300"} << "";
            // 2.5 m lies within the rounding slack of a 2 m hole, but on no image row.
            row("beyond the survey's rows") << openpyxl << depth("2.500") << QStringList() << both << "3 off image";
            // Stored on the survey's rows only: depths and image rows agree.
            row("reaching beyond the survey's rows")
                << openpyxl << depth("1.970 ～ 2.030") << QStringList()
                << QStringList{"上一条 0.500 0.600", "被测行 1.970 1.999", "下一条 1.200 1.300"} << "3 clipped";
            row("reversed and reaching beyond the survey's rows")
                << openpyxl << depth("2.030 ～ 1.970") << QStringList()
                << QStringList{"上一条 0.500 0.600", "被测行 1.970 1.999", "下一条 1.200 1.300"}
                << "3 reversed, 3 clipped";
            // Its titles are not ours where ours are read: the sheet is refused as a whole.
            row("another program's list") << openpyxl << otherProgram << QStringList{"B2:B4"} << QStringList() << "";
        }
    }

    void rowsWithoutAReadableDepth()
    {
        QFETCH(bool, openpyxl);
        QFETCH(QJsonObject, cells);
        QFETCH(QStringList, merges);
        QFETCH(QStringList, imported);
        QFETCH(QString, notes);
        const QString title = QStringLiteral("ZK01孔");
        const QString file = path(QStringLiteral("%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        if (openpyxl) {
            if (!SpreadsheetTools::haveOpenpyxl())
                QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
            QString err;
            SpreadsheetTools::runPython(kWriteScript,
                                        {file, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)),
                                         QString::fromUtf8(QJsonDocument::fromVariant(merges).toJson()), title},
                                        &err);
            QVERIFY2(err.isEmpty(), qPrintable(err));
        } else {
            QVERIFY(writeAsSpreadsheet(file, cells, merges, title));
        }
        // The sheet holds the merges as written: the cells under them show nothing.
        WorkbookSheet written;
        QVERIFY(WorkbookReader::readFirstSheet(file, &written));
        QCOMPARE(written.merges().size(), merges.size());
        for (const WorkbookSheet::Range &r : written.merges())
            for (int row = r.firstRow + 1; row <= r.lastRow; ++row) {
                QVERIFY(written.cellText(row, r.firstColumn).isEmpty());
                QCOMPARE(written.hasCell(row, r.firstColumn), !openpyxl);
            }

        ProjectDbFixture fx;
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path(QStringLiteral("ZK01.qsi")));
        QVERIFY(DataFileFixture::fillPixelTable(db, DataFileFixture::header(70, 0), 2000, 2)); // 0 .. 1.999 m
        db.openDataTable(DataBaseOperation::TablePixel, false);

        QList<QSharedPointer<RockDescInfo>> marks;
        LogCapture log;
        ExcelOperation op;
        op.setFileName(file);
        op.setImportStoredMarks({});
        op.setImportDepthRange(0.0, 1.999);
        op.importRockDescFromExcel(&db, 70, &marks);
        db.closeDataBase();

        QStringList got;
        for (const auto &m : qAsConst(marks)) {
            got << QStringLiteral("%1 %2 %3")
                       .arg(m->rock_desc)
                       .arg(m->start_depth, 0, 'f', 3)
                       .arg(m->stop_depth, 0, 'f', 3);
            QVERIFY2(m->rock_len >= 0, qPrintable(QString::number(m->rock_len)));
        }
        QCOMPARE(got, imported);
        QStringList said;
        for (const ExcelOperation::NotedRow &n : op.rowNotes())
            said << QStringLiteral("%1 %2").arg(n.row).arg(noteName(n.note));
        QCOMPARE(said.join(QStringLiteral(", ")), notes);
        QCOMPARE(op.importSheetName(), title);
        // Every row left out is counted with the others a number refused, and logged.
        int leftOut = 0;
        for (const ExcelOperation::NotedRow &n : op.rowNotes())
            leftOut += n.note == ExcelOperation::Reversed || n.note == ExcelOperation::OutsideSurvey ||
                               n.note == ExcelOperation::ClippedToSurvey
                           ? 0
                           : 1;
        QCOMPARE(op.skippedRowCount(), leftOut);
        if (leftOut > 0)
            QVERIFY2(!log.messages().filter(QStringLiteral("跳过")).isEmpty(), qPrintable(log.messages().join('\n')));
    }

    // Angle cells as spreadsheets hold them. A number with a plain unit is read; anything else (a word before it,
    // letters before it, a formula saved without its value, minutes) refuses its row, named with its column: such
    // cells were once read as 0°, an attitude nobody measured.
    void anglesAsTyped_data()
    {
        QTest::addColumn<QJsonValue>("direction");
        QTest::addColumn<QJsonValue>("dip");
        QTest::addColumn<QString>("imported"); // direction/dip of the row under test, or empty
        QTest::addColumn<QString>("notes");
        QTest::newRow("list's own") << QJsonValue("135.00SE") << QJsonValue("∠50.00") << "135/50"
                                    << "";
        QTest::newRow("acute form") << QJsonValue("45.00SE") << QJsonValue("∠50") << "135/50"
                                    << "";
        QTest::newRow("lower-case letters") << QJsonValue("135.00se") << QJsonValue("50") << "135/50"
                                            << "";
        QTest::newRow("numbers") << QJsonValue(135) << QJsonValue(50) << "135/50"
                                 << "";
        QTest::newRow("degree signs") << QJsonValue("135°") << QJsonValue("50°") << "135/50"
                                      << "";
        QTest::newRow("度") << QJsonValue("135度") << QJsonValue("∠50 度") << "135/50"
                            << "";
        QTest::newRow("blank angles: no attitude") << QJsonValue(" ") << QJsonValue("") << "-100/-100"
                                                   << "";
        QTest::newRow("约60") << QJsonValue("135") << QJsonValue("约60") << ""
                              << "3 unreadable angle 5";
        QTest::newRow("letters first") << QJsonValue("SE45°") << QJsonValue("50") << ""
                                       << "3 unreadable angle 4";
        QTest::newRow("formula without its value") << QJsonValue("=100+35") << QJsonValue("50") << ""
                                                   << "3 unreadable angle 4";
        QTest::newRow("minutes") << QJsonValue("135°30'") << QJsonValue("50") << ""
                                 << "3 unreadable angle 4";
        QTest::newRow("nan") << QJsonValue("135") << QJsonValue("nan") << ""
                             << "3 unreadable angle 5";
        QTest::newRow("dip beyond 90") << QJsonValue("135") << QJsonValue("95°") << ""
                                       << "3 angle 5";
        QTest::newRow("direction beyond 360") << QJsonValue("361") << QJsonValue("50") << ""
                                              << "3 angle 4";
    }
    void anglesAsTyped()
    {
        QFETCH(QJsonValue, direction);
        QFETCH(QJsonValue, dip);
        QFETCH(QString, imported);
        QFETCH(QString, notes);
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        // openpyxl saves "=…" as a formula without a value, as a program that never calculated the sheet does.
        const QJsonObject cells{{"A1", "孔号"},           {"B1", "孔深(m)"}, {"C1", "走向(°)"},
                                {"D1", "倾向(°)"},        {"E1", "倾角(°)"}, {"F1", "地质现象"},
                                {"B2", "0.500 ～ 0.600"}, {"F2", "上一条"},  {"B3", "0.800 ～ 0.900"},
                                {"D3", direction},        {"E3", dip},       {"F3", "被测行"}};
        const QString file = path(QStringLiteral("angles_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QString err;
        SpreadsheetTools::runPython(kWriteScript,
                                    {file, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)),
                                     QStringLiteral("[]"), QStringLiteral("ZK01")},
                                    &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        QCOMPARE(importWithColumns(file, &op, &marks), notes);
        QString got;
        for (const auto &m : qAsConst(marks))
            if (m->rock_desc == QStringLiteral("被测行"))
                got = QStringLiteral("%1/%2").arg(m->h_angle).arg(m->p_angle);
        QCOMPARE(got, imported);
        QCOMPARE(marks.size(), imported.isEmpty() ? 1 : 2);
    }

    // The columns are read by place only under the list's own titles; a sheet of other titles is refused whole,
    // naming what it found and what it should hold.
    void titlesOfTheSheet_data()
    {
        QTest::addColumn<QStringList>("titles"); // A1 onwards
        QTest::addColumn<QString>("refusal");    // a part of the words, or empty: read
        QTest::newRow("ours") << QStringList{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象", "备注"}
                              << "";
        QTest::newRow("ours in full-width brackets, blanks")
            << QStringList{"孔号", " 孔深（m）", "走向", "倾向 (°)", "倾角（°）", "地质现象"} << "";
        QTest::newRow("ours without units, no description title") << QStringList{"", "孔深", "", "倾向", "倾角"} << "";
        QTest::newRow("another program's") << QStringList{"序号", "深度(m)", "倾向(°)", "倾角(°)", "描述"}
                                           << "B 列为“深度(m)”，D 列为“倾角(°)”，E 列为“描述”";
        QTest::newRow("no titles") << QStringList{} << "B 列没有标题，D 列没有标题，E 列没有标题";
        QTest::newRow("segment list") << ExcelOperation::rockDescHeaderList(true)
                                      << "B 列为“段终点深度”，D 列为“段终点绝对高程”";
        // A unit in the title is the unit the numbers are read in: another one than the program's is refused (its
        // depths were once read as metres, its radians as degrees).
        QTest::newRow("depth in feet") << QStringList{"孔号", "孔深(ft)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"}
                                       << "B 列为“孔深(ft)”（单位应为 m）";
        QTest::newRow("angles in radians")
            << QStringList{"孔号", "孔深(m)", "走向(°)", "倾向（rad）", "倾角(rad)", "地质现象"}
            << "D 列为“倾向（rad）”（单位应为 °），E 列为“倾角(rad)”（单位应为 °）";
        QTest::newRow("depth in centimetres")
            << QStringList{"孔号", "孔深(cm)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"}
            << "B 列为“孔深(cm)”（单位应为 m）";
        QTest::newRow("the program's units in other words")
            << QStringList{"孔号", "孔深(米)", "走向", "倾向(度)", "倾角(deg)", "地质现象"} << "";
        QTest::newRow("metres in a capital") << QStringList{"孔号", "孔深(M)", "", "倾向(°)", "倾角(°)"} << "";
    }
    void titlesOfTheSheet()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, refusal);
        WorkbookModel book;
        QVERIFY(book.renameSheet(0, QStringLiteral("ZK01")));
        WorkbookSheet &sheet = book.sheet(0);
        for (int c = 0; c < titles.size(); ++c)
            if (!titles.at(c).isEmpty())
                sheet.setCell(1, c + 1, titles.at(c));
        for (int c = 1; c <= 6; ++c)
            sheet.setCell(2, c, c == 2 ? QStringLiteral("0.5") : QStringLiteral("40"));
        const QString file = path(QStringLiteral("titles_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(WorkbookWriter::write(book, file));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.importRockDescFromExcel(nullptr, 70, &marks);
        if (refusal.isEmpty()) {
            QCOMPARE(op.importRefusal(), QString());
            QCOMPARE(marks.size(), 1);
        } else {
            QVERIFY(marks.isEmpty());
            QVERIFY2(op.importRefusal().contains(refusal), qPrintable(op.importRefusal()));
            QVERIFY2(op.importRefusal().contains(QStringLiteral("工作表“ZK01”第 1 行")),
                     qPrintable(op.importRefusal()));
            QVERIFY2(op.importRefusal().contains(QStringLiteral("应为：B 列“孔深(m)”，D 列“倾向(°)”，E 列“倾角(°)”")),
                     qPrintable(op.importRefusal()));
        }
    }

    // Depth and angle cells as a spreadsheet formats them. The import reads the number a cell holds; a format that
    // shows another value (a percentage shows 100 times it, a date or a time a count of days) refuses the row, named
    // with its column: a dip typed as 135 % was once read as 1.35°. Formats that show the number itself are read.
    void cellFormatsAsTyped_data()
    {
        QTest::addColumn<QString>("cell"); // the cell of row 3 under test
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("notes"); // row, note and column; empty: the row is read
        QTest::newRow("dip 135 %") << "E3" << QJsonValue(1.35) << "0%"
                                   << "3 percentage 5";
        QTest::newRow("dip 50.00 %") << "E3" << QJsonValue(0.5) << "0.00%"
                                     << "3 percentage 5";
        QTest::newRow("direction as a time") << "D3" << QJsonValue(0.5) << "h:mm"
                                             << "3 date or time 4";
        QTest::newRow("direction in elapsed minutes") << "D3" << QJsonValue(0.09) << "[mm]:ss"
                                                      << "3 date or time 4";
        QTest::newRow("depth as a date") << "B3" << QJsonValue(0.85) << "yyyy-mm-dd"
                                         << "3 date or time 2";
        QTest::newRow("depth as a Chinese date") << "B3" << QJsonValue(0.85) << "yyyy\"年\"m\"月\"d\"日\""
                                                 << "3 date or time 2";
        QTest::newRow("depth as a time of day") << "B3" << QJsonValue(0.85) << "h:mm AM/PM"
                                                << "3 date or time 2";
        QTest::newRow("dip with a quoted degree") << "E3" << QJsonValue(50) << "0.00\"°\""
                                                  << "";
        QTest::newRow("dip in red") << "E3" << QJsonValue(50) << "[Red]0.00"
                                    << "";
        QTest::newRow("dip in scientific notation") << "E3" << QJsonValue(50) << "0.00E+00"
                                                    << "";
        QTest::newRow("depth with thousands") << "B3" << QJsonValue(0.85) << "#,##0.000"
                                              << "";
        QTest::newRow("general") << "E3" << QJsonValue(50) << "General"
                                 << "";
        // A text shows as typed, whatever its format.
        QTest::newRow("dip typed as text under a percentage") << "E3" << QJsonValue("∠50") << "0%"
                                                              << "";
    }
    void cellFormatsAsTyped()
    {
        QFETCH(QString, cell);
        QFETCH(QJsonValue, value);
        QFETCH(QString, format);
        QFETCH(QString, notes);
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        QJsonObject cells{
            {"A1", "孔号"},     {"B1", "孔深(m)"},        {"C1", "走向(°)"}, {"D1", "倾向(°)"}, {"E1", "倾角(°)"},
            {"F1", "地质现象"}, {"B2", "0.500 ～ 0.600"}, {"F2", "上一条"},  {"B3", 0.85},      {"D3", 135},
            {"E3", 50},         {"F3", "被测行"}};
        cells[cell] = QJsonArray{value, format};
        const QString file = path(QStringLiteral("formats_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QString err;
        SpreadsheetTools::runPython(
            kWriteFormattedScript,
            {file, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)), QStringLiteral("ZK01")},
            &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        QCOMPARE(importWithColumns(file, &op, &marks), notes);
        QCOMPARE(marks.size(), notes.isEmpty() ? 2 : 1);
        QCOMPARE(op.skippedRowCount(), notes.isEmpty() ? 0 : 1);
    }

    // How a number format shows a number, by built-in number and by format text.
    void numberFormatsShowTheirValues_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shown"); // ExcelOperation::ShownAs
        const int number = int(ExcelOperation::ShownAs::Number);
        const int percentage = int(ExcelOperation::ShownAs::Percentage);
        const int dateTime = int(ExcelOperation::ShownAs::DateTime);
        for (const int id : {0, 1, 2, 3, 4, 11, 12, 37, 40, 48, 49})
            QTest::addRow("built-in %d", id) << id << QString() << number;
        for (const int id : {9, 10})
            QTest::addRow("built-in %d", id) << id << QString() << percentage;
        for (const int id : {14, 17, 20, 22, 27, 31, 36, 45, 47, 50, 58})
            QTest::addRow("built-in %d", id) << id << QString() << dateTime;
        QTest::newRow("text 0.000") << 164 << "0.000" << number;
        QTest::newRow("text in brackets") << 164 << "[Blue]#,##0.00;[Red]-#,##0.00" << number;
        QTest::newRow("text with a unit") << 164 << "0.0\"m\"" << number;
        QTest::newRow("text escaped") << 164 << "0.0\\m" << number;
        QTest::newRow("text padded") << 164 << "0.00_);(0.00)" << number;
        QTest::newRow("text of a locale") << 164 << "[$-804]0.00" << number;
        QTest::newRow("text General") << 164 << "General" << number;
        QTest::newRow("text Chinese general") << 164 << "G/通用格式" << number;
        QTest::newRow("text percent") << 164 << "0.0%" << percentage;
        QTest::newRow("text quoted percent") << 164 << "0.0\"%\"" << number;
        QTest::newRow("text date") << 164 << "yyyy/m/d" << dateTime;
        QTest::newRow("text elapsed hours") << 164 << "[h]:mm" << dateTime;
        QTest::newRow("text seconds") << 164 << "ss.0" << dateTime;
        QTest::newRow("text Chinese time") << 164 << "上午/下午h\"时\"mm\"分\"" << dateTime;
        QTest::newRow("a built-in number with a text of its own") << 9 << "0.00" << number;
    }
    void numberFormatsShowTheirValues()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QFETCH(int, shown);
        WorkbookFormat format;
        format.numberFormatId = id;
        format.numberFormat = text;
        QCOMPARE(int(ExcelOperation::shownAs(format)), shown);
    }

    // A sheet longer than any list is refused with its length, at once; one row less is read.
    void rowsOfASheet_data()
    {
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << ExcelOperation::kMaxImportRows + 1 << true;
        QTest::newRow("one row past") << ExcelOperation::kMaxImportRows + 2 << false;
        QTest::newRow("a million rows") << 1000001 << false;
    }
    void rowsOfASheet()
    {
        QFETCH(int, lastRow);
        QFETCH(bool, read);
        WorkbookModel book;
        QVERIFY(book.renameSheet(0, QStringLiteral("ZK01")));
        WorkbookSheet &sheet = book.sheet(0);
        const QStringList titles = ExcelOperation::rockDescHeaderList(false);
        for (int c = 0; c < titles.size(); ++c)
            sheet.setCell(1, c + 1, titles.at(c));
        sheet.setCell(lastRow, 2, QStringLiteral("0.5"));
        const QString file = path(QStringLiteral("rows_%1.xlsx").arg(lastRow));
        QVERIFY(WorkbookWriter::write(book, file));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.importRockDescFromExcel(nullptr, 70, &marks);
        QCOMPARE(marks.size(), read ? 1 : 0);
        if (read)
            QCOMPARE(op.importRefusal(), QString());
        else
            QVERIFY2(op.importRefusal().contains(QStringLiteral("有 %1 行数据，超过可导入的 %2 行")
                                                     .arg(lastRow - 1)
                                                     .arg(ExcelOperation::kMaxImportRows)),
                     qPrintable(op.importRefusal()));
    }

    // Rows against a generator that knows each typed range's place on a survey of image rows 0 .. 1.999 m: a range
    // inside is stored as typed, one reaching beyond is cut at the survey's end rows (and said), one wholly beyond is
    // refused; every mark stored lies on the rows of its depths (once a range near an end took the middle of a
    // window cut by the end: 11 mm and more off). Ranges typed either way round, at every bound and about it.
    void rowsAgreeWithDepths()
    {
        const double last = 1.999;
        QVector<QPair<double, double>> typed;
        const double bounds[] = {-0.05, -0.001, 0.0,   0.001, 0.04,  0.05, 0.06,  1.0,   1.939,
                                 1.949, 1.95,   1.959, 1.998, 1.999, 2.0,  2.001, 2.049, 2.05};
        for (const double a : bounds)
            for (const double b : bounds)
                typed << qMakePair(a, b);
        QRandomGenerator random(145);
        while (typed.size() < 3000) {
            const double a = std::round(random.bounded(-900, 2999)) / 1000.0;
            const double b = std::round(a * 1000.0 + random.bounded(0, 300)) / 1000.0;
            if (b <= 2.999)
                typed << (random.bounded(2) ? qMakePair(a, b) : qMakePair(b, a));
        }
        WorkbookModel book;
        QVERIFY(book.renameSheet(0, QStringLiteral("ZK01")));
        WorkbookSheet &sheet = book.sheet(0);
        const QStringList titles = ExcelOperation::rockDescHeaderList(false);
        for (int c = 0; c < titles.size(); ++c)
            sheet.setCell(1, c + 1, titles.at(c));
        for (int k = 0; k < typed.size(); ++k) {
            sheet.setCell(k + 2, 2,
                          QStringLiteral("%1 ～ %2").arg(typed[k].first, 0, 'f', 3).arg(typed[k].second, 0, 'f', 3));
            sheet.setCell(k + 2, 6, QString::number(k));
        }
        const QString file = path(QStringLiteral("agree.xlsx"));
        QVERIFY(WorkbookWriter::write(book, file));

        ProjectDbFixture fx;
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path(QStringLiteral("ZK01.qsi")));
        QVERIFY(DataFileFixture::fillPixelTable(db, DataFileFixture::header(70, 0), 2000, 2)); // 0 .. 1.999 m
        db.openDataTable(DataBaseOperation::TablePixel, false);
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.setImportStoredMarks({});
        op.setImportDepthRange(0.0, last);
        op.importRockDescFromExcel(&db, 70, &marks);
        db.closeDataBase();

        QHash<int, QSharedPointer<RockDescInfo>> byRow;
        for (const auto &m : qAsConst(marks))
            byRow.insert(m->rock_desc.toInt(), m);
        QHash<int, QSet<int>> notes;
        for (const ExcelOperation::NotedRow &n : op.rowNotes())
            notes[n.row - 2].insert(n.note);
        int inside = 0, clipped = 0, refused = 0;
        for (int k = 0; k < typed.size(); ++k) {
            const double top = qMin(typed[k].first, typed[k].second), bottom = qMax(typed[k].first, typed[k].second);
            const QString where =
                QStringLiteral("row %1: %2 ～ %3").arg(k + 2).arg(typed[k].first).arg(typed[k].second);
            const bool beyond = bottom < -1e-9 || top > last + 1e-9;
            const bool across = !beyond && (top < -1e-9 || bottom > last + 1e-9);
            const auto m = byRow.value(k);
            if (beyond) {
                ++refused;
                QVERIFY2(!m, qPrintable(where));
                QVERIFY2(notes.value(k).contains(ExcelOperation::OutsideImage), qPrintable(where));
                continue;
            }
            QVERIFY2(m, qPrintable(where));
            const double wantTop = qMax(top, 0.0), wantBottom = qMin(bottom, last);
            QVERIFY2(std::fabs(m->start_depth - wantTop) < 1e-9 && std::fabs(m->stop_depth - wantBottom) < 1e-9,
                     qPrintable(where + QStringLiteral(" stored %1 ～ %2").arg(m->start_depth).arg(m->stop_depth)));
            QCOMPARE(notes.value(k).contains(ExcelOperation::ClippedToSurvey), across);
            QVERIFY2(!notes.value(k).contains(ExcelOperation::OutsideSurvey), qPrintable(where));
            // A row a millimetre: the row of each end is the row of its depth, give or take the one beside it.
            QVERIFY2(std::abs(m->start_pixel - qRound(m->start_depth * 1000.0)) <= 1 &&
                         std::abs(m->stop_pixel - qRound(m->stop_depth * 1000.0)) <= 1,
                     qPrintable(where + QStringLiteral(" rows %1 – %2").arg(m->start_pixel).arg(m->stop_pixel)));
            ++(across ? clipped : inside);
        }
        // The generator reached every kind.
        QVERIFY(inside > 100 && clipped > 100 && refused > 100);
    }
};

QTEST_MAIN(TestWorkbookRowImport)
#include "tst_workbookrowimport.moc"
