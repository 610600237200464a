// The projection plots: styles and titles, the fit with equal scale, click selection and its label,
// and the selection kept or cleared as the page updates them.
#include <QSignalSpy>
#include <QtMath>
#include <QTabWidget>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <cmath>

#include "trajectory/track2dshadowwidget.h"
#include "trajectory/trackcurvehelperwidget.h"

using Points = QVector<QPointF>;

namespace
{

QList<QwtPlotCurve *> curves(TrackCurveHelperWidget &w)
{
    QList<QwtPlotCurve *> list;
    for (QwtPlotItem *item : w.plot()->itemList(QwtPlotItem::Rtti_PlotCurve))
        list << static_cast<QwtPlotCurve *>(item);
    return list; // measured, selection, start, design: the order they were attached
}

QPair<double, double> axis(TrackCurveHelperWidget &w, int id)
{
    w.plot()->updateAxes();
    const QwtScaleDiv &d = w.plot()->axisScaleDiv(id);
    return qMakePair(d.lowerBound(), d.upperBound());
}

} // namespace

class TestTrackCurveHelperWidget : public QObject
{
    Q_OBJECT
private slots:
    void styles()
    {
        TrackCurveHelperWidget w;
        QCOMPARE(w.plot()->objectName(), QStringLiteral("qwtPlot"));
        const QList<QwtPlotCurve *> c = curves(w);
        QCOMPARE(c.size(), 4);
        QCOMPARE(c[0]->pen().color(), QColor(Qt::blue));
        QCOMPARE(c[0]->pen().width(), 2);
        QCOMPARE(c[0]->symbol()->size(), QSize(4, 4));
        QCOMPARE(c[0]->symbol()->pen().color(), QColor(Qt::red));
        QCOMPARE(c[1]->pen().style(), Qt::DotLine);
        QCOMPARE(c[1]->symbol()->brush().color(), QColor(Qt::cyan));
        QCOMPARE(c[1]->symbol()->pen().width(), 4);
        QCOMPARE(c[2]->symbol()->size(), QSize(10, 10));
        QCOMPARE(c[2]->symbol()->pen().color(), QColor(Qt::green));
        QCOMPARE(c[3]->pen().color(), QColor(Qt::darkGreen));
        QCOMPARE(c[3]->pen().style(), Qt::SolidLine);
        QCOMPARE(c[3]->symbol()->style(), QwtSymbol::Ellipse);
        QVERIFY(c[0]->testRenderHint(QwtPlotItem::RenderAntialiased));
        QCOMPARE(axis(w, QwtPlot::yLeft), qMakePair(-10.0, 10.0));
        QCOMPARE(w.plot()->title().text(), QStringLiteral("水平视图  (单位:米)"));
    }

