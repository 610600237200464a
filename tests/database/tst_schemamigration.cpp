// Migration of rock and gamma tables written by earlier versions, built here with plain SQL.
#include <QSqlTableModel>
#include <QtTest>

#include "database/databaseoperation.h"
#include "support/projectdbfixture.h"

namespace
{

// Builds project tables in superseded column layouts with plain SQL, runs DataBaseOperation's
// transfer functions on them and checks the outcome through its own calls or by plain SQL again.
// Before each run init makes a new fixture and database object; openFile then opens the project
// and selects the hole file whose base name is part of the table names. Tests that need an old
// table create it before calling openFile. Runs that must change nothing are judged by text dumps
// taken before and after. replaceCoordIndexes and depthMm are tested as static functions, without
// opening a project.
const char *const kRockV2 = "CREATE TABLE %1 (id integer primary key autoincrement, start_depth double not null, "
                            "stop_depth double not null, start_pixel integer not null, stop_pixel integer not null, "
                            "rock_len double not null, abs_height double not null, rock_desc varchar(255) not null, "
                            "coord_pos varchar(255) not null%2)";
// The layout without gr_data_2; that column is what the gamma tests look for to tell a migrated
// table from an old one.
const char *const kGrOld =
    "CREATE TABLE %1 (id integer primary key autoincrement, data_idx integer not null, time "
    "integer not null, depth double not null, gr_data double not null, temp_data double not null)";

// Joins the stored CREATE statement and every row into one text, so comparing two dumps reveals a
// changed column as well as a changed, added or lost row.
QString dump(PlainSql &sql, const QString &table)
{
    QStringList lines;
    // The name is bound as a plain value here, whereas the SELECT below needs it quoted as an
    // identifier. This comparison is case-sensitive, unlike SQLite's own lookup of table names.
    lines << sql.scalar("SELECT sql FROM sqlite_master WHERE name = ?", {table}).toString();
    // SQLite promises no row order without ORDER BY, and two dumps of equal tables could then
    // differ.
    for (const QVariantList &row : sql.rows(QString("SELECT * FROM %1 ORDER BY id").arg(sqlQuoted(table)))) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << v.toString();
        lines << cells.join('|');
    }
    return lines.join('\n');
}

} // namespace

class TestSchemaMigration : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replaceCoordIndexes_data();
    void replaceCoordIndexes();
    void presentRockTableOnlyLogs();
    void rockVersion2();
    void rockVersion3And4_data();
    void rockVersion3And4();
    void failedRockMigrationLeavesTable();
    void rockTableNamedInOtherCaseIsMigrated();
    void gammaOnePerMillimetre();
    void gammaEmpty();
    void gammaOffGrid();
    void failedGammaMigrationLeavesTables();
    void gammaFarBelowTheImageIsRefused();
    void depthsSaturate_data();
    void depthsSaturate();

private:
    void openFile();
    // extraColumns is spliced in behind coord_pos and must be empty or begin with a comma.
    void createOldRock(const QString &extraColumns);
    void insertOldRock(const QString &desc, const QString &coord, const QString &extraValues = QString());
    // Depths are given in whole millimetres and stored in metres.
    void createOldGamma(int rows, int stepMm, int firstMm);
    // Declared before m_db so that it is also destroyed after it: the database object works on the
    // project path that the fixture supplies.
    QScopedPointer<ProjectDbFixture> m_fx;
    QScopedPointer<DataBaseOperation> m_db;
    QString m_file;
};

void TestSchemaMigration::init()
{
    m_fx.reset(new ProjectDbFixture);
    // The apostrophe would end an SQL string literal and the double quote a quoted identifier, so
    // a table name pasted in without escaping breaks the statement. The extension is not part of
    // the table names: this file's rock table is table_O'ld "1"_rock.
    m_file = m_fx->path("O'ld \"1\".qsi"); // quotes in the table names on purpose
    m_db.reset(new DataBaseOperation);
}

// Runs after failed tests too. Models go first because they use the connection, then the database
// object, and last the fixture whose path it had open.
void TestSchemaMigration::cleanup()
{
    if (m_db)
        m_db->releaseTableModels();
    m_db.reset();
    m_fx.reset();
}

