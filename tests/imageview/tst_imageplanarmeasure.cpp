#include <QtTest>

#include "app/systemconfig.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/cylinderassistantwidget.h"
#include "imageview/imageplanarhelperwidget.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/inclinedhole.h"
#include "support/inkcount.h"
#include "support/planarviewfixture.h"

#include <QMessageBox>

#include <cmath>

using F = PlanarViewFixture;

Q_DECLARE_METATYPE(QVector<QPoint>)

namespace
{

// The widget point of image column `column` on absolute row `row`: where the view paints that pixel.
QPoint at(const ImagePlanarHelperWidget &view, int column, int row)
{
    return view.pixelToScreen(column, row);
}

float depthOf(int row)
{
    return float(10.0 + (row - F::kStartPixel) * 0.01);
}

struct Result {
    int count = 0;
    QString text;
    RockDescInfo info;
};

Result lastResult(QSignalSpy &spy)
{
    Result r;
    r.count = spy.count();
    if (!spy.isEmpty()) {
        r.text = spy.last().at(0).toString();
        r.info = spy.last().at(1).value<RockDescInfo>();
    }
    return r;
}

} // namespace

class TestImagePlanarMeasure : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tools_data();
    void tools();
    void cancel_data();
    void cancel();
    void cancelPick_data();
    void cancelPick();
    void middleButtonOnlyRepaints();
    void clickInRulerIsClamped();
    void pressesAfterTheEndDoNotMark();
    void deepMarkKeepsItsDepths();
    void concavePolygonArea();
    void attitudeRoads_data();
    void attitudeRoads();
    void elevationIsVertical_data();
    void elevationIsVertical();
    void rulersReadThePickedElevation_data();
    void rulersReadThePickedElevation();
    void flatTraceWithoutDiameter();
    void fittedTrace();
    void fittedTraceNeedsThreeColumns();
    void attitudeNeedsTopAndBottom_data();
    void attitudeNeedsTopAndBottom();
    void attitudeToolSaysWhatToClick();
    void zeroWidthIsRefused();
    void azimuthRulerSaysTheColumnReference_data();
    void azimuthRulerSaysTheColumnReference();
    void fitThatGivesNoAttitudeIsSaid_data();
    void fitThatGivesNoAttitudeIsSaid();
    void pointOffTheSectionsRefusesTheMark();
    void sinePaths();
    void unstoredMarkDrawnByItsTool_data();
    void unstoredMarkDrawnByItsTool();

private:
    QTemporaryDir m_dir;
};

void TestImagePlanarMeasure::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    SystemConfig::init(m_dir.filePath("param_config.xml"));
    QCOMPARE(SystemConfig::getRockDepthDecimalLen(), 3);
    QCOMPARE(SystemConfig::getRockAreaDecimalLen(), 3);
    qRegisterMetaType<RockDescInfo>("RockDescInfo");
}

// One table over the tools: clicks (column, absolute row), the ending button, and the record.
void TestImagePlanarMeasure::tools_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QVector<QPoint>>("clicks");
    QTest::addColumn<bool>("rightToEnd");
    QTest::addColumn<QString>("coordPos");
    QTest::addColumn<QString>("pointText");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("startPixel");
    QTest::addColumn<int>("stopPixel");

    // 76 mm hole: one degree of azimuth is pi / 180 * 0.038 m of wall.
    const double perDegree = M_PI / 180.0 * 0.038;
    QTest::newRow("gap, one column") << 1 << QVector<QPoint>{{100, 1010}, {100, 1022}} << false
                                     << "(100, 1010); (100, 1022); "
                                     << "(10.100m, 100.0°); (10.220m, 100.0°); "
                                     << "L = 120.0mm; " << 1010 << 1022;
    QTest::newRow("gap, one row") << 1 << QVector<QPoint>{{0, 1010}, {90, 1010}} << false << "(0, 1010); (90, 1010); "
                                  << "(10.100m, 0.0°); (10.100m, 90.0°); "
                                  << QString("L = %1mm; ").arg(90 * perDegree * 1000, 0, 'f', 1) << 1010 << 1010;
    // Across the seam: 350 degrees the long way round, as drawn.
    QTest::newRow("gap across the seam") << 1 << QVector<QPoint>{{355, 1010}, {5, 1010}} << false
                                         << "(355, 1010); (5, 1010); "
                                         << "(10.100m, 355.0°); (10.100m, 5.0°); "
                                         << QString("L = %1mm; ").arg(350 * perDegree * 1000, 0, 'f', 1) << 1010
                                         << 1010;
    QTest::newRow("rectangle, second corner above")
        << 3 << QVector<QPoint>{{120, 1016}, {30, 1004}} << false << "(120, 1016); (120, 1004); (30, 1004); (30, 1016)"
        << "(10.160m, 120.0°); (10.040m, 30.0°); "
        << QString("S = %1cm^2; ").arg(90 * perDegree * 0.12 * 10000, 0, 'f', 3) << 1004 << 1016;
    // Triangle: half of base 90 degrees times height 0.2 m.
    QTest::newRow("polygon triangle") << 4 << QVector<QPoint>{{0, 1000}, {90, 1000}, {0, 1020}} << true
                                      << "(0, 1000); (90, 1000); (0, 1020); "
                                      << "(10.000m, 0.0°); (10.000m, 90.0°); (10.200m, 0.0°); "
                                      << QString("S = %1cm^2; ").arg(0.5 * 90 * perDegree * 0.2 * 10000, 0, 'f', 3)
                                      << 1000 << 1020;
    QTest::newRow("polygon of two vertices")
        << 4 << QVector<QPoint>{{10, 1000}, {90, 1030}} << true << "(10, 1000); (90, 1030); "
        << "(10.000m, 10.0°); (10.300m, 90.0°); "
        << "S = 0.000cm^2; " << 1000 << 1030;
    QTest::newRow("horizontal line on a boundary row") << 5 << QVector<QPoint>{{200, 1050}} << false << "(200, 1050); "
                                                       << "(10.500m, 200.0°); "
                                                       << "H = 10.50m; " << 1050 << 1050;
}

