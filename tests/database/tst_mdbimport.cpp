/*
 * Checks how rock marks are taken over from an old Access project: first the conversion of a
 * mark's list of points, then the import of whole tables. Most tests fill a MemoryAccessSource
 * with a table named after the hole (K12) and its pixel-to-depth table (K12_CP); one test goes
 * through the real reader with a sample file. convertMdbCoordPos works on a source the test has
 * opened, while importRockDescFromMdb opens and closes the source itself. Expected warnings are
 * announced with ignoreMessage before the call, and a test fails if an announced one does not
 * come.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "database/accesstable.h"
#include "datafiles/miscutils.h"
#include "database/miscutils_database.h"
#include "support/fixturepath.h"
#include "support/memoryaccesssource.h"

namespace
{

using RockList = QList<QSharedPointer<RockDescInfo>>;

// One row of an old rock-description table: columns 7 and 8 held values the import does not read.
QVariantList oldRock(double startDepth, double stopDepth, const QVariant &startPixel, const QVariant &stopPixel,
                     const QString &desc, const QString &points, double len = 0.0, double elevation = 0.0)
{
    // The order matters, as the import reads by position: the description is at index 6 and the
    // points are at index 9. The two pixel values are variants so that a test can pass text or a
    // fraction.
    return {startDepth, stopDepth, startPixel, stopPixel, len, elevation, desc, 7, 8, points};
}

// Ten columns make a table acceptable as a rock table; with no rows it still exists under its
// name, which is all some tests need.
AccessTable rockTable(const QList<QVariantList> &rows)
{
    AccessTable t({"起始深度", "终止深度", "起始象素", "终止象素", "长度", "高程", "描述", "类型", "备注", "坐标"});
    for (const QVariantList &r : rows)
        t.appendRow(r);
    return t;
}

// The pixel-to-depth table: (pixel row, depth in millimetres) in stored order.
AccessTable cpTable(const QList<QPair<int, double>> &rows)
{
    // The ids simply count the entries in stored order, apart from the pixel row, so that tests
    // can leave rows out or store them out of order.
    AccessTable t({"ID", "象素值", "深度值"});
    int id = 1;
    for (const auto &r : rows)
        t.appendRow({id++, r.first, r.second});
    return t;
}

// Depth of row p in a survey that starts at 100 m on row 5000 with a row every 2 mm.
QList<QPair<int, double>> evenRows(int from, int to)
{
    // Both ends are included. Row 4990 gets 99,980 mm and row 5020 gets 100,040 mm.
    QList<QPair<int, double>> rows;
    for (int p = from; p <= to; ++p)
        rows << qMakePair(p, 100000.0 + 2.0 * (p - 5000));
    return rows;
}

} // namespace

// There are no members: each test fills its own source and its own output list, so the tests can
// run alone or in any order.
class TestMdbImport : public QObject
{
    Q_OBJECT
private slots:
    void convertsPointLists_data()
    {
        // A list holds items of depth in metres and angle in degrees, separated by semicolons. The
        // angle becomes a column as angle / 360 * width, so 90 at a width of 1280 gives 320 and
        // 270 gives 960. With exactly two points the depths are not looked up: the first takes the
        // start row and the second the stop row.
        QTest::addColumn<QString>("oldPos");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("startPixel");
        QTest::addColumn<int>("stopPixel");
        QTest::addColumn<QString>("expected");
        // Two points: start and stop row, the angle scaled to the image width.
        QTest::newRow("two points") << "100.0,90;100.06,270" << 1280 << 5000 << 5030 << "(320, 5000); (960, 5030); ";
        // Blanks are dropped even inside a number, so '2 70' is read as 270, and empty parts do
        // not count as points.
        QTest::newRow("blanks and empty parts")
            << " 100.0 , 90 ;; ;100.06, 2 70 ;" << 1280 << 5000 << 5030 << "(320, 5000); (960, 5030); ";
        // With a width of 360 the column equals the angle, which leaves only the rounding to see:
        // 10.5 goes to 11 and 0.49 to 0.
        QTest::newRow("halves upwards") << "1,10.5;1,0.49" << 360 << 1 << 2 << "(11, 1); (0, 2); ";
        // Halves go towards the larger number on the negative side too: -0.5 gives 0 and -1.5
        // gives -1, where std::round would give -1 and -2.
        QTest::newRow("negative half upwards") << "1,-0.5;1,-1.5" << 360 << 1 << 2 << "(0, 1); (-1, 2); ";
        // Four points: each row is the nearest entry in depth within the mark's rows; outside rows
        // (4990..4999 and 5011..) are nearer to some points but do not count.
        QTest::newRow("polygon") << "100.004,0;100.0109,45;99.9,180;100.5,359.9" << 1000 << 5000 << 5010
                                 << "(0, 5002); (125, 5005); (500, 5000); (1000, 5010); ";
        // 100.0109 m is 100,010.9 mm, which is 0.9 from row 5005 and 1.1 from row 5006, so 5005 is
        // taken. 99.9 m lies above the whole range and ends on its first row, 5000, although rows
        // 4990 to 4999 are nearer.
        QTest::newRow("three points") << "100.004,0;100.0109,45;99.9,180" << 1000 << 5000 << 5010
                                      << "(0, 5002); (125, 5005); (500, 5000); ";
        // A single point is looked up by its depth as well: 100,006 mm is row 5003. Only a list of
        // exactly two takes its rows from the mark.
        QTest::newRow("one point") << "100.006,90" << 360 << 5000 << 5010 << "(90, 5003); ";
        // No entries in the range: every point stays on the start row.
        QTest::newRow("no rows in range")
            << "1,0;2,90;3,180" << 360 << 9000 << 9010 << "(0, 9000); (90, 9000); (180, 9000); ";
        // The limits are not swapped, so the range holds no entry and the points stay on the given
        // start row.
        QTest::newRow("start after stop")
            << "1,0;2,90;3,180" << 360 << 5010 << 5000 << "(0, 5010); (90, 5010); (180, 5010); ";
        // An item without an angle cannot be placed and is left out; what remains is a two-point mark.
        QTest::newRow("item without angle")
            << "100.0,90;100.03;100.06,270" << 1280 << 5000 << 5030 << "(320, 5000); (960, 5030); ";
        QTest::newRow("empty") << "" << 1280 << 5000 << 5030 << "";
    }
    void convertsPointLists()
    {
        QFETCH(QString, oldPos);
        QFETCH(int, width);
        QFETCH(int, startPixel);
        QFETCH(int, stopPixel);
        QFETCH(QString, expected);
        MemoryAccessSource db;
        db.addTable("K12", rockTable({}));
        // The entries reach beyond the rows of the marks on both sides, so that a search that
        // ignored the mark's limits would be noticed.
        db.addTable("K12_CP", cpTable(evenRows(4990, 5020)));
        QVERIFY(db.open("old.mdb"));
        // Only the case with an item lacking its angle warns. Announcing the warning for the other
        // cases would make them fail, since it never comes there.
        if (oldPos.contains("100.03;"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("100\\.03"));
        // The folder and the extension of the data file play no part: K12 is left, and the points
        // are looked up in K12_CP.
        QCOMPARE(MiscUtils::convertMdbCoordPos(db, "/data/K12.qsi", oldPos, width, startPixel, stopPixel), expected);
    }

    // The row comes from the entry found, so a table with a missing row, or rows out of order, still
    // gives the row whose depth is nearest; on equal distances the entry stored first wins.
    void depthSearchUsesTheEntrysRow_data()
    {
        QTest::addColumn<QList<int>>("pixels");
        QTest::addColumn<QList<double>>("depthsMm");
        QTest::addColumn<double>("depth");
        QTest::addColumn<int>("row");
        // Row 5002 has no entry, so the match is the third entry but row 5003. Counting from the
        // start row by the entry's index would give 5002.
        QTest::newRow("row missing") << QList<int>{5000, 5001, 5003} << QList<double>{100000, 100002, 100006} << 100.006
                                     << 5003;
        // 100,000.1 mm is nearest to the second entry stored, so neither the first entry nor a
        // search that relies on rising depths is good enough.
        QTest::newRow("stored out of order")
            << QList<int>{5002, 5000, 5001} << QList<double>{100004, 100000, 100002} << 100.0001 << 5000;
        // 1.25 m lies exactly halfway between 1.0 m and 1.5 m.
        QTest::newRow("tie, first stored wins") << QList<int>{5003, 5001} << QList<double>{1500, 1000} << 1.25 << 5003;
    }
    void depthSearchUsesTheEntrysRow()
    {
        QFETCH(QList<int>, pixels);
        QFETCH(QList<double>, depthsMm);
        QFETCH(double, depth);
        QFETCH(int, row);
        QList<QPair<int, double>> rows;
        for (int i = 0; i < pixels.size(); ++i)
            rows << qMakePair(pixels.at(i), depthsMm.at(i));
        MemoryAccessSource db;
        db.addTable("K12_CP", cpTable(rows));
        QVERIFY(db.open("old.mdb"));
        // Three points are needed for the depth search to be used at all. All have the same depth
        // and so must get the same row; four decimals keep 100.0001 apart from 100.
        const QString oldPos = QString("%1,0;%1,90;%1,180").arg(depth, 0, 'f', 4);
        QCOMPARE(MiscUtils::convertMdbCoordPos(db, "K12.qsi", oldPos, 360, 5000, 5010),
                 QString("(0, %1); (90, %1); (180, %1); ").arg(row));
    }

    // Two points need no table and convert without it. Three points need the search, so the failed
    // read gives a warning and an empty string instead of points on guessed rows.
    void pointTableMissing()
    {
        MemoryAccessSource db;
        QVERIFY(db.open("old.mdb"));
        QCOMPARE(MiscUtils::convertMdbCoordPos(db, "K12.qsi", "1,0;2,90", 360, 7, 9), QString("(0, 7); (90, 9); "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SQL 语句执行失败 ... .*K12_CP"));
        QCOMPARE(MiscUtils::convertMdbCoordPos(db, "K12.qsi", "1,0;2,90;3,180", 360, 7, 9), QString());
    }

    void importsRecords()
    {
        MemoryAccessSource db;
        // A table of another hole in the same database, whose mark must not turn up in the result.
        db.addTable("K11", rockTable({oldRock(1, 2, 3, 4, "other hole", "1,0;2,0")}));
        // Four marks for the four kinds of result: two points, two points with an attitude in the
        // text, four points, and none. The last also gives its rows as text and as a negative
        // fraction.
        db.addTable("K12",
                    rockTable({
                        oldRock(100.0, 100.06, 5000, 5030, "张开裂隙|缝宽2cm", "100.0,90;100.06,270", 0.06, 12.5),
                        oldRock(100.0, 100.06, 5000, 5030, "裂隙 NE56° ∠23°", "100.0,90;100.06,270"),
                        oldRock(100.0, 100.02, 5000, 5010, "掉块", "100.004,0;100.0109,45;99.9,180;100.5,359.9"),
                        oldRock(100.0, 100.02, "5000.9", -2.7, "", ""),
                    }));
        db.addTable("K12_CP", cpTable(evenRows(4990, 5020)));

        RockList out;
        out << QSharedPointer<RockDescInfo>::create(); // an earlier entry stays
        // The source is handed over closed; the import opens it with the path given and must have
        // closed it again on return.
        QCOMPARE(MiscUtils::importRockDescFromMdb(db, out, 1280, "/data/K12.qsi", "/old/project.mdb"), 0);
        QCOMPARE(db.openedPath(), QString("/old/project.mdb"));
        QVERIFY(!db.isOpen());
        // The pixel-to-depth table is read once for the whole import, not once per mark.
        QCOMPARE(db.tablesRead(), (QStringList{"K12", "K12_CP"}));
        QCOMPARE(out.size(), 5);

        const RockDescInfo &gap = *out.at(1);
        // An imported mark has no row in the new project yet, so its id stays 0.
        QCOMPARE(gap.id, 0);
        QCOMPARE(gap.start_depth, 100.0);
        QCOMPARE(gap.stop_depth, 100.06);
        QCOMPARE(gap.start_pixel, 5000);
        QCOMPARE(gap.stop_pixel, 5030);
        QCOMPARE(gap.rock_len, 0.06);
        // The description mentions a width of 2 cm, but the import does not take it from the text.
        QCOMPARE(gap.rock_width, 0.0);
        QCOMPARE(gap.abs_height, 12.5);
        // The old text separates its lines with a bar, which becomes a line break.
        QCOMPARE(gap.rock_desc, QString("张开裂隙\n缝宽2cm"));
        QCOMPARE(gap.coord_pos, QString("(320, 5000); (960, 5030); "));
        // The type follows from what could be read: 1 for two points without an attitude, 2 with
        // one, 4 for the four-point mark, and 0 where no points are left.
        QCOMPARE(gap.desc_type, 1);
        // -100 in both angles marks a text without an attitude; 0 could not serve, since it is a
        // possible angle.
        QCOMPARE(gap.h_angle, -100.0);
        QCOMPARE(gap.p_angle, -100.0);

        const RockDescInfo &attitude = *out.at(2);
        QCOMPARE(attitude.desc_type, 2);
        QCOMPARE(attitude.h_angle, 56.0);
        QCOMPARE(attitude.p_angle, 23.0);

        const RockDescInfo &polygon = *out.at(3);
        // At a width of 1280, 45 degrees gives column 160. 359.9 degrees gives 1279.6, which
        // rounds to 1280, so a column can equal the width.
        QCOMPARE(polygon.coord_pos, QString("(0, 5002); (160, 5005); (640, 5000); (1280, 5010); "));
        QCOMPARE(polygon.desc_type, 4);

        const RockDescInfo &bare = *out.at(4);
        QCOMPARE(bare.start_pixel, 5000); // read as a real, truncated towards zero
        // -2.7 tells truncation from rounding down, which would give -3.
        QCOMPARE(bare.stop_pixel, -2);
        QCOMPARE(bare.coord_pos, QString());
        QCOMPARE(bare.desc_type, 0);
        QCOMPARE(bare.h_angle, -100.0);
    }

    // Without the "_CP" table, two-point marks still convert; the others lose their points.
    void importWithoutPointTable()
    {
        MemoryAccessSource db;
        db.addTable("K12", rockTable({
                               oldRock(1, 2, 10, 20, "a", "1,0;2,90;3,180;4,270"),
                               oldRock(1, 2, 10, 20, "b", "1,0;2,90"),
                               oldRock(1, 2, 10, 20, "c", "1,0;2,90;3,180"),
                           }));
        RockList out;
        // Each ignoreMessage covers one message, and two marks, 'a' and 'c', need the missing
        // table. Unlike a table that was read, a failed read is thus tried again for the next
        // mark.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SQL 语句执行失败 ... .*K12_CP"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SQL 语句执行失败 ... .*K12_CP"));
        // Lost points do not fail the import: the result is 0 and all three marks arrive, two of
        // them without points and with type 0.
        QCOMPARE(MiscUtils::importRockDescFromMdb(db, out, 360, "K12.qsi", "old.mdb"), 0);
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(0)->coord_pos, QString());
        QCOMPARE(out.at(0)->desc_type, 0);
        QCOMPARE(out.at(1)->coord_pos, QString("(0, 10); (90, 20); "));
        QCOMPARE(out.at(1)->desc_type, 1);
        QCOMPARE(out.at(2)->coord_pos, QString());
        QCOMPARE(out.at(2)->desc_type, 0);
    }

    // 0 is success, -1 a database that does not open, -2 no table with the hole's name and -3 a
    // table that cannot be read. The refusal with -4 has its own test further down.
    void resultCodes_data()
    {
        QTest::addColumn<QString>("dataFile");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("records");
        QTest::newRow("found") << "/data/K12.qsi" << QStringList{"K12", "K12_CP"} << false << false << 0 << 1;
        // There is no K12_CP table here, which does no harm because the mark has two points.
        QTest::newRow("any extension") << "/data/K12.mp4" << QStringList{"K12"} << false << false << 0 << 1;
        QTest::newRow("name up to first dot") << "/data/K12.v2.qsi" << QStringList{"K12"} << false << false << 0 << 1;
        // Names are compared exactly, so a table k12 does not belong to the file K12.
        QTest::newRow("case differs") << "/data/K12.qsi" << QStringList{"k12", "k12_CP"} << false << false << -2 << 0;
        // The pixel-to-depth table alone holds no marks and must not be taken for the hole's
        // table.
        QTest::newRow("only the _CP table") << "/data/K12.qsi" << QStringList{"K12_CP"} << false << false << -2 << 0;
        QTest::newRow("does not open") << "/data/K12.qsi" << QStringList{"K12"} << true << false << -1 << 0;
        QTest::newRow("select fails") << "/data/K12.qsi" << QStringList{"K12"} << false << true << -3 << 0;
    }
    void resultCodes()
    {
        QFETCH(QString, dataFile);
        QFETCH(QStringList, tables);
        QFETCH(bool, openFails);
        QFETCH(bool, readFails);
        QFETCH(int, result);
        QFETCH(int, records);
        MemoryAccessSource db;
        for (const QString &name : tables) {
            // The mark has two points, so the entries of the _CP table, around 90 m, are not
            // needed to place it.
            db.addTable(name, name.endsWith("_CP") ? cpTable(evenRows(0, 5))
                                                   : rockTable({oldRock(1, 2, 0, 5, "", "0.001,0;0.002,90")}));
        }
        db.setOpenFails(openFails);
        // The failure is set on the hole's own table, which is the first in the list.
        if (readFails)
            db.setReadFails(tables.first());
        if (openFails)
            QTest::ignoreMessage(QtWarningMsg, "数据库打开失败 ... /old/project.mdb");
        if (readFails)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SQL 语句执行失败 ... "));

        RockList out;
        // Kept as a pointer so that the check below can tell that the very same entry is still at
        // the front, also after an import that failed.
        const auto kept = QSharedPointer<RockDescInfo>::create();
        out << kept;
        QCOMPARE(MiscUtils::importRockDescFromMdb(db, out, 360, dataFile, "/old/project.mdb"), result);
        QCOMPARE(out.size(), 1 + records);
        QCOMPARE(out.first(), kept);
        QVERIFY(!db.isOpen()); // closed on every path
        // A missing table is found out from the list of names, before any table is read.
        if (result == -2)
            QVERIFY(db.tablesRead().isEmpty());
    }

    // The real reader behind the import: the sample has a table "DateTest" and nothing else.
    void importsThroughTheAccessReader()
    {
        const QString sample = fixturePath("access-sample.mdb");
        QVERIFY2(QFile::exists(sample), "tests/fixtures/access-sample.mdb is missing");
        RockList out;
        // The name differs from the table's only in case, so the real reader must give the same -2
        // as the in-memory source does.
        QCOMPARE(MiscUtils::importRockDescFromMdb(out, 1280, "/data/datetest.qsi", sample), -2);
        QCOMPARE(out.size(), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^数据库打开失败 ... .*missing\\.mdb$"));
        QCOMPARE(MiscUtils::importRockDescFromMdb(out, 1280, "/data/DateTest.qsi", "/nonexistent/missing.mdb"), -1);
        // Its columns are not those of a rock table (an id and dates): nothing of it is taken for marks.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^importRockDescFromMdb: 表 DateTest 不是岩性描述表"));
        // The table is found and can be read, so it gets past -2 and -3 and is turned down for its
        // columns.
        QCOMPARE(MiscUtils::importRockDescFromMdb(out, 1280, "/data/DateTest.qsi", sample), -4);
        QCOMPARE(out.size(), 0);
    }

    // A table of the hole's name must have the ten columns read by position, numbers (or nothing) in the
    // depth and row columns; anything else is refused whole.
    void tableOfAnotherKindIsRefused_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QVariant>("stopDepth");
        QTest::addColumn<int>("result");
        QTest::newRow("rock table") << 10 << QVariant(2.5) << 0;
        // An empty depth is allowed, as old tables may have gaps; only a value of the wrong kind
        // speaks against the table.
        QTest::newRow("null stop depth") << 10 << QVariant() << 0;
        QTest::newRow("too few columns") << 4 << QVariant(2.5) << -4;
        QTest::newRow("date for a depth") << 10 << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4))) << -4;
        // Text as such is no reason to refuse, as importsRecords passes the row '5000.9' as text
        // and gets 5000; '2.5m' is refused because it is not a number.
        QTest::newRow("text for a depth") << 10 << QVariant(QStringLiteral("2.5m")) << -4;
    }
    void tableOfAnotherKindIsRefused()
    {
        QFETCH(int, columns);
        QFETCH(QVariant, stopDepth);
        QFETCH(int, result);
        QStringList names;
        // The column names are made up, so acceptance can rest only on the number of columns and
        // the values in them.
        for (int c = 0; c < columns; ++c)
            names << QStringLiteral("c%1").arg(c);
        AccessTable table(names);
        QVariantList row{1.5, stopDepth, 0, 5, 1.0, 0.0, QStringLiteral("裂隙"), 0, 0, QStringLiteral("1.5,0;2.5,90")};
        // The row is cut to the width of the table. With four columns only the depths and pixel
        // rows are left, all of them valid, so the missing columns alone cause the refusal.
        table.appendRow(row.mid(0, columns));
        MemoryAccessSource db;
        db.addTable("K12", table);
        if (result == -4)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("不是岩性描述表"));
        RockList out;
        QCOMPARE(MiscUtils::importRockDescFromMdb(db, out, 360, "/data/K12.qsi", "/old/project.mdb"), result);
        // A refused table must not leave part of its marks in the list.
        QCOMPARE(out.size(), result == 0 ? 1 : 0);
        QVERIFY(!db.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestMdbImport)
#include "tst_mdbimport.moc"
