// The hole-file index: registering, listing, editing and removing data files.
#include <QFile>
#include <QSqlTableModel>
#include <QTextCodec>
#include <QtTest>

#include <cstring>

#include "database/databaseoperation.h"
#include "support/projectdbfixture.h"

namespace
{

// Starts as a cleared FileHeader, so the fields makeHeader leaves alone read as zero instead of
// stack garbage. header() hands out a reference into this object, so the object has to stay alive
// for as long as the header is used.
struct HeaderBytes {
    FileHeader h = {};
    const FileHeader &header() const { return h; }
};

// Builds the few header fields the index is filled from. At most 40 bytes of the hole number are
// copied and no terminator is added: a shorter number is ended by the zeros already there, one of
// 40 bytes has none within those bytes. pulseStepAdd counts hundred-thousandths of a millimetre,
// so 25,000 is 0.25 mm.
HeaderBytes makeHeader(const QByteArray &hole, qint16 diameter, qint32 rows, qint32 totalPulses, qint32 pulseStepAdd)
{
    HeaderBytes b;
    std::memcpy(b.h.lynxHeader.bore_number, hole.constData(), size_t(qMin(40, hole.size())));
    b.h.lynxHeader.bore_diameter = diameter;
    b.h.lynxHeader.rows = rows;
    b.h.lynxHeader.total_pulses = totalPulses;
    b.h.lynxHeader.pulse_step_add = pulseStepAdd;
    return b;
}

// Gives a file of the exact size by resizing it, without writing any data, since only the size
// matters to the tests. QVERIFY needs a void function and on failure returns from this helper
// only; the calling test records the failure but goes on.
void writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
}

} // namespace

// The tests share no members. Each makes its own ProjectDbFixture before its database objects, so
// that C++ destroys those objects first and the project folder outlives the connections to it.
// Each also calls releaseTableModels before its DataBaseOperation goes out of scope.
class TestHoleFileIndex : public QObject
{
    Q_OBJECT
private slots:
    void registersHeaderValues_data();
    void registersHeaderValues();
    void listsNewestFirstAndAppends();
    void readsOutsideTheModelGiveNothing();
    void editsOneColumn();
    void setsPathsAllOrNothing();
    void removeDropsTablesAndRow();
    void removeOfPathWithoutRowStillDropsTables();
    void presenceAsTheFileHoldsIt_data();
    void presenceAsTheFileHoldsIt();
    void dataVersionTellsOtherWriters();
};

// expectedSize is in units of 1,048,576 bytes: 3,145,728 bytes give 3.0 and 524,288 give 0.5. A
// fileSize of 0 means that the file is not created at all, and its size is then stored as 0. The
// depth is 30 in each row because the test body uses the same pulse values throughout.
void TestHoleFileIndex::registersHeaderValues_data()
{
    QTest::addColumn<QByteArray>("hole");
    QTest::addColumn<QString>("expectedHole");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<double>("expectedSize");
    QTest::addColumn<double>("expectedDepth");
    QTest::newRow("ascii, 0.25 mm step") << QByteArray("ZK-01") << "ZK-01" << qint64(3145728) << 3.0 << 30.0;
    // 26 letters, 10 digits and 4 letters fill all 40 bytes, so the reader has to stop at the
    // length of the field; looking for a zero byte would run on into the fields behind it.
    QTest::newRow("40 bytes without zero")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"
        << qint64(524288) << 0.5 << 30.0;
    // Four characters take 8 bytes in GB18030 but 12 in UTF-8, so decoding the header bytes with
    // the wrong codec would not give the expected text.
    QTest::newRow("GB18030 hole number") << QTextCodec::codecForName("GB18030")->fromUnicode("钻孔一号") << "钻孔一号"
                                         << qint64(0) << 0.0 << 30.0;
}

