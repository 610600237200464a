// Marks on the image and on the gamma log, and templates: stored, changed by id, deleted and read back.
#include <QSqlTableModel>
#include <QtTest>

#include "database/databaseoperation.h"
#include "support/projectdbfixture.h"

namespace
{

// Values are chosen so that loss shows: the stop depth has nine decimals and the height is
// negative. Rows are 100 per metre of depth, so mark(10.25) runs from row 1025 to row 1037. The id
// is not set here; the database gives it on insert.
RockDescInfo mark(double start, const QString &desc = QString())
{
    RockDescInfo m;
    m.desc_type = 2;
    m.start_depth = start;
    m.stop_depth = start + 0.123456789;
    m.start_pixel = int(start * 100);
    m.stop_pixel = int(start * 100) + 12;
    m.rock_len = 0.5;
    m.rock_width = 0.0021;
    m.abs_height = -12.25;
    m.h_angle = 123.456789;
    m.p_angle = 45.5;
    m.rock_desc = desc;
    m.coord_pos = "(1, 2); (3, 4); ";
    return m;
}

} // namespace

// Each test gets a new project from init, so ids in its tables start at 1, which several tests
// count on. Both objects are held by pointer so that they can be made and destroyed around each
// test in a fixed order.
class TestMarkRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstMarkRoundTrips();
    void orderedByStartDepth();
    void changeReachesTheMarkById();
    void changeOutsideTheModelChangesNothing();
    void deletes();
    void gammaMarks();
    void readAgainSeesAnotherConnection_data();
    void readAgainSeesAnotherConnection();
    void readAgainWithoutTableOrWhenLocked_data();
    void readAgainWithoutTableOrWhenLocked();
    void templatesAndMissingModels();

private:
    QScopedPointer<ProjectDbFixture> m_fx;
    QScopedPointer<DataBaseOperation> m_db;
};

// The current hole file has to be set before the tables are opened, because their names come from
// it: R1.qsi gives table_R1_rock for 2 and table_R1_grrock for 6. If the check in here fails, Qt
// Test does not run the test function.
void TestMarkRecords::init()
{
    m_fx.reset(new ProjectDbFixture);
    m_db.reset(new DataBaseOperation);
    QVERIFY(m_db->openDataBase(m_fx->projectPath()));
    m_db->setCurrentHoleFile(m_fx->path("R1.qsi"));
    for (int t : {2, 6})
        m_db->openDataTable(t, true);
}

// Takes things down in the reverse order of init: the models, the connection they use, then the
// fixture with the project file. Qt Test also calls this after a failed test, so the tests need no
// clean-up of their own.
void TestMarkRecords::cleanup()
{
    m_db->releaseTableModels();
    m_db.reset();
    m_fx.reset();
}

// Compares field by field what was put in with what the list gives back. QCOMPARE allows doubles a
// relative difference of about 1e-12, so a depth of 10.373456789 cut to a few decimals would still
// fail.
void TestMarkRecords::firstMarkRoundTrips()
{
    const RockDescInfo in = mark(10.25, "灰岩 it's \"quoted\" 56°∠23°");
    QVERIFY(m_db->insertRockDescInfoRow(in));
    QList<QSharedPointer<RockDescInfo>> list;
    QVERIFY(m_db->getRockDescInfoList(list));
    QCOMPARE(list.size(), 1);
    const RockDescInfo &out = *list.first();
    QCOMPARE(out.id, 1);
    QCOMPARE(out.desc_type, in.desc_type);
    QCOMPARE(out.start_depth, in.start_depth);
    QCOMPARE(out.stop_depth, in.stop_depth); // no rounding for marks
    QCOMPARE(out.start_pixel, in.start_pixel);
    QCOMPARE(out.stop_pixel, in.stop_pixel);
    QCOMPARE(out.rock_len, in.rock_len);
    QCOMPARE(out.rock_width, in.rock_width);
    QCOMPARE(out.abs_height, in.abs_height);
    QCOMPARE(out.h_angle, in.h_angle);
    QCOMPARE(out.p_angle, in.p_angle);
    QCOMPARE(out.rock_desc, in.rock_desc);
    QCOMPARE(out.coord_pos, in.coord_pos);
    PlainSql sql(m_fx->projectPath());
    // Reads the column directly, since a value changed on writing and changed back on reading
    // would pass the comparisons above.
    QCOMPARE(sql.scalar("SELECT h_angle FROM table_R1_rock WHERE id = 1").toDouble(), 123.456789);
}