    void tabs()
    {
        Track2DShadowWidget shadow;
        QTabWidget *tabs = shadow.tabWidget();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 2);
        const QStringList texts = {"水平投影图", "西东投影图", "南北投影图"};
        const QStringList left = {"南    --    北", "下    --    上", "下    --    上"};
        const QStringList bottom = {"西    --    东", "西    --    东", "南    --    北"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tabs->tabText(i), texts[i]);
            QwtPlot *plot = shadow.curveWidget(i)->plot();
            QCOMPARE(plot->title().text(), texts[i] + QStringLiteral("  (单位:米)"));
            QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), left[i]);
            QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), bottom[i]);
        }
        shadow.setCurrentTab(0);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(shadow.curveWidget(7), shadow.curveWidget(2));
        // The three data vectors go to their own plots, and a plot's click reaches the shadow's signal.
        shadow.updateMeasureData({{0, 0}, {1, 1}}, {{0, 0}, {2, 2}}, {{0, 0}, {3, 3}});
        QCOMPARE(curves(*shadow.curveWidget(1))[0]->sample(1), QPointF(2, 2));
        QSignalSpy spy(&shadow, &Track2DShadowWidget::selectedChanged);
        shadow.curveWidget(2)->onSelected(QPointF(2.9, 3.1));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 1);
        shadow.setSelectedIndex(0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(shadow.curveWidget(i)->selectedIndex(), 0);
    }

    void fit_data()
    {
        QTest::addColumn<Points>("measured");
        QTest::addColumn<Points>("design");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("span");

        QTest::newRow("vertical hole at the origin")
            << Points{{0, 0}, {0, 0}, {0, 0}} << Points() << -1.0 << -1.0 << 2.0;
        // Guards turn the maximum 0 into 1 and the minimum 0 into -1.
        QTest::newRow("west-east -50..1 by -1..50")
            << Points{{0, 0}, {1, -20}, {3, -50}} << Points() << -1.0 << -50.0 << 51.0;
        QTest::newRow("design of the same length is fitted")
            << Points{{0, 0}, {1, 1}, {2, 2}} << Points{{0, 0}, {0, 5}, {0, 10}} << -1.0 << -1.0 << 11.0;
        QTest::newRow("design of another length is not")
            << Points{{0, 0}, {1, 1}, {2, 2}} << Points{{0, 0}, {0, 10}} << -1.0 << -1.0 << 3.0;
        // The first design point is not taken.
        QTest::newRow("first design point left out")
            << Points{{5, 5}, {6, 6}} << Points{{-100, -100}, {6, 6}} << 5.0 << 5.0 << 1.0;
        // A vertical hole under a collar away from the origin has no width at all: a 2 m square.
        QTest::newRow("vertical hole at (1000, 2000)")
            << Points{{1000, 2000}, {1000, 2000}} << Points{{1000, 2000}, {1000, 2000}} << 999.0 << 1999.0 << 2.0;
    }

    void fit()
    {
        QFETCH(Points, measured);
        QFETCH(Points, design);
        QFETCH(double, xMin);
        QFETCH(double, yMin);
        QFETCH(double, span);
        TrackCurveHelperWidget w;
        w.updateDesignData(design, false);
        w.updateMeasureData(measured);
        QCOMPARE(axis(w, QwtPlot::xBottom), qMakePair(xMin, xMin + span));
        QCOMPARE(axis(w, QwtPlot::yLeft), qMakePair(yMin, yMin + span));
        // The start curve holds the first measured point, the design curve the stored design points.
        const QList<QwtPlotCurve *> c = curves(w);
        QCOMPARE(int(c[2]->dataSize()), 1);
        QCOMPARE(c[2]->sample(0), measured.first());
        QCOMPARE(int(c[3]->dataSize()), design.size());
    }

    // The plan view draws a hole in its own direction: one metre east is as long as one metre north on the
    // screen, whatever the window's shape, and the whole track stays on the canvas.
    void planKeepsTheDirection_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<QSize>("size");
        QTest::newRow("120°, wide plot") << 120.0 << QSize(900, 320);
        QTest::newRow("120°, tall plot") << 120.0 << QSize(320, 700);
        QTest::newRow("30°, wide plot") << 30.0 << QSize(1000, 300);
        QTest::newRow("250°, tall plot") << 250.0 << QSize(300, 900);
        QTest::newRow("340°, near square") << 340.0 << QSize(500, 480);
    }

    void planKeepsTheDirection()
    {
        QFETCH(double, azimuth);
        QFETCH(QSize, size);
        Track2DShadowWidget shadow;
        shadow.setCurrentTab(0);
        shadow.resize(size);
        shadow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shadow));
        // A hole leaving the collar at (3, -2) along the azimuth, 40 m, east as x and north as y.
        const double a = qDegreesToRadians(azimuth);
        Points plan;
        for (int i = 0; i <= 20; ++i)
            plan << QPointF(3 + 2.0 * i * std::sin(a), -2 + 2.0 * i * std::cos(a));
        shadow.updateMeasureData(plan, {{0, 0}}, {{0, 0}});
        TrackCurveHelperWidget *w = shadow.curveWidget(0);
        QCoreApplication::processEvents();
        const QwtScaleMap x = w->plot()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap y = w->plot()->canvasMap(QwtPlot::yLeft);
        QVERIFY2(
            qAbs(std::abs(x.pDist() / x.sDist()) - std::abs(y.pDist() / y.sDist())) < 0.01,
            qPrintable(
                QStringLiteral("east %1 px/m, north %2 px/m").arg(x.pDist() / x.sDist()).arg(y.pDist() / y.sDist())));
        const QPointF from(x.transform(plan.first().x()), y.transform(plan.first().y()));
        const QPointF to(x.transform(plan.last().x()), y.transform(plan.last().y()));
        double drawn = qRadiansToDegrees(std::atan2(to.x() - from.x(), from.y() - to.y()));
        if (drawn < 0)
            drawn += 360;
        QVERIFY2(qAbs(drawn - azimuth) < 0.5, qPrintable(QStringLiteral("drawn toward %1°").arg(drawn)));
        const QRectF canvas = w->plot()->canvas()->contentsRect();
        for (const QPointF &p : {from, to})
            QVERIFY2(canvas.adjusted(-1, -1, 1, 1).contains(p),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // The picture the report takes is drawn the same way.
        const QImage picture = shadow.grabShadowImage(0);
        QCOMPARE(picture.size(), w->size());
    }

    // The zero-width plot draws its curve on the canvas: a pixel of the curve's colour at the collar.
    void offOriginVerticalHoleIsDrawn()
    {
        TrackCurveHelperWidget w;
        w.resize(400, 400);
        w.updateMeasureData({{1000, 2000}, {1000, 2000}});
        const QImage image = w.plot()->canvas()->grab().toImage();
        const QwtScaleMap xMap = w.plot()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = w.plot()->canvasMap(QwtPlot::yLeft);
        const QPoint p(qRound(xMap.transform(1000)), qRound(yMap.transform(2000)));
        QVERIFY(QRect(QPoint(0, 0), image.size()).contains(p));
        const QColor c = image.pixelColor(p);
        QVERIFY2(c != QColor(Qt::white), qPrintable(c.name()));
    }

    void clickSelection_data()
    {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<int>("selected");
        QTest::newRow("nearest") << QPointF(1.9, 2.2) << 2;
        QTest::newRow("exactly between 1 and 2 takes 1") << QPointF(1.5, 1.5) << 1;
        QTest::newRow("far away takes the nearest end") << QPointF(100, 100) << 3;
        QTest::newRow("the collar") << QPointF(-0.2, 0.1) << 0;
    }

    void clickSelection()
    {
        QFETCH(QPointF, click);
        QFETCH(int, selected);
        TrackCurveHelperWidget w;
        w.updateMeasureData({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        w.updateDesignData({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false);
        w.updateMeasureData({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
        QSignalSpy spy(&w, &TrackCurveHelperWidget::selectedChanged);
        w.onSelected(click);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), selected);
        QCOMPARE(w.selectedIndex(), selected);
        QCOMPARE(w.markerPosition(), QPointF(selected, selected));
        const QString s = QString::number(selected) + ".00";
        QCOMPARE(
            w.labelText(),
            QStringLiteral("实测(X,Y):%1,%1\n设计(X,Y):%1,0.00\n偏差(X,Y):0.00,-%1\n").arg(s).replace("-0.00", "0.00"));
        QCOMPARE(w.selectionSamples(), (Points{{double(selected), double(selected)}, {double(selected), 0}}));
    }

    // A click through the canvas reaches the picker and selects.
    void realClick()
    {
        TrackCurveHelperWidget w;
        w.resize(400, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.updateMeasureData({{0, 0}, {5, 5}, {10, 10}});
        QSignalSpy spy(&w, &TrackCurveHelperWidget::selectedChanged);
        const QwtScaleMap xMap = w.plot()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = w.plot()->canvasMap(QwtPlot::yLeft);
        const QPoint p(qRound(xMap.transform(5.2)), qRound(yMap.transform(4.9)));
        QTest::mouseClick(w.plot()->canvas(), Qt::LeftButton, Qt::NoModifier, p);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 1);
    }

    void labelWithoutDesignPoint()
    {
        TrackCurveHelperWidget w;
        w.updateDesignData({{0, 0}, {1, 0}}, false);
        w.updateMeasureData({{0, 0}, {1, 1.234}, {2, 2.5}});
        w.onSelected(QPointF(2, 2.5));
        QCOMPARE(w.labelText(), QStringLiteral("实测(X,Y):2.00,2.50\n"));
        QCOMPARE(w.selectionSamples(), Points{QPointF(2, 2.5)});
        // A station that has its design point still shows all three lines.
        w.setSelectedIndex(1);
        QCOMPARE(w.labelText(), QStringLiteral("实测(X,Y):1.00,1.23\n设计(X,Y):1.00,0.00\n偏差(X,Y):0.00,-1.23\n"));
    }

    void setSelectedIndex()
    {
        TrackCurveHelperWidget w;
        w.updateMeasureData({{0, 0}, {1, 1}, {2, 2}});
        w.setSelectedIndex(1);
        QCOMPARE(w.markerPosition(), QPointF(1, 1));
        const int replots = w.replotCount();
        const QString label = w.labelText();
        w.setSelectedIndex(1);
        QCOMPARE(w.replotCount(), replots);
        QCOMPARE(w.labelText(), label);
        // Out of range: stored, but neither the label nor the selection curve changes.
        w.setSelectedIndex(9);
        QCOMPARE(w.selectedIndex(), 9);
        QCOMPARE(w.labelText(), label);
        QCOMPARE(w.selectionSamples().first(), QPointF(1, 1));
    }

    void clearKeepsMarker()
    {
        TrackCurveHelperWidget w;
        w.updateMeasureData({{0, 0}, {1, 1}, {2, 2}});
        w.onSelected(QPointF(2, 2));
        const QString label = w.labelText();
        w.clearTrackData();
        QCOMPARE(w.selectedIndex(), -1);
        QCOMPARE(w.labelText(), label);
        QCOMPARE(w.markerPosition(), QPointF(2, 2));
        for (QwtPlotCurve *c : curves(w))
            QCOMPARE(int(c->dataSize()), 0);
        // An empty update leaves the plot as it is; a click on an empty plot does nothing.
        QSignalSpy spy(&w, &TrackCurveHelperWidget::selectedChanged);
        w.onSelected(QPointF(0, 0));
        QCOMPARE(spy.count(), 0);
        w.updateMeasureData({{0, 0}, {4, 4}});
        w.updateMeasureData({});
        QCOMPARE(int(curves(w)[0]->dataSize()), 2);
    }

    // A vertical 22 m hole, its vertical coordinate falling from the collar's 0 to -22 as the trajectory
    // computes it: the two sections put the collar at the top and the hole going down, on the page and in the
    // grabbed image, with their axis running upward as its title "下 -- 上" says (as the 3D view shows the
    // same hole); the plan view keeps north up. The samples stay as computed.
    void sectionsShowTheHoleGoingDown()
    {
        Track2DShadowWidget shadow;
        shadow.resize(500, 600);
        shadow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shadow));
        Points plan, section;
        for (int i = 0; i <= 22; ++i) {
            plan << QPointF(0, 0);
            section << QPointF(0, -i);
        }
        shadow.updateMeasureData(plan, section, section);
        for (int i = 1; i <= 2; ++i) {
            TrackCurveHelperWidget *w = shadow.curveWidget(i);
            QVERIFY(!w->isVerticalAxisDownward());
            QCOMPARE(curves(*w)[0]->sample(22), QPointF(0, -22));
            w->plot()->updateAxes();
            const QPair<double, double> bounds = axis(*w, QwtPlot::yLeft);
            QVERIFY2(bounds.first < bounds.second,
                     qPrintable(QString("%1 .. %2").arg(bounds.first).arg(bounds.second)));
            shadow.setCurrentTab(i);
            const QImage image = shadow.grabShadowImage(i);
            if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
                image.save(QStringLiteral("%1/section_%2.png").arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES")).arg(i));
            const QwtScaleMap yMap = w->plot()->canvasMap(QwtPlot::yLeft);
            QVERIFY2(yMap.transform(0) < yMap.transform(-22),
                     qPrintable(QString("collar at %1, 22 m at %2").arg(yMap.transform(0)).arg(yMap.transform(-22))));
            // The collar's large symbol (yellow inside a green ring; the stations' small ones are mostly red) is
            // the widest yellow in the grabbed picture, and it lies in its upper third.
            int bestRow = -1, bestCount = 0;
            for (int y = 0; y < image.height(); ++y) {
                int count = 0;
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 200 && c.green() > 200 && c.blue() < 80)
                        ++count;
                }
                if (count > bestCount) {
                    bestCount = count;
                    bestRow = y;
                }
            }
            QVERIFY2(bestRow >= 0 && bestRow < image.height() / 3,
                     qPrintable(QString("collar drawn at row %1 of %2").arg(bestRow).arg(image.height())));
        }
        TrackCurveHelperWidget *plan0 = shadow.curveWidget(0);
        QVERIFY(!plan0->isVerticalAxisDownward());
        const QPair<double, double> bounds = axis(*plan0, QwtPlot::yLeft);
        QVERIFY(bounds.first < bounds.second);
    }

    void grabPlotImage()
    {
        TrackCurveHelperWidget w;
        w.resize(300, 200);
        const QImage image = w.grabPlotImage();
        QCOMPARE(image.size(), QSize(300, 200));
        QCOMPARE(image.format(), QImage::Format_RGB888);
    }
};

QTEST_MAIN(TestTrackCurveHelperWidget)
#include "tst_trackcurvehelperwidget.moc"
