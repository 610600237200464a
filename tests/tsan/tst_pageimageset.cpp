// The page-image set of an export (the page images, and the Word report's pictures made with them), its jobs built
// with ThreadSanitizer: pages handed to the workers and back, the first failure and the report's pictures gathered
// under the set's lock, and a cancel from another thread while the jobs run, which drops the set with its jobs still
// writing. Any unguarded access is reported as a data race and fails the run.
#include <QDir>
#include <QGuiApplication>
#include <QtTest>

#include <atomic>
#include <thread>

#include "datafiles/miscutils.h"
#include "report/reporttestenv.h"
#include "report/wordoperation.h"

namespace
{

constexpr int kWidth = 646;     // 640 pixels
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 1500;     // 10 .. 13 m

QStringList pngFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

} // namespace

class TestPageImageSet : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;

    void prepare(WordOperation &op, const QString &output)
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(11.5);
        SystemConfig::setRecImageRows(1);
        SystemConfig::setRecImageCols(1);
        SystemConfig::setRecSectionLen(0.5);
        SystemConfig::setBlRecCylinder3D(true);
        SystemConfig::setBlRecRockGapInfo(true);
        SystemConfig::setBlRecFisher(false);
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_env.path("ZK1.qsi"), output, false);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.reset());
        MiscUtils::initRockTypeList();
        m_db = new DataBaseOperation;
        QVERIFY(ReportTestEnv::writeSurvey(m_env.path("ZK1.qsi"), *m_db, m_env.path("p.db"), kWidth, kRows,
                                           kEncoderStep, 1000));
    }
    void cleanupTestCase() { delete m_db; }

    // The whole set, for the page images and for the Word report (whose pictures the jobs also make).
    void wholeSet_data()
    {
        QTest::addColumn<bool>("forWord");
        QTest::newRow("page images") << false;
        QTest::newRow("Word report") << true;
    }
    void wholeSet()
    {
        QFETCH(bool, forWord);
        const QString output = m_env.path(forWord ? "word/ZK1.png" : "images/ZK1.png");
        WordOperation op;
        prepare(op, output);
        QVERIFY2(op.exportToImage(forWord), qPrintable(op.lastError()));
        QVERIFY(pngFiles(QFileInfo(output).absolutePath() + QStringLiteral("/PNG")).size() >= 6);
    }

    // A cancel from another thread once the first pages are with the workers: the export ends at its next check
    // and drops the set while jobs may still be writing, or it has ended first and the new set is whole.
    void cancelFromAnotherThreadWhileJobsRun_data()
    {
        QTest::addColumn<bool>("forWord");
        QTest::addColumn<int>("afterValues");
        QTest::newRow("page images, first page") << false << 1;
        QTest::newRow("page images, later") << false << 4;
        QTest::newRow("Word report, first page") << true << 1;
        QTest::newRow("Word report, later") << true << 4;
    }
    void cancelFromAnotherThreadWhileJobsRun()
    {
        QFETCH(bool, forWord);
        QFETCH(int, afterValues);
        const QString output = m_env.path(QStringLiteral("cancel%1%2/ZK1.png").arg(forWord).arg(afterValues));
        const QString folder = QFileInfo(output).absolutePath() + QStringLiteral("/PNG");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(ProbeFileWriter::writeBytes(folder + QStringLiteral("/ZK1_1_9_00.png"), "the earlier picture"));

        WordOperation op;
        prepare(op, output);
        std::atomic<int> values{0};
        connect(
            &op, &WordOperation::progressPrompt, &op, [&values](int) { values.fetch_add(1); }, Qt::DirectConnection);
        std::atomic<bool> exporting{true};
        std::thread canceller([&] {
            while (values.load() < afterValues && exporting.load())
                std::this_thread::yield();
            op.requestCancel();
        });
        const bool exported = op.exportToImage(forWord);
        exporting.store(false);
        canceller.join();
        const QStringList found = pngFiles(folder);
        if (exported)
            QVERIFY2(found.size() >= 6 && !found.contains(QStringLiteral("ZK1_1_9_00.png")),
                     qPrintable(found.join(',')));
        else
            QCOMPARE(found, QStringList{QStringLiteral("ZK1_1_9_00.png")});
        QCOMPARE(
            QDir(QFileInfo(output).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("PNG")});
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPageImageSet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pageimageset.moc"