void TestImagePlanarMeasure::tools()
{
    QFETCH(int, tool);
    QFETCH(QVector<QPoint>, clicks);
    QFETCH(bool, rightToEnd);
    QFETCH(QString, coordPos);
    QFETCH(QString, pointText);
    QFETCH(QString, summary);
    QFETCH(int, startPixel);
    QFETCH(int, stopPixel);

    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(tool);
    QVERIFY(view.isMarking());
    for (const QPoint &c : clicks)
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, c.x(), c.y()));
    if (rightToEnd) {
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at(view, 300, 1090));
    }
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QVERIFY(!view.isMarking());
    QCOMPARE(r.text, pointText);
    QCOMPARE(r.info.id, 0);
    QCOMPARE(r.info.desc_type, tool);
    QCOMPARE(r.info.coord_pos, coordPos);
    QCOMPARE(r.info.rock_desc, summary);
    QCOMPARE(r.info.start_pixel, startPixel);
    QCOMPARE(r.info.stop_pixel, stopPixel);
    QCOMPARE(r.info.start_depth, double(depthOf(startPixel)));
    QCOMPARE(r.info.stop_depth, double(depthOf(stopPixel)));
    QCOMPARE(r.info.rock_len, double(depthOf(stopPixel)) - double(depthOf(startPixel)));
    QCOMPARE(r.info.rock_width, 0.0);
    QCOMPARE(r.info.abs_height, 0.0 - double(depthOf(stopPixel)));
    QCOMPARE(r.info.h_angle, -100.0);
    QCOMPARE(r.info.p_angle, -100.0);
    // The parser reads both point-list forms back to the clicked pixels.
    const QVector<QPoint> parsed = MiscUtils::parseCoordPos(r.info.coord_pos);
    QCOMPARE(parsed.first(), clicks.first());
}

void TestImagePlanarMeasure::cancel_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("leftClicks");
    QTest::newRow("gap after one point") << 1 << 1;
    QTest::newRow("attitude at once") << 2 << 0;
    QTest::newRow("rectangle after one corner") << 3 << 1;
    QTest::newRow("polygon of one vertex") << 4 << 1;
    QTest::newRow("line at once") << 5 << 0;
    QTest::newRow("fitted trace of two points") << 6 << 2;
}

void TestImagePlanarMeasure::cancel()
{
    QFETCH(int, tool);
    QFETCH(int, leftClicks);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(tool);
    for (int i = 0; i < leftClicks; ++i)
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 40 + 50 * i, 1010 + 10 * i));
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at(view, 300, 1060));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    // Empty but not null: the view hub hands only non-null texts on, and the panel must clear.
    QVERIFY(!spy.last().at(0).toString().isNull());
    QVERIFY(r.text.isEmpty());
    QCOMPARE(r.info.desc_type, 0);
    QCOMPARE(r.info.start_depth, 0.0);
    QCOMPARE(r.info.h_angle, -100.0);
    QCOMPARE(r.info.p_angle, -100.0);
    QVERIFY(r.info.coord_pos.isEmpty());
    QVERIFY(r.info.rock_desc.isEmpty());
    QVERIFY(!view.isMarking());
    QVERIFY(view.getMapPolygon().isEmpty());
}

void TestImagePlanarMeasure::cancelPick_data()
{
    cancel_data();
}

// Esc in the main window: the pick under way ends as a right click ends it, with no mark.
void TestImagePlanarMeasure::cancelPick()
{
    QFETCH(int, tool);
    QFETCH(int, leftClicks);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    QVERIFY(!view.cancelPick()); // no tool armed: nothing to cancel
    QCOMPARE(spy.count(), 0);
    view.setToolType(tool);
    for (int i = 0; i < leftClicks; ++i)
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 40 + 50 * i, 1010 + 10 * i));
    QVERIFY(view.cancelPick());
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QVERIFY(r.text.isEmpty());
    QVERIFY(r.info.coord_pos.isEmpty());
    QVERIFY(!view.isMarking());
    QVERIFY(view.getMapPolygon().isEmpty());
    QVERIFY(!view.cancelPick());
    QCOMPARE(spy.count(), 1);
}

void TestImagePlanarMeasure::middleButtonOnlyRepaints()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(1);
    QTest::mouseClick(&view, Qt::MiddleButton, Qt::NoModifier, at(view, 10, 1010));
    QVERIFY(view.getMapPolygon().isEmpty());
    QVERIFY(view.isMarking());
    QCOMPARE(spy.count(), 0);
}

void TestImagePlanarMeasure::clickInRulerIsClamped()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(5);
    const QPoint inRow = at(view, 0, 1030);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(20, inRow.y())); // in the depth ruler
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastResult(spy).info.coord_pos, QString("(0, 1030); "));
    // Above the image, in the azimuth ruler: the top row.
    view.setToolType(5);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(at(view, 77, 1000).x(), 5));
    QCOMPARE(lastResult(spy).info.coord_pos, QString("(77, 1000); "));
}

