// The dips of the dip check, without a window: the current dip read from the description (else p_angle), the
// corrected dip from the depth extent across the hole, the decimals of the last attitude mark, the 1° rule, a hole
// diameter of 0 and point lists short of two points.
#include <QtTest>

#include <cmath>
#include <limits>

#include "datafiles/miscutils.h"
#include "rockdesc/rockanglecheck.h"
#include "support/inclinedhole.h"

namespace
{

QSharedPointer<RockDescInfo> mark(int type, const QString &text, double start, double stop, double pAngle = 40.0,
                                  const QString &points = QStringLiteral("(10, 20); (40, 30); (60, 20)"))
{
    QSharedPointer<RockDescInfo> info(new RockDescInfo);
    info->desc_type = type;
    info->rock_desc = text;
    info->start_depth = start;
    info->stop_depth = stop;
    info->p_angle = pAngle;
    info->coord_pos = points;
    return info;
}

// The dip of a plane that drops h metres across a hole of diameter d, written as an arcsine: another road to
// the arctangent the check uses.
double dipAcross(double h, double d)
{
    return std::asin(h / std::sqrt(h * h + d * d)) * 180.0 / M_PI;
}

} // namespace

class TestRockAngleCheck : public QObject
{
    Q_OBJECT

private slots:
    void currentDip_data();
    void currentDip();
    void correctedDip_data();
    void correctedDip();
    void trueDipOfATraceInTheHole_data();
    void trueDipOfATraceInTheHole();
    void attitudeStoredAsIfTheHoleWentDown();
    void shortPointListInAnInclinedHole_data();
    void shortPointListInAnInclinedHole();
    void onlyAttitudeMarksInListOrder();
    void decimalsOfTheLastAttitudeMark();
    void noAttitudeMarks();
    void needsCorrection_data();
    void needsCorrection();
};

void TestRockAngleCheck::currentDip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("pAngle");
    QTest::addColumn<double>("dip");
    QTest::addColumn<int>("decimals");
    QTest::newRow("two decimals after a dip direction") << QStringLiteral("NE135.5° ∠30.25°") << 40.0 << 30.25 << 2;
    QTest::newRow("whole degrees") << QStringLiteral("NE135° ∠30°") << 40.0 << 30.0 << 0;
    QTest::newRow("one decimal") << QStringLiteral("SW200.5° ∠30.5°") << 40.0 << 30.5 << 1;
    QTest::newRow("three decimals") << QStringLiteral("倾向 20.125°, 倾角 7.125°") << 40.0 << 7.125 << 3;
    QTest::newRow("one degree sign: p_angle") << QStringLiteral("∠30°") << 41.5 << 41.5 << 2;
    QTest::newRow("no degree sign: p_angle") << QStringLiteral("裂隙") << 12.0 << 12.0 << 2;
    QTest::newRow("empty text: p_angle") << QString() << 3.0 << 3.0 << 2;
}

void TestRockAngleCheck::currentDip()
{
    QFETCH(QString, text);
    QFETCH(double, pAngle);
    QFETCH(double, dip);
    QFETCH(int, decimals);
    double got = 0.0;
    int gotDecimals = -1;
    RockAngleCheck::currentDip(*mark(2, text, 1, 2, pAngle), got, gotDecimals);
    QCOMPARE(got, dip);
    QCOMPARE(gotDecimals, decimals);
}