// Selects m_file after opening, so later calls address the tables named after it. Some tests call
// it a second time to go through opening again with tables already in place.
void TestSchemaMigration::openFile()
{
    QVERIFY(m_db->openDataBase(m_fx->projectPath()));
    m_db->setCurrentHoleFile(m_file);
}

void TestSchemaMigration::createOldRock(const QString &extraColumns)
{
    PlainSql sql(m_fx->projectPath());
    QVERIFY2(sql.exec(QString(kRockV2).arg(sqlQuoted("table_O'ld \"1\"_rock"), extraColumns)),
             qPrintable(sql.lastError()));
}

void TestSchemaMigration::insertOldRock(const QString &desc, const QString &coord, const QString &extraValues)
{
    PlainSql sql(m_fx->projectPath());
    // The number of commas tells the layout: none for version 2, one in ", 5" for version 3, three
    // in ", 5, 11, 12" for version 4. Each value therefore needs its leading comma, and none may
    // contain a comma itself.
    const QString extraNames = extraValues.isEmpty()         ? QString()
                               : extraValues.count(',') == 1 ? ", desc_type"
                                                             : ", desc_type, h_angle, p_angle";
    // The description and coordinates are bound, while extraValues becomes part of the SQL text
    // and has to consist of valid literals.
    QVERIFY2(sql.exec(QString("INSERT INTO %1 (start_depth, stop_depth, start_pixel, stop_pixel, rock_len, abs_height, "
                              "rock_desc, coord_pos%2) VALUES (1, 2, 3, 4, 5, 6, ?, ?%3)")
                          .arg(sqlQuoted("table_O'ld \"1\"_rock"), extraNames, extraValues),
                      {desc, coord}),
             qPrintable(sql.lastError()));
}

// Row i lies at firstMm + i * stepMm with gamma 10 + i. With step 5 and first 10000, row 4 is at
// 10.020 m with gamma 14, which gammaOffGrid looks up later.
void TestSchemaMigration::createOldGamma(int rows, int stepMm, int firstMm)
{
    PlainSql sql(m_fx->projectPath());
    QVERIFY(sql.exec(QString(kGrOld).arg(sqlQuoted("table_O'ld \"1\"_grdata"))));
    // One transaction spares SQLite a commit for each inserted row.
    QVERIFY(sql.exec("BEGIN"));
    for (int i = 0; i < rows; ++i)
        QVERIFY(sql.exec(QString("INSERT INTO %1 (data_idx, time, depth, gr_data, temp_data) VALUES (?, ?, ?, ?, ?)")
                             .arg(sqlQuoted("table_O'ld \"1\"_grdata")),
                         {i, 1000 + i, (firstMm + i * stepMm) / 1000.0, 10.0 + i, 20.0}));
    QVERIFY(sql.exec("COMMIT"));
}

void TestSchemaMigration::replaceCoordIndexes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("oldStart");
    QTest::addColumn<int>("newStart");
    QTest::addColumn<int>("oldStop");
    QTest::addColumn<int>("newStop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "(0, 4); (100, 10); " << 4 << 20 << 10 << 50 << "(0, 20); (100, 50); ";
    // The 12 inside 112 must not be taken for the index 12. The stop index 30 does not occur, so
    // its new value 9 appears nowhere.
    QTest::newRow("whole numbers only") << "(0, 112); (5, 12); " << 12 << 7 << 30 << 9 << "(0, 112); (5, 7); ";
    // The new start equals the old stop. Two replacements in turn would carry 4 to 10 and on to
    // 16; the expected text has 10 for the first pair.
    QTest::newRow("single pass") << "(0, 4); (1, 10); " << 4 << 10 << 10 << 16 << "(0, 10); (1, 16); ";
    // The first number of a pair stays although it equals oldStart; only the second, 9, becomes
    // 18.
    QTest::newRow("x is not an index") << "(4, 9); " << 4 << 8 << 9 << 18 << "(4, 18); ";
}

