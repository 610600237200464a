// Depth recalculation after a changed pulse step or start depth.
#include <QtTest>

#include "app/systemconfig.h"
#include "database/databaseoperation.h"
#include "support/projectdbfixture.h"

// Qt Test runs init and cleanup around each test function and each data row, so a changed table
// never reaches the next case.
class TestDepthRecalculation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replaceDepthTexts_data();
    void replaceDepthTexts();
    void pulseStepChange();
    void equalOrZeroStepsChangeNothing_data();
    void equalOrZeroStepsChangeNothing();
    void startDepthShift();
    void startDepthShiftFindsTheShownDepths();
    void failedUpdateRollsBack();
    void noNamesNoStatements();

private:
    // Not a slot, so Qt Test does not run it by itself; the tests that need rows call it first.
    void fillTables();
    // Declared before m_db and therefore destroyed after it, so the project outlives the database
    // object that works on it.
    QScopedPointer<ProjectDbFixture> m_fx;
    QScopedPointer<DataBaseOperation> m_db;
};

void TestDepthRecalculation::init()
{
    m_fx.reset(new ProjectDbFixture);
    m_db.reset(new DataBaseOperation);
    QVERIFY(m_db->openDataBase(m_fx->projectPath()));
    m_db->setCurrentHoleFile(m_fx->path("D1.qsi"));
    // If one of these checks fails, Qt Test skips the test function instead of running it on a
    // half-built project.
    for (int t : {2, 3, 4, 5})
        QVERIFY(m_db->createDataTable(t));
    m_db->selectTable(2);
    m_db->selectTable(5);
}

void TestDepthRecalculation::cleanup()
{
    // Teardown runs against the order of init: first the table models, then the database object,
    // and last the fixture with the project file.
    m_db->releaseTableModels();
    m_db.reset();
    m_fx.reset();
}

void TestDepthRecalculation::fillTables()
{
    // Start depth 10 m, pulse step 0.5 mm: encoder 2000 lies at 11.000 m.
    QVERIFY(m_db->insertPixelDataList({0, 1}, {2000, 600}, {11.0, 10.3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}));
    QVERIFY(m_db->insertVideoHDataList({0}, {2000}, {11.0}, {0}, {0}, {0}, {1}));
    auto g = QSharedPointer<GrDataFileRecord>::create();
    // The record takes millimetres while the table is read back in metres: 11000 is checked as
    // 11.0 further down.
    g->depth = 11000;
    QVERIFY(m_db->insertGrDataList({g}));
    RockDescInfo attitude;
    attitude.desc_type = 2;
    attitude.start_depth = 10.25;
    attitude.stop_depth = 10.4;
    // Two near misses stand beside the real depths: 110.250 ends in the start depth and 10.2500
    // begins with it. Neither may change when the depths shift.
    attitude.rock_desc = "深度 10.250~10.400 m, 110.250 不变, 10.2500 不变";
    QVERIFY(m_db->insertRockDescInfoRow(attitude));
    RockDescInfo gap;
    gap.desc_type = 1;
    gap.start_depth = 10.3;
    // The fourth decimal is lost at three shown decimals, so this value reveals whether a shift
    // rounds the stored depth.
    gap.stop_depth = 10.3004;
    gap.rock_desc = "10.300";
    QVERIFY(m_db->insertRockDescInfoRow(gap));
    RockDescInfo none;
    none.desc_type = 0;
    none.start_depth = 10.5;
    none.stop_depth = 10.6;
    QVERIFY(m_db->insertRockDescInfoRow(none));
}

void TestDepthRecalculation::replaceDepthTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldStart");
    QTest::addColumn<QString>("newStart");
    QTest::addColumn<QString>("oldStop");
    QTest::addColumn<QString>("newStop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "10.250-10.400"
                          << "10.250"
                          << "12.750"
                          << "10.400"
                          << "12.900"
                          << "12.750-12.900";
    // The digit before 10.250 inside 110.250 rules out a match, while the separate number is
    // replaced. The "x" would appear in the result if the old stop were matched by mistake.
    QTest::newRow("tail of a longer number") << "110.250 and 10.250"
                                             << "10.250"
                                             << "12.750"
                                             << "10.400"
                                             << "x"
                                             << "110.250 and 12.750";
    // Here the extra digit follows: 10.2500 contains 10.250 but is a different number text, so it
    // stays whole.
    QTest::newRow("longer decimals") << "10.2500"
                                     << "10.250"
                                     << "12.750"
                                     << "10.400"
                                     << "x"
                                     << "10.2500";
    // Shifted by 0.15: the new start equals the old stop; a replaced number is not replaced again.
    QTest::newRow("single pass") << "10.250~10.400"
                                 << "10.250"
                                 << "10.400"
                                 << "10.400"
                                 << "10.550"
                                 << "10.400~10.550";
    // Both pairs are the same, so either one may supply the new text, but each of the two
    // occurrences has to be replaced.
    QTest::newRow("equal start and stop") << "5.000 at 5.000"
                                          << "5.000"
                                          << "6.000"
                                          << "5.000"
                                          << "6.000"
                                          << "6.000 at 6.000";
    QTest::newRow("no numbers") << "裂隙"
                                << "1.000"
                                << "2.000"
                                << "3.000"
                                << "4.000"
                                << "裂隙";
}

