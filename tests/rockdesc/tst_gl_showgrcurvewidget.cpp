// The gamma page under Xvfb (it holds the GL cylinder view): its layout, the scroll bar set-up, depth shifts
// from the scroll bar, the wheel over the curve panel and paging, the forwarded and re-emitted signals, and a
// finished mark reaching the strip before it goes up.
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QWheelEvent>
#include <QtTest>

#include <cstring>

#include "datafiles/fileheader.h"
#include "imageview/cylinderassistantwidget.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "rockdesc/grimagehelperwidget.h"
#include "rockdesc/showgrcurvewidget.h"

// Drives a shown gamma page from outside: the tests move its scroll bar, send wheel events to the
// curve panel or emit the panel's signals, then read the bar and the signals the page sends.
// QtTest calls init() and cleanup() around each test and each data row, so a page and its record
// are never carried over. Depth ranges go in as whole millimetres, the bar counts steps of
// fGrDepthStep, and shifts come out in metres. Scrolling is expected to report a shift only after
// setGrDepthRange() has given the bar a usable range, so the scrolling tests call it first.
class TestGlShowGrCurveWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void nothingBeforeTheFirstRange();
    void scrollBarSetUp_data();
    void scrollBarSetUp();
    void scrollStepOfZeroDisablesTheBar();
    void scrollingReportsDepthShifts();
    void paging_data();
    void paging();
    void wheel_data();
    void wheel();
    void reEmittedSignals_data();
    void reEmittedSignals();
    void finishedMarkReachesTheStripFirst();
    void markingModeReachesThePanel();

private:
    // Searched by object name, so renaming the bar in the page makes this return null; only
    // layout() checks for that, the other tests use the pointer directly.
    QScrollBar *bar() { return m_page->findChild<QScrollBar *>(QStringLiteral("verticalScrollBar")); }
    GrCurveHelperWidget *panel() { return m_page->findChild<GrCurveHelperWidget *>(); }
    // A negative delta is a turn towards the user and moves the bar to higher values. One wheel
    // notch is 120.
    void wheelOnPanel(int delta)
    {
        const QPointF at(100, 100);
        QWheelEvent event(at, panel()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers before it returns, so callers can check the bar at once without
        // running the event loop.
        QApplication::sendEvent(panel(), &event);
    }

    // Shared with the page, not copied: a test that changes a field here after init() changes what
    // the page reads next.
    QSharedPointer<FileHeader> m_header;
    ShowGrCurveWidget *m_page = nullptr;
};

void TestGlShowGrCurveWidget::initTestCase()
{
    // Lets the mark structure travel by name through QVariant and queued connections.
    qRegisterMetaType<GrRockDescInfo>("GrRockDescInfo");
}

