#include <QRegularExpression>
#include <QtTest>

#include <cmath>

#include "datafiles/fileoperation.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/miscutils.h"
#include "support/inclinedhole.h"

// Reference values below were worked out independently of the code under test: by hand for the simple
// geometries, and with Rodrigues' rotation formula and the upward plane normal for the inclined holes.

namespace
{

typedef void (*TrueAngleMethod)(double, double, double, double, double, double, double, double &, double &);

bool near(double actual, double expected, double tolerance)
{
    return std::fabs(actual - expected) <= tolerance;
}

// Directions compare around the circle: 359.99999 is as good as 0.
double directionGap(double a, double b)
{
    double gap = std::fmod(std::fabs(a - b), 360.0);
    return gap > 180.0 ? 360.0 - gap : gap;
}

#define COMPARE_NEAR(actual, expected, tolerance)                                                                      \
    do {                                                                                                               \
        const double a_ = (actual);                                                                                    \
        const double e_ = (expected);                                                                                  \
        QVERIFY2(near(a_, e_, tolerance), qPrintable(QString::asprintf("%s = %.9f, expected %.9f, difference %.3g",    \
                                                                       #actual, a_, e_, a_ - e_)));                    \
    } while (0)

#define COMPARE_DIRECTION(actual, expected, tolerance)                                                                 \
    do {                                                                                                               \
        const double a_ = (actual);                                                                                    \
        const double e_ = (expected);                                                                                  \
        QVERIFY2(directionGap(a_, e_) <= (tolerance),                                                                  \
                 qPrintable(QString::asprintf("%s = %.9f, expected %.9f, difference %.3g", #actual, a_, e_,            \
                                              directionGap(a_, e_))));                                                 \
    } while (0)

double degrees(double radians)
{
    return radians * 180.0 / M_PI;
}

QRegularExpression exactLine(const QString &text)
{
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(text) + QLatin1Char('$'));
}

// How the attitude tool learns the hole's attitude: not at all, from the record's fixed attitude, or from the
// image row at the trace's bottom (its pitch, as the reader gives it: negative down the hole, positive up it).
enum HoleSource { NoAttitude, FixedAttitude, RowAttitude };

struct HoleAttitude {
    FileHeaderExt ext = {};
    ImageRowInfo row;
    HoleDirection hole;

    // inclination below the horizontal, negative for a hole that climbs; the rows record it (but those of a fixed
    // hole only when told: a compass-mounted probe records it too, or not at all).
    HoleAttitude(int source, double azimuth, double inclination,
                 HoleDirection::Recorded recorded = HoleDirection::NotRecorded)
    {
        ext.blFixedHole = source == FixedAttitude;
        ext.dHoleAzimuth = azimuth;
        ext.dHoleInclination = inclination;
        row.fAzimuth = float(azimuth);
        row.fInclination = float(-inclination);
        m_row = source == RowAttitude;
        if (m_row)
            recorded = inclination < 0.0 ? HoleDirection::RecordedUp : HoleDirection::RecordedDown;
        hole = HoleDirection::of(ext, recorded);
    }
    const ImageRowInfo *rowAt() const { return m_row ? &row : nullptr; }

private:
    bool m_row = false;
};

// Collects what the code under test logs, for checks on whole sequences of lines.
class LogCapture
{
public:
    LogCapture()
    {
        clear();
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QStringList lines() const { return captured(); }

private:
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { captured().append(message); }
    QtMessageHandler previous_ = nullptr;

public:
    static void clear() { captured().clear(); }
};

} // namespace

class TestTrueDip : public QObject
{
    Q_OBJECT
private slots:
    // One vertical hole's trace, low point at column angle 99.5 and 30 degrees of apparent dip, with rows that
    // record the azimuths 0, 180 and 225 as the probe stores them (and the inclination 90 going down, -90 going up,
    // which the reader negates into the pitch). Going down, the rows' attitude reads the column from the side facing
    // the recorded azimuth (the low side of a hole of the rows' azimuth, which the reader gives as the recorded one
    // plus 180), so the direction turns with it: 99.5, 279.5, 324.5. Going up, from the side facing the rows'
    // azimuth (the low side of a hole climbing toward it), the columns running clockwise looking up, and the trace's
    // deepest point is its highest: 260.5, 80.5, 125.5. A fixed hole reads the column as an azimuth whatever the
    // rows record, the other way round looking up. All are what the rulers now name (HoleDirection::columnLabels).
    void columnReferenceOfAVerticalHole_data()
    {
        QTest::addColumn<bool>("fixedHole");
        QTest::addColumn<double>("recordedInclination");
        QTest::addColumn<double>("recordedAzimuth");
        QTest::addColumn<double>("direction");
        QTest::newRow("rows' attitude, azimuth 0") << false << 90.0 << 0.0 << 99.5;
        QTest::newRow("rows' attitude, azimuth 180") << false << 90.0 << 180.0 << 279.5;
        QTest::newRow("rows' attitude, azimuth 225") << false << 90.0 << 225.0 << 324.5;
        QTest::newRow("fixed hole, azimuth 0") << true << 90.0 << 0.0 << 99.5;
        QTest::newRow("fixed hole, azimuth 225") << true << 90.0 << 225.0 << 99.5;
        QTest::newRow("rows' attitude, up, azimuth 0") << false << -90.0 << 0.0 << 260.5;
        QTest::newRow("rows' attitude, up, azimuth 180") << false << -90.0 << 180.0 << 80.5;
        QTest::newRow("rows' attitude, up, azimuth 225") << false << -90.0 << 225.0 << 125.5;
        QTest::newRow("fixed hole, up, azimuth 0") << true << -90.0 << 0.0 << 80.5;
        QTest::newRow("fixed hole, up, azimuth 225") << true << -90.0 << 225.0 << 80.5;
    }
    void columnReferenceOfAVerticalHole()
    {
        QFETCH(bool, fixedHole);
        QFETCH(double, recordedInclination);
        QFETCH(double, recordedAzimuth);
        QFETCH(double, direction);
        FileHeaderExt ext = {};
        ext.blFixedHole = fixedHole ? 1 : 0;
        ext.dHoleInclination = recordedInclination;
        ImageRowInfo row;
        FileOperation::setRowAngles(row,
                                    QVector3D(float(recordedInclination * 10.0), 0.0f, float(recordedAzimuth * 10.0)));
        QCOMPARE(MiscUtils::traceAnglesFromLowSide(&ext), !fixedHole);
        const bool up = recordedInclination < 0.0;
        const HoleDirection hole = HoleDirection::of(ext, up ? HoleDirection::RecordedUp : HoleDirection::RecordedDown);
        QCOMPARE(hole.columnReference(),
                 fixedHole ? (up ? HoleDirection::AzimuthsLookingUp : HoleDirection::AzimuthsLookingDown)
                           : HoleDirection::FromLowSide);
        const double diameter = 100.0;
        const double extent = diameter / 1000.0 * std::tan(30.0 * M_PI / 180.0);
        double dip = 0.0;
        double dipDirection = 0.0;
        MiscUtils::calTraceTrueAngle(hole, &row, 20.0, 20.0 + extent, 279.5, 99.5, diameter, dip, dipDirection);
        COMPARE_NEAR(dip, 30.0, 1e-4);
        COMPARE_DIRECTION(dipDirection, direction, 1e-4);
    }

    void rotateAroundAxis_data()
    {
        QTest::addColumn<QVector3D>("point");
        QTest::addColumn<QVector3D>("axis1");
        QTest::addColumn<QVector3D>("axis2");
        QTest::addColumn<double>("theta");
        QTest::addColumn<QVector3D>("expected");
        QTest::newRow("quarter turn about z")
            << QVector3D(1, 0, 0) << QVector3D(0, 0, 0) << QVector3D(0, 0, 1) << M_PI / 2 << QVector3D(0, 1, 0);
        QTest::newRow("axis reversed turns the other way")
            << QVector3D(1, 0, 0) << QVector3D(0, 0, 1) << QVector3D(0, 0, 0) << M_PI / 2 << QVector3D(0, -1, 0);
        QTest::newRow("quarter turn about -x takes y down")
            << QVector3D(0, 1, 0) << QVector3D(0, 0, 0) << QVector3D(-1, 0, 0) << M_PI / 2 << QVector3D(0, 0, -1);
        QTest::newRow("axis off the origin")
            << QVector3D(2, 0, 0) << QVector3D(1, 0, 0) << QVector3D(1, 0, 5) << M_PI << QVector3D(0, 0, 0);
        QTest::newRow("third of a turn about the diagonal")
            << QVector3D(1, 0, 0) << QVector3D(0, 0, 0) << QVector3D(1, 1, 1) << 2 * M_PI / 3 << QVector3D(0, 1, 0);
        QTest::newRow("point on the axis stays")
            << QVector3D(3, 3, 3) << QVector3D(0, 0, 0) << QVector3D(1, 1, 1) << 1.234 << QVector3D(3, 3, 3);
        QTest::newRow("negative angle") << QVector3D(0, 2, 0) << QVector3D(0, 0, 0) << QVector3D(0, 0, 1) << -M_PI / 2
                                        << QVector3D(2, 0, 0);
    }
    void rotateAroundAxis()
    {
        QFETCH(QVector3D, point);
        QFETCH(QVector3D, axis1);
        QFETCH(QVector3D, axis2);
        QFETCH(double, theta);
        QFETCH(QVector3D, expected);
        const QVector3D r = MiscUtils::rotateAroundAxis(point.x(), point.y(), point.z(), axis1.x(), axis1.y(),
                                                        axis1.z(), axis2.x(), axis2.y(), axis2.z(), theta);
        COMPARE_NEAR(r.x(), expected.x(), 1e-6);
        COMPARE_NEAR(r.y(), expected.y(), 1e-6);
        COMPARE_NEAR(r.z(), expected.z(), 1e-6);
    }

    void rotateAroundAxisRoundsToSinglePrecision()
    {
        // No turn at all: only the rounding to single precision is left.
        const QVector3D r = MiscUtils::rotateAroundAxis(0.1, 1.0 / 3.0, -2.7, 0, 0, 0, 0, 0, 1, 0.0);
        QCOMPARE(double(r.x()), double(float(0.1)));
        QCOMPARE(double(r.y()), double(float(1.0 / 3.0)));
        QCOMPARE(double(r.z()), double(float(-2.7)));
        QVERIFY(double(r.x()) != 0.1);
    }

    void methodsInUse_data()
    {
        QTest::addColumn<bool>("byTrace");
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        QTest::addColumn<double>("depthH");
        QTest::addColumn<double>("depthL");
        QTest::addColumn<double>("angleL");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");

        const double apparent = degrees(std::atan(50.0 / 91.0)); // 28.7866183
        // Vertical hole: the apparent attitude itself; the by-points method reads the low point half a turn on.
        QTest::newRow("trace vertical low point 0")
            << true << 0.0 << 90.0 << 10.00 << 10.05 << 0.0 << 91.0 << apparent << 0.0;
        QTest::newRow("points vertical low point 0")
            << false << 0.0 << 90.0 << 10.00 << 10.05 << 0.0 << 91.0 << apparent << 180.0;
        QTest::newRow("trace vertical low point 90")
            << true << 0.0 << 90.0 << 10.00 << 10.05 << 90.0 << 91.0 << apparent << 90.0;
        QTest::newRow("points vertical low point 90")
            << false << 0.0 << 90.0 << 10.00 << 10.05 << 90.0 << 91.0 << apparent << 270.0;
        QTest::newRow("trace vertical low point 180")
            << true << 0.0 << 90.0 << 10.00 << 10.05 << 180.0 << 91.0 << apparent << 180.0;
        QTest::newRow("trace vertical low point 270")
            << true << 0.0 << 90.0 << 10.00 << 10.05 << 270.0 << 91.0 << apparent << 270.0;
        QTest::newRow("points vertical hole azimuth 40 low point 30")
            << false << 40.0 << 90.0 << 10.00 << 10.05 << 30.0 << 91.0 << apparent << 250.0;
        QTest::newRow("points vertical low point 200 wraps")
            << false << 0.0 << 90.0 << 10.00 << 10.05 << 200.0 << 91.0 << apparent << 20.0;
        // Depths given the other way round: the sizes count, not the order.
        QTest::newRow("trace depths swapped")
            << true << 0.0 << 90.0 << 10.05 << 10.00 << 90.0 << 91.0 << apparent << 90.0;
        QTest::newRow("points depths swapped")
            << false << 0.0 << 90.0 << 10.05 << 10.00 << 90.0 << 91.0 << apparent << 270.0;

        // Equal depths: the plane is square to the hole axis.
        QTest::newRow("trace square to inclined hole")
            << true << 30.0 << 60.0 << 10.0 << 10.0 << 0.0 << 91.0 << 30.0 << 210.0;
        QTest::newRow("points square to inclined hole")
            << false << 30.0 << 60.0 << 10.0 << 10.0 << 77.0 << 91.0 << 30.0 << 210.0;
        QTest::newRow("trace square to hole 120/35")
            << true << 120.0 << 35.0 << 10.0 << 10.0 << 200.0 << 91.0 << 55.0 << 300.0;
        QTest::newRow("points square to hole 120/35")
            << false << 120.0 << 35.0 << 10.0 << 10.0 << 200.0 << 91.0 << 55.0 << 300.0;
        // A horizontal plane in a vertical hole: the old intercept rule gave a dip of about 8 here.
        QTest::newRow("trace horizontal plane") << true << 0.0 << 90.0 << 10.0 << 10.0 << 0.0 << 91.0 << 0.0 << 0.0;
        QTest::newRow("points horizontal plane") << false << 0.0 << 90.0 << 10.0 << 10.0 << 0.0 << 91.0 << 0.0 << 0.0;

        // Inclined hole.
        QTest::newRow("trace inclined low point 0")
            << true << 30.0 << 60.0 << 10.00 << 10.05 << 0.0 << 91.0 << 14.6434 << 282.2553;
        QTest::newRow("points inclined low point 0")
            << false << 30.0 << 60.0 << 10.00 << 10.05 << 0.0 << 91.0 << 58.7866 << 210.0;
        QTest::newRow("trace inclined low point 120")
            << true << 30.0 << 60.0 << 10.00 << 10.05 << 120.0 << 91.0 << 40.6238 << 162.3022;
        QTest::newRow("points inclined low point 120")
            << false << 30.0 << 60.0 << 10.00 << 10.05 << 120.0 << 91.0 << 28.4313 << 271.1550;
        QTest::newRow("trace hole 124/55.5")
            << true << 124.0 << 55.5 << 60.105 << 60.166 << 208.8 << 104.0 << 42.536983 << 255.817903;
        QTest::newRow("points hole 124/55.5")
            << false << 124.0 << 55.5 << 60.105 << 60.166 << 208.8 << 104.0 << 15.848659 << 240.813040;
        // Horizontal hole: the by-points method is not turned at all.
        QTest::newRow("points horizontal hole")
            << false << 10.0 << 0.0 << 0.26 << 0.56 << 200.0 << 104.0 << 27.394992 << 145.386565;
    }
    void methodsInUse()
    {
        QFETCH(bool, byTrace);
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        QFETCH(double, depthH);
        QFETCH(double, depthL);
        QFETCH(double, angleL);
        QFETCH(double, diameter);
        QFETCH(double, dip);
        QFETCH(double, direction);
        TrueAngleMethod method = byTrace ? &MiscUtils::calTrueAngleByTrace : &MiscUtils::calTrueAngleByPoints;
        double trueDip = 0.0;
        double trueDirection = 0.0;
        // The high point's angle is not read by either method: a wild value must not matter.
        method(holeAzimuth, holeInclination, depthH, depthL, 1234.5, angleL, diameter, trueDip, trueDirection);
        QVERIFY(!std::isnan(trueDip) && !std::isnan(trueDirection));
        COMPARE_NEAR(trueDip, dip, 1e-4);
        COMPARE_DIRECTION(trueDirection, direction, 1e-4);
        QVERIFY2(trueDirection >= 0.0 && trueDirection < 360.0, qPrintable(QString::number(trueDirection, 'g', 12)));
        QVERIFY(trueDip >= 0.0 && trueDip <= 90.0);
    }

    void resultsCarrySinglePrecision()
    {
        // The vertical hole is not turned, so by trace the dip is exactly atan of the slope rounded to float.
        double dip = 0.0;
        double direction = 0.0;
        MiscUtils::calTrueAngleByTrace(0.0, 90.0, 10.00, 10.05, 0.0, 0.0, 91.0, dip, direction);
        COMPARE_NEAR(dip, degrees(std::atan(double(float(50.0 / 91.0)))), 1e-9);
        COMPARE_NEAR(dip, 28.786619, 1e-6);
        QVERIFY(std::fabs(dip - degrees(std::atan(50.0 / 91.0))) > 5e-7);
        QCOMPARE(direction, 0.0);
        MiscUtils::calTrueAngleByPoints(0.0, 90.0, 10.00, 10.05, 0.0, 0.0, 91.0, dip, direction);
        COMPARE_NEAR(dip, 28.786618, 1e-6);
    }

    void badDiameter_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("diameter");
        for (int method = 0; method < 7; ++method) {
            QTest::addRow("method %d zero", method) << method << 0.0;
            QTest::addRow("method %d negative", method) << method << -91.0;
        }
    }
    void badDiameter()
    {
        QFETCH(int, method);
        QFETCH(double, diameter);
        const TrueAngleMethod methods[7] = {&MiscUtils::calTrueAngleByTrace,
                                            &MiscUtils::calTrueAngleByPoints,
                                            &MiscUtils::calTrueAngle2,
                                            &MiscUtils::calTrueAngleByNormal,
                                            &MiscUtils::calTrueAngleByQuaternion,
                                            &MiscUtils::calTrueAngleByPointsQuaternion,
                                            &MiscUtils::calTrueAngleByTraceQuaternion};
        double dip = 55.0;
        double direction = 66.0;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("孔径无效")));
        methods[method](30.0, 60.0, 10.00, 10.05, 10.0, 120.0, diameter, dip, direction);
        QCOMPARE(dip, 0.0);
        QCOMPARE(direction, 0.0);
    }