void TestImagePlanarMeasure::pressesAfterTheEndDoNotMark()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(5);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 10, 1010));
    QCOMPARE(spy.count(), 1);
    view.grab(); // the finished shape is painted once, then dropped
    QVERIFY(view.getMapPolygon().isEmpty());
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 20, 1020));
    QTest::mouseClick(&view, Qt::RightButton, Qt::ShiftModifier, at(view, 20, 1020));
    QCOMPARE(spy.count(), 1);
    QVERIFY(view.getMapPolygon().isEmpty());
    QCOMPARE(view.getToolType(), 5);
}

// Fixed starting extremes of 1000 and -1000 m would keep start_depth at 1000.0 for every mark below it.
void TestImagePlanarMeasure::deepMarkKeepsItsDepths()
{
    ImagePlanarHelperWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(F::kWidgetSize);
    view.show();
    view.setShareData(F::makeHeader());
    F::load(view, F::makeRows(F::kRows, F::kPixels, 1500.0, 0.01));
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(5);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 10, 1025 + 3));
    const Result r = lastResult(spy);
    const double depth = double(float(1500.0 + 28 * 0.01));
    QCOMPARE(r.info.start_depth, depth);
    QCOMPARE(r.info.stop_depth, depth);
    QCOMPARE(r.info.rock_len, 0.0);

    view.setToolType(2);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 10, 1010));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 190, 1020));
    const Result a = lastResult(spy);
    QCOMPARE(a.info.start_depth, double(float(1500.10)));
    QCOMPARE(a.info.stop_depth, double(float(1500.20)));
}

// (0, 0), (0.02, 0.01), (0.04, 0), (0.02, 0.04) drawn as columns 0, 20, 40, 20 on rows 0, 1, 0, 4: the
// arrowhead is the triangle (0,0)-(4,0)-(2,4) less the notch (0,0)-(2,1)-(4,0), 8 - 2 = 6 units of
// 10 columns x 1 row; a fan from the first vertex would count 10.
void TestImagePlanarMeasure::concavePolygonArea()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(4);
    for (const QPoint &p : {QPoint(0, 1000), QPoint(20, 1001), QPoint(40, 1000), QPoint(20, 1004)})
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, p.x(), p.y()));
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at(view, 300, 1090));
    const double unit = 10 * M_PI / 180.0 * 0.038 * 0.01 * 10000; // cm^2
    QCOMPARE(lastResult(spy).info.rock_desc, QString("S = %1cm^2; ").arg(6 * unit, 0, 'f', 3));
    QCOMPARE(lastResult(spy).info.rock_desc, QString("S = 3.979cm^2; "));
}

// The three roads of the attitude: by trace with the file's hole above 20 degrees, the apparent attitude at
// or below it, and by the row under the bottom point without the fixed-hole flag. A typed inclination below 0 is a
// hole that climbs (no row of this file records a pitch the other way).
void TestImagePlanarMeasure::attitudeRoads_data()
{
    QTest::addColumn<bool>("fixedHole");
    QTest::addColumn<double>("holeInclination");
    QTest::addColumn<bool>("bottomFirst");
    QTest::newRow("fixed, -25: by trace, climbing") << true << -25.0 << false;
    QTest::newRow("fixed, 25, bottom first") << true << 25.0 << true;
    QTest::newRow("fixed, -15: apparent") << true << -15.0 << false;
    QTest::newRow("fixed, 20: apparent, bottom first") << true << 20.0 << true;
    QTest::newRow("not fixed: the row under the bottom point") << false << 0.0 << false;
    QTest::newRow("not fixed, bottom first") << false << 0.0 << true;
}

void TestImagePlanarMeasure::attitudeRoads()
{
    QFETCH(bool, fixedHole);
    QFETCH(double, holeInclination);
    QFETCH(bool, bottomFirst);
    auto header = F::makeHeader();
    header->headerExt.blFixedHole = fixedHole ? 1 : 0;
    header->headerExt.dHoleAzimuth = 30.0;
    header->headerExt.dHoleInclination = holeInclination;
    ImagePlanarHelperWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(F::kWidgetSize);
    view.show();
    view.setShareData(header);
    view.updateHoleDiameter();
    // Each row carries its own probe attitude: a pitch below the horizontal, the hole going down.
    auto rows = F::makeRows();
    for (int k = 0; k < rows.size(); ++k) {
        rows[k]->fInclination = -float(10.0 + k * 0.5);
        rows[k]->fAzimuth = float(100 + k);
    }
    F::load(view, rows);
    view.setCZDisplayMode(0);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(2);
    const QPoint top(90, 1005);
    const QPoint bottom(270, 1020);
    const QPoint first = bottomFirst ? bottom : top;
    const QPoint second = bottomFirst ? top : bottom;
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, first.x(), first.y()));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, second.x(), second.y()));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QCOMPARE(r.info.desc_type, 2);
    QCOMPARE(r.info.coord_pos, QString("(90, 1005); (270, 1020); "));
    QCOMPARE(r.text, QString("(10.050m, 90.0°); (10.200m, 270.0°); "));

    const double top_d = depthOf(1005);
    const double bottom_d = depthOf(1020);
    double dip = 0, direction = 0;
    if (fixedHole && std::fabs(holeInclination) > 20.0) {
        MiscUtils::calTrueAngleByTrace(30.0, holeInclination, top_d, bottom_d, 90.0, 270.0, 76.0, dip, direction);
    } else if (fixedHole) {
        dip = std::atan((bottom_d - top_d) / 0.076) * 180.0 / M_PI; // by hand: atan(0.15 / 0.076) = 63.1302 degrees
        QVERIFY(qAbs(dip - 63.1302) < 0.001);
        direction = 270.0;
    } else {
        // Row 1020 is list index 20: azimuth 120, pitch -20, a hole going down at 20 degrees.
        MiscUtils::calTrueAngleByPoints(120.0, 20.0, top_d, bottom_d, 90.0, 270.0, 76.0, dip, direction);
    }
    QVERIFY2(qAbs(r.info.p_angle - dip) < 1e-9, qPrintable(QString::number(r.info.p_angle)));
    QVERIFY2(qAbs(r.info.h_angle - direction) < 1e-9, qPrintable(QString::number(r.info.h_angle)));
    QVERIFY(r.info.p_angle >= 0 && r.info.p_angle <= 90);
    QVERIFY(r.info.h_angle >= 0 && r.info.h_angle <= 360);
    const QString expected =
        QString("DR: 10.050 -- 10.200m, H: 15.0cm, %1°, ∠%2°; ").arg(direction, 0, 'f', 2).arg(dip, 0, 'f', 2);
    QCOMPARE(r.info.rock_desc, expected);
    if (fixedHole && std::fabs(holeInclination) <= 20.0)
        QCOMPARE(r.info.rock_desc, QString("DR: 10.050 -- 10.200m, H: 15.0cm, 270.00°, ∠63.13°; "));
}

