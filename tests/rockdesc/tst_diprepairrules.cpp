// Dip repair rules: the backup path beside the project database, the backup copy, the written dip and
// its replacement inside a description.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "rockdesc/diprepairrules.h"

class TestDipRepairRules : public QObject
{
    Q_OBJECT

private slots:
    void backupPath_data();
    void backupPath();
    void backupCopiesOnceAndKeepsTheFirst();
    void backupFailureIsReported();
    void formatDip_data();
    void formatDip();
    void replaceDip_data();
    void replaceDip();
    void applyCorrections();
};

void TestDipRepairRules::backupPath_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("backup");
    QTest::newRow("plain") << "D:/data/survey.db"
                           << "K12.qsi"
                           << "D:/data/survey-K12.db";
    QTest::newRow("data file with a hyphen") << "D:/data/survey.db"
                                             << "E:/holes/A-1.qsi"
                                             << "D:/data/survey-A-1.db";
    // The base name also names folders: only the file name changes.
    QTest::newRow("folder named like the database") << "/home/survey/survey/survey.db"
                                                    << "/x/K12.qsi"
                                                    << "/home/survey/survey/survey-K12.db";
    QTest::newRow("folder containing the name") << "/work/mysurvey.d/survey.db"
                                                << "/x/K12.qsi"
                                                << "/work/mysurvey.d/survey-K12.db";
    QTest::newRow("name repeated in the file name") << "/p/ab.ab.db"
                                                    << "K.qsi"
                                                    << "/p/ab-K.ab.db";
    QTest::newRow("no folder") << "survey.db"
                               << "K12.qsi"
                               << "survey-K12.db";
}

void TestDipRepairRules::backupPath()
{
    QFETCH(QString, database);
    QFETCH(QString, dataFile);
    QFETCH(QString, backup);
    QCOMPARE(DipRepairRules::backupPath(database, dataFile), backup);
}

void TestDipRepairRules::backupCopiesOnceAndKeepsTheFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString database = dir.filePath("survey.db");
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("first");
    file.close();

    const QString target = DipRepairRules::backupPath(database, "/x/K12.qsi");
    QCOMPARE(target, dir.filePath("survey-K12.db"));
    QCOMPARE(DipRepairRules::backupDatabase(database, target), DipRepairRules::BackupCopied);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("second");
    file.close();
    QCOMPARE(DipRepairRules::backupDatabase(database, target), DipRepairRules::BackupKept);

    QFile backup(target);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), QByteArray("first"));
}

void TestDipRepairRules::backupFailureIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A missing source, a missing folder and a folder in the backup's place all leave no backup.
    QCOMPARE(DipRepairRules::backupDatabase(dir.filePath("missing.db"), dir.filePath("missing-K.db")),
             DipRepairRules::BackupFailed);

    const QString database = dir.filePath("survey.db");
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QCOMPARE(DipRepairRules::backupDatabase(database, dir.filePath("no/such/folder/survey-K.db")),
             DipRepairRules::BackupFailed);
    QVERIFY(QDir(dir.path()).mkdir("survey-K.db"));
    QCOMPARE(DipRepairRules::backupDatabase(database, dir.filePath("survey-K.db")), DipRepairRules::BackupFailed);
}

void TestDipRepairRules::formatDip_data()
{
    QTest::addColumn<double>("dip");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 45.0 << 0 << "45";
    QTest::newRow("1") << 45.0 << 1 << "45.0";
    QTest::newRow("2") << 45.0 << 2 << "45.00";
    QTest::newRow("3") << 45.0 << 3 << "45.000";
    QTest::newRow("5 gives 3") << 45.0 << 5 << "45.000";
    QTest::newRow("-1 gives 3") << 45.0 << -1 << "45.000";
    QTest::newRow("rounded") << 23.46 << 1 << "23.5";
    QTest::newRow("float input") << double(23.1f) << 1 << "23.1";
}

void TestDipRepairRules::formatDip()
{
    QFETCH(double, dip);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(DipRepairRules::formatDip(dip, decimals), text);
}