void TestGlShowGrCurveWidget::init()
{
    m_header.reset(new FileHeader);
    // Must come before the fields below are set, since it clears the whole record; everything not
    // set here stays zero.
    std::memset(m_header.data(), 0, sizeof(FileHeader));
    m_header->lynxHeader.section_length = 2.0f;
    // With a window of 2 m and a step of 0.05 m, a page is 2000 / 50 = 40 steps; the numbers in
    // the data tables rest on these two values.
    m_header->headerExt.fGrWindowLen = 2.0f;
    m_header->headerExt.fGrDepthStep = 0.05f;
    m_page = new ShowGrCurveWidget;
    m_page->resize(1200, 800);
    m_page->setShareData(m_header);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void TestGlShowGrCurveWidget::cleanup()
{
    // The page has no parent widget, so nothing else would delete it.
    delete m_page;
    m_page = nullptr;
}

void TestGlShowGrCurveWidget::layout()
{
    auto *splitter = m_page->findChild<QSplitter *>();
    QVERIFY(splitter);
    // The order matters as well as the count: cylinder, strip, curve panel from left to right,
    // sharing spare width 1 : 3 : 8.
    QCOMPARE(splitter->count(), 3);
    QVERIFY(qobject_cast<CylinderAssistantWidget *>(splitter->widget(0)));
    QVERIFY(qobject_cast<GrImageHelperWidget *>(splitter->widget(1)));
    QVERIFY(qobject_cast<GrCurveHelperWidget *>(splitter->widget(2)));
    QCOMPARE(splitter->widget(0)->sizePolicy().horizontalStretch(), 1);
    QCOMPARE(splitter->widget(1)->sizePolicy().horizontalStretch(), 3);
    QCOMPARE(splitter->widget(2)->sizePolicy().horizontalStretch(), 8);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(splitter->widget(i)->minimumWidth(), 100);
    QVERIFY(bar());
    QCOMPARE(bar()->width(), 20);
    QCOMPARE(bar()->orientation(), Qt::Vertical);
    // 99 is Qt's default maximum: until a depth range arrives the bar is untouched except for
    // being disabled.
    QCOMPARE(bar()->maximum(), 99);
    QVERIFY(!bar()->isEnabled());
    // The shared record reached the three views.
    QCOMPARE(m_page->findChild<GrImageHelperWidget *>()->getShareData(), m_header);
    QCOMPARE(m_page->findChild<CylinderAssistantWidget *>()->getShareData(), m_header);
}

// The bar's default range of 0 to 99 lets setValue(10) really change the value, so the silence
// must come from the page and not from a move that never happened.
void TestGlShowGrCurveWidget::nothingBeforeTheFirstRange()
{
    QSignalSpy spy(m_page, SIGNAL(grStartDepthDiffChanged(float)));
    wheelOnPanel(-120);
    bar()->setValue(10);
    QCOMPARE(spy.count(), 0);
}

void TestGlShowGrCurveWidget::scrollBarSetUp_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    // The last position still shows a full window: (100000 - 2000) / 50 = 1960.
    QTest::newRow("100 m") << 0 << 100000 << true << 1960 << 40;
    // One millimetre beyond the window already needs a step, so 1 / 50 rounds up to 1.
    QTest::newRow("one step more than a window") << 0 << 2001 << true << 1 << 40;
    // Nothing to scroll, yet the range is valid: the maximum and page step are set to 0, whereas
    // the two rows below leave Qt's defaults of 99 and 10.
    QTest::newRow("exactly one window") << 0 << 2000 << false << 0 << 0;
    QTest::newRow("empty range keeps the bar") << 500 << 500 << false << 99 << 10;
    QTest::newRow("missing range keeps the bar") << -1 << -1 << false << 99 << 10;
}

void TestGlShowGrCurveWidget::scrollBarSetUp()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(bool, enabled);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QSignalSpy spy(m_page, SIGNAL(grStartDepthDiffChanged(float)));
    m_page->setGrDepthRange(start, stop);
    QCOMPARE(bar()->isEnabled(), enabled);
    QCOMPARE(bar()->minimum(), 0);
    QCOMPARE(bar()->maximum(), maximum);
    QCOMPARE(bar()->pageStep(), pageStep);
    QCOMPARE(bar()->value(), 0);
    QCOMPARE(spy.count(), 0);
    // A new range moves the bar to the top without reporting a shift.
    if (enabled) {
        // Position 1 exists in each enabled row, also where the maximum is 1. The move leaves the
        // bar off the top, so that the second call has something to reset.
        bar()->setValue(1);
        QCOMPARE(spy.count(), 1);
        m_page->setGrDepthRange(start, stop);
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(spy.count(), 1);
    }
}

void TestGlShowGrCurveWidget::scrollStepOfZeroDisablesTheBar()
{
    m_page->setGrDepthRange(0, 100000);
    QCOMPARE(bar()->maximum(), 1960);
    // A companion file may hold a step that rounds to 0 mm: the bar is disabled, range and value kept.
    m_header->headerExt.fGrDepthStep = 0.0004f;
    QSignalSpy spy(m_page, SIGNAL(grStartDepthDiffChanged(float)));
    m_page->setGrDepthRange(0, 50000);
    QVERIFY(!bar()->isEnabled());
    QCOMPARE(bar()->maximum(), 1960);
    QCOMPARE(bar()->pageStep(), 40);
    // A disabled bar still accepts setValue() from code, so disabling alone does not stop a shift
    // from being reported; the page has to hold it back.
    bar()->setValue(100);
    wheelOnPanel(-120);
    QCOMPARE(spy.count(), 0);
}