// Two marks share depth 5.0, and both must be listed. Only the depths are compared, so the order
// of equal marks is left open.
void TestMarkRecords::orderedByStartDepth()
{
    for (double d : {5.0, 1.0, 5.0, 3.0})
        QVERIFY(m_db->insertRockDescInfoRow(mark(d)));
    QList<QSharedPointer<RockDescInfo>> list;
    QVERIFY(m_db->getRockDescInfoList(list));
    QVector<double> depths;
    for (const auto &m : list)
        depths << m->start_depth;
    QCOMPARE(depths, QVector<double>({1.0, 3.0, 5.0, 5.0}));
}

void TestMarkRecords::changeReachesTheMarkById()
{
    // 400 marks: past the framework's batch of 256, so the model must hold every row.
    {
        // One transaction around the inserts saves a commit for each of the 400 rows. They get ids
        // 1 to 400, and the mark with id n has the text 'm' followed by n - 1.
        PlainSql sql(m_fx->projectPath());
        QVERIFY(sql.exec("BEGIN"));
        for (int i = 0; i < 400; ++i)
            QVERIFY(sql.exec("INSERT INTO table_R1_rock (start_depth, stop_depth, start_pixel, stop_pixel, rock_len, "
                             "abs_height, rock_desc, coord_pos, desc_type, h_angle, p_angle, rock_width) VALUES (?, ?, "
                             "0, 0, 0, 0, ?, '', 1, 0, 0, 0)",
                             {i * 0.1, i * 0.1 + 0.05, QString("m%1").arg(i)}));
        QVERIFY(sql.exec("COMMIT"));
    }
    // The rows came in over another connection, so the model has to be read again to hold them.
    QVERIFY(m_db->selectTable(2));
    QList<QSharedPointer<RockDescInfo>> list;
    QVERIFY(m_db->getRockDescInfoList(list));
    QCOMPARE(list.size(), 400);
    // The dialog writes every record back by its list position; the first change moves mark 0 to the
    // end of the sorted model, so positions no longer match.
    list[0]->start_depth = 1000.0;
    list[0]->rock_desc = "moved";
    list[299]->rock_desc = "edited 300th";
    // Once mark 0 has moved to row 399, the other marks each stand one row higher: row 299 now
    // holds the mark with id 301. Writing by position would put 'edited 300th' into that one, so
    // the id in the record has to choose the row.
    for (int i = 0; i < list.size(); ++i)
        m_db->rockDescInfoChanged(i, *list.at(i));
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(sql.scalar("SELECT rock_desc FROM table_R1_rock WHERE id = 300").toString(), QString("edited 300th"));
    QCOMPARE(sql.scalar("SELECT rock_desc FROM table_R1_rock WHERE id = 1").toString(), QString("moved"));
    // Counts the marks that still have their first text: 400 less the two edited ones. A record
    // written to the wrong row would lower the count. The brackets are needed because || binds
    // tighter than the minus sign in SQL.
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_R1_rock WHERE rock_desc = 'm' || (id - 1)").toInt(), 398);
    QCOMPARE(m_db->getTableModel(2)->rowCount(), 400);
}

// Two ways to miss: a row past the end with id 0, and a valid row with an id that is not stored.
// In the second call row 0 does exist, but the change must not fall back on it and overwrite mark
// 'a'.
void TestMarkRecords::changeOutsideTheModelChangesNothing()
{
    QVERIFY(m_db->insertRockDescInfoRow(mark(1.0, "a")));
    RockDescInfo noId = mark(2.0, "b");
    noId.id = 0;
    m_db->rockDescInfoChanged(1, noId); // row == row count
    RockDescInfo unknown = mark(2.0, "c");
    unknown.id = 77;
    m_db->rockDescInfoChanged(0, unknown); // no such id
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(sql.column("SELECT rock_desc FROM table_R1_rock"), QVariantList({"a"}));
}