void TestImagePlanarMeasure::elevationIsVertical_data()
{
    // The stations' pitch as the reader gives it, above the horizontal: negative going down, positive climbing.
    QTest::addColumn<bool>("trajectory"); // false: no stations at all
    QTest::addColumn<double>("pitch");
    QTest::newRow("no trajectory") << false << -90.0;
    QTest::newRow("vertical hole") << true << -90.0;
    QTest::newRow("60° hole") << true << -60.0;
    QTest::newRow("35° hole") << true << -35.0;
    QTest::newRow("climbing, +90") << true << 90.0;
    QTest::newRow("climbing, +70") << true << 70.0;
    QTest::newRow("horizontal") << true << 0.0;
}

void TestImagePlanarMeasure::elevationIsVertical()
{
    // The same attitude mark in holes of different inclination: its elevation is the mouth elevation less the
    // vertical depth of its points, shown (summary in elevation mode) and stored (abs_height) alike.
    QFETCH(bool, trajectory);
    QFETCH(double, pitch);
    auto header = F::makeHeader();
    header->headerExt.dMouthElevation = 100.0;
    ImagePlanarHelperWidget view;
    F::setUp(view, header);
    QList<QSharedPointer<TrackPointInfo>> stations;
    if (trajectory) {
        for (int k = 1; k <= 200; ++k) { // every 10 cm to 20 m, as the reader makes them
            QSharedPointer<TrackPointInfo> station(new TrackPointInfo);
            station->fDepth = float(k * 0.1);
            station->fPitch = float(pitch);
            station->fAzimuth = 45.0f;
            stations.append(station);
        }
    }
    view.setTrackDataList(stations);
    view.setAbsElevation(true);
    view.setCZDisplayMode(0);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(2);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 90, 1005));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 270, 1020));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);

    const InclinedHole hole(45.0, -pitch, 76.0);
    const double topElevation = 100.0 - hole.verticalDepth(depthOf(1005));
    const double bottomElevation = 100.0 - hole.verticalDepth(depthOf(1020));
    QVERIFY2(std::fabs(r.info.abs_height - bottomElevation) < 1e-4,
             qPrintable(QStringLiteral("%1 vs %2").arg(r.info.abs_height).arg(bottomElevation)));
    const QString drawn =
        QStringLiteral("DR: %1 -- %2m, H: 15.0cm, ").arg(topElevation, 0, 'f', 3).arg(bottomElevation, 0, 'f', 3);
    QVERIFY2(r.info.rock_desc.startsWith(drawn), qPrintable(r.info.rock_desc + QStringLiteral(" / ") + drawn));
    // The measured depths stay what they are.
    QCOMPARE(r.info.stop_depth, double(depthOf(1020)));
    // Shown beside the image: the label's two elevations.
    QSharedPointer<RockDescInfo> stored(new RockDescInfo(r.info));
    view.setRockInfoVisible(true);
    view.resize(800, 466);
    view.setRockDescList({stored});
    const QImage shot = view.grab().toImage();
    QVERIFY(!shot.isNull());
    if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG") && QTest::currentDataTag() == QByteArray("60° hole"))
        shot.save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG")));
    // The mark: 11.09 m along a 60° hole lies 9.60 m down.
    QVERIFY(std::fabs(view.elevationAt(11.09) - (100.0 - hole.verticalDepth(11.09))) < 1e-6);
    // The surveyed collar moves the mouth to 102.35 m: the text beside the mark carries the rulers' elevations now,
    // while the stored one keeps its pick's.
    header->headerExt.dMouthElevation = 102.35;
    const QString moved = QStringLiteral("DR: %1 -- %2m, H: 15.0cm, ")
                              .arg(102.35 - hole.verticalDepth(depthOf(1005)), 0, 'f', 3)
                              .arg(102.35 - hole.verticalDepth(depthOf(1020)), 0, 'f', 3);
    QVERIFY2(view.markDescription(*stored).startsWith(moved), qPrintable(view.markDescription(*stored)));
    QVERIFY(stored->rock_desc.startsWith(drawn));
    if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG") && QTest::currentDataTag() == QByteArray("climbing, +90"))
        view.grab().save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG")));
}

