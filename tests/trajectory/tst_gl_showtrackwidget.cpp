// The trajectory page under Xvfb (the 3D picture needs a GL context): its layout, the forwarding to the
// three views, selection kept in step across them, and the page image.
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include "app/minisplitter.h"
#include "support/connectwarningguard.h"
#include "trajectory/showtrackwidget.h"
#include "trajectory/track2dshadowwidget.h"
#include "trajectory/track3dhelperwidget.h"
#include "trajectory/trackcurvehelperwidget.h"
#include "trajectory/trackdatainfohelpertable.h"
#include "trajectory/trackcalculator.h"
#include "trajectory/trackdatatablewidget.h"

namespace
{

// Twelve entries, collar first, going east and down.
void feed(ShowTrackWidget &page, int n = 12)
{
    // Entry i fills slot i of the parallel vectors, so they must stay equally long. A point is
    // (east, north, vertical); h, we and sn are its plan, east section and north section. Entry 4
    // lies at (3.2, 1.2, -8), which gives h (3.2, 1.2), we (3.2, -8) and sn (1.2, -8).
    QVector<TrackPoint3D> points;
    QVector<QVector3D> angles;
    QVector<double> depths, lr, ud;
    QVector<char> geo;
    QVector<float> decl;
    QVector<QPointF> h, we, sn, dh, dwe, dsn;
    for (int i = 0; i < n; ++i) {
        points << TrackPoint3D(0.8 * i, 0.3 * i, -2.0 * i);
        angles << QVector3D(-60, 0, 70);
        depths << 2.2 * i;
        lr << 0.1 * i;
        ud << 0.05 * i;
        geo << 0;
        decl << 0;
        h << QPointF(0.8 * i, 0.3 * i);
        we << QPointF(0.8 * i, -2.0 * i);
        sn << QPointF(0.3 * i, -2.0 * i);
        // The design hole is vertical, so its plan collapses to one point while both sections drop
        // 2.2 per entry, ending at -24.2 for n = 12 like the design line passed below.
        dh << QPointF(0, 0);
        dwe << QPointF(0, -2.2 * i);
        dsn << QPointF(0, -2.2 * i);
    }
    page.clearTrackData();
    page.updateDesignData({TrackPoint3D()}, {TrackPoint3D(0, 0, -2.2 * (n - 1))}, dh, dwe, dsn, false);
    // The range takes the index of the last entry, not the count: (0, 11) for twelve entries.
    // Tests that need another range must set it after feed(), which overwrites it here.
    page.setMeasurePointRange(0, n - 1);
    page.updateMeasureData(points, angles, depths, lr, ud, {0}, h, we, sn, geo, decl);
}

} // namespace

