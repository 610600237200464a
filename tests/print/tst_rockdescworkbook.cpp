// The rock-description workbook read back by python3-openpyxl, and the two rock-description importers on
// workbooks written by python3-openpyxl and by LibreOffice.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVector2D>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <thread>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "print/exceloperation.h"
#include "print/workbookreader.h"
#include "print/workbooksheet.h"
#include "support/datafilefixture.h"
#include "support/inclinedhole.h"
#include "support/logcapture.h"
#include "support/millimetretext.h"
#include "support/projectdbfixture.h"
#include "support/spreadsheettools.h"

namespace
{

// The first sheet as openpyxl sees it: title, cells with their value types, merged ranges.
const char *kDumpScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {c.coordinate: [c.value, type(c.value).__name__] for row in ws.iter_rows() for c in row if c.value is not None}
print(json.dumps({"title": ws.title, "sheets": len(wb.worksheets), "cells": cells,
                  "merged": sorted(str(r) for r in ws.merged_cells.ranges), "maxRow": ws.max_row}, ensure_ascii=False))
)PY";

// Writes rows of cells given as JSON ({"B2": "text" or number}) into a new workbook.
const char *kWriteScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for ref, value in json.loads(sys.argv[2]).items():
    ws[ref] = value
wb.save(sys.argv[1])
)PY";

QSharedPointer<RockDescInfo> mark(double start, double stop, double h, double p, const QString &desc)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->start_depth = start;
    m->stop_depth = stop;
    m->rock_len = stop - start;
    m->abs_height = -stop;
    m->h_angle = h;
    m->p_angle = p;
    m->rock_desc = desc;
    return m;
}

// A mark as a measuring tool leaves it: type, points, pixel rows, depths, elevation, attitude and summary.
RockDescInfo toolMark(int type, double start, double stop, int startRow, int stopRow, const QString &points,
                      double elevation, double h, double p, const QString &text)
{
    RockDescInfo m;
    m.desc_type = type;
    m.start_depth = start;
    m.stop_depth = stop;
    m.start_pixel = startRow;
    m.stop_pixel = stopRow;
    m.rock_len = stop - start;
    m.abs_height = elevation;
    m.h_angle = h;
    m.p_angle = p;
    m.rock_desc = text;
    m.coord_pos = points;
    return m;
}

// Every field a project stores for a mark (the id is the table's own).
QString storedFields(const RockDescInfo &m)
{
    return QStringLiteral("type %1 | %2 ~ %3 | rows %4 ~ %5 | len %6 | width %7 | elev %8 | %9/%10 | %11 | %12")
        .arg(m.desc_type)
        .arg(m.start_depth, 0, 'g', 17)
        .arg(m.stop_depth, 0, 'g', 17)
        .arg(m.start_pixel)
        .arg(m.stop_pixel)
        .arg(m.rock_len, 0, 'g', 17)
        .arg(m.rock_width, 0, 'g', 17)
        .arg(m.abs_height, 0, 'g', 17)
        .arg(m.h_angle, 0, 'g', 17)
        .arg(m.p_angle, 0, 'g', 17)
        .arg(m.rock_desc, m.coord_pos);
}

// Opens the hole in the fixture's project and gives it 200 pixel rows, row i at firstDepth + 0.01 i m.
bool fillPixelRows(ProjectDbFixture &fx, const QString &hole, double firstDepth)
{
    QString table;
    {
        DataBaseOperation db;
        if (!db.openDataBase(fx.projectPath()))
            return false;
        db.setCurrentHoleFile(fx.path(hole));
        if (!db.createDataTable(DataBaseOperation::TablePixel))
            return false;
        table = db.getTableName(DataBaseOperation::TablePixel);
        db.closeDataBase();
    }
    PlainSql sql(fx.projectPath());
    for (int i = 0; i < 200; ++i)
        if (!sql.exec(QStringLiteral("INSERT INTO %1 (pixel_depth, encoder, depth, angle_p, angle_r, angle_h, "
                                     "pixel_offset) VALUES (?, ?, ?, 0, 0, 0, 0)")
                          .arg(sqlQuoted(table)),
                      {i, i * 4, firstDepth + i * 0.01}))
            return false;
    return true;
}

} // namespace