void TestDipRepairRules::replaceDip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldDip");
    QTest::addColumn<QString>("newDip");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("result");
    QTest::newRow("quadrant notation") << QString::fromUtf8("NE56° ∠23°") << "23"
                                       << "25" << true << QString::fromUtf8("NE56° ∠25°");
    // A dip direction holding the dip's digits stays as it is.
    QTest::newRow("direction 135, dip 3") << QString::fromUtf8("NE135° ∠3°") << "3"
                                          << "5" << true << QString::fromUtf8("NE135° ∠5°");
    QTest::newRow("direction equal to the dip") << QString::fromUtf8("倾向30° 倾角30°") << "30"
                                                << "32" << true << QString::fromUtf8("倾向30° 倾角32°");
    QTest::newRow("strike notation") << QString::fromUtf8("走向N34°W NE23°") << "23"
                                     << "40" << true << QString::fromUtf8("走向N34°W NE40°");
    QTest::newRow("decimals") << QString::fromUtf8("SW200.5° ∠12.5°") << "12.5"
                              << "45.0" << true << QString::fromUtf8("SW200.5° ∠45.0°");
    QTest::newRow("depth in the text keeps its digits")
        << QString::fromUtf8("12.5m 裂隙 NE56° ∠12.5°") << "12.5"
        << "13.0" << true << QString::fromUtf8("12.5m 裂隙 NE56° ∠13.0°");
    QTest::newRow("blank before the degree sign") << QString::fromUtf8("NE56° ∠23 °") << "23"
                                                  << "25" << true << QString::fromUtf8("NE56° ∠25 °");
    QTest::newRow("same dip with more decimals") << QString::fromUtf8("NE56° ∠23.00°") << "23.0"
                                                 << "24.0" << true << QString::fromUtf8("NE56° ∠24.0°");
    QTest::newRow("text ending after the dip") << QString::fromUtf8("NE56° ∠23° 张开") << "23"
                                               << "25" << true << QString::fromUtf8("NE56° ∠25° 张开");
    QTest::newRow("another dip in the text") << QString::fromUtf8("NE56° ∠23°") << "24"
                                             << "25" << false << QString::fromUtf8("NE56° ∠23°");
    QTest::newRow("no attitude") << QString::fromUtf8("灰岩 23") << "23"
                                 << "25" << false << QString::fromUtf8("灰岩 23");
    QTest::newRow("degree sign first") << QString::fromUtf8("°23") << "23"
                                       << "25" << false << QString::fromUtf8("°23");
    QTest::newRow("empty") << QString() << "23"
                           << "25" << false << QString();
}

void TestDipRepairRules::replaceDip()
{
    QFETCH(QString, text);
    QFETCH(QString, oldDip);
    QFETCH(QString, newDip);
    QFETCH(bool, replaced);
    QFETCH(QString, result);
    QCOMPARE(DipRepairRules::replaceDipText(text, oldDip, newDip), replaced);
    QCOMPARE(text, result);
}

void TestDipRepairRules::applyCorrections()
{
    auto mark = [](int type, const char *text, double dip) {
        QSharedPointer<RockDescInfo> info(new RockDescInfo);
        info->desc_type = type;
        info->rock_desc = QString::fromUtf8(text);
        info->p_angle = dip;
        return info;
    };
    QList<QSharedPointer<RockDescInfo>> copies;
    copies << mark(1, "裂隙 3mm", -100) << mark(2, "NE135° ∠3°", 3) << mark(4, "多边形", -100)
           << mark(2, "NE40° ∠60°", 60) << mark(2, "NE10° ∠20°", 20);
    const QVector<int> attitudes = {1, 3, 4};
    // The second attitude is not ticked; ordinal 7 has no mark and is skipped.
    const QVector<int> ticked = {2, 0, 7};
    const QVector<QVector2D> pairs = {{3, 5}, {60, 61}, {20, 45}};

    QCOMPARE(DipRepairRules::applyCorrections(copies, attitudes, ticked, 0, pairs), 2);
    QCOMPARE(copies[1]->rock_desc, QString::fromUtf8("NE135° ∠5°"));
    QCOMPARE(copies[1]->p_angle, 5.0);
    QCOMPARE(copies[3]->rock_desc, QString::fromUtf8("NE40° ∠60°"));
    QCOMPARE(copies[3]->p_angle, 60.0);
    QCOMPARE(copies[4]->rock_desc, QString::fromUtf8("NE10° ∠45°"));
    QCOMPARE(copies[4]->p_angle, 45.0);
    QCOMPARE(copies[0]->rock_desc, QString::fromUtf8("裂隙 3mm"));

    // With one decimal the corrected dip is written with one decimal, also over a whole-number text.
    copies[1]->rock_desc = QString::fromUtf8("NE135° ∠3°");
    QCOMPARE(DipRepairRules::applyCorrections(copies, attitudes, {0}, 1, {{3, 45}}), 1);
    QCOMPARE(copies[1]->rock_desc, QString::fromUtf8("NE135° ∠45.0°"));

    // A text whose dip is not the dialog's current dip keeps its text; the angle still follows.
    copies[1]->rock_desc = QString::fromUtf8("NE135° ∠7°");
    QCOMPARE(DipRepairRules::applyCorrections(copies, attitudes, {0}, 0, {{3, 9}}), 1);
    QCOMPARE(copies[1]->rock_desc, QString::fromUtf8("NE135° ∠7°"));
    QCOMPARE(copies[1]->p_angle, 9.0);
}

QTEST_GUILESS_MAIN(TestDipRepairRules)
#include "tst_diprepairrules.moc"
