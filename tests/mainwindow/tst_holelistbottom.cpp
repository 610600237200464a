// The hole list's 检测深度: the depth of the survey's last row (its bottom) for every survey, whether its rows start
// at its header's start or are kept at their recorded depths, as the add stores it, as the list shows it, and for a
// row stored by an earlier version that held the count's length there.
#include <QtTest>

#include "database/databaseoperation.h"
#include "database/showdatabasewidget.h"
#include "mainwindow/holefileadder.h"
#include "support/projectdbfixture.h"
#include "support/recordeddepthsurvey.h"

Q_DECLARE_METATYPE(RecordedDepthSurvey)

class TestHoleListBottom : public QObject
{
    Q_OBJECT

private slots:
    void bottomOfEverySurvey_data();
    void bottomOfEverySurvey();
};

void TestHoleListBottom::bottomOfEverySurvey_data()
{
    QTest::addColumn<RecordedDepthSurvey>("survey");
    QTest::addColumn<QString>("shown");
    // 1 mm a count, 1 cm a row.
    QTest::newRow("kept at its recorded depths, 12.35 .. 18.35 m")
        << RecordedDepthSurvey{QStringLiteral("recorded"), QStringLiteral("ZK-R"), 0, 100000, 12350, 10, 601, 13.0}
        << "18.35";
    QTest::newRow("from its header's start, 3.10 .. 6.00 m")
        << RecordedDepthSurvey{QStringLiteral("header start"), QStringLiteral("ZK-H"), 310, 100000, 0, 10, 291, 4.0}
        << "6.00";
    QTest::newRow("from 0 m, 0 .. 2.00 m")
        << RecordedDepthSurvey{QStringLiteral("from 0"), QStringLiteral("ZK-0"), 0, 100000, 0, 10, 201, 1.0} << "2.00";
    QTest::newRow("below a header at 5 m, 20 .. 40 m")
        << RecordedDepthSurvey::kindNamed(QStringLiteral("kept at 20 m, header at 5 m")) << "40.00";
}

void TestHoleListBottom::bottomOfEverySurvey()
{
    QFETCH(RecordedDepthSurvey, survey);
    QFETCH(QString, shown);
    ProjectDbFixture fx;
    const QString qsi = fx.path(survey.baseName + QStringLiteral(".qsi"));
    QVERIFY(survey.write(qsi));
    QCOMPARE(QString::number(survey.lastDepth(), 'f', 2), shown);
    const auto listed = [&fx](QString *cell) {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.openDataTable(0, true);
        QStringList names, paths;
        QVector<double> diameters, depths, sizes;
        QVector<int> pixels, dates;
        db.getDrillHoleInfoList(names, diameters, depths, paths, sizes, pixels, dates);
        db.releaseTableModels();
        QCOMPARE(depths.size(), 1);
        ShowDataBaseWidget table;
        table.setDrillHoleInfoList(names, diameters, depths, paths, sizes, pixels, dates);
        QVERIFY(table.item(0, 2));
        *cell = table.item(0, 2)->text();
    };
    {
        DataBaseOperation db;
        QVERIFY(db.openDataBase(fx.projectPath()));
        db.setCurrentHoleFile(fx.projectPath());
        db.openDataTable(0, true);
        db.openDataTable(1, true);
        HoleFileAdder adder(&db);
        // The "深度归零" question answered 否: the survey keeps its recorded depths.
        HoleFileAdder::Prompts prompts;
        prompts.askRebase = [](double, const QString &) { return false; };
        QCOMPARE(adder.addFiles({qsi}, prompts), 1);
        db.releaseTableModels();
    }
    PlainSql sql(fx.projectPath());
    QCOMPARE(QString::number(sql.scalar("SELECT detect_depth FROM table_primary_info").toDouble(), 'f', 2), shown);
    QString cell;
    listed(&cell);
    QCOMPARE(cell, shown);
    // A row an earlier version stored, with the last row's count as a length (2.90 for 3.10 .. 6.00 m): the list states
    // the bottom all the same.
    QVERIFY(sql.exec("UPDATE table_primary_info SET detect_depth = ?",
                     {survey.count(survey.rows - 1) * survey.pulseStepMm() / 1000.0}));
    listed(&cell);
    QCOMPARE(cell, shown);
}

QTEST_MAIN(TestHoleListBottom)
#include "tst_holelistbottom.moc"
