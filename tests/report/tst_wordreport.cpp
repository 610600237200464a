// The Word report end to end on a worker thread: progress, the document read back with python3-docx (header,
// picture tables with the PNG bytes in list order, appendix table 1 with its merge), LibreOffice's conversion,
// and the runs that must end in 0 without a document.
#include <QCryptographicHash>
#include <QTextCodec>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "report/docxwriter.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 3000;     // 10 .. 16 m

// The field is cleared first so nothing of an earlier text remains behind a shorter one. Bytes
// beyond the size are cut, and a text that fills the field has no terminating zero.
void setField(char *field, int size, const QByteArray &bytes)
{
    std::memset(field, 0, size_t(size));
    std::memcpy(field, bytes.constData(), size_t(qMin(size, int(bytes.size()))));
}

// The header keeps its texts as GB18030 bytes, where these Chinese characters take two each:
// "ZK1号孔" is 3 + 4 = 7 bytes of the 40 for the hole number.
QByteArray gb18030(const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec->fromUnicode(text);
}

// Direction, dip and width are not set here; prepare() adds the two angles to its fracture, and
// the opening is given only in the description text.
QSharedPointer<RockDescInfo> mark(double start, double stop, double elevation, const QString &desc, int type = 2)
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = type;
    m->start_depth = start;
    m->stop_depth = stop;
    m->abs_height = elevation;
    m->rock_desc = desc;
    return m;
}

} // namespace