void TestDepthRecalculation::replaceDepthTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, oldStart);
    QFETCH(QString, newStart);
    QFETCH(QString, oldStop);
    QFETCH(QString, newStop);
    QFETCH(QString, expected);
    // A static call on plain strings; none of the tables made in init takes part.
    QCOMPARE(DataBaseOperation::replaceDepthTexts(text, oldStart, newStart, oldStop, newStop), expected);
}

void TestDepthRecalculation::pulseStepChange()
{
    fillTables();
    // Arguments are start depth in metres, then old and new step in millimetres. Encoder 2000 now
    // gives 10 + 2000 * 1.0 / 1000 = 12.0, and encoder 600 gives 10.6.
    m_db->encoderPulseChanged(10.0, 0.5, 1.0);
    m_db->grDataEncoderPulseChanged(10.0, 0.5, 1.0);
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(sql.column("SELECT depth FROM table_D1_pixel ORDER BY id"), QVariantList({12.0, 10.6}));
    QCOMPARE(sql.scalar("SELECT depth FROM table_D1_videoh").toDouble(), 12.0);
    // The gamma record was given just a depth here. Its distance from the start, 1 m, doubles with
    // the step, so 11.0 becomes 12.0.
    QCOMPARE(sql.scalar("SELECT depth FROM table_D1_grdata").toDouble(), 12.0);
    // Marks do not follow the pulse step; their start depths stay as inserted.
    QCOMPARE(sql.column("SELECT start_depth FROM table_D1_rock ORDER BY id"), QVariantList({10.25, 10.3, 10.5}));
}

void TestDepthRecalculation::equalOrZeroStepsChangeNothing_data()
{
    QTest::addColumn<double>("oldStep");
    QTest::addColumn<double>("newStep");
    QTest::newRow("equal") << 0.5 << 0.5;
    // Scaling by new step over old step has no result for an old step of zero. A new step of zero
    // would pull the depths onto the start depth, 10.0. Both cases must leave the rows alone.
    QTest::newRow("old zero") << 0.0 << 0.5;
    QTest::newRow("new zero") << 0.5 << 0.0;
}

void TestDepthRecalculation::equalOrZeroStepsChangeNothing()
{
    QFETCH(double, oldStep);
    QFETCH(double, newStep);
    fillTables();
    m_db->grDataEncoderPulseChanged(10.0, oldStep, newStep);
    PlainSql sql(m_fx->projectPath());
    QCOMPARE(sql.scalar("SELECT depth FROM table_D1_videoh").toDouble(), 11.0);
    QCOMPARE(sql.scalar("SELECT depth FROM table_D1_grdata").toDouble(), 11.0);
}

void TestDepthRecalculation::startDepthShift()
{
    // The texts in fillTables show three decimals, and the shift looks for depths written that
    // way, so the setting has to match before startDepthChanged runs.
    SystemConfig::setRockDepthDecimalLen(3);
    fillTables();
    m_db->startDepthChanged(10.0, 12.5);
    PlainSql sql(m_fx->projectPath());
    // The shift is 12.5 - 10.0 = 2.5, added to each depth: 11.0 becomes 13.5 and 10.3 becomes
    // 12.8.
    QCOMPARE(sql.column("SELECT depth FROM table_D1_pixel ORDER BY id"), QVariantList({13.5, 12.8}));
    const QList<QVariantList> rock =
        sql.rows("SELECT start_depth, stop_depth, rock_desc FROM table_D1_rock ORDER BY id");
    // QCOMPARE on two doubles allows a tiny relative difference, so the sum need not match the
    // literal to the last bit.
    QCOMPARE(rock.at(0).at(0).toDouble(), 12.75);
    QCOMPARE(rock.at(0).at(1).toDouble(), 12.9);
    QCOMPARE(rock.at(0).at(2).toString(), QString("深度 12.750~12.900 m, 110.250 不变, 10.2500 不变"));
    // Gap width: depths shift at full precision, the text stays.
    QCOMPARE(rock.at(1).at(1).toDouble(), 10.3004 + 2.5);
    // This text equals the row's own start depth as shown, so it would turn into 12.800 if type 1
    // texts were rewritten like those of type 2.
    QCOMPARE(rock.at(1).at(2).toString(), QString("10.300"));
    QCOMPARE(rock.at(2).at(0).toDouble(), 10.5); // type 0 unchanged
    // Depth-file and gamma tables are left as they are.
    QCOMPARE(sql.scalar("SELECT depth FROM table_D1_videoh").toDouble(), 11.0);
    QCOMPARE(sql.scalar("SELECT depth FROM table_D1_grdata").toDouble(), 11.0);
}

