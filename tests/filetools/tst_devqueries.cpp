// The developer queries on a data file's project tables, on real SQLite files whose tables the project
// database layer made: result codes, the depth window, hostile file names and the connection's removal.
#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "support/logcapture.h"
#include "support/projectdbfixture.h"

namespace
{

// Creates the rock and pixel tables of each data file in the project file, the pixel tables holding
// one row per depth (metres).
bool makeProject(const QString &dbPath, const QStringList &dataFiles, const QVector<double> &depths = {},
                 bool withRock = true)
{
    DataBaseOperation db;
    if (!db.openDataBase(dbPath))
        return false;
    for (const QString &file : dataFiles) {
        db.setCurrentHoleFile(file);
        if ((withRock && !db.createDataTable(DataBaseOperation::TableRock)) ||
            !db.createDataTable(DataBaseOperation::TablePixel))
            return false;
        QVector<int> pixels, encoders, angles, offsets;
        for (int i = 0; i < depths.size(); ++i) {
            pixels << i;
            encoders << 4 * i;
            angles << 10 * i;
            offsets << 0;
        }
        if (!depths.isEmpty() && !db.insertPixelDataList(pixels, encoders, depths, angles, angles, angles, offsets))
            return false;
    }
    db.releaseTableModels();
    return true;
}

QList<QSharedPointer<GrDataInfo>> grList(const QVector<double> &depths)
{
    QList<QSharedPointer<GrDataInfo>> list;
    for (double d : depths) {
        auto g = QSharedPointer<GrDataInfo>::create();
        g->depth = d;
        list << g;
    }
    return list;
}

QStringList unmatched(const LogCapture &log)
{
    return log.messages().filter(QStringLiteral("此深度数据未匹配到"));
}

} // namespace

