// The cylinder view's arithmetic without GL: radius, depth positions, ruler steps and labels, mark azimuths and
// the corners of the attitude planes, against values worked out by hand.
#include <QtTest>

#include <cmath>

#include "imageview/cylindergeometry.h"

class TestCylinderGeometry : public QObject
{
    Q_OBJECT

private slots:
    void realRadius_data();
    void realRadius();
    void labelStep_data();
    void labelStep();
    void labelTexts_data();
    void labelTexts();
    void rulerOfAShortSection();
    void longSectionsEvenAndUncrowded_data();
    void longSectionsEvenAndUncrowded();
    void bottomDepthLabelledOnce_data();
    void bottomDepthLabelledOnce();
    void rulerText_data();
    void rulerText();
    void markAzimuth_data();
    void markAzimuth();
    void tiltedPlanePassesThroughTheTrace_data();
    void tiltedPlanePassesThroughTheTrace();
    void sectionPlaneIsLevel();
};

void TestCylinderGeometry::realRadius_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("radius");
    QTest::newRow("91 mm in 2 m") << 91 << 2.0 << 0.0455;
    QTest::newRow("150 mm in 1 m") << 150 << 1.0 << 0.15;
    QTest::newRow("no span: observation radius") << 91 << 0.0 << 0.3;
}

void TestCylinderGeometry::realRadius()
{
    QFETCH(int, diameter);
    QFETCH(double, span);
    QFETCH(double, radius);
    QVERIFY(std::fabs(CylinderGeometry::realRadius(diameter, span) - radius) < 1e-6);
}

void TestCylinderGeometry::labelStep_data()
{
    QTest::addColumn<double>("range");
    QTest::addColumn<int>("maxIntervals");
    QTest::addColumn<int>("step");
    // (whole part of range / 200 + 1) x 10 cm.
    QTest::newRow("1.5 m") << 150.0 << 20 << 10;
    QTest::newRow("1.999 m") << 199.9 << 20 << 10;
    QTest::newRow("2.0 m") << 200.0 << 20 << 20;
    QTest::newRow("3.99 m") << 399.0 << 20 << 20;
    QTest::newRow("4.0 m") << 400.0 << 20 << 30;
    QTest::newRow("9.99 m") << 999.0 << 20 << 50;
    QTest::newRow("10 m") << 1000.0 << 20 << 60;
    QTest::newRow("100 m") << 10000.0 << 20 << 510;
    QTest::newRow("400 m") << 40000.0 << 20 << 2010;
    // A height that holds fewer labels: the smallest multiple of that step giving fewer intervals than it holds.
    QTest::newRow("4.0 m, height for 6") << 400.0 << 6 << 90;
    QTest::newRow("1 m, height for 10") << 100.0 << 10 << 20;
    QTest::newRow("1 m, height for 4") << 100.0 << 4 << 30;
    QTest::newRow("1 m, height for 11") << 100.0 << 11 << 10;
    QTest::newRow("not a number") << std::nan("") << 20 << 10;
}

void TestCylinderGeometry::labelStep()
{
    QFETCH(double, range);
    QFETCH(int, maxIntervals);
    QFETCH(int, step);
    QCOMPARE(CylinderGeometry::labelStepCm(range, maxIntervals), step);
}

void TestCylinderGeometry::labelTexts_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<int>("maxIntervals");
    QTest::addColumn<QString>("texts"); // top to bottom
    QTest::newRow("1 m: every 10 cm") << 10.0 << 11.0 << 20
                                      << "10.00m 10.10m 10.20m 10.30m 10.40m 10.50m 10.60m 10.70m 10.80m 10.90m "
                                         "11.00m";
    QTest::newRow("4 m: every 30 cm") << 10.0 << 14.0 << 20
                                      << "10.00m 10.20m 10.50m 10.80m 11.10m 11.40m 11.70m 12.00m 12.30m 12.60m "
                                         "12.90m 13.20m 13.50m 13.80m 14.00m";
    QTest::newRow("10 m: every 60 cm") << 20.0 << 30.0 << 20
                                       << "20.00m 20.40m 21.00m 21.60m 22.20m 22.80m 23.40m 24.00m 24.60m 25.20m "
                                          "25.80m 26.40m 27.00m 27.60m 28.20m 28.80m 29.40m 30.00m";
    QTest::newRow("2.5 m off the round depth: every 20 cm")
        << 10.35 << 12.85 << 20
        << "10.35m 10.40m 10.60m 10.80m 11.00m 11.20m 11.40m 11.60m 11.80m 12.00m 12.20m 12.40m 12.60m 12.80m 12.85m";
    QTest::newRow("100 m: every 5.1 m")
        << 0.0 << 100.0 << 20
        << "0.00m 5.10m 10.20m 15.30m 20.40m 25.50m 30.60m 35.70m 40.80m 45.90m 51.00m 56.10m 61.20m 66.30m 71.40m "
           "76.50m 81.60m 86.70m 91.80m 96.90m 100.00m";
    // A short view: every third of the 30 cm labels.
    QTest::newRow("4 m in a height for 6") << 10.0 << 14.0 << 6 << "10.00m 10.80m 11.70m 12.60m 13.50m 14.00m";
}