void TestSchemaMigration::replaceCoordIndexes()
{
    QFETCH(QString, text);
    QFETCH(int, oldStart);
    QFETCH(int, newStart);
    QFETCH(int, oldStop);
    QFETCH(int, newStop);
    QFETCH(QString, expected);
    QCOMPARE(DataBaseOperation::replaceCoordIndexes(text, oldStart, newStart, oldStop, newStop), expected);
}

// createDataTable(2) makes the rock table in the present layout, and a transfer after reopening
// must leave its definition and contents as they were.
void TestSchemaMigration::presentRockTableOnlyLogs()
{
    openFile();
    QVERIFY(m_db->createDataTable(2));
    m_db->releaseTableModels();
    const QString table = "table_O'ld \"1\"_rock";
    QString before;
    {
        // The inner block ends this plain SQL object before the project is opened again.
        PlainSql sql(m_fx->projectPath());
        before = dump(sql, table);
    }
    openFile();
    m_db->transferRockTableNew();
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(dump(sql, table), before);
}

// Four old rows cover the derived types: an angle text gives type 2 with 56 and 23, two points
// without angles type 1, five points type 4, and empty coordinates type 0. Where the text holds no
// angles, both angle fields read -100.
void TestSchemaMigration::rockVersion2()
{
    createOldRock(QString());
    insertOldRock("NE56° ∠23°", "(1, 2); (3, 4); ");
    insertOldRock("裂隙", "(1, 2); (3, 4); ");
    insertOldRock("多边形", "(1, 1); (2, 2); (3, 3); (4, 4); (5, 5); ");
    insertOldRock("空", "");
    openFile();
    m_db->transferRockTableNew();
    // Opened only after the transfer, when the table has the columns that the list below is
    // checked for.
    m_db->openDataTable(2, true);
    QList<QSharedPointer<RockDescInfo>> marks;
    QVERIFY(m_db->getRockDescInfoList(marks));
    QCOMPARE(marks.size(), 4);
    QCOMPARE(marks.at(0)->desc_type, 2);
    QCOMPARE(marks.at(0)->h_angle, 56.0);
    QCOMPARE(marks.at(0)->p_angle, 23.0);
    QCOMPARE(marks.at(1)->desc_type, 1);
    QCOMPARE(marks.at(1)->h_angle, -100.0);
    QCOMPARE(marks.at(1)->p_angle, -100.0);
    QCOMPARE(marks.at(2)->desc_type, 4);
    QCOMPARE(marks.at(3)->desc_type, 0);
    for (const auto &m : marks)
        QCOMPARE(m->rock_width, 0.0);
    m_db->releaseTableModels();
    // A second run finds the present layout and changes nothing.
    const QString table = "table_O'ld \"1\"_rock";
    QString before;
    {
        PlainSql sql(m_fx->projectPath());
        before = dump(sql, table);
        // Shows that the first run really changed the layout. Without this, a transfer that never
        // did anything would pass the comparison at the end.
        QVERIFY(before.contains("rock_width"));
    }
    openFile();
    m_db->transferRockTableNew();
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(dump(sql, table), before);
}

void TestSchemaMigration::rockVersion3And4_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("values");
    QTest::addColumn<double>("hAngle");
    // Version 3 has a type but no angles, so the 56 has to come from the description text.
    QTest::newRow("version 3") << ", desc_type integer not null"
                               << ", 5" << 56.0;
    // Version 4 stores its own angles, and the stored 11 must win over the 56 in the text.
    QTest::newRow("version 4") << ", desc_type integer not null, h_angle double not null, p_angle double not null"
                               << ", 5, 11, 12" << 11.0;
}

