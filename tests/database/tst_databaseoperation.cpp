// Connection, schema and table lifecycle of the project database, checked with plain SQL.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QSqlTableModel>
#include <QtTest>

#include "database/databaseoperation.h"
#include "datafiles/miscutils.h"
#include "support/projectdbfixture.h"

namespace
{

// Counts the program's own preset list, so the comparisons that use it follow a change to the
// presets; the places that state 14 have to be edited by hand.
int defaultTemplateCount()
{
    QList<QSharedPointer<RockDescTempInfo>> list;
    MiscUtils::getRockDescTempList(list);
    return list.size();
}

} // namespace

// Tables are addressed by type number: 0 is the project's index and 1 its templates, both with
// fixed names, while 2 to 6 belong to the current data file and take their names from it. Several
// tests work through DataBaseOperation in an inner block, release it, and then read the file with
// PlainSql, so that the result on disk is judged apart from the class's own models. Qt Test runs a
// slot once for each row that the slot with the same name plus _data supplies.
class TestDataBaseOperation : public QObject
{
    Q_OBJECT
private slots:
    void newProjectGetsSchemaAndTemplatesOnce();
    void schemaOfEveryTable_data();
    void schemaOfEveryTable();
    void refusesFilesThatAreNoProject_data();
    void refusesFilesThatAreNoProject();
    void projectConnectionsDistrustTheFile_data();
    void projectConnectionsDistrustTheFile();
    void tableNamesFollowTheDataFile_data();
    void tableNamesFollowTheDataFile();
    void invalidTypesTouchNothing_data();
    void invalidTypesTouchNothing();
    void existenceIgnoresAsciiCase();
    void sameTableBase_data();
    void sameTableBase();
    void hostileBaseNamesStayIdentifiers_data();
    void hostileBaseNamesStayIdentifiers();
    void createReplacesTableAndKeepsVideoIndex();
    void createReportsFailedStatement();
    void openKeepsRowsAndSelectReadsEveryRow();
    void selectOnMissingTableAndPixelType();
    void resetTemplatesWithoutTable();
    void templateInsertRollsBackOnFailure();
    void releaseLeavesNoConnection();
    void secondProjectInSameSession();
};

void TestDataBaseOperation::newProjectGetsSchemaAndTemplatesOnce()
{
    ProjectDbFixture fx;
    const QString path = fx.path("P-1.db");
    QVERIFY(!QFile::exists(path));
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(path));
        QVERIFY(QFile::exists(path));
        QVERIFY(!db.isDataTableExist(0)); // how the main window tells a new project
        // Types 2 to 6 have no name until a file is set. Here the project file itself serves:
        // P-1.db loses its suffix and its dash becomes an underscore, giving P_1.
        db.setCurrentHoleFile(path);
        QCOMPARE(db.getTableName(2), QString("table_P_1_rock"));
        db.openDataTable(0, true);
        db.openDataTable(1, true);
        QVERIFY(db.isDataTableExist(0));
        // Ends the models and the connection, so the next block really opens the file anew instead
        // of continuing with this session.
        db.releaseTableModels();
    }
    const int expected = defaultTemplateCount();
    // Pins the number, because an empty preset list would let the comparisons with expected pass
    // on an empty table.
    QCOMPARE(expected, 14);
    {
        // Opening the project again must not add the presets a second time.
        DataBaseOperation db;
        QVERIFY(db.openDataBase(path));
        db.setCurrentHoleFile(path);
        db.openDataTable(0, true);
        db.openDataTable(1, true);
        QList<QSharedPointer<RockDescTempInfo>> temps;
        db.getRockDescTempList(temps);
        QCOMPARE(temps.size(), expected);
        db.releaseTableModels();
    }
    PlainSql sql(path);
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_rock_desc_temp").toInt(), expected);
    QList<QSharedPointer<RockDescTempInfo>> presets;
    MiscUtils::getRockDescTempList(presets);
    // The ids are assigned in rising order, so sorting by id gives back the order of insertion and
    // row i can be compared with preset i.
    const QList<QVariantList> rows =
        sql.rows("SELECT desc_type, desc_info FROM table_primary_rock_desc_temp ORDER BY id");
    for (int i = 0; i < presets.size(); ++i) {
        QCOMPARE(rows.at(i).at(0).toInt(), presets.at(i)->desc_type);
        QCOMPARE(rows.at(i).at(1).toString(), presets.at(i)->desc_info);
    }
}