void TestRockAngleCheck::correctedDip_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<QString>("points");
    QTest::addColumn<double>("expected");
    QTest::newRow("drop equal to the diameter: 45°")
        << 10.0 << 10.110 << 0.110 << QStringLiteral("(10, 20); (40, 30)") << 45.0;
    QTest::newRow("96 mm hole, 0.2 m drop")
        << 12.0 << 12.2 << 0.096 << QStringLiteral("(1, 2); (30, 40); ") << dipAcross(0.2, 0.096);
    QTest::newRow("depths upside down") << 12.2 << 12.0 << 0.096 << QStringLiteral("(1, 2); (30, 40)")
                                        << dipAcross(0.2, 0.096);
    QTest::newRow("no drop: 0°") << 12.0 << 12.0 << 0.096 << QStringLiteral("(1, 2); (30, 40)") << 0.0;
    // A header that never got its diameter: no dip can follow, and 0 is never above a written dip.
    QTest::newRow("diameter 0") << 12.0 << 12.2 << 0.0 << QStringLiteral("(1, 2); (30, 40)") << 0.0;
    QTest::newRow("negative diameter") << 12.0 << 12.2 << -0.1 << QStringLiteral("(1, 2); (30, 40)") << 0.0;
    // The columns never change the dip, so a short point list reads them as 0 and gives the same.
    QTest::newRow("one point") << 10.0 << 10.110 << 0.110 << QStringLiteral("(7, 8)") << 45.0;
    QTest::newRow("no points") << 10.0 << 10.110 << 0.110 << QString() << 45.0;
    QTest::newRow("unreadable points") << 10.0 << 10.110 << 0.110 << QStringLiteral("(a, b); ((") << 45.0;
}

void TestRockAngleCheck::correctedDip()
{
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(double, diameter);
    QFETCH(QString, points);
    QFETCH(double, expected);
    const auto result =
        RockAngleCheck::compute({mark(2, QStringLiteral("∠30°"), start, stop, 30.0, points)}, 64, diameter);
    QCOMPARE(result.angles.size(), 1);
    // The depths travel as doubles into the arctangent; only the result is kept as a float.
    QVERIFY2(std::fabs(result.angles.at(0).y() - expected) < 1e-4,
             qPrintable(QStringLiteral("%1 vs %2").arg(result.angles.at(0).y()).arg(expected)));
    // Without a diameter the 0 is no proposal, and nothing may be flagged for it.
    QCOMPARE(result.proposed, diameter > 0.0);
}

void TestRockAngleCheck::trueDipOfATraceInTheHole_data()
{
    QTest::addColumn<double>("holeAzimuth");
    QTest::addColumn<double>("holeInclination");
    QTest::addColumn<double>("dipDirection");
    QTest::addColumn<double>("dip");
    QTest::newRow("vertical hole, 120/50") << 45.0 << 90.0 << 120.0 << 50.0;
    QTest::newRow("vertical hole, 300/75") << 200.0 << 90.0 << 300.0 << 75.0;
    QTest::newRow("60/45 hole, 120/50") << 45.0 << 60.0 << 120.0 << 50.0;
    QTest::newRow("60/45 hole, 300/75") << 45.0 << 60.0 << 300.0 << 75.0;
    QTest::newRow("60/45 hole, 10/20") << 45.0 << 60.0 << 10.0 << 20.0;
    QTest::newRow("35/250 hole, 80/40") << 250.0 << 35.0 << 80.0 << 40.0;
    // Holes that climb: their rows carry the pitch above the horizontal.
    QTest::newRow("45 up toward 200, 30/80") << 200.0 << -45.0 << 30.0 << 80.0;
    QTest::newRow("75 up toward 330, 250/20") << 330.0 << -75.0 << 250.0 << 20.0;
}

void TestRockAngleCheck::trueDipOfATraceInTheHole()
{
    // A plane of known attitude drawn into the wall: the check proposes the plane's own dip, whatever the hole's
    // attitude, and a mark that already holds it is not picked.
    QFETCH(double, holeAzimuth);
    QFETCH(double, holeInclination);
    QFETCH(double, dipDirection);
    QFETCH(double, dip);
    const int width = 1280; // pixels of a row without its tail
    const double diameter = 0.091;
    const InclinedHole hole(holeAzimuth, holeInclination, diameter * 1000.0);
    const InclinedHole::Trace trace = hole.traceOf(dipDirection, dip, 11.0);
    auto column = [width](double angle) { return qRound(angle / 360.0 * (width - 1)); };
    const int topRow = 500;
    const int bottomRow = topRow + qRound((trace.bottomDepth - trace.topDepth) / 0.001);
    const QString points = QStringLiteral("(%1, %2); (%3, %4); ")
                               .arg(column(trace.topAngle))
                               .arg(topRow)
                               .arg(column(trace.bottomAngle))
                               .arg(bottomRow);
    const QString stored = QStringLiteral("NE%1° ∠%2°").arg(dipDirection, 0, 'f', 2).arg(dip, 0, 'f', 2);
    const QList<QSharedPointer<RockDescInfo>> marks{mark(2, stored, trace.topDepth, trace.bottomDepth, dip, points)};

    QCOMPARE(RockAngleCheck::attitudeRows(marks), QVector<int>{bottomRow});
    // The image rows carry the pitch, negative downward, as the reader gives it.
    const QHash<int, QVector2D> attitudes{{bottomRow, QVector2D(float(holeAzimuth), float(-holeInclination))}};
    const auto result = RockAngleCheck::compute(marks, width, diameter, HoleDirection(), attitudes);
    QCOMPARE(result.angles.size(), 1);
    QVERIFY2(std::fabs(result.angles.at(0).y() - dip) < 0.3,
             qPrintable(QStringLiteral("proposed %1, plane %2").arg(result.angles.at(0).y()).arg(dip)));
    QCOMPARE(result.angles.at(0).x(), float(dip));
    QVERIFY(!RockAngleCheck::needsCorrection(result.angles.at(0)));
}