// Registers a file through DataBaseOperation, then reads the row with plain SQL once that object
// is gone. The values compared are therefore those that reached the project file, not those held
// in a table model.
void TestHoleFileIndex::registersHeaderValues()
{
    QFETCH(QByteArray, hole);
    QFETCH(QString, expectedHole);
    QFETCH(qint64, fileSize);
    QFETCH(double, expectedSize);
    QFETCH(double, expectedDepth);
    ProjectDbFixture fx;
    const QString file = fx.path("H1.qsi");
    if (fileSize > 0)
        writeFile(file, fileSize);
    // 120,000 pulses of 0.25 mm (25,000 hundred-thousandths) = 30 m.
    HeaderBytes h = makeHeader(hole, 91, 20480, 120000, 25000);
    // The stored time is in whole seconds, so it is bounded by a reading before the insert and one
    // after it instead of being compared with a single value.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.openDataTable(0, true);
        db.setCurrentHoleFile(file);
        db.insertDrillHoleInfoRow(h.header(), file);
        QCOMPARE(db.getHoleFilePath(0), file);
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    const QList<QVariantList> rows = sql.rows("SELECT hole_num, hole_diameter, detect_depth, file_path, file_size, "
                                              "pixel_depth, datetime, typeof(hole_diameter) FROM table_primary_info");
    QCOMPARE(rows.size(), 1);
    const QVariantList r = rows.first();
    QCOMPARE(r.at(0).toString(), expectedHole);
    QCOMPARE(r.at(1).toDouble(), 91.0);
    QCOMPARE(r.at(2).toDouble(), expectedDepth);
    QCOMPARE(r.at(3).toString(), file);
    QCOMPARE(r.at(4).toDouble(), expectedSize);
    QCOMPARE(r.at(5).toInt(), 20480);
    QVERIFY(r.at(6).toLongLong() >= before && r.at(6).toLongLong() <= QDateTime::currentSecsSinceEpoch());
}

// The output lists run in parallel: index i of each describes the same hole. Three inserts in a
// row can fall within one second, which would leave the order by time open, so the times are set
// by hand afterwards.
void TestHoleFileIndex::listsNewestFirstAndAppends()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    QStringList holes;
    QVector<double> diameters, depths, sizes;
    QStringList paths;
    QVector<int> pixels, times;
    db.getDrillHoleInfoList(holes, diameters, depths, paths, sizes, pixels, times);
    // An index without rows leaves the lists empty.
    QVERIFY(holes.isEmpty() && times.isEmpty());

    for (int i = 0; i < 3; ++i) {
        // Diameter and row count differ for each hole, so the lists show which hole stands where:
        // H0 has 70 and 100, H1 has 71 and 200, H2 has 72 and 300. The order H1, H2, H0 must
        // therefore give 71, 72, 70 and 200, 300, 100.
        HeaderBytes h = makeHeader(QByteArray("H") + QByteArray::number(i), qint16(70 + i), 100 * (i + 1), 0, 0);
        db.insertDrillHoleInfoRow(h.header(), fx.path(QString("H%1.qsi").arg(i)));
    }
    {
        // Give the registrations distinct seconds: H1 newest, then H2, then H0.
        PlainSql sql(fx.projectPath());
        QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 1000 WHERE hole_num = 'H0'"));
        QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 3000 WHERE hole_num = 'H1'"));
        QVERIFY(sql.exec("UPDATE table_primary_info SET datetime = 2000 WHERE hole_num = 'H2'"));
    }
    // The times were changed over another connection, and the model goes on showing what it read
    // before. It has to be selected again before the new times can order the list.
    QVERIFY(db.selectTable(0));
    // One entry is put in beforehand to show that the call appends and does not clear: holes ends
    // with four entries while the other lists, still empty from the first call, end with three.
    holes = QStringList{"keep"};
    db.getDrillHoleInfoList(holes, diameters, depths, paths, sizes, pixels, times);
    QCOMPARE(holes, QStringList({"keep", "H1", "H2", "H0"}));
    QCOMPARE(diameters, QVector<double>({71, 72, 70}));
    QCOMPARE(pixels, QVector<int>({200, 300, 100}));
    QCOMPARE(times, QVector<int>({3000, 2000, 1000}));
    QCOMPARE(paths.size(), 3);
    QCOMPARE(sizes.size(), 3);
    QCOMPARE(depths.size(), 3);
    QCOMPARE(paths.at(0), fx.path("H1.qsi"));
    QStringList onlyPaths;
    // The list of paths alone has to follow the same newest-first order, since callers may match
    // it with the other lists by position.
    db.getHoleFilePathList(onlyPaths);
    QCOMPARE(onlyPaths, paths);
    db.releaseTableModels();
}