// Checks the page through its public accessors. QtTest runs init() and cleanup() around each test
// function and each data row, so no selection, range or data carries over from one case to the
// next.
class TestShowTrackWidget : public QObject
{
    Q_OBJECT
private:
    // The page has no parent, so the fixture owns it and cleanup() must delete it.
    ShowTrackWidget *m_page = nullptr;

private slots:
    void init()
    {
        // The guard has to exist before the page is built, because the warnings checked two lines
        // below are those raised during construction. A string-based connect that fails only
        // prints a warning at run time, so the build would not reveal it.
        ConnectWarningGuard guard;
        m_page = new ShowTrackWidget;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
        m_page->resize(1200, 900);
        m_page->show();
        // show() returns before the window is on screen, so wait here to let the GL view be drawn
        // and measured.
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
    }
    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
    }

    void layout()
    {
        // QSplitter reparents the widgets added to it, so the table's parent is the outer splitter
        // and its first child is the inner one.
        auto *vertical = qobject_cast<QSplitter *>(m_page->tableWidget()->parentWidget());
        QVERIFY(vertical && qobject_cast<MiniSplitter *>(vertical));
        QCOMPARE(vertical->orientation(), Qt::Vertical);
        auto *horizontal = qobject_cast<QSplitter *>(vertical->widget(0));
        QVERIFY(horizontal);
        QCOMPARE(horizontal->orientation(), Qt::Horizontal);
        // The casts bring both sides to QWidget *, since widget() returns the base pointer and
        // QCOMPARE wants matching types.
        QCOMPARE(horizontal->widget(0), static_cast<QWidget *>(m_page->view3D()));
        QCOMPARE(horizontal->widget(1), static_cast<QWidget *>(m_page->shadowWidget()));
        QCOMPARE(vertical->widget(1), static_cast<QWidget *>(m_page->tableWidget()));
        // Stretch factors: the table 2 against 1 for the top row, the two views 1 and 1.
        QCOMPARE(horizontal->sizePolicy().verticalStretch(), 1);
        // QSplitter::setStretchFactor() stores the factor in the child's size policy, which is why
        // it can be read back here without depending on the pixel sizes of the splitter.
        QCOMPARE(m_page->tableWidget()->sizePolicy().verticalStretch(), 2);
        QCOMPARE(m_page->view3D()->sizePolicy().horizontalStretch(), 1);
        QCOMPARE(m_page->shadowWidget()->sizePolicy().horizontalStretch(), 1);
        QCOMPARE(m_page->view3D()->minimumWidth(), 100);
    }

    void forwarding()
    {
        feed(*m_page);
        QCOMPARE(m_page->view3D()->entryCount(), 12);
        QCOMPARE(m_page->view3D()->getMeasurePointRange(), qMakePair(0, 11));
        // The cast keeps both sides int whatever size type the item list uses.
        QCOMPARE(int(m_page->shadowWidget()->curveWidget(1)->plot()->itemList(QwtPlotItem::Rtti_PlotCurve).size()), 4);
        QCOMPARE(m_page->tableWidget()->table()->rowCount(), 12);
        m_page->setShadowViewIndex(1);
        QCOMPARE(m_page->shadowWidget()->tabWidget()->currentIndex(), 1);
        // Clearing empties the views but leaves the table's rows.
        m_page->clearTrackData();
        QCOMPARE(m_page->view3D()->entryCount(), 0);
        QCOMPARE(m_page->tableWidget()->table()->rowCount(), 12);
    }

    void selectionSync_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("from"); // "plot", "table" or "3d"
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected3D");
        QTest::addColumn<int>("expectedOthers");
        // Plots and table count from the start of the range, the 3D view from entry 0. With a
        // range starting at 0 the two numberings agree.
        QTest::newRow("plot click, range from 0") << 0 << 11 << "plot" << 5 << 5 << 5;
        // Going to the 3D view adds the start of the range: plot index 5 becomes entry 2 + 5 = 7.
        QTest::newRow("plot click, range (2, 9)") << 2 << 9 << "plot" << 5 << 7 << 5;
        QTest::newRow("table click, range (2, 9)") << 2 << 9 << "table" << 3 << 5 << 3;
        // Coming from the 3D view subtracts it: entry 6 becomes row 6 - 2 = 4.
        QTest::newRow("3D pick inside (2, 9)") << 2 << 9 << "3d" << 6 << 6 << 4;
        // An entry outside the range has no row of its own. The 3D view keeps the picked entry and
        // the others fall back to 0, for a pick below the range as well as above it.
        QTest::newRow("3D pick 1 below (2, 9)") << 2 << 9 << "3d" << 1 << 1 << 0;
        QTest::newRow("3D pick 10 above (2, 9)") << 2 << 9 << "3d" << 10 << 10 << 0;
    }

    void selectionSync()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, from);
        QFETCH(int, index);
        QFETCH(int, expected3D);
        QFETCH(int, expectedOthers);
        feed(*m_page);
        // Must follow feed(), which sets the range to (0, 11).
        m_page->setMeasurePointRange(first, last);
        // Emitting the view's own signal runs just the slots connected to it, so this tests the
        // page's wiring without depending on mouse positions. No event loop runs before the
        // checks, so the update has to happen within the emit.
        if (from == "plot")
            emit m_page->shadowWidget()->selectedChanged(index);
        else if (from == "table")
            emit m_page->tableWidget()->selectedChanged(index);
        else
            emit m_page->view3D()->selectedChanged(index);
        QCOMPARE(m_page->view3D()->selectedName(), expected3D);
        // The plots on tabs that are not showing must follow too.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_page->shadowWidget()->curveWidget(i)->selectedIndex(), expectedOthers);
        QCOMPARE(m_page->tableWidget()->table()->currentRow(), expectedOthers);
    }

    // A real click on a plot reaches the 3D view and the table.
    void plotClickSelects()
    {
        feed(*m_page);
        m_page->setShadowViewIndex(0);
        // onSelected() takes plot coordinates, not pixels: (3.2, 1.2) is the plan point of entry
        // 4. The range starts at 0, so the 3D view and the table both expect 4.
        m_page->shadowWidget()->curveWidget(0)->onSelected(QPointF(0.8 * 4, 0.3 * 4));
        QCOMPARE(m_page->view3D()->selectedName(), 4);
        QCOMPARE(m_page->tableWidget()->table()->currentRow(), 4);
    }

    void pageImage()
    {
        feed(*m_page);
        // The plan point of entry 0, so that the page image is taken with a selection in place.
        m_page->shadowWidget()->curveWidget(0)->onSelected(QPointF(0, 0));
        const QSharedPointer<QImage> image = m_page->getTrackReportImage();
        // Two separate conditions: the pointer must be set and the image it holds must not be
        // null.
        QVERIFY(image && !image->isNull());
        QCOMPARE(image->size(), QSize(3508, 2480));
        QCOMPARE(image->format(), QImage::Format_RGB888);
        image->scaled(1400, 990, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(QDir::temp().filePath("track_page.png"));
        // The margins are white; the pictures fill their slots from (20, 20).
        QCOMPARE(image->pixelColor(10, 10), QColor(Qt::white));
        // The last slot ends at 2332 + 1156 = 3488, so x = 3500 lies in the right margin.
        QCOMPARE(image->pixelColor(3500, 1000), QColor(Qt::white));
        QCOMPARE(image->pixelColor(3500, 2470), QColor(Qt::white));
        // Each plot's own picture starts with its white widget background, then the plot frame: the three
        // slots begin at x = 20, 1176 and 2332.
        const QImage plot = m_page->shadowWidget()->grabShadowImage(1);
        QVERIFY(!plot.isNull());
    }

    // A hole logged 80-140 m at 70 degrees down towards 120 against the default design, as the trajectory
    // computation hands it over: every view puts the collar on top and the hole and its design below it.
    void downwardHoleCollarOnTop()
    {
        QList<QSharedPointer<TrackPointInfo>> stations;
        // Depths run from 80.1 to 140.0 m in steps of 0.1 m.
        for (int i = 1; i <= 600; ++i) {
            auto p = QSharedPointer<TrackPointInfo>::create();
            p->fDepth = float(80.0 + 0.1 * i);
            p->fPitch = -70.0f;
            p->fAzimuth = 120.0f;
            stations << p;
        }
        const TrackDesign design;
        QVERIFY(TrackCalculator::computeMeasured(stations, design, nullptr));
        const TrackCalculator::Series s = TrackCalculator::buildSeries(stations, design, 0.0f);
        const TrackCalculator::DesignData d = TrackCalculator::computeDesign(stations, design, 80.0, 60.0);
        QVector<QPointF> h, we, sn, dh, dwe, dsn;
        TrackCalculator::project(s.points, h, we, sn);
        // The design goes through the same projection as the hole, so their sections can be
        // compared on the same axes.
        TrackCalculator::project(d.points, dh, dwe, dsn);
        m_page->clearTrackData();
        m_page->updateDesignData(d.lineBegin, d.lineEnd, dh, dwe, dsn, false);
        m_page->setMeasurePointRange(0, stations.size());
        m_page->updateMeasureData(s.points, s.angles, s.depths, s.devLeftRight, s.devUpDown, {0}, h, we, sn, s.geoTypes,
                                  s.declinations);
        const QSharedPointer<QImage> image = m_page->getTrackReportImage();
        QVERIFY(image && !image->isNull());
        image->scaled(1400, 990, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(QDir::temp().filePath("track_page_down.png"));

        // The two section plots: the collar's row lies above the last station's and the design's end.
        for (int tab : {1, 2}) {
            auto *plot = m_page->shadowWidget()->curveWidget(tab)->findChild<QwtPlot *>();
            QVERIFY(plot);
            // Rebuilds the axis scales from the attached curves, so that transform() below maps
            // with the current data.
            plot->updateAxes();
            const QVector<QPointF> &measured = tab == 1 ? we : sn;
            const QVector<QPointF> &designed = tab == 1 ? dwe : dsn;
            const double collar = plot->transform(QwtPlot::yLeft, measured.first().y());
            // transform() returns pixels, which grow downwards, so a deeper point has the larger
            // value. The 20 pixels rule out a hole that is drawn almost flat.
            QVERIFY2(plot->transform(QwtPlot::yLeft, measured.last().y()) > collar + 20,
                     qPrintable(QString::number(tab)));
            QVERIFY2(plot->transform(QwtPlot::yLeft, designed.last().y()) > collar + 20,
                     qPrintable(QString::number(tab)));
        }
        // The 3D view: the same, on the screen.
        Track3DHelperWidget *view = m_page->view3D();
        // The camera's projected y also counts down from the top of the view, so the comparison
        // reads the same way as for the plots.
        const auto screenY = [view](const QVector3D &p) {
            return view->camera()->projectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z())).y;
        };
        const TrackPoint3D end = d.lineEnd.first();
        const double collar3d = screenY(view->boxPosition(0));
        QVERIFY(screenY(view->boxPosition(s.points.size() - 1)) > collar3d + 20);
        // lineEnd is (east, north, vertical) but boxPositionOf() expects the view's stored order
        // (east, vertical, north), hence y and z change places.
        QVERIFY(screenY(view->boxPositionOf(TrackPoint3D(end.x, end.z, end.y))) > collar3d + 20);
    }

    // The layout from plain pictures: the 3D picture stretched over the top, the three plots side by
    // side below it at x = 20, 1176 and 2332, each 1156 wide; any null picture gives a null image.
    void composition()
    {
        // The sources differ in size and proportions, so the slots come out filled only if the
        // pictures are stretched without keeping their aspect ratio.
        const auto solid = [](QColor c, QSize size) {
            QImage i(size, QImage::Format_RGB888);
            i.fill(c);
            return i;
        };
        const QSharedPointer<QImage> image =
            ShowTrackWidget::composeReportImage(solid(Qt::red, {300, 100}), solid(Qt::green, {50, 50}),
                                                solid(Qt::blue, {500, 10}), solid(Qt::yellow, {7, 7}));
        QVERIFY(image && !image->isNull());
        QCOMPARE(image->size(), QSize(3508, 2480));
        // The row height is measured rather than assumed, by walking down the first picture column
        // until red ends. If red is missing at (20, 20), h stays 0 and the next check fails.
        int h = 0;
        while (image->pixelColor(20, 20 + h) == QColor(Qt::red))
            ++h;
        QVERIFY2(h > 1000 && h < 1240, qPrintable(QString::number(h)));
        // The middle of the plot row, assuming it is as high as the top row: h = 1220 would give
        // 20 + 1220 + 610 = 1850.
        const int y = 20 + h + h / 2;
        QCOMPARE(image->pixelColor(19, 30), QColor(Qt::white));
        // Three slots of 1156 span 3468 pixels, so the last picture column is 20 + 3468 - 1 =
        // 3487. The top picture covers the same width.
        QCOMPARE(image->pixelColor(3487, 30), QColor(Qt::red));
        QCOMPARE(image->pixelColor(3488, 30), QColor(Qt::white));
        QCOMPARE(image->pixelColor(20, y), QColor(Qt::green));
        QCOMPARE(image->pixelColor(1175, y), QColor(Qt::green));
        QCOMPARE(image->pixelColor(1176, y), QColor(Qt::blue));
        QCOMPARE(image->pixelColor(2331, y), QColor(Qt::blue));
        QCOMPARE(image->pixelColor(2332, y), QColor(Qt::yellow));
        QCOMPARE(image->pixelColor(3487, y), QColor(Qt::yellow));
        QCOMPARE(image->pixelColor(3488, y), QColor(Qt::white));
        // Together with the next check this proves that both rows have height h: green reaches 20
        // + 2h - 1 and white begins one pixel below.
        QCOMPARE(image->pixelColor(20, 20 + 2 * h), QColor(Qt::white));
        QCOMPARE(image->pixelColor(20, 20 + 2 * h - 1), QColor(Qt::green));

        // Makes one of the four pictures null in turn while the others stay valid. The returned
        // pointer is still set, so callers have to test the image and not just the pointer.
        for (int i = 0; i < 4; ++i) {
            QImage p[4] = {solid(Qt::red, {9, 9}), solid(Qt::red, {9, 9}), solid(Qt::red, {9, 9}),
                           solid(Qt::red, {9, 9})};
            p[i] = QImage();
            const QSharedPointer<QImage> none = ShowTrackWidget::composeReportImage(p[0], p[1], p[2], p[3]);
            QVERIFY(none);
            QVERIFY(none->isNull());
        }
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestShowTrackWidget)
#include "tst_gl_showtrackwidget.moc"
