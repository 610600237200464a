// Page image export on a worker thread: file names, order, sizes and pixel format of the PNG files, the progress
// values, the remainder page, gamma and cylinder pages, empty and reversed ranges, and the settings afterwards.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 3000;     // 10 .. 16 m

// Width, height, bit depth and colour type from a PNG's header chunk.
struct PngHeader {
    int width = 0, height = 0, depth = 0, colourType = -1;
};

PngHeader pngHeader(const QString &path)
{
    QFile f(path);
    PngHeader h;
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QByteArray b = f.read(26);
    if (b.size() < 26)
        return h;
    auto be32 = [&](int at) {
        return (uchar(b[at]) << 24) | (uchar(b[at + 1]) << 16) | (uchar(b[at + 2]) << 8) | uchar(b[at + 3]);
    };
    h.width = be32(16);
    h.height = be32(20);
    h.depth = uchar(b[24]);
    h.colourType = uchar(b[25]);
    return h;
}

} // namespace

class TestWordOperationExport : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    void prepare(WordOperation &op, int diameter = 76, bool gamma = true)
    {
        auto header = ReportTestEnv::header(diameter);
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.nGrScaleStep = 1;
        header->headerExt.nTempScaleStep = 1;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/ZK1.docx"), false);
        if (gamma) {
            QList<QSharedPointer<GrDataInfo>> samples;
            for (int k = 0; k < 50; ++k) {
                auto s = QSharedPointer<GrDataInfo>::create();
                s->depth = 10 + k * 0.1;
                s->gr_data = 40 + k;
                s->temp_data = 20;
                samples << s;
            }
            op.setGrData(samples);
        }
    }

    // Runs the slot on a worker thread as the front end posts it; the progress values in order.
    QList<int> runOnWorker(WordOperation &op, const char *slot)
    {
        QThread thread;
        op.moveToThread(&thread);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        thread.start();
        QMetaObject::invokeMethod(&op, slot, Qt::QueuedConnection);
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
        QMetaObject::invokeMethod(
            &op, [&op]() { op.moveToThread(QCoreApplication::instance()->thread()); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        return values;
    }

    QStringList pngFiles() const
    {
        QDir dir(m_env.path("out/PNG"));
        return dir.entryList({"*.png"}, QDir::Files, QDir::Name);
    }

private slots:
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
    void init()
    {
        QVERIFY(m_env.reset());
        QDir(m_env.path("out/PNG")).removeRecursively();
    }

    void fileNames()
    {
        QCOMPARE(WordOperation::pageImageFileName(12.5, "/d", "ZK1", 2), QStringLiteral("/d/ZK1_2_12_50.png"));
        QCOMPARE(WordOperation::pageImageFileName(-3, "/d", "ZK1", 1), QStringLiteral("/d/ZK1_1_-3_00.png"));
        QCOMPARE(WordOperation::rockDescImageFileName("/d", "ZK1", 4), QStringLiteral("/d/ZK1_4_rock_desc.png"));
        QCOMPARE(WordOperation::grTempImageFileName("/d", "ZK1", 3), QStringLiteral("/d/ZK1_3_gr_temp_desc.png"));
        QCOMPARE(WordOperation::fisherImageFileName("/d", "ZK1", 5), QStringLiteral("/d/ZK1_5_fisher.png"));
    }

    // Values sent before the end of a run are at least 2: 0 and 1 are the front end's failure and success.
    void pageProgress_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("ceiling");
        QTest::newRow("30 pages of a Word report with cylinders") << 30 << 45;
        QTest::newRow("91 pages") << 91 << 45;
        QTest::newRow("200 pages") << 200 << 65;
        QTest::newRow("3 pages") << 3 << 90;
    }

    void pageProgress()
    {
        QFETCH(int, pages);
        QFETCH(int, ceiling);
        const double step = double(ceiling) / pages;
        int previous = 0;
        for (int k = 1; k <= pages; ++k) {
            const int v = WordOperation::pageProgress(k, step, ceiling);
            QVERIFY2(v >= 2 && v <= ceiling, qPrintable(QString::number(k)));
            QVERIFY(v >= previous);
            previous = v;
        }
        QCOMPARE(previous, ceiling);
    }

    void wholeRunOnAWorkerThread()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(16.0);
        SystemConfig::setBlRecCylinder3D(true);
        SystemConfig::setBlRecRockGapInfo(true);
        SystemConfig::setBlRecFisher(true);
        WordOperation op;
        prepare(op);
        const QList<int> progress = runOnWorker(op, "createImageDoWorker");
        // Three pages (70 / 3 each), the cylinder pages between 70 and 90, then 100 and 1.
        QCOMPARE(progress, (QList<int>{23, 47, 70, 77, 83, 90, 90, 100, 1}));
        const QString dir = m_env.path("out/PNG");
        // The pages, the fracture-analysis and gamma pages numbered on, the cylinder views by section, and the
        // joint-density page last with the next number.
        const QStringList expected{
            dir + "/ZK1_1_10_00.png",     dir + "/ZK1_2_12_00.png",        dir + "/ZK1_3_14_00.png",
            dir + "/ZK1_4_rock_desc.png", dir + "/ZK1_5_gr_temp_desc.png", dir + "/ZK1_1_10_00_3D.png",
            dir + "/ZK1_2_12_00_3D.png",  dir + "/ZK1_3_14_00_3D.png",     dir + "/ZK1_6_fisher.png"};
        QCOMPARE(op.m_strListImageFile, expected);
        for (const QString &name : expected) {
            const PngHeader h = pngHeader(name);
            QCOMPARE(h.width, 2480);
            QCOMPARE(h.height, 3508);
            QCOMPARE(h.depth, 8);
            QCOMPARE(h.colourType, 2); // RGB, 8 bits a channel
        }
        // The page holds the title band and the cell.
        const QImage first(expected.first());
        QVERIFY(first.pixelColor(1240, 30) != QColor(Qt::white) || first.pixelColor(24, 200) != QColor(Qt::white));
        QCOMPARE(SystemConfig::getRecImageRows(), 1);
        QCOMPARE(SystemConfig::getRecImageCols(), 1);
    }

    // A cancel while pages are still being encoded and written on the workers (after the first page image, among
    // the cylinder pages, at the end of the pages, after the last one): the export ends with 0 and its reason, the
    // earlier set stays byte for byte, nothing is left beside it, and the next export writes the whole set.
    void cancelWhileEncodingKeepsTheEarlierSet_data()
    {
        QTest::addColumn<int>("atValue"); // the progress value after which the cancel comes
        QTest::newRow("after the first page") << 23;
        QTest::newRow("after the image pages") << 70;
        QTest::newRow("among the cylinder pages") << 77;
        // The last page is drawn and handed to a worker; the cancel comes before the new set replaces the earlier.
        QTest::newRow("after the last page") << 90;
    }

    void cancelWhileEncodingKeepsTheEarlierSet()
    {
        QFETCH(int, atValue);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(16.0);
        SystemConfig::setBlRecCylinder3D(true);
        SystemConfig::setBlRecRockGapInfo(true);
        SystemConfig::setBlRecFisher(false);
        const QString dir = m_env.path("out/PNG");
        QVERIFY(QDir().mkpath(dir));
        const QByteArray earlier("the earlier picture");
        for (const QString &name : {"ZK1_1_9_00.png", "ZK1_2_rock_desc.png"})
            QVERIFY(ProbeFileWriter::writeBytes(dir + "/" + name, earlier));

        WordOperation op;
        prepare(op);
        QList<int> values;
        const QMetaObject::Connection cancelling = connect(
            &op, &WordOperation::progressPrompt, &op,
            [&](int v) {
                values << v;
                if (v == atValue)
                    op.requestCancel();
            },
            Qt::DirectConnection);
        QVERIFY(!op.exportToImage(false));
        QVERIFY(values.contains(atValue));
        QCOMPARE(values.last(), 0);
        QVERIFY(!op.lastError().isEmpty());
        QCOMPARE(pngFiles(), (QStringList{"ZK1_1_9_00.png", "ZK1_2_rock_desc.png"}));
        for (const QString &name : pngFiles())
            QCOMPARE(ProbeFileWriter::readBytes(dir + "/" + name), earlier);
        QCOMPARE(QDir(m_env.path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"PNG"});

        disconnect(cancelling);
        op.clearCancelRequest();
        QVERIFY(op.exportToImage(false));
        QCOMPARE(pngFiles().size(), 8); // three pages, the two analysis pages and three cylinder pages
        for (const QString &name : pngFiles())
            QVERIFY2(!QImage(dir + "/" + name).isNull(), qPrintable(name));
    }

    // Seven sections, 2 rows × 3 columns: one full page, a remainder page of one cell, then the analysis pages.
    void remainderPage()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(15.6);
        SystemConfig::setRecSectionLen(0.8);
        SystemConfig::setRecImageRows(2);
        SystemConfig::setRecImageCols(3);
        SystemConfig::setBlRecCylinder3D(false);
        WordOperation op;
        prepare(op, 40); // three columns of 0.8 m fit a 40 mm hole
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        QVERIFY(op.exportToImage(false));
        QList<int> progress;
        for (const auto &a : spy)
            progress << a.first().toInt();
        QCOMPARE(progress, (QList<int>{45, 90, 100, 1})); // 90 / 2 to the nearest integer, then P
        const QString dir = m_env.path("out/PNG");
        QCOMPARE(op.m_strListImageFile,
                 (QStringList{dir + "/ZK1_1_10_00.png", dir + "/ZK1_2_14_80.png", dir + "/ZK1_3_rock_desc.png",
                              dir + "/ZK1_4_gr_temp_desc.png", dir + "/ZK1_5_fisher.png"}));
        // The user's grid comes back.
        QCOMPARE(SystemConfig::getRecImageRows(), 2);
        QCOMPARE(SystemConfig::getRecImageCols(), 3);
    }

    void onlyARemainderPage()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setRecImageCols(2);
        SystemConfig::setBlRecCylinder3D(false);
        WordOperation op;
        prepare(op, 76, false);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        QVERIFY(op.exportToImage(true));
        QList<int> progress;
        for (const auto &a : spy)
            progress << a.first().toInt();
        QCOMPARE(progress, (QList<int>{65, 70}));  // the Word report goes on from 70 itself
        QCOMPARE(op.m_strListImageFile.size(), 3); // the page, the fracture analysis and the joint density
        QCOMPARE(SystemConfig::getRecImageCols(), 2);
    }

    void emptyAndReversedRanges_data()
    {
        QTest::addColumn<double>("stop");
        QTest::newRow("stop equals start") << 12.0;
        QTest::newRow("stop above start") << 11.0;
    }

    void emptyAndReversedRanges()
    {
        QFETCH(double, stop);
        SystemConfig::setRecStartDepth(12.0);
        SystemConfig::setRecStopDepth(stop);
        WordOperation op;
        prepare(op);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        QVERIFY(op.exportToImage(false));
        // No page image; the analysis images are still written, numbered from 1.
        QCOMPARE(op.m_strListImageFile,
                 (QStringList{m_env.path("out/PNG/ZK1_1_rock_desc.png"), m_env.path("out/PNG/ZK1_2_gr_temp_desc.png"),
                              m_env.path("out/PNG/ZK1_3_fisher.png")}));
        QCOMPARE(spy.last().first().toInt(), 1);
    }

    void modeOneCrop()
    {
        SystemConfig::setRecImageOutputMode(1);
        // The depth column is as wide as "-1234.5" in the text font, or as the labels of the range in theirs: with a
        // large text font it is wider than the labels "10.0m" .. "12.00m", and the crop takes the blank part off.
        SystemConfig::setRecTextFontSize(18);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setBlRecCylinder3D(false);
        WordOperation op;
        prepare(op, 76, false);
        QVERIFY(op.exportToImage(false));
        QCOMPARE(op.m_strListImageFile.size(), 3);
        const PngHeader h = pngHeader(op.m_strListImageFile.first());
        // Sized for one section at its true aspect, the header band kept (top edge 0), the depth column cropped.
        const int fullW = qRound(3508 * float(76 * 3.14159265358979323846) / float(1000 * 2.0)) + op.m_depthCoorW;
        QCOMPARE(h.height, 3508 + op.m_rockPositionH);
        QVERIFY(h.width < fullW && h.width > fullW - op.m_depthCoorW);
    }

    void noLayoutSendsZero()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        WordOperation op;
        prepare(op, 0);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        QVERIFY(!op.exportToImage(false));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toInt(), 0);
    }

    void failingCellStops()
    {
        SystemConfig::setRecStartDepth(14.0);
        SystemConfig::setRecStopDepth(20.0); // the file ends at 16 m
        SystemConfig::setRecImageCols(2);
        WordOperation op;
        prepare(op);
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        QVERIFY(!op.exportToImage(false));
        QCOMPARE(spy.last().first().toInt(), 0);
        QCOMPARE(SystemConfig::getRecImageCols(), 2);
        // The user learns which section and why, not only that the export failed.
        QCOMPARE(op.lastError(), QStringLiteral("无法生成 16.00 ~ 18.00 m 段的图像：该段内没有图像数据"));
    }

    // The last section ends at the range's end, as on the printed page: a range that ends 0.65 m into a 2 m
    // section shows the wall down to 0.65 m of the section's height and nothing below it.
    void lastSectionEndsAtTheStop_data()
    {
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("wallEnds"); // fraction of the image's height
        QTest::newRow("0.65 m into a 2 m section") << 10.65 << 0.325;
        QTest::newRow("a whole section") << 12.0 << 1.0;
        QTest::newRow("1.3 m into the second section") << 13.3 << 0.65;
    }
    void lastSectionEndsAtTheStop()
    {
        QFETCH(double, stop);
        QFETCH(double, wallEnds);
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(stop);
        SystemConfig::setRecSectionLen(2.0);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setBlRecRockGapInfo(false);
        SystemConfig::setBlRecFisher(false);
        WordOperation op;
        prepare(op, 76, false);
        QVERIFY(op.exportToImage(false));
        QVERIFY(!op.m_strListImageFile.isEmpty());
        const QImage page(op.m_strListImageFile.last());
        QVERIFY(!page.isNull());
        const QRect img = op.getImageRect(0, 0).translated(op.getCellRect(0, 0).topLeft());
        // The wall's grey down to its end, white below it.
        auto wallAt = [&](double f) {
            const int y = img.top() + int(f * img.height());
            int grey = 0;
            for (int x = img.left() + 10; x < img.right() - 10; x += 7)
                grey += ReportTestEnv::isMidGrey(page.pixel(x, y)) || qGray(page.pixel(x, y)) < 200 ? 1 : 0;
            return grey > (img.width() - 20) / 7 / 2;
        };
        QVERIFY(wallAt(0.02));
        QVERIFY2(wallAt(wallEnds - 0.02), qPrintable(QString::number(wallEnds)));
        if (wallEnds < 0.97) {
            QVERIFY2(!wallAt(wallEnds + 0.02), qPrintable(QString::number(wallEnds)));
            QVERIFY(!wallAt(0.98));
        }
    }

    // The gap image alone: index 0, not listed, the earlier list emptied.
    void gapImage()
    {
        WordOperation op;
        prepare(op);
        op.m_strListImageFile << "kept";
        QSignalSpy spy(&op, &WordOperation::progressPrompt);
        QVERIFY(op.createGapImage());
        QList<int> progress;
        for (const auto &a : spy)
            progress << a.first().toInt();
        QCOMPARE(progress, (QList<int>{20, 100, 1}));
        QVERIFY(op.m_strListImageFile.isEmpty());
        const PngHeader h = pngHeader(m_env.path("out/PNG/ZK1_0_rock_desc.png"));
        QCOMPARE(h.width, 2480);
        QCOMPARE(h.height, 3508);
    }
};

QTEST_MAIN(TestWordOperationExport)
#include "tst_wordoperationexport.moc"