void TestDataBaseOperation::schemaOfEveryTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("table");
    // Each entry is name:type in the order of the table's columns. The leading id column is left
    // out here and checked separately.
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("index") << 0 << "table_primary_info"
                           << QStringList{"hole_num:varchar(255)",  "hole_diameter:double", "detect_depth:double",
                                          "file_path:varchar(255)", "file_size:double",     "pixel_depth:integer",
                                          "datetime:integer"};
    QTest::newRow("templates") << 1 << "table_primary_rock_desc_temp"
                               << QStringList{"desc_type:integer", "desc_info:varchar(255)"};
    QTest::newRow("rock") << 2 << "table_K12_rock"
                          << QStringList{"start_depth:double",     "stop_depth:double",      "start_pixel:integer",
                                         "stop_pixel:integer",     "rock_len:double",        "abs_height:double",
                                         "rock_desc:varchar(255)", "coord_pos:varchar(255)", "desc_type:integer",
                                         "h_angle:double",         "p_angle:double",         "rock_width:double"};
    QTest::newRow("pixel") << 3 << "table_K12_pixel"
                           << QStringList{"pixel_depth:integer", "encoder:integer", "depth:double",
                                          "angle_p:integer",     "angle_r:integer", "angle_h:integer",
                                          "pixel_offset:integer"};
    // The angles are double here but integer in the pixel table, although the names are the same.
    QTest::newRow("videoh") << 4 << "table_K12_videoh"
                            << QStringList{"data_idx:integer", "encoder:integer", "depth:double",    "angle_p:double",
                                           "angle_r:double",   "angle_h:double",  "file_idx:integer"};
    QTest::newRow("grdata") << 5 << "table_K12_grdata"
                            << QStringList{"data_idx:integer", "time:integer",     "depth:double",
                                           "gr_data:double",   "temp_data:double", "gr_data_2:double"};
    QTest::newRow("grrock") << 6 << "table_K12_grrock"
                            << QStringList{"start_depth:double", "stop_depth:double",      "start_idx:integer",
                                           "stop_idx:integer",   "rock_desc:varchar(255)", "coord_pos:varchar(255)",
                                           "desc_type:integer",  "mark_type:integer"};
}

void TestDataBaseOperation::schemaOfEveryTable()
{
    QFETCH(int, type);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    ProjectDbFixture fx;
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("K12.qsi"));
        QVERIFY(db.createDataTable(type));
        QCOMPARE(db.getTableName(type), table);
        QStringList names;
        for (const QString &c : columns)
            names << c.section(':', 0, 0);
        // columnNames must list the columns in table order and without id. The part before the
        // colon is the name, so "rock_desc:varchar(255)" gives "rock_desc".
        QCOMPARE(DataBaseOperation::columnNames(type), names);
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    const QList<QVariantList> info = sql.tableInfo(table);
    // The extra column is id at position 0, which shifts the expected column i to position i + 1.
    QCOMPARE(info.size(), columns.size() + 1);
    QCOMPARE(info.at(0).at(0).toString(), QString("id"));
    for (int i = 0; i < columns.size(); ++i) {
        // Rebuilds the name:type form from the first two fields of the table info; the type is
        // lowered because its case has no meaning to SQLite.
        QCOMPARE(info.at(i + 1).at(0).toString() + ":" + info.at(i + 1).at(1).toString().toLower(), columns.at(i));
        QCOMPARE(info.at(i + 1).at(2).toInt(), 1); // not null
    }
    // The stored CREATE text is needed here because autoincrement does not show up in SQLite's
    // column information.
    const QString create = sql.scalar("SELECT sql FROM sqlite_master WHERE name = ?", {table}).toString();
    QVERIFY2(create.contains("id integer primary key autoincrement"), qPrintable(create));
    for (const QString &c : columns)
        QVERIFY2(create.contains(c.section(':', 0, 0) + " "), qPrintable(create));
    // Indexes that SQLite makes by itself for a constraint have a null sql, so the condition
    // leaves those made by an explicit CREATE INDEX.
    const int indexes = sql.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql "
                                   "IS NOT NULL",
                                   {table})
                            .toInt();
    QCOMPARE(indexes, type == 4 ? 1 : 0);
}

