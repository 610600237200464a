// The trajectory computation without a window: measured coordinates and deviations against values worked
// out by hand (or by a short independent script), the design line, the page's series and the angle edits.
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"
#include "trajectory/trackcalculator.h"

using Points = QList<QSharedPointer<TrackPointInfo>>;

namespace
{

constexpr double kRad = M_PI / 180.0;

Points stations(const QVector<double> &depths, const QVector<double> &pitches, const QVector<double> &azimuths)
{
    Points points;
    for (int i = 0; i < depths.size(); ++i) {
        auto p = QSharedPointer<TrackPointInfo>::create();
        p->fDepth = float(depths[i]);
        p->fPitch = float(pitches[i]);
        p->fAzimuth = float(azimuths[i]);
        p->fRoll = 1.5f;
        points << p;
    }
    return points;
}

TrackDesign design(double inclination, double azimuth, TrackPoint3D collar = {})
{
    TrackDesign d;
    d.inclination = inclination;
    d.azimuth = azimuth;
    d.collar = collar;
    return d;
}

// Minimum curvature between two stations (inclination from the horizontal, azimuth), as a reference
// independent of the program's method.
TrackPoint3D minimumCurvatureStep(double length, double p1, double a1, double p2, double a2)
{
    // Convert to angles from the vertical for the usual formula.
    const double i1 = (90.0 - p1) * kRad, i2 = (90.0 - p2) * kRad;
    const double b1 = a1 * kRad, b2 = a2 * kRad;
    const double cosDl = std::cos(i2 - i1) - std::sin(i1) * std::sin(i2) * (1 - std::cos(b2 - b1));
    const double dl = std::acos(qBound(-1.0, cosDl, 1.0));
    const double rf = dl < 1e-12 ? 1.0 : 2.0 / dl * std::tan(dl / 2.0);
    const double h = length / 2.0 * rf;
    return TrackPoint3D(h * (std::sin(i1) * std::sin(b1) + std::sin(i2) * std::sin(b2)),
                        h * (std::sin(i1) * std::cos(b1) + std::sin(i2) * std::cos(b2)),
                        h * (std::cos(i1) + std::cos(i2)));
}

} // namespace

class TestTrackCalculator : public QObject
{
    Q_OBJECT
private slots:
    void measured_data()
    {
        QTest::addColumn<QVector<double>>("depths");
        QTest::addColumn<QVector<double>>("pitches");
        QTest::addColumn<QVector<double>>("azimuths");
        QTest::addColumn<double>("designInclination");
        QTest::addColumn<double>("designAzimuth");
        QTest::addColumn<TrackPoint3D>("collar");
        QTest::addColumn<TrackPoint3D>("last"); // coordinates of the last station
        QTest::addColumn<double>("upDown");     // its deviations
        QTest::addColumn<double>("leftRight");
        QTest::addColumn<double>("finalDeviation");

        // The probe's pitch is positive above the horizontal, the design inclination positive below it: a
        // station at pitch -90 lies on the default design (90, straight down).
        QTest::newRow("one vertical station at 5 m")
            << QVector<double>{5} << QVector<double>{-90} << QVector<double>{0} << 90.0 << 0.0 << TrackPoint3D()
            << TrackPoint3D(0, 0, -5) << 0.0 << 0.0 << 0.0;
        QTest::newRow("collar 1000, 2000, 50 offsets the points, not the deviations")
            << QVector<double>{5} << QVector<double>{-90} << QVector<double>{0} << 90.0 << 0.0
            << TrackPoint3D(1000, 2000, 50) << TrackPoint3D(1000, 2000, 45) << 0.0 << 0.0 << 0.0;
        // The first segment runs from depth 0: a file starting at 10 m puts its first station 10.5 m
        // along the hole from the collar.
        QTest::newRow("file starting at 10 m")
            << QVector<double>{10.5} << QVector<double>{0} << QVector<double>{90} << 0.0 << 90.0 << TrackPoint3D()
            << TrackPoint3D(10.5, 0, 0) << 0.0 << 0.0 << 0.0;
        // Independent script: segments of 1 m taking their lower station's angles.
        QTest::newRow("drops and turns, vertical design")
            << QVector<double>{1, 2, 3, 4} << QVector<double>{-80, -70, -60, -50} << QVector<double>{10, 20, 30, 40}
            << 90.0 << 0.0 << TrackPoint3D() << TrackPoint3D(0.810307379, 1.417820455, -3.556570221) << 0.443429779
            << 1.633037933 << 1.692171049;
        QTest::newRow("drops and turns, design 60 / 45")
            << QVector<double>{1, 2, 3, 4} << QVector<double>{-80, -70, -60, -50} << QVector<double>{10, 20, 30, 40}
            << 60.0 << 45.0 << TrackPoint3D() << TrackPoint3D(0.810307379, 1.417820455, -3.556570221) << 0.092468606
            << 0.603916954 << 0.610955097;
        // Deviations accumulate: the last station follows the design, the one above did not.
        QTest::newRow("on-design station below an off-design one")
            << QVector<double>{1, 2} << QVector<double>{0, -90} << QVector<double>{90, 0} << 90.0 << 0.0
            << TrackPoint3D() << TrackPoint3D(1, 0, -1) << 1.0 << 1.0 << std::sqrt(2.0);
        // A hole drilled upward from a roadway, against an upward design.
        QTest::newRow("rising hole, design -90")
            << QVector<double>{5} << QVector<double>{90} << QVector<double>{0} << -90.0 << 0.0 << TrackPoint3D()
            << TrackPoint3D(0, 0, 5) << 0.0 << 0.0 << 0.0;
    }