// The same text yields type 2 in a version 2 table, so the stored 5 shows that an existing type is
// not derived anew.
void TestSchemaMigration::rockVersion3And4()
{
    QFETCH(QString, columns);
    QFETCH(QString, values);
    QFETCH(double, hAngle);
    createOldRock(columns);
    insertOldRock("NE56° ∠23°", "(1, 2); ", values);
    openFile();
    m_db->transferRockTableNew();
    m_db->releaseTableModels();
    PlainSql sql(m_fx->projectPath());
    // value(0) gives an empty row if the query fails, for instance because rock_width is absent,
    // and the checks below then fail without an index out of range.
    const QVariantList r =
        sql.rows(QString("SELECT desc_type, h_angle, rock_width FROM %1").arg(sqlQuoted("table_O'ld \"1\"_rock")))
            .value(0);
    QCOMPARE(r.value(0).toInt(), 5); // kept
    QCOMPARE(r.value(1).toDouble(), hAngle);
    QCOMPARE(r.value(2).toDouble(), 0.0);
}

void TestSchemaMigration::failedRockMigrationLeavesTable()
{
    createOldRock(QString());
    for (int i = 0; i < 5; ++i)
        insertOldRock(QString("NE5%1° ∠23°").arg(i), "(1, 2); (3, 4); ");
    const QString table = "table_O'ld \"1\"_rock";
    QString before;
    {
        PlainSql sql(m_fx->projectPath());
        // Stops the update at the third of five rows, when changes may already have been made.
        // RAISE(ABORT) undoes just the current statement and leaves the transaction open, so
        // earlier changes vanish only if the transfer rolls back. The trigger has its own name in
        // sqlite_master and stays out of the dump.
        QVERIFY(sql.exec(QString("CREATE TRIGGER fail_mid BEFORE UPDATE ON %1 WHEN OLD.id = 3 BEGIN "
                                 "SELECT RAISE(ABORT, 'injected'); END")
                             .arg(sqlQuoted(table))));
        before = dump(sql, table);
    }
    openFile();
    m_db->transferRockTableNew();
    m_db->releaseTableModels();
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(dump(sql, table), before);
}

// SQLite table names ignore ASCII case, so an old table written under a file name in other case is the
// file's table: it must be recognised as old and migrated, not taken for a present one.
void TestSchemaMigration::rockTableNamedInOtherCaseIsMigrated()
{
    createOldRock(QString());
    insertOldRock("NE56° ∠23°", "(1, 2); (3, 4); ");
    // Opens by hand instead of through openFile, which would select m_file with its original
    // spelling.
    QVERIFY(m_db->openDataBase(m_fx->projectPath()));
    m_db->setCurrentHoleFile(m_fx->path("O'LD \"1\".qsi"));
    m_db->transferRockTableNew();
    m_db->releaseTableModels();
    PlainSql sql(m_fx->projectPath());
    const QVariantList r = sql.rows(QString("SELECT desc_type, h_angle, p_angle, rock_width FROM %1")
                                        .arg(sqlQuoted("table_O'ld \"1\"_rock")))
                               .value(0);
    // Four values mean the query ran, hence that rock_width now exists in the table created under
    // the other spelling.
    QCOMPARE(r.size(), 4);
    QCOMPARE(r.value(0).toInt(), 2);
    QCOMPARE(r.value(1).toDouble(), 56.0);
    QCOMPARE(r.value(2).toDouble(), 23.0);
}

// Eleven samples from 10.000 to 10.010 m already lie one per millimetre, so the transfer adds
// gr_data_2 as 0 and keeps count and indexes: row 10 still holds 10 + 10 = 20.
void TestSchemaMigration::gammaOnePerMillimetre()
{
    createOldGamma(11, 1, 10000);
    openFile();
    m_db->openDataTable(5, true);
    m_db->transferGrDataTableNew();
    // The model is not opened again after the transfer, which therefore has to leave table 5
    // readable through it.
    QCOMPARE(m_db->getTableModel(5)->rowCount(), 11);
    m_db->releaseTableModels();
    PlainSql sql(m_fx->projectPath());
    const QString t = sqlQuoted("table_O'ld \"1\"_grdata");
    QCOMPARE(sql.scalar(QString("SELECT count(*) FROM %1 WHERE gr_data_2 = 0").arg(t)).toInt(), 11);
    QCOMPARE(sql.scalar(QString("SELECT gr_data FROM %1 WHERE data_idx = 10").arg(t)).toDouble(), 20.0);
}