// Asks for paths before a project is open, then for rows on either side of the single valid row 0.
// Both -1 and 1, which equals the row count, must give an empty path and not reach into the model.
void TestHoleFileIndex::readsOutsideTheModelGiveNothing()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QStringList paths;
    db.getHoleFilePathList(paths); // no model yet
    QVERIFY(paths.isEmpty());
    QVERIFY(db.getHoleFilePath(0).isEmpty());
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    HeaderBytes h = makeHeader("A", 1, 1, 1, 1);
    db.insertDrillHoleInfoRow(h.header(), fx.path("A.qsi"));
    QVERIFY(db.getHoleFilePath(-1).isEmpty());
    QVERIFY(db.getHoleFilePath(1).isEmpty());
    QCOMPARE(db.getHoleFilePath(0), fx.path("A.qsi"));
    db.holeInfoNameChanged(1, "nobody"); // outside the model: nothing changes
    db.releaseTableModels();
    PlainSql sql(fx.projectPath());
    QCOMPARE(sql.scalar("SELECT hole_num FROM table_primary_info").toString(), QString("A"));
}

// Each setter writes one column of row 0, and all four edits must be found together in the file
// afterwards, so that a later edit does not put back an older value of another column.
void TestHoleFileIndex::editsOneColumn()
{
    ProjectDbFixture fx;
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.openDataTable(0, true);
        HeaderBytes h = makeHeader("B", 75, 10, 0, 0);
        db.insertDrillHoleInfoRow(h.header(), fx.path("B.qsi"));
        db.holeInfoDiameterChanged(0, 91);
        db.holeInfoDepthChanged(0, 123.456);
        // The name holds a single quote and two double quotes, which would break a statement put
        // together by pasting the text in.
        db.holeInfoNameChanged(0, "ZK'2 \"新\"");
        // The test makes no file at this path, so the index must store the path as given without
        // needing the file on disk.
        db.setHoleFilePath(0, fx.path("moved/B.qsi"));
        QCOMPARE(db.getHoleFilePath(0), fx.path("moved/B.qsi"));
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    const QVariantList r = sql.rows("SELECT hole_num, hole_diameter, detect_depth, file_path, typeof(hole_diameter) "
                                    "FROM table_primary_info")
                               .value(0);
    QCOMPARE(r.at(0).toString(), QString("ZK'2 \"新\""));
    QCOMPARE(r.at(1).toDouble(), 91.0);
    QCOMPARE(r.at(4).toString(), QString("real"));
    QCOMPARE(r.at(2).toDouble(), 123.456);
    QCOMPARE(r.at(3).toString(), fx.path("moved/B.qsi"));
}

// The two lists are paired by position: the row holding the first old path gets the first new
// path, and so on. Either all pairs are written or none.
void TestHoleFileIndex::setsPathsAllOrNothing()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    for (const char *name : {"A.qsi", "B.qsi", "C.qsi"}) {
        HeaderBytes h = makeHeader(name, 1, 1, 1, 1);
        QVERIFY(db.insertDrillHoleInfoRow(h.header(), fx.path(QString("old/") + name)));
    }
    // The three rows may have the same registration second, so their order in the list is not
    // fixed; sorting makes the comparison independent of it.
    auto stored = [&]() {
        QStringList paths;
        db.getHoleFilePathList(paths);
        paths.sort();
        return paths;
    };
    QVERIFY(db.setHoleFilePaths({fx.path("old/A.qsi"), fx.path("old/B.qsi")},
                                {fx.path("new/A.qsi"), fx.path("new/B.qsi")}));
    // C.qsi is not among the paths passed in, so it keeps its old folder. The list is written in
    // sorted order to match stored().
    const QStringList moved{fx.path("new/A.qsi"), fx.path("new/B.qsi"), fx.path("old/C.qsi")};
    QCOMPARE(stored(), moved);

    // A write that fails after its first row (a full disk, here a trigger) leaves every path as it was.
    {
        PlainSql sql(fx.projectPath());
        // The trigger lets the update of A.qsi through and refuses that of C.qsi. In SQLite,
        // RAISE(ABORT) takes back only the statement that failed, so the path already written for
        // A.qsi goes back only if the whole set is rolled back.
        QVERIFY2(sql.exec("CREATE TRIGGER refuse BEFORE UPDATE ON table_primary_info WHEN NEW.file_path LIKE '%C.qsi' "
                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"),
                 qPrintable(sql.lastError()));
    }
    QVERIFY(!db.setHoleFilePaths({fx.path("new/A.qsi"), fx.path("old/C.qsi")},
                                 {fx.path("third/A.qsi"), fx.path("third/C.qsi")}));
    // The text of the failed write has to survive the clean-up after it, so that the caller can
    // show the real cause.
    QVERIFY(db.lastErrorText().contains("disk is full"));
    QCOMPARE(stored(), moved);
    db.releaseTableModels();
    // stored() reads through the model; this looks at the file itself, where all three rows must
    // be left and none may carry a path of the refused call.
    PlainSql sql(fx.projectPath());
    QCOMPARE(sql.column("SELECT file_path FROM table_primary_info ORDER BY file_path").size(), 3);
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_info WHERE file_path LIKE '%third%'").toInt(), 0);
}