void TestDataBaseOperation::refusesFilesThatAreNoProject_data()
{
    QTest::addColumn<QByteArray>("content");
    // Longer than the 100-byte header of an SQLite file, so the refusal has to come from the
    // content and not from the file being too short.
    QTest::newRow("text file") << QByteArray("not a database at all, just some text\n").repeated(50);
    QByteArray damaged("SQLite format 3");
    // The signature of an SQLite file is 16 bytes including a final null, which the string literal
    // above does not carry into the array. With it the file is 15 + 1 + 4080 = 4096 bytes: a
    // correct signature followed by header fields that make no sense.
    damaged.append('\0');
    damaged.append(QByteArray(4080, '\x5a'));
    QTest::newRow("damaged header") << damaged;
}

void TestDataBaseOperation::refusesFilesThatAreNoProject()
{
    QFETCH(QByteArray, content);
    ProjectDbFixture fx;
    const QString path = fx.path("wrong.db");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    DataBaseOperation db;
    QVERIFY(!db.openDataBase(path));
    QVERIFY(!db.isDataTableExist(0));
    // Goes on as a caller would that ignores the failed open. These calls must cope with having no
    // usable database.
    db.setCurrentHoleFile(path);
    db.openDataTable(0, true); // must not create anything in the refused file
    db.releaseTableModels();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares every byte, so an attempt to write a header or a table into the refused file would
    // show.
    QCOMPARE(f.readAll(), content);
}

void TestDataBaseOperation::projectConnectionsDistrustTheFile_data()
{
    QTest::addColumn<bool>("workerThread");
    QTest::newRow("window's connection") << false;
    QTest::newRow("worker's read connection") << true;
}

// A project file may come from anywhere: both connections to it run with SQLite's settings for untrusted
// files, so that the catalogue cannot be rewritten by a statement and the file's own triggers and views
// cannot call functions with side effects.
void TestDataBaseOperation::projectConnectionsDistrustTheFile()
{
    QFETCH(bool, workerThread);
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.path("P.db")));
    db.setCurrentHoleFile(fx.path("K1.qsi"));
    QVERIFY(db.createDataTable(0));

    int trustedSchema = -1, cellSizeCheck = -1;
    bool catalogueWritten = true;
    auto probe = [&] {
        // Looked up inside the probe so that it happens on the thread that runs it: Qt allows a
        // SQL connection to be used only in the thread that created it.
        QSqlQuery q(QSqlDatabase::database(db.readConnectionName()));
        if (q.exec(QStringLiteral("PRAGMA trusted_schema")) && q.next())
            trustedSchema = q.value(0).toInt();
        if (q.exec(QStringLiteral("PRAGMA cell_size_check")) && q.next())
            cellSizeCheck = q.value(0).toInt();
        if (!workerThread) {
            // On a connection with SQLite's default settings this would let the following UPDATE
            // through; here it must have no effect.
            q.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            // Sets sql to its own value, so the catalogue keeps its content even if the statement
            // is accepted. A failed exec is the wanted result.
            catalogueWritten =
                q.exec(QStringLiteral("UPDATE sqlite_master SET sql = sql WHERE name = 'table_primary_info'"));
            q.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        } else {
            catalogueWritten = false; // the worker's connection is read-only anyway
        }
    };
    if (workerThread) {
        QScopedPointer<QThread> thread(QThread::create(probe));
        thread->start();
        // The probe writes to local variables of this function by reference, so it has to be
        // finished before they are read.
        QVERIFY(thread->wait(30000));
    } else {
        probe();
    }
    QCOMPARE(trustedSchema, 0);
    QCOMPARE(cellSizeCheck, 1);
    QVERIFY(!catalogueWritten);
}

void TestDataBaseOperation::tableNamesFollowTheDataFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("base");
    // The folder is dropped, the name is cut at its first dot and the dash replaced: K-12.2.qsi
    // becomes K-12 and then K_12. Cutting at the last dot would leave K-12.2.
    QTest::newRow("dash and second dot") << "/data/x/K-12.2.qsi"
                                         << "K_12";
    QTest::newRow("plain") << "K12.qsi"
                           << "K12";
    // Blanks and non-ASCII letters stay as they are, so the table name is valid in SQL only when
    // quoted.
    QTest::newRow("blank and chinese") << "/a/钻孔 3.qsi"
                                       << "钻孔 3";
    QTest::newRow("no suffix") << "/a/H7"
                               << "H7";
}