// The ruler's labels of a section shown over its own length: the texts at the top, at each step, at the bottom.
void TestCylinderGeometry::labelTexts()
{
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(int, maxIntervals);
    QFETCH(QString, texts);
    const auto labels = CylinderGeometry::rulerLabels(top, bottom, bottom - top, maxIntervals);
    QStringList shown;
    for (const auto &l : labels) {
        shown << CylinderGeometry::rulerText(l.depth, false, 0.0);
        // Each step's label at its depth's height on the wall.
        if (l.tick)
            QVERIFY2(std::fabs(l.y - CylinderGeometry::depthToY(l.depth, top, bottom - top)) < 1e-5,
                     qPrintable(shown.last()));
    }
    QCOMPARE(shown.join(QLatin1Char(' ')), texts);
}

void TestCylinderGeometry::rulerOfAShortSection()
{
    // 1.2 m of data left at the end of the file, shown at the scale of a 2 m section.
    const auto labels = CylinderGeometry::rulerLabels(10.0, 11.2, 2.0);
    QCOMPARE(labels.size(), 13); // top, 10.1 .. 11.1 every 10 cm, bottom (11.2 once)
    QCOMPARE(labels.first().y, 1.05);
    QCOMPARE(labels.first().depth, 10.0);
    QVERIFY(!labels.first().tick);
    // The texture ends at 1 - 1.2 = -0.2; the bottom label stands 0.05 lower.
    QVERIFY(std::fabs(labels.last().y - (-0.25)) < 1e-6);
    QVERIFY(std::fabs(labels.last().depth - 11.2) < 1e-6);
    // 10.5 m lies a quarter of the span down: y = 1 - 2 * 0.5 / 2 = 0.5.
    const auto mid = labels.at(5);
    QVERIFY(mid.tick);
    QVERIFY(std::fabs(mid.depth - 10.5) < 1e-9);
    QVERIFY(std::fabs(mid.y - 0.5) < 1e-5);
    QVERIFY(std::fabs(CylinderGeometry::depthToY(10.5, 10.0, 2.0) - 0.5) < 1e-12);
    // The last tick before the section's end.
    QVERIFY(labels.at(11).tick);
    QVERIFY(std::fabs(labels.at(11).depth - 11.1) < 1e-9);
}

void TestCylinderGeometry::longSectionsEvenAndUncrowded_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<int>("maxIntervals");
    QTest::addColumn<double>("minGap");
    QTest::addColumn<int>("step");  // cm
    QTest::addColumn<int>("ticks"); // labelled steps between the end labels
    // 10.03 .. 20.03 m: 10.80 .. 19.20 m; 10.20 m and 19.80 m lie too near the top and the bottom label.
    QTest::newRow("10 m off the round depth") << 10.03 << 20.03 << 20 << 0.1 << 60 << 15;
    // 10.50 .. 18.50 m; 19.00 m lies 0.03 m (0.0067) above the bottom tick.
    QTest::newRow("9 m off the round depth") << 10.03 << 19.03 << 20 << 0.1 << 50 << 17;
    QTest::newRow("100 m") << 0.0 << 100.0 << 20 << 0.1 << 510 << 19;
    // 20.1 .. 381.9 m; 402 m lies 1.7 m (0.0085) above the bottom tick.
    QTest::newRow("400 m") << 3.7 << 403.7 << 20 << 0.1 << 2010 << 19;
    // A short view holds fewer labels: the step grows rather than the labels crowd.
    QTest::newRow("400 m in little height") << 0.0 << 400.0 << 6 << 0.1 << 8040 << 4;
    QTest::newRow("1 m") << 10.0 << 11.0 << 20 << 0.05 << 10 << 9;
}