void TestMarkRecords::deletes()
{
    QVERIFY(m_db->insertRockDescInfoRow(mark(1.0)));
    QVERIFY(m_db->insertRockDescInfoRow(mark(2.0)));
    QList<QSharedPointer<RockDescInfo>> read;
    QVERIFY(m_db->getRockDescInfoList(read));
    QCOMPARE(read.first()->id, 1);
    // A mark whose row is gone already is no failure.
    auto noRow = QSharedPointer<RockDescInfo>::create(*read.first());
    noRow->id = 99;
    // True tells that the statements ran, not that a row was deleted, so deleting a mark that
    // someone else removed first does not look like an error.
    QVERIFY(m_db->deleteRockDescInfoRows({noRow}));
    QCOMPARE(m_db->getTableModel(2)->rowCount(), 2);
    QVERIFY(m_db->deleteRockDescInfoRows({read.first()}));
    // The model must have been refreshed by the delete itself, as the test does not select the
    // table again.
    QCOMPARE(m_db->getTableModel(2)->rowCount(), 1);
    PlainSql sql(m_fx->projectPath());
    // The remaining mark keeps id 2; ids are not closed up after a delete, so records held by a
    // caller stay valid.
    QCOMPARE(sql.column("SELECT id FROM table_R1_rock"), QVariantList({2}));
    // A statement that fails (here: the table is gone) is reported as a failure.
    QVERIFY(m_db->dropDataTable(6));
    auto gamma = QSharedPointer<GrRockDescInfo>::create();
    gamma->id = 1;
    QVERIFY(!m_db->deleteGrRockDescInfoRows({gamma}));
    // This object has neither a project nor a hole file, so there is no table to delete from and
    // both calls must return false.
    DataBaseOperation unnamed;
    noRow->id = 2;
    gamma->id = 2;
    QVERIFY(!unnamed.deleteRockDescInfoRows({noRow}));
    QVERIFY(!unnamed.deleteGrRockDescInfoRows({gamma}));
}

// Stores two gamma marks from one reused record. The second starts at index 5 and the first at 20,
// so the sorted list holds id 2 at position 0 and id 1 at position 1.
void TestMarkRecords::gammaMarks()
{
    GrRockDescInfo g;
    g.desc_type = 7;
    g.mark_type = 2;
    g.start_depth = 10.02;
    g.stop_depth = 10.05;
    g.start_idx = 20;
    g.stop_idx = 50;
    g.coord_pos = "(0, 20); (100, 50); ";
    g.rock_desc = "砂岩 'x'";
    QVERIFY(m_db->insertGrRockDescInfoRow(g));
    g.start_idx = 5;
    g.rock_desc = "second";
    QVERIFY(m_db->insertGrRockDescInfoRow(g));
    QList<QSharedPointer<GrRockDescInfo>> list;
    QVERIFY(m_db->getGrRockDescInfoList(list));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->rock_desc, QString("second")); // sorted by start index
    QCOMPARE(list.at(1)->id, 1);
    QCOMPARE(list.at(1)->desc_type, 7);
    QCOMPARE(list.at(1)->mark_type, 2);
    QCOMPARE(list.at(1)->stop_idx, 50);
    QCOMPARE(list.at(1)->coord_pos, QString("(0, 20); (100, 50); "));
    list.at(1)->rock_desc = "changed";
    // Moving the start from 20 to 1 puts the mark with id 1 ahead of the one starting at 5. The
    // model now has them in the opposite order from the list, and the next change, given with
    // position 0, must still reach id 2.
    list.at(1)->start_idx = 1;
    m_db->grRockDescInfoChanged(1, *list.at(1));
    list.at(0)->rock_desc = "changed too"; // its row moved to 1 after the change above
    m_db->grRockDescInfoChanged(0, *list.at(0));
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(sql.column("SELECT rock_desc FROM table_R1_grrock ORDER BY id"), QVariantList({"changed", "changed too"}));
    // Cleared first, so that the count of 2 belongs to this read alone.
    list.clear();
    QVERIFY(m_db->getGrRockDescInfoList(list));
    QCOMPARE(list.size(), 2);
    // Picks the mark by its id, because its position changed with the edits above.
    QVERIFY(m_db->deleteGrRockDescInfoRows({list.at(0)->id == 1 ? list.at(0) : list.at(1)}));
    QCOMPARE(sql.scalar("SELECT count(*) FROM table_R1_grrock").toInt(), 1);
}