// Tables are named from the file name up to its first dot, so A.1.qsi and A.2.qsi share the
// table_A tables, while C.qsi has its own.
void TestHoleFileIndex::removeDropsTablesAndRow()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    const QString a1 = fx.path("A.1.qsi"), a2 = fx.path("A.2.qsi"), c = fx.path("C.qsi");
    for (const QString &file : {a1, a2, c}) {
        db.setCurrentHoleFile(file);
        HeaderBytes h = makeHeader("x", 1, 1, 1, 1);
        db.insertDrillHoleInfoRow(h.header(), file);
        // The second file finds the table_A tables already made by the first, so createDataTable
        // must also return true for a table that exists.
        for (int t = 2; t <= 6; ++t)
            QVERIFY(db.createDataTable(t));
    }
    // C stays current while A.1 (sharing its tables with A.2) is removed.
    db.removeHoleFileData(a1);
    // Removing another file must not switch the current one, or the table names would afterwards
    // point to the removed file's tables.
    QCOMPARE(db.getCurrentHoleFile(), c);
    QCOMPARE(db.getTableName(2), QString("table_C_rock"));
    // Of three rows only the one of A.1 goes. A.2 stays listed although the tables it shared are
    // dropped.
    QCOMPARE(db.getTableModel(0)->rowCount(), 2);
    QStringList paths;
    db.getHoleFilePathList(paths);
    QVERIFY(paths.contains(a2) && paths.contains(c) && !paths.contains(a1));
    {
        PlainSql sql(fx.projectPath());
        const QStringList tables = sql.tableNames();
        for (const char *suffix : {"_rock", "_pixel", "_videoh", "_grdata", "_grrock"}) {
            QVERIFY(!tables.contains(QString("table_A") + suffix));
            QVERIFY(tables.contains(QString("table_C") + suffix));
        }
    }
    // Removing the current file leaves its names in place.
    db.removeHoleFileData(c);
    QCOMPARE(db.getTableName(2), QString("table_C_rock"));
    // The existence check goes by the current names, which still say table_C, and must find that
    // table gone. The one row left in the index is that of A.2.
    QVERIFY(!db.isDataTableExist(2));
    QCOMPARE(db.getTableModel(0)->rowCount(), 1);
    db.releaseTableModels();
}

void TestHoleFileIndex::removeOfPathWithoutRowStillDropsTables()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    HeaderBytes h = makeHeader("k", 1, 1, 1, 1);
    db.insertDrillHoleInfoRow(h.header(), fx.path("K.qsi"));
    db.setCurrentHoleFile(fx.path("Z.qsi"));
    // Only two of the five kinds of table are made, so the removal must get past the absent ones
    // and still drop these.
    QVERIFY(db.createDataTable(2));
    QVERIFY(db.createDataTable(3));
    db.removeHoleFileData(fx.path("other/Z.qsi"));
    QVERIFY(!db.isDataTableExist(2));
    QVERIFY(!db.isDataTableExist(3));
    QCOMPARE(db.getTableModel(0)->rowCount(), 1);
    db.releaseTableModels();
}