// A shift is the difference from the previous bar value times the step, not the new position: 0 to
// 40 gives 40 * 0.05 = 2 m, and back to 0 gives -2 m.
void TestGlShowGrCurveWidget::scrollingReportsDepthShifts()
{
    m_page->setGrDepthRange(0, 100000);
    QSignalSpy spy(m_page, SIGNAL(grStartDepthDiffChanged(float)));
    bar()->setValue(40);
    bar()->setValue(0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toFloat(), 2.0f);
    QCOMPARE(spy.at(1).at(0).toFloat(), -2.0f);
    // The step is read from the shared record at the moment of the change.
    m_header->headerExt.fGrDepthStep = 0.1f;
    bar()->setValue(3);
    // The step is widened to double before the product and narrowed afterwards, giving about 0.3 m
    // for the move from 0 to 3.
    QCOMPARE(spy.at(2).at(0).toFloat(), float(3 * double(0.1f)));
}

// A page that does not fit is refused, not clamped: 1930 + 40 = 1970 lies past 1960, so the bar
// stays, while 1920 + 40 lands exactly on the end. The same holds at the top for 30 and 40.
void TestGlShowGrCurveWidget::paging_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("to");
    QTest::newRow("next page past the end") << 1930 << true << 1930;
    QTest::newRow("next page to the end") << 1920 << true << 1960;
    QTest::newRow("previous page past the top") << 30 << false << 30;
    QTest::newRow("previous page to the top") << 40 << false << 0;
}

void TestGlShowGrCurveWidget::paging()
{
    QFETCH(int, from);
    QFETCH(bool, down);
    QFETCH(int, to);
    m_page->setGrDepthRange(0, 100000);
    bar()->setValue(from);
    // Created after the bar is placed, so the shift from that first move is not counted.
    QSignalSpy spy(m_page, SIGNAL(grStartDepthDiffChanged(float)));
    if (down)
        emit panel()->grMenuViewPageDnTriggered();
    else
        emit panel()->grMenuViewPageUpTriggered();
    QCOMPARE(bar()->value(), to);
    QCOMPARE(spy.count(), from == to ? 0 : 1);
}

void TestGlShowGrCurveWidget::wheel_data()
{
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("to");
    // One notch is three steps here: 10 + 3 = 13, and 10 - 3 = 7 in the next row.
    QTest::newRow("towards the user") << 100000 << 10 << -120 << 13;
    QTest::newRow("away") << 100000 << 10 << 120 << 7;
    QTest::newRow("clamped at the top") << 100000 << 1 << 120 << 0;
    // Range 0..2 (2100 mm: 42 steps, 40 a page), value 1: a move of 3 is larger than both distances.
    QTest::newRow("larger than both distances") << 2100 << 1 << -120 << 1;
    QTest::newRow("away from a short range") << 2100 << 1 << 120 << 0;
}

void TestGlShowGrCurveWidget::wheel()
{
    QFETCH(int, stop);
    QFETCH(int, from);
    QFETCH(int, delta);
    QFETCH(int, to);
    // This setting holds for the whole application; fixing it keeps the expected three steps
    // independent of the desktop's own value.
    QApplication::setWheelScrollLines(3);
    m_page->setGrDepthRange(0, stop);
    bar()->setValue(from);
    QSignalSpy spy(m_page, SIGNAL(grStartDepthDiffChanged(float)));
    wheelOnPanel(delta);
    QCOMPARE(bar()->value(), to);
    QCOMPARE(spy.count(), from == to ? 0 : 1);
    // The shift follows the distance really moved: from 1 clamped to 0 it is -0.05 m, not the
    // -0.15 m of a full notch.
    if (from != to)
        QCOMPARE(spy.at(0).at(0).toFloat(), float((to - from) * double(0.05f)));
}

void TestGlShowGrCurveWidget::reEmittedSignals_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("grImgStartDepthChanged") << "grImgStartDepthChanged";
    QTest::newRow("grMapPolygonCancel") << "grMapPolygonCancel";
    QTest::newRow("grRockDescSelectedChanged") << "grRockDescSelectedChanged";
    QTest::newRow("grDelRockDescFromIdx") << "grDelRockDescFromIdx";
    QTest::newRow("grWaveScaleChanged") << "grWaveScaleChanged";
    QTest::newRow("grWaveSmooth") << "grWaveSmooth";
    QTest::newRow("grMenuViewSectionTriggered") << "grMenuViewSectionTriggered";
    QTest::newRow("grExportToTxt") << "grExportToTxt";
    QTest::newRow("grMenuDispVideoTriggered") << "grMenuDispVideoTriggered";
}

