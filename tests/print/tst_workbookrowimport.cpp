// Rows of a geological list that hold no readable depth, a range typed deeper end first, and rows beyond the
// survey's rows: what the import of the current layout takes of them and which rows it names. The sheets are written
// by openpyxl (the cells under a merge left out) and as the spreadsheet writes a merge (our writer: the cells under
// it kept, empty, with the merge's look).
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "print/exceloperation.h"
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
    case ExcelOperation::OutsideImage:
        return QStringLiteral("off image");
    case ExcelOperation::Reversed:
        return QStringLiteral("reversed");
    case ExcelOperation::OutsideSurvey:
        return QStringLiteral("beyond survey");
    }
    return QStringLiteral("?");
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
            row("reaching beyond the survey's rows")
                << openpyxl << depth("1.970 ～ 2.030") << QStringList()
                << QStringList{"上一条 0.500 0.600", "被测行 1.970 2.030", "下一条 1.200 1.300"} << "3 beyond survey";
            row("reversed and reaching beyond the survey's rows")
                << openpyxl << depth("2.030 ～ 1.970") << QStringList()
                << QStringList{"上一条 0.500 0.600", "被测行 1.970 2.030", "下一条 1.200 1.300"}
                << "3 reversed, 3 beyond survey";
            row("another program's list") << openpyxl << otherProgram << QStringList{"B2:B4"} << QStringList()
                                          << "2 unreadable, 3 merged, 4 merged";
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
            leftOut += n.note == ExcelOperation::Reversed || n.note == ExcelOperation::OutsideSurvey ? 0 : 1;
        QCOMPARE(op.skippedRowCount(), leftOut);
        if (leftOut > 0)
            QVERIFY2(!log.messages().filter(QStringLiteral("跳过")).isEmpty(), qPrintable(log.messages().join('\n')));
    }
};

QTEST_MAIN(TestWorkbookRowImport)
#include "tst_workbookrowimport.moc"