// With no samples there is no depth range to fill, and the old table stays as it is, without even
// gaining gr_data_2.
void TestSchemaMigration::gammaEmpty()
{
    createOldGamma(0, 1, 0);
    const QString table = "table_O'ld \"1\"_grdata";
    QString before;
    {
        PlainSql sql(m_fx->projectPath());
        before = dump(sql, table);
    }
    openFile();
    m_db->openDataTable(5, true);
    m_db->transferGrDataTableNew();
    m_db->releaseTableModels();
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(dump(sql, table), before);
}

// Samples 5 mm apart must become one row per millimetre, and a mark that refers to sample rows has
// to follow to the new numbering.
void TestSchemaMigration::gammaOffGrid()
{
    createOldGamma(21, 5, 10000); // 10.000 m to 10.100 m every 5 mm
    openFile();
    // The mark must be stored before the gamma transfer, because that is what rewrites its
    // indexes.
    QVERIFY(m_db->createDataTable(6));
    m_db->openDataTable(6, true);
    GrRockDescInfo g;
    g.start_depth = 10.02;
    g.stop_depth = 10.05;
    g.start_idx = 4;
    g.stop_idx = 10;
    // Holds both old indexes, 4 and 10, and a 14 that is neither and must survive unchanged.
    g.coord_pos = "(0, 4); (100, 10); (0, 14); ";
    QVERIFY(m_db->insertGrRockDescInfoRow(g));
    m_db->openDataTable(5, true);
    m_db->transferGrDataTableNew();
    m_db->releaseTableModels();

    PlainSql sql(m_fx->projectPath());
    const QString t = sqlQuoted("table_O'ld \"1\"_grdata");
    QVERIFY(sql.scalar("SELECT sql FROM sqlite_master WHERE name = ?", {"table_O'ld \"1\"_grdata"})
                .toString()
                .contains("gr_data_2"));
    const int count = sql.scalar(QString("SELECT count(*) FROM %1").arg(t)).toInt();
    // The first depth is read back instead of assumed, and all expected indexes are taken from it.
    // Rounding is needed as metres times 1000 may fall just beside a whole number.
    const int firstMm = qRound(sql.scalar(QString("SELECT depth FROM %1 WHERE data_idx = 0").arg(t)).toDouble() * 1000);
    const int lastMm = qRound(sql.scalar(QString("SELECT max(depth) FROM %1").arg(t)).toDouble() * 1000);
    QCOMPARE(lastMm, 10100);
    QCOMPARE(count, lastMm - firstMm + 1); // one row per millimetre
    // Together with the row count this ties the numbering to a start at 0.
    QCOMPARE(sql.scalar(QString("SELECT max(data_idx) FROM %1").arg(t)).toInt(), count - 1);
    QCOMPARE(sql.scalar(QString("SELECT count(*) FROM %1 WHERE gr_data_2 <> 0").arg(t)).toInt(), 0);
    // The sample at 10.020 m (old row 4, gamma 14) sits at index 10020 - first.
    QCOMPARE(sql.scalar(QString("SELECT gr_data FROM %1 WHERE data_idx = ?").arg(t), {10020 - firstMm}).toDouble(),
             14.0);
    // Old row 4 was at 10.020 m and old row 10 at 10.050 m. If the grid began at 10000 mm, they
    // would become 20 and 50.
    const QVariantList mark =
        sql.rows(QString("SELECT start_idx, stop_idx, coord_pos FROM %1").arg(sqlQuoted("table_O'ld \"1\"_grrock")))
            .value(0);
    QCOMPARE(mark.value(0).toInt(), 10020 - firstMm);
    QCOMPARE(mark.value(1).toInt(), 10050 - firstMm);
    QCOMPARE(mark.value(2).toString(),
             QString("(0, %1); (100, %2); (0, 14); ").arg(10020 - firstMm).arg(10050 - firstMm));
}