void TestDataBaseOperation::tableNamesFollowTheDataFile()
{
    QFETCH(QString, file);
    QFETCH(QString, base);
    DataBaseOperation db;
    // The two project-wide names are there before any data file is set; a per-file type gives an
    // empty name until then.
    QCOMPARE(db.getTableName(0), QString("table_primary_info"));
    QCOMPARE(db.getTableName(1), QString("table_primary_rock_desc_temp"));
    QVERIFY(db.getTableName(2).isEmpty());
    db.setCurrentHoleFile(file);
    const QStringList suffixes{"_rock", "_pixel", "_videoh", "_grdata", "_grrock"};
    // The suffix list starts at type 2, hence t - 2: type 2 takes "_rock" and type 6 takes
    // "_grrock".
    for (int t = 2; t <= 6; ++t)
        QCOMPARE(db.getTableName(t), "table_" + base + suffixes.at(t - 2));
}

void TestDataBaseOperation::invalidTypesTouchNothing_data()
{
    QTest::addColumn<int>("type");
    // 7 and -1 are the nearest values outside the valid range of 0 to 6.
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
}

void TestDataBaseOperation::invalidTypesTouchNothing()
{
    QFETCH(int, type);
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("A.qsi"));
    QVERIFY(db.getTableName(type).isEmpty());
    QVERIFY(!db.isDataTableExist(type));
    // An unknown type counts as empty although it does not exist, so an empty result says nothing
    // about existence and isDataTableExist has to be asked as well.
    QVERIFY(db.isTableEmpty(type));
    QVERIFY(!db.createDataTable(type));
    QVERIFY(!db.selectTable(type));
    QVERIFY(!db.dropDataTable(type));
    QVERIFY(!db.getTableModel(type));
    db.releaseTableModels();
}

void TestDataBaseOperation::existenceIgnoresAsciiCase()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("K12.qsi"));
    QVERIFY(db.createDataTable(2));
    // Nothing is created under this spelling; the file still holds only the table made for K12.
    db.setCurrentHoleFile(fx.path("k12.qsi"));
    // SQLite would treat table_k12_rock as the same table: the check must say so.
    QVERIFY(db.isDataTableExist(2));
    QVERIFY(db.isTableExist("TABLE_K12_ROCK"));
    QVERIFY(!db.isTableExist("table_K13_rock"));
    db.releaseTableModels();
}

void TestDataBaseOperation::sameTableBase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("ascii case") << "/x/K12.qsi"
                                << "/y/k12.qsi" << true;
    QTest::newRow("dash and underscore") << "K-12.qsi"
                                         << "K_12.qsi" << true;
    // Both names are cut at the first dot, leaving A and a, which then differ only in ASCII case.
    QTest::newRow("second dot") << "A.1.qsi"
                                << "a.2.qsi" << true;
    QTest::newRow("different") << "K12.qsi"
                               << "K13.qsi" << false;
    // SQLite ignores case for ASCII letters only, so these two names stand for two separate
    // tables.
    QTest::newRow("non-ascii case is distinct") << "Ä1.qsi"
                                                << "ä1.qsi" << false;
}

// Two data files with the same base would use the same tables within one project, so the answer
// has to agree with how getTableName builds names and how SQLite compares them.
void TestDataBaseOperation::sameTableBase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(DataBaseOperation::isSameTableBase(a, b), same);
}

void TestDataBaseOperation::hostileBaseNamesStayIdentifiers_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("quotes") << "K\"12'a.qsi";
    // Square brackets are another way to quote a name in SQLite, so they must be kept as plain
    // characters of the name.
    QTest::newRow("blanks and brackets") << "hole [1] (b).qsi";
    // The double quote would end a quoted name early unless it is doubled, and the rest would then
    // be read as SQL. The name contains no dot before its suffix, so all of it reaches the table
    // name.
    QTest::newRow("semicolon injection") << "x\"; DROP TABLE victim; --.qsi";
    QTest::newRow("chinese") << "测试钻孔 ZK-1.qsi";
}