// A pick in a climbing hole stored before climbing holes were taken the way they run: its attitude worked out as for a
// hole going down at the same inclination (030/80 stored as about 165/18). The check proposes the plane's own
// attitude from the mark's trace, dip direction and dip together, and asks to correct the written one: a new dip
// beside the old dip direction would be the attitude of no plane.
void TestRockAngleCheck::attitudeStoredAsIfTheHoleWentDown()
{
    const int width = 1280;
    const double diameter = 0.091;
    const InclinedHole hole(200.0, -45.0, diameter * 1000.0);
    const InclinedHole::Trace trace = hole.traceOf(30.0, 80.0, 11.0);
    auto column = [width](double angle) { return qRound(angle / 360.0 * (width - 1)); };
    const int topRow = 500;
    const int bottomRow = topRow + qRound((trace.bottomDepth - trace.topDepth) / 0.001);
    double oldDip = 0.0, oldDirection = 0.0;
    MiscUtils::calTrueAngleByPoints(200.0, 45.0, trace.topDepth, trace.bottomDepth, trace.topAngle, trace.bottomAngle,
                                    diameter * 1000.0, oldDip, oldDirection);
    QVERIFY2(std::fabs(oldDip - 80.0) > 30.0, qPrintable(QString::number(oldDip)));
    const QString stored = QStringLiteral("%1°, ∠%2°").arg(oldDirection, 0, 'f', 2).arg(oldDip, 0, 'f', 2);
    const QString points = QStringLiteral("(%1, %2); (%3, %4); ")
                               .arg(column(trace.topAngle))
                               .arg(topRow)
                               .arg(column(trace.bottomAngle))
                               .arg(bottomRow);
    const QList<QSharedPointer<RockDescInfo>> marks{mark(2, stored, trace.topDepth, trace.bottomDepth, oldDip, points)};
    marks.first()->h_angle = oldDirection;
    // The rows record the climb: their pitch is above the horizontal.
    const QHash<int, QVector2D> attitudes{{bottomRow, QVector2D(200.0f, 45.0f)}};
    const auto result = RockAngleCheck::compute(marks, width, diameter, HoleDirection(), attitudes);
    QCOMPARE(result.angles.size(), 1);
    QVERIFY2(std::fabs(result.angles.at(0).y() - 80.0) < 0.5, qPrintable(QString::number(result.angles.at(0).y())));
    QVERIFY(RockAngleCheck::needsCorrection(result.angles.at(0)));
    QCOMPARE(result.rewrites.value(0), DipRepairRules::RewriteAttitude);
    QVERIFY2(std::fabs(result.directions.value(0).y() - 30.0f) < 0.5f,
             qPrintable(QString::number(result.directions.value(0).y())));
    QCOMPARE(double(result.directions.value(0).x()), double(float(oldDirection)));
}

void TestRockAngleCheck::shortPointListInAnInclinedHole_data()
{
    QTest::addColumn<QString>("points");
    QTest::newRow("one point") << QStringLiteral("(7, 8)");
    QTest::newRow("no points") << QString();
    QTest::newRow("unreadable points") << QStringLiteral("(a, b); ((");
}