void TestImagePlanarMeasure::rulersReadThePickedElevation_data()
{
    QTest::addColumn<bool>("trajectory");    // false: no stations at all
    QTest::addColumn<double>("azimuth");     // of the hole
    QTest::addColumn<double>("inclination"); // of the hole, below the horizontal (negative: drilled upward)
    QTest::addColumn<QString>("at1010");     // the ruler's label at 10.10 m, a mouth of 1250 m
    QTest::newRow("horizontal hole") << true << 45.0 << 0.0 << "1250.00m\n(10.10m)";
    QTest::newRow("35° hole") << true << 45.0 << 35.0 << "1244.21m\n(10.10m)";
    QTest::newRow("vertical hole") << true << 45.0 << 90.0 << "1239.90m\n(10.10m)";
    QTest::newRow("no trajectory") << false << 45.0 << 90.0 << "1239.90m\n(10.10m)";
    QTest::newRow("climbing, +90") << true << 45.0 << -90.0 << "1260.10m\n(10.10m)";
    QTest::newRow("climbing, +70 toward 120") << true << 120.0 << -70.0 << "1259.49m\n(10.10m)";
}

void TestImagePlanarMeasure::rulersReadThePickedElevation()
{
    // The unrolled view's ruler and the cylinder's ruler label a depth with the elevation a pick there stores, the
    // trajectory's: on a horizontal hole the mouth elevation all along, on a vertical one the mouth elevation less
    // the depth, on one drilled upward more.
    QFETCH(bool, trajectory);
    QFETCH(double, azimuth);
    QFETCH(double, inclination);
    QFETCH(QString, at1010);
    auto header = F::makeHeader();
    header->headerExt.dMouthElevation = 1250.0;
    ImagePlanarHelperWidget view;
    F::setUp(view, header);
    const InclinedHole hole(azimuth, inclination, 76.0);
    const QList<QSharedPointer<TrackPointInfo>> stations =
        trajectory ? hole.stations(300) : QList<QSharedPointer<TrackPointInfo>>(); // to 30 m
    view.setTrackDataList(stations);
    view.setAbsElevation(true);
    CylinderAssistantWidget cylinder;
    cylinder.setShareData(header);
    cylinder.setTrackDataList(stations);
    cylinder.setAbsElevation(true);

    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(5); // a horizontal line: one depth
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 90, 1060));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    const double depth = r.info.stop_depth;
    QCOMPARE(depth, double(depthOf(1060)));
    const double expected = 1250.0 - hole.verticalDepth(depth); // without stations: the vertical hole's
    QVERIFY2(std::fabs(r.info.abs_height - expected) < 1e-4,
             qPrintable(QStringLiteral("%1 vs %2").arg(r.info.abs_height).arg(expected)));
    QCOMPARE(view.rulerLabelText(depth), QString::asprintf("%.2fm\n(%.2fm)", r.info.abs_height, depth));
    QCOMPARE(cylinder.rulerText(depth), QString::asprintf("%.2fm(%.2fm)", r.info.abs_height, depth));
    QCOMPARE(view.rulerLabelText(10.10), at1010);
    QCOMPARE(cylinder.rulerText(10.10), QString(at1010).remove(QLatin1Char('\n')));
    if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG") && inclination < 0.0)
        view.grab().save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG"))
                             .replace(QStringLiteral(".png"), QStringLiteral("_climbing%1.png").arg(-inclination)));
    if (trajectory && inclination == 0.0) {
        QCOMPARE(view.rulerLabelText(10.6), QStringLiteral("1250.00m\n(10.60m)"));
        QCOMPARE(cylinder.rulerText(27.4), QStringLiteral("1250.00m(27.40m)"));
        if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG"))
            view.grab().save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG")));
    }
    // With the elevation off both show the depth alone.
    view.setAbsElevation(false);
    cylinder.setAbsElevation(false);
    QCOMPARE(view.rulerLabelText(depth), QString::asprintf("%.2fm", depth));
    QCOMPARE(cylinder.rulerText(depth), QString::asprintf("%.2fm", depth));
}

// No diameter in the header and no segment: atan(0 / 0) would store NaN; the trace is flat, dip 0.
void TestImagePlanarMeasure::flatTraceWithoutDiameter()
{
    auto header = F::makeHeader(1.0f, 0);
    header->headerExt.blFixedHole = 1;
    header->headerExt.dHoleInclination = 5.0;
    ImagePlanarHelperWidget view;
    F::setUp(view, header);
    view.setCZDisplayMode(0);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(2);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 30, 1040));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 200, 1040));
    const Result r = lastResult(spy);
    QCOMPARE(r.info.p_angle, 0.0);
    QCOMPARE(r.info.h_angle, 200.0);
    QVERIFY(!r.info.rock_desc.contains("nan"));
    QVERIFY(r.info.rock_desc.endsWith("200.00°, ∠0.00°; "));
}

// Clicks on y = 240 + 100 sin(2 pi j / 361) (the draw width is one turn): the top of the trace lies at
// j = 270.75 (y = 140) and the bottom at j = 90.25 (y = 340).
void TestImagePlanarMeasure::fittedTrace()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(6);
    const int L = view.getDrawRect().left();
    QVector<QPoint> clicks;
    for (int j : {0, 45, 90, 135, 180, 225, 270, 315}) {
        const QPoint p(L + j, int(std::floor(240 + 100 * std::sin(2 * M_PI * j / 361) + 0.5)));
        clicks.append(p);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, p);
    }
    // The fitted path passes through the clicks.
    const QPainterPath path = view.buildFittedSinePath(clicks);
    QCOMPARE(path.elementCount(), 361);
    QVERIFY(qAbs(path.elementAt(90).y - 340.0) < 1.0);

    const QVector<QPoint> trace = view.fitSineTrace(clicks);
    QCOMPARE(trace.size(), 2);
    QVERIFY2(qAbs(trace.at(0).x() - (L + 271)) <= 2 && qAbs(trace.at(0).y() - 140) <= 1,
             qPrintable(QString("%1,%2").arg(trace.at(0).x()).arg(trace.at(0).y())));
    QVERIFY2(qAbs(trace.at(1).x() - (L + 90)) <= 2 && qAbs(trace.at(1).y() - 339) <= 1,
             qPrintable(QString("%1,%2").arg(trace.at(1).x()).arg(trace.at(1).y())));

    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(L + 10, 200));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QCOMPARE(view.getToolType(), 2);
    QCOMPARE(r.info.desc_type, 2);
    const QVector<QPoint> stored = MiscUtils::parseCoordPos(r.info.coord_pos);
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored.at(0).y() < stored.at(1).y()); // top first
    QVERIFY(qAbs(stored.at(0).x() - 271) <= 2);
    QVERIFY(qAbs(stored.at(1).x() - 90) <= 2);
}

