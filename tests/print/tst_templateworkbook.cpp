// The template workbook read back by python3-openpyxl, LibreOffice and our own importer, posted by the front
// end, its failed saves, and the template and custom fracture importers on workbooks written by
// python3-openpyxl, by LibreOffice and by us.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

#include "print/exceloperation.h"
#include "print/printerpreviewdialog.h"
#include "print/workbookmodel.h"
#include "print/workbookreader.h"
#include "print/workbookwriter.h"
#include "support/filesizelimit.h"
#include "support/spreadsheettools.h"

namespace
{

const QString kTypeTitle =
    QStringLiteral("岩性类型 \n (0: 表示其他类型; 1: 表示裂隙类型; 2: 表示产状类型; 3: 表示标记类型)");
const QString kTextTitle = QStringLiteral("岩性描述内容");
const QList<int> kWriteSuccess{10, 20, 30, 40, 80, 100, 1};
const QList<int> kWriteFailure{10, 20, 30, 40, 80, 0};

// Every sheet as openpyxl sees it: titles, cells with their value types, the last row. The file is handed
// over opened, so that openpyxl judges it by its content and not by a ".xls" suffix.
const char *kDumpScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(open(sys.argv[1], "rb"))
ws = wb.worksheets[0]
cells = {c.coordinate: [c.value, type(c.value).__name__] for row in ws.iter_rows() for c in row if c.value is not None}
print(json.dumps({"titles": wb.sheetnames, "cells": cells, "maxRow": ws.max_row}, ensure_ascii=False))
)PY";

// Writes cells given as JSON ({"B2": "text" or number}) into a new workbook.
const char *kWriteScript = R"PY(
import sys, json, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for ref, value in json.loads(sys.argv[2]).items():
    ws[ref] = value
wb.save(sys.argv[1])
)PY";