void TestDataBaseOperation::hostileBaseNamesStayIdentifiers()
{
    QFETCH(QString, file);
    ProjectDbFixture fx;
    {
        // Creates a table that has nothing to do with the data file; its survival at the end shows
        // that no statement reached beyond its own table.
        PlainSql sql(fx.projectPath());
        QVERIFY(sql.exec("CREATE TABLE victim (id integer)"));
    }
    QStringList expected{"table_primary_info", "table_primary_rock_desc_temp", "victim"};
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.projectPath());
        db.openDataTable(0, true);
        db.openDataTable(1, true);
        // From here on the difficult name applies. The index and template tables were opened
        // before and keep their fixed names.
        db.setCurrentHoleFile(fx.path(file));
        for (int t = 2; t <= 6; ++t) {
            QVERIFY2(db.createDataTable(t), qPrintable(db.getTableName(t)));
            QVERIFY(db.isDataTableExist(t));
            QVERIFY(db.isTableEmpty(t));
            expected << db.getTableName(t);
        }
        for (int t = 2; t <= 6; ++t)
            QVERIFY(db.selectTable(t));
        RockDescInfo mark;
        mark.start_depth = 1.5;
        // Carries both kinds of quotes and a semicolon, so stored values are tested along with
        // table names.
        mark.rock_desc = "it's \"quoted\"; DROP TABLE victim";
        QVERIFY(db.insertRockDescInfoRow(mark));
        QList<QSharedPointer<RockDescInfo>> marks;
        QVERIFY(db.getRockDescInfoList(marks));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first()->rock_desc, mark.rock_desc);
        marks.first()->rock_desc = "changed";
        // Writes the edited entry back to row 0, the only row of the table. The result is checked
        // further down by reading the list again.
        db.rockDescInfoChanged(0, *marks.first());
        GrRockDescInfo gmark;
        gmark.rock_desc = "g";
        QVERIFY(db.insertGrRockDescInfoRow(gmark));
        QList<QSharedPointer<GrRockDescInfo>> gmarks;
        QVERIFY(db.getGrRockDescInfoList(gmarks));
        QCOMPARE(gmarks.size(), 1);
        // The first row of a newly created autoincrement table has id 1.
        QCOMPARE(gmarks.first()->id, 1);
        QVERIFY(db.deleteGrRockDescInfoRows(gmarks));
        QVERIFY(db.isTableEmpty(6));
        // Emptied first so that the entry checked next comes from the table and is not the object
        // changed in memory above.
        marks.clear();
        QVERIFY(db.getRockDescInfoList(marks));
        QCOMPARE(marks.first()->rock_desc, QString("changed"));
        QVERIFY(!db.isTableEmpty(2));
        // Re-creating drops and creates the same table only.
        QVERIFY(db.createDataTable(2));
        QVERIFY(db.isTableEmpty(2));
        // Must remove all five tables of this data file, and nothing else, as the checks after the
        // block confirm.
        db.removeHoleFileData(fx.path(file));
        for (int t = 2; t <= 6; ++t)
            QVERIFY(!db.isDataTableExist(t));
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    QVERIFY(sql.tableNames().contains("victim"));
    QVERIFY(sql.tableNames().contains("table_primary_info"));
    // The three are the index, the templates and victim. SQLite's own sqlite_sequence, which
    // autoincrement brings along, must not be among the names for this count to hold.
    QCOMPARE(sql.tableNames().size(), 3);
    Q_UNUSED(expected);
}

void TestDataBaseOperation::createReplacesTableAndKeepsVideoIndex()
{
    ProjectDbFixture fx;
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("V1.qsi"));
        QVERIFY(db.createDataTable(4));
        {
            // Adds the row through a separate connection, so the class under test has to find it
            // in the file and cannot rely on its own bookkeeping.
            PlainSql sql(fx.projectPath());
            QVERIFY(
                sql.exec("INSERT INTO table_V1_videoh (data_idx, encoder, depth, angle_p, angle_r, angle_h, file_idx) "
                         "VALUES (1, 2, 3, 4, 5, 6, 7)"));
        }
        QVERIFY(!db.isTableEmpty(4));
        // Dropping a table in SQLite drops its indexes too, so the second creation has to make the
        // index again; the count of 1 at the end depends on it.
        QVERIFY(db.createDataTable(4));
        QVERIFY(db.isTableEmpty(4));
        db.openDataTable(1, false);
        QVERIFY(db.createDataTable(1)); // replaced: exactly the defaults again
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    QCOMPARE(sql.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                        {"index_table_V1_videoh_data_idx"})
                 .toInt(),
             1);
    // Had the old rows been kept, the presets would be there twice: 28 instead of 14.
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_rock_desc_temp").toInt(), defaultTemplateCount());
}