// One survey file and one database object are made in initTestCase() and shared by all tests. Each
// test then builds its own WordOperation through prepare(), runs it with runOnWorker() and checks
// the list of progress values, followed by the document or the lack of one.
class TestWordReport : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    // Parameter 0 has a name and a value, parameter 3 only a value, to show that a nameless value
    // still gets its row. The survey at m_qsi must have been written before the report runs.
    void prepare(WordOperation &op, const QString &output)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.dMouthElevation = 1250.0; // the marks below were picked on it, a vertical hole
        setField(header->lynxHeader.bore_number, 40, gb18030(QStringLiteral("ZK1号孔")));
        setField(header->headerExt.customParamName[0], 128, gb18030(QStringLiteral("钻孔编号：")));
        setField(header->headerExt.customParamValue[0], 128, gb18030(QStringLiteral("ZK1")));
        setField(header->headerExt.customParamValue[3], 128, gb18030(QStringLiteral("无名之值")));
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, output, true);
        // The elevation is that of the lower end: 1250 - 10.66 = 1239.34. The other marks follow
        // the same rule, 1250 - 11.6 = 1238.4 and 1250 - 12.84 = 1237.16.
        auto fracture = mark(10.4, 10.66, 1239.34, "裂隙\nDR:135°∠42°\nL=3.5mm");
        fracture->h_angle = 135;
        fracture->p_angle = 42;
        // All three marks belong in table 1, but only the first has type 2 and enters the fracture
        // statistics of tables 2 to 4.
        op.setRockDescList({fracture, mark(11.6, 11.6, 1238.4, "层面", 5), mark(12.5, 12.84, 1237.16, "溶孔", 4)});
    }

    // Returns the progress values in the order they were sent. 1 ends a successful run and 0 a
    // failed one, so either stops the loop. After 240 seconds it gives up and returns what it has,
    // and the caller's comparison then fails. The operation is back on the main thread when this
    // returns.
    QList<int> runOnWorker(WordOperation &op)
    {
        QThread thread;
        op.moveToThread(&thread);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        thread.start();
        // Queued, so the slot runs in the event loop of the thread the operation now lives in and
        // not in the caller.
        QMetaObject::invokeMethod(&op, "createNewWordDoWorker", Qt::QueuedConnection);
        QList<int> values;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 240000) {
            if (!spy.isEmpty()) {
                const int v = spy.takeFirst().first().toInt();
                values << v;
                if (v == 0 || v == 1)
                    break;
            } else {
                spy.wait(200);
            }
        }
        QTest::qWait(100); // nothing may follow the last value
        while (!spy.isEmpty())
            values << spy.takeFirst().first().toInt();
        // An object can only be moved away by the thread it lives in, so the call is sent there.
        // It has to happen before quit(), because a blocking queued call waits for an event loop
        // that still runs.
        QMetaObject::invokeMethod(
            &op, [&op]() { op.moveToThread(QCoreApplication::instance()->thread()); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        return values;
    }

    // Runs the reader script in Python and parses the JSON it prints. A timeout or a failed script
    // gives an empty object, which the callers see as a document without blocks.
    static QJsonObject readDocx(const QString &path)
    {
        QProcess p;
        p.start(ReportTestEnv::python(), {"-c", ReportTestEnv::docxReader(), path});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

private slots:
    // Runs once. The database object is created first because writeSurvey() works on it, and the
    // survey is reused by every later test, so writing it is paid for once.
    void initTestCase()
    {
        MiscUtils::initRockTypeList();
        QVERIFY(m_env.reset());
        m_db = new DataBaseOperation;
        m_qsi = m_env.path("ZK1.qsi");
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), kWidth, kRows, kEncoderStep, 1000,
                                           [](int c, int r) { return ReportTestEnv::rockPixel(c, r, 1280); }));
    }
    void cleanupTestCase() { delete m_db; }
    // The range is set again before each test because several tests below change it. 10 to 14 m
    // lies inside the file's 10 to 16 m and makes two report pages.
    void init()
    {
        QVERIFY(m_env.reset());
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(14.0);
        SystemConfig::setBlRecCylinder3D(false);
    }

    // With 0 decimals both ends are rounded: 12.4 gives 12 and 13.6 gives 14. The last two rows
    // show that a count out of range falls back to three decimals and is neither cut to the
    // nearest limit nor refused.
    void formats_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("single");
        QTest::newRow("0") << 0 << "12 ～ 14"
                           << "25";
        QTest::newRow("2") << 2 << "12.40 ～ 13.60"
                           << "25.00";
        QTest::newRow("7 counts as 3") << 7 << "12.400 ～ 13.600"
                                       << "25.000";
        QTest::newRow("-1 counts as 3") << -1 << "12.400 ～ 13.600"
                                        << "25.000";
    }

    void formats()
    {
        QFETCH(int, decimals);
        QTEST(WordOperation::depthRangeText(12.4f, 13.6f, decimals), "range");
        QTEST(WordOperation::decimalText(25.0f, decimals), "single");
    }

    void headerFields()
    {
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        // A name that fills all 128 bytes shows whole, without its value's text.
        QByteArray full(128, 'A');
        std::memcpy(header->headerExt.customParamName[2], full.constData(), 128);
        setField(header->headerExt.customParamValue[2], 128, "v");
        setField(header->headerExt.customParamValue[6], 128, gb18030(QStringLiteral("只有值")));
        // The same case for the hole number, which fills its 40 bytes.
        QByteArray hole(40, '7');
        std::memcpy(header->lynxHeader.bore_number, hole.constData(), 40);
        op.setShareData(header);
        QStringList names, values;
        op.reportParameters(names, values);
        // Parameters 2 and 6 come out in slot order. Slots with neither name nor value are left
        // out, so each list has two entries and the two lists stay in step.
        QCOMPARE(names, (QStringList{QString(128, 'A'), QString()}));
        QCOMPARE(values, (QStringList{"v", QStringLiteral("只有值")}));
        QCOMPARE(op.holeNumberText(), QString(40, '7'));
    }

    void wholeReport()
    {
        if (!ReportTestEnv::hasPythonDocx())
            QSKIP("python3-docx is not installed (scripts/install-deps.sh installs it)");
        const QString output = m_env.path("out/报告.docx");
        WordOperation op;
        prepare(op, output);
        QList<QSharedPointer<GrDataInfo>> samples;
        // Forty samples from 10.0 to 13.9 m, inside the report range; they are what the gamma
        // picture is drawn from.
        for (int k = 0; k < 40; ++k) {
            auto s = QSharedPointer<GrDataInfo>::create();
            s->depth = 10 + 0.1 * k, s->gr_data = 50 + k, s->temp_data = 20;
            samples << s;
        }
        op.setGrData(samples);
        // The first page ends at 65 / 2 = 32.5, sent as 33. Writing the file spreads 11 points
        // over six steps of 1.83 and cuts the fraction: 89.8 gives 89, 91.7 gives 91, and so on to
        // 99.
        const QList<int> progress = runOnWorker(op);
        // Two pages (65 / 2 each), the analysis pages, 70; then 75, five pictures of 10 / 5, the appendices; the
        // file written from 88 to 99, a step for each of the five pictures and one for the rest; 100, 1.
        QCOMPARE(progress,
                 (QList<int>{33, 65, 70, 75, 77, 79, 81, 83, 85, 86, 87, 87, 88, 89, 91, 93, 95, 97, 99, 100, 1}));
        QVERIFY(QFile::exists(output));
        // The list is still filled after the run, and the files it names are compared with the
        // document's pictures further down.
        const QStringList pictures = op.m_strListImageFile;
        QCOMPARE(pictures.size(), 5); // two pages, fracture analysis, gamma, joint density

        const QJsonObject doc = readDocx(output);
        const QJsonArray blocks = doc["blocks"].toArray();
        // One letter for each block, p for a paragraph and t for a table. This is checked first
        // because everything below picks blocks by fixed index.
        QString order;
        for (const QJsonValue &b : blocks)
            order += b.toObject()["type"].toString();
        // title, parameter table, then a break before each picture table, table 1 after a page break, tables 2
        // and 3 after line breaks.
        QCOMPARE(order, QStringLiteral("ptptptptptptpptptptptp"));
        QCOMPARE(blocks[0].toObject()["text"].toString(), QStringLiteral("检测报告"));
        const QJsonArray header = blocks[1].toObject()["rows"].toArray();
        // Only the two parameters that prepare() fills make a row.
        QCOMPARE(header.size(), 2);
        QCOMPARE(header[0].toArray()[0].toObject()["text"].toString(), QStringLiteral("钻孔编号："));
        QCOMPARE(header[1].toArray()[0].toObject()["text"].toString(), QString());
        QCOMPARE(header[1].toArray()[1].toObject()["text"].toString(), QStringLiteral("无名之值"));
        // These are the five picture tables, each a single cell with one picture. The paragraph
        // before each carries the page break.
        for (int i : {3, 5, 7, 9, 11}) {
            QVERIFY(blocks[i - 1].toObject()["pageBreak"].toBool());
            const QJsonArray cell = blocks[i].toObject()["rows"].toArray()[0].toArray();
            QCOMPARE(cell.size(), 1);
            QCOMPARE(cell[0].toObject()["pictures"].toArray().size(), 1);
        }
        QVERIFY(blocks[12].toObject()["pageBreak"].toBool());
        QCOMPARE(blocks[13].toObject()["text"].toString(), QStringLiteral("附表1 结构面成果表"));
        const QJsonObject table1 = blocks[14].toObject();
        // Compared with a tolerance because a .docx stores widths in whole twentieths of a point,
        // and 170 mm is 9637.8 of them.
        QVERIFY(qAbs(table1["widthMm"].toDouble() - 170) < 0.1);
        const QJsonArray rows = table1["rows"].toArray();
        QCOMPARE(rows.size(), 4);
        QStringList headers;
        for (const QJsonValue &c : rows[0].toArray())
            headers << c.toObject()["text"].toString();
        QCOMPARE(headers, (QStringList{"孔号", "孔深（m）", "段底高程（m）", "地质现象", "备注"}));
        // The hole number is one cell merged over the three mark rows: "restart" opens the merge
        // and holds the text, "continue" carries it down to the last row.
        QCOMPARE(rows[1].toArray()[0].toObject()["vMerge"].toString(), QStringLiteral("restart"));
        QCOMPARE(rows[1].toArray()[0].toObject()["text"].toString(), QStringLiteral("ZK1号孔"));
        QCOMPARE(rows[3].toArray()[0].toObject()["vMerge"].toString(), QStringLiteral("continue"));
        QCOMPARE(rows[1].toArray()[1].toObject()["text"].toString(), QStringLiteral("10.400 ～ 10.660"));
        // A mark with equal start and end depth still prints as a range.
        QCOMPARE(rows[2].toArray()[1].toObject()["text"].toString(), QStringLiteral("11.600 ～ 11.600"));
        QCOMPARE(rows[1].toArray()[2].toObject()["text"].toString(), QStringLiteral("1239.340"));
        // The line breaks of the mark's description do not appear in the cell's text.
        QCOMPARE(rows[1].toArray()[3].toObject()["text"].toString(), QStringLiteral("裂隙DR:135°∠42°L=3.5mm"));
        // Table 2: the fracture in SE with its aperture; table 3: in the moderate class.
        QVERIFY(blocks[15].toObject()["text"].toString().contains(QStringLiteral("附表2 裂隙优势倾向统计表")));
        QCOMPARE(blocks[15].toObject()["lineBreaks"].toInt(), 1);
        const QJsonArray table2 = blocks[16].toObject()["rows"].toArray();
        // A header row and one row for each of the four quadrants.
        QCOMPARE(table2.size(), 5);
        QCOMPARE(table2[0].toArray().size(), 9);
        QCOMPARE(table2[2].toArray()[1].toObject()["text"].toString(), QStringLiteral("SE"));
        QCOMPARE(table2[2].toArray()[2].toObject()["text"].toString(), QStringLiteral("1"));
        QCOMPARE(table2[2].toArray()[3].toObject()["text"].toString(), QStringLiteral("135.00"));
        // No width was set on the mark, so the 3.5 can only come from "L=3.5mm" in its
        // description.
        QCOMPARE(table2[2].toArray()[7].toObject()["text"].toString(), QStringLiteral("3.5"));
        // A quadrant without fractures shows this word in place of a mean.
        QCOMPARE(table2[1].toArray()[3].toObject()["text"].toString(), QStringLiteral("无"));
        QCOMPARE(table2[1].toArray()[0].toObject()["vMerge"].toString(), QStringLiteral("restart"));
        QVERIFY(blocks[17].toObject()["text"].toString().contains(QStringLiteral("附表3 裂隙优势倾角统计表")));
        const QJsonObject table3 = blocks[18].toObject();
        QVERIFY(qAbs(table3["widthMm"].toDouble() - 170) < 0.1);
        // The dip of 42 lies between 30 and 60, the second class, hence the row after the first.
        QCOMPARE(table3["rows"].toArray()[2].toArray()[2].toObject()["text"].toString(), QStringLiteral("1"));
        // Table 4: the one fracture in the sector 130 ~ 140.
        QVERIFY(blocks[19].toObject()["text"].toString().contains(QStringLiteral("附表4 玫瑰图数据统计表")));
        const QJsonArray table4 = blocks[20].toObject()["rows"].toArray();
        QCOMPARE(table4.size(), 2);
        QStringList row4;
        for (const QJsonValue &c : table4[1].toArray())
            row4 << c.toObject()["text"].toString();
        // Direction 135 falls in sector 13, printed as its two limits. With a single fracture the
        // mean is its own direction.
        QCOMPARE(row4, (QStringList{"ZK1号孔", "130 ~ 140", "1", "135.00"}));
        QCOMPARE(rows[1].toArray()[4].toObject()["text"].toString(), QString());

        // The pictures are the PNG files, in list order, each at the size it is printed.
        const QStringList media = ReportTestEnv::extractMedia(output, m_env.path("media"));
        // The counts are compared first, so the loop can index both lists safely.
        QCOMPARE(media.size(), pictures.size());
        for (int i = 0; i < pictures.size(); ++i)
            QVERIFY2(ReportTestEnv::samePicture(QImage(media.at(i)), QImage(pictures.at(i))),
                     qPrintable(media.at(i) + " / " + pictures.at(i)));

        // A real reader: one picture on each of pages 2 to 4.
        const QString soffice = QStandardPaths::findExecutable("soffice");
        // A skip here comes after all checks on the document itself, so those have already passed;
        // only the conversion is left out.
        if (soffice.isEmpty() || QStandardPaths::findExecutable("pdfimages").isEmpty())
            QSKIP("LibreOffice or poppler is not installed (scripts/install-deps.sh installs them)");
        QProcess lo;
        // A profile folder of its own keeps the conversion apart from a LibreOffice that is
        // already running and from the user's settings.
        lo.start(soffice, {"--headless", "-env:UserInstallation=file://" + m_env.path("profile"), "--convert-to", "pdf",
                           "--outdir", m_env.path("pdf"), output});
        QVERIFY(lo.waitForFinished(240000));
        const QString pdf = m_env.path("pdf/报告.pdf");
        QVERIFY(QFile::exists(pdf));
        QProcess images;
        images.start("pdfimages", {"-list", pdf});
        QVERIFY(images.waitForFinished(60000));
        QVector<int> pages;
        const QList<QByteArray> lines = images.readAllStandardOutput().split('\n');
        // pdfimages -list starts with a line of column names and a line of dashes, so the rows
        // begin at index 2. The first column is the page and the third the type; testing for
        // "image" leaves out mask entries, and the size test drops the empty last line.
        for (int i = 2; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            if (f.size() > 4 && f[2] == "image")
                pages << f[0].toInt();
        }
        // Page 1 holds the title and the parameter table, so the five pictures fall on pages 2 to
        // 6, one on each.
        QCOMPARE(pages, (QVector<int>{2, 3, 4, 5, 6}));
    }

    // A failed image export already sent 0: no document and nothing after it.
    void failedExportMakesNoDocument()
    {
        // Set before the operation runs and undone by init() for the next test.
        SystemConfig::setRecStartDepth(15.0);
        SystemConfig::setRecStopDepth(19.0); // the file ends at 16 m
        const QString output = m_env.path("out/failed.docx");
        WordOperation op;
        prepare(op, output);
        const QList<int> progress = runOnWorker(op);
        QCOMPARE(progress.last(), 0);
        // runOnWorker() keeps listening for a moment after the 0, so a second 0 or any later value
        // would be in the list.
        QCOMPARE(progress.count(0), 1);
        QVERIFY(!QFile::exists(output));
    }

    // A report that cannot be written ends with 0; the earlier file of that name stays.
    void unwritableReport()
    {
        SystemConfig::setRecStopDepth(12.0);
        QDir().mkpath(m_env.path("out"));
        const QString output = m_env.path("out/kept.docx");
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier report");
        old.close();
        // The hook is asked with the number of bytes written and refuses from 1000 on, so the
        // failure comes in the middle of the file and not when it is opened.
        DocxWriter::setWriteHook([](qint64 written) { return written < 1000; });
        WordOperation op;
        prepare(op, output);
        const QList<int> progress = runOnWorker(op);
        // The hook is static and would break the reports of later tests, so it is removed before
        // the first check that could leave this function.
        DocxWriter::setWriteHook(nullptr);
        QCOMPARE(progress.last(), 0);
        // 100 stands for a finished file, so it must not be sent when the writing failed.
        QVERIFY(!progress.contains(100));
        QFile check(output);
        QVERIFY(check.open(QIODevice::ReadOnly));
        // Reading the whole old content back shows that the target was neither truncated nor
        // partly overwritten by the broken attempt.
        QCOMPARE(check.readAll(), QByteArray("earlier report"));
    }

    void noHeaderWithoutTitleAndParameters()
    {
        if (!ReportTestEnv::hasPythonDocx())
            QSKIP("python3-docx is not installed");
        SystemConfig::setRecTitleText(QString());
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setBlRecRockGapInfo(false);
        const QString output = m_env.path("out/bare.docx");
        WordOperation op;
        prepare(op, output);
        // Done after prepare(), which fills parameters 0 and 3. A zero in the first byte is enough
        // to make a field empty.
        for (int i = 0; i < FileHeaderExt::kParamCount; ++i) {
            op.getShareData()->headerExt.customParamName[i][0] = 0;
            op.getShareData()->headerExt.customParamValue[i][0] = 0;
        }
        // Two pictures share the 10 points after 75, which gives 80 and 85. The file then takes 14
        // points in three steps of 4.67, cut to 89, 94 and 99.
        const QList<int> progress = runOnWorker(op);
        // The page and the joint-density image; no appendix, so the file is written from 85 to 99.
        QCOMPARE(progress, (QList<int>{65, 70, 75, 80, 85, 89, 94, 99, 100, 1}));
        const QJsonArray blocks = readDocx(output)["blocks"].toArray();
        QCOMPARE(blocks[0].toObject()["type"].toString(), QStringLiteral("t")); // the picture table at the start
        QCOMPARE(blocks.size(), 4);
    }

    // Builds table 1 directly on the calling thread, first with no marks and then with one,
    // because wholeReport() only covers several marks with a merge.
    void appendixTableEdges()
    {
        SystemConfig::setRecStopDepth(12.0);
        WordOperation op;
        prepare(op, m_env.path("out/t.docx"));
        // As in a real run, the document and the page setup come before the first table.
        QVERIFY(op.createNewWord(false));
        op.setupWordPage();
        // No marks: a one-row table with the five headers, no merge; the counter grows.
        op.setRockDescList({});
        QVERIFY(op.buildGapResultTable());
        // The index names the next table, so it is 2 once the first is in the document.
        QCOMPARE(op.m_nTableIndex, 2);
        // body is counted from 0 and holds the title paragraph at 0 and the table at 1, while
        // cellText() counts tables, rows and columns from 1.
        QCOMPARE(op.document().body[1].table.rows.size(), 1);
        QCOMPARE(op.cellText(1, 1, 5), QStringLiteral("备注"));
        // One mark: two rows, nothing merged, the hole number in (2, 1). The mark lies in the report's range of 10 to
        // 12 m: one beyond it is in none of the report's tables.
        op.setRockDescList({mark(11.5, 11.5, 100, "层面", 5), mark(25, 25, 100, "孔底以下", 5)});
        QVERIFY(op.buildGapResultTable());
        QCOMPARE(op.getTableCount(), 2);
        const DocxTable &t = op.document().body[4].table; // title 1, table 1, break, title 2, table 2
        // The header and the mark at 11.5 m; the mark at 25 m adds no row.
        QCOMPARE(t.rows.size(), 2);
        // A merge needs at least two mark rows, so a single one must not even open it with a
        // restart.
        QCOMPARE(t.rows[1].cells[0].vMerge, DocxCell::None);
        QCOMPARE(op.cellText(2, 2, 1), QStringLiteral("ZK1号孔"));
        QCOMPARE(op.cellText(2, 2, 2), QStringLiteral("11.500 ～ 11.500"));
        op.close(false);
    }
};

// The test class lives in this .cpp, so its moc output is included below it.
QTEST_MAIN(TestWordReport)
#include "tst_wordreport.moc"
