// The 3D trajectory view under Xvfb: the box ranges, where entries are drawn and in which colour,
// picking with Ctrl + click, and the bindings that must not exist.
#include <QDir>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "trajectory/track3dhelperwidget.h"
#include "trajectory/trackcalculator.h"

namespace
{

// Stations going east and down from a collar: entry i at (east0 + i, north0 + 0.5 i, -2 i).
QVector<TrackPoint3D> line(int n, double east0 = 0.0, double north0 = 0.0)
{
    QVector<TrackPoint3D> points;
    for (int i = 0; i < n; ++i)
        points << TrackPoint3D(east0 + i, north0 + 0.5 * i, -2.0 * i);
    return points;
}

bool isColour(const QColor &c, int r, int g, int b)
{
    return qAbs(c.red() - r) < 40 && qAbs(c.green() - g) < 40 && qAbs(c.blue() - b) < 40;
}

} // namespace

class TestTrack3DHelperWidget : public QObject
{
    Q_OBJECT
private:
    Track3DHelperWidget *m_view = nullptr;

    // Window position of an entry, as the camera projects it.
    QPoint screenOf(int entry)
    {
        const QVector3D p = m_view->boxPosition(entry);
        const qglviewer::Vec s = m_view->camera()->projectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z()));
        return QPoint(qRound(s.x), qRound(s.y));
    }