    void measured()
    {
        QFETCH(QVector<double>, depths);
        QFETCH(QVector<double>, pitches);
        QFETCH(QVector<double>, azimuths);
        QFETCH(double, designInclination);
        QFETCH(double, designAzimuth);
        QFETCH(TrackPoint3D, collar);
        QFETCH(TrackPoint3D, last);
        QFETCH(double, upDown);
        QFETCH(double, leftRight);
        QFETCH(double, finalDeviation);

        Points points = stations(depths, pitches, azimuths);
        double final = -1.0;
        QVERIFY(TrackCalculator::computeMeasured(points, design(designInclination, designAzimuth, collar), &final));
        const TrackPointInfo &p = *points.last();
        QVERIFY2(qAbs(p.fEast - last.x) < 1e-6, qPrintable(QString::number(p.fEast, 'f', 9)));
        QVERIFY2(qAbs(p.fNorth - last.y) < 1e-6, qPrintable(QString::number(p.fNorth, 'f', 9)));
        QVERIFY2(qAbs(p.fVertical - last.z) < 1e-6, qPrintable(QString::number(p.fVertical, 'f', 9)));
        QVERIFY2(qAbs(p.fDevUpDown - upDown) < 1e-5, qPrintable(QString::number(p.fDevUpDown, 'f', 9)));
        QVERIFY2(qAbs(p.fDevLeftRight - leftRight) < 1e-5, qPrintable(QString::number(p.fDevLeftRight, 'f', 9)));
        QVERIFY2(qAbs(final - finalDeviation) < 1e-6, qPrintable(QString::number(final, 'f', 9)));
    }