class TestDevQueries : public QObject
{
    Q_OBJECT

private slots:
    void rockTableNames_data()
    {
        QTest::addColumn<QString>("dataFile");  // the file whose tables the project holds
        QTest::addColumn<QString>("asked");     // the file named to the query
        QTest::addColumn<QString>("rockTable"); // as the project database names it

        QTest::newRow("dash") << "hole-1.qsi"
                              << "hole-1.qsi"
                              << "table_hole_1_rock";
        QTest::newRow("letter case") << "K12.qsi"
                                     << "k12.qsi"
                                     << "table_K12_rock";
        QTest::newRow("quotes and semicolon") << "a\"b'; DROP TABLE x; --.qsi"
                                              << "a\"b'; DROP TABLE x; --.qsi"
                                              << "table_a\"b'; DROP TABLE x; ___rock";
        QTest::newRow("square brackets") << "hole [1].qsi"
                                         << "hole [1].qsi"
                                         << "table_hole (1)_rock";
        QTest::newRow("spaces and dots") << "my hole.v2.qsi"
                                         << "my hole.v9.qsi"
                                         << "table_my hole_rock";
    }
    void rockTableNames()
    {
        QFETCH(QString, dataFile);
        QFETCH(QString, asked);
        QFETCH(QString, rockTable);

        ProjectDbFixture fx;
        QVERIFY(makeProject(fx.projectPath(), {fx.path(dataFile), fx.path(QStringLiteral("x.qsi"))}, {1.0}));
        QStringList before;
        {
            PlainSql sql(fx.projectPath());
            before = sql.tableNames();
            QVERIFY(before.contains(rockTable));
        }

        LogCapture log;
        QCOMPARE(MiscUtils::extractRockListFromDb(fx.path(asked), fx.projectPath()), 0);
        QVERIFY(log.contains(QStringLiteral("数据库表为 ... %1").arg(rockTable)));
        QCOMPARE(MiscUtils::extractGrd2TxtFromDb(grList({1.0}), fx.path(asked), fx.projectPath()), 0);
        QCOMPARE(unmatched(log), QStringList());

        // Nothing the names hold ran as a statement, and the connections are gone.
        PlainSql sql(fx.projectPath());
        QCOMPARE(sql.tableNames(), before);
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("extractRockListFromDb")));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("extractGrd2TxtFromDb")));
        QCOMPARE(log.messages().filter(QStringLiteral("duplicate connection")), QStringList());
        QCOMPARE(log.messages().filter(QStringLiteral("still in use")), QStringList());
    }

    void resultCodes()
    {
        ProjectDbFixture fx;
        QVERIFY(makeProject(fx.projectPath(), {fx.path(QStringLiteral("other.qsi"))}));

        LogCapture log;
        // No tables of that file: the tables are listed, then -2.
        QCOMPARE(MiscUtils::extractRockListFromDb(fx.path(QStringLiteral("hole-1.qsi")), fx.projectPath()), -2);
        QVERIFY(log.contains(QStringLiteral("数据库表为 ... table_other_rock")));
        QCOMPARE(
            MiscUtils::extractGrd2TxtFromDb(grList({1.0}), fx.path(QStringLiteral("hole-1.qsi")), fx.projectPath()),
            -2);
        // The pixel table is there but no gamma record asks: done.
        QCOMPARE(MiscUtils::extractGrd2TxtFromDb({}, fx.path(QStringLiteral("other.qsi")), fx.projectPath()), 0);

        // No database: nothing is created in its place.
        const QString missing = fx.path(QStringLiteral("none.db"));
        QCOMPARE(MiscUtils::extractRockListFromDb(fx.path(QStringLiteral("other.qsi")), missing), -1);
        QCOMPARE(MiscUtils::extractGrd2TxtFromDb(grList({1.0}), fx.path(QStringLiteral("other.qsi")), missing), -1);
        QVERIFY(log.contains(QStringLiteral("数据库打开失败 ... %1").arg(missing)));
        QVERIFY(!QFile::exists(missing));

        // A file that is no database.
        const QString garbage = fx.path(QStringLiteral("garbage.db"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'g'));
        file.close();
        QCOMPARE(MiscUtils::extractRockListFromDb(fx.path(QStringLiteral("other.qsi")), garbage), -1);

        // A pixel table of an old layout (no heading column): the query fails.
        {
            PlainSql sql(fx.projectPath());
            QVERIFY(sql.exec(QStringLiteral("CREATE TABLE \"table_old_pixel\" (pixel_depth integer, depth double)")));
        }
        log.clear();
        QCOMPARE(MiscUtils::extractGrd2TxtFromDb(grList({1.0}), fx.path(QStringLiteral("old.qsi")), fx.projectPath()),
                 -3);
        QCOMPARE(log.messages().filter(QStringLiteral("SQL 语句执行失败 ... ")).size(), 1);

        // A second call of each finds no leftover connection.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("extractRockListFromDb")));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("extractGrd2TxtFromDb")));
        QCOMPARE(log.messages().filter(QStringLiteral("duplicate connection")), QStringList());
    }

    void depthWindow_data()
    {
        QTest::addColumn<double>("gammaDepth");
        QTest::addColumn<QVector<double>>("rowDepths");
        QTest::addColumn<bool>("matched");

        // d = 10.5 asks for 10.480 to 10.520, both ends included.
        QTest::newRow("lower end") << 10.5 << QVector<double>{10.48} << true;
        QTest::newRow("upper end") << 10.5 << QVector<double>{10.52} << true;
        QTest::newRow("just outside") << 10.5 << QVector<double>{10.479, 10.521} << false;
        // The ends are rounded to 3 decimals (the table holds depths to 3 decimals): 10.5006 asks up to
        // 10.521 and 10.4994 from 10.479, which the unrounded ends 10.5206 and 10.4794 would miss.
        QTest::newRow("rounded upper end") << 10.5006 << QVector<double>{10.521} << true;
        QTest::newRow("rounded lower end") << 10.4994 << QVector<double>{10.479} << true;
        QTest::newRow("rounded down out of the window") << 10.5004 << QVector<double>{10.521} << false;
        QTest::newRow("empty table") << 10.5 << QVector<double>{} << false;
    }
    void depthWindow()
    {
        QFETCH(double, gammaDepth);
        QFETCH(QVector<double>, rowDepths);
        QFETCH(bool, matched);

        ProjectDbFixture fx;
        const QString dataFile = fx.path(QStringLiteral("hole-1.qsi"));
        QVERIFY(makeProject(fx.projectPath(), {dataFile}, rowDepths, false));

        LogCapture log;
        QCOMPARE(MiscUtils::extractGrd2TxtFromDb(grList({3.0, gammaDepth}), dataFile, fx.projectPath()), 0);
        QStringList expected = {QStringLiteral("此深度数据未匹配到 ... 0, 3.000000")};
        if (!matched)
            expected << QStringLiteral("此深度数据未匹配到 ... 1, %1").arg(gammaDepth, 0, 'f', 6);
        QCOMPARE(unmatched(log), expected);
    }
};

QTEST_MAIN(TestDevQueries)
#include "tst_devqueries.moc"