private slots:
    void init()
    {
        m_view = new Track3DHelperWidget;
        m_view->resize(600, 400);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
        // The first frame initialises the viewer (camera, bindings).
        QVERIFY(!m_view->grabTrackImage().isNull());
    }
    void cleanup()
    {
        delete m_view;
        m_view = nullptr;
    }

    void axisRange_data()
    {
        QTest::addColumn<double>("dataMin");
        QTest::addColumn<double>("dataMax");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("max");

        QTest::newRow("no range") << 0.0 << 0.0 << 0.0 << 1.0 << 20.0;
        QTest::newRow("vertical hole at 1000.4") << 1000.4 << 1000.4 << 1000.0 << 1.0 << 1020.0;
        QTest::newRow("range 30") << 0.0 << 30.0 << 0.0 << 2.0 << 40.0;
        QTest::newRow("range 40") << 0.0 << 40.0 << 0.0 << 3.0 << 60.0;
        QTest::newRow("minimum -12.3, step 5") << -12.3 << 70.0 << -15.0 << 5.0 << 85.0;
        QTest::newRow("minimum 12.3, step 5") << 12.3 << 95.0 << 10.0 << 5.0 << 110.0;
        QTest::newRow("minimum exactly 10") << 10.0 << 95.0 << 10.0 << 5.0 << 110.0;
        // The step grows when rounding the minimum down would leave the maximum outside the box.
        QTest::newRow("3.7 to 43.6") << 3.7 << 43.6 << 3.0 << 3.0 << 63.0;
        QTest::newRow("0.95 to 20.85") << 0.95 << 20.85 << 0.0 << 2.0 << 40.0;
        QTest::newRow("negative, step grows") << -43.6 << -3.7 << -45.0 << 3.0 << 15.0;
        QTest::newRow("negative, fits") << -43.6 << -4.0 << -44.0 << 2.0 << -4.0;
    }

    void axisRange()
    {
        QFETCH(double, dataMin);
        QFETCH(double, dataMax);
        QFETCH(double, min);
        QFETCH(double, step);
        QFETCH(double, max);
        const Track3DHelperWidget::AxisRange r = Track3DHelperWidget::axisRange(dataMin, dataMax);
        QCOMPARE(r.min, min);
        QCOMPARE(r.step, step);
        QCOMPARE(r.max, max);
        QVERIFY(r.min <= dataMin && r.max >= dataMax);
    }

    // Points are stored (east, vertical, north); the design end is part of the range only with refit.
    void storedSwappedAndRanged()
    {
        m_view->updateMeasureData({TrackPoint3D(0, 0, 0), TrackPoint3D(30, 5, -40)}, {0});
        QCOMPARE(m_view->xRange().step, 2.0);  // east 0 .. 30
        QCOMPARE(m_view->yRange().min, -42.0); // vertical -40 .. 0: step 3, -42 .. 18
        QCOMPARE(m_view->yRange().step, 3.0);
        QCOMPARE(m_view->zRange().max, 20.0); // north 0 .. 5
        m_view->updateDesignData({TrackPoint3D(0, 0, 0)}, {TrackPoint3D(0, 0, -100)}, false);
        QCOMPARE(m_view->yRange().min, -42.0);
        m_view->updateDesignData({TrackPoint3D(0, 0, 0)}, {TrackPoint3D(0, 0, -100)}, true);
        QCOMPARE(m_view->yRange().min, -102.0); // -100 .. 0: step 6
        // The box corner of the lowest design point.
        const QVector3D collar = m_view->boxPositionOf(TrackPoint3D(0, 0, 0));
        QVERIFY(qAbs(collar.y() - (2.0 * 102.0 / 120.0 - 1.0)) < 1e-6);
    }

    void twiceAsWide()
    {
        m_view->resize(800, 400);
        QCOMPARE(m_view->aspect(), 2.0);
        m_view->updateMeasureData({TrackPoint3D(0, 0, 0), TrackPoint3D(19, 19, -19)}, {0});
        QCOMPARE(m_view->xRange().max, 20.0);
        QCOMPARE(m_view->boxPositionOf(TrackPoint3D(0, 0, 0)).x(), -2.0f);
        QCOMPARE(m_view->boxPositionOf(TrackPoint3D(20, 0, 0)).x(), 2.0f);
        // North grows into the screen, the vertical coordinate upward.
        QCOMPARE(m_view->boxPositionOf(TrackPoint3D(0, 0, 20)).z(), -1.0f);
        QCOMPARE(m_view->boxPositionOf(TrackPoint3D(0, 1, 0)).y(), 1.0f);
    }

    // Survey coordinates in the millions still show steps of 10 cm.
    void surveyCoordinates()
    {
        QVector<TrackPoint3D> points;
        for (int i = 0; i < 100; ++i)
            points << TrackPoint3D(38512345.6 + 0.1 * i, 4312345.7, 1200.0);
        m_view->updateMeasureData(points, {0});
        QCOMPARE(m_view->xRange().min, 38512345.0);
        const double unit = 2.0 * m_view->aspect() * 0.1 / 20.0; // 10 cm in a 20 m box
        for (int i = 1; i < 100; ++i) {
            const double step = m_view->boxPosition(i).x() - m_view->boxPosition(i - 1).x();
            QVERIFY2(qAbs(step - unit) < unit * 1e-3, qPrintable(QString::number(step, 'g', 9)));
        }
    }

    // Outside (first, last) blue, the selected station black, the others red, the design line dark green.
    void colours()
    {
        m_view->updateMeasureData(line(12), {0});
        m_view->updateDesignData({TrackPoint3D(0, 0, 0)}, {TrackPoint3D(0, 5.5, -22)}, true);
        m_view->setMeasurePointRange(3, 8);
        m_view->setSelectedIndex(6);
        const QImage image = m_view->grabTrackImage();
        QVERIFY(!image.isNull());
        image.save(QDir::temp().filePath("track3d_colours.png"));
        const auto at = [&](int entry) { return QColor(image.pixel(screenOf(entry))); };
        QVERIFY2(isColour(at(1), 0, 0, 255), qPrintable(at(1).name()));
        QVERIFY2(isColour(at(10), 0, 0, 255), qPrintable(at(10).name()));
        QVERIFY2(isColour(at(5), 255, 0, 0), qPrintable(at(5).name()));
        QVERIFY2(isColour(at(6), 0, 0, 0), qPrintable(at(6).name()));
        // Halfway along the design line, away from the stations.
        const QVector3D b = m_view->boxPositionOf(TrackPoint3D(0, 0, 0));
        const QVector3D e = m_view->boxPositionOf(TrackPoint3D(0, -22, 5.5)); // stored (east, vertical, north)
        const QVector3D mid = (b + e) / 2;
        const qglviewer::Vec s = m_view->camera()->projectedCoordinatesOf(qglviewer::Vec(mid.x(), mid.y(), mid.z()));
        const QColor green(image.pixel(qRound(s.x), qRound(s.y)));
        QVERIFY2(isColour(green, 0, 128, 0), qPrintable(green.name()));
    }

    // A hole logged 80-140 m at 70 degrees down towards 120 and its default design (straight down), as the
    // trajectory computation hands them over: on screen both start at the collar on top and go down.
    void holeAndDesignGoDown()
    {
        QList<QSharedPointer<TrackPointInfo>> stations;
        for (int i = 1; i <= 600; ++i) {
            auto p = QSharedPointer<TrackPointInfo>::create();
            p->fDepth = float(80.0 + 0.1 * i);
            p->fPitch = -70.0f; // the probe's pitch of a hole going down
            p->fAzimuth = 120.0f;
            stations << p;
        }
        const TrackDesign design; // the default
        QVERIFY(TrackCalculator::computeMeasured(stations, design, nullptr));
        const TrackCalculator::Series series = TrackCalculator::buildSeries(stations, design, 0.0f);
        const TrackCalculator::DesignData d = TrackCalculator::computeDesign(stations, design, 80.0, 60.0);
        m_view->updateMeasureData(series.points, {0});
        m_view->updateDesignData(d.lineBegin, d.lineEnd, true);
        m_view->setMeasurePointRange(0, stations.size());
        const QImage image = m_view->grabTrackImage();
        QVERIFY(!image.isNull());
        image.save(QDir::temp().filePath("track3d_down.png"));

        const auto screen = [&](const TrackPoint3D &stored) {
            const QVector3D p = m_view->boxPositionOf(stored);
            const qglviewer::Vec s = m_view->camera()->projectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z()));
            return QPoint(qRound(s.x), qRound(s.y));
        };
        const QPoint collar = screen(TrackPoint3D(0, 0, 0)); // stored as (east, vertical, north)
        const QPoint bottom = screenOf(series.points.size() - 1);
        const TrackPoint3D end = d.lineEnd.first();
        const QPoint designEnd = screen(TrackPoint3D(end.x, end.z, end.y));
        QVERIFY2(bottom.y() > collar.y() + image.height() / 4,
                 qPrintable(QStringLiteral("collar %1, hole bottom %2").arg(collar.y()).arg(bottom.y())));
        QVERIFY2(designEnd.y() > collar.y() + image.height() / 4,
                 qPrintable(QStringLiteral("collar %1, design end %2").arg(collar.y()).arg(designEnd.y())));
        // Drawn where they are: the last station red, the design line green halfway down.
        QVERIFY2(isColour(QColor(image.pixel(bottom)), 255, 0, 0), qPrintable(QColor(image.pixel(bottom)).name()));
        const QPoint designMid = screen(TrackPoint3D(end.x / 2, end.z / 2, end.y / 2));
        QVERIFY2(isColour(QColor(image.pixel(designMid)), 0, 128, 0),
                 qPrintable(QColor(image.pixel(designMid)).name()));
    }

    void picking_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("emitted"); // -1: no signal

        QTest::newRow("station inside the range") << 1 << 10 << 5 << int(Qt::ControlModifier) << 5;
        QTest::newRow("collar when the range starts at 0") << 0 << 11 << 0 << int(Qt::ControlModifier) << 0;
        QTest::newRow("below the range") << 1 << 10 << 0 << int(Qt::ControlModifier) << -1;
        QTest::newRow("above the range") << 1 << 10 << 11 << int(Qt::ControlModifier) << -1;
        QTest::newRow("shift click does not select") << 0 << 11 << 5 << int(Qt::ShiftModifier) << -1;
        QTest::newRow("plain click does not select") << 0 << 11 << 5 << int(Qt::NoModifier) << -1;
    }

    void picking()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, entry);
        QFETCH(int, modifiers);
        QFETCH(int, emitted);
        m_view->updateMeasureData(line(12), {0});
        m_view->setMeasurePointRange(first, last);
        QVERIFY(!m_view->grabTrackImage().isNull());
        QSignalSpy spy(m_view, &Track3DHelperWidget::selectedChanged);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::KeyboardModifiers(modifiers), screenOf(entry));
        if (emitted < 0) {
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.first().first().toInt(), emitted);
            QCOMPARE(m_view->selectedName(), emitted);
        }
    }

    void noHelpAndEmptyView()
    {
        QTest::keyClick(m_view, Qt::Key_H);
        QTest::qWait(50);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(w == m_view || !w->isVisible(), qPrintable(w->metaObject()->className()));
        // Nothing but the grid, and a Ctrl + click is an ordinary press.
        QSignalSpy spy(m_view, &Track3DHelperWidget::selectedChanged);
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::ControlModifier, QPoint(300, 200));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_view->xRange().max, 20.0);
        QVERIFY(!m_view->grabTrackImage().isNull());
        m_view->updateMeasureData(line(3), {0});
        m_view->clearTrackData();
        QCOMPARE(m_view->entryCount(), 0);
        QVERIFY(!m_view->grabTrackImage().isNull());
    }

    void labelStride_data()
    {
        QTest::addColumn<int>("spacing"); // pixels between the tops of 21 labels 14 high, 30 wide, in a column
        QTest::addColumn<int>("stride");
        QTest::newRow("room for all") << 20 << 1;
        QTest::newRow("too close for all") << 15 << 2;
        QTest::newRow("every second") << 10 << 2;
        QTest::newRow("every fourth") << 5 << 4;
        QTest::newRow("every tenth") << 2 << 10;
        QTest::newRow("a point: the ends only") << 0 << 20;
    }

    void labelStride()
    {
        QFETCH(int, spacing);
        QVector<QRectF> boxes;
        for (int i = 0; i <= 20; ++i)
            boxes << QRectF(10, 500 - i * spacing, 30, 14);
        QTEST(Track3DHelperWidget::labelStride(boxes), "stride");
    }

    // Every label drawn (numbers of the three axes and the direction words) at the sizes the trajectory page gives the
    // view on a 1366 x 768 screen and others: each lies wholly on the view, is drawn there in its colour, and the ink
    // of its glyphs keeps clear of every other label's (the corner where the three axes meet shows one number, not
    // "0.0", "-42.0" and "10.0" over one another).
    void labelsStandApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366 x 768 trajectory page") << QSize(748, 378);
        QTest::newRow("600 x 400") << QSize(600, 400);
        QTest::newRow("low") << QSize(700, 180);
        QTest::newRow("tall") << QSize(500, 1000);
    }

    void labelsStandApart()
    {
        QFETCH(QSize, size);
        m_view->resize(size);
        // The trajectory of a hole 70 degrees down towards 135, 10 to 40 m, from its collar.
        QVector<TrackPoint3D> points{TrackPoint3D(0, 0, 0)};
        for (int i = 1; i <= 300; ++i) {
            const double d = 10.0 + 0.1 * i;
            points << TrackPoint3D(0.24 * d, -0.24 * d, -0.94 * d);
        }
        m_view->updateMeasureData(points, {0});
        const QImage image = m_view->grabTrackImage();
        QVERIFY(!image.isNull());
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_PICTURES"))
            image.save(
                QDir::temp().filePath(QStringLiteral("track3d_apart_%1x%2.png").arg(size.width()).arg(size.height())));
        const QVector<Track3DHelperWidget::ScreenLabel> labels = m_view->placedLabels();
        QVERIFY(labels.size() > 6);
        const QRectF view(0, 0, size.width(), size.height());
        QVector<QRectF> ink;
        for (const Track3DHelperWidget::ScreenLabel &label : labels) {
            const QString name =
                QStringLiteral("\"%1\" at %2, %3").arg(label.text).arg(label.box.x()).arg(label.box.y());
            QVERIFY2(view.contains(label.box), qPrintable(name + " leaves the view"));
            // The glyphs' own outline, at the label's baseline.
            QPainterPath path;
            path.addText(QPointF(0, 0), label.font, label.text);
            const QFontMetricsF fm(label.font, m_view);
            ink << path.boundingRect().translated(label.box.left(), label.box.top() + fm.ascent());
            // Drawn there, in its colour.
            int coloured = 0;
            const QRect inside = label.box.toAlignedRect().intersected(image.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                    coloured += isColour(QColor(image.pixel(x, y)), label.colour.red(), label.colour.green(),
                                         label.colour.blue())
                                    ? 1
                                    : 0;
            QVERIFY2(coloured > 0, qPrintable(name + " not drawn"));
        }
        for (int i = 0; i < ink.size(); ++i)
            for (int j = 0; j < i; ++j)
                QVERIFY2(!ink[i].adjusted(-1, -1, 1, 1).intersects(ink[j]),
                         qPrintable(QStringLiteral("\"%1\" and \"%2\" touch").arg(labels[i].text, labels[j].text)));
    }

    // The labels of every axis stand clear of each other on screen: fewer of them on a short view, all of them
    // on a tall one.
    void axisLabelsNeverOverlap_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("600 x 400") << QSize(600, 400);
        QTest::newRow("low") << QSize(700, 180);
        QTest::newRow("tall") << QSize(500, 1000);
    }

    void axisLabelsNeverOverlap()
    {
        QFETCH(QSize, size);
        m_view->resize(size);
        m_view->updateMeasureData(line(23), {0});
        const QImage image = m_view->grabTrackImage();
        QVERIFY(!image.isNull());
        image.save(QDir::temp().filePath(QStringLiteral("track3d_labels_%1.png").arg(size.height())));
        int vertical = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const QVector<QRectF> boxes = m_view->axisLabelBoxes(axis);
            const QVector<int> shown = m_view->shownAxisLabels(axis);
            QVERIFY(shown.contains(0));
            for (int i = 0; i < shown.size(); ++i)
                for (int j = i + 1; j < shown.size(); ++j)
                    QVERIFY2(
                        !boxes.at(shown.at(i)).intersects(boxes.at(shown.at(j))),
                        qPrintable(
                            QString("axis %1: labels %2 and %3 overlap").arg(axis).arg(shown.at(i)).arg(shown.at(j))));
            if (axis == 1)
                vertical = shown.size();
        }
        if (size.height() <= 200)
            QVERIFY2(vertical < 21, qPrintable(QString::number(vertical)));
        if (size.height() >= 1000)
            QCOMPARE(vertical, 21);
    }

    void selectedIndexAndRange()
    {
        m_view->setMeasurePointRange(2, 9);
        QCOMPARE(m_view->getMeasurePointRange(), qMakePair(2, 9));
        m_view->setSelectedIndex(7);
        QCOMPARE(m_view->selectedName(), 7);
    }
};

QTEST_MAIN(TestTrack3DHelperWidget)
#include "tst_gl_track3dhelperwidget.moc"