QSharedPointer<RockDescTempInfo> temp(int id, int type, const QString &text)
{
    auto t = QSharedPointer<RockDescTempInfo>::create();
    t->id = id;
    t->desc_type = type;
    t->desc_info = text;
    return t;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestTemplateWorkbook : public QObject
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

    bool writeWorkbook(const QString &file, const QJsonObject &cells)
    {
        QString err;
        SpreadsheetTools::runPython(
            kWriteScript, {file, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact))}, &err);
        if (!err.isEmpty())
            qWarning("%s", qPrintable(err));
        return err.isEmpty();
    }

    // A workbook made by LibreOffice from the CSV text (UTF-8, commas); its path, or empty on failure.
    QString fromLibreOffice(const QString &name, const QByteArray &csv)
    {
        QDir().mkpath(path("lo"));
        QFile f(path("lo/" + name + ".csv"));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(csv);
        f.close();
        QString output;
        SpreadsheetTools::libreOffice(
            path("profile"),
            {"--infilter=CSV:44,34,76", "--convert-to", "xlsx", "--outdir", path("lo/xlsx"), f.fileName()}, &output);
        const QString book = path("lo/xlsx/" + name + ".xlsx");
        if (!QFile::exists(book)) {
            qWarning("%s", qPrintable(output));
            return QString();
        }
        return book;
    }

    // Runs the template task on the calling thread with the titles the front end sets.
    QList<int> runExport(const QString &file, const QList<QSharedPointer<RockDescTempInfo>> &templates)
    {
        ExcelOperation op;
        op.setRockDescTempList(templates);
        op.setHeaderList(ExcelOperation::rockDescTempHeaderList());
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        QMetaObject::invokeMethod(&op, "createRockDescTempExcelDoWorker", Qt::DirectConnection);
        return SpreadsheetTools::intValues(spy);
    }

    QList<QSharedPointer<RockDescTempInfo>> importTemplates(const QString &file, QList<int> *progress = nullptr,
                                                            int *skipped = nullptr)
    {
        QList<QSharedPointer<RockDescTempInfo>> templates;
        ExcelOperation op;
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        op.importDataFromExcel(&templates);
        if (progress)
            *progress = SpreadsheetTools::intValues(spy);
        if (skipped)
            *skipped = op.skippedRowCount();
        return templates;
    }

    QVector<QVector2D> importPairs(const QString &file, QList<int> *progress = nullptr, int *skipped = nullptr)
    {
        QVector<QVector2D> pairs;
        ExcelOperation op;
        op.setFileName(file);
        QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
        op.importCustomRockFromExcel(&pairs);
        if (progress)
            *progress = SpreadsheetTools::intValues(spy);
        if (skipped)
            *skipped = op.skippedRowCount();
        return pairs;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void titles() { QCOMPARE(ExcelOperation::rockDescTempHeaderList(), (QStringList{kTypeTitle, kTextTitle})); }

    // The workbook as openpyxl reads it: one sheet under its name, the two titles, one text row per template,
    // whatever suffix the name has.
    void writtenWorkbook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::newRow("no templates") << "none.xlsx" << 0;
        QTest::newRow("four templates") << "four.xlsx" << 4;
        QTest::newRow("xls name") << "old-suffix.xls" << 4;
    }

    void writtenWorkbook()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        QFETCH(QString, name);
        QFETCH(int, count);
        const QList<QSharedPointer<RockDescTempInfo>> all{
            temp(7, 1, QStringLiteral("张开裂隙")), temp(8, -1, QStringLiteral("未分类")),
            temp(9, 3, QStringLiteral("两行\n文字, \"引号\"")), temp(10, 12, QStringLiteral("12"))};
        const QString file = path(name);
        QCOMPARE(runExport(file, all.mid(0, count)), kWriteSuccess);
        QCOMPARE(fileBytes(file).left(4), QByteArray("PK\x03\x04", 4)); // a zip package: xlsx content

        const QJsonObject book = dump(file);
        QCOMPARE(book["titles"].toArray(), QJsonArray{QStringLiteral("岩性描述模板表")});
        QCOMPARE(book["maxRow"].toInt(), count + 1);
        const QJsonObject cells = book["cells"].toObject();
        QCOMPARE(cells.size(), 2 * (count + 1));
        QCOMPARE(cells["A1"].toArray()[0].toString(), kTypeTitle);
        QCOMPARE(cells["B1"].toArray()[0].toString(), kTextTitle);
        for (auto it = cells.begin(); it != cells.end(); ++it)
            QCOMPARE(it.value().toArray()[1].toString(), QStringLiteral("str")); // every cell a text
        if (count == 0)
            return;
        const QStringList expected{"1", "张开裂隙", "-1", "未分类", "3", "两行\n文字, \"引号\"", "12", "12"};
        for (int i = 0; i < expected.size(); ++i) {
            const QString ref = QString(QChar('A' + i % 2)) + QString::number(2 + i / 2);
            QCOMPARE(cells[ref].toArray()[0].toString(), expected[i]);
        }
        // The texts of several lines wrap (the type title, the two-line template); the others do not.
        SpreadsheetTools::keepForLooking(file);
        QString err;
        for (const char *ref : {"A1", "B4"})
            QVERIFY2(SpreadsheetTools::cellFormat(file, 0, ref, &err).contains(QStringLiteral("align.wrap=True")),
                     qPrintable(ref + err));
        for (const char *ref : {"B1", "B2", "A4"})
            QVERIFY2(SpreadsheetTools::cellFormat(file, 0, ref, &err).contains(QStringLiteral("align.wrap=False")),
                     qPrintable(ref + err));
    }

    // Written and read back: the same types and texts in the same order, every id 0.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "round.xlsx";
        QTest::newRow("xls name") << "round.xls";
    }

    void roundTrip()
    {
        QFETCH(QString, name);
        const QList<QSharedPointer<RockDescTempInfo>> written{
            temp(4, 2, QStringLiteral("倾向:120° 倾角:35°")), temp(5, -1, QStringLiteral("类型未定")),
            temp(6, 0, QStringLiteral("  前后空格  ")),       temp(7, 1, QStringLiteral("第一行\n第二行")),
            temp(8, 3, QStringLiteral("∠45 ～ 😀")),           temp(9, 2147483647, QStringLiteral("x"))};
        const QString file = path(name);
        QCOMPARE(runExport(file, written), kWriteSuccess);
        QList<int> progress;
        const QList<QSharedPointer<RockDescTempInfo>> read = importTemplates(file, &progress);
        QCOMPARE(progress, (QList<int>{10, 20, 80, 100, 1}));
        QCOMPARE(read.size(), written.size());
        for (int i = 0; i < read.size(); ++i) {
            QCOMPARE(read[i]->id, 0);
            QCOMPARE(read[i]->desc_type, written[i]->desc_type);
            QCOMPARE(read[i]->desc_info, written[i]->desc_info);
        }
    }

    // No templates: titles only, success, and nothing to read back.
    void noTemplatesRoundTrip()
    {
        const QString file = path("empty.xlsx");
        QCOMPARE(runExport(file, {}), kWriteSuccess);
        QList<int> progress;
        QVERIFY(importTemplates(file, &progress).isEmpty());
        QCOMPARE(progress, (QList<int>{10, 20, 80, 100, 1}));
    }

    // A failed save ends with 0 after 80, never with 100 and 1, and an existing file of that name keeps its
    // content, with no temporary file left beside it.
    void failedSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("sizeLimit");
        QTest::newRow("folder is a file") << "blocker/out.xlsx" << false << 0;
        QTest::newRow("missing folder") << "no/such/folder/out.xlsx" << false << 0;
        QTest::newRow("no file name") << "" << false << 0;
        QTest::newRow("disk full over an existing file") << "full/keep.xlsx" << true << 100;
        QTest::newRow("read-only folder over an existing file") << "readonly/keep.xlsx" << true << 0;
    }

    void failedSave()
    {
        QFETCH(QString, name);
        QFETCH(bool, existing);
        QFETCH(int, sizeLimit);
        if (name.startsWith("readonly") && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder; the full disk stands in for it");
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = name.isEmpty() ? QString() : path(name);
        const QString folder = QFileInfo(file).absolutePath();
        const QByteArray old = "the templates of last week";
        if (existing) {
            QVERIFY(QDir().mkpath(folder));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
        }
        if (name.startsWith("readonly"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QList<int> progress;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (sizeLimit > 0) {
                limit.reset(new FileSizeLimit(sizeLimit));
                QVERIFY(limit->isActive());
            }
            progress = runExport(file, {temp(1, 1, QStringLiteral("张开裂隙")), temp(2, 2, QString(5000, 'x'))});
        }
        if (name.startsWith("readonly"))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(progress, kWriteFailure);
        if (existing) {
            QCOMPARE(fileBytes(file), old);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
        } else {
            QVERIFY(file.isEmpty() || !QFileInfo::exists(file));
        }
    }

    // Templates typed in openpyxl: numbers and texts in the type column, missing cells, a row without cells,
    // columns past the text ignored. No title row and nothing in column A of the last row: the used range
    // starts at row 2 and at column A, and reading goes to its last row.
    void importTemplatesFromOpenpyxl()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const QString file = path("typed-templates.xlsx");
        QVERIFY(writeWorkbook(file, QJsonObject{{"A2", 1},
                                                {"B2", "张开裂隙"},
                                                {"C2", "ignored"},
                                                {"A3", 2.5},
                                                {"B3", "半个类型"},
                                                {"A4", "-1"},
                                                {"B4", 42},
                                                {"A5", "2"},
                                                {"B7", "只有文字"},
                                                {"A8", "x3"},
                                                {"B8", ""},
                                                {"B9", "最后一行"},
                                                {"D9", "ignored"},
                                                {"A10", "1e300"},
                                                {"B10", "类型大得无法成为整数"},
                                                {"A11", 99999999999.0},
                                                {"B11", "同上"}}));
        QList<int> progress;
        int skipped = 0;
        const QList<QSharedPointer<RockDescTempInfo>> t = importTemplates(file, &progress, &skipped);
        QCOMPARE(progress, (QList<int>{10, 20, 80, 100, 1}));
        // Rows 2 to 9 but row 8, whose type is no number (once type 0); rows 10 and 11 hold types past any integer.
        QCOMPARE(t.size(), 7);
        QCOMPARE(skipped, 3);
        const QList<int> types{1, 0, -1, 2, -1, -1, -1};
        const QStringList texts{"张开裂隙", "半个类型", "42", "", "", "只有文字", "最后一行"};
        for (int i = 0; i < t.size(); ++i) {
            QCOMPARE(t[i]->id, 0);
            QCOMPARE(t[i]->desc_type, types[i]);
            QCOMPARE(t[i]->desc_info, texts[i]);
        }
    }

    // Fracture pairs typed in openpyxl: (x, 0) for a row with only a dip direction, texts that are no number
    // 0, further columns ignored, a row without cells (0, 0). A row with a number outside its angle's range
    // (a dip direction of 400, a dip of -30 or 95.5, nan, 1e39) is skipped and counted.
    void importPairsFromOpenpyxl()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const QString file = path("typed-pairs.xlsx");
        QVERIFY(writeWorkbook(file, QJsonObject{{"A1", "倾向"},
                                                {"B1", "倾角"},
                                                {"A2", 120},
                                                {"B2", 35},
                                                {"C2", 99},
                                                {"A3", 200.25},
                                                {"A4", 400},
                                                {"B4", -30},
                                                {"A5", "135.5"},
                                                {"B5", "∠45"},
                                                {"B7", 95.5},
                                                {"A8", "nan"},
                                                {"B8", "1e39"},
                                                {"A9", 0.1}}));
        QList<int> progress;
        int skipped = 0;
        const QVector<QVector2D> p = importPairs(file, &progress, &skipped);
        QCOMPARE(progress, (QList<int>{10, 80, 100, 1}));
        // A dip of "∠45" is no number of the plain list: its row is refused (once a fracture of dip 0).
        const QVector<QVector2D> expected{{120, 35}, {200.25f, 0}, {0, 0}, {0.1f, 0}};
        QCOMPARE(p, expected);
        QCOMPARE(skipped, 4);
    }

    // Only dips in column B, nothing in column A: the used range is one column wide and starts at B, and its
    // last column is still read.
    void importPairsWithoutFirstColumn()
    {
        if (!SpreadsheetTools::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed (scripts/install-deps.sh installs it)");
        const QString file = path("dips-only.xlsx");
        QVERIFY(writeWorkbook(file, QJsonObject{{"B3", 10}, {"B4", 20}, {"B5", 30}}));
        QCOMPARE(importPairs(file), (QVector<QVector2D>{{0, 0}, {0, 10}, {0, 20}, {0, 30}}));
    }

    // Workbooks made by LibreOffice from CSV: it stores -1 and 2.5 as numbers, 120 and 35 as numbers.
    void importFromLibreOffice()
    {
        if (!SpreadsheetTools::haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        const QString templates = fromLibreOffice(QStringLiteral("templates"), "岩性类型,岩性描述内容\n"
                                                                               "1,张开裂隙\n"
                                                                               "-1,\"逗号, 引号\"\"\"\n"
                                                                               "2.5,半个\n"
                                                                               ",只有文字\n"
                                                                               "3,\n"
                                                                               ",,\n"
                                                                               "0,其他,多余\n");
        QVERIFY(!templates.isEmpty());
        const QList<QSharedPointer<RockDescTempInfo>> t = importTemplates(templates);
        QCOMPARE(t.size(), 7);
        const QList<int> types{1, -1, 0, -1, 3, -1, 0};
        const QStringList texts{"张开裂隙", "逗号, 引号\"", "半个", "只有文字", "", "", "其他"};
        for (int i = 0; i < t.size(); ++i) {
            QCOMPARE(t[i]->desc_type, types[i]);
            QCOMPARE(t[i]->desc_info, texts[i]);
        }

        const QString pairs = fromLibreOffice(QStringLiteral("pairs"), "倾向,倾角,备注\n"
                                                                       "120,35,a\n"
                                                                       "200\n"
                                                                       "-30,95.5\n"
                                                                       "abc,45\n");
        QVERIFY(!pairs.isEmpty());
        int skipped = 0;
        QCOMPARE(importPairs(pairs, nullptr, &skipped), (QVector<QVector2D>{{120, 35}, {200, 0}}));
        QCOMPARE(skipped, 2); // -30 and 95.5 are no dip direction and dip, "abc" no number (once a dip direction of 0)
    }

    // LibreOffice takes our workbook saved under a ".xls" name as the xlsx it is.
    void libreOfficeReadsOurs()
    {
        if (!SpreadsheetTools::haveLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        QDir().mkpath(path("ours"));
        const QString file = path("ours/模板.xls");
        QCOMPARE(runExport(file, {temp(1, 1, QStringLiteral("张开裂隙")), temp(2, -1, QStringLiteral("a, b"))}),
                 kWriteSuccess);
        QString output;
        QVERIFY2(SpreadsheetTools::libreOffice(
                     path("profile"),
                     {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", path("ours/csv"), file},
                     &output),
                 qPrintable(output));
        const QByteArray csv = fileBytes(path("ours/csv/模板.csv"));
        QVERIFY2(!csv.isEmpty(), qPrintable(output));
        QCOMPARE(QString::fromUtf8(csv).trimmed(),
                 "\"" + kTypeTitle + "\"," + kTextTitle + "\n1,张开裂隙\n-1,\"a, b\"");
    }

    // Posted by the front end by the slot's name, the task runs on the excel thread with the titles the front
    // end sets and the templates it copied.
    void postedByTheFrontEnd()
    {
        PrinterPreviewDialog d;
        d.setRockDescTempList({temp(3, 2, QStringLiteral("倾向:120° 倾角:35°")), temp(4, 0, QStringLiteral("其他"))});
        const QString file = path("front-end.xlsx");
        d.setExportFileName(QString(), file, false);
        QSignalSpy progress(&d, &PrinterPreviewDialog::progressPrompt);
        d.startCreateRockDescTempExcel();
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toInt() <= 1, 30000);
        QCOMPARE(SpreadsheetTools::intValues(progress), kWriteSuccess);
        WorkbookModel book;
        QVERIFY(WorkbookReader::read(file, &book));
        QCOMPARE(book.sheet(0).name(), QStringLiteral("岩性描述模板表"));
        QCOMPARE(book.sheet(0).cellText(1, 1), kTypeTitle);
        QCOMPARE(book.sheet(0).cellText(1, 2), kTextTitle);
        const QList<QSharedPointer<RockDescTempInfo>> read = importTemplates(file);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0]->desc_type, 2);
        QCOMPARE(read[0]->desc_info, QStringLiteral("倾向:120° 倾角:35°"));
        QCOMPARE(read[1]->desc_type, 0);
        QCOMPARE(read[1]->desc_info, QStringLiteral("其他"));
    }

    // Unreadable workbooks: 10, then 0, and nothing read.
    void unreadableWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("pairs");
        QTest::newRow("missing, templates") << QByteArray() << false;
        QTest::newRow("missing, pairs") << QByteArray() << true;
        QTest::newRow("csv, templates") << QByteArray("岩性类型,岩性描述内容\n1,裂隙\n") << false;
        QTest::newRow("truncated zip, pairs") << QByteArray("PK\x03\x04\x14\0\0\0", 8) << true;
    }

    void unreadableWorkbooks()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, pairs);
        const QString file = path(QStringLiteral("bad_%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '_'));
        if (!content.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QList<int> progress;
        if (pairs) {
            QVector<QVector2D> out{{1, 2}};
            ExcelOperation op;
            op.setFileName(file);
            QSignalSpy spy(&op, &ExcelOperation::progressPrompt);
            op.importCustomRockFromExcel(&out);
            progress = SpreadsheetTools::intValues(spy);
            QCOMPARE(out, (QVector<QVector2D>{{1, 2}})); // the caller's container gains nothing
        } else {
            QVERIFY(importTemplates(file, &progress).isEmpty());
        }
        QCOMPARE(progress, (QList<int>{10, 0}));
    }
};

QTEST_MAIN(TestTemplateWorkbook)
#include "tst_templateworkbook.moc"