void TestCylinderGeometry::longSectionsEvenAndUncrowded()
{
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(int, maxIntervals);
    QFETCH(double, minGap);
    QFETCH(int, step);
    QFETCH(int, ticks);
    const double span = bottom - top;
    const auto labels = CylinderGeometry::rulerLabels(top, bottom, span, maxIntervals, minGap);
    QVERIFY(labels.size() >= 2);
    QVector<double> depths;
    for (const auto &l : labels)
        if (l.tick)
            depths << l.depth;
    QCOMPARE(depths.size(), ticks);
    for (int i = 0; i < depths.size(); ++i) {
        // Round depths, one step apart.
        const double cm = depths.at(i) * 100.0;
        QVERIFY2(std::fabs(cm - std::round(cm / step) * step) < 1e-6, qPrintable(QString::number(depths.at(i))));
        if (i > 0)
            QVERIFY(std::fabs((depths.at(i) - depths.at(i - 1)) * 100.0 - step) < 1e-6);
    }
    // Top to bottom, no two labels nearer than the gap asked for.
    for (int i = 1; i < labels.size(); ++i)
        QVERIFY2(labels.at(i - 1).y - labels.at(i).y >= minGap - 1e-9,
                 qPrintable(QStringLiteral("%1 m and %2 m").arg(labels.at(i - 1).depth).arg(labels.at(i).depth)));
}

// A section that ends on a labelled tick shows its bottom depth once.
void TestCylinderGeometry::bottomDepthLabelledOnce_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("span");
    QTest::newRow("10 - 11 m, ends on a tick") << 10.0 << 11.0 << 1.0;
    QTest::newRow("10.5 - 12.5 m") << 10.5 << 12.5 << 2.0;
    QTest::newRow("20 - 23 m") << 20.0 << 23.0 << 3.0;
    QTest::newRow("10 - 10.97 m, between ticks") << 10.0 << 10.97 << 1.0;
    QTest::newRow("short end 10 - 11.2 m") << 10.0 << 11.2 << 2.0;
}

void TestCylinderGeometry::bottomDepthLabelledOnce()
{
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(double, span);
    const auto labels = CylinderGeometry::rulerLabels(top, bottom, span);
    QStringList texts;
    for (const auto &l : labels)
        texts << CylinderGeometry::rulerText(l.depth, false, 0.0);
    QCOMPARE(texts.count(QString::asprintf("%.2fm", bottom)), 1);
    QCOMPARE(texts.removeDuplicates(), 0);
    QVERIFY(!labels.last().tick);
    // Labels stand apart: no two closer than the 0.05 the bottom label keeps below its tick.
    for (int i = 1; i < labels.size(); ++i)
        QVERIFY2(labels.at(i - 1).y - labels.at(i).y > 0.05 - 1e-9, qPrintable(texts.join(QLatin1Char(' '))));
}

void TestCylinderGeometry::rulerText_data()
{
    QTest::addColumn<bool>("abs");
    QTest::addColumn<QString>("text");
    QTest::newRow("depth") << false << "12.30m";
    QTest::newRow("elevation") << true << "87.70m(12.30m)";
}

void TestCylinderGeometry::rulerText()
{
    QFETCH(bool, abs);
    QFETCH(QString, text);
    QCOMPARE(CylinderGeometry::rulerText(12.30, abs, 87.70), text); // the depth's elevation, given
}