void TestRockAngleCheck::shortPointListInAnInclinedHole()
{
    // Without two points there is no trace to correct for the hole's attitude: the dip the depth extent gives
    // across the hole, as in a vertical one (in an inclined hole any columns would change the result).
    QFETCH(QString, points);
    FileHeaderExt ext = {};
    ext.blFixedHole = true;
    ext.dHoleAzimuth = 45.0;
    ext.dHoleInclination = 60.0;
    const auto result = RockAngleCheck::compute({mark(2, QStringLiteral("∠30°"), 10.0, 10.110, 30.0, points)}, 1280,
                                                0.110, HoleDirection::of(ext));
    QCOMPARE(result.angles.size(), 1);
    QVERIFY2(std::fabs(result.angles.at(0).y() - 45.0) < 1e-4, qPrintable(QString::number(result.angles.at(0).y())));
}

void TestRockAngleCheck::onlyAttitudeMarksInListOrder()
{
    const auto result = RockAngleCheck::compute(
        {mark(1, QStringLiteral("缝宽"), 9, 9.1), mark(2, QStringLiteral("NE10° ∠20°"), 10.0, 10.5),
         mark(4, QStringLiteral("多边形"), 11, 12), mark(2, QStringLiteral("SW30° ∠40°"), 13.25, 13.5)},
        64, 0.1);
    QCOMPARE(result.descriptions, (QStringList{QStringLiteral("NE10° ∠20°"), QStringLiteral("SW30° ∠40°")}));
    QCOMPARE(result.depths, (QVector<QVector2D>{{10.0f, 10.5f}, {13.25f, 13.5f}}));
    QCOMPARE(result.angles.size(), 2);
    QCOMPARE(result.angles.at(0).x(), 20.0f);
    QCOMPARE(result.angles.at(1).x(), 40.0f);
}

void TestRockAngleCheck::decimalsOfTheLastAttitudeMark()
{
    // Whatever the others have, the last attitude mark decides.
    const auto a = RockAngleCheck::compute({mark(2, QStringLiteral("NE1° ∠30.25°"), 1, 2),
                                            mark(2, QStringLiteral("NE1° ∠30.5°"), 3, 4),
                                            mark(1, QStringLiteral("1.234°°"), 5, 6)},
                                           64, 0.1);
    QCOMPARE(a.decimals, 1);
    const auto b = RockAngleCheck::compute(
        {mark(2, QStringLiteral("NE1° ∠30.5°"), 3, 4), mark(2, QStringLiteral("no dip written"), 1, 2)}, 64, 0.1);
    QCOMPARE(b.decimals, 2);
}

void TestRockAngleCheck::noAttitudeMarks()
{
    for (const auto &list : {QList<QSharedPointer<RockDescInfo>>{},
                             QList<QSharedPointer<RockDescInfo>>{mark(1, QStringLiteral("NE1° ∠30.5°"), 3, 4)}}) {
        const auto result = RockAngleCheck::compute(list, 64, 0.1);
        QVERIFY(result.angles.isEmpty());
        QVERIFY(result.depths.isEmpty());
        QCOMPARE(result.decimals, 0);
    }
}

void TestRockAngleCheck::needsCorrection_data()
{
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("corrected");
    QTest::addColumn<bool>("needs");
    // Written dip below the proposal, above it, and equal to it.
    QTest::newRow("below: 30 to 45") << 30.0f << 45.0f << true;
    QTest::newRow("below by half a degree") << 44.5f << 45.0f << false;
    QTest::newRow("below by exactly one degree") << 44.0f << 45.0f << true;
    QTest::newRow("above: 62.92 to 50.02") << 62.92f << 50.02f << true;
    QTest::newRow("above by half a degree") << 45.5f << 45.0f << false;
    QTest::newRow("above by exactly one degree") << 46.0f << 45.0f << true;
    QTest::newRow("equal") << 45.0f << 45.0f << false;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 45.0f << false;
}

void TestRockAngleCheck::needsCorrection()
{
    QFETCH(float, current);
    QFETCH(float, corrected);
    QFETCH(bool, needs);
    QCOMPARE(RockAngleCheck::needsCorrection(QVector2D(current, corrected)), needs);
}

QTEST_MAIN(TestRockAngleCheck)
#include "tst_rockanglecheck.moc"