// Texts of the marks (or gamma marks) of the current file, read again from the project or from the model as read
// last; empty with a failed read.
QStringList readTexts(DataBaseOperation &db, bool gamma, bool again, bool *ok = nullptr)
{
    // The two kinds of mark have different record types, so each branch has its own list and only
    // the texts are returned, which lets one test body serve both. The result of the read goes out
    // through ok, for callers that must tell an empty table from a failed read.
    QStringList texts;
    bool read = false;
    if (gamma) {
        QList<QSharedPointer<GrRockDescInfo>> list;
        read = again ? db.readGrRockDescInfoList(list) : db.getGrRockDescInfoList(list);
        for (const auto &m : list)
            texts << m->rock_desc;
    } else {
        QList<QSharedPointer<RockDescInfo>> list;
        read = again ? db.readRockDescInfoList(list) : db.getRockDescInfoList(list);
        for (const auto &m : list)
            texts << m->rock_desc;
    }
    if (ok)
        *ok = read;
    return texts;
}

// The order column differs by kind: marks are sorted by start depth, gamma marks by start index.
void TestMarkRecords::readAgainSeesAnotherConnection_data()
{
    QTest::addColumn<bool>("gamma");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("orderColumn");
    QTest::newRow("marks") << false << "table_R1_rock"
                           << "start_depth";
    QTest::newRow("gamma marks") << true << "table_R1_grrock"
                                 << "start_idx";
}

// Another program on the project stores a mark, changes one and deletes one after this connection read them: the
// model keeps what it read, a read again gives the project's marks in the model's order.
void TestMarkRecords::readAgainSeesAnotherConnection()
{
    QFETCH(bool, gamma);
    QFETCH(QString, table);
    QFETCH(QString, orderColumn);
    PlainSql other(m_fx->projectPath());
    // The table name is put in with arg() because SQL cannot bind a name; the values are bound.
    // Both statements take the same five values in the same order, so store() below works for
    // either kind.
    const QString insert = gamma ? QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_idx, stop_idx, "
                                                  "rock_desc, coord_pos, desc_type, mark_type) VALUES (?, ?, ?, ?, ?, "
                                                  "'', 3, 0)")
                                 : QStringLiteral("INSERT INTO %1 (start_depth, stop_depth, start_pixel, stop_pixel, "
                                                  "rock_len, abs_height, rock_desc, coord_pos, desc_type, h_angle, "
                                                  "p_angle, rock_width) VALUES (?, ?, ?, ?, 0, 0, ?, '', 2, 300.39, "
                                                  "45, 0)");
    // The row or index is derived from the depth, so both sort columns give the same order: 4.846
    // becomes 484, between 200 for 2.0 and 600 for 6.0.
    auto store = [&](double depth, const QString &text) {
        return other.exec(insert.arg(table), {depth, depth + 0.09, int(depth * 100), int(depth * 100) + 9, text});
    };
    // Stored out of order on purpose, so that the list a, b, gone can only come from sorting.
    QVERIFY(store(6.0, "b"));
    QVERIFY(store(2.0, "a"));
    QVERIFY(store(8.0, "gone"));
    bool ok = false;
    // init opened the model while the table was still empty, so this first read already has to
    // fetch rows stored by the other connection.
    QCOMPARE(readTexts(*m_db, gamma, true, &ok), QStringList({"a", "b", "gone"}));
    QVERIFY(ok);

    QVERIFY(store(4.846, "fracture of the other"));
    QVERIFY(other.exec(QStringLiteral("UPDATE %1 SET rock_desc = 'b changed' WHERE rock_desc = 'b'").arg(table)));
    QVERIFY(other.exec(QStringLiteral("DELETE FROM %1 WHERE rock_desc = 'gone'").arg(table)));
    // An ordinary get must still give the earlier state, including the deleted mark and the old
    // text; only the read below goes back to the project.
    QCOMPARE(readTexts(*m_db, gamma, false), QStringList({"a", "b", "gone"}));
    const QStringList expected{"a", "fracture of the other", "b changed"};
    QCOMPARE(readTexts(*m_db, gamma, true, &ok), expected);
    QVERIFY(ok);
    // The model holds them now too, and the order is the table's own by that column.
    QCOMPARE(readTexts(*m_db, gamma, false), expected);
    QCOMPARE(other.column(QStringLiteral("SELECT rock_desc FROM %1 ORDER BY %2").arg(table, orderColumn)),
             QVariantList({"a", "fracture of the other", "b changed"}));
}

