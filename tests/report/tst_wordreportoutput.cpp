// The Word report's output: a cancel at any stage leaves the earlier document and the earlier (or the whole new)
// page images, and the document holds each picture once at the size it is printed.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "datafiles/miscutils.h"
#include "report/docxwriter.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/testwait.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 1500;     // 10 .. 13 m
const QByteArray kEarlier("the earlier report");

QSharedPointer<RockDescInfo> fracture()
{
    auto m = QSharedPointer<RockDescInfo>::create();
    m->desc_type = 2;
    m->start_depth = 10.4;
    m->stop_depth = 10.66;
    m->start_pixel = 200;
    m->stop_pixel = 330;
    m->coord_pos = QStringLiteral("(100, 200); (740, 330); ");
    m->rock_desc = QStringLiteral("裂隙");
    m->h_angle = 135;
    m->p_angle = 42;
    return m;
}

} // namespace

class TestWordReportOutput : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    void prepare(WordOperation &op, const QString &output)
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setRecSectionLen(1.0);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setBlRecCylinder3D(false);
        SystemConfig::setBlRecFisher(false);
        SystemConfig::setBlRecRockGapInfo(true);
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, output, true);
        op.setRockDescList({fracture()});
    }

    // Runs the Word report on a worker thread; before(value) runs on that thread with each progress value.
    QList<int> runOnWorker(WordOperation &op, const std::function<void(int)> &before = nullptr)
    {
        QThread thread;
        op.moveToThread(&thread);
        QList<int> values;
        QMutex lock;
        QObject::connect(
            &op, &WordOperation::progressPrompt, &op,
            [&](int v) {
                if (before)
                    before(v);
                QMutexLocker locker(&lock);
                values << v;
            },
            Qt::DirectConnection);
        thread.start();
        QMetaObject::invokeMethod(&op, "createNewWordDoWorker", Qt::QueuedConnection);
        const bool ended = TestWait::until(
            [&]() {
                QMutexLocker locker(&lock);
                return !values.isEmpty() && (values.last() == 0 || values.last() == 1);
            },
            240000);
        QMetaObject::invokeMethod(
            &op, [&op]() { op.moveToThread(QCoreApplication::instance()->thread()); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        if (!ended)
            values << -1;
        return values;
    }

    static QStringList ownImages(const QString &folder)
    {
        return QDir(folder).entryList({"ZK1_*.png"}, QDir::Files, QDir::Name);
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
    void init() { QVERIFY(m_env.reset()); }

    // A cancel while the pages are drawn, after the images are in place, while the pictures are placed or
    // while the package is written: the run ends with 0 and a reason, the earlier document is untouched, the
    // image folder holds the earlier set or the whole new one, and nothing is left beside them.
    void cancelKeepsTheEarlierReport_data()
    {
        QTest::addColumn<int>("atValue"); // the progress value after which the cancel comes; -1: while saving
        QTest::addColumn<bool>("newImages");
        QTest::newRow("after the first page") << 33 << false;
        QTest::newRow("after the images") << 70 << true;
        QTest::newRow("after the header") << 75 << true;
        QTest::newRow("while placing the pictures") << 78 << true;
        QTest::newRow("while writing the package") << -1 << true;
        QTest::newRow("after a picture went into the package") << 90 << true;
    }

    void cancelKeepsTheEarlierReport()
    {
        QFETCH(int, atValue);
        QFETCH(bool, newImages);
        const QString dir = m_env.path(QStringLiteral("cancel%1").arg(atValue));
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir + "/PNG"));
        const QString output = dir + "/ZK1.docx";
        QVERIFY(ProbeFileWriter::writeBytes(output, kEarlier));
        const QStringList earlier{"ZK1_1_9_00.png", "ZK1_2_rock_desc.png"};
        for (const QString &name : earlier)
            QVERIFY(ProbeFileWriter::writeBytes(dir + "/PNG/" + name, "earlier picture"));

        WordOperation op;
        prepare(op, output);
        if (atValue < 0)
            DocxWriter::setWriteHook([&op](qint64 written) {
                if (written > 0)
                    op.requestCancel();
                return true;
            });
        const QList<int> values = runOnWorker(op, [&op, atValue](int v) {
            if (atValue >= 0 && v == atValue)
                op.requestCancel();
        });
        DocxWriter::setWriteHook(nullptr);
        QVERIFY2(!values.isEmpty() && values.last() == 0, qPrintable(QStringLiteral("%1").arg(values.last())));
        QVERIFY(atValue < 0 || values.contains(atValue));
        QVERIFY(!op.lastError().isEmpty());
        QVERIFY(!op.isCancelRequested()); // the next task starts afresh

        QCOMPARE(ProbeFileWriter::readBytes(output), kEarlier);
        const QStringList images = ownImages(dir + "/PNG");
        if (newImages) {
            QCOMPARE(images, (QStringList{"ZK1_1_10_00.png", "ZK1_2_11_00.png", "ZK1_3_rock_desc.png"}));
            for (const QString &name : images)
                QVERIFY2(!QImage(dir + "/PNG/" + name).isNull(), qPrintable(name));
        } else {
            QCOMPARE(images, earlier);
        }
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"PNG", "ZK1.docx"}));

        // The same worker makes the whole report next time (the front end hands the names over before each).
        op.setExportFileName(m_qsi, output, true);
        const QList<int> again = runOnWorker(op);
        QCOMPARE(again.last(), 1);
        QCOMPARE(ProbeFileWriter::readBytes(output).left(2), QByteArray("PK"));
    }

    // The progress moves while the file is written: between the first and the last write of the package the
    // worker sends a value after each picture, every one above the images' 70 and below 100, rising.
    void progressWhileTheFileIsWritten()
    {
        const QString output = m_env.path("progress/ZK1.docx");
        QVERIFY(QDir().mkpath(m_env.path("progress")));
        WordOperation op;
        prepare(op, output);
        // The writer and the progress both run on the worker thread: the hook sees how many values were sent.
        QList<int> values;
        QMutex lock;
        int atFirstWrite = -1, atLastWrite = -1;
        DocxWriter::setWriteHook([&](qint64) {
            QMutexLocker locker(&lock);
            if (atFirstWrite < 0)
                atFirstWrite = values.size();
            atLastWrite = values.size();
            return true;
        });
        const QList<int> all = runOnWorker(op, [&](int v) {
            QMutexLocker locker(&lock);
            values << v;
        });
        DocxWriter::setWriteHook(nullptr);
        QCOMPARE(all.last(), 1);
        QVERIFY(atFirstWrite >= 0);
        const QList<int> whileWriting = values.mid(atFirstWrite, atLastWrite - atFirstWrite);
        QStringList listed;
        for (int i = 0; i < values.size(); ++i)
            listed << (i == atFirstWrite ? QStringLiteral("[writing] ") : QString()) + QString::number(values.at(i));
        const QString seen = listed.join(QStringLiteral(", "));
        QVERIFY2(whileWriting.size() >= op.imageFileList().size(), qPrintable(seen));
        int previous = 70;
        for (int v : whileWriting) {
            QVERIFY2(v > previous && v < 100, qPrintable(QStringLiteral("%1 after %2").arg(v).arg(previous)));
            previous = v;
        }
        QCOMPARE(all.mid(all.size() - 2), (QList<int>{100, 1}));
    }

    // Each picture goes in once, at 300 dpi of the size it is shown at, as JPEG or PNG, whichever is the
    // smaller (or as the page image itself where that is smaller still); each still shows its page image.
    void picturesAtTheirPrintedSize()
    {
        if (!ReportTestEnv::hasPythonDocx())
            QSKIP("python3-docx is not installed (scripts/install-deps.sh installs it)");
        const QString output = m_env.path("size/ZK1.docx");
        QVERIFY(QDir().mkpath(m_env.path("size")));
        WordOperation op;
        prepare(op, output);
        QCOMPARE(runOnWorker(op).last(), 1);
        const QStringList pages = op.imageFileList();
        QCOMPARE(pages.size(), 3);

        QProcess reader;
        reader.start(ReportTestEnv::python(), {"-c", ReportTestEnv::docxReader(), output});
        QVERIFY(reader.waitForFinished(60000));
        const QJsonObject doc = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QVector<QSizeF> shown; // mm, in body order
        for (const QJsonValue &block : doc["blocks"].toArray())
            for (const QJsonValue &row : block.toObject()["rows"].toArray())
                for (const QJsonValue &cell : row.toArray())
                    for (const QJsonValue &p : cell.toObject()["pictures"].toArray())
                        shown << QSizeF(p.toArray().at(0).toDouble(), p.toArray().at(1).toDouble());
        QCOMPARE(shown.size(), pages.size());

        const QStringList media = ReportTestEnv::extractMedia(output, m_env.path("size/media"));
        QCOMPARE(media.size(), pages.size());
        int resized = 0;
        for (int i = 0; i < media.size(); ++i) {
            const QImage picture(media.at(i));
            const QImage page(pages.at(i));
            QVERIFY2(ReportTestEnv::samePicture(picture, page), qPrintable(media.at(i)));
            // Never more bytes than the page image, and, unless it is that very file, 300 dpi of the shown size.
            QVERIFY(QFileInfo(media.at(i)).size() <= QFileInfo(pages.at(i)).size());
            if (ProbeFileWriter::readBytes(media.at(i)) == ProbeFileWriter::readBytes(pages.at(i)))
                continue;
            const QSize printed(qRound(shown.at(i).width() / 25.4 * 300), qRound(shown.at(i).height() / 25.4 * 300));
            QVERIFY2(qAbs(picture.width() - printed.width()) <= 2 && qAbs(picture.height() - printed.height()) <= 2,
                     qPrintable(QStringLiteral("%1: %2 × %3 for %4 × %5")
                                    .arg(media.at(i))
                                    .arg(picture.width())
                                    .arg(picture.height())
                                    .arg(printed.width())
                                    .arg(printed.height())));
            const QByteArray format = QImageReader(media.at(i)).format();
            QVERIFY2(format == "jpeg" || format == "png", format.constData());
            ++resized;
        }
        QVERIFY(resized > 0);
    }

    // The pictures made on the workers while the pages were drawn are, byte for byte and in the same order, the
    // ones the document makes when it reads the page images back: every kind of page (image, cylinder, fracture
    // analysis, joint density), each at the size it is shown.
    void picturesMadeWithThePagesAreThoseReadBack()
    {
        const QString output = m_env.path("ready/ZK1.docx");
        QVERIFY(QDir().mkpath(m_env.path("ready")));
        WordOperation op;
        prepare(op, output);
        SystemConfig::setBlRecCylinder3D(true);
        SystemConfig::setBlRecFisher(true);
        QCOMPARE(runOnWorker(op).last(), 1);
        const QStringList pages = op.imageFileList();
        QCOMPARE(pages.size(), 6); // two image pages, the analysis page, two cylinder pages, the joint density
        const QStringList media = ReportTestEnv::extractMedia(output, m_env.path("ready/media"));
        QCOMPARE(media.size(), pages.size());
        // The width every picture of the report is fitted to: the text width between the report's margins.
        WordOperation widths;
        const double width = widths.pictureTableWidth(20, 20);
        int made = 0;
        for (int i = 0; i < pages.size(); ++i) {
            const QImage page(pages.at(i));
            QVERIFY2(!page.isNull(), qPrintable(pages.at(i)));
            const QSizeF shown = WordEngineNew::shownSize(page.size(), width);
            QByteArray expected;
            QString extension;
            if (DocxWriter::printedPicture(page, QFileInfo(pages.at(i)).size(), shown, &expected, &extension)) {
                ++made;
            } else {
                expected = ProbeFileWriter::readBytes(pages.at(i));
                extension = QStringLiteral("png");
            }
            QVERIFY2(media.at(i).endsWith(QStringLiteral("image%1.%2").arg(i + 1).arg(extension)),
                     qPrintable(media.at(i)));
            QVERIFY2(ProbeFileWriter::readBytes(media.at(i)) == expected, qPrintable(media.at(i)));
        }
        QVERIFY(made > 0);
    }
};

QTEST_MAIN(TestWordReportOutput)
#include "tst_wordreportoutput.moc"