// Emits the signal on the panel and expects the page to send one of the same name, once, with the
// same arguments. For signals without arguments the expected list stays empty and only the count
// is checked.
void TestGlShowGrCurveWidget::reEmittedSignals()
{
    QFETCH(QString, name);
    GrCurveHelperWidget *p = panel();
    QList<QVariant> expected;
    std::function<void()> fire;
    if (name == "grImgStartDepthChanged") {
        fire = [p] { emit p->grImgStartDepthChanged(12.5f); };
        expected << QVariant(12.5f);
    } else if (name == "grMapPolygonCancel") {
        fire = [p] { emit p->grMapPolygonCancel(); };
    } else if (name == "grRockDescSelectedChanged") {
        fire = [p] { emit p->grRockDescSelectedChanged(3); };
        expected << QVariant(3);
    } else if (name == "grDelRockDescFromIdx") {
        fire = [p] { emit p->grDelRockDescFromIdx(-1); };
        expected << QVariant(-1);
    } else if (name == "grWaveScaleChanged") {
        fire = [p] { emit p->grWaveScaleChanged(); };
    } else if (name == "grWaveSmooth") {
        fire = [p] { emit p->grWaveSmooth(); };
    } else if (name == "grMenuViewSectionTriggered") {
        fire = [p] { emit p->grMenuViewSectionTriggered(); };
    } else if (name == "grExportToTxt") {
        fire = [p] { emit p->grExportToTxt(); };
    } else {
        // This last branch takes any name not matched above, so a new row in the data table needs
        // its own branch before it.
        fire = [p] { emit p->grMenuDispVideoTriggered(QPoint(7, 9), 11.25f); };
        expected << QVariant(QPoint(7, 9)) << QVariant(11.25f);
    }
    const QMetaObject *mo = m_page->metaObject();
    int index = -1;
    // The signal is looked up by name because the table holds no parameter types; if several
    // signals share the name, the last one is used.
    for (int i = 0; i < mo->methodCount(); ++i) {
        if (mo->method(i).methodType() == QMetaMethod::Signal && mo->method(i).name() == name.toLatin1())
            index = i;
    }
    QVERIFY(index >= 0);
    // The leading "2" is the code that Qt's SIGNAL() macro puts before a signature; QSignalSpy
    // needs it when the string is built by hand.
    QSignalSpy spy(m_page, QByteArray("2" + mo->method(index).methodSignature()).constData());
    fire();
    QCOMPARE(spy.count(), 1);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(spy.at(0).at(i), expected.at(i));
}

void TestGlShowGrCurveWidget::finishedMarkReachesTheStripFirst()
{
    auto *strip = m_page->findChild<GrImageHelperWidget *>();
    strip->setGrMarkEnabled(1);
    QVERIFY(strip->getMarkPoints().isEmpty());
    // Starts at -1 so that a signal that never arrives can be told from one that arrives while the
    // strip has no points.
    int pointsWhenSent = -1;
    GrRockDescInfo received;
    // The points are counted inside the handler because a check after the emit could not show
    // which came first. The lambda refers to locals of this method, so the page must not send this
    // signal once the method has returned; cleanup() deletes the page.
    connect(m_page, &ShowGrCurveWidget::grMapPolygonFinished, this, [&](GrRockDescInfo info) {
        pointsWhenSent = strip->getMarkPoints().size();
        received = info;
    });
    GrRockDescInfo info;
    info.mark_type = 1;
    info.start_idx = 10;
    info.stop_idx = 40;
    info.start_depth = 10.1;
    info.stop_depth = 10.4;
    info.rock_desc = QStringLiteral(" ");
    emit panel()->grMapPolygonFinished(info);
    QCOMPARE(pointsWhenSent, 2);
    QCOMPARE(received.stop_idx, 40);
    QCOMPARE(received.start_depth, 10.1);
}

// Set through the page and read back from the panel; switching off is checked after switching on,
// so a panel that merely starts unmarked does not pass.
void TestGlShowGrCurveWidget::markingModeReachesThePanel()
{
    m_page->setGrMarkEnabled(1);
    QVERIFY(panel()->isMarking());
    m_page->setGrMarkEnabled(0);
    QVERIFY(!panel()->isMarking());
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestGlShowGrCurveWidget)
#include "tst_gl_showgrcurvewidget.moc"
