// Dip repair rules: the backup path beside the project database, the backup copy, the written dip and
// its replacement inside a description; in a hole that climbs, the whole attitude of a mark stored before such holes
// were taken the way they run, checked and rewritten against the plane drawn, or not offered.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "imageview/attitudenotation.h"
#include "rockdesc/diprepairrules.h"
#include "rockdesc/rockanglecheck.h"
#include "support/inclinedhole.h"

namespace
{

// Degrees between two directions around the circle.
double turnBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The summary the attitude tool stores at the head of a mark, around an attitude text.
QString summaryAround(const QString &attitude)
{
    return QStringLiteral("DR: 11.00 -- 11.20 m, H: 20.0 cm, ") + attitude + QStringLiteral("; 张开");
}

} // namespace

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
    void replaceAttitude_data();
    void replaceAttitude();
    void checkInHolesDownLevelUp_data();
    void checkInHolesDownLevelUp();
    void climbingMarkNotOffered_data();
    void climbingMarkNotOffered();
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

void TestDipRepairRules::replaceAttitude_data()
{
    QTest::addColumn<int>("notation");
    QTest::addColumn<int>("displayMode");
    QTest::addColumn<int>("decimals");
    for (int notation : {0, 1, 2, 3, 5, 8, 11, 14, 19, 21})
        for (int mode : {0, 1, 2})
            for (int decimals : {0, 2})
                QTest::addRow("notation %d, mode %d, %d decimals", notation, mode, decimals)
                    << notation << mode << decimals;
}

void TestDipRepairRules::replaceAttitude()
{
    // Every notation the geologist may have picked with: the attitude is found in the summary and rewritten in the
    // same notation, the rest of the text kept.
    QFETCH(int, notation);
    QFETCH(int, displayMode);
    QFETCH(int, decimals);
    const double oldDirection = 164.8612;
    const double oldDip = decimals ? 17.80 : 18.0;
    QString text = summaryAround(AttitudeNotation::attitudeText(oldDirection, oldDip, notation, displayMode, decimals));
    const QString expected =
        summaryAround(AttitudeNotation::attitudeText(30.25, 80.5, notation, displayMode, decimals));
    QVERIFY(DipRepairRules::replaceAttitudeText(text, oldDirection, oldDip, 30.25, 80.5, decimals));
    QCOMPARE(text, expected);
    // Another attitude than the one the text holds: nothing found, nothing changed.
    QString other = expected;
    QVERIFY(!DipRepairRules::replaceAttitudeText(other, 200.0, 45.0, 30.0, 80.0, decimals));
    QCOMPARE(other, expected);
}

void TestDipRepairRules::checkInHolesDownLevelUp_data()
{
    QTest::addColumn<bool>("compass");           // the vertical compass mounting: the typed attitude corrects
    QTest::addColumn<double>("holeAzimuth");     // degrees
    QTest::addColumn<double>("holeInclination"); // below the horizontal; negative for a hole that climbs
    QTest::addColumn<double>("dipDirection");    // the plane drawn
    QTest::addColumn<double>("dip");
    QTest::addColumn<int>("notation");
    QTest::addColumn<bool>("whole"); // the check rewrites dip direction and dip together
    // By points: the rows record the hole's attitude.
    QTest::newRow("down 60, 030/80") << false << 200.0 << 60.0 << 30.0 << 80.0 << 0 << false;
    QTest::newRow("down 90, 120/65") << false << 0.0 << 90.0 << 120.0 << 65.0 << 1 << false;
    QTest::newRow("level, 250/20") << false << 90.0 << 0.0 << 250.0 << 20.0 << 0 << false;
    QTest::newRow("level, 030/80") << false << 90.0 << 0.0 << 30.0 << 80.0 << 14 << false;
    QTest::newRow("up 5, 030/80") << false << 90.0 << -5.0 << 30.0 << 80.0 << 0 << true;
    QTest::newRow("up 5, 300/55") << false << 90.0 << -5.0 << 300.0 << 55.0 << 19 << true;
    QTest::newRow("up 45, 030/80") << false << 200.0 << -45.0 << 30.0 << 80.0 << 0 << true;
    QTest::newRow("up 45, 250/20") << false << 200.0 << -45.0 << 250.0 << 20.0 << 3 << true;
    QTest::newRow("up 90, 120/65") << false << 0.0 << -90.0 << 120.0 << 65.0 << 1 << true;
    QTest::newRow("up 90, 300/55") << false << 0.0 << -90.0 << 300.0 << 55.0 << 11 << true;
    // The compass mounting: the typed 钻孔倾斜角 (from the horizontal, negative up) corrects.
    QTest::newRow("compass, down 60, 120/65") << true << 45.0 << 60.0 << 120.0 << 65.0 << 0 << false;
    QTest::newRow("compass, level, 120/65") << true << 45.0 << 0.0 << 120.0 << 65.0 << 0 << false;
    QTest::newRow("compass, up 5, 030/80") << true << 45.0 << -5.0 << 30.0 << 80.0 << 0 << true;
    QTest::newRow("compass, up 45, 120/65") << true << 45.0 << -45.0 << 120.0 << 65.0 << 2 << true;
    QTest::newRow("compass, up 90, 030/80") << true << 45.0 << -90.0 << 30.0 << 80.0 << 0 << true;
}