// An old gamma table with one sample at 8.4 km beside an image 1 m deep: the sample is refused with a log
// line, and the table holds the grid down to the image's samples, not 8.4 million rows.
void TestSchemaMigration::gammaFarBelowTheImageIsRefused()
{
    createOldGamma(3, 1, 1000); // 1.000 m to 1.002 m
    {
        PlainSql sql(m_fx->projectPath());
        QVERIFY(sql.exec(QString("INSERT INTO %1 (data_idx, time, depth, gr_data, temp_data) VALUES (3, 1003, "
                                 "8388.608, 99, 20)")
                             .arg(sqlQuoted("table_O'ld \"1\"_grdata"))));
    }
    openFile();
    // Three image samples from 1.000 to 1.002 m give the transfer a depth to measure the stray
    // gamma sample against.
    QVERIFY(m_db->createDataTable(DataBaseOperation::TablePixel));
    QVERIFY(m_db->insertPixelDataList({0, 1, 2}, {0, 2, 4}, {1.0, 1.001, 1.002}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                      {0, 0, 0}));
    m_db->openDataTable(5, true);
    // Has to be announced before the call. QTest fails the test if no such warning arrives, so
    // this also checks that exactly one sample is reported as ignored.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^migrateGrDataTable: .* 忽略 1 条"));
    m_db->transferGrDataTableNew();
    m_db->releaseTableModels();

    PlainSql sql(m_fx->projectPath());
    const QString t = sqlQuoted("table_O'ld \"1\"_grdata");
    // The grid starts at depth 0, not at the first sample: 0 to 1002 mm inclusive makes 1003 rows.
    QCOMPARE(sql.scalar(QString("SELECT count(*) FROM %1").arg(t)).toInt(), 1003); // 0 to 1.002 m
    QCOMPARE(sql.scalar(QString("SELECT max(depth) FROM %1").arg(t)).toDouble(), 1.002);
}

// Depths in a project file may be anything: whole millimetres saturate at the deepest hole.
void TestSchemaMigration::depthsSaturate_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("mm");
    QTest::newRow("halves upward") << 1.0005 << 1001;
    QTest::newRow("negative") << -2.5 << -2500;
    // Converting a double outside the range of int is undefined in C++, so the limit of 15,000,000
    // mm, 15 km, has to apply before the conversion.
    QTest::newRow("beyond int") << 1e300 << 15000000;
    QTest::newRow("far above") << -1e300 << -15000000;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 15000000;
    // NaN fails every ordered comparison, so a clamp does not settle it; it is expected to count
    // as 0.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestSchemaMigration::depthsSaturate()
{
    QFETCH(double, metres);
    QFETCH(int, mm);
    QCOMPARE(DataBaseOperation::depthMm(metres), mm);
}

// The failure is planted in the marks table, not the gamma table, so both can stay unchanged only
// if the transfer treats them as one unit.
void TestSchemaMigration::failedGammaMigrationLeavesTables()
{
    createOldGamma(21, 5, 10000);
    openFile();
    QVERIFY(m_db->createDataTable(6));
    m_db->openDataTable(6, true);
    GrRockDescInfo g;
    g.start_depth = 10.02;
    g.stop_depth = 10.05;
    // The trigger fires per updated row, so at least one mark must exist for the failure to occur.
    QVERIFY(m_db->insertGrRockDescInfoRow(g));
    m_db->releaseTableModels();
    QString beforeGamma, beforeMarks;
    {
        PlainSql sql(m_fx->projectPath());
        QVERIFY(
            sql.exec(QString("CREATE TRIGGER fail_mark BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                         .arg(sqlQuoted("table_O'ld \"1\"_grrock"))));
        beforeGamma = dump(sql, "table_O'ld \"1\"_grdata");
        beforeMarks = dump(sql, "table_O'ld \"1\"_grrock");
    }
    openFile();
    m_db->openDataTable(5, true);
    m_db->transferGrDataTableNew();
    // After the failure the model must show the 21 old rows, not a partly built grid or nothing.
    QCOMPARE(m_db->getTableModel(5)->rowCount(), 21);
    m_db->releaseTableModels();
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(dump(sql, "table_O'ld \"1\"_grdata"), beforeGamma);
    QCOMPARE(dump(sql, "table_O'ld \"1\"_grrock"), beforeMarks);
}

// These tests use no widgets, so a QCoreApplication is enough. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSchemaMigration)
#include "tst_schemamigration.moc"