void TestDataBaseOperation::createReportsFailedStatement()
{
    ProjectDbFixture fx;
    {
        PlainSql sql(fx.projectPath());
        // A view of the same name is no table, so it is not dropped, and the CREATE must fail.
        QVERIFY(sql.exec("CREATE VIEW table_F1_rock AS SELECT 1 AS x"));
    }
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("F1.qsi"));
    QVERIFY(!db.createDataTable(2));
    // The failed creation must leave the connection usable, so the next table on it is made
    // normally.
    QVERIFY(db.createDataTable(3));
    db.releaseTableModels();
}

void TestDataBaseOperation::openKeepsRowsAndSelectReadsEveryRow()
{
    ProjectDbFixture fx;
    const int count = 700; // well past the framework's batch of 256 rows
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.path("M.qsi"));
        QVERIFY(db.createDataTable(2));
        db.releaseTableModels();
    }
    {
        PlainSql sql(fx.projectPath());
        // One transaction for all rows; otherwise each of the 700 inserts would be committed to
        // disk by itself.
        QVERIFY(sql.exec("BEGIN"));
        // Depths fall as ids rise: the first row gets 700 and the last gets 1. Rows returned in
        // order of insertion would therefore fail the sorting check.
        for (int i = 0; i < count; ++i)
            QVERIFY(sql.exec("INSERT INTO table_M_rock (start_depth, stop_depth, start_pixel, stop_pixel, rock_len, "
                             "abs_height, rock_desc, coord_pos, desc_type, h_angle, p_angle, rock_width) VALUES "
                             "(?, ?, 0, 0, 0, 0, ?, '', 1, 0, 0, 0)",
                             {count - i, count - i + 0.5, QString::number(i)}));
        QVERIFY(sql.exec("COMMIT"));
    }
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("M.qsi"));
    db.openDataTable(2, true); // exists: keeps every row
    // With SQLite, QSqlTableModel fetches 256 rows at a time and rowCount counts just those
    // fetched so far. The full 700 appear only if the rest is fetched before the model is handed
    // out.
    QCOMPARE(db.getTableModel(2)->rowCount(), count);
    RockDescInfo extra;
    // Smaller than the lowest depth of 1 but inserted last, so it has to move to the front of the
    // sorted list.
    extra.start_depth = 0.25;
    QVERIFY(db.insertRockDescInfoRow(extra));
    // After an insert the model must again hold every row, 701 now, and not fall back to the first
    // batch.
    QCOMPARE(db.getTableModel(2)->rowCount(), count + 1);
    QList<QSharedPointer<RockDescInfo>> marks;
    QVERIFY(db.getRockDescInfoList(marks));
    QCOMPARE(marks.size(), count + 1);
    for (int i = 1; i < marks.size(); ++i)
        QVERIFY(marks.at(i - 1)->start_depth <= marks.at(i)->start_depth);
    db.releaseTableModels();
}

void TestDataBaseOperation::selectOnMissingTableAndPixelType()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(!db.selectTable(0)); // no project open
    QVERIFY(!db.getTableModel(0));
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.setCurrentHoleFile(fx.path("N.qsi"));
    // No table has been made for this file, yet the call succeeds and gives a model without rows.
    // Success therefore does not prove that there is any data.
    QVERIFY(db.selectTable(2));
    QVERIFY(db.getTableModel(2));
    QCOMPARE(db.getTableModel(2)->rowCount(), 0);
    // The pixel type succeeds without ever getting a model, so callers have to check the pointer
    // even after a true result.
    QVERIFY(db.selectTable(3));
    QVERIFY(!db.getTableModel(3));
    db.releaseTableModels();
}

void TestDataBaseOperation::resetTemplatesWithoutTable()
{
    ProjectDbFixture fx;
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        // There is no template table yet, so the reset has to create it as well as fill it. No
        // data file is set, since the name of type 1 does not depend on one.
        db.resetRockDescTempTable();
        auto extra = QSharedPointer<RockDescTempInfo>::create();
        extra->desc_type = 3;
        extra->desc_info = "节理 'a' \"b\"";
        QVERIFY(db.insertRockDescTempList({extra}));
        QList<QSharedPointer<RockDescTempInfo>> temps;
        db.getRockDescTempList(temps);
        QCOMPARE(temps.size(), defaultTemplateCount() + 1);
        QCOMPARE(temps.last()->desc_info, extra->desc_info); // sorted by type: 3 after the presets' 2
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_rock_desc_temp").toInt(), defaultTemplateCount() + 1);
}