void TestImagePlanarMeasure::fittedTraceNeedsThreeColumns()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(6);
    LogCapture log;
    for (const QPoint &p : {QPoint(10, 1010), QPoint(10, 1030), QPoint(200, 1020)})
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, p.x(), p.y()));
    // No measurement, and said.
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expectKey(QStringLiteral("产状自动拟合未得到产状：所选的点只在 2 列上，拟合至少需要 3 个不同列的点。"),
                    Qt::Key_Return);
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at(view, 300, 1060));
    // The box says why without holding the mouse handling up: it comes once the click is handled.
    QTRY_VERIFY2_WITH_TIMEOUT(modal.isDone(), qPrintable(modal.report()), 30000);
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QVERIFY(r.text.isEmpty());
    QCOMPARE(r.info.desc_type, 0);
    QVERIFY(!log.messages().filter("产状拟合点的列数不足3个").isEmpty());
}

// The attitude is read from the top and the bottom of a trace, half a turn apart; two other points of it (the
// east and the bottom of a plane dipping south, say) would give a dip from part of its height. Taken within
// 20 degrees of half a turn, in either order and across the seam; refused with a word outside.
void TestImagePlanarMeasure::attitudeNeedsTopAndBottom_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<bool>("taken");
    QTest::newRow("top, then bottom") << QPoint(0, 1010) << QPoint(180, 1018) << true;
    QTest::newRow("bottom, then top") << QPoint(180, 1018) << QPoint(0, 1010) << true;
    QTest::newRow("east, then bottom") << QPoint(90, 1014) << QPoint(180, 1018) << false;
    QTest::newRow("bottom, then east") << QPoint(180, 1018) << QPoint(90, 1014) << false;
    QTest::newRow("160 degrees apart") << QPoint(20, 1010) << QPoint(180, 1018) << true;
    QTest::newRow("159 degrees apart") << QPoint(21, 1010) << QPoint(180, 1018) << false;
    QTest::newRow("160 degrees apart, going round") << QPoint(180, 1018) << QPoint(340, 1010) << true;
    QTest::newRow("200 degrees one way, 160 the other") << QPoint(350, 1010) << QPoint(150, 1018) << true;
    QTest::newRow("201 degrees one way, 159 the other") << QPoint(350, 1010) << QPoint(149, 1018) << false;
    QTest::newRow("across the seam, bottom first") << QPoint(170, 1018) << QPoint(350, 1010) << true;
}

void TestImagePlanarMeasure::attitudeNeedsTopAndBottom()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(bool, taken);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *view = new ImagePlanarHelperWidget(&window);
    window.resize(F::kWidgetSize);
    window.show();
    view->resize(F::kWidgetSize);
    view->setShareData(F::makeHeader());
    F::load(*view, F::makeRows());
    QSignalSpy spy(view, &ImagePlanarHelperWidget::mapPolygonFinished);
    QSignalSpy refused(view, &ImagePlanarHelperWidget::markRefused);
    view->setToolType(2);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, first.x(), first.y()));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, second.x(), second.y()));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QVERIFY(!view->isMarking());
    if (taken) {
        QCOMPARE(refused.count(), 0);
        QCOMPARE(r.info.desc_type, 2);
        QVERIFY(r.info.p_angle >= 0.0 && r.info.p_angle <= 90.0);
        QVERIFY(!view->findChild<QMessageBox *>("markRefusedBox"));
        return;
    }
    // No attitude offered: the receivers are told to clear, and the user is told why.
    QCOMPARE(r.info.desc_type, 0);
    QVERIFY(r.text.isEmpty());
    QCOMPARE(refused.count(), 1);
    auto *box = view->findChild<QMessageBox *>("markRefusedBox");
    QVERIFY(box);
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 30000);
    const QString why = box->text();
    QVERIFY2(why.contains("最高点和最低点") && why.contains("相隔半周"), qPrintable(why));
    QVERIFY2(why.contains(QString("%1°").arg(double(first.x()), 0, 'f', 1)) &&
                 why.contains(QString("%1°").arg(double(second.x()), 0, 'f', 1)),
             qPrintable(why));
    // The box holds nothing back: Return closes it, and the next pick is measured.
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<QMessageBox *>("markRefusedBox"), 30000);
    view->setToolType(2);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, 0, 1010));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, 180, 1018));
    QCOMPARE(lastResult(spy).info.desc_type, 2);
}