class TestRockDescWorkbook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QJsonObject dump(const QString &file)
    {
        QString err;
        const QByteArray json = SpreadsheetTools::runPython(kDumpScript, {file}, &err);
        if (!err.isEmpty())
            qWarning("%s", qPrintable(err));
        return QJsonDocument::fromJson(json).object();
    }

    // The list's titles go into row 1 where the cells give none there: the list is read only under its own titles.
    bool writeWorkbook(const QString &file, const QJsonObject &given)
    {
        QJsonObject cells = given;
        bool titled = false;
        for (auto it = given.begin(); it != given.end(); ++it)
            titled = titled || it.key().mid(1) == QLatin1String("1");
        const QStringList titles = ExcelOperation::rockDescHeaderList(false);
        for (int c = 0; !titled && c < titles.size(); ++c)
            cells[QString(QChar('A' + c)) + QLatin1Char('1')] = titles.at(c);
        QString err;
        SpreadsheetTools::runPython(
            kWriteScript, {file, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact))}, &err);
        if (!err.isEmpty())
            qWarning("%s", qPrintable(err));
        return err.isEmpty();
    }

    // Runs the export task on the calling thread; the header carries the hole number.
    QList<int> runExport(const QString &file, const QList<QSharedPointer<RockDescInfo>> &marks, bool segmentList,
                         const QString &hole = QStringLiteral("ZK-01 孔"), double mouth = 0.0,
                         const QList<QSharedPointer<TrackPointInfo>> &stations = {})
    {
        QSharedPointer<FileHeader> header(new FileHeader());
        std::memset(header.data(), 0, sizeof(FileHeader));
        LYNXheader::setFieldText(header->lynxHeader.bore_number, 40, hole);
        header->headerExt.dMouthElevation = mouth;
        ExcelOperation op;
        op.setShareData(header);
        op.setTrackDataList(stations);
        op.setRockDescList(marks);
        op.setHeaderList(ExcelOperation::rockDescHeaderList(segmentList));
        op.setFileName(file);
        SystemConfig::setRockDescListMode(segmentList ? 1 : 0);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        QMetaObject::invokeMethod(&op, "createRockDescExcelDoWorker", Qt::DirectConnection);
        return SpreadsheetTools::intValues(spy);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SystemConfig::init(path(QStringLiteral("param_config.xml")));
        SystemConfig::resetDefaults();
    }

    void cleanup() { SystemConfig::resetDefaults(); }

    // The strike and dip-direction texts of the geological list, for both angle formats.
    void angleTexts_data()
    {
        QTest::addColumn<double>("d");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("strike");
        QTest::addColumn<QString>("dip");
        QTest::newRow("135 f0") << 135.0 << 2 << 0 << "N45.00E"
                                << "135.00SE";
        QTest::newRow("135 f1") << 135.0 << 2 << 1 << "N45.00E"
                                << "45.00SE";
        QTest::newRow("90 f1") << 90.0 << 2 << 1 << "N0.00W"
                               << "90.00NE";
        QTest::newRow("180 f1") << 180.0 << 2 << 1 << "N90.00E"
                                << "0.00SE";
        QTest::newRow("270 f1") << 270.0 << 2 << 1 << "N0.00W"
                                << "90.00SW";
        QTest::newRow("360 f1") << 360.0 << 2 << 1 << "N90.00E"
                                << "0.00NW";
        QTest::newRow("90 f0") << 90.0 << 2 << 0 << "N0.00W"
                               << "90.00SE";
        QTest::newRow("270 f0") << 270.0 << 2 << 0 << "N0.00W"
                                << "270.00NW";
        QTest::newRow("30 f0 0dec") << 30.0 << 0 << 0 << "N60W"
                                    << "30NE";
        QTest::newRow("200.3 f1 1dec") << 200.3 << 1 << 1 << "N69.7W"
                                       << "20.3SW";
        QTest::newRow("300 f0 5dec") << 300.0 << 5 << 0 << "N30.000E"
                                     << "300.000NW";
        // No dip direction (the -100 of a mark without attitude, or any value outside 0..360): no texts.
        QTest::newRow("no attitude f1") << -100.0 << 2 << 1 << ""
                                        << "";
        QTest::newRow("no attitude f0") << -100.0 << 2 << 0 << ""
                                        << "";
        QTest::newRow("above 360 f1") << 400.0 << 2 << 1 << ""
                                      << "";
        QTest::newRow("above 360 f0") << 400.0 << 2 << 0 << ""
                                      << "";
        QTest::newRow("nan") << std::nan("") << 2 << 0 << ""
                             << "";
        QTest::newRow("0 f1") << 0.0 << 2 << 1 << "N90.00W"
                              << "0.00NE";
        QTest::newRow("other format") << 135.0 << -1 << 7 << "N45.000E"
                                      << "135.000";
    }

    void angleTexts()
    {
        QFETCH(double, d);
        QFETCH(int, decimals);
        QFETCH(int, format);
        QFETCH(QString, strike);
        QFETCH(QString, dip);
        QCOMPARE(ExcelOperation::rockStrikeText(d, decimals), strike);
        QCOMPARE(ExcelOperation::rockDipDirectionText(d, decimals, format), dip);
    }

    // The geological list as openpyxl reads it: sheet name, titles, text cells, the merged hole number.
    void geologicalList_data()
    {
        QTest::addColumn<int>("marks");
        QTest::addColumn<int>("depthDecimals");
        QTest::addColumn<QString>("merge");
        QTest::newRow("three marks") << 3 << 2 << "A2:A4";
        QTest::newRow("one mark, no merge") << 1 << 5 << "";
        QTest::newRow("no marks") << 0 << -1 << "";
    }

    void geologicalList()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        QFETCH(int, marks);
        QFETCH(int, depthDecimals);
        QFETCH(QString, merge);
        SystemConfig::setRockDepthDecimalLen(depthDecimals);
        SystemConfig::setRockAngleDecimalLen(1);
        SystemConfig::setCZAngleDescFormat(1);
        const QList<QSharedPointer<RockDescInfo>> all{mark(12.3456, 13, 135, 45, QStringLiteral("裂隙")),
                                                      mark(20, 20.5, 300, 12.26, QStringLiteral("破碎带")),
                                                      mark(30, 31, -100, -100, QString())};
        const QString file = path(QStringLiteral("geo%1.xlsx").arg(marks));
        QCOMPARE(runExport(file, all.mid(0, marks), false), (QList<int>{10, 20, 80, 90, 100, 1}));

        const QJsonObject book = dump(file);
        QCOMPARE(book["title"].toString(), QStringLiteral("ZK-01 孔"));
        QCOMPARE(book["sheets"].toInt(), 1);
        const QJsonObject cells = book["cells"].toObject();
        const QStringList titles{"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象", "备注"};
        for (int c = 0; c < 7; ++c)
            QCOMPARE(cells[QString(QChar('A' + c)) + "1"].toArray()[0].toString(), titles[c]);
        QCOMPARE(cells["A2"].toArray()[0].toString(), QStringLiteral("ZK-01 孔"));
        QCOMPARE(book["merged"].toArray(), merge.isEmpty() ? QJsonArray() : QJsonArray{merge});
        QCOMPARE(book["maxRow"].toInt(), marks + (marks == 0 ? 2 : 1));
        for (auto it = cells.begin(); it != cells.end(); ++it)
            QCOMPARE(it.value().toArray()[1].toString(), QStringLiteral("str")); // every cell a text
        if (marks == 0)
            return;
        const QString depth = depthDecimals == 2 ? "12.35 ～ 13.00" : "12.346 ～ 13.000";
        QCOMPARE(cells["B2"].toArray()[0].toString(), depth);
        QCOMPARE(cells["C2"].toArray()[0].toString(), QStringLiteral("N45.0E"));
        QCOMPARE(cells["D2"].toArray()[0].toString(), QStringLiteral("45.0SE"));
        QCOMPARE(cells["E2"].toArray()[0].toString(), QStringLiteral("∠45.0"));
        QCOMPARE(cells["F2"].toArray()[0].toString(), QStringLiteral("裂隙"));
        QCOMPARE(cells["G2"].toArray()[0].toString(), QStringLiteral(" "));
        if (marks < 3)
            return;
        QCOMPARE(cells["B3"].toArray()[0].toString(), QStringLiteral("20.00 ～ 20.50"));
        QCOMPARE(cells["D3"].toArray()[0].toString(), QStringLiteral("60.0NW"));
        QCOMPARE(cells["E3"].toArray()[0].toString(), QStringLiteral("∠12.3"));
        for (const char *attitude : {"C4", "D4", "E4"})
            QVERIFY2(!cells.contains(attitude), attitude); // no attitude, no angle texts
        QVERIFY(!cells.contains("F4"));                    // an empty description leaves the cell empty
        QVERIFY(!cells.contains("A3"));                    // inside the merge
    }

    // A gap width, a rectangle and an attitude mark in one export: only the attitude mark has strike, dip
    // direction and dip cells; the others keep their depths and descriptions.
    void marksWithoutAttitude()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setCZAngleDescFormat(1);
        auto gap = mark(10, 10.2, -100, -100, QStringLiteral("L = 3.5mm; "));
        gap->desc_type = 1;
        auto rectangle = mark(11, 11.5, -100, -100, QStringLiteral("S = 12.00cm^2; "));
        rectangle->desc_type = 3;
        auto attitude = mark(12, 12.4, 135, 45, QStringLiteral("NE45° ∠45°"));
        attitude->desc_type = 2;
        const QString file = path("kinds.xlsx");
        QCOMPARE(runExport(file, {gap, rectangle, attitude}, false).last(), 1);
        SpreadsheetTools::keepForLooking(file);
        const QJsonObject cells = dump(file)["cells"].toObject();
        for (int row = 2; row <= 3; ++row) {
            for (const QChar column : {'C', 'D', 'E'}) {
                const QString ref = column + QString::number(row);
                QVERIFY2(!cells.contains(ref), qPrintable(ref + ": " + cells[ref].toArray()[0].toString()));
            }
            QVERIFY(cells.contains(QStringLiteral("B%1").arg(row)));
            QVERIFY(cells.contains(QStringLiteral("F%1").arg(row)));
        }
        QCOMPARE(cells["C4"].toArray()[0].toString(), QStringLiteral("N45.00E"));
        QCOMPARE(cells["D4"].toArray()[0].toString(), QStringLiteral("45.00SE"));
        QCOMPARE(cells["E4"].toArray()[0].toString(), QStringLiteral("∠45.00"));
    }

    // A description of several lines wraps, so that every line shows; one-line cells do not. Column A is
    // wide enough for the hole number merged down it.
    void multiLineDescriptionWraps()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const QString file = path("wrap.xlsx");
        QCOMPARE(runExport(file,
                           {mark(16.806, 17.204, 135, 45, QStringLiteral("裂隙\n张开 2mm\n含泥")),
                            mark(18, 19, 10, 10, QStringLiteral("单行"))},
                           false, QStringLiteral("ZK-0216"))
                     .last(),
                 1);
        SpreadsheetTools::keepForLooking(file);
        QString err;
        const QStringList wrapped = SpreadsheetTools::cellFormat(file, 0, "F2", &err);
        QVERIFY2(wrapped.contains(QStringLiteral("align.wrap=True")), qPrintable(err + wrapped.join(' ')));
        for (const char *plain : {"F3", "B2", "A1"})
            QVERIFY2(SpreadsheetTools::cellFormat(file, 0, plain, &err).contains(QStringLiteral("align.wrap=False")),
                     plain);
        const QByteArray width =
            SpreadsheetTools::runPython("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                        "print(ws.column_dimensions['A'].width, ws.row_dimensions[2].height, "
                                        "ws.row_dimensions[3].height)",
                                        {file}, &err);
        const QList<QByteArray> numbers = width.trimmed().split(' ');
        QCOMPARE(numbers.size(), 3);
        QVERIFY2(numbers[0].toDouble() >= 7.0, width.constData());  // "ZK-0216", 7 characters
        QVERIFY2(numbers[1].toDouble() >= 45.0, width.constData()); // three lines of 15 points
        QCOMPARE(numbers[2], QByteArray("None"));                   // one line: the default height
    }

    // The segment list: three decimals and integer pixel rows whatever the settings say, no merge.
    void segmentList()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        SystemConfig::setRockDepthDecimalLen(0);
        SystemConfig::setRockAngleDecimalLen(0);
        auto m = mark(1.23456, 2.5, 90, 30, QStringLiteral("砂岩"));
        m->start_pixel = 1234;
        m->stop_pixel = -7;
        const QString file = path("segments.xlsx");
        QCOMPARE(runExport(file, {m, mark(3, 4, 0, 0, "b")}, true), (QList<int>{10, 20, 80, 90, 100, 1}));
        const QJsonObject book = dump(file);
        QCOMPARE(book["title"].toString(), QStringLiteral("ZK-01 孔"));
        QVERIFY(book["merged"].toArray().isEmpty());
        const QJsonObject cells = book["cells"].toObject();
        const QStringList expected{
            "段起点深度", "段终点深度", "岩芯段长度", "段终点绝对高程", "段起点像素", "段终点像素", "岩性属性描述",
            "1.235",      "2.500",      "1.265",      "-2.500",         "1234",       "-7",         "砂岩"};
        for (int i = 0; i < expected.size(); ++i) {
            const QString ref = QString(QChar('A' + i % 7)) + QString::number(1 + i / 7);
            QCOMPARE(cells[ref].toArray()[0].toString(), expected[i]);
            QCOMPARE(cells[ref].toArray()[1].toString(), QStringLiteral("str"));
        }
        QCOMPARE(cells["A3"].toArray()[0].toString(), QStringLiteral("3.000"));
    }

    // Marks stored while the mouth elevation was 0, listed after it was set to 1250 on a hole 30° below the
    // horizontal: each elevation is the trajectory's at the mark's bottom now, not the one stored at the pick.
    void segmentListElevationsFollowTheHole()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const QList<QSharedPointer<TrackPointInfo>> stations = InclinedHole(0.0, 30.0, 91.0).stations(300);
        auto a = mark(10.0, 10.5, 90, 30, QStringLiteral("a"));
        auto b = mark(20.0, 24.2, 90, 30, QStringLiteral("b"));
        a->abs_height = -10.5; // as picked with the mouth at 0 on a vertical reading
        b->abs_height = 0.0;
        const QString file = path("segments_1250.xlsx");
        QCOMPARE(runExport(file, {a, b}, true, QStringLiteral("ZK-01 孔"), 1250.0, stations),
                 (QList<int>{10, 20, 80, 90, 100, 1}));
        const QJsonObject cells = dump(file)["cells"].toObject();
        QCOMPARE(cells["D1"].toArray()[0].toString(), QStringLiteral("段终点绝对高程"));
        QCOMPARE(cells["D2"].toArray()[0].toString(), QStringLiteral("1244.750")); // 1250 - 10.5 sin 30
        QCOMPARE(cells["D3"].toArray()[0].toString(), QStringLiteral("1237.900")); // 1250 - 24.2 sin 30
        QCOMPARE(a->abs_height, -10.5);                                            // the stored marks stay as they are
    }

    // A pick taken with the elevation axis on at a mouth of 100 m ("DR: 98.82 -- 98.78m"), listed after the collar
    // set the mouth to 102.35 m: both layouts write the text's elevations from the collar and the trajectory, as
    // the elevation column; the stored mark keeps its text.
    void listTextsFollowTheCollar_data()
    {
        QTest::addColumn<bool>("segmentList");
        QTest::newRow("segment list") << true;
        QTest::newRow("result list") << false;
    }

    void listTextsFollowTheCollar()
    {
        QFETCH(bool, segmentList);
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        SystemConfig::setRockDepthDecimalLen(2);
        const QString stored = QStringLiteral("微张裂隙, DR: 98.82 -- 98.78m, H: 3.4cm, 倾向2°, 倾角20°;");
        auto a = mark(1.183, 1.217, 2, 20, stored);
        a->abs_height = 100.0 - 1.217;
        const QString file = path(segmentList ? "collar_segments.xlsx" : "collar_results.xlsx");
        QCOMPARE(runExport(file, {a}, segmentList, QStringLiteral("ZK03"), 102.35),
                 (QList<int>{10, 20, 80, 90, 100, 1}));
        const QJsonObject cells = dump(file)["cells"].toObject();
        const QString written = QStringLiteral("微张裂隙, DR: 101.17 -- 101.13m, H: 3.4cm, 倾向2°, 倾角20°;");
        QCOMPARE(cells[segmentList ? "G2" : "F2"].toArray()[0].toString(), written);
        if (segmentList)
            QCOMPARE(cells["D2"].toArray()[0].toString(), QStringLiteral("101.133"));
        QCOMPARE(a->rock_desc, stored);
    }

    // The digits of the lists as the pages and the Word report read them: a mark at the value's depth in the
    // geological list (two decimals set) and, under a mouth that puts its bottom at the value, a mark's elevation in
    // the segment list (three decimals always); the expected texts worked out in whole millimetres.
    void listsReadTheDigitsOfThePages_data()
    {
        QTest::addColumn<qint64>("mm");
        for (qint64 v : {qint64(5), qint64(25275), qint64(80085), qint64(100005), qint64(5431234), qint64(-12345678),
                         qint64(-99999990)})
            QTest::addRow("%s", qPrintable(millimetreText(v, 3))) << v;
    }

    void listsReadTheDigitsOfThePages()
    {
        QFETCH(qint64, mm);
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        SystemConfig::setRockDepthDecimalLen(2);
        const qint64 mouthMm = mm + 10600;
        const QString segments = path(QStringLiteral("digits_segments_%1.xlsx").arg(mm));
        QCOMPARE(runExport(segments, {mark(10.4, 10.6, 90, 30, QStringLiteral("a"))}, true, QStringLiteral("ZK1"),
                           mouthMm / 1000.0),
                 (QList<int>{10, 20, 80, 90, 100, 1}));
        QCOMPARE(dump(segments)["cells"].toObject()["D2"].toArray()[0].toString(), millimetreText(mm, 3));
        if (mm < 0)
            return;
        const QString results = path(QStringLiteral("digits_results_%1.xlsx").arg(mm));
        QCOMPARE(runExport(results, {mark(mm / 1000.0, mm / 1000.0, 90, 30, QStringLiteral("b"))}, false),
                 (QList<int>{10, 20, 80, 90, 100, 1}));
        QCOMPARE(dump(results)["cells"].toObject()["B2"].toArray()[0].toString(),
                 millimetreText(mm, 2) + QStringLiteral(" ～ ") + millimetreText(mm, 2));
    }

    // An attitude row of the list rebuilt for the hole keeps the middle of its depths and takes its extent from
    // the attitude; the rows whose depths thereby differ from the typed ones are counted, so that the import says so.
    void rebuiltExtentsCounted()
    {
        const QString file = path("extents.xlsx");
        ExcelOperation writer;
        writer.setFileName(file);
        QVERIFY(writer.openExcel());
        writer.setRangeValue({"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"});
        // A vertical hole of 91 mm: a 50° plane leaves a trace 91 tan 50 = 108.45 mm high.
        writer.writeCurrentSheet({{" ", "125.900 ～ 127.100", "", "120.00SE", "∠50.00", "typed wide"},
                                  {" ", "12.446 ～ 12.554", "", "120.00SE", "∠50.00", "typed as its trace"},
                                  {" ", "13.400 ～ 13.650", "", "", "", "no attitude"}});
        QVERIFY(writer.close(true));
        QSharedPointer<FileHeader> record(new FileHeader());
        std::memset(record.data(), 0, sizeof(FileHeader));
        record->lynxHeader.bore_diameter = 91;
        record->headerExt.nHoleDiameter = 91;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
            record->headerExt.fSegDepth[i] = record->headerExt.fSegDiameter[i] = -100.0f;
        record->headerExt.blFixedHole = 1;
        record->headerExt.dHoleInclination = 90.0;
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.setShareData(record);
        op.setImportStoredMarks({});
        op.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(marks.size(), 3);
        QCOMPARE(op.rebuiltMarkCount(), 3);
        QCOMPARE(op.extentRebuiltMarkCount(), 1);
        QVERIFY2(std::fabs(marks[0]->start_depth - (126.5 - 0.0542)) < 1e-3,
                 qPrintable(QString::number(marks[0]->start_depth)));
        QVERIFY(std::fabs(marks[0]->stop_depth - (126.5 + 0.0542)) < 1e-3);
        QCOMPARE(marks[2]->start_depth, 13.4);
    }

    // No workbook can be made without a name, or the file cannot be written: 0 and no success.
    void failuresReportZero()
    {
        QCOMPARE(runExport(QString(), {mark(1, 2, 3, 4, "x")}, false), QList<int>{0});
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QList<int> values = runExport(path("blocker/out.xlsx"), {mark(1, 2, 3, 4, "x")}, false);
        QCOMPARE(values, (QList<int>{10, 20, 80, 90, 0}));
    }

    // A geological list typed by hand in openpyxl: blanks, quadrant letters, the dip sign, missing and
    // empty cells, a row with no cells, numbers instead of texts, angles that are no number (their rows refused,
    // named by column: once read as 0°).
    void importCurrentLayoutFromOpenpyxl()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const QString file = path("typed.xlsx");
        QVERIFY(writeWorkbook(file, QJsonObject{{"B2", "12.35 ～ 13.00"},
                                                {"C2", "N45.00E"},
                                                {"D2", "135.00se"},
                                                {"E2", "∠45"},
                                                {"F2", "裂隙"},
                                                {"B3", "12.35"},
                                                {"D3", "90"},
                                                {"F3", "无倾角"},
                                                {"B5", 7.5},
                                                {"D5", "270.00NW"},
                                                {"E5", ""},
                                                {"F5", "abc"},
                                                {"G5", "remark"},
                                                {"B6", "1 ～ 2 ～ 3"},
                                                {"D6", "x"},
                                                {"F6", "最后一条"},
                                                {"B8", "nan ～ inf"},
                                                {"D8", "nan"},
                                                {"E8", "∠-inf"},
                                                {"F8", "非数"}}));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        op.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(SpreadsheetTools::intValues(spy), (QList<int>{10, 60, 80, 100, 1}));
        // Rows 2, 3, 5 and 6; rows 4 and 7 show nothing (no mark, and nothing to name), row 8 holds no finite depth.
        QCOMPARE(marks.size(), 3);
        QCOMPARE(op.skippedRowCount(), 2);
        QCOMPARE(op.rowNotes().size(), 2);
        QCOMPARE(op.rowNotes().at(0).row, 6);
        QCOMPARE(op.rowNotes().at(0).note, ExcelOperation::AngleUnreadable);
        QCOMPARE(op.rowNotes().at(0).column, 4);
        QCOMPARE(op.rowNotes().at(1).row, 8);
        QCOMPARE(op.rowNotes().at(1).note, ExcelOperation::DepthUnreadable);

        const RockDescInfo &a = *marks[0];
        QCOMPARE(a.id, 1);
        QCOMPARE(a.desc_type, 2);
        QCOMPARE(a.start_depth, 12.35);
        QCOMPARE(a.stop_depth, 13.0);
        QVERIFY(qFuzzyCompare(a.rock_len, 0.65));
        QCOMPARE(a.abs_height, -13.0);
        QCOMPARE(a.h_angle, 135.0);
        QCOMPARE(a.p_angle, 45.0);
        QCOMPARE(a.rock_desc, QStringLiteral("裂隙"));
        // w = 1280, x = 1280 * 135 / 360 = 480; no database: pixel rows 0.
        QCOMPARE(a.coord_pos, QStringLiteral("(1120, 0); (480, 0)"));

        const RockDescInfo &b = *marks[1];
        QCOMPARE(b.start_depth, 12.35);
        QCOMPARE(b.stop_depth, 12.35);
        QCOMPARE(b.rock_len, 0.0);
        QCOMPARE(b.p_angle, -100.0); // no dip cell
        QCOMPARE(b.desc_type, 1);    // no attitude to draw: a width mark
        QCOMPARE(b.coord_pos, QStringLiteral("(0, 0); (0, 0)"));

        const RockDescInfo &c = *marks[2];
        QCOMPARE(c.id, 3);
        QCOMPARE(c.start_depth, 7.5);
        QCOMPARE(c.stop_depth, 7.5);
        QCOMPARE(c.h_angle, 270.0);
        QCOMPARE(c.p_angle, -100.0); // an empty text is no dip
        QCOMPARE(c.desc_type, 1);
        QCOMPARE(c.coord_pos, QStringLiteral("(0, 0); (0, 0)"));
    }

    // Numbers out of their field's range refuse their row, which is counted; the others are read as before.
    // A dip direction of 1e300 once became the pixel columns (2147483008, 0); (-2147483648, 0).
    void outOfRangeNumbersSkipRows_data()
    {
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("dipDirection");
        QTest::addColumn<QString>("dip");
        QTest::addColumn<bool>("kept");
        QTest::newRow("in range") << "12.00 ～ 12.50"
                                  << "135.00SE"
                                  << "∠45.00" << true;
        QTest::newRow("huge dip direction") << "12.00 ～ 12.50"
                                            << "1e300"
                                            << "∠45" << false;
        QTest::newRow("dip direction 6e8") << "12"
                                           << "600000000"
                                           << "∠45" << false;
        QTest::newRow("dip direction 360.5") << "12"
                                             << "360.5"
                                             << "∠45" << false;
        QTest::newRow("negative dip direction") << "12"
                                                << "-1NE"
                                                << "∠45" << false;
        QTest::newRow("dip 90.5") << "12"
                                  << "90"
                                  << "∠90.5" << false;
        QTest::newRow("negative dip") << "12"
                                      << "90"
                                      << "∠-3" << false;
        QTest::newRow("infinite dip") << "12"
                                      << "90"
                                      << "∠inf" << false;
        QTest::newRow("nan depth") << "nan ～ 12"
                                   << "90"
                                   << "∠3" << false;
        QTest::newRow("depth past the hole") << "12 ～ 31.5"
                                             << "90"
                                             << "∠3" << false;
        QTest::newRow("depth above the hole") << "8.5"
                                              << "90"
                                              << "∠3" << false;
        QTest::newRow("depth within the rounding slack") << "9.5 ～ 30.5"
                                                         << "0"
                                                         << "∠0" << true;
        // Once read as 0°, an attitude nobody measured.
        QTest::newRow("texts that are no number") << "12"
                                                  << "x"
                                                  << "" << false;
        // A depth that is no number would place the row at 0 m, where the sheet never put it.
        QTest::newRow("depth that is no number") << "abc"
                                                 << "90"
                                                 << "∠3" << false;
    }

    void outOfRangeNumbersSkipRows()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        QFETCH(QString, depth);
        QFETCH(QString, dipDirection);
        QFETCH(QString, dip);
        QFETCH(bool, kept);
        const QString file = path(QStringLiteral("range_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        // The row under test between two good rows.
        QVERIFY(writeWorkbook(file, QJsonObject{{"B2", "10 ～ 11"},
                                                {"D2", "10NE"},
                                                {"E2", "∠10"},
                                                {"B3", depth},
                                                {"D3", dipDirection},
                                                {"E3", dip},
                                                {"F3", "被测行"},
                                                {"B4", "20 ～ 21"},
                                                {"D4", "200"},
                                                {"E4", "∠20"}}));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.setImportDepthRange(30, 10); // the hole from 10 m to 30 m
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        op.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(SpreadsheetTools::intValues(spy).last(), 1);
        QCOMPARE(marks.size(), kept ? 3 : 2);
        QCOMPARE(op.skippedRowCount(), kept ? 0 : 1);
        QCOMPARE(marks.first()->h_angle, 10.0);
        QCOMPARE(marks.last()->h_angle, 200.0);
        QCOMPARE(marks.last()->id, kept ? 3 : 2);
        for (const auto &m : marks) {
            QVERIFY(m->h_angle == -100.0 || (m->h_angle >= 0 && m->h_angle <= 360));
            QVERIFY(m->p_angle == -100.0 || (m->p_angle >= 0 && m->p_angle <= 90));
            for (const QPoint &p : MiscUtils::parseCoordPos(m->coord_pos))
                QVERIFY2(p.x() >= 0 && p.x() <= 1280, qPrintable(m->coord_pos));
        }
    }

    // Depth ranges as users type them into a spreadsheet, with the full-width or the half-width tilde, on a hole
    // whose image runs from 24 to 26 m. A cell that cannot be read refuses its row, and the log gives its own
    // text, never depths the sheet did not hold (once "25.10~25.30" was logged as "-0.054 ~ 0.054 不在图像上").
    void depthRangesAsTyped_data()
    {
        QTest::addColumn<QString>("depth");
        QTest::addColumn<bool>("kept");
        QTest::newRow("full-width tilde") << "25.10 ～ 25.30" << true;
        QTest::newRow("half-width tilde") << "25.10~25.30" << true;
        QTest::newRow("half-width tilde with blanks") << "25.10 ~ 25.30" << true;
        QTest::newRow("one depth") << "25.2" << true;
        QTest::newRow("another separator") << "25.10/25.30" << false;
        QTest::newRow("no number") << "二十五米" << false;
        QTest::newRow("stop depth no number") << "25.10~x" << false;
    }

    void depthRangesAsTyped()
    {
        QFETCH(QString, depth);
        QFETCH(bool, kept);
        ProjectDbFixture fx;
        QVERIFY(fillPixelRows(fx, QStringLiteral("ZK-07.QSI"), 24.005));
        const QString file = path(QStringLiteral("typed_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        ExcelOperation writer;
        writer.setFileName(file);
        QVERIFY(writer.openExcel());
        writer.setRangeValue({"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"});
        writer.writeCurrentSheet({{" ", depth, "", "120.00SE", "∠50", "裂隙"}});
        QVERIFY(writer.close(true));
        // A fixed vertical hole of 91 mm.
        QSharedPointer<FileHeader> record(new FileHeader());
        std::memset(record.data(), 0, sizeof(FileHeader));
        record->lynxHeader.bore_diameter = 91;
        record->headerExt.nHoleDiameter = 91;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
            record->headerExt.fSegDepth[i] = record->headerExt.fSegDiameter[i] = -100.0f;
        record->headerExt.blFixedHole = 1;
        record->headerExt.dHoleInclination = 90.0;

        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("ZK-07.QSI"));
        db.openDataTable(DataBaseOperation::TablePixel, false);
        QList<QSharedPointer<RockDescInfo>> marks;
        LogCapture log;
        ExcelOperation op;
        op.setFileName(file);
        op.setShareData(record);
        op.setImportStoredMarks({});
        op.setImportDepthRange(24.0, 26.0);
        op.importRockDescFromExcel(&db, 1286, &marks);
        db.closeDataBase();
        QCOMPARE(marks.size(), kept ? 1 : 0);
        QCOMPARE(op.skippedRowCount(), kept ? 0 : 1);
        const QStringList lines = log.messages();
        if (kept) {
            // A 50° plane in 91 mm leaves a trace 108.45 mm high about the middle of the typed depths.
            const double middle = (marks[0]->start_depth + marks[0]->stop_depth) / 2.0;
            QVERIFY2(std::fabs(middle - 25.2) < 1e-3, qPrintable(QString::number(middle)));
            QVERIFY2(std::fabs(marks[0]->stop_depth - marks[0]->start_depth - 0.10845) < 1e-3,
                     qPrintable(QString::number(marks[0]->stop_depth - marks[0]->start_depth)));
            return;
        }
        QVERIFY2(lines.filter(QStringLiteral("第 2 行第 2 列的数值 \"%1\"").arg(depth)).size() == 1,
                 qPrintable(lines.join('\n')));
        QVERIFY2(lines.filter(QStringLiteral("不在图像上")).isEmpty(), qPrintable(lines.join('\n')));
    }

    // The old nine-column layout: ids, depths, lengths, elevations and pixel rows out of range refuse their
    // row; an id of 2147483647 would overflow when one is added.
    void oldLayoutOutOfRange_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("id") << 1 << "41" << true;
        QTest::newRow("id at the end of int") << 1 << "2147483647" << false;
        QTest::newRow("id past int") << 1 << "1e300" << false;
        QTest::newRow("negative id") << 1 << "-2" << false;
        QTest::newRow("start depth") << 2 << "1e300" << false;
        QTest::newRow("stop depth") << 3 << "-inf" << false;
        QTest::newRow("negative length") << 4 << "-0.5" << false;
        QTest::newRow("elevation") << 5 << "-1e30" << false;
        QTest::newRow("elevation of a high collar") << 5 << "2500" << true;
        QTest::newRow("start pixel") << 6 << "4e9" << false;
        QTest::newRow("negative stop pixel") << 7 << "-7" << false;
        QTest::newRow("pixel that is no integer") << 7 << "7.5" << true;
    }

    void oldLayoutOutOfRange()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        QJsonObject cells{{"A2", "0"},  {"B2", "1"},    {"C2", "2"},
                          {"D2", "1"},  {"E2", "-2"},   {"F2", "10"},
                          {"G2", "20"}, {"H2", "好行"}, {"I2", "(1, 10); (2, 20)"}};
        cells[ExcelEngine::columnToLetters(column) + "3"] = text;
        cells["H3"] = QStringLiteral("被测行");
        const QString file = path(QStringLiteral("old_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeWorkbook(file, cells));
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.importOldRockDescFromExcel(&marks);
        QCOMPARE(marks.size(), kept ? 2 : 1);
        QCOMPARE(op.skippedRowCount(), kept ? 0 : 1);
        QCOMPARE(marks.first()->rock_desc, QStringLiteral("好行"));
        QCOMPARE(marks.first()->id, 1);
    }

    // Our own geological list read back: every mark's depths, angles and description survive.
    void importOurGeologicalList()
    {
        SystemConfig::setRockDepthDecimalLen(2);
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setCZAngleDescFormat(0);
        const QString file = path("roundtrip.xlsx");
        QCOMPARE(runExport(file, {mark(1.25, 2.5, 200, 30, "a"), mark(3, 3.75, 10, 80, "b")}, false).last(), 1);
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.importRockDescFromExcel(nullptr, 406, &marks);
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0]->start_depth, 1.25);
        QCOMPARE(marks[0]->stop_depth, 2.5);
        QCOMPARE(marks[0]->h_angle, 200.0);
        QCOMPARE(marks[0]->p_angle, 30.0);
        QCOMPARE(marks[1]->h_angle, 10.0);
        QCOMPARE(marks[1]->rock_desc, QStringLiteral("b"));
        // w = 400: x = round(400 * 200 / 360) = 222, first point 222 - 200 = 22.
        QCOMPARE(marks[0]->coord_pos, QStringLiteral("(22, 0); (222, 0)"));
    }

    // Our geological list (the joint list 导出至Excel writes) read by the custom fracture import: by its titles, its
    // dip directions ("322.55NW", the acute "37.45NW") and dips ("∠54.68") taken as the list writes them, the row of a
    // mark without an attitude left out and noted. It was once read by place, every row refused: "已导入 0 条".
    void customFractureImportReadsOurList_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("decimals");
        QTest::newRow("full circle, 2 decimals") << 0 << 2;
        QTest::newRow("acute, 2 decimals") << 1 << 2;
        QTest::newRow("full circle, no decimals") << 0 << 0;
        QTest::newRow("acute, 3 decimals") << 1 << 3;
    }
    void customFractureImportReadsOurList()
    {
        QFETCH(int, format);
        QFETCH(int, decimals);
        SystemConfig::setRockDepthDecimalLen(2);
        SystemConfig::setRockAngleDecimalLen(decimals);
        SystemConfig::setCZAngleDescFormat(format);
        const QList<QSharedPointer<RockDescInfo>> marks{
            mark(1.25, 1.5, 322.55, 54.68, "裂隙"), mark(2, 2.25, 135, 45, "裂隙"),
            mark(3, 3.5, -100, -100, "破碎带"), // a width mark: no attitude
            mark(4, 4.25, 10.5, 80.25, "裂隙"), mark(5, 5.25, 359.9, 0.5, "裂隙")};
        const QString file = path(QStringLiteral("joints_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QCOMPARE(runExport(file, marks, false).last(), 1);
        WorkbookSheet written;
        QVERIFY(WorkbookReader::readFirstSheet(file, &written));
        if (format == 0 && decimals == 2) {
            QCOMPARE(written.cellText(2, 4), QStringLiteral("322.55NW"));
            QCOMPARE(written.cellText(2, 5), QStringLiteral("∠54.68"));
        }

        QVector<QVector2D> pairs;
        ExcelOperation op;
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        op.importCustomRockFromExcel(&pairs);
        QCOMPARE(SpreadsheetTools::intValues(spy), (QList<int>{10, 80, 100, 1}));
        QCOMPARE(op.fractureColumns().byTitles, true);
        QCOMPARE(op.fractureColumns().direction, 4);
        QCOMPARE(op.fractureColumns().dip, 5);
        // The width mark's row, row 4 of the sheet, is no fracture.
        QCOMPARE(op.rowNotes().size(), 1);
        QCOMPARE(op.rowNotes().first().row, 4);
        QCOMPARE(op.rowNotes().first().note, ExcelOperation::AngleMissing);
        QCOMPARE(op.rowNotes().first().column, 0);
        QCOMPARE(op.skippedRowCount(), 1);
        QCOMPARE(pairs.size(), 4);
        const double half = 0.5 * std::pow(10.0, -decimals) + 1e-4;
        int k = 0;
        for (const auto &m : marks) {
            if (m->h_angle < 0)
                continue;
            const QVector2D got = pairs.at(k++);
            const double gap = std::fabs(got.x() - m->h_angle);
            QVERIFY2(
                qMin(gap, 360.0 - gap) <= half && std::fabs(got.y() - m->p_angle) <= half,
                qPrintable(
                    QStringLiteral("%1/%2 read as %3/%4").arg(m->h_angle).arg(m->p_angle).arg(got.x()).arg(got.y())));
        }
    }

    // Our geological list read back into the file it came from: one mark of each tool on a vertical and on an
    // inclined hole, in both angle formats. The list holds neither types nor points; every mark comes back whole.
    void roundTripRestoresEveryStoredField_data()
    {
        QTest::addColumn<bool>("inclined");
        QTest::addColumn<int>("angleFormat");
        QTest::addColumn<int>("depthDecimals");
        QTest::newRow("vertical hole") << false << 0 << 2;
        QTest::newRow("vertical hole, acute angles") << false << 1 << 2;
        QTest::newRow("inclined hole") << true << 0 << 2;
        QTest::newRow("inclined hole, acute angles, whole metres") << true << 1 << 0;
    }

    void roundTripRestoresEveryStoredField()
    {
        QFETCH(bool, inclined);
        QFETCH(int, angleFormat);
        QFETCH(int, depthDecimals);
        SystemConfig::setRockDepthDecimalLen(depthDecimals);
        SystemConfig::setRockAngleDecimalLen(2);
        SystemConfig::setCZAngleDescFormat(angleFormat);
        // 1280 columns; an inclined hole's elevations and true attitudes are not the depths and the columns.
        const double tilt = inclined ? std::sin(70.0 * M_PI / 180.0) : 1.0;
        auto elevation = [tilt](double depth) { return 312.5 - depth * tilt; };
        double dip = 50.0, direction = 90.0;
        if (inclined) {
            FileHeaderExt ext;
            std::memset(&ext, 0, sizeof ext);
            ext.blFixedHole = 1;
            ext.dHoleAzimuth = 120.0;
            ext.dHoleInclination = 70.0;
            MiscUtils::calTraceTrueAngle(HoleDirection::of(ext), nullptr, 85.1043, 85.2137, 270.0, 90.0, 91.0, dip,
                                         direction);
        }
        const QList<RockDescInfo> stored{
            toolMark(1, 84.3127, 84.3395, 3127, 3395, "(100, 3127); (103, 3395); ", elevation(84.3395), -100, -100,
                     "L = 26.8mm; 张开"),
            toolMark(2, 85.1043, 85.2137, 4043, 5137, "(960, 4043); (320, 5137); ", elevation(85.2137), direction, dip,
                     QStringLiteral("倾向%1°, 倾角%2°").arg(direction, 0, 'f', 2).arg(dip, 0, 'f', 2)),
            toolMark(3, 86.0011, 86.4089, 6011, 10089, "(200, 6011); (200, 10089); (400, 10089); (400, 6011)",
                     elevation(86.4089), -100, -100, "S = 12.34cm^2; 破碎带"),
            toolMark(4, 86.0011, 86.4089, 6011, 10089, "(500, 6011); (520, 10089); (600, 8000); ", elevation(86.4089),
                     -100, -100, "S = 3.21cm^2; "),
            toolMark(5, 87.25, 87.25, 12250, 12250, "(640, 12250); ", elevation(87.25), -100, -100, "H = 87.25m; "),
        };
        QList<QSharedPointer<RockDescInfo>> exported;
        for (const RockDescInfo &m : stored)
            exported << QSharedPointer<RockDescInfo>::create(m);
        const QString file = path(QStringLiteral("back_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QCOMPARE(runExport(file, exported, false).last(), 1);

        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.setImportStoredMarks(stored);
        op.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(op.skippedRowCount(), 0);
        QCOMPARE(op.restoredMarkCount(), stored.size());
        QCOMPARE(op.rebuiltMarkCount(), 0);
        QCOMPARE(marks.size(), stored.size());
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(storedFields(*marks.at(i)), storedFields(stored.at(i)));
    }

    // A row that no stored mark reads as is built from the list: an attitude trace lowest in its dip
    // direction and highest half a turn away, or a width mark where the row holds no attitude. An edited
    // description keeps the stored mark.
    void rowsWithoutStoredMarks()
    {
        const QString file = path("edited.xlsx");
        ExcelOperation writer;
        writer.setFileName(file);
        QVERIFY(writer.openExcel());
        writer.setRangeValue({"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"});
        writer.writeCurrentSheet({{" ", "1.00 ～ 1.10", "N0.00W", "90.00SE", "∠40.00", "新产状"},
                                  {" ", "2.00 ～ 2.10", "N0.00E", "0.00NW", "∠40.00", "北"},
                                  {" ", "3.00 ～ 3.50", "", "", "", "强风化"},
                                  {" ", "4.00 ～ 4.02", "", "", "", "改过的描述"}});
        QVERIFY(writer.close(true));
        RockDescInfo gap = toolMark(1, 4.0049, 4.0213, 400, 402, "(7, 400); (9, 402); ", -4.0213, -100, -100, "L");
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        op.setImportStoredMarks({gap});
        op.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(marks.size(), 4);
        QCOMPARE(op.restoredMarkCount(), 1);
        QCOMPARE(op.rebuiltMarkCount(), 3);
        QCOMPARE(marks[0]->desc_type, 2);
        QCOMPARE(marks[0]->h_angle, 90.0);
        QCOMPARE(marks[0]->coord_pos, QStringLiteral("(960, 0); (320, 0)")); // crest at 270°, trough at 90°
        QCOMPARE(marks[1]->h_angle, 360.0);                                  // the acute "0.00NW"
        QCOMPARE(marks[1]->coord_pos, QStringLiteral("(640, 0); (0, 0)"));
        QCOMPARE(marks[2]->desc_type, 1);
        QCOMPARE(marks[2]->coord_pos, QStringLiteral("(0, 0); (0, 0)"));
        gap.rock_desc = QStringLiteral("改过的描述");
        QCOMPARE(storedFields(*marks[3]), storedFields(gap));
    }

    // An attitude row that reads as no stored mark, imported into an inclined hole: stored at the elevation of
    // the hole's trajectory at its bottom, as a pick stores it, and drawn where the plane of its attitude cuts
    // this hole: the low point's column and the depth extent of the plane's trace worked out from vector
    // geometry, for the hole's attitude as the image rows carry it. A vertical hole whose record fixes its
    // attitude reads the trace as before, lowest in the dip direction. A row without an attitude gets the
    // trajectory's elevation too.
    void unmatchedRowsFollowTheHole_data()
    {
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        QTest::addColumn<bool>("fixedVertical");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        QTest::newRow("fixed vertical hole, 120/50") << 0.0 << 90.0 << true << 50.0 << 120.0;
        QTest::newRow("vertical hole by its rows, 300/75") << 200.0 << 90.0 << false << 75.0 << 300.0;
        QTest::newRow("69° hole, 120/50") << 45.0 << 69.0 << false << 50.0 << 120.0;
        QTest::newRow("70° hole, 342/35") << 45.0 << 70.0 << false << 35.0 << 342.0;
        QTest::newRow("71° hole, 10/20") << 127.0 << 71.0 << false << 20.0 << 10.0;
    }

    void unmatchedRowsFollowTheHole()
    {
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        QFETCH(bool, fixedVertical);
        QFETCH(double, dip);
        QFETCH(double, direction);
        const int w = 1280;       // pixels of a row of 1286 words
        const double mouth = 100; // hole-mouth elevation, m
        const double diameterMm = 91.0;

        // 1 mm rows from 10 to 16 m, every one with the hole's attitude.
        ProjectDbFixture fx;
        const LYNXheader lynx = DataFileFixture::header(1286, 1000);
        const auto rowOf = [](double depth) { return (depth - 10.0) / 0.001; };
        {
            DataBaseOperation db;
            QVERIFY(db.openDataBase(fx.projectPath()));
            db.setCurrentHoleFile(fx.path("ZK-7.qsi"));
            QVERIFY(DataFileFixture::fillStraightHolePixelTable(db, lynx, 6001, 2, holeAzimuth, holeInclination));
            db.closeDataBase();
        }
        QSharedPointer<FileHeader> record(new FileHeader());
        std::memset(record.data(), 0, sizeof(FileHeader));
        record->lynxHeader = lynx;
        record->headerExt.nHoleDiameter = int(diameterMm);
        record->headerExt.dMouthElevation = mouth;
        for (int i = 0; i < FileHeaderExt::kSegmentCount; ++i)
            record->headerExt.fSegDepth[i] = record->headerExt.fSegDiameter[i] = -100.0f;
        record->headerExt.blFixedHole = fixedVertical;
        record->headerExt.dHoleInclination = holeInclination;
        // The trajectory: a station every 10 cm, as the reader makes them, inclined as the probe records it.
        QList<QSharedPointer<TrackPointInfo>> stations;
        for (int k = 1; k <= 200; ++k) {
            auto station = QSharedPointer<TrackPointInfo>::create();
            station->fDepth = float(k * 0.1);
            station->fPitch = float(-holeInclination);
            station->fAzimuth = float(holeAzimuth);
            stations << station;
        }

        // The plane through the hole's axis at 12.5 m, as the geologist types its depths into the list.
        const InclinedHole hole(holeAzimuth, holeInclination, diameterMm);
        InclinedHole::Trace trace = hole.traceOf(direction, dip, 12.5);
        if (fixedVertical) {
            // The record's vertical hole: the low point in the dip direction, as before.
            const double extent = diameterMm / 1000.0 * std::tan(dip * M_PI / 180.0);
            trace.topDepth = 12.5 - extent / 2.0;
            trace.bottomDepth = 12.5 + extent / 2.0;
            trace.bottomAngle = direction;
            trace.topAngle = std::fmod(direction + 180.0, 360.0);
        }
        const QString file = path(QStringLiteral("unmatched_%1.xlsx")
                                      .arg(QString::fromUtf8(QTest::currentDataTag()))
                                      .replace(QRegularExpression(QStringLiteral("[ /,°]")), QStringLiteral("_")));
        ExcelOperation writer;
        writer.setFileName(file);
        QVERIFY(writer.openExcel());
        writer.setRangeValue({"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)", "地质现象"});
        writer.writeCurrentSheet(
            {{" ", QString::asprintf("%.3f ～ %.3f", trace.topDepth, trace.bottomDepth), "",
              ExcelOperation::rockDipDirectionText(direction, 2, 0), ExcelOperation::rockDipText(dip, 2), "裂隙"},
             {" ", "13.400 ～ 13.650", "", "", "", "破碎带"}});
        QVERIFY(writer.close(true));

        // On a thread of its own with the database service, as the main window runs it.
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("ZK-7.qsi"));
        db.openDataTable(DataBaseOperation::TablePixel, false);
        QList<QSharedPointer<RockDescInfo>> marks;
        int rebuilt = 0;
        std::thread worker([&]() {
            ExcelOperation op;
            op.setFileName(file);
            op.setShareData(record);
            op.setTrackDataList(stations);
            op.setImportStoredMarks({});
            op.importRockDescFromExcel(&db, 1286, &marks);
            rebuilt = op.rebuiltMarkCount();
        });
        worker.join();
        db.closeDataBase();
        QCOMPARE(rebuilt, 2);
        QCOMPARE(marks.size(), 2);
        const RockDescInfo &m = *marks.at(0);
        QCOMPARE(m.desc_type, 2);
        QCOMPARE(m.h_angle, direction);
        QCOMPARE(m.p_angle, dip);

        // Depths and rows within a row of the plane's trace.
        QVERIFY2(std::fabs(m.start_depth - trace.topDepth) <= 0.001 &&
                     std::fabs(m.stop_depth - trace.bottomDepth) <= 0.001,
                 qPrintable(QStringLiteral("%1 ~ %2, the plane %3 ~ %4")
                                .arg(m.start_depth, 0, 'f', 4)
                                .arg(m.stop_depth, 0, 'f', 4)
                                .arg(trace.topDepth, 0, 'f', 4)
                                .arg(trace.bottomDepth, 0, 'f', 4)));
        QCOMPARE(m.rock_len, m.stop_depth - m.start_depth);
        const QVector<QPoint> points = MiscUtils::parseCoordPos(m.coord_pos);
        QCOMPARE(points.size(), 2);
        QVERIFY2(std::fabs(points.at(0).y() - rowOf(trace.topDepth)) <= 1.5 &&
                     std::fabs(points.at(1).y() - rowOf(trace.bottomDepth)) <= 1.5,
                 qPrintable(m.coord_pos));
        QCOMPARE(m.start_pixel, points.at(0).y());
        QCOMPARE(m.stop_pixel, points.at(1).y());
        // The trace's lowest and highest columns within a pixel of the plane's, around the wall.
        const auto columnGap = [w](int column, double angle) {
            return std::fabs(std::fmod(column - w * angle / 360.0 + 1.5 * w, double(w)) - w / 2.0);
        };
        QVERIFY2(columnGap(points.at(1).x(), trace.bottomAngle) <= 1.0 &&
                     columnGap(points.at(0).x(), trace.topAngle) <= 1.0,
                 qPrintable(QStringLiteral("%1, the plane lowest at %2°").arg(m.coord_pos).arg(trace.bottomAngle)));

        // The elevation of the trajectory at the bottom, as a pick on the same fracture stores it.
        for (const auto &mark : marks) {
            const double elevation = mouth - hole.verticalDepth(mark->stop_depth);
            QVERIFY2(std::fabs(mark->abs_height - elevation) < 1e-6,
                     qPrintable(QStringLiteral("%1 vs %2").arg(mark->abs_height, 0, 'f', 4).arg(elevation, 0, 'f', 4)));
        }
        QCOMPARE(marks.at(1)->desc_type, 1);
        QCOMPARE(marks.at(1)->start_depth, 13.4);
        QCOMPARE(marks.at(1)->stop_depth, 13.65);
    }

    // Workbooks made by LibreOffice from CSV: the old nine-column layout and the current one.
    void importFromLibreOffice()
    {
        if (!SpreadsheetTools::haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        QDir().mkpath(path("lo"));
        QFile old(path("lo/old.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("序号,起点,终点,长度,高程,起点像素,终点像素,描述,坐标,多余\n"
                  "4,10.5,11.25,0.75,-11.25,1050,1125,\"裂隙, 张开\",\"(1, 2); (3, 4)\",x\n"
                  ",,,,,,,,\n"
                  "0,2,3,1,-3,7.5,20,,\n"
                  "abc,2,3,1,-3,7,20,,\n");
        old.close();
        QFile current(path("lo/current.csv"));
        QVERIFY(current.open(QIODevice::WriteOnly));
        current.write("孔号,孔深(m),走向(°),倾向(°),倾角(°),地质现象,备注\n"
                      "ZK01,5.00 ～ 6.50,N45.00W,315.00NW,∠60.00,泥岩,\n"
                      ",8,,45.00SE,∠5,,\n");
        current.close();
        QString output;
        SpreadsheetTools::libreOffice(path("profile"),
                                      {"--infilter=CSV:44,34,76", "--convert-to", "xlsx", "--outdir", path("lo/xlsx"),
                                       path("lo/old.csv"), path("lo/current.csv")},
                                      &output);
        QVERIFY2(QFile::exists(path("lo/xlsx/old.xlsx")), qPrintable(output));

        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(path("lo/xlsx/old.xlsx"));
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        op.importOldRockDescFromExcel(&marks);
        QCOMPARE(SpreadsheetTools::intValues(spy), (QList<int>{10, 80, 100, 1}));
        QCOMPARE(marks.size(), 3);
        const RockDescInfo &a = *marks[0];
        QCOMPARE(a.id, 5);
        QCOMPARE(a.desc_type, 0);
        QCOMPARE(a.start_depth, 10.5);
        QCOMPARE(a.stop_depth, 11.25);
        QCOMPARE(a.rock_len, 0.75);
        QCOMPARE(a.abs_height, -11.25);
        QCOMPARE(a.start_pixel, 1050);
        QCOMPARE(a.stop_pixel, 1125);
        QCOMPARE(a.rock_desc, QStringLiteral("裂隙, 张开"));
        QCOMPARE(a.coord_pos, QStringLiteral("(1, 2); (3, 4)"));
        QCOMPARE(a.h_angle, -100.0);
        QCOMPARE(marks[1]->id, 0); // a row without cells keeps the defaults
        QCOMPARE(marks[1]->start_depth, 0.0);
        QCOMPARE(op.skippedRowCount(), 1);  // an id of "abc" is no number (it once gave 0, plus one)
        QCOMPARE(marks[2]->id, 1);          // 0, plus one
        QCOMPARE(marks[2]->start_pixel, 0); // 7.5 is no integer
        QCOMPARE(marks[2]->stop_pixel, 20);

        marks.clear();
        ExcelOperation cur;
        cur.setFileName(path("lo/xlsx/current.xlsx"));
        cur.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0]->start_depth, 5.0);
        QCOMPARE(marks[0]->stop_depth, 6.5);
        QCOMPARE(marks[0]->h_angle, 315.0);
        QCOMPARE(marks[0]->p_angle, 60.0);
        QCOMPARE(marks[0]->rock_desc, QStringLiteral("泥岩"));
        QCOMPARE(marks[1]->start_depth, 8.0);
        QCOMPARE(marks[1]->stop_depth, 8.0);
        QCOMPARE(marks[1]->h_angle, 135.0); // the acute "45.00SE"
        QCOMPARE(marks[1]->p_angle, 5.0);
    }

    // Unreadable workbooks: nothing read, 0 reported, never success.
    void unreadableWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("old");
        QTest::newRow("missing current") << QByteArray() << false;
        QTest::newRow("missing old") << QByteArray() << true;
        QTest::newRow("not a zip") << QByteArray("孔号,孔深\n1,2\n") << false;
        QTest::newRow("truncated zip") << QByteArray("PK\x03\x04\x14\0\0\0", 8) << true;
    }

    void unreadableWorkbooks()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, old);
        const QString file = path(QStringLiteral("bad_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        if (!content.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QList<QSharedPointer<RockDescInfo>> marks;
        ExcelOperation op;
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        if (old)
            op.importOldRockDescFromExcel(&marks);
        else
            op.importRockDescFromExcel(nullptr, 1286, &marks);
        QCOMPARE(SpreadsheetTools::intValues(spy), (QList<int>{10, 0}));
        QVERIFY(marks.isEmpty());
    }

    // The pixel rows come from the project database, looked up from the import's own thread.
    void pixelRowsFromTheProjectOnAWorkerThread()
    {
        ProjectDbFixture fx;
        QVERIFY(fillPixelRows(fx, QStringLiteral("Hole 1.qsi"), 10.005));
        ExcelOperation writer;
        writer.setFileName(path("pixels.xlsx"));
        QVERIFY(writer.openExcel());
        writer.setRangeValue({"孔号", "孔深(m)", "走向(°)", "倾向(°)", "倾角(°)"});
        writer.writeCurrentSheet({{" ", "10.50 ～ 11.00", "", "90.00NE", "∠10"}, {" ", "50 ～ 60", "", "0", "∠10"}});
        QVERIFY(writer.close(true));

        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("Hole 1.qsi"));
        db.openDataTable(DataBaseOperation::TablePixel, false);
        QList<QSharedPointer<RockDescInfo>> marks;
        QList<int> values;
        int skipped = -1;
        std::thread worker([&]() {
            ExcelOperation op;
            op.setFileName(path("pixels.xlsx"));
            QObject::connect(&op, &ExcelOperation::progressPrompt, [&](int v) { values << v; });
            op.importRockDescFromExcel(&db, 1286, &marks);
            skipped = op.skippedRowCount();
        });
        worker.join();
        QCOMPARE(values.last(), 1);
        QCOMPARE(marks.size(), 1);
        // 10.45 .. 10.55 holds rows 45 to 54; 10.95 .. 11.05 rows 95 to 104.
        QCOMPARE(marks[0]->start_pixel, (45 + 54) / 2);
        QCOMPARE(marks[0]->stop_pixel, (95 + 104) / 2);
        QCOMPARE(marks[0]->coord_pos, QStringLiteral("(960, 49); (320, 99)"));
        // 50 to 60 m lies on no image row: refused and counted.
        QCOMPARE(skipped, 1);
        db.closeDataBase();
    }
};

QTEST_GUILESS_MAIN(TestRockDescWorkbook)
#include "tst_rockdescworkbook.moc"