    void dipFromTrace_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column1");
        QTest::addColumn<int>("column2");
        QTest::addColumn<double>("depth1");
        QTest::addColumn<double>("depth2");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("dip");
        const double apparent = degrees(std::atan(0.05 / 0.091));
        QTest::newRow("shallow first") << 1000 << 10 << 500 << 10.00 << 10.05 << 0.091 << apparent;
        QTest::newRow("deep first") << 1000 << 10 << 500 << 10.05 << 10.00 << 0.091 << apparent;
        QTest::newRow("columns and width play no part") << 7 << -300 << 99999 << 10.05 << 10.00 << 0.091 << apparent;
        QTest::newRow("equal depths") << 1000 << 10 << 500 << 10.0 << 10.0 << 0.091 << 0.0;
        QTest::newRow("45 degrees") << 1000 << 0 << 0 << 3.0 << 3.1 << 0.1 << 45.0;
        QTest::newRow("zero diameter") << 1000 << 10 << 500 << 10.00 << 10.05 << 0.0 << 0.0;
    }
    void dipFromTrace()
    {
        QFETCH(int, width);
        QFETCH(int, column1);
        QFETCH(int, column2);
        QFETCH(double, depth1);
        QFETCH(double, depth2);
        QFETCH(double, diameter);
        QFETCH(double, dip);
        if (diameter <= 0.0)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("孔径无效")));
        const double result = MiscUtils::calDipAngleFromTrace(width, column1, column2, depth1, depth2, diameter);
        QVERIFY(!std::isnan(result));
        COMPARE_NEAR(result, dip, 1e-9);
        if (qFuzzyCompare(diameter, 0.091) && depth1 != depth2)
            COMPARE_NEAR(result, 28.7866, 1e-4);
    }

    void guardedMethods_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("depthL");
        QTest::addColumn<double>("angleH");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        // Hole 120.7 / 35.2, high point at 20 m, low point at 57.8 degrees, diameter 104 mm.
        QTest::newRow("angle2 general") << 0 << 20.26 << 0.0 << 60.3459 << 185.3997;
        QTest::newRow("angle2 depths within a millimetre") << 0 << 20.0005 << 0.0 << 54.8 << 0.0;
        QTest::newRow("angle2 same position angle") << 0 << 20.26 << 57.8 << 35.2 << 120.7;
        QTest::newRow("normal general") << 1 << 20.26 << 0.0 << 60.3459 << 185.3997;
        QTest::newRow("normal depths within a millimetre") << 1 << 20.0005 << 0.0 << 54.8 << 0.0;
        QTest::newRow("normal same position angle") << 1 << 20.26 << 57.8 << 35.2 << 120.7;
        QTest::newRow("quaternion general") << 2 << 20.26 << 0.0 << 60.3459 << 185.3997;
        QTest::newRow("quaternion depths within a millimetre") << 2 << 20.0005 << 0.0 << 54.8 << 0.0;
        QTest::newRow("quaternion same position angle") << 2 << 20.26 << 57.8 << 35.2 << 120.7;
        // This one turns the normal by the inclination too, and its guards use G = inclination.
        QTest::newRow("points quaternion general") << 3 << 20.26 << 0.0 << 79.034865 << 173.856971;
        QTest::newRow("points quaternion depths within a millimetre") << 3 << 20.0005 << 0.0 << 35.2 << 0.0;
        QTest::newRow("points quaternion same position angle") << 3 << 20.26 << 57.8 << 54.8 << 120.7;
    }
    void guardedMethods()
    {
        QFETCH(int, method);
        QFETCH(double, depthL);
        QFETCH(double, angleH);
        QFETCH(double, dip);
        QFETCH(double, direction);
        const TrueAngleMethod methods[4] = {&MiscUtils::calTrueAngle2, &MiscUtils::calTrueAngleByNormal,
                                            &MiscUtils::calTrueAngleByQuaternion,
                                            &MiscUtils::calTrueAngleByPointsQuaternion};
        double trueDip = -1.0;
        double trueDirection = -1.0;
        methods[method](120.7, 35.2, 20.00, depthL, angleH, 57.8, 104.0, trueDip, trueDirection);
        COMPARE_NEAR(trueDip, dip, 1e-4);
        COMPARE_DIRECTION(trueDirection, direction, 1e-4);
    }

    // Three formulations of the same unturned plane, and two of the same turned one, must agree.
    void formulationsAgree_data()
    {
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        QTest::addColumn<double>("angleL");
        QTest::addColumn<double>("depthL");
        QTest::newRow("NE") << 10.0 << 0.0 << 200.0 << 0.56;
        QTest::newRow("W") << 300.0 << 0.0 << 100.0 << 0.56;
        QTest::newRow("inclined 55.5") << 124.0 << 55.5 << 208.8 << 0.30;
        QTest::newRow("inclined 74.5") << 128.9 << 74.5 << 92.8 << 0.406;
        QTest::newRow("steep trace") << 240.0 << 33.0 << 350.0 << 1.50;
        QTest::newRow("low point north") << 75.0 << 60.0 << 0.0 << 0.33;
        QTest::newRow("low point east") << 75.0 << 60.0 << 90.0 << 0.33;
    }
    void formulationsAgree()
    {
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        QFETCH(double, angleL);
        QFETCH(double, depthL);
        double dip[6] = {};
        double direction[6] = {};
        const TrueAngleMethod methods[6] = {&MiscUtils::calTrueAngle2,
                                            &MiscUtils::calTrueAngleByNormal,
                                            &MiscUtils::calTrueAngleByQuaternion,
                                            &MiscUtils::calTrueAngleByPoints,
                                            &MiscUtils::calTrueAngleByPointsQuaternion,
                                            nullptr};
        for (int i = 0; i < 5; ++i)
            methods[i](holeAzimuth, holeInclination, 0.26, depthL, 5.0, angleL, 104.0, dip[i], direction[i]);
        for (int i = 1; i < 3; ++i) {
            COMPARE_NEAR(dip[i], dip[0], 1e-9);
            COMPARE_DIRECTION(direction[i], direction[0], 1e-9);
        }
        // The rotation form rounds to single precision, the quaternion form does not.
        COMPARE_NEAR(dip[4], dip[3], 1e-4);
        COMPARE_DIRECTION(direction[4], direction[3], 1e-4);
    }

    void traceQuaternion_data()
    {
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        QTest::addColumn<double>("depthL");
        QTest::addColumn<double>("angleL");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        const double apparent = degrees(std::atan(25.0 / 45.5));
        // Vertical hole: n = (delta cos aL, -delta sin aL, R) is not turned; by hand from the west rule.
        QTest::newRow("vertical low point 0") << 0.0 << 90.0 << 10.05 << 0.0 << apparent << 180.0;
        QTest::newRow("vertical low point 90") << 0.0 << 90.0 << 10.05 << 90.0 << apparent << 270.0;
        QTest::newRow("vertical low point 30") << 0.0 << 90.0 << 10.05 << 30.0 << apparent << 210.0;
        // Equal depths on a vertical hole: a horizontal plane, direction 0 rather than NaN.
        QTest::newRow("vertical horizontal plane") << 0.0 << 90.0 << 10.00 << 30.0 << 0.0 << 0.0;
        QTest::newRow("inclined") << 30.0 << 60.0 << 10.05 << 120.0 << 40.623769 << 257.697806;
    }
    void traceQuaternion()
    {
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        QFETCH(double, depthL);
        QFETCH(double, angleL);
        QFETCH(double, dip);
        QFETCH(double, direction);
        double trueDip = -1.0;
        double trueDirection = -1.0;
        MiscUtils::calTrueAngleByTraceQuaternion(holeAzimuth, holeInclination, 10.00, depthL, 0.0, angleL, 91.0,
                                                 trueDip, trueDirection);
        COMPARE_NEAR(trueDip, dip, 1e-6);
        COMPARE_DIRECTION(trueDirection, direction, 1e-6);
    }

    void fromAngles_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        // With A = B = 0 the formula hands back the apparent attitude (D, C).
        QTest::newRow("all zero") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("second quadrant") << 0.0 << 0.0 << 120.0 << 30.0 << 30.0 << 120.0;
        QTest::newRow("fourth quadrant") << 0.0 << 0.0 << 300.0 << 40.0 << 40.0 << 300.0;
        QTest::newRow("first quadrant") << 0.0 << 0.0 << 45.0 << 20.0 << 20.0 << 45.0;
        // B = 90, D = 0: t = 0, u = -1.
        QTest::newRow("vertical B") << 0.0 << 90.0 << 0.0 << 0.0 << 90.0 << 180.0;
    }
    void fromAngles()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(double, d);
        QFETCH(double, dip);
        QFETCH(double, direction);
        double resultDip = -1.0;
        double resultDirection = -1.0;
        MiscUtils::calTrueAngleFromAngles(a, b, c, d, resultDip, resultDirection);
        COMPARE_NEAR(resultDip, dip, 1e-9);
        COMPARE_NEAR(resultDirection, direction, 1e-9);
    }

    void calTrueAngle2Logs()
    {
        // Points worked out by hand for hole 120.7, low point 57.8, R = 52, h = 130.
        QTest::ignoreMessage(
            QtDebugMsg, exactLine(QStringLiteral("calTrueAngle2: 左手中间点(x, y, z), 最低点(x, y, z) ... (-14.146923, "
                                                 "-23.826134, -44.002045), (134.245728, -28.535321, -27.709566)")));
        // Single precision shows in the right-handed copy (28.535322).
        QTest::ignoreMessage(QtDebugMsg,
                             exactLine(QStringLiteral("calTrueAngle2: 右手原始的中点坐标(23.826134, -14.146923, "
                                                      "-44.002045), 低点坐标(28.535322, 134.245728, -27.709566)")));
        QTest::ignoreMessage(
            QtDebugMsg,
            exactLine(QStringLiteral(
                "calTrueAngle2: 左手单位法向量 ... (-0.081777, -0.865172, 0.494763), 0.094522, 10.579585")));
        double dip = 0.0;
        double direction = 0.0;
        MiscUtils::calTrueAngle2(120.7, 35.2, 20.00, 20.26, 0.0, 57.8, 104.0, dip, direction);
    }

    void toRightHandedPoint()
    {
        const QVector3D p = MiscUtils::toRightHandedPoint(1.5f, -2.0f, 3.25f, 2.0);
        QCOMPARE(p, QVector3D(4.0f, 3.0f, 6.5f));
        const QVector3D q = MiscUtils::toRightHandedPoint(0.0f, 0.0f, 1.0f, 0.1);
        QCOMPARE(q.z(), float(0.1));
    }

    void diagnosticsLog()
    {
        QTest::ignoreMessage(QtDebugMsg, exactLine(QStringLiteral("Nb, Nc, Na ... -0.176915, -0.910149, 0.374607")));
        QTest::ignoreMessage(QtDebugMsg, exactLine(QStringLiteral("Nn, Nz, Ne ... 0.791004, 0.235961, -0.587372")));
        QTest::ignoreMessage(QtDebugMsg, exactLine(QStringLiteral("真实的方位角为 ... 323.403728")));
        QTest::ignoreMessage(QtDebugMsg, exactLine(QStringLiteral("真实的倾斜角为 ... 76.531528")));
        MiscUtils::logTrueAngleExample();

        // libQGLViewer turns vectors counter-clockwise for a positive angle.
        QTest::ignoreMessage(QtDebugMsg,
                             exactLine(QStringLiteral("checkQuaternionInfo: 方向检查 v0(1.000000, 0.000000, "
                                                      "0.000000,) --> v1(0.000000, 1.000000, 0.000000,) ")));
        QTest::ignoreMessage(QtDebugMsg,
                             exactLine(QStringLiteral("checkQuaternionInfo: 向量逆时针旋转 + 主动旋转模式")));
        for (const char *way : {"方式1", "方式2", "方式3"}) {
            const QString prefix = QStringLiteral("checkQuaternionInfo: ") + QString::fromUtf8(way);
            for (const char *step : {" 原始向量 ... ", " 第一次旋转后 ... ", " 第二次旋转后 ... ",
                                     " 叉乘前原始向量 ... ", " q1 * q2旋转后 ... ", " q2 * q1旋转后 ... "})
                QTest::ignoreMessage(QtDebugMsg,
                                     QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix + step)));
        }
        // Way 3 turns (0, 0, 1) a quarter about y, then about z: (1, 0, 0), then (0, 1, 0); by hand.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^checkQuaternionInfo: 方式3 手动计算 \\.\\.\\. "
                                                               "\\(-?0\\.000000, 1\\.000000, -?0\\.000000\\)$")));
        for (const char *step : {" 反转前原始向量 ... ", " q1 * q2反向旋转后 ... ", " q2 * q1反向旋转后 ... "})
            QTest::ignoreMessage(
                QtDebugMsg, QRegularExpression(QLatin1Char('^') +
                                               QRegularExpression::escape(QStringLiteral("checkQuaternionInfo: 方式3") +
                                                                          QString::fromUtf8(step))));
        MiscUtils::checkQuaternionInfo();
    }

    void checkCalTrueAngleMethodFindsNoDifference()
    {
        LogCapture capture;
        MiscUtils::checkCalTrueAngleMethod();
        QStringList lines = capture.lines();
        // calTrueAngle2 logs its own working; that has its own test.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^calTrueAngle2: "))).size(), 30);
        lines = lines.filter(QRegularExpression(QStringLiteral("^(?!calTrueAngle2: )")));
        // Seven lines per pass and no difference between the two formulations.
        QCOMPARE(lines.size(), 70);
        const QRegularExpression inputs(QStringLiteral(
            "^dHoleAngle_F, dHoleAngle_Q, dDepth_H, dDepth_L, dAngle_H, dAngle_L, dDiamater \\.\\.\\. ([0-9.]+), "
            "0\\.000000, 0\\.260000, 0\\.560000, ([0-9.]+), ([0-9.]+), 104\\.000000$"));
        for (int pass = 0; pass < 10; ++pass) {
            const QStringList block = lines.mid(pass * 7, 7);
            QCOMPARE(block.at(0), QStringLiteral("算法输入参数对比："));
            const QRegularExpressionMatch match = inputs.match(block.at(1));
            QVERIFY2(match.hasMatch(), qPrintable(block.at(1)));
            for (int i = 1; i <= 3; ++i) {
                const double drawn = match.captured(i).toDouble();
                QVERIFY(drawn >= 0.001 && drawn <= 360.0);
            }
            QCOMPARE(block.at(2), QStringLiteral(" "));
            QCOMPARE(block.at(3), QStringLiteral("算法输出参数对比："));
            QVERIFY2(block.at(4).startsWith(QStringLiteral("倾角0, 倾角1, 倾向0, 倾向1 ... %1, ").arg(pass)),
                     qPrintable(block.at(4)));
            QVERIFY2(QRegularExpression(
                         QStringLiteral("^与旧算法比较倾角差值, 倾向差值 \\.\\.\\. %1, -?0\\.000000, -?0\\.000000$")
                             .arg(pass))
                         .match(block.at(5))
                         .hasMatch(),
                     qPrintable(block.at(5)));
            QCOMPARE(block.at(6), QStringLiteral(" "));
        }
    }

    // The trace rebuilt from a true attitude, measured again as a pick measures it, gives that attitude back:
    // every way the tool learns the hole's attitude, vertical, inclined and horizontal holes, planes square to
    // the hole and planes nearly along it.
    void traceFromTrueAngleRoundTrip_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        QTest::addColumn<int>("recorded");
        const int none = HoleDirection::NotRecorded, up = HoleDirection::RecordedUp;
        const struct {
            const char *name;
            int source;
            double azimuth, inclination;
            int recorded;
        } holes[] = {
            {"no attitude", NoAttitude, 0.0, 90.0, none},
            {"fixed vertical", FixedAttitude, 0.0, 90.0, none},
            {"fixed 70/45", FixedAttitude, 45.0, 70.0, none},
            {"fixed -69/300, climbing", FixedAttitude, 300.0, -69.0, none},
            {"fixed 21/10", FixedAttitude, 10.0, 21.0, none},
            {"fixed 15/45, read as vertical", FixedAttitude, 45.0, 15.0, none},
            {"fixed -45/120, climbing", FixedAttitude, 120.0, -45.0, none},
            {"fixed -90, straight up", FixedAttitude, 0.0, -90.0, none},
            {"fixed -15/45, climbing, read as vertical", FixedAttitude, 45.0, -15.0, none},
            {"fixed 60/200 typed, the rows climbing", FixedAttitude, 200.0, 60.0, up},
            {"row vertical, azimuth 200", RowAttitude, 200.0, 90.0, none},
            {"row 70/45", RowAttitude, 45.0, 70.0, none},
            {"row 71/359.5", RowAttitude, 359.5, 71.0, none},
            {"row horizontal", RowAttitude, 10.0, 0.0, none},
            {"row -5/10, climbing", RowAttitude, 10.0, -5.0, none},
            {"row -45/120, climbing", RowAttitude, 120.0, -45.0, none},
            {"row -90, straight up, azimuth 200", RowAttitude, 200.0, -90.0, none},
        };
        const struct {
            const char *name;
            double dip, direction;
        } planes[] = {{"120/50", 50.0, 120.0},    {"300/75", 75.0, 300.0},   {"10/20", 20.0, 10.0},
                      {"horizontal", 0.0, 0.0},   {"0.01/225", 0.01, 225.0}, {"89.5/135", 89.5, 135.0},
                      {"359.99/33", 33.0, 359.99}};
        for (const auto &h : holes) {
            const double plunge = std::fabs(h.inclination);
            for (const auto &p : planes) {
                // A horizontal hole lies in the horizontal plane, which has no closed trace there.
                if (plunge == 0.0 && p.dip < 1.0)
                    continue;
                QTest::addRow("%s, plane %s", h.name, p.name)
                    << h.source << h.azimuth << h.inclination << p.dip << p.direction << h.recorded;
            }
            // The plane square to the hole, and one a tenth of a degree off the plane that dips along the hole: the
            // first dips away from the hole's azimuth where the hole goes down, toward it where it climbs.
            const bool climbs = h.recorded == up || (h.recorded == none && h.inclination < 0.0);
            const double away = std::fmod(h.azimuth + 180.0, 360.0);
            QTest::addRow("%s, plane square to the hole", h.name)
                << h.source << h.azimuth << h.inclination << 90.0 - plunge << (climbs ? h.azimuth : away) << h.recorded;
            QTest::addRow("%s, plane nearly along the hole", h.name)
                << h.source << h.azimuth << h.inclination << (plunge >= 45.0 ? plunge - 0.1 : plunge + 0.1)
                << (climbs ? away : h.azimuth) << h.recorded;
        }
    }
    void traceFromTrueAngleRoundTrip()
    {
        QFETCH(int, source);
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        QFETCH(double, dip);
        QFETCH(double, direction);
        QFETCH(int, recorded);
        const HoleAttitude hole(source, holeAzimuth, holeInclination, HoleDirection::Recorded(recorded));
        const double diameter = 91.0;
        double angle = -1.0;
        double extent = -1.0;
        QVERIFY(MiscUtils::calTraceFromTrueAngle(hole.hole, hole.rowAt(), dip, direction, diameter, angle, extent));
        QVERIFY2(angle >= 0.0 && angle < 360.0, qPrintable(QString::number(angle, 'g', 12)));
        QVERIFY2(extent >= 0.0 && std::isfinite(extent), qPrintable(QString::number(extent, 'g', 12)));

        double backDip = 0.0;
        double backDirection = 0.0;
        MiscUtils::calTraceTrueAngle(hole.hole, hole.rowAt(), 25.0, 25.0 + extent, std::fmod(angle + 180.0, 360.0),
                                     angle, diameter, backDip, backDirection);
        COMPARE_NEAR(backDip, dip, 1e-3);
        // A (nearly) horizontal plane has no dip direction to give back.
        if (dip >= 0.01)
            COMPARE_DIRECTION(backDirection, direction, dip < 1.0 ? 0.5 : 1e-3);
    }

    // The trace lies where a plane of that attitude cuts the hole, worked out from plain vector geometry: its low
    // point's wall angle and its height, for the image rows' attitude, which the geometry's wall angle follows.
    // Planes cut by holes going down and climbing, worked out from plain vector geometry (InclinedHole), and the
    // attitude the tool gives for the trace they leave: the rows' attitude (columns from the low side) and the
    // typed attitude (columns as azimuths, turned to the vertical the hole runs nearest). The trace's columns are
    // those the two compass mountings give (InclinedHole::compassColumn).
    void trueAngleFollowsThePlane_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        const struct {
            const char *name;
            int source;
            double azimuth, inclination;
        } holes[] = {
            {"rows, 60 down toward 45", RowAttitude, 45.0, 60.0},
            {"rows, 5 down toward 300", RowAttitude, 300.0, 5.0},
            {"rows, level toward 170", RowAttitude, 170.0, 0.0},
            {"rows, 5 up toward 30", RowAttitude, 30.0, -5.0},
            {"rows, 45 up toward 120", RowAttitude, 120.0, -45.0},
            {"rows, 75 up toward 250", RowAttitude, 250.0, -75.0},
            {"rows, straight up, azimuth 200", RowAttitude, 200.0, -90.0},
            {"rows, straight down, azimuth 200", RowAttitude, 200.0, 90.0},
            {"typed, 60 down toward 45", FixedAttitude, 45.0, 60.0},
            {"typed, straight down", FixedAttitude, 0.0, 90.0},
            {"typed, 45 up toward 120", FixedAttitude, 120.0, -45.0},
            {"typed, 75 up toward 359", FixedAttitude, 359.0, -75.0},
            {"typed, straight up, azimuth 77", FixedAttitude, 77.0, -90.0},
            {"typed, 21 up toward 10", FixedAttitude, 10.0, -21.0},
        };
        for (const auto &h : holes)
            QTest::addRow("%s", h.name) << h.source << h.azimuth << h.inclination;
    }
    void trueAngleFollowsThePlane()
    {
        QFETCH(int, source);
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        const double diameter = 91.0;
        const InclinedHole geometry(holeAzimuth, holeInclination, diameter);
        const HoleAttitude hole(source, holeAzimuth, holeInclination);
        QCOMPARE(hole.hole.climbs(), holeInclination < 0.0);
        const struct {
            double direction, dip;
        } planes[] = {{30.0, 80.0}, {120.0, 65.0}, {250.0, 20.0}, {300.0, 55.0}, {5.0, 3.0}, {180.0, 45.0}};
        for (const auto &p : planes) {
            const InclinedHole::Trace t = geometry.traceOf(p.direction, p.dip, 20.0);
            if (!std::isfinite(t.bottomDepth) || t.bottomDepth - t.topDepth > 5.0)
                continue; // a plane nearly along the hole: no trace to pick
            auto column = [&](double wallAngle) {
                return source == RowAttitude ? wallAngle : geometry.compassColumn(wallAngle);
            };
            double dip = -1.0;
            double direction = -1.0;
            MiscUtils::calTraceTrueAngle(hole.hole, hole.rowAt(), t.topDepth, t.bottomDepth, column(t.topAngle),
                                         column(t.bottomAngle), diameter, dip, direction);
            const QByteArray what = QStringLiteral("plane %1/%2: %3/%4")
                                        .arg(p.direction)
                                        .arg(p.dip)
                                        .arg(direction, 0, 'f', 4)
                                        .arg(dip, 0, 'f', 4)
                                        .toUtf8();
            QVERIFY2(near(dip, p.dip, 1e-3), what.constData());
            QVERIFY2(directionGap(direction, p.direction) <= 1e-3, what.constData());

            // And back: the trace the tool rebuilds from the attitude is the one the plane leaves.
            double angle = -1.0;
            double extent = -1.0;
            QVERIFY(
                MiscUtils::calTraceFromTrueAngle(hole.hole, hole.rowAt(), p.dip, p.direction, diameter, angle, extent));
            QVERIFY2(directionGap(angle, column(t.bottomAngle)) <= 1e-3, what.constData());
            QVERIFY2(near(extent, t.bottomDepth - t.topDepth, 1e-6 * (1.0 + extent)), what.constData());
        }
    }

    // With the typed attitude within 20 degrees of the level the tool keeps the apparent attitude: the trace read
    // as in a hole straight down, or straight up where the hole climbs (its low point then its top, the columns
    // running the other way).
    void apparentAttitudeRunsAsTheHoleRuns_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<double>("readAs"); // the vertical hole the trace is read in
        QTest::newRow("typed 15, nothing recorded") << 15.0 << int(HoleDirection::NotRecorded) << 90.0;
        QTest::newRow("typed -15, nothing recorded") << -15.0 << int(HoleDirection::NotRecorded) << -90.0;
        QTest::newRow("typed 0, the rows climbing") << 0.0 << int(HoleDirection::RecordedUp) << -90.0;
        QTest::newRow("typed -20, the rows going down") << -20.0 << int(HoleDirection::RecordedDown) << 90.0;
    }
    void apparentAttitudeRunsAsTheHoleRuns()
    {
        QFETCH(double, typed);
        QFETCH(int, recorded);
        QFETCH(double, readAs);
        const double diameter = 91.0;
        const HoleAttitude hole(FixedAttitude, 40.0, typed, HoleDirection::Recorded(recorded));
        const InclinedHole vertical(40.0, readAs, diameter);
        for (const double direction : {30.0, 210.0, 333.0}) {
            const InclinedHole::Trace t = vertical.traceOf(direction, 50.0, 20.0);
            double dip = -1.0;
            double dipDirection = -1.0;
            MiscUtils::calTraceTrueAngle(hole.hole, nullptr, t.topDepth, t.bottomDepth,
                                         vertical.compassColumn(t.topAngle), vertical.compassColumn(t.bottomAngle),
                                         diameter, dip, dipDirection);
            COMPARE_NEAR(dip, 50.0, 1e-6);
            COMPARE_DIRECTION(dipDirection, direction, 1e-6);
        }
    }

    void traceFromTrueAngleFollowsThePlane_data()
    {
        QTest::addColumn<double>("holeAzimuth");
        QTest::addColumn<double>("holeInclination");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        QTest::newRow("vertical hole, 120/50") << 45.0 << 90.0 << 50.0 << 120.0;
        QTest::newRow("vertical hole, 300/75") << 200.0 << 90.0 << 75.0 << 300.0;
        QTest::newRow("69/45 hole, 120/50") << 45.0 << 69.0 << 50.0 << 120.0;
        QTest::newRow("70/45 hole, 300/75") << 45.0 << 70.0 << 75.0 << 300.0;
        QTest::newRow("71/45 hole, 10/20") << 45.0 << 71.0 << 20.0 << 10.0;
        QTest::newRow("35/250 hole, 80/40") << 250.0 << 35.0 << 40.0 << 80.0;
        QTest::newRow("60/45 hole, nearly along it") << 45.0 << 60.0 << 89.0 << 135.0;
        QTest::newRow("-45/45 hole climbing, 120/50") << 45.0 << -45.0 << 50.0 << 120.0;
        QTest::newRow("-5/250 hole climbing, 80/40") << 250.0 << -5.0 << 40.0 << 80.0;
        QTest::newRow("straight up, azimuth 200, 300/75") << 200.0 << -90.0 << 75.0 << 300.0;
    }
    void traceFromTrueAngleFollowsThePlane()
    {
        QFETCH(double, holeAzimuth);
        QFETCH(double, holeInclination);
        QFETCH(double, dip);
        QFETCH(double, direction);
        const double diameter = 91.0;
        const InclinedHole::Trace trace =
            InclinedHole(holeAzimuth, holeInclination, diameter).traceOf(direction, dip, 20.0);
        const HoleAttitude hole(RowAttitude, holeAzimuth, holeInclination);
        double angle = -1.0;
        double extent = -1.0;
        QVERIFY(MiscUtils::calTraceFromTrueAngle(hole.hole, hole.rowAt(), dip, direction, diameter, angle, extent));
        COMPARE_DIRECTION(angle, trace.bottomAngle, 1e-3);
        COMPARE_NEAR(extent, trace.bottomDepth - trace.topDepth, 1e-6 * (1.0 + extent));
    }

    // No closed trace: a plane containing the hole's axis, or a hole without a diameter. The low point's angle
    // is still given; the height is left alone.
    void traceFromTrueAngleWithoutHeight_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("direction");
        QTest::addColumn<double>("diameter");
        QTest::newRow("vertical plane, no attitude") << int(NoAttitude) << 90.0 << 30.0 << 91.0;
        QTest::newRow("vertical plane, fixed vertical hole") << int(FixedAttitude) << 90.0 << 30.0 << 91.0;
        QTest::newRow("no diameter") << int(RowAttitude) << 50.0 << 120.0 << 0.0;
        QTest::newRow("negative diameter") << int(FixedAttitude) << 50.0 << 120.0 << -91.0;
        QTest::newRow("diameter not a number") << int(NoAttitude) << 50.0 << 120.0 << qQNaN();
    }
    void traceFromTrueAngleWithoutHeight()
    {
        QFETCH(int, source);
        QFETCH(double, dip);
        QFETCH(double, direction);
        QFETCH(double, diameter);
        const HoleAttitude hole(source, 0.0, 90.0);
        double angle = -1.0;
        double extent = -1.0;
        QVERIFY(!MiscUtils::calTraceFromTrueAngle(hole.hole, hole.rowAt(), dip, direction, diameter, angle, extent));
        QCOMPARE(extent, -1.0);
        QVERIFY(angle >= 0.0 && angle < 360.0);
    }

    // A plane along an inclined hole (vertical, striking with the hole's azimuth): no closed trace either.
    void traceFromTrueAngleAlongAnInclinedHole()
    {
        for (int source : {int(FixedAttitude), int(RowAttitude)}) {
            const HoleAttitude hole(source, 45.0, 70.0);
            double angle = -1.0;
            double extent = -1.0;
            QVERIFY(!MiscUtils::calTraceFromTrueAngle(hole.hole, hole.rowAt(), 90.0, 135.0, 91.0, angle, extent));
            QCOMPARE(extent, -1.0);
        }
    }

    void pickCasesRunQuietly()
    {
        // The fixed pick cases only exercise the methods: all have a usable diameter, so nothing is logged.
        LogCapture capture;
        MiscUtils::testCalTrueAngleByPoints();
        MiscUtils::testCalTrueAngleByTrace();
        QCOMPARE(capture.lines(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTrueDip)
#include "tst_truedip.moc"