    // Every station of a hole that builds and turns, against the independent script.
    void everyStation()
    {
        Points points = stations({1, 2, 3, 4}, {-80, -70, -60, -50}, {10, 20, 30, 40});
        QVERIFY(TrackCalculator::computeMeasured(points, design(90, 0), nullptr));
        const double expected[4][5] = {{0.030153690, 0.171010072, -0.984807753, 0.015192247, 0.173648178},
                                       {0.147131468, 0.492403877, -1.924500374, 0.075499626, 0.513915602},
                                       {0.397131468, 0.925416578, -2.790525778, 0.209474222, 1.007029913},
                                       {0.810307379, 1.417820455, -3.556570221, 0.443429779, 1.633037933}};
        for (int i = 0; i < 4; ++i) {
            const TrackPointInfo &p = *points[i];
            QVERIFY(qAbs(p.fEast - expected[i][0]) < 1e-6);
            QVERIFY(qAbs(p.fNorth - expected[i][1]) < 1e-6);
            QVERIFY(qAbs(p.fVertical - expected[i][2]) < 1e-6);
            QVERIFY(qAbs(p.fDevUpDown - expected[i][3]) < 1e-5);
            QVERIFY(qAbs(p.fDevLeftRight - expected[i][4]) < 1e-5);
        }
    }

    // With stations 10 cm apart, the method stays within centimetres of minimum curvature over 100 m of
    // a hole that builds 30 degrees and turns 90.
    void closeToMinimumCurvature()
    {
        QVector<double> depths, pitches, azimuths;
        for (int i = 1; i <= 1000; ++i) {
            depths << i * 0.1;
            pitches << 90.0 - 30.0 * i / 1000.0;
            azimuths << 90.0 * i / 1000.0;
        }
        Points points = stations(depths, pitches, azimuths);
        QVERIFY(TrackCalculator::computeMeasured(points, design(90, 0), nullptr));
        TrackPoint3D ref;
        double prevPitch = pitches.first(), prevAz = azimuths.first(), prevDepth = 0.0;
        for (int i = 0; i < depths.size(); ++i) {
            const TrackPoint3D step =
                minimumCurvatureStep(depths[i] - prevDepth, prevPitch, prevAz, pitches[i], azimuths[i]);
            ref.x += step.x;
            ref.y += step.y;
            ref.z += step.z;
            prevDepth = depths[i];
            prevPitch = pitches[i];
            prevAz = azimuths[i];
        }
        const TrackPointInfo &last = *points.last();
        const double distance = std::sqrt(std::pow(last.fEast - ref.x, 2) + std::pow(last.fNorth - ref.y, 2) +
                                          std::pow(last.fVertical - ref.z, 2));
        QVERIFY2(distance < 0.05, qPrintable(QString::number(distance)));
    }

    // A pitch wrapped to 357 by an amendment gives the same coordinates as -3.
    void wrappedPitchSameCoordinates()
    {
        Points wrapped = stations({2, 4}, {357, 357}, {30, 30});
        Points plain = stations({2, 4}, {-3, -3}, {30, 30});
        TrackCalculator::computeMeasured(wrapped, design(90, 0), nullptr);
        TrackCalculator::computeMeasured(plain, design(90, 0), nullptr);
        QVERIFY(qAbs(wrapped.last()->fEast - plain.last()->fEast) < 1e-5);
        QVERIFY(qAbs(wrapped.last()->fNorth - plain.last()->fNorth) < 1e-5);
        QVERIFY(qAbs(wrapped.last()->fVertical - plain.last()->fVertical) < 1e-5);
    }