// A width whose two clicks fall on one spot of the wall measures nothing: refused with a word, never stored as
// "L = 0.0mm"; the box closes on Return and the next width is measured.
void TestImagePlanarMeasure::zeroWidthIsRefused()
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *view = new ImagePlanarHelperWidget(&window);
    window.resize(F::kWidgetSize);
    window.show();
    view->resize(F::kWidgetSize);
    view->setShareData(F::makeHeader());
    F::load(*view, F::makeRows());
    QSignalSpy spy(view, &ImagePlanarHelperWidget::mapPolygonFinished);
    QSignalSpy refused(view, &ImagePlanarHelperWidget::markRefused);
    view->setToolType(1);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, 100, 1010));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, 100, 1010));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QCOMPARE(r.info.desc_type, 0);
    QVERIFY(!r.info.rock_desc.contains(QStringLiteral("L = ")));
    QCOMPARE(refused.count(), 1);
    auto *box = view->findChild<QMessageBox *>("markRefusedBox");
    QVERIFY(box);
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 30000);
    QVERIFY2(box->text().contains(QStringLiteral("0.0mm")) && box->text().contains(QStringLiteral("两侧")),
             qPrintable(box->text()));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<QMessageBox *>("markRefusedBox"), 30000);
    view->setToolType(1);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, 100, 1010));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(*view, 100, 1022));
    QCOMPARE(lastResult(spy).info.rock_desc, QStringLiteral("L = 120.0mm; "));
}

// The azimuth ruler names what the attitudes read a column as: the compass for a hole whose attitude is fixed
// (the columns azimuths), the sides of the hole where the rows' attitude corrects them (the columns counted from
// the low side). The picture is kept for a person to look at.
void TestImagePlanarMeasure::azimuthRulerSaysTheColumnReference_data()
{
    QTest::addColumn<int>("fixedHole");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("rows' attitude") << 0 << int(HoleDirection::RecordedDown)
                                    << QStringList{"低边", "左", "高边", "右", "低边"};
    QTest::newRow("rows' attitude, climbing")
        << 0 << int(HoleDirection::RecordedUp) << QStringList{"低边", "左", "高边", "右", "低边"};
    QTest::newRow("fixed hole") << 1 << int(HoleDirection::RecordedDown) << QStringList{"N", "E", "S", "W", "N"};
    QTest::newRow("fixed hole, climbing")
        << 1 << int(HoleDirection::RecordedUp) << QStringList{"N", "W", "S", "E", "N"};
}
void TestImagePlanarMeasure::azimuthRulerSaysTheColumnReference()
{
    QFETCH(int, fixedHole);
    QFETCH(int, recorded);
    QFETCH(QStringList, labels);
    auto header = F::makeHeader();
    header->headerExt.blFixedHole = quint8(fixedHole);
    header->nRowsDirection = quint8(recorded);
    QCOMPARE(MiscUtils::traceAnglesFromLowSide(&header->headerExt), fixedHole == 0);
    QCOMPARE(HoleDirection::of(header.data()).columnLabels(), labels);
    QVERIFY(!MiscUtils::traceAnglesFromLowSide(nullptr));
    QCOMPARE(HoleDirection().columnLabels(), (QStringList{"N", "E", "S", "W", "N"}));
    ImagePlanarHelperWidget view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(F::kWidgetSize);
    view.show();
    view.setShareData(header);
    F::load(view, F::makeRows());
    const QImage shot = view.grab().toImage();
    // Ink over the ruler's middle label, where S or the high side is named.
    const QRect label =
        QRect(view.getDrawRect().left() + view.getDrawRect().width() / 2 - 15, 0, 30, view.getDrawRect().top() - 16);
    int ink = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            ink += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY(ink > 0);
    shot.save(QDir::temp().filePath(
        QStringLiteral("ruler_%1_%2.png").arg(fixedHole ? "fixed" : "lowside", recorded == 2 ? "up" : "down")));
}

// While the attitude tool collects its points the view says which two it wants, over the image's top left.
void TestImagePlanarMeasure::attitudeToolSaysWhatToClick()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    const QRect draw = view.getDrawRect();
    const QPoint inHint(draw.left() + 5, draw.top() + 5);
    const auto grey = [&view, inHint]() { return qGray(view.grab().toImage().pixel(inHint)); };
    const int before = grey();
    QVERIFY(ImagePlanarHelperWidget::attitudeHint().contains("最高点和最低点"));
    view.setToolType(2);
    if (qEnvironmentVariableIsSet("ORBIS_RENDER_DIR"))
        view.grab().save(qEnvironmentVariable("ORBIS_RENDER_DIR") + "/attitude-hint.png");
    QVERIFY2(grey() < 40, qPrintable(QString::number(grey())));
    view.setToolType(1);
    QCOMPARE(grey(), before);
    view.setToolType(2);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 0, 1010));
    QVERIFY(grey() < 40);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at(view, 180, 1018));
    QCOMPARE(grey(), before);
}

// Points along a short stretch of an arch: the sine fitted through them (one turn across the image's width) is far
// taller than the image, its bottom below it, and gives no attitude. The right click that ends the picking says so,
// where it stopped without a word. Points along a longer stretch give a curve within the image, and a measurement.
void TestImagePlanarMeasure::fitThatGivesNoAttitudeIsSaid_data()
{
    QTest::addColumn<int>("width"); // of the arch, pixels across the image (361 a turn)
    QTest::addColumn<bool>("said");
    QTest::newRow("arch over 100 columns") << 100 << true;
    QTest::newRow("arch over 180 columns") << 180 << false;
}