void TestCylinderGeometry::markAzimuth_data()
{
    QTest::addColumn<QString>("coords");
    QTest::addColumn<double>("dipDirection");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("azimuth");
    // Width 1281: column c lies at c * 360 / 1280 degrees.
    QTest::newRow("second point in column 0") << "(640, 10); (0, 50); " << -100.0 << true << 0.0;
    QTest::newRow("second point in the last column") << "(640, 10); (1280, 50); " << -100.0 << true << 360.0;
    QTest::newRow("second point past the last column") << "(640, 10); (5000, 50); " << -100.0 << true << 360.0;
    QTest::newRow("negative column") << "(640, 10); (-7, 50); " << -100.0 << true << 0.0;
    QTest::newRow("column 320") << "(0, 10); (320, 50); (700, 20); " << 12.0 << true << 90.0;
    QTest::newRow("one point: dip direction") << "(320, 50); " << 135.0 << true << 135.0;
    QTest::newRow("no points: dip direction") << "" << 360.0 << true << 360.0;
    QTest::newRow("one point, no dip direction") << "(320, 50); " << -100.0 << false << 0.0;
    QTest::newRow("one point, dip direction past 360") << "(320, 50); " << 361.0 << false << 0.0;
}

void TestCylinderGeometry::markAzimuth()
{
    QFETCH(QString, coords);
    QFETCH(double, dipDirection);
    QFETCH(bool, found);
    QFETCH(double, azimuth);
    double az = -1.0;
    QCOMPARE(CylinderGeometry::markAzimuth(coords, 1281, dipDirection, &az), found);
    if (found)
        QVERIFY2(std::fabs(az - azimuth) < 1e-9, qPrintable(QString::number(az)));
}

void TestCylinderGeometry::tiltedPlanePassesThroughTheTrace_data()
{
    QTest::addColumn<double>("az");
    QTest::newRow("north") << 0.0;
    QTest::newRow("east") << 90.0;
    QTest::newRow("200") << 200.0;
    QTest::newRow("315") << 315.0;
}

void TestCylinderGeometry::tiltedPlanePassesThroughTheTrace()
{
    QFETCH(double, az);
    const double r = 0.3;
    const double y1 = 0.5; // trace top
    const double y2 = 0.1; // trace bottom
    const QVector<QVector3D> c = CylinderGeometry::tiltedPlane(az, y1, y2, r);
    QCOMPARE(c.size(), 4);
    const QVector3D normal = QVector3D::crossProduct(c[1] - c[0], c[3] - c[0]).normalized();
    auto distance = [&](const QVector3D &p) { return std::fabs(QVector3D::dotProduct(p - c[0], normal)); };
    const double a = az * M_PI / 180.0;
    // The wall point towards az at the trace's bottom and the opposite wall point at its top lie on the plane.
    const QVector3D bottom(float(r * std::sin(a)), float(y2), float(-r * std::cos(a)));
    const QVector3D top(float(-r * std::sin(a)), float(y1), float(r * std::cos(a)));
    QVERIFY2(distance(bottom) < 1e-5, qPrintable(QString::number(distance(bottom))));
    QVERIFY2(distance(top) < 1e-5, qPrintable(QString::number(distance(top))));
    // The two lowest corners lie towards az.
    QVector<QVector3D> sorted = c;
    std::sort(sorted.begin(), sorted.end(), [](const QVector3D &p, const QVector3D &q) { return p.y() < q.y(); });
    const QVector3D lowMid = (sorted[0] + sorted[1]) / 2;
    const double lowAz = std::fmod(std::atan2(lowMid.x(), -lowMid.z()) * 180.0 / M_PI + 360.0, 360.0);
    QVERIFY2(std::fabs(std::remainder(lowAz - az, 360.0)) < 1e-3, qPrintable(QString::number(lowAz)));
    // Half sizes: along the dip hx = r / cos(theta) + r / 1.5 with tan(theta) = 0.4 / 0.6.
    const double theta = std::atan(0.4 / 0.6);
    const double hx = r / std::cos(theta) + r / 1.5;
    QVERIFY(std::fabs((c[1] - c[0]).length() - 2 * hx) < 1e-5);
    QVERIFY(std::fabs((c[3] - c[0]).length() - 2 * (r + r / 1.5)) < 1e-5);
}

void TestCylinderGeometry::sectionPlaneIsLevel()
{
    for (const QVector3D &p : CylinderGeometry::sectionPlane(45.0, 0.5, 0.1, 0.3))
        QVERIFY(std::fabs(p.y() - 0.1) < 1e-6);
}

QTEST_MAIN(TestCylinderGeometry)
#include "tst_cylindergeometry.moc"