void TestMarkRecords::readAgainWithoutTableOrWhenLocked_data()
{
    QTest::addColumn<bool>("gamma");
    QTest::newRow("marks") << false;
    QTest::newRow("gamma marks") << true;
}

// A file without the table has no marks; a project that another program holds locked longer than a read waits
// is a failed read, said as such, not an empty list.
void TestMarkRecords::readAgainWithoutTableOrWhenLocked()
{
    QFETCH(bool, gamma);
    QVERIFY(m_db->insertRockDescInfoRow(mark(1.0, "m")));
    GrRockDescInfo g;
    g.rock_desc = "m";
    QVERIFY(m_db->insertGrRockDescInfoRow(g));

    // Opens the same project for R2.qsi, for which the test makes no mark tables. The read must
    // succeed with an empty list, and the check after it shows that no model is left behind for a
    // table that is not there.
    DataBaseOperation bare(QStringLiteral("bare_hole"));
    QVERIFY(bare.openDataBase(m_fx->projectPath()));
    bare.setCurrentHoleFile(m_fx->path("R2.qsi"));
    bool ok = false;
    QVERIFY(readTexts(bare, gamma, true, &ok).isEmpty());
    QVERIFY(ok);
    QVERIFY(!bare.getTableModel(gamma ? DataBaseOperation::TableGrRock : DataBaseOperation::TableRock));

    // A short wait, so that the locked read gives up soon instead of holding up the test.
    m_db->setBusyTimeout(50);
    PlainSql other(m_fx->projectPath());
    // The exclusive transaction keeps m_db from reading until the ROLLBACK below.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    QVERIFY(readTexts(*m_db, gamma, true, &ok).isEmpty());
    QVERIFY(!ok);
    // The error has to be recognisable as a lock, so that a caller can try again later instead of
    // reporting a damaged project.
    QVERIFY2(DataBaseOperation::isBusyErrorText(m_db->lastErrorText()), qPrintable(m_db->lastErrorText()));
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    // The same object must work again once the lock is gone; a failed read may not leave it
    // unusable.
    QCOMPARE(readTexts(*m_db, gamma, true, &ok), QStringList({"m"}));
    QVERIFY(ok);
}

// With nothing opened, the mark reads and the insert return false, while the template list has no
// result to check and just stays empty.
void TestMarkRecords::templatesAndMissingModels()
{
    DataBaseOperation fresh;
    QList<QSharedPointer<RockDescTempInfo>> temps;
    fresh.getRockDescTempList(temps);
    QVERIFY(temps.isEmpty());
    QList<QSharedPointer<RockDescInfo>> marks;
    QVERIFY(!fresh.getRockDescInfoList(marks));
    QVERIFY(!fresh.insertRockDescInfoRow(mark(1)));
    QList<QSharedPointer<GrRockDescInfo>> gmarks;
    QVERIFY(!fresh.getGrRockDescInfoList(gmarks));

    // init opens only tables 2 and 6, so the template table is opened here.
    m_db->openDataTable(1, true);
    auto t = QSharedPointer<RockDescTempInfo>::create();
    t->desc_type = 5;
    t->desc_info = "水平线 \"a\" 'b'";
    QVERIFY(m_db->insertRockDescTempList({t}));
    m_db->getRockDescTempList(temps);
    // The checks look only at the last entry and at the change in size, so the test holds whether
    // or not a new project already has templates.
    QVERIFY(!temps.isEmpty());
    QCOMPARE(temps.last()->desc_type, 5);
    QCOMPARE(temps.last()->desc_info, t->desc_info);
    QVERIFY(temps.last()->id > 0);
    // Deletes by the id read back from the table; the record t that was inserted is not consulted
    // for it.
    QVERIFY(m_db->deleteRockDescTempRow(temps.last()->id));
    QList<QSharedPointer<RockDescTempInfo>> after;
    m_db->getRockDescTempList(after);
    QCOMPARE(after.size(), temps.size() - 1);
}

QTEST_GUILESS_MAIN(TestMarkRecords)
#include "tst_markrecords.moc"