void TestImagePlanarMeasure::fitThatGivesNoAttitudeIsSaid()
{
    QFETCH(int, width);
    QFETCH(bool, said);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    const QRect draw = view.getDrawRect();
    QVector<QPoint> clicks;
    for (int k = 0; k <= 6; ++k)
        clicks << QPoint(draw.left() + 50 + width * k / 6, int(240 - 60 * std::sin(M_PI * k / 6)));
    // The fixture shows the case: the fitted bottom lies below the image, or within it.
    const QVector<QPoint> fitted = view.fitSineTrace(clicks);
    QCOMPARE(fitted.size(), 2);
    QCOMPARE(fitted.at(1).y() > draw.bottom(), said);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(6);
    for (const QPoint &p : qAsConst(clicks))
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, p);
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    if (said)
        modal.expectKey(QStringLiteral("产状自动拟合未得到产状：拟合出的正弦曲线的最高点或最低点不在图像上"),
                        Qt::Key_Return);
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(draw.left() + 10, 200));
    // The box says why without holding the mouse handling up: it comes once the click is handled.
    QTRY_VERIFY2_WITH_TIMEOUT(modal.isDone(), qPrintable(modal.report()), 30000);
    QCOMPARE(modal.seen().size(), said ? 1 : 0);
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QCOMPARE(r.info.desc_type, said ? 0 : 2);
    QCOMPARE(r.text.isEmpty(), said);
}

// Natural mode with a 2 m section length: the 1 m of rows fills the upper half of the draw rectangle.
void TestImagePlanarMeasure::pointOffTheSectionsRefusesTheMark()
{
    ImagePlanarHelperWidget view;
    F::setUp(view, F::makeHeader(2.0f));
    QCOMPARE(view.getDestRects().last().bottom(), 30 + 208 - 1);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::mapPolygonFinished);
    view.setToolType(1);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 400));
    const Result r = lastResult(spy);
    QCOMPARE(r.count, 1);
    QVERIFY(r.text.isEmpty());
    QVERIFY(!spy.last().at(0).toString().isNull());
    QCOMPARE(r.info.desc_type, 0);
}

void TestImagePlanarMeasure::sinePaths()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    const QRect draw = view.getDrawRect();
    // Top at x = 150, bottom at x = 250: a half period of 100 pixels across the whole width.
    for (bool swapped : {false, true}) {
        const QPainterPath p =
            swapped ? view.buildSinePath(250, 300, 150, 100) : view.buildSinePath(150, 100, 250, 300);
        QCOMPARE(p.elementCount(), draw.width());
        QCOMPARE(p.elementAt(0).x, double(draw.left()));
        QVERIFY(qAbs(p.elementAt(150 - draw.left()).y - 100.0) < 1e-6);
        QVERIFY(qAbs(p.elementAt(250 - draw.left()).y - 300.0) < 1e-6);
        QVERIFY(qAbs(p.elementAt(200 - draw.left()).y - 200.0) < 1e-6);
        QVERIFY(qAbs(p.elementAt(350 - draw.left()).y - 100.0) < 1e-6); // a full period on
    }
    // One row: a horizontal line across the width; one column: the segment.
    const QPainterPath flat = view.buildSinePath(120, 200, 300, 200);
    QCOMPARE(flat.elementCount(), draw.width());
    for (int i = 0; i < flat.elementCount(); i += 40)
        QCOMPARE(flat.elementAt(i).y, 200.0);
    const QPainterPath column = view.buildSinePath(120, 250, 120, 150);
    QCOMPARE(column.elementCount(), 2);
    QCOMPARE(QPointF(column.elementAt(0)), QPointF(120, 150));
    QCOMPARE(QPointF(column.elementAt(1)), QPointF(120, 250));
}

void TestImagePlanarMeasure::unstoredMarkDrawnByItsTool_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("coordPos");
    QTest::addColumn<QPoint>("onShape"); // (column, row)
    QTest::newRow("gap width") << 1 << QStringLiteral("(50, 1020); (150, 1060); ") << QPoint(100, 1040);
    // The sine through its top and bottom goes on across the width: half way on from the bottom it is level
    // with the middle again.
    QTest::newRow("attitude") << 2 << QStringLiteral("(100, 1020); (200, 1060); ") << QPoint(250, 1040);
    QTest::newRow("attitude cut by the window")
        << 2 << QStringLiteral("(100, 980); (200, 1040); ") << QPoint(200, 1040);
    QTest::newRow("rectangle") << 3 << QStringLiteral("(50, 1020); (50, 1060); (150, 1060); (150, 1020)")
                               << QPoint(100, 1020);
    QTest::newRow("polygon") << 4 << QStringLiteral("(50, 1020); (150, 1020); (100, 1080); ") << QPoint(100, 1020);
    QTest::newRow("horizontal line") << 5 << QStringLiteral("(60, 1050); ") << QPoint(300, 1050);
}

// A finished measurement waiting to be stored is drawn from its record, as its tool drew the pick, until it is
// stored or given up; nothing of it lies off its shape.
void TestImagePlanarMeasure::unstoredMarkDrawnByItsTool()
{
    QFETCH(int, type);
    QFETCH(QString, coordPos);
    QFETCH(QPoint, onShape);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    const QImage plain = view.grab().toImage();
    RockDescInfo info;
    info.desc_type = type;
    info.coord_pos = coordPos;
    view.setUnstoredMark(info);
    QVERIFY(view.hasUnstoredMark());
    const QImage drawn = view.grab().toImage();
    QVERIFY(TestInk::changedNear(drawn, plain, at(view, onShape.x(), onShape.y())));
    QVERIFY(!TestInk::changedNear(drawn, plain, at(view, 100, 1092)));
    // Drawn at every paint, not once.
    QVERIFY(TestInk::changedNear(view.grab().toImage(), plain, at(view, onShape.x(), onShape.y())));
    view.clearUnstoredMark();
    QCOMPARE(view.grab().toImage(), plain);
}

QTEST_MAIN(TestImagePlanarMeasure)
#include "tst_imageplanarmeasure.moc"