    // Every elevation the program shows, stores or writes (MiscUtils::getElevation) is the trajectory's at the same
    // depth: falling on a hole going down, rising on one drilled upward, level on a horizontal one; at the stations
    // and between them, and below the last one. Pitches as the reader gives them: -90 straight down, +90 and +70
    // climbing, 350 a wrapped -10 after a pitch amendment.
    void elevationsAreTheTrajectorys_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("at1010"); // the elevation at 10.10 m below a mouth of 1250 m
        QTest::newRow("going down") << -90.0 << 0.0 << 1239.90;
        QTest::newRow("climbing, +90") << 90.0 << 0.0 << 1260.10;
        QTest::newRow("climbing, +70 toward 120") << 70.0 << 120.0 << 1250.0 + 10.10 * std::sin(70.0 * kRad);
        QTest::newRow("going down, -30") << -30.0 << 45.0 << 1250.0 - 5.05;
        QTest::newRow("horizontal") << 0.0 << 90.0 << 1250.0;
        QTest::newRow("wrapped -10") << 350.0 << 200.0 << 1250.0 - 10.10 * std::sin(10.0 * kRad);
    }

    void elevationsAreTheTrajectorys()
    {
        QFETCH(double, pitch);
        QFETCH(double, azimuth);
        QFETCH(double, at1010);
        QVector<double> depths, pitches, azimuths;
        for (int k = 1; k <= 150; ++k) { // every 10 cm to 15 m, as the reader makes them
            depths << k * 0.1;
            pitches << pitch;
            azimuths << azimuth;
        }
        Points points = stations(depths, pitches, azimuths);
        QVERIFY(TrackCalculator::computeMeasured(points, design(90, 0, TrackPoint3D(0, 0, 1250.0)), nullptr));
        for (int k = 0; k < points.size(); ++k) {
            const double depth = points.at(k)->fDepth;
            const double elevation = MiscUtils::getElevation(1250.0, points, depth);
            QVERIFY2(std::fabs(elevation - points.at(k)->fVertical) < 1e-4,
                     qPrintable(QStringLiteral("%1 m: %2 against the trajectory's %3")
                                    .arg(depth)
                                    .arg(elevation, 0, 'f', 4)
                                    .arg(points.at(k)->fVertical, 0, 'f', 4)));
            // Halfway to the next station: halfway between the two stations' elevations, on the straight segment.
            if (k + 1 < points.size()) {
                const double next = points.at(k + 1)->fDepth;
                const double half = (points.at(k)->fVertical + points.at(k + 1)->fVertical) / 2.0;
                QVERIFY(std::fabs(MiscUtils::getElevation(1250.0, points, (depth + next) / 2.0) - half) < 1e-4);
            }
        }
        QVERIFY2(std::fabs(MiscUtils::getElevation(1250.0, points, 10.10) - at1010) < 1e-4,
                 qPrintable(QString::number(MiscUtils::getElevation(1250.0, points, 10.10), 'f', 4)));
        // Below the last station the hole goes on as it went.
        const double step = points.last()->fVertical - points.at(points.size() - 2)->fVertical;
        QVERIFY(std::fabs(MiscUtils::getElevation(1250.0, points, 15.1) - (points.last()->fVertical + step)) < 1e-4);
    }

    // A straight hole logged from a start depth down, at the probe's pitch -inclination: against its own
    // design it has no deviation; against another design its last station lies off that design by the
    // offsets of two straight lines of the same length (worked out apart from the program: across the
    // design, the horizontal distance of the two ends; along the vertical, the difference of their drops).
    void straightHole_data()
    {
        QTest::addColumn<double>("inclination"); // the hole's, below the horizontal
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("startDepth");
        QTest::addColumn<double>("endDepth");
        QTest::addColumn<double>("designInclination");
        QTest::addColumn<double>("designAzimuth");
        QTest::addColumn<double>("leftRight");
        QTest::addColumn<double>("upDown");
        QTest::addColumn<double>("finalDeviation");

        QTest::newRow("70/120 logged 80-140 m, own design")
            << 70.0 << 120.0 << 80.0 << 140.0 << 70.0 << 120.0 << 0.0 << 0.0 << 0.0;
        // Across the vertical 140 cos 70, along it 140 (1 - sin 70).
        QTest::newRow("70/120 logged 80-140 m, default design")
            << 70.0 << 120.0 << 80.0 << 140.0 << 90.0 << 0.0 << 47.882820066 << 8.443033090 << 48.621489747;
        QTest::newRow("70/120 logged 80-140 m, design 60/45")
            << 70.0 << 120.0 << 80.0 << 140.0 << 60.0 << 45.0 << 73.876562252 << 10.313410380 << 74.592981465;
        QTest::newRow("45/300 logged 0.1-50 m, default design")
            << 45.0 << 300.0 << 0.0 << 50.0 << 90.0 << 0.0 << 35.355339059 << 14.644660941 << 38.268343237;
        QTest::newRow("vertical hole, default design")
            << 90.0 << 0.0 << 2.0 << 30.0 << 90.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }

    void straightHole()
    {
        QFETCH(double, inclination);
        QFETCH(double, azimuth);
        QFETCH(double, startDepth);
        QFETCH(double, endDepth);
        QFETCH(double, designInclination);
        QFETCH(double, designAzimuth);
        QFETCH(double, leftRight);
        QFETCH(double, upDown);
        QFETCH(double, finalDeviation);

        QVector<double> depths, pitches, azimuths;
        for (int i = 1; startDepth + i * 0.1 <= endDepth + 1e-9; ++i) {
            depths << startDepth + i * 0.1;
            pitches << -inclination;
            azimuths << azimuth;
        }
        Points points = stations(depths, pitches, azimuths);
        double final = -1.0;
        QVERIFY(TrackCalculator::computeMeasured(points, design(designInclination, designAzimuth), &final));
        const TrackPointInfo &last = *points.last();
        // The hole goes down.
        QVERIFY2(last.fVertical < -0.5 * endDepth, qPrintable(QString::number(last.fVertical)));
        QVERIFY2(qAbs(last.fDevLeftRight - leftRight) < 2e-3, qPrintable(QString::number(last.fDevLeftRight, 'f', 6)));
        QVERIFY2(qAbs(last.fDevUpDown - upDown) < 2e-3, qPrintable(QString::number(last.fDevUpDown, 'f', 6)));
        QVERIFY2(qAbs(final - finalDeviation) < 2e-3, qPrintable(QString::number(final, 'f', 6)));
        // Every station on the way agrees, scaled by its own depth.
        for (const QSharedPointer<TrackPointInfo> &p : points) {
            const double k = double(p->fDepth) / endDepth;
            QVERIFY(qAbs(p->fDevLeftRight - k * leftRight) < 2e-3);
            QVERIFY(qAbs(p->fDevUpDown - k * upDown) < 2e-3);
        }
        // The design line and the design points go down as well, where the hole does.
        const TrackCalculator::DesignData d = TrackCalculator::computeDesign(
            points, design(designInclination, designAzimuth), startDepth, endDepth - startDepth);
        QVERIFY(d.lineEnd.first().z < 0.0);
        QVERIFY(d.points.last().z < 0.0);
    }

    void emptyListWritesNothing()
    {
        Points none;
        double final = 7.25;
        QVERIFY(!TrackCalculator::computeMeasured(none, design(90, 0), &final));
        QCOMPARE(final, 7.25);
        QVERIFY(TrackCalculator::buildSeries(none, design(90, 0), 3.0f).points.isEmpty());
    }

    void designData_data()
    {
        QTest::addColumn<double>("inclination");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<TrackPoint3D>("collar");
        QTest::addColumn<TrackPoint3D>("stationPoint"); // design point of the station at 10.5 m
        QTest::addColumn<TrackPoint3D>("lineEnd");      // start 10 m + survey length 2 m

        // Both the design point and the deviation are measured from depth 0: a file that starts at
        // 10 m puts the design point of its station at 10.5 m 10.5 m from the collar.
        QTest::newRow("vertical, going down")
            << 90.0 << 0.0 << TrackPoint3D() << TrackPoint3D(0, 0, -10.5) << TrackPoint3D(0, 0, -12);
        QTest::newRow("horizontal east, collar offset")
            << 0.0 << 90.0 << TrackPoint3D(1000, 2000, 50) << TrackPoint3D(1010.5, 2000, 50)
            << TrackPoint3D(1012, 2000, 50);
        // 30 degrees down towards north-east: cos 30 sin 45 = 0.612372436, sin 30 = 0.5.
        QTest::newRow("inclined north-east")
            << 30.0 << 45.0 << TrackPoint3D() << TrackPoint3D(6.429910575, 6.429910575, -5.25)
            << TrackPoint3D(7.348469228, 7.348469228, -6.0);
        QTest::newRow("drilled upward") << -30.0 << 45.0 << TrackPoint3D()
                                        << TrackPoint3D(6.429910575, 6.429910575, 5.25)
                                        << TrackPoint3D(7.348469228, 7.348469228, 6.0);
    }

    void designData()
    {
        QFETCH(double, inclination);
        QFETCH(double, azimuth);
        QFETCH(TrackPoint3D, collar);
        QFETCH(TrackPoint3D, stationPoint);
        QFETCH(TrackPoint3D, lineEnd);

        // The probe's pitch of a station along the design: the same angle seen from above the horizontal.
        const Points points = stations({10.5}, {-inclination}, {azimuth});
        const TrackCalculator::DesignData d =
            TrackCalculator::computeDesign(points, design(inclination, azimuth, collar), 10.0, 2.0);
        QCOMPARE(d.lineBegin, QVector<TrackPoint3D>{collar});
        QCOMPARE(d.lineEnd.size(), 1);
        QCOMPARE(d.points.size(), 2);
        QCOMPARE(d.points.first(), collar);
        const auto near = [](const TrackPoint3D &a, const TrackPoint3D &b) {
            return qAbs(a.x - b.x) < 1e-6 && qAbs(a.y - b.y) < 1e-6 && qAbs(a.z - b.z) < 1e-6;
        };
        QVERIFY(near(d.points[1], stationPoint));
        QVERIFY(near(d.lineEnd.first(), lineEnd));

        // A station on the design line has no deviation, and its measured point is its design point.
        Points onLine = stations({10.5}, {-inclination}, {azimuth});
        TrackCalculator::computeMeasured(onLine, design(inclination, azimuth, collar), nullptr);
        QVERIFY(onLine.first()->fDevUpDown < 1e-5f && onLine.first()->fDevLeftRight < 1e-5f);
        QVERIFY(
            near(TrackPoint3D(onLine.first()->fEast, onLine.first()->fNorth, onLine.first()->fVertical), stationPoint));
    }

    void series()
    {
        Points points = stations({1, 2, 3}, {80, 70, 60}, {10, 20, 30});
        points[1]->cGeoType = 2;
        const TrackDesign d = design(90, 0, TrackPoint3D(1000, 2000, 50));
        TrackCalculator::computeMeasured(points, d, nullptr);
        const TrackCalculator::Series s = TrackCalculator::buildSeries(points, d, -4.0f);
        QCOMPARE(s.points.size(), 4);
        QCOMPARE(s.angles.size(), 4);
        QCOMPARE(s.depths, (QVector<double>{0, 1, 2, 3}));
        QCOMPARE(s.points.first(), TrackPoint3D(1000, 2000, 50));
        // The collar entry repeats the first station's angles, has no deviation and is rock.
        QCOMPARE(s.angles.first(), QVector3D(80, 1.5f, 10));
        QCOMPARE(s.devLeftRight.first(), 0.0);
        QCOMPARE(s.devUpDown.first(), 0.0);
        QCOMPARE(s.geoTypes, (QVector<char>{0, 0, 2, 0}));
        QCOMPARE(s.declinations, (QVector<float>{-4, -4, -4, -4}));
        QCOMPARE(s.points[3], TrackPoint3D(points[2]->fEast, points[2]->fNorth, points[2]->fVertical));
        QCOMPARE(s.devLeftRight[3], double(points[2]->fDevLeftRight));

        QVector<QPointF> horizontal, westEast, southNorth;
        TrackCalculator::project(s.points, horizontal, westEast, southNorth);
        QCOMPARE(horizontal.first(), QPointF(1000, 2000));
        QCOMPARE(westEast.first(), QPointF(1000, 50));
        QCOMPARE(southNorth.first(), QPointF(2000, 50));
    }

    // Stations 10 cm apart under a collar at eight-digit survey coordinates stay 10 cm apart.
    void surveyCoordinatesStayExact()
    {
        QVector<double> depths, pitches, azimuths;
        for (int i = 1; i <= 50; ++i) {
            depths << i * 0.1;
            pitches << 0;
            azimuths << 90;
        }
        Points points = stations(depths, pitches, azimuths);
        const TrackDesign d = design(0, 90, TrackPoint3D(38512345.67, 4312345.89, 1234.5));
        TrackCalculator::computeMeasured(points, d, nullptr);
        const TrackCalculator::Series s = TrackCalculator::buildSeries(points, d, 0.0f);
        QVector<QPointF> horizontal, westEast, southNorth;
        TrackCalculator::project(s.points, horizontal, westEast, southNorth);
        for (int i = 1; i < s.points.size(); ++i) {
            const double step = s.points[i].x - s.points[i - 1].x;
            QVERIFY2(qAbs(step - 0.1) < 1e-4, qPrintable(QString::number(step, 'f', 6)));
            QVERIFY(qAbs(horizontal[i].x() - horizontal[i - 1].x() - 0.1) < 1e-4);
            QVERIFY(qAbs(s.points[i].y - 4312345.89) < 1e-6);
        }
    }

    void angleChange_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<float>("angle");
        QTest::addColumn<float>("oldValue");
        QTest::addColumn<float>("newValue");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<float>("expected");

        const int az = TrackCalculator::Azimuth, pitch = TrackCalculator::Pitch;
        QTest::newRow("azimuth plus") << az << 100.0f << 0.0f << 5.0f << true << 105.0f;
        QTest::newRow("azimuth wraps past 360") << az << 350.0f << 0.0f << 20.0f << true << 10.0f;
        QTest::newRow("azimuth wraps below 0") << az << 5.0f << 3.0f << -7.0f << true << 355.0f;
        QTest::newRow("exactly 360 stays") << az << 350.0f << 0.0f << 10.0f << true << 360.0f;
        QTest::newRow("pitch below zero is stored wrapped") << pitch << 2.0f << 0.0f << -5.0f << true << 357.0f;
        QTest::newRow("declination edit") << az << 200.0f << -3.0f << 4.0f << true << 207.0f;
        QTest::newRow("unchanged value") << az << 123.0f << 2.5f << 2.5f << false << 123.0f;
        QTest::newRow("zero to zero") << pitch << 45.0f << 0.0f << 0.0f << false << 45.0f;
    }

    void angleChange()
    {
        QFETCH(int, field);
        QFETCH(float, angle);
        QFETCH(float, oldValue);
        QFETCH(float, newValue);
        QFETCH(bool, changed);
        QFETCH(float, expected);

        Points points = stations({1, 2}, {angle, angle}, {angle, angle});
        const auto which = TrackCalculator::AngleField(field);
        QCOMPARE(TrackCalculator::applyAngleChange(points, oldValue, newValue, which), changed);
        for (const auto &p : points) {
            QCOMPARE(which == TrackCalculator::Azimuth ? p->fAzimuth : p->fPitch, expected);
            QCOMPARE(which == TrackCalculator::Azimuth ? p->fPitch : p->fAzimuth, angle); // the other field
        }
    }

    // Edits add up, and changing a value back restores the angles.
    void editsAddUp()
    {
        Points points = stations({1}, {10}, {100});
        TrackCalculator::applyAngleChange(points, 0, 3, TrackCalculator::Azimuth);
        TrackCalculator::applyAngleChange(points, 3, 5.5f, TrackCalculator::Azimuth);
        QCOMPARE(points.first()->fAzimuth, 105.5f);
        TrackCalculator::applyAngleChange(points, 5.5f, 0, TrackCalculator::Azimuth);
        QVERIFY(qAbs(points.first()->fAzimuth - 100.0f) < 1e-4f);
    }
};

QTEST_GUILESS_MAIN(TestTrackCalculator)
#include "tst_trackcalculator.moc"
