// Attitudes picked with the attitude tool on the unrolled view, in holes running every way (azimuths round the
// compass, pitches from straight down to straight up), against plain geometry: the plane through the two points of
// the wall the clicks fall on, half a turn apart at the trace's top and bottom, cut by the cylinder of the hole.
// Both compass mountings: the rows' attitude (columns from the hole's low side) and the typed hole attitude (columns
// as azimuths, the hole turned about the level line across its azimuth to the vertical it runs nearest). Both click
// orders.
#include <QtTest>

#include <cmath>

#include "datafiles/fileheader.h"
#include "datafiles/holedirection.h"
#include "datafiles/miscutils.h"
#include "imageview/imageplanarhelperwidget.h"
#include "support/inclinedhole.h"
#include "support/planarviewfixture.h"

using F = PlanarViewFixture;

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr int kDiameterMm = 200;

double wrap(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d + 0.0;
}

double directionGap(double a, double b)
{
    const double gap = std::fmod(std::fabs(a - b), 360.0);
    return gap > 180.0 ? 360.0 - gap : gap;
}

InclinedHole::Vec plus(const InclinedHole::Vec &a, const InclinedHole::Vec &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

InclinedHole::Vec times(const InclinedHole::Vec &a, double k)
{
    return {a.x * k, a.y * k, a.z * k};
}

InclinedHole::Vec cross(const InclinedHole::Vec &a, const InclinedHole::Vec &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The direction across the hole at a wall angle (from the low side toward the left side).
InclinedHole::Vec across(const InclinedHole &hole, double wallAngle)
{
    const double p = wallAngle * kPi / 180.0;
    return plus(times(hole.lowSide(), std::cos(p)), times(hole.leftSide(), std::sin(p)));
}

// Dip direction and dip of the plane with this normal.
void attitudeOf(InclinedHole::Vec n, double &direction, double &dip)
{
    if (n.z < 0.0)
        n = times(n, -1.0);
    dip = std::atan2(std::hypot(n.x, n.y), n.z) * 180.0 / kPi;
    direction = wrap(std::atan2(n.x, n.y) * 180.0 / kPi);
}

struct Plane {
    double direction, dip;
};

} // namespace

class TestPickedAttitude : public QObject
{
    Q_OBJECT
private slots:
    void againstThePlane_data();
    void againstThePlane();
};

void TestPickedAttitude::againstThePlane_data()
{
    QTest::addColumn<bool>("typedAttitude");
    QTest::addColumn<double>("holeAzimuth");
    QTest::addColumn<double>("holeInclination"); // below the horizontal, negative climbing
    QTest::addColumn<bool>("bottomFirst");
    for (const double azimuth : {0.0, 75.0, 160.0, 245.0, 330.0, 359.5}) {
        for (const double inclination : {90.0, 75.0, 45.0, 5.0, 0.0, -5.0, -45.0, -75.0, -90.0}) {
            for (const bool typed : {false, true}) {
                // A typed attitude within 20 degrees of the level keeps the apparent attitude: no true one to check.
                if (typed && std::fabs(inclination) <= 20.0)
                    continue;
                for (const bool bottomFirst : {false, true})
                    QTest::addRow("%s, %g toward %g, %s", typed ? "typed" : "rows", inclination, azimuth,
                                  bottomFirst ? "bottom first" : "top first")
                        << typed << azimuth << inclination << bottomFirst;
            }
        }
    }
}

void TestPickedAttitude::againstThePlane()
{
    QFETCH(bool, typedAttitude);
    QFETCH(double, holeAzimuth);
    QFETCH(double, holeInclination);
    QFETCH(bool, bottomFirst);

    const InclinedHole hole(holeAzimuth, holeInclination, kDiameterMm);
    auto header = F::makeHeader(1.0f, kDiameterMm);
    header->headerExt.blFixedHole = typedAttitude ? 1 : 0;
    header->headerExt.dHoleAzimuth = holeAzimuth;
    header->headerExt.dHoleInclination = holeInclination;
    // The rows record the hole's pitch and azimuth, and the stations read from them say which way it runs.
    HoleDirection::record(*header, hole.stations(10));
    QCOMPARE(HoleDirection::of(header.data()).climbs(), holeInclination < 0.0);

    ImagePlanarHelperWidget view;
    F::setUp(view, header);
    F::load(view, F::makeRows(F::kRows, F::kPixels, 10.0, 0.01, float(-holeInclination), float(holeAzimuth)));
    view.setCZDisplayMode(0);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);

    // Where a wall angle shows, and back.
    auto columnOf = [&](double wallAngle) { return typedAttitude ? hole.compassColumn(wallAngle) : wrap(wallAngle); };
    const double columnOfLowSide = columnOf(0.0);
    auto wallAngleOf = [&](int column) { return wrap(column - columnOfLowSide); };

    const Plane planes[] = {{30.0, 80.0}, {120.0, 65.0}, {250.0, 20.0}, {300.0, 55.0}, {200.0, 40.0}};
    const double middle = 10.5;
    int picked = 0;
    QStringList said;
    double worstDrawn = 0.0;
    for (const Plane &plane : planes) {
        const InclinedHole::Trace t = hole.traceOf(plane.direction, plane.dip, middle);
        // Only traces within the loaded metre, and tall enough to pick by whole rows.
        if (!(t.topDepth >= 10.02 && t.bottomDepth <= 10.98 && t.bottomDepth - t.topDepth >= 0.05))
            continue;
        const int topRow = F::kStartPixel + int(std::lround((t.topDepth - 10.0) / 0.01));
        const int bottomRow = F::kStartPixel + int(std::lround((t.bottomDepth - 10.0) / 0.01));
        const int topColumn = int(std::lround(columnOf(t.topAngle))) % 360;
        const int bottomColumn = int(std::lround(columnOf(t.bottomAngle))) % 360;
        view.setToolType(2);
        const QPoint top = view.pixelToScreen(topColumn, topRow);
        const QPoint bottom = view.pixelToScreen(bottomColumn, bottomRow);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, bottomFirst ? bottom : top);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, bottomFirst ? top : bottom);
        QVERIFY(!spy.isEmpty());
        const RockDescInfo info = spy.takeLast().at(1).value<RockDescInfo>();
        QCOMPARE(info.desc_type, 2);
        QCOMPARE(info.coord_pos,
                 QStringLiteral("(%1, %2); (%3, %4); ").arg(topColumn).arg(topRow).arg(bottomColumn).arg(bottomRow));

        // The plane through the two wall points picked: the line from the top to the bottom, and the line across
        // the hole a quarter turn from both, which lies level in the plane at the trace's middle depth.
        const double radius = kDiameterMm / 2000.0;
        const double topDepth = double(float(10.0 + (topRow - F::kStartPixel) * 0.01));
        const double bottomDepth = double(float(10.0 + (bottomRow - F::kStartPixel) * 0.01));
        const double bottomWall = wallAngleOf(bottomColumn);
        const InclinedHole::Vec pTop =
            plus(times(hole.axis(), topDepth), times(across(hole, bottomWall + 180.0), radius));
        const InclinedHole::Vec pBottom =
            plus(times(hole.axis(), bottomDepth), times(across(hole, bottomWall), radius));
        const InclinedHole::Vec span = plus(pBottom, times(pTop, -1.0));
        double direction = 0.0, dip = 0.0;
        attitudeOf(cross(span, across(hole, bottomWall + 90.0)), direction, dip);

        const QString line = QStringLiteral("%1/%2 drawn: picked %3/%4, plane of the picked points %5/%6")
                                 .arg(plane.direction)
                                 .arg(plane.dip)
                                 .arg(info.h_angle, 0, 'f', 3)
                                 .arg(info.p_angle, 0, 'f', 3)
                                 .arg(direction, 0, 'f', 3)
                                 .arg(dip, 0, 'f', 3);
        said << line;
        QVERIFY2(std::fabs(info.p_angle - dip) <= 0.01, qPrintable(line));
        QVERIFY2(directionGap(info.h_angle, direction) <= 0.01 || dip < 0.01, qPrintable(line));
        // Apart from the plane drawn by no more than clicks on whole rows (1 cm) and whole degrees make.
        worstDrawn = std::max(
            worstDrawn, std::max(std::fabs(info.p_angle - plane.dip), directionGap(info.h_angle, plane.direction)));
        ++picked;
    }
    QVERIFY2(picked >= 2, qPrintable(QString::number(picked)));
    QVERIFY2(worstDrawn <= 4.0, qPrintable(said.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestPickedAttitude)
#include "tst_pickedattitude.moc"
