// The trajectory workbook as python3-openpyxl and LibreOffice read it: the template beside the executable,
// the hole-information row, the station sheet, and the failures that must leave the chosen file alone.

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>

#include "app/progressdialog.h"
#include "app/systemconfig.h"
#include "print/exceloperation.h"
#include "print/printeroperation.h"
#include "print/printerpreviewdialog.h"
#include "support/chineseframework.h"
#include "support/dialoganswerer.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/spreadsheettools.h"
#include "support/testpaths.h"
#include "support/testwait.h"
#include "support/openedurls.h"

namespace
{

// Every sheet as openpyxl sees it: title, cells with their value types and number formats, merged ranges, last
// row and column. Handed an
// open file, as openpyxl refuses an ".xls" name whatever the content.
const char *kDumpScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(open(sys.argv[1], "rb"))
out = []
for ws in wb.worksheets:
    cells = {c.coordinate: [c.value, type(c.value).__name__, c.number_format] for row in ws.iter_rows()
             for c in row if c.value is not None}
    out.append({"title": ws.title, "cells": cells, "maxRow": ws.max_row, "maxColumn": ws.max_column,
                "merged": sorted(str(r) for r in ws.merged_cells.ranges)})
print(json.dumps(out, ensure_ascii=False))
)PY";

const QString kHoleSheet = QStringLiteral("ZK-3 孔");

void setText(char *field, int size, const QString &text)
{
    LYNXheader::setFieldText(field, size, text);
}

// A record whose collar corrections are not zero: collar (1000, 2000, 50) in the trajectory header,
// corrected by (0.25, -1.5, 2) to (1000.25, 1998.50, 52.00).
QSharedPointer<FileHeader> makeHeader()
{
    QSharedPointer<FileHeader> h(new FileHeader());
    std::memset(h.data(), 0, sizeof(FileHeader));
    setText(h->lynxHeader.bore_number, 40, kHoleSheet);
    TrackFileHeader &t = h->trackHeader;
    setText(t.szHoleNo, 32, QStringLiteral("ZK3-1"));
    setText(t.szWorkingFace, 64, QStringLiteral("1301工作面"));
    setText(t.szDrillSite, 64, QStringLiteral("2号钻场"));
    setText(t.szDiameter, 4, QStringLiteral("75"));
    setText(t.szStartDepth, 6, QString());
    setText(t.szDeclination, 4, QStringLiteral("-5"));
    setText(t.szHoleDepth, 7, QStringLiteral("120.5"));
    t.nHolePurpose = 1;
    t.nHoleLayout = 2;
    t.dDesignInclination = 12.5;
    t.dDesignAzimuth = 271.4;
    t.dCollarEast = 1000.0;
    t.dCollarNorth = 2000.0;
    t.dCollarElevation = 50.0;
    t.dAllowedUpDown = 1.0;
    t.dAllowedLeftRight = 1.5;
    t.dAllowedFinal = 2.0;
    h->dCollarEastOffset = 0.25;
    h->dCollarNorthOffset = -1.5;
    h->dCollarElevationOffset = 2.0;
    h->dFinalDeviation = 0.8765;
    return h;
}

// A station as the trajectory computation leaves it: coordinates with the header's collar added.
QSharedPointer<TrackPointInfo> station(float depth, float pitch, float roll, float azimuth, double east, double north,
                                       double vertical, float leftRight, float upDown, quint8 coal)
{
    auto s = QSharedPointer<TrackPointInfo>::create();
    s->fDepth = depth;
    s->fPitch = pitch;
    s->fRoll = roll;
    s->fAzimuth = azimuth;
    s->fEast = east;
    s->fNorth = north;
    s->fVertical = vertical;
    s->fDevLeftRight = leftRight;
    s->fDevUpDown = upDown;
    s->cGeoType = coal;
    return s;
}

QList<QSharedPointer<TrackPointInfo>> twoStations()
{
    return {station(3, 10.3f, 45.6f, 271.4f, 1000.5, 2001.25, 50.75, -100.0f, -99.99f, 1),
            station(6, 11.7f, -2.4f, 268.6f, 1001.0, 2002.5, 51.5, 0.3f, -100.0f, 0)};
}

QList<int> progressValues(const QSignalSpy &spy)
{
    QList<int> values;
    for (const auto &args : spy)
        values << args.at(0).toInt();
    return values;
}

