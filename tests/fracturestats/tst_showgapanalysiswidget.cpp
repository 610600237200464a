/*
 * Exercises the fracture statistics page and its stack of polar diagrams: which fractures a depth
 * range lets through, how paging moves that range through a file, and which choices outlive a
 * restart. Saved settings feed a new page, and the user's edits go back into them, so the tests
 * drive the real child widgets, found by type or object name, and then read both the track range
 * and SystemConfig. The settings are shared by the whole program; init() puts them back before
 * each test, and they live in a temporary directory.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <numeric>

#include "app/systemconfig.h"
#include "fracturestats/gapanagraphwidget.h"
#include "fracturestats/gapanatablewidget.h"
#include "fracturestats/polarcoordgapwidget.h"
#include "fracturestats/polarhistogramwidget.h"
#include "fracturestats/polarrosegapwidget.h"
#include "fracturestats/polarrosetrendwidget.h"
#include "fracturestats/showgapanalysiswidget.h"
#include "support/connectwarningguard.h"
#include "support/modalhelper.h"

namespace
{

using Pairs = QVector<QVector2D>;
using Pages = QVector<QPointF>; // (start, stop)

} // namespace

class TestShowGapAnalysisWidget : public QObject
{
    Q_OBJECT
private:
    // Removed together with the test object, so the settings file written here does not outlast
    // the run.
    QTemporaryDir m_dir;
    // Both the first load and the simulated restart go through this path; they must name the same
    // file, or the restart would have nothing to restore.
    QString configPath() const { return m_dir.filePath(QStringLiteral("etc/param_config.xml")); }

private slots:
    // Runs once, before the first test. The etc directory is created before SystemConfig is
    // pointed at a file inside it.
    void initTestCase()
    {
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("etc")));
        SystemConfig::init(configPath());
    }
    // Qt Test calls this before each test and each data row. Without it a test would inherit the
    // last one's choices, such as the page length index 3 left by pagingThroughTheFile. Index 0
    // stands for pages of 50 m, and rose type 0 shows the dip direction rose.
    void init()
    {
        SystemConfig::setGapAnaStartDepth(0.0);
        SystemConfig::setGapAanSectionLen(0);
        SystemConfig::setGapAanRoseType(0);
    }

    void stackFiltersByDepth()
    {
        GapAnaGraphWidget stack;
        auto *pole = stack.findChild<PolarCoordGapWidget *>();
        auto *rose = stack.findChild<PolarRoseGapWidget *>();
        auto *trend = stack.findChild<PolarRoseTrendWidget *>();
        auto *histogram = stack.findChild<PolarHistogramWidget *>();
        // Data before any range: 0 to 50 m, both ends included.
        stack.setData(
            {QVector3D(10, 20, 0.0f), QVector3D(30, 40, 50.0f), QVector3D(50, 60, 50.001f), QVector3D(70, 80, 25.0f)});
        // Each input vector holds dip direction, dip and depth. The point at 50.001 drops out, and
        // the rest keep their input order although the depths 0, 50, 25 are unsorted.
        const Pairs first{QVector2D(10, 20), QVector2D(30, 40), QVector2D(70, 80)};
        QCOMPARE(pole->drawing().data(), first);
        QCOMPARE(histogram->drawing().data(), first);
        QCOMPARE(rose->drawing().counts()[1], 1);
        // Kept in one local vector so that begin and end below belong to the same container.
        const QVector<int> strikes = trend->drawing().counts();
        QCOMPARE(std::accumulate(strikes.begin(), strikes.end(), 0), 3);
        QCOMPARE(strikes[28], 1); // dip direction 10: strike 280

        stack.setDepthRange(50.0, 100.0);
        // The start of a range is included as well, so the fracture at exactly 50 m shows both in
        // 0 to 50 and in 50 to 100.
        QCOMPARE(pole->drawing().data(), (Pairs{QVector2D(30, 40), QVector2D(50, 60)}));
        stack.setDepthRange(200.0, 250.0);
        QVERIFY(pole->drawing().data().isEmpty());
        QCOMPARE(rose->drawing().counts(), QVector<int>(36, 0));
        // Setting the same range again does not refilter (a stale selection would survive otherwise).
        pole->setSelectedIndex(0);
        // The data is empty in this range, so the selected index serves purely as a marker: it
        // stays 0 when filtering is skipped and drops to -1 once the stop moves to 250.5 and the
        // filter runs again.
        stack.setDepthRange(200.0, 250.0);
        QCOMPARE(pole->drawing().selectedIndex(), 0);
        stack.setDepthRange(200.0, 250.5);
        QCOMPARE(pole->drawing().selectedIndex(), -1);
        // The stack's diagrams use the thinner axis pen and smaller labels, and never the export menu.
        QCOMPARE(pole->drawing().axisPenWidth(), 1.0);
        QCOMPARE(pole->drawing().scaleFontSize(), 15.0);
        QVERIFY(!pole->isExportMenuEnabled() && !rose->isExportMenuEnabled() && !histogram->isExportMenuEnabled());
    }

    void roseChoiceSurvivesHideAndShow()
    {
        GapAnaGraphWidget stack;
        stack.resize(300, 800);
        stack.show();
        // isVisible() is true only when the parents are shown too, so the checks on the two roses
        // need the stack on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        auto *rose = stack.findChild<PolarRoseGapWidget *>();
        auto *trend = stack.findChild<PolarRoseTrendWidget *>();
        QVERIFY(rose->isVisible() && !trend->isVisible());
        stack.setRoseType(false);
        QVERIFY(!rose->isVisible() && trend->isVisible());
        // Asking for the same rose twice must not toggle it back.
        stack.setRoseType(false);
        QVERIFY(!rose->isVisible() && trend->isVisible());
        // Showing a parent also shows those children that were not hidden explicitly, so the dip
        // direction rose must carry an explicit hide to stay away here.
        stack.hide();
        stack.show();
        QVERIFY(!rose->isVisible() && trend->isVisible());

        ModalHelper modal;
        modal.watchMenus();
        // findChildren goes by parentage, not visibility, so the hidden rose gets its right press
        // too. sendEvent delivers the press directly, without the mouse being over the widget.
        for (QWidget *w : stack.findChildren<FractureDiagramWidget *>()) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), w->mapToGlobal(QPoint(20, 20)),
                              Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(w, &press);
        }
        QCoreApplication::processEvents();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }

    void pageArithmetic_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QPointF>("page");
        // File 0 to 230 m, pages of 50 m.
        QTest::newRow("down from 0") << true << 0.0 << true << QPointF(50, 100);
        // The next page would be 150 to 200, leaving 30 m, less than a page, so its stop is
        // stretched to 230. From 50 the next page 100 to 150 leaves 80 m and is not stretched.
        QTest::newRow("down from 100: stretched to the end") << true << 100.0 << true << QPointF(150, 230);
        // The following start is still 150 + 50 = 200, inside the stretched page, so the last 30 m
        // are shown a second time by themselves.
        QTest::newRow("down from 150") << true << 150.0 << true << QPointF(200, 230);
        QTest::newRow("down from 200: nothing") << true << 200.0 << false << QPointF();
        // 30 - 50 lies above the file, so the start is held at 0 and the page keeps its full 50 m.
        QTest::newRow("up from 30: the first page") << false << 30.0 << true << QPointF(0, 50);
        QTest::newRow("up from 200") << false << 200.0 << true << QPointF(150, 200);
        QTest::newRow("up from 50") << false << 50.0 << true << QPointF(0, 50);
        QTest::newRow("up from -5: nothing") << false << -5.0 << false << QPointF();
    }
    void pageArithmetic()
    {
        QFETCH(bool, down);
        QFETCH(double, start);
        QFETCH(bool, moves);
        QFETCH(QPointF, page);
        double s = -1, e = -1;
        const bool moved = down ? ShowGapAnalysisWidget::pageDown(start, 50.0, 230.0, &s, &e)
                                : ShowGapAnalysisWidget::pageUp(start, 50.0, 0.0, &s, &e);
        QCOMPARE(moved, moves);
        // The outputs are compared only after a move; without one, only the return value counts.
        if (moves)
            QCOMPARE(QPointF(s, e), page);
    }

    void pagingThroughTheFile()
    {
        // Created before the page so that it is already in place while the constructor makes its
        // connections.
        ConnectWarningGuard guard;
        ShowGapAnalysisWidget page;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join('\n')));
        page.setFileDepthRange(0.0, 230.0);
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lEditFileRangeH"))->text(),
                 QStringLiteral("0.000 ~ 230.000 m"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *tracks = page.findChild<GapAnaTableWidget *>();
        auto *down = page.findChild<QPushButton *>(QStringLiteral("btnPageDn"));
        auto *up = page.findChild<QPushButton *>(QStringLiteral("btnPageUp"));
        auto *startEdit = page.findChild<QLineEdit *>(QStringLiteral("lEditPageStart"));
        QVERIFY(!down->icon().isNull() && !up->icon().isNull());

        // The fourth page starts at 200, from where 250 would be past the end, so the fifth click
        // leaves the range as it is.
        const Pages expected{{50, 100}, {100, 150}, {150, 230}, {200, 230}, {200, 230}};
        for (const QPointF &p : expected) {
            down->click();
            QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), p);
        }
        QCOMPARE(startEdit->text(), QStringLiteral("200.000"));
        QCOMPARE(SystemConfig::getGapAnaStartDepth(), 200.0);
        up->click();
        // Paging up gives a plain 50 m page, so 150 to 200 comes back and not the stretched 150 to
        // 230 seen on the way down.
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(150, 200));

        // A typed start that is no number gives 0.
        startEdit->setText(QStringLiteral("abc"));
        // setText() does not emit editingFinished, so the signal is raised by hand to stand for
        // the user leaving the field.
        QMetaObject::invokeMethod(startEdit, "editingFinished");
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(0, 50));
        QCOMPARE(SystemConfig::getGapAnaStartDepth(), 0.0);
        // "inf" and "nan" read as numbers by toDouble; they are no depth either.
        for (const QString &text : {QStringLiteral("inf"), QStringLiteral("nan")}) {
            // Moving to 120 first makes each round start away from 0; otherwise a page that
            // ignored the bad text would pass as well.
            startEdit->setText(QStringLiteral("120"));
            QMetaObject::invokeMethod(startEdit, "editingFinished");
            startEdit->setText(text);
            QMetaObject::invokeMethod(startEdit, "editingFinished");
            QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(0, 50));
            QCOMPARE(SystemConfig::getGapAnaStartDepth(), 0.0);
        }

        // A new page length applies at once from the saved start.
        startEdit->setText(QStringLiteral("120"));
        QMetaObject::invokeMethod(startEdit, "editingFinished");
        page.findChild<QComboBox *>(QStringLiteral("cBoxPageLen"))->setCurrentIndex(3);
        // Index 3 is a 200 m page, and 120 + 200 = 320 is kept although the file ends at 230:
        // choosing a length does not cut the stop the way paging down does.
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(120, 320));
        QCOMPARE(SystemConfig::getGapAanSectionLen(), 3);
    }

    // The page opens inside the file: a start left by another hole, or the 0 of a fresh setting, moves to
    // the file's first depth; a start inside the file stays.
    void startBroughtIntoTheFile_data()
    {
        QTest::addColumn<double>("savedStart");
        QTest::addColumn<double>("begin");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("start");
        // A saved start stays when it is at or after the first depth and before the last one. 140
        // in a file of 80 to 140 therefore moves to 80, while 80 and 100 stay.
        QTest::newRow("0 for a hole logged 80-140 m") << 0.0 << 80.0 << 140.0 << 80.0;
        QTest::newRow("below the end of the file") << 200.0 << 80.0 << 140.0 << 80.0;
        QTest::newRow("at the end of the file") << 140.0 << 80.0 << 140.0 << 80.0;
        QTest::newRow("inside the file") << 100.0 << 80.0 << 140.0 << 100.0;
        QTest::newRow("at the top of the file") << 80.0 << 80.0 << 140.0 << 80.0;
        QTest::newRow("a hole from 0 m") << 0.0 << 0.0 << 230.0 << 0.0;
        // An empty range of 0 to 0 means there is nothing to fit into, so the saved start must
        // survive.
        QTest::newRow("no file yet") << 35.0 << 0.0 << 0.0 << 35.0;
    }

    void startBroughtIntoTheFile()
    {
        QFETCH(double, savedStart);
        QFETCH(double, begin);
        QFETCH(double, end);
        QFETCH(double, start);
        // Set before the page is built and given its file range, since the saved start is what
        // that range is checked against.
        SystemConfig::setGapAnaStartDepth(savedStart);
        ShowGapAnalysisWidget page;
        page.setFileDepthRange(begin, end);
        // The marks arrive after the file's range when a file opens.
        page.setData({QVector2D(40, 30)}, {QVector2D(float(begin) + 1.0f, float(begin) + 1.5f)});
        auto *tracks = page.findChild<GapAnaTableWidget *>();
        // The stop is start + 50 even past the end of the file: start 100 gives 150 in a file
        // ending at 140.
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(start, start + 50));
        QCOMPARE(SystemConfig::getGapAnaStartDepth(), start);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lEditPageStart"))->text(), QString::number(start, 'f', 3));
        // The picture is for looking at only; whether it could be saved is not checked. The row
        // name becomes part of the file name, with blanks turned into underscores.
        page.grab().save(QDir::temp().filePath(
            QStringLiteral("gapana_start_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(start, start + 50));
    }

    void fracturesPlacedByStopDepth()
    {
        SystemConfig::setGapAnaStartDepth(150.0);
        ShowGapAnalysisWidget page;
        // The two lists run in parallel: attitudes, then start and stop depths. The first fracture
        // starts at 149.8 but stops at 150.3, so it belongs to the page 150 to 200; going by start
        // depth, neither would.
        page.setData({QVector2D(40, 30), QVector2D(80, 60)}, {QVector2D(149.8f, 150.3f), QVector2D(120, 149.9f)});
        auto *stack = page.findChild<GapAnaGraphWidget *>();
        QCOMPARE(stack->findChild<PolarCoordGapWidget *>()->drawing().data(), Pairs{QVector2D(40, 30)});
        auto *tracks = page.findChild<GapAnaTableWidget *>();
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(150, 200));
    }

    void choicesRestoredAfterRestart()
    {
        {
            // The inner block destroys the first page before the settings are read again, so
            // nothing but the file can carry the choices over.
            ShowGapAnalysisWidget page;
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.findChild<QRadioButton *>(QStringLiteral("radioButtonTrend"))->click();
            page.findChild<QComboBox *>(QStringLiteral("cBoxPageLen"))->setCurrentIndex(1);
            auto *edit = page.findChild<QLineEdit *>(QStringLiteral("lEditPageStart"));
            edit->setText(QStringLiteral("75.5"));
            QMetaObject::invokeMethod(edit, "editingFinished");
            // Leaving the page and coming back keeps the strike rose.
            page.hide();
            page.show();
            QVERIFY(page.findChild<QRadioButton *>(QStringLiteral("radioButtonTrend"))->isChecked());
            QVERIFY(page.findChild<PolarRoseTrendWidget *>()->isVisible());
        }
        // A restart reads the settings file again.
        SystemConfig::init(configPath());
        QCOMPARE(SystemConfig::getGapAanRoseType(), 1);
        ShowGapAnalysisWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.findChild<QRadioButton *>(QStringLiteral("radioButtonTrend"))->isChecked());
        QVERIFY(page.findChild<PolarRoseTrendWidget *>()->isVisible());
        QVERIFY(!page.findChild<PolarRoseGapWidget *>()->isVisible());
        QCOMPARE(page.findChild<QLineEdit *>(QStringLiteral("lEditPageStart"))->text(), QStringLiteral("75.500"));
        QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("cBoxPageLen"))->currentIndex(), 1);
        auto *tracks = page.findChild<GapAnaTableWidget *>();
        // Page length index 1 is 100 m, so the restored start 75.5 gives the stop 175.5.
        QCOMPARE(QPointF(tracks->startDepth(), tracks->stopDepth()), QPointF(75.5, 175.5));
    }
};

// Widgets need a QApplication, which this macro sets up.
QTEST_MAIN(TestShowGapAnalysisWidget)
#include "tst_showgapanalysiswidget.moc"