void TestDipRepairRules::checkInHolesDownLevelUp()
{
    // A plane picked before climbing holes were taken the way they run: its attitude stored as the computation then
    // gave it, the hole taken as going down at the same inclination. The check proposes and writes, with the
    // hole's real direction, what the attitude tool now gives for the same trace: in a hole going down or level
    // only the dip (the dip direction stood), in one that climbs dip direction and dip together, never a new dip
    // beside the old dip direction.
    QFETCH(bool, compass);
    QFETCH(double, holeAzimuth);
    QFETCH(double, holeInclination);
    QFETCH(double, dipDirection);
    QFETCH(double, dip);
    QFETCH(int, notation);
    QFETCH(bool, whole);
    const int width = 1280;
    const double diameter = 0.091;
    const InclinedHole hole(holeAzimuth, holeInclination, diameter * 1000.0);
    const InclinedHole::Trace trace = hole.traceOf(dipDirection, dip, 11.0);
    const double topAngle = compass ? hole.compassColumn(trace.topAngle) : trace.topAngle;
    const double bottomAngle = compass ? hole.compassColumn(trace.bottomAngle) : trace.bottomAngle;
    auto column = [width](double angle) { return qRound(angle / 360.0 * (width - 1)); };
    auto angleOf = [width](int c) { return double(c) * 360.0 / double(width - 1); };
    const int topRow = 500;
    const int bottomRow = topRow + qRound((trace.bottomDepth - trace.topDepth) / 0.001);

    FileHeaderExt ext = {};
    ext.blFixedHole = compass ? 1 : 0;
    ext.dHoleAzimuth = holeAzimuth;
    ext.dHoleInclination = holeInclination;
    const HoleDirection::Recorded rows = compass                 ? HoleDirection::NotRecorded
                                         : holeInclination < 0.0 ? HoleDirection::RecordedUp
                                                                 : HoleDirection::RecordedDown;
    const HoleDirection real = HoleDirection::of(ext, rows);
    // The rows carry the pitch, above the horizontal.
    const QHash<int, QVector2D> attitudes{{bottomRow, QVector2D(float(holeAzimuth), float(-holeInclination))}};
    ImageRowInfo row;
    row.fAzimuth = float(holeAzimuth);
    row.fInclination = float(-holeInclination);

    // As stored before: the hole taken as going down at the inclination's size.
    double oldDip = 0.0, oldDirection = 0.0;
    {
        FileHeaderExt downExt = ext;
        downExt.dHoleInclination = std::fabs(holeInclination);
        ImageRowInfo downRow = row;
        downRow.fInclination = -std::fabs(row.fInclination);
        MiscUtils::calTraceTrueAngle(
            HoleDirection::of(downExt, compass ? HoleDirection::NotRecorded : HoleDirection::RecordedDown), &downRow,
            trace.topDepth, trace.bottomDepth, angleOf(column(topAngle)), angleOf(column(bottomAngle)),
            diameter * 1000.0, oldDip, oldDirection);
    }
    // What the attitude tool gives now for the same clicks.
    double toolDip = 0.0, toolDirection = 0.0;
    MiscUtils::calTraceTrueAngle(real, &row, trace.topDepth, trace.bottomDepth, angleOf(column(topAngle)),
                                 angleOf(column(bottomAngle)), diameter * 1000.0, toolDip, toolDirection);
    // A dip mistyped by 6° in a hole going down or level, so that the check has a dip to correct there.
    const double writtenDip = whole ? oldDip : oldDip - 6.0;
    const QString oldAttitude = AttitudeNotation::attitudeText(oldDirection, writtenDip, notation, 0, 2);
    QSharedPointer<RockDescInfo> mark(new RockDescInfo);
    mark->desc_type = 2;
    mark->rock_desc = summaryAround(oldAttitude);
    mark->start_depth = trace.topDepth;
    mark->stop_depth = trace.bottomDepth;
    mark->h_angle = oldDirection;
    mark->p_angle = writtenDip;
    mark->coord_pos = QStringLiteral("(%1, %2); (%3, %4); ")
                          .arg(column(topAngle))
                          .arg(topRow)
                          .arg(column(bottomAngle))
                          .arg(bottomRow);

    const RockAngleCheck::Result result = RockAngleCheck::compute({mark}, width, diameter, real, attitudes);
    QCOMPARE(result.angles.size(), 1);
    QCOMPARE(result.rewrites.size(), 1);
    QCOMPARE(result.rewrites.at(0), whole ? DipRepairRules::RewriteAttitude : DipRepairRules::RewriteDip);
    QCOMPARE(result.notes.at(0).isEmpty(), !whole);
    // The proposal is the attitude tool's, and by points the plane drawn.
    QVERIFY2(std::fabs(result.angles.at(0).y() - toolDip) < 1e-3, qPrintable(QString::number(result.angles.at(0).y())));
    if (!compass)
        QVERIFY2(
            std::fabs(toolDip - dip) < 1.0 && (dip > 89.0 || turnBetween(toolDirection, dipDirection) < 1.0),
            qPrintable(QStringLiteral("%1/%2 for %3/%4").arg(toolDirection).arg(toolDip).arg(dipDirection).arg(dip)));
    if (whole) {
        QVERIFY2(std::fabs(result.directions.at(0).y() - toolDirection) < 1e-3,
                 qPrintable(QString::number(result.directions.at(0).y())));
        QVERIFY(RockAngleCheck::needsCorrection(result.angles.at(0), result.directions.at(0)));
    } else {
        QVERIFY(RockAngleCheck::needsCorrection(result.angles.at(0)));
    }

    QList<QSharedPointer<RockDescInfo>> copies{QSharedPointer<RockDescInfo>(new RockDescInfo(*mark))};
    QCOMPARE(DipRepairRules::applyCorrections(copies, {0}, {0}, result.decimals, result.angles, result.rewrites,
                                              result.directions),
             1);
    const RockDescInfo &written = *copies.at(0);
    const double newDip = result.angles.at(0).y();
    if (whole) {
        const double newDirection = result.directions.at(0).y();
        QCOMPARE(written.rock_desc,
                 summaryAround(AttitudeNotation::attitudeText(newDirection, newDip, notation, 0, 2)));
        QCOMPARE(written.h_angle, newDirection);
    } else {
        // Today's dip-only rewrite: the dip direction as it stood.
        QString expected = mark->rock_desc;
        QVERIFY(DipRepairRules::replaceDipText(expected, DipRepairRules::formatDip(writtenDip, 2),
                                               DipRepairRules::formatDip(newDip, 2)));
        QCOMPARE(written.rock_desc, expected);
        QCOMPARE(written.h_angle, oldDirection);
        QVERIFY(turnBetween(oldDirection, toolDirection) < 1e-6);
    }
    QCOMPARE(written.p_angle, newDip);
}

