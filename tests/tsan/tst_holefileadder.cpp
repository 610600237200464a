// The add of a data file, built with ThreadSanitizer together with the project database: its worker reads the
// survey and stores it on a connection of its own while the window's thread closes the project or switches the
// current hole. Any unguarded access between the two threads is reported as a
// data race and fails the run; the project holds the survey whole or not at all.
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <thread>

#include "database/databaseoperation.h"
#include "mainwindow/holefileadder.h"
#include "support/probefilewriter.h"
#include "support/projectdbfixture.h"

namespace
{

constexpr int kWidth = 16;
constexpr int kRows = 20000;

bool writeSurvey(const QString &path, int firstEncoder = 0)
{
    LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
    header.begin_depth = 100;
    QVector<qint32> encoders(kRows);
    for (int i = 0; i < kRows; ++i)
        encoders[i] = firstEncoder + 2 * i;
    return ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(kWidth, encoders));
}

} // namespace

class TestHoleFileAdderThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_root.path())); }

    void projectChangedWhileTheWorkerStores_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("project closed") << QStringLiteral("close");
        QTest::newRow("hole switched") << QStringLiteral("switch");
    }
    void projectChangedWhileTheWorkerStores()
    {
        QFETCH(QString, change);
        ProjectDbFixture fx;
        QVERIFY(fx.isValid());
        const QString other = fx.path(QStringLiteral("K1.qsi"));
        const QString added = fx.path(QStringLiteral("K2.qsi"));
        QVERIFY(writeSurvey(other));
        QVERIFY(writeSurvey(added, 10));

        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.projectPath());
        db.openDataTable(0, true);
        db.openDataTable(1, true);
        {
            // A hole already in the project, to switch to.
            HoleFileAdder first(&db);
            QCOMPARE(first.addFiles({other}, HoleFileAdder::Prompts()), 1);
        }

        HoleFileAdder adder(&db);
        HoleFileAdder::Prompts prompts;
        // The long parts on a thread of their own, as the window runs them; this thread changes the project once
        // the worker has begun to write into it (its journal is there), without going through Qt's event queue,
        // whose hand-over the sanitizer cannot see.
        const QString journal = fx.projectPath() + QStringLiteral("-journal");
        bool changed = false;
        prompts.runLong = [&](const std::function<void()> &work) {
            std::atomic<bool> ended{false};
            std::thread worker([&] {
                work();
                ended.store(true);
            });
            while (!ended.load() && !QFileInfo::exists(journal))
                std::this_thread::yield();
            if (!ended.load() && !changed) {
                changed = true;
                if (change == QStringLiteral("close")) {
                    db.releaseTableModels();
                    db.closeDataBase();
                } else {
                    db.setCurrentHoleFile(other);
                    db.openDataTable(DataBaseOperation::TableRock, true);
                    db.openDataTable(DataBaseOperation::TablePixel, true);
                }
            }
            worker.join();
        };
        const int count = adder.addFiles({added}, prompts);
        QVERIFY2(changed, "the worker ended before it wrote");
        db.releaseTableModels();
        db.closeDataBase();

        // Whole or absent: the index row with every row of the survey, or neither.
        PlainSql sql(fx.projectPath());
        const int listed =
            sql.scalar(QStringLiteral("SELECT count(*) FROM table_primary_info WHERE file_path LIKE '%K2.qsi'"))
                .toInt();
        const bool hasPixels = sql.tableNames().contains(QStringLiteral("table_K2_pixel"));
        QCOMPARE(listed, count);
        QCOMPARE(hasPixels, count == 1);
        if (hasPixels)
            QCOMPARE(sql.scalar(QStringLiteral("SELECT count(*) FROM table_K2_pixel")).toInt(), kRows);
    }

private:
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestHoleFileAdderThreads)
#include "tst_holefileadder.moc"