void TestHoleFileIndex::presenceAsTheFileHoldsIt_data()
{
    QTest::addColumn<QString>("change"); // what another connection does to the project after this one read it
    QTest::addColumn<QString>("asked");  // the path asked about
    QTest::addColumn<int>("presence");
    QTest::newRow("nothing") << ""
                             << "K.qsi" << int(DataBaseOperation::HoleFileInProject);
    QTest::newRow("removed") << "remove"
                             << "K.qsi" << int(DataBaseOperation::HoleFileRemoved);
    // One table of the five is enough to give this answer; with all of them gone the file counts
    // as removed.
    QTest::newRow("image table dropped") << "drop pixel"
                                         << "K.qsi" << int(DataBaseOperation::HoleFileTablesMissing);
    // The data tables decide, not the index row: as long as they are all there, the file is in the
    // project.
    QTest::newRow("index row deleted, tables kept") << "delete row"
                                                    << "K.qsi" << int(DataBaseOperation::HoleFileInProject);
    // The tables go by the base name, whatever folder the path names.
    QTest::newRow("another folder") << ""
                                    << "moved/K.qsi" << int(DataBaseOperation::HoleFileInProject);
    // A file that was never added cannot be told from a removed one, so both give the same answer.
    QTest::newRow("never added") << ""
                                 << "Q.qsi" << int(DataBaseOperation::HoleFileRemoved);
    // The tables of K are still there, but without the index table the question is left open
    // instead of being answered with removed.
    QTest::newRow("index table gone") << "drop index"
                                      << "K.qsi" << int(DataBaseOperation::HoleFileUnknown);
    QTest::newRow("no name") << ""
                             << "" << int(DataBaseOperation::HoleFileUnknown);
}

// What the project file holds now, not what this connection's models read before another connection changed it.
void TestHoleFileIndex::presenceAsTheFileHoldsIt()
{
    QFETCH(QString, change);
    QFETCH(QString, asked);
    QFETCH(int, presence);
    ProjectDbFixture fx;
    const QString k = fx.path("K.qsi");
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    HeaderBytes h = makeHeader("K", 1, 1, 1, 1);
    QVERIFY(db.insertDrillHoleInfoRow(h.header(), k));
    db.setCurrentHoleFile(k);
    for (int t = 2; t <= 6; ++t)
        QVERIFY(db.createDataTable(t));
    {
        // This second DataBaseOperation works on the same project under a name of its own while db
        // stays open with its models loaded. What it removes is not announced to db, which is the
        // situation the test is after.
        DataBaseOperation other(QStringLiteral("presence_other"));
        QVERIFY(other.openDataBase(fx.projectPath()));
        other.openDataTable(0, true);
        if (change == "remove")
            QVERIFY(other.removeHoleFileData(k));
        other.releaseTableModels();
        PlainSql sql(fx.projectPath());
        if (change == "drop pixel")
            QVERIFY(sql.exec("DROP TABLE table_K_pixel"));
        if (change == "delete row")
            QVERIFY(sql.exec("DELETE FROM table_primary_info"));
        if (change == "drop index")
            QVERIFY(sql.exec("DROP TABLE table_primary_info"));
    }
    // The empty case is passed as an empty name and is not run through fx.path, which is there to
    // build paths for real names.
    QCOMPARE(int(db.holeFilePresence(asked.isEmpty() ? QString() : fx.path(asked))), presence);
    // Only read: nothing is made again.
    QCOMPARE(PlainSql(fx.projectPath()).tableNames().contains("table_K_pixel"),
             change.isEmpty() || change == "delete row" || change == "drop index");
    db.releaseTableModels();
}

// The data version moves for a write of another connection, and not for this connection's own writes or reads.
void TestHoleFileIndex::dataVersionTellsOtherWriters()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QCOMPARE(db.dataVersion(), qint64(-1)); // no project open
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    const qint64 first = db.dataVersion();
    // Versions of an open project are not negative, so -1 can only mean that none is open.
    QVERIFY(first >= 0);
    HeaderBytes h = makeHeader("K", 1, 1, 1, 1);
    QVERIFY(db.insertDrillHoleInfoRow(h.header(), fx.path("K.qsi")));
    QStringList paths;
    db.getHoleFilePathList(paths);
    QCOMPARE(db.dataVersion(), first);
    {
        // Another connection that only reads must leave the version as it was, or each look at the
        // project would make this side read everything again.
        PlainSql other(fx.projectPath());
        QVERIFY(other.scalar("SELECT count(*) FROM table_primary_info").isValid());
    }
    QCOMPARE(db.dataVersion(), first);
    {
        PlainSql other(fx.projectPath());
        QVERIFY(other.exec("UPDATE table_primary_info SET hole_num = 'K2'"));
    }
    const qint64 second = db.dataVersion();
    // Only the difference matters: callers compare with the value they kept and should not expect
    // a certain step or direction.
    QVERIFY(second != first);
    // Asking does not use the change up; the new value stays until the next write from elsewhere.
    QCOMPARE(db.dataVersion(), second);
    db.releaseTableModels();
}

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHoleFileIndex)
#include "tst_holefileindex.moc"