void TestDipRepairRules::climbingMarkNotOffered_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rowKnown");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("because");
    const QString stored = summaryAround(QString::fromUtf8("164.86°, ∠17.80°"));
    const QString trace = QStringLiteral("(700, 500); (100, 620); ");
    QTest::newRow("no row attitude at the mark") << stored << false << trace << QString::fromUtf8("无孔斜数据");
    QTest::newRow("attitude text edited away")
        << QString::fromUtf8("节理 倾角 ∠17.80°, 倾向约 165°") << true << trace << QString::fromUtf8("找不到原产状");
    QTest::newRow("dip direction edited")
        << summaryAround(QString::fromUtf8("160.00°, ∠17.80°")) << true << trace << QString::fromUtf8("找不到原产状");
    QTest::newRow("one point of the trace")
        << stored << true << QStringLiteral("(700, 500)") << QString::fromUtf8("两个点");
}

void TestDipRepairRules::climbingMarkNotOffered()
{
    // Where the whole attitude cannot be recomputed with the hole's real direction or written back, the mark is
    // not offered: its row says why, and even ticked it is left as it is.
    QFETCH(QString, text);
    QFETCH(bool, rowKnown);
    QFETCH(QString, points);
    QFETCH(QString, because);
    QSharedPointer<RockDescInfo> mark(new RockDescInfo);
    mark->desc_type = 2;
    mark->rock_desc = text;
    mark->start_depth = 11.0;
    mark->stop_depth = 11.12;
    mark->h_angle = 164.86;
    mark->p_angle = 17.80;
    mark->coord_pos = points;
    FileHeaderExt ext = {};
    ext.dHoleAzimuth = 200.0;
    ext.dHoleInclination = 45.0;
    QHash<int, QVector2D> attitudes;
    if (rowKnown)
        attitudes.insert(620, QVector2D(200.0f, 45.0f));
    const RockAngleCheck::Result result =
        RockAngleCheck::compute({mark}, 1280, 0.091, HoleDirection::of(ext, HoleDirection::RecordedUp), attitudes);
    QCOMPARE(result.rewrites.value(0), DipRepairRules::RewriteNothing);
    QVERIFY2(result.notes.value(0).contains(because), qPrintable(result.notes.value(0)));
    QVERIFY(result.notes.value(0).contains(QString::fromUtf8("不提供修正")));
    QList<QSharedPointer<RockDescInfo>> copies{QSharedPointer<RockDescInfo>(new RockDescInfo(*mark))};
    QCOMPARE(DipRepairRules::applyCorrections(copies, {0}, {0}, result.decimals, result.angles, result.rewrites,
                                              result.directions),
             0);
    QCOMPARE(copies.at(0)->rock_desc, text);
    QCOMPARE(copies.at(0)->p_angle, 17.80);
    QCOMPARE(copies.at(0)->h_angle, 164.86);
}

QTEST_GUILESS_MAIN(TestDipRepairRules)
#include "tst_diprepairrules.moc"