// An attitude's text shows its depths as every depth column rounds them (10.0125 shows 10.013, though the double
// lies just below): the shift finds those texts and writes the new ones the same way.
void TestDepthRecalculation::startDepthShiftFindsTheShownDepths()
{
    SystemConfig::setRockDepthDecimalLen(3);
    RockDescInfo attitude;
    attitude.desc_type = 2;
    // Cutting or rounding the raw double to three decimals would give 10.012, which is not in the
    // text, and nothing would be replaced.
    attitude.start_depth = 10.0125;
    attitude.stop_depth = 10.1375;
    attitude.rock_desc = "深度 10.013~10.138 m";
    QVERIFY(m_db->insertRockDescInfoRow(attitude));
    m_db->startDepthChanged(10.0, 12.5);
    PlainSql sql(m_fx->projectPath());
    // 10.0125 + 2.5 = 12.5125 shows as 12.513, and 10.1375 + 2.5 = 12.6375 shows as 12.638.
    QCOMPARE(sql.scalar("SELECT rock_desc FROM table_D1_rock").toString(), QString("深度 12.513~12.638 m"));
}

void TestDepthRecalculation::failedUpdateRollsBack()
{
    fillTables();
    {
        PlainSql sql(m_fx->projectPath());
        // The trigger fires on the second row, when the first may already be updated. RAISE(ABORT)
        // undoes just the failing statement, so restoring earlier updates takes a rollback of the
        // whole transaction.
        QVERIFY(sql.exec("CREATE TRIGGER fail_rock BEFORE UPDATE ON table_D1_rock WHEN OLD.id = 2 BEGIN "
                         "SELECT RAISE(ABORT, 'injected'); END"));
        QVERIFY(
            sql.exec("CREATE TRIGGER fail_pixel BEFORE UPDATE ON table_D1_pixel WHEN OLD.id = 2 AND NEW.depth > 100 "
                     "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    }
    // A shift of 1 moves pixel row 2 to 11.3, below the limit of fail_pixel, so the failure comes
    // from the rock table alone.
    QVERIFY(!m_db->startDepthChanged(10.0, 11.0));
    PlainSql sql(m_fx->projectPath());
    // The images and the marks move together: a failed mark update leaves the pixels where they were too.
    QCOMPARE(sql.column("SELECT depth FROM table_D1_pixel ORDER BY id"), QVariantList({11.0, 10.3}));
    QCOMPARE(sql.column("SELECT start_depth FROM table_D1_rock ORDER BY id"), QVariantList({10.25, 10.3, 10.5}));
    // A pixel pass that fails half-way leaves every pixel row as it was, and the marks too.
    QVERIFY(sql.exec("DROP TRIGGER fail_rock"));
    // With fail_rock dropped, a shift of 100 takes pixel row 2 from 10.3 to 110.3, which is over
    // 100 and sets off fail_pixel.
    QVERIFY(!m_db->startDepthChanged(10.0, 110.0));
    QCOMPARE(sql.column("SELECT depth FROM table_D1_pixel ORDER BY id"), QVariantList({11.0, 10.3}));
    QCOMPARE(sql.column("SELECT start_depth FROM table_D1_rock ORDER BY id"), QVariantList({10.25, 10.3, 10.5}));
}

void TestDepthRecalculation::noNamesNoStatements()
{
    // No hole file is set on this object, so it has no table names to work with. The calls below
    // just have to return; their results are not checked.
    DataBaseOperation unnamed;
    QVERIFY(unnamed.openDataBase(m_fx->path("other.db")));
    unnamed.encoderPulseChanged(0, 1, 2);
    unnamed.grDataEncoderPulseChanged(0, 1, 2);
    unnamed.startDepthChanged(0, 1);
    unnamed.releaseTableModels();
    // Opening other.db moved the connection away from the project. It has to point back before
    // cleanup releases the models of m_db.
    QVERIFY(m_db->openDataBase(m_fx->projectPath())); // the shared connection again
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDepthRecalculation)
#include "tst_depthrecalculation.moc"