void TestDataBaseOperation::templateInsertRollsBackOnFailure()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(1, true);
    {
        PlainSql sql(fx.projectPath());
        // The trigger fails the third of four inserts, when two rows are already in. ABORT undoes
        // just the failing statement, so the first two disappear only if the whole list runs in
        // one transaction that is rolled back.
        QVERIFY(sql.exec("CREATE TRIGGER fail_third BEFORE INSERT ON table_primary_rock_desc_temp WHEN "
                         "NEW.desc_info = 'third' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    const int before = db.getTableModel(1)->rowCount();
    QList<QSharedPointer<RockDescTempInfo>> list;
    for (const char *text : {"first", "second", "third", "fourth"}) {
        auto t = QSharedPointer<RockDescTempInfo>::create();
        t->desc_type = 2;
        t->desc_info = text;
        list << t;
    }
    QVERIFY(!db.insertRockDescTempList(list));
    // The model must agree with the file after the failure and show none of the rolled back rows.
    QCOMPARE(db.getTableModel(1)->rowCount(), before);
    db.releaseTableModels();
    PlainSql sql(fx.projectPath());
    // Asks the file itself after the release; a row left over from before the failure would show
    // up here.
    QCOMPARE(
        sql.scalar("SELECT count(*) FROM table_primary_rock_desc_temp WHERE desc_info IN ('first', 'second')").toInt(),
        0);
}

void TestDataBaseOperation::releaseLeavesNoConnection()
{
    ProjectDbFixture fx;
    DataBaseOperation db;
    QVERIFY(db.openDataBase(fx.projectPath()));
    db.openDataTable(0, true);
    db.openDataTable(1, true);
    // Confirms that the connection is registered under this name, as otherwise its absence at the
    // end would prove nothing.
    QVERIFY(QSqlDatabase::contains(SqliteDataBaseHelper::connectionName()));
    db.releaseTableModels();
    QVERIFY(!db.getTableModel(0));
    QVERIFY(!db.getTableModel(1));
    // Models and queries have to go before their connection: Qt warns when a connection is removed
    // while still in use, and the objects left behind stop working.
    QVERIFY(!db.getSqlQuery());
    QVERIFY(!db.isDataBaseOpen());
    QVERIFY(!QSqlDatabase::contains(SqliteDataBaseHelper::connectionName()));
}

void TestDataBaseOperation::secondProjectInSameSession()
{
    // The main window keeps one service for the whole run: opening another project while the first
    // one's models are alive must re-aim them at the new file, not crash or read the old one.
    ProjectDbFixture fx;
    const QString first = fx.path("first.db");
    const QString second = fx.path("second.db");
    DataBaseOperation db;
    QVERIFY(db.openDataBase(first));
    db.setCurrentHoleFile(first);
    db.openDataTable(0, true);
    db.openDataTable(1, true);
    QList<QSharedPointer<RockDescTempInfo>> temps;
    db.getRockDescTempList(temps);
    QCOMPARE(temps.size(), 14);

    // There is deliberately no releaseTableModels before this call, so the models of the first
    // project are still alive when the file changes.
    QVERIFY(db.openDataBase(second));
    // The first project has its index table by now, so a true result would mean that the old file
    // is still being read.
    QVERIFY(!db.isDataTableExist(0));
    db.setCurrentHoleFile(second);
    db.openDataTable(0, true);
    db.openDataTable(1, true);
    temps.clear();
    db.getRockDescTempList(temps);
    QCOMPARE(temps.size(), 14);

    // Back to a project that already has its templates: they must be found again and not added
    // once more, which would give 28. The data file need not be set, as the template table's name
    // is fixed.
    QVERIFY(db.openDataBase(first));
    db.openDataTable(1, true);
    temps.clear();
    db.getRockDescTempList(temps);
    QCOMPARE(temps.size(), 14);
    db.releaseTableModels();
    PlainSql sql(second);
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_primary_rock_desc_temp").toInt(), 14);
}

QTEST_GUILESS_MAIN(TestDataBaseOperation)
#include "tst_databaseoperation.moc"