QByteArray fileContent(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestTrackWorkbook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    OpenedUrls m_urls;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The sheets of a workbook as openpyxl reads them; empty when it could not.
    QJsonArray dump(const QString &file)
    {
        QString err;
        const QByteArray json = SpreadsheetTools::runPython(kDumpScript, {file}, &err);
        if (!err.isEmpty())
            qWarning("%s", qPrintable(err));
        return QJsonDocument::fromJson(json).array();
    }

    // Runs the task on the calling thread, as the excel thread would, and gives its progress values.
    QList<int> runExport(const QString &file, const QList<QSharedPointer<TrackPointInfo>> &stations,
                         QSharedPointer<FileHeader> header = makeHeader())
    {
        ExcelOperation op;
        op.setShareData(header);
        op.setTrackDataList(stations);
        op.setHeaderList(ExcelOperation::trackHeaderList());
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        QMetaObject::invokeMethod(&op, "createQsiNewExcelDoWorker", Qt::DirectConnection);
        return progressValues(spy);
    }

    static QString text(const QJsonObject &cells, const QString &ref) { return cells[ref].toArray()[0].toString(); }
    static QString type(const QJsonObject &cells, const QString &ref) { return cells[ref].toArray()[1].toString(); }
    static double number(const QJsonObject &cells, const QString &ref) { return cells[ref].toArray()[0].toDouble(); }
    static QString numberFormat(const QJsonObject &cells, const QString &ref)
    {
        return cells[ref].toArray()[2].toString();
    }
    static bool isNumberCell(const QJsonObject &cells, const QString &ref)
    {
        return type(cells, ref) == QLatin1String("int") || type(cells, ref) == QLatin1String("float");
    }
    static QString ref(int column, int row) { return ExcelEngine::columnToLetters(column) + QString::number(row); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        SystemConfig::init(path(QStringLiteral("param_config.xml")));
        SystemConfig::resetDefaults();
        QDesktopServices::setUrlHandler("file", &m_urls, "open");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void cleanup() { ExcelOperation::setTrackTemplatePath(QString()); }

    // The build writes the template beside the program and beside these tests; its first sheet has a title
    // and the 19 headers above row 7, which it leaves free.
    void templateBesideTheExecutable()
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/template_qsg.xlsx");
        QCOMPARE(ExcelOperation::trackTemplatePath(), beside);
        QVERIFY(QFileInfo::exists(beside));
        QVERIFY(QFileInfo::exists(TestPaths::binaryDir() + QStringLiteral("/bin/template_qsg.xlsx")));

        const QJsonArray sheets = dump(beside);
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets[0].toObject();
        const QJsonObject cells = sheet["cells"].toObject();
        QCOMPARE(text(cells, "A1"), QStringLiteral("钻孔轨迹信息表"));
        QVERIFY(sheet["merged"].toArray().contains(QStringLiteral("A1:S1")));
        QCOMPARE(sheet["maxRow"].toInt(), 7); // row 7: bordered empty cells for the values
        QCOMPARE(sheet["maxColumn"].toInt(), 19);
        const QStringList headers{"序号",
                                  "工作面",
                                  "孔号",
                                  "钻场",
                                  "钻孔用途",
                                  "钻孔布置",
                                  "设计倾角(度)",
                                  "设计方位角(度)",
                                  "设计孔深(米)",
                                  "孔径(毫米)",
                                  "开孔西东坐标(米)",
                                  "开孔南北坐标(米)",
                                  "开孔高程(米)",
                                  "允许上下偏差(米)",
                                  "允许左右偏差(米)",
                                  "允许终孔偏差(米)",
                                  "起始深度(米)",
                                  "终孔偏差(米)",
                                  "磁偏角(度)"};
        for (int c = 1; c <= 19; ++c)
            QCOMPARE(text(cells, ref(c, 6)), headers[c - 1]);
    }

    // The whole workbook of two stations under the ".xls" default name: the template's sheet with row 7
    // filled, then the station sheet named by the hole number.
    void twoStationWorkbook()
    {
        const QString file = path(QStringLiteral("hole.xls"));
        QCOMPARE(runExport(file, twoStations()), (QList<int>{10, 20, 25, 80, 100, 1}));
        QCOMPARE(fileContent(file).left(2), QByteArray("PK")); // xlsx content whatever the suffix

        const QJsonArray sheets = dump(file);
        QCOMPARE(sheets.size(), 2);
        const QJsonObject info = sheets[0].toObject();
        QCOMPARE(info["title"].toString(), QStringLiteral("钻孔信息"));
        const QJsonObject infoCells = info["cells"].toObject();
        QCOMPARE(text(infoCells, "A1"), QStringLiteral("钻孔轨迹信息表")); // the template's content stays
        QCOMPARE(text(infoCells, "S6"), QStringLiteral("磁偏角(度)"));
        QCOMPARE(info["maxRow"].toInt(), 7);
        // Collar (1000, 2000, 50) + corrections (0.25, -1.5, 2); end-of-hole deviation 0.8765.
        const QStringList row7{"1",      "1301工作面", "ZK3-1", "2号钻场", "瓦斯抽采", "扇形孔", "12.50",
                               "271.40", "120.50",     "75",    "1000.25", "1998.50",  "52.00",  "1.00",
                               "1.50",   "2.00",       "0.00",  "0.88",    "-5.00"};
        // Texts in columns 2 to 6; every other cell a number cell holding the number shown.
        for (int c = 1; c <= 19; ++c) {
            if (c >= 2 && c <= 6) {
                QCOMPARE(text(infoCells, ref(c, 7)), row7[c - 1]);
                QCOMPARE(type(infoCells, ref(c, 7)), QStringLiteral("str"));
            } else {
                QVERIFY2(isNumberCell(infoCells, ref(c, 7)), qPrintable(ref(c, 7) + ": " + type(infoCells, ref(c, 7))));
                QCOMPARE(number(infoCells, ref(c, 7)), row7[c - 1].toDouble());
            }
        }

        const QJsonObject table = sheets[1].toObject();
        QCOMPARE(table["title"].toString(), kHoleSheet);
        QCOMPARE(table["maxRow"].toInt(), 4);
        QCOMPARE(table["maxColumn"].toInt(), 16);
        const QJsonObject cells = table["cells"].toObject();
        const QStringList titles{"测点序号",
                                 "西东坐标(米)",
                                 "南北坐标(米)",
                                 "高程(米)",
                                 "左右偏差(米)",
                                 "上下偏差(米)",
                                 "俯仰角(度)",
                                 "横滚角(度)",
                                 "方位角(度)",
                                 "磁偏角(度)",
                                 "测深(米)",
                                 "地质类型",
                                 "平面CAD数据格式（水平投影）",
                                 "平面CAD数据格式（西东投影）",
                                 "平面CAD数据格式（南北投影）",
                                 "三维CAD数据格式"};
        for (int c = 1; c <= 16; ++c)
            QCOMPARE(text(cells, ref(c, 1)), titles[c - 1]);

        // Columns 2 to 16 of the collar row and the two stations. The collar row repeats the first
        // station's angles and coal flag; the CAD texts add each station's offset from the header's collar
        // (0.5, 1.25, 0.75 and 1, 2.5, 1.5) to the corrected collar.
        const QList<QStringList> rows{
            {"0.00", "0.00", "0.00", "0.00", "0.00", "10.3", "45.6", "271.4", "-5.0", "0.00", "煤", "1000.25,1998.50",
             "1000.25,52.00", "1998.50,52.00", "1000.25,1998.50,52.00"},
            {"1000.50", "2001.25", "50.75", "0.00", "-99.99", "10.3", "45.6", "271.4", "-5.0", "3.00", "煤",
             "1000.75,1999.75", "1000.75,52.75", "1999.75,52.75", "1000.75,1999.75,52.75"},
            {"1001.00", "2002.50", "51.50", "0.30", "0.00", "11.7", "-2.4", "268.6", "-5.0", "6.00", "岩",
             "1001.25,2001.00", "1001.25,53.50", "2001.00,53.50", "1001.25,2001.00,53.50"}};
        // Columns 2 to 11 are number cells, each holding the number shown, shown with the table's decimals by
        // its number format, so that an office program calculates with them; the geology and CAD texts are texts.
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray number = cells[ref(1, r + 2)].toArray();
            QCOMPARE(number[1].toString(), QStringLiteral("int"));
            QCOMPARE(number[0].toInt(), r);
            for (int c = 2; c <= 16; ++c) {
                const QString at = ref(c, r + 2);
                const QString shown = rows[r][c - 2];
                if (c <= 11) {
                    QVERIFY2(isNumberCell(cells, at), qPrintable(at + ": " + type(cells, at)));
                    QCOMPARE(this->number(cells, at), shown.toDouble());
                    const int decimals = shown.size() - shown.indexOf(QLatin1Char('.')) - 1;
                    QCOMPARE(numberFormat(cells, at), decimals == 1 ? QStringLiteral("0.0") : QStringLiteral("0.00"));
                } else {
                    QCOMPARE(text(cells, at), shown);
                    QCOMPARE(type(cells, at), QStringLiteral("str"));
                }
            }
        }
    }

    // The exported workbook keeps the template's look cell for cell (fonts, fills, borders, alignment, number
    // formats), row 7 included, which now holds the values in the template's bordered cells.
    void templateFormatsKeptCellForCell()
    {
        const QString templ = ExcelOperation::trackTemplatePath();
        const QString file = path(QStringLiteral("formats.xlsx"));
        QCOMPARE(runExport(file, twoStations()).last(), 1);
        SpreadsheetTools::keepForLooking(file);
        QString err;
        const QStringList differences = SpreadsheetTools::formatDifferences(templ, 0, file, 0, &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));

        // The template has a look to keep: a bold centred title, shaded bordered headers that wrap, bordered
        // value cells.
        const QStringList title = SpreadsheetTools::cellFormat(file, 0, "A1", &err);
        for (const char *p : {"font.b=True", "font.name=宋体", "font.sz=16.0", "align.horizontal=center"})
            QVERIFY2(title.contains(QString::fromUtf8(p)), qPrintable(title.join(' ')));
        const QStringList header = SpreadsheetTools::cellFormat(file, 0, "K6", &err);
        for (const char *p : {"font.b=True", "border.left=thin", "border.bottom=thin", "align.wrap=True",
                              "fill.pattern=solid", "fill.fg=F2F2F2", "align.vertical=center"})
            QVERIFY2(header.contains(QString::fromUtf8(p)), qPrintable(header.join(' ')));
        const QStringList value = SpreadsheetTools::cellFormat(file, 0, "K7", &err);
        for (const char *p :
             {"border.top=thin", "border.right=thin", "align.horizontal=center", "font.b=False", "number_format=0.00"})
            QVERIFY2(value.contains(QString::fromUtf8(p)), qPrintable(value.join(' ')));
        const QStringList whole = SpreadsheetTools::cellFormat(file, 0, "J7", &err);
        QVERIFY2(whole.contains(QStringLiteral("number_format=0")), qPrintable(whole.join(' ')));
        const QStringList textCell = SpreadsheetTools::cellFormat(file, 0, "C7", &err);
        QVERIFY2(textCell.contains(QStringLiteral("number_format=General")), qPrintable(textCell.join(' ')));
        const QJsonObject cells = dump(file)[0].toObject()["cells"].toObject();
        QVERIFY(isNumberCell(cells, "K7"));
        QCOMPARE(number(cells, "K7"), 1000.25);
    }

    // The texts of the hole-information row that depend on the header's codes and text fields.
    void fileInfoTexts_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("diameter");
        QTest::addColumn<QString>("startDepth");
        QTest::addColumn<QString>("holeDepth");
        QTest::addColumn<QStringList>("expected"); // columns 5, 6, 9, 10, 17
        QTest::newRow("gas drainage, fan") << 1 << 2 << "75"
                                           << ""
                                           << "120.5" << QStringList{"瓦斯抽采", "扇形孔", "120.50", "75", "0.00"};
        QTest::newRow("water control, parallel") << 0 << 0 << "108"
                                                 << "3.5"
                                                 << "7.25" << QStringList{"防治水", "平行孔", "7.25", "108", "3.50"};
        QTest::newRow("other codes, no numbers") << -1 << 7 << "ab"
                                                 << "x1"
                                                 << "nan" << QStringList{"瓦斯抽采", "扇形孔", "0.00", "0", "0.00"};
        QTest::newRow("fields filled to the end")
            << 0 << 1 << "1234"
            << "123.45"
            << "1234.56" << QStringList{"防治水", "扇形孔", "1234.56", "1234", "123.45"};
    }

    void fileInfoTexts()
    {
        QFETCH(int, purpose);
        QFETCH(int, layout);
        QFETCH(QString, diameter);
        QFETCH(QString, startDepth);
        QFETCH(QString, holeDepth);
        QFETCH(QStringList, expected);
        QSharedPointer<FileHeader> h = makeHeader();
        TrackFileHeader &t = h->trackHeader;
        t.nHolePurpose = purpose;
        t.nHoleLayout = layout;
        // Written byte by byte with no terminator when the text fills its field.
        std::memset(t.szDiameter, 0, 4);
        std::memcpy(t.szDiameter, diameter.toLatin1().constData(), size_t(diameter.size()));
        std::memset(t.szStartDepth, 0, 6);
        std::memcpy(t.szStartDepth, startDepth.toLatin1().constData(), size_t(startDepth.size()));
        std::memset(t.szHoleDepth, 0, 7);
        std::memcpy(t.szHoleDepth, holeDepth.toLatin1().constData(), size_t(holeDepth.size()));

        const QString file = path(QStringLiteral("info_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QCOMPARE(runExport(file, twoStations(), h).last(), 1);
        const QJsonObject cells = dump(file)[0].toObject()["cells"].toObject();
        const QList<int> columns{5, 6, 9, 10, 17};
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i] <= 6)
                QCOMPARE(text(cells, ref(columns[i], 7)), expected[i]);
            else
                QCOMPARE(number(cells, ref(columns[i], 7)), expected[i].toDouble());
        }
    }

    // One station: titles, the collar row and station row 1. With the collar at (1000, 2000, 50) and no
    // corrections, a station at the collar reads 1000.00,2000.00,50.00 like the collar row.
    void oneStationWithoutCorrections()
    {
        QSharedPointer<FileHeader> h = makeHeader();
        h->dCollarEastOffset = h->dCollarNorthOffset = h->dCollarElevationOffset = 0.0;
        const QString file = path(QStringLiteral("one.xlsx"));
        QCOMPARE(runExport(file, {station(0, -30, 5, 90, 1000, 2000, 50, -100, -100, 0)}, h).last(), 1);
        const QJsonArray sheets = dump(file);
        const QJsonObject info = sheets[0].toObject()["cells"].toObject();
        QCOMPARE(number(info, "K7"), 1000.0);
        QCOMPARE(number(info, "L7"), 2000.0);
        QCOMPARE(number(info, "M7"), 50.0);
        const QJsonObject table = sheets[1].toObject();
        QCOMPARE(table["maxRow"].toInt(), 3);
        const QJsonObject cells = table["cells"].toObject();
        QCOMPARE(text(cells, "P2"), QStringLiteral("1000.00,2000.00,50.00"));
        QCOMPARE(text(cells, "P3"), QStringLiteral("1000.00,2000.00,50.00"));
        QCOMPARE(number(cells, "G2"), -30.0);
        QCOMPARE(numberFormat(cells, "G2"), QStringLiteral("0.0"));
        QCOMPARE(text(cells, "L2"), QStringLiteral("岩"));
        QCOMPARE(number(cells, "E3"), 0.0);
        QCOMPARE(number(cells, "F3"), 0.0);
        QCOMPARE(numberFormat(cells, "F3"), QStringLiteral("0.00"));
        for (const QString &r : {"M2", "N2", "O2", "P2", "M3", "N3", "O3", "P3"})
            QVERIFY2(!text(cells, r).contains(' '), qPrintable(r));
    }

    // Each number column is wide enough for the number as it is shown, decimals included: a spreadsheet shows
    // "####" for a number its column cannot hold.
    void stationColumnsFitTheShownNumbers()
    {
        ExcelOperation op;
        op.setFileName(path(QStringLiteral("widths.xlsx")));
        QVERIFY(op.openExcel());
        op.setHeaderList({"n", "e", "n", "v", "lr", "ud", "p", "r", "a", "d", "m", "g", "h", "w", "s", "3"});
        const auto s = station(1234.5f, -30.0f, 5.0f, 90.0f, 3456789.5, 2000.0, 50.0, -100.0f, -100.0f, 0);
        op.writeTrackDataSheet(QStringLiteral("S"), {ExcelOperation::trackStationRow(*makeHeader(), *s, 1)});
        const WorkbookSheet *sheet = op.currentSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->columnWidth(2), 10.0); // 3456789.50
        QCOMPARE(sheet->columnWidth(7), 5.0);  // -30.0
        QCOMPARE(sheet->columnWidth(11), 7.0); // 1234.50
    }

    // A hole number the spreadsheet refuses as a sheet name (a forbidden character, empty, the template's own
    // sheet name) gives the station sheet the name of what it holds, "轨迹数据", not a bare "Sheet2"; the export
    // still succeeds.
    void refusedSheetNames_data()
    {
        QTest::addColumn<QString>("hole");
        QTest::newRow("slash and colon") << "ZK:3/1";
        QTest::newRow("empty") << "";
        QTest::newRow("template's sheet") << "钻孔信息";
        QTest::newRow("too long") << QString(32, QLatin1Char('K'));
    }

    void refusedSheetNames()
    {
        QFETCH(QString, hole);
        QSharedPointer<FileHeader> h = makeHeader();
        setText(h->lynxHeader.bore_number, 40, hole);
        const QString file = path(QStringLiteral("name_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        QCOMPARE(runExport(file, twoStations(), h), (QList<int>{10, 20, 25, 80, 100, 1}));
        const QJsonArray sheets = dump(file);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].toObject()["title"].toString(), QStringLiteral("钻孔信息"));
        QCOMPARE(sheets[1].toObject()["title"].toString(), QStringLiteral("轨迹数据"));
        QCOMPARE(text(sheets[1].toObject()["cells"].toObject(), "A1"), QStringLiteral("测点序号"));
    }

    // LibreOffice reads the ".xls"-named workbook (xlsx content) and writes both sheets as UTF-8 CSV.
    void libreOfficeReadsTheXlsName()
    {
        if (!SpreadsheetTools::haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        QDir().mkpath(path("lo"));
        const QString file = path(QStringLiteral("lo/轨迹.xls"));
        QCOMPARE(runExport(file, twoStations()).last(), 1);
        // Filter token 12 = -1: every sheet into a file of its own, named after the sheet.
        QString output;
        SpreadsheetTools::libreOffice(path("profile"),
                                      {"--convert-to",
                                       "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                                       "--outdir", path("lo/csv"), file},
                                      &output);
        QFile info(path(QStringLiteral("lo/csv/轨迹-钻孔信息.csv")));
        QFile table(path(QStringLiteral("lo/csv/轨迹-%1.csv").arg(kHoleSheet)));
        QVERIFY2(info.open(QIODevice::ReadOnly), qPrintable(output + QDir(path("lo/csv")).entryList().join(',')));
        QVERIFY2(table.open(QIODevice::ReadOnly), qPrintable(output));
        const QStringList infoLines = QString::fromUtf8(info.readAll()).split('\n');
        QVERIFY(infoLines.size() >= 7);
        QCOMPARE(infoLines[6], QStringLiteral("1,1301工作面,ZK3-1,2号钻场,瓦斯抽采,扇形孔,12.50,271.40,120.50,75,"
                                              "1000.25,1998.50,52.00,1.00,1.50,2.00,0.00,0.88,-5.00"));
        const QStringList lines = QString::fromUtf8(table.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith(QStringLiteral("测点序号,西东坐标(米),")));
        QCOMPARE(lines[1], QStringLiteral("0,0.00,0.00,0.00,0.00,0.00,10.3,45.6,271.4,-5.0,0.00,煤,\"1000.25,1998.50\","
                                          "\"1000.25,52.00\",\"1998.50,52.00\",\"1000.25,1998.50,52.00\""));
        QCOMPARE(lines[2], QStringLiteral("1,1000.50,2001.25,50.75,0.00,-99.99,10.3,45.6,271.4,-5.0,3.00,煤,"
                                          "\"1000.75,1999.75\",\"1000.75,52.75\",\"1999.75,52.75\","
                                          "\"1000.75,1999.75,52.75\""));
    }

    // No stations: failure before anything is written; a file of the chosen name stays as it was.
    void noStations()
    {
        const QString fresh = path(QStringLiteral("none.xls"));
        QCOMPARE(runExport(fresh, {}), QList<int>{0});
        QVERIFY(!QFileInfo::exists(fresh));
        const QString existing = path(QStringLiteral("none_existing.xls"));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier workbook");
        f.close();
        QCOMPARE(runExport(existing, {}), QList<int>{0});
        QCOMPARE(fileContent(existing), QByteArray("earlier workbook"));
        // Stations but no file record (the file was dropped meanwhile): 0 alone, no workbook, no crash.
        const QString noRecord = path(QStringLiteral("norecord.xls"));
        QCOMPARE(runExport(noRecord, twoStations(), QSharedPointer<FileHeader>()), QList<int>{0});
        QVERIFY(!QFileInfo::exists(noRecord));
    }

    // A template that is missing or is no workbook ends with 0 alone, never with 100 and 1, and a file of
    // the chosen name keeps its content.
    void badTemplate_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no template file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a workbook") << QByteArray("序号,工作面\n");
        QTest::newRow("truncated zip") << QByteArray("PK\x03\x04\x14\0\0\0", 8);
    }

    void badTemplate()
    {
        QFETCH(QByteArray, content);
        const QString templ = path(QStringLiteral("templates/%1/template_qsg.xlsx").arg(QTest::currentDataTag()));
        QDir().mkpath(QFileInfo(templ).absolutePath());
        if (!content.isNull()) {
            QFile t(templ);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(content);
        }
        ExcelOperation::setTrackTemplatePath(templ);
        QCOMPARE(ExcelOperation::trackTemplatePath(), templ);

        const QString existing = path(QStringLiteral("kept_%1.xls").arg(QTest::currentDataTag()).replace(' ', '_'));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier workbook");
        f.close();
        QCOMPARE(runExport(existing, twoStations()), QList<int>{0});
        QCOMPARE(fileContent(existing), QByteArray("earlier workbook"));
    }

    // A save that fails (the disk fills half-way, or the folder is missing) ends with 0 after 80, and the
    // file of the chosen name keeps its content.
    void failedSave()
    {
        const QString existing = path(QStringLiteral("full.xls"));
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier workbook");
        f.close();
        QList<int> values;
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            values = runExport(existing, twoStations());
        }
        QCOMPARE(values, (QList<int>{10, 20, 25, 80, 0}));
        QCOMPARE(fileContent(existing), QByteArray("earlier workbook"));
        QCOMPARE(QDir(m_dir.path()).entryList({".full.xls*"}, QDir::Files | QDir::Hidden), QStringList());

        QCOMPARE(runExport(path(QStringLiteral("no/such/folder.xls")), twoStations()), (QList<int>{10, 20, 25, 80, 0}));
    }

    // The workbook always goes to a name ending in ".xlsx": typed without it, or as ".xls", the save dialog asked
    // about another name, so a workbook of the user's at the name written is asked about (否 the default, answered
    // through the window system), kept byte for byte, or replaced and named at the end.
    void askedAboutTheNameItWrites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key"); // the key that answers the question; 0: a click on 是; -1: the dialog's own
        QTest::newRow("no suffix, Esc") << "t1/ZK9" << int(Qt::Key_Escape);
        QTest::newRow("no suffix, Return") << "t2/ZK9" << int(Qt::Key_Return);
        QTest::newRow("no suffix, 是") << "t3/ZK9" << 0;
        QTest::newRow(".xls, Esc") << "t4/ZK9.xls" << int(Qt::Key_Escape);
        QTest::newRow(".xls, 是") << "t5/ZK9.xls" << 0;
        QTest::newRow("the name itself, asked by the save dialog") << "t6/ZK9.xlsx" << -1;
    }
    void askedAboutTheNameItWrites()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        const ChineseFramework chinese;
        QVERIFY(chinese.isLoaded());
        PrinterOperation p;
        p.setDataFileName(path(QStringLiteral("ZK3.part.qsi")));
        p.setShareData(makeHeader());
        p.setTrackDataList(twoStations());
        const QString chosen = path(typed);
        const QString written = PrinterOperation::xlsxFileName(chosen);
        QVERIFY(QDir().mkpath(QFileInfo(chosen).absolutePath()));
        const QByteArray mine("a workbook of mine");
        {
            QFile out(written);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(mine) == mine.size());
        }
        // The workbooks this opens are not the later tests' to count.
        m_urls.opened.clear();
        const auto forget = qScopeGuard([this] { m_urls.opened.clear(); });
        ModalHelper modal;
        modal.setAnswerThroughWindowSystem(true);
        modal.expectKey(QStringLiteral("导出至Excel"), Qt::Key_Return,
                        [chosen](QWidget *w) { ModalHelper::typeFileName(w, chosen); });
        const QString question = QStringLiteral("%1 已存在。\n您想要替换它吗？").arg(QDir::toNativeSeparators(written));
        if (key == -1)
            modal.expect(QStringLiteral("已存在"), QStringLiteral("是(Y)"));
        else if (key)
            modal.expectKey(question, Qt::Key(key));
        else
            modal.expect(question, QStringLiteral("是(Y)"));
        if (key <= 0)
            modal.expect(QStringLiteral("Excel表格已保存到"), QStringLiteral("确定"));
        p.exportTrackDataToExcel();
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning(), 60000);
        WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
        if (key > 0) {
            QCOMPARE(fileContent(written), mine);
            QVERIFY(!p.progressDialog()->isVisible());
            QVERIFY(m_urls.opened.isEmpty());
            return;
        }
        QCOMPARE(fileContent(written).left(2), QByteArray("PK"));
        const QString said = modal.seen().last().text;
        QVERIFY2(said.startsWith(QStringLiteral("Excel表格已保存到：\n") + QDir::toNativeSeparators(written)),
                 qPrintable(said));
        // Where the save dialog asked, the end need not say it again.
        QCOMPARE(said.contains(QStringLiteral("已替换原有文件：") + QDir::toNativeSeparators(written)), key == 0);
    }

    // The whole road from the export command: the proposed ".xlsx" name, a typed ".xls" saved as ".xlsx" (the
    // package it holds), the titles the start function sets, the task on the excel thread, the box naming the
    // workbook (whether or not a program opens it; answered through the window system), and the finished workbook
    // opened.
    void fromTheExportCommand()
    {
        PrinterOperation p;
        p.setDataFileName(path(QStringLiteral("ZK3.part.qsi")));
        p.setShareData(makeHeader());
        p.setTrackDataList(twoStations());
        QSignalSpy progress(p.printerPreviewDialog(), &PrinterPreviewDialog::progressPrompt);
        const QString typed = path(QStringLiteral("命令.xls"));
        const QString file = path(QStringLiteral("命令.xlsx"));
        {
            DialogAnswerer answers({typed});
            p.exportTrackDataToExcel();
            QCOMPARE(answers.proposed.value(0),
                     QDir::toNativeSeparators(m_dir.path()) + QDir::separator() + "ZK3.xlsx");
        }
        ModalHelper end;
        end.setAnswerThroughWindowSystem(true);
        end.expect(QStringLiteral("Excel表格已保存到：\n") + QDir::toNativeSeparators(file), QStringLiteral("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.isTaskRunning() && end.isDone(), 60000);
        QCOMPARE(end.seen().size(), 1);
        QVERIFY(!QFileInfo::exists(typed));
        QCOMPARE(progressValues(progress), (QList<int>{10, 20, 25, 80, 100, 1}));
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(m_urls.opened.first().toLocalFile(), file);
        const QJsonArray sheets = dump(file);
        QCOMPARE(sheets.size(), 2);
        const QJsonObject cells = sheets[1].toObject()["cells"].toObject();
        QCOMPARE(text(cells, "A1"), QStringLiteral("测点序号"));
        QCOMPARE(text(cells, "P1"), QStringLiteral("三维CAD数据格式"));
        QCOMPARE(text(cells, "P4"), QStringLiteral("1001.25,2001.00,53.50"));
    }

    // Posted by name on an excel thread of its own, as the front end does; the progress arrives queued.
    void postedOnTheExcelThread()
    {
        QThread excelThread;
        ExcelOperation *op = new ExcelOperation;
        op->setShareData(makeHeader());
        op->setTrackDataList(twoStations());
        op->setHeaderList(ExcelOperation::trackHeaderList());
        const QString file = path(QStringLiteral("threaded.xlsx"));
        op->setFileName(file);
        op->moveToThread(&excelThread);
        connect(&excelThread, &QThread::finished, op, &QObject::deleteLater);
        QList<int> values;
        connect(op, &ExcelOperation::progressPrompt, this, [&](int v) { values << v; });
        excelThread.start();
        QTimer::singleShot(0, op, "1createQsiNewExcelDoWorker()");
        QTRY_COMPARE_WITH_TIMEOUT(values, (QList<int>{10, 20, 25, 80, 100, 1}), 30000);
        excelThread.quit();
        QVERIFY(excelThread.wait(TestWait::kLimitMs));
        QCOMPARE(dump(file)[1].toObject()["title"].toString(), kHoleSheet);
    }
};

QTEST_MAIN(TestTrackWorkbook)
#include "tst_trackworkbook.moc"
