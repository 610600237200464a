/*
 * Checks a widget that draws a borehole image as stacked depth sections, together with the
 * DepthRuler calculations for its scale. Tests that need data build their own view and mostly load
 * it through PlanarViewFixture: 101 rows, 1000 to 1100, covering 10.00 m to 11.00 m in four
 * sections of 104 widget lines. Expected values are worked out by hand from that geometry, so a
 * change to the fixture, margins or widget size shifts many of them at once. Input is synthesised
 * and its result read from return values, signal spies, captured log lines or grabbed pixels. For
 * popup menus a MenuProbe has to be armed before the click, because it acts while the menu is
 * open.
 */
#include <QtTest>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include "datafiles/fileheader.h"
#include "datafiles/displaysections.h"
#include "datafiles/miscutils.h"
#include "imageview/depthruler.h"
#include "imageview/imageplanarhelperwidget.h"
#include "support/logcapture.h"
#include "support/planarviewfixture.h"

using F = PlanarViewFixture;

namespace
{

// Delivered synchronously, so a spy can be read as soon as this returns. No button is held, which
// means Qt passes the move on only if the widget has mouse tracking switched on.
void sendMove(QWidget *w, const QPoint &pt)
{
    QMouseEvent move(QEvent::MouseMove, pt, w->mapToGlobal(pt), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// Only the angle delta is filled in; the pixel delta stays null, as with an ordinary mouse wheel.
// A delta of 120 is one notch, and its sign gives the direction.
void sendWheel(QWidget *w, const QPoint &pt, int delta)
{
    QWheelEvent wheel(QPointF(pt), QPointF(w->mapToGlobal(pt)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
}

// Texts and enabled states of the popup menu that the next press opens; optionally triggers entry
// `trigger` (0-based among the non-separator entries) by making it active and pressing Return.
struct MenuProbe {
    QStringList texts;
    QList<bool> enabled;
    bool opened = false;
    int trigger = -1;

    // Call this before the click. The zero timer cannot fire until an event loop runs, and the
    // loop of the open menu is what runs it, so the lambda acts while the click is still being
    // handled. The lambda keeps a bare pointer to the probe, so the probe must outlive the timer.
    void arm()
    {
        QTimer::singleShot(0, [this]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // With no popup open the probe leaves `opened` false, and that is how the tests for a
            // refused menu tell the difference.
            if (!menu)
                return;
            opened = true;
            QList<QAction *> entries;
            for (QAction *a : menu->actions()) {
                // Separators are left out so that the indexes in `texts`, `enabled` and `trigger`
                // agree and do not move when a separator is added.
                if (a->isSeparator())
                    continue;
                entries.append(a);
                texts.append(a->text());
                enabled.append(a->isEnabled());
            }
            // The default of -1, or an index past the last entry, falls through to closing the
            // menu. One of the two branches has to end the popup, or the click that opened it
            // would not return.
            if (trigger >= 0 && trigger < entries.size()) {
                menu->setActiveAction(entries.at(trigger));
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with the suffix _data
// fills the table for the test of the same name, which then runs once per row and reads its
// columns with QFETCH. Column names and types must therefore match between the two.
class TestImagePlanarHelperWidget : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. A QSignalSpy can record an argument only if its type is known to
    // the meta-type system, so the event pointer is registered under the name a signal signature
    // would use.
    void initTestCase() { qRegisterMetaType<QWheelEvent *>("QWheelEvent*"); }
    void initialState();
    void marginsFollowColumns();
    void sectionDataMadeAbsolute();
    void sectionDataCorrectsPixelRange();
    void mapping();
    void degenerateSectionsMapToNothing();
    void pixelInfo_data();
    void pixelInfo();
    void holeDiameter_data();
    void holeDiameter();
    void rulerInterval_data();
    void rulerInterval();
    void rulerTicks();
    void rulerLabelsFit();
    void rulerLabelText();
    void paintWithoutDataFillsWhite();
    void paintDepthBarOnlyWithColumns();
    void paintDiameterArrows();
    void mouseMoveReadOut();
    void wheel();
    void resizeRecomposes();
    void imageMenuEntries_data();
    void imageMenuEntries();
    void imageMenuOpensOnlyWhenAllowed();
    void imageMenuRequestsModes_data();
    void imageMenuRequestsModes();
    void videoEntryEmitsDepth();
};

// Pins the state of a freshly constructed view. Later tests lean on it: the menu tests, for
// example, expect image mode 1 to be in force without setting it.
void TestImagePlanarHelperWidget::initialState()
{
    ImagePlanarHelperWidget view;
    QCOMPARE(view.getToolType(), 0);
    QVERIFY(!view.isMarking());
    QVERIFY(!view.isVideoShown());
    QVERIFY(!view.isVideoEnabled());
    QVERIFY(!view.isRockInfoVisible());
    QVERIFY(!view.isAbsElevation());
    QCOMPARE(view.getChanzhMode(), 0);
    QCOMPARE(view.getCZDisplayMode(), 1);
    QCOMPARE(view.getSelectedRockDesc(), 0);
    QCOMPARE(view.getStartPixel(), 0);
    QCOMPARE(view.getStopPixel(), 0);
    // The depth read-out follows the pointer with no button pressed, and without tracking Qt would
    // not deliver those moves.
    QVERIFY(view.hasMouseTracking());
    QCOMPARE(view.getImageMode(), 1);
    QVERIFY(view.getHoleDiameterMap().isEmpty());
}

void TestImagePlanarHelperWidget::marginsFollowColumns()
{
    const int s = MiscUtils::getScaledSize(1, false);
    // Guards the literal pixel values used throughout. At another scale the margins would differ,
    // and this line would fail first and show why.
    QCOMPARE(s, 1); // tests run at scale 1.0
    ImagePlanarHelperWidget view;
    QCOMPARE(view.getMargins(), QMargins(90, 30, 100, 20));
    view.setRockInfoVisible(true);
    // Order is left, top, right, bottom. Showing the columns adds 110 px on the left and 60 px on
    // the right; top and bottom stay as they are, so the section heights do not change.
    QCOMPARE(view.getMargins(), QMargins(200, 30, 160, 20));
    view.setRockInfoVisible(false);
    QCOMPARE(view.getMargins(), QMargins(90, 30, 100, 20));
}

void TestImagePlanarHelperWidget::sectionDataMadeAbsolute()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    const QVector<QPoint> ranges = view.getRowRanges();
    QCOMPARE(ranges.size(), 4);
    // The ranges come back in absolute rows, that is, the loaded index plus the start row 1000.
    // Neighbouring sections share their boundary row, so the first ends at 1025 and the second
    // begins there.
    QCOMPARE(ranges.first(), QPoint(1000, 1025));
    QCOMPARE(ranges.last(), QPoint(1075, 1100));
    QCOMPARE(view.getViewRect(), QRect(0, 0, 551, 466));
    // Both corners are inclusive: 450 - 90 + 1 = 361 columns, one per image pixel, and 445 - 30 +
    // 1 = 416 lines, which is 4 sections of 104.
    QCOMPARE(view.getDrawRect(), QRect(QPoint(90, 30), QPoint(450, 445)));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(view.getDestRects().at(i), QRect(QPoint(90, 30 + 104 * i), QPoint(450, 30 + 104 * i + 103)));
        // 416 widget rows a metre, one row a centimetre.
        QCOMPARE(view.getScales().at(i), QVector2D(1.0f, 4.16f));
    }
}

void TestImagePlanarHelperWidget::sectionDataCorrectsPixelRange()
{
    ImagePlanarHelperWidget view;
    view.resize(F::kWidgetSize);
    view.setShareData(F::makeHeader());
    F::load(view, F::makeRows()); // pixel range 1000..1100
    // Created after the normal load, so it holds only what the mismatching calls below log.
    LogCapture log;
    // The page says 1000..1090 but hands 101 rows from 1000: the stop row is corrected, and logged.
    view.setPixelRange(1000, 1090);
    const auto rows = F::makeRows();
    QVector<QVector2D> depths{QVector2D(rows.first()->fDepth, rows.last()->fDepth)};
    // Ranges are handed over relative to the first loaded row. Index 100 becomes 1000 + 100 =
    // 1100, which disagrees with the announced 1090, and the value derived from the data wins.
    QVector<QPoint> ranges{QPoint(0, 100)};
    view.setSectionData(rows, {QSharedPointer<QImage>::create(361, 101, QImage::Format_RGB16)}, depths, ranges);
    QCOMPARE(view.getStopPixel(), 1100);
    QVERIFY(log.contains("结束像素深度获取不一致 m_nStopPixel, vecIndex.last().y() ... 1090, 1100"));
    QCOMPARE(view.getRowRanges().first(), QPoint(1000, 1100));
    // The start row agrees (1000 + 0), so no message about the start may appear: the two ends are
    // checked separately.
    QCOMPARE(log.messages().filter("起始像素深度").size(), 0);
}

void TestImagePlanarHelperWidget::mapping()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    // Sections by depth and row: the first that holds them, so a boundary belongs to the upper one.
    QCOMPARE(view.findSectionByDepth(10.25f), 0);
    // 10.25 m is shared by sections 0 and 1 and goes to section 0; one centimetre deeper is
    // already section 1. A depth outside the loaded range gives -1.
    QCOMPARE(view.findSectionByDepth(10.26f), 1);
    QCOMPARE(view.findSectionByDepth(9.99f), -1);
    QCOMPARE(view.findSectionByRow(1025), 0);
    QCOMPARE(view.findSectionByRow(1026), 1);
    QCOMPARE(view.findSectionByRow(1101), -1);
    QCOMPARE(view.findSectionAtPoint(QPoint(90, 133)), 0);
    QCOMPARE(view.findSectionAtPoint(QPoint(450, 134)), 1);
    QCOMPARE(view.findSectionAtPoint(QPoint(89, 134)), -1);

    // Widget point to pixel: column = x - 90, row = the row nearest the depth in the middle of the widget row,
    // 1000 + floor((y - 30 + 0.5) / 4.16 + 0.5).
    QCOMPARE(view.screenToPixel(90, 30), QPoint(0, 1000));
    QCOMPARE(view.screenToPixel(180, 30 + 4 * 7 + 3), QPoint(90, 1008)); // 31.5 / 4.16 = 7.57
    QCOMPARE(view.screenToPixel(180, 30 + 4 * 7 + 1), QPoint(90, 1007)); // 29.5 / 4.16 = 7.09
    // The offset restarts in each section: 0.5 / 4.16 + 0.5 = 0.62, floored to 0, added to the
    // section's own first row 1025.
    QCOMPARE(view.screenToPixel(450, 134), QPoint(360, 1025));           // top of section 1 is row 1025 again
    QCOMPARE(view.screenToPixel(451, 134), QPoint(-1, -1));
    QCOMPARE(view.screenToPixel(100, 446), QPoint(-1, -1));

    // Pixel to widget point: the widget row that shows the row's depth, floor(30 + 4.16 (row - 1000)).
    QCOMPARE(view.pixelToScreen(0, 1000), QPoint(90, 30));
    // 30 + 41.6 = 71.6, floored to 71.
    QCOMPARE(view.pixelToScreen(180, 1010), QPoint(270, 71)); // 10 * 104 / 25 = 41.6
    // Row 1025 is shown at the end of section 0 and at the start of section 1. With the upper
    // section chosen, its end falls at 30 + 104 = 134, which is also the first line of section 1.
    QCOMPARE(view.pixelToScreen(10, 1025), QPoint(100, 134));
    QCOMPARE(view.pixelToScreen(10, 1100), QPoint(100, 446));
    QCOMPARE(view.pixelToScreen(10, 999), QPoint(-1, -1));

    // Depth and azimuth to widget point: the widget row that shows the depth.
    // 10.30 m: y = floor(30 + 0.30 * 416) = 154; x = 90 + int(361 * 90 / 360).
    QCOMPARE(view.depthToScreen(10.30, 90.0), QPoint(90 + 90, 154));
    QCOMPARE(view.depthToScreen(10.0, 0.0), QPoint(90, 30));
    QCOMPARE(view.depthToScreen(11.5, 0.0), QPoint(-1, -1));

    // Everything under a point.
    QVector2D scale;
    float depth = 0, azimuth = 0;
    int column = 0, row = 0;
    ushort pixel = 0;
    QVERIFY(view.getPointInfo(90 + 45, 134 + 4 * 3, scale, depth, azimuth, column, row, pixel));
    QCOMPARE(scale, QVector2D(1.0f, 4.16f));
    QCOMPARE(column, 45);
    QCOMPARE(row, 1028);
    QCOMPARE(azimuth, 45.0f);
    QCOMPARE(depth, float(10.0 + 28 * 0.01));
    QCOMPARE(pixel, F::pixelValue(28, 45));
    // x = 60 lies in the ruler, left of the image, and the false return is what tells the caller
    // not to use the outputs.
    QVERIFY(!view.getPointInfo(60, 100, scale, depth, azimuth, column, row, pixel));
}

void TestImagePlanarHelperWidget::degenerateSectionsMapToNothing()
{
    // A section of a single row (first == last, as at the end of a file) and rows of no pixels have no
    // geometry to map through: they give (-1, -1), never a point computed by dividing by zero.
    ImagePlanarHelperWidget view;
    F::setUp(view);
    const auto rows = F::makeRows(51);
    // The middle section has first == last, so its row span is 0. These ranges do not share
    // boundaries, which leaves row 1025 to the single-row section alone.
    const QVector<QPoint> ranges{QPoint(0, 24), QPoint(25, 25), QPoint(26, 50)};
    QVector<QVector2D> depths;
    for (const QPoint &r : ranges)
        depths.append(QVector2D(rows.at(r.x())->fDepth, rows.at(r.y())->fDepth));
    // Set before the data so that the announced stop row, 1000 + 51 - 1 = 1050, matches the last
    // range and no correction comes into play.
    view.setPixelRange(F::kStartPixel, F::kStartPixel + rows.size() - 1);
    view.setSectionData(rows, DisplaySections::makeImages(rows, ranges), depths, ranges);
    QCOMPARE(view.findSectionByRow(1025), 1);
    QCOMPARE(view.pixelToScreen(10, 1025), QPoint(-1, -1));
    // The floating-point variant must return the same marker, since dividing by zero there would
    // yield infinity or NaN instead of a crash and could slip through to the painter.
    QCOMPARE(view.pixelToScreenF(10.0, 1025.0), QPointF(-1, -1));
    QVERIFY(view.pixelToScreen(10, 1030) != QPoint(-1, -1)); // the sections around it still map

    // A section without its image has a rectangle but no row scale: a point on it maps to no pixel.
    auto images = DisplaySections::makeImages(rows, ranges);
    images.removeLast();
    view.setSectionData(rows, images, depths, ranges);
    // The scale list keeps one entry per section even without an image, so an index found through
    // the rectangles can be used on the scales as well. A y of 0 marks the section as unmappable
    // and must be tested before dividing by it.
    QCOMPARE(view.getScales().size(), 3);
    QCOMPARE(view.getScales().at(2).y(), 0.0f);
    const QPoint inside = view.getDestRects().at(2).center();
    QCOMPARE(view.findSectionAtPoint(inside), 2);
    QCOMPARE(view.screenToPixel(inside.x(), inside.y()), QPoint(-1, -1));

    // The second argument makes rows that hold 0 pixels. The ranges and depths are still valid, so
    // only the missing width can make the mapping fail.
    const auto empty = F::makeRows(51, 0);
    view.setSectionData(empty, DisplaySections::makeImages(empty, ranges), depths, ranges);
    QCOMPARE(view.pixelToScreen(10, 1030), QPoint(-1, -1));
    QCOMPARE(view.pixelToScreenF(10.0, 1030.0), QPointF(-1, -1));
}

// Out-of-range columns and rows are clamped to the nearest end, not rejected: column 500 reads
// 360, row 5000 reads loaded row 100, and row 10 reads loaded row 0.
void TestImagePlanarHelperWidget::pixelInfo_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("k");         // loaded row read
    QTest::addColumn<int>("c");         // column read
    QTest::addColumn<float>("azimuth"); // c * 360 / 360
    QTest::newRow("first column") << 0 << 1000 << 0 << 0 << 0.0f;
    QTest::newRow("last column is 360") << 360 << 1050 << 50 << 360 << 360.0f;
    QTest::newRow("column past the end") << 500 << 1050 << 50 << 360 << 360.0f;
    QTest::newRow("negative column") << -3 << 1050 << 50 << 0 << 0.0f;
    QTest::newRow("row past the loaded rows reads the last") << 10 << 5000 << 100 << 10 << 10.0f;
    QTest::newRow("row above reads the first") << 10 << 10 << 0 << 10 << 10.0f;
}

void TestImagePlanarHelperWidget::pixelInfo()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, k);
    QFETCH(int, c);
    QFETCH(float, azimuth);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    // Starts at -1, a value no table row expects, so an azimuth left unwritten cannot pass as the
    // expected 0.
    float depth = 0, az = -1;
    ushort pixel = 0;
    QVERIFY(view.getPixelInfo(column, row, depth, az, pixel));
    QCOMPARE(az, azimuth);
    QCOMPARE(depth, float(10.0 + k * 0.01));
    QCOMPARE(pixel, F::pixelValue(k, c));

    // Clamping needs at least one loaded row to clamp to; a view with nothing loaded returns
    // false.
    ImagePlanarHelperWidget empty;
    QVERIFY(!empty.getPixelInfo(column, row, depth, az, pixel));
}

// The map is keyed by depth, and a lookup takes the last segment at or above the wanted depth,
// falling back to 76 when there is none. Segment diameters of 0.091 come back as 91, a factor of
// 1000, rounded to a whole number.
void TestImagePlanarHelperWidget::holeDiameter_data()
{
    QTest::addColumn<QVector<float>>("segDepths");
    QTest::addColumn<QVector<float>>("segDiameters");
    QTest::addColumn<float>("depth");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("mapSize");
    const QVector<float> none;
    QTest::newRow("empty map: nominal") << none << none << 12.0f << 76 << 0;
    QTest::newRow("above the first segment: nominal")
        << QVector<float>{10.5f} << QVector<float>{0.091f} << 10.2f << 76 << 1;
    // The segment applies from its own depth on, so 10.5 already uses the second one: 0.1105 *
    // 1000 = 110.5, rounded up to 111.
    QTest::newRow("on a segment depth") << QVector<float>{10.0f, 10.5f} << QVector<float>{0.091f, 0.1105f} << 10.5f
                                        << 111 << 2;
    QTest::newRow("between segments") << QVector<float>{10.0f, 10.5f} << QVector<float>{0.091f, 0.1105f} << 10.49f << 91
                                      << 2;
    // Both segments have the same key, so the later one replaces the earlier and the map ends up
    // with one entry.
    QTest::newRow("two segments at one depth: the later")
        << QVector<float>{10.25f, 10.25f} << QVector<float>{0.091f, 0.13f} << 10.3f << 130 << 1;
    // Only 10.4 / 0.12 survives the filter, and 10.3 lies above it, so the result is 76 again. Had
    // the 0 diameter at 10.2 been kept, the lookup would have returned 0.
    QTest::newRow("-100 depth and 0 diameter are skipped")
        << QVector<float>{-100.0f, 10.2f, 10.4f} << QVector<float>{0.2f, 0.0f, 0.12f} << 10.3f << 76 << 1;
}

void TestImagePlanarHelperWidget::holeDiameter()
{
    QFETCH(QVector<float>, segDepths);
    QFETCH(QVector<float>, segDiameters);
    QFETCH(float, depth);
    QFETCH(int, expected);
    QFETCH(int, mapSize);
    auto header = F::makeHeader();
    // Only the leading slots are filled. The row with no segments expects an empty map, so
    // whatever the fixture header holds in the other slots must not count as a segment.
    for (int i = 0; i < segDepths.size(); ++i) {
        header->headerExt.fSegDepth[i] = segDepths.at(i);
        header->headerExt.fSegDiameter[i] = segDiameters.at(i);
    }
    ImagePlanarHelperWidget view;
    view.setShareData(header);
    LogCapture log;
    view.updateHoleDiameter();
    QCOMPARE(view.getHoleDiameterMap().size(), mapSize);
    // One message per map entry, not per header segment: the row with two segments at one depth
    // expects a single message.
    QCOMPARE(log.messages().filter("可变孔径为 ...").size(), mapSize);
    QCOMPARE(view.getHoleDiameter(depth), expected);
}

// The interval is in centimetres and grows with the span shown. The edge is inclusive: exactly 200
// cm keeps 10, and 201 cm moves to 20.
void TestImagePlanarHelperWidget::rulerInterval_data()
{
    QTest::addColumn<float>("top");
    QTest::addColumn<float>("bottom");
    QTest::addColumn<int>("interval");
    QTest::newRow("1.5 m") << 10.0f << 11.5f << 10;
    QTest::newRow("2 m") << 10.0f << 12.0f << 10;
    QTest::newRow("2.01 m") << 10.0f << 12.01f << 20;
    QTest::newRow("3 m") << 10.0f << 13.0f << 20;
    QTest::newRow("4.5 m") << 0.0f << 4.5f << 30;
}

void TestImagePlanarHelperWidget::rulerInterval()
{
    QFETCH(float, top);
    QFETCH(float, bottom);
    QFETCH(int, interval);
    // labelInterval takes centimetres, while the table and DepthRuler::compute work in metres,
    // hence the factor 100.
    QCOMPARE(DepthRuler::labelInterval(100.0f * top, 100.0f * bottom), interval);
}

void TestImagePlanarHelperWidget::rulerTicks()
{
    // 12.345 m to 12.845 m over 500 px: the first candidate is 1235 cm, the first label 12.40 m.
    const DepthRuler::Layout layout = DepthRuler::compute(12.345f, 12.845f, 30.0, 500.0, 16.0);
    QCOMPARE(layout.interval, 10);
    // The labels are the multiples of 10 between 1234.5 and 1284.5: 1240, 1250, 1260, 1270 and
    // 1280.
    QCOMPARE(layout.ticks.size(), 5);
    QCOMPARE(layout.ticks.first().centimetre, 1240);
    QCOMPARE(layout.ticks.last().centimetre, 1280);
    // y = 30 + (1240 - 1234.5) * 500 / 50 = 85, each next 100 px lower.
    QVERIFY(qAbs(layout.ticks.first().y - 85.0) < 0.01);
    QVERIFY(qAbs(layout.ticks.at(1).y - 185.0) < 0.01);
    // The positions also contain both ends: the top at 30, five ticks, and the bottom at 30 + 500
    // = 530.
    QCOMPARE(layout.positions.size(), 7);
    QCOMPARE(layout.positions.first(), 30.0);
    QCOMPARE(layout.positions.last(), 530.0);
}

void TestImagePlanarHelperWidget::rulerLabelsFit()
{
    // Room needed: fh / 2 + 5 = 13 for a 16 px line.
    // 10.00..10.50 over 500 px: ticks at 10.10 (100 px) .. 10.50? No: 1050 is the bottom itself.
    DepthRuler::Layout a = DepthRuler::compute(10.0f, 10.5f, 0.0, 500.0, 16.0);
    // A multiple lying exactly on the top (1000) is not a tick, whereas one on the bottom (1050)
    // is. This asymmetry is why the top keeps its own label here and the bottom gives way to the
    // tick.
    QCOMPARE(a.ticks.first().centimetre, 1010);
    QCOMPARE(a.ticks.last().centimetre, 1050);
    QVERIFY(a.topLabel);
    QVERIFY(!a.bottomLabel); // the last tick lies on the bottom
    // A tick 12 px below the top hides the top label: 10.088..10.588 over 500 px puts 10.10 at 12 px.
    DepthRuler::Layout b = DepthRuler::compute(10.088f, 10.588f, 0.0, 500.0, 16.0);
    // 10.100 - 10.088 is 1.2 cm at 10 px per centimetre, so 12 px, one less than the 13 needed.
    QVERIFY(qAbs(b.ticks.first().y - 12.0) < 0.05);
    QVERIFY(!b.topLabel);
    QVERIFY(b.bottomLabel); // 10.50 at 412 px, bottom at 500
    // No tick between top and bottom: the top label is measured against the bottom.
    DepthRuler::Layout c = DepthRuler::compute(10.01f, 10.05f, 0.0, 40.0, 16.0);
    QVERIFY(c.ticks.isEmpty());
    // 1001 to 1005 contains no multiple of 10. The two end labels are 40 px apart, more than 13,
    // so both fit.
    QVERIFY(c.topLabel);
    QVERIFY(c.bottomLabel);
    DepthRuler::Layout d = DepthRuler::compute(10.01f, 10.05f, 0.0, 10.0, 16.0);
    // Same depths over 10 px: the ends are closer than 13 px, and both labels are dropped, not
    // just one of them.
    QVERIFY(!d.topLabel);
    QVERIFY(!d.bottomLabel);
}

void TestImagePlanarHelperWidget::rulerLabelText()
{
    // The elevation is passed in both calls but appears only when the flag is set, with the depth
    // then moved to a second line in brackets.
    QCOMPARE(DepthRuler::labelText(12.40, false, 87.60), QString("12.40m"));
    QCOMPARE(DepthRuler::labelText(12.40, true, 87.60), QString("87.60m\n(12.40m)")); // the depth's elevation
}

void TestImagePlanarHelperWidget::paintWithoutDataFillsWhite()
{
    ImagePlanarHelperWidget view;
    view.resize(200, 100);
    // Must exist before the grab, because grab() paints the widget at once and the message is
    // written during that paint.
    LogCapture log;
    const QImage image = view.grab().toImage();
    QCOMPARE(image.pixelColor(100, 50), QColor(Qt::white));
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    QVERIFY(log.contains("ImagePlanarHelperWidget: 数据为空，直接返回了!"));
}

void TestImagePlanarHelperWidget::paintDepthBarOnlyWithColumns()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    // Hidden columns: the left strip is white. With the columns shown, the image starts at x = 200 and the
    // depth bar fills x 90..110 from the top (y = 30) to the first tick, red first.
    QImage hidden = view.grab().toImage();
    QCOMPARE(hidden.pixelColor(5, 50), QColor(Qt::white));
    view.setRockInfoVisible(true);
    // The drawing rectangle moves as soon as the columns are switched on, without waiting for a
    // repaint.
    QCOMPARE(view.getDrawRect().left(), 200);
    const QImage shown = view.grab().toImage();
    // Sections stay 104 lines: 10.00 m at y = 30, 10.10 m at 30 + 41.6; the first bar is red.
    QCOMPARE(shown.pixelColor(100, 50), QColor(Qt::red));
    // Second bar (10.10..10.20) white.
    QCOMPARE(shown.pixelColor(100, 95), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(100, 125), QColor(Qt::red));
}

void TestImagePlanarHelperWidget::paintDiameterArrows()
{
    auto header = F::makeHeader();
    header->headerExt.fSegDepth[0] = 10.5f;
    header->headerExt.fSegDiameter[0] = 0.091f;
    // The loaded rows end at 11.00 m, so this segment enters the map but has no place in the
    // picture.
    header->headerExt.fSegDepth[1] = 12.0f; // outside the section: no arrow
    header->headerExt.fSegDiameter[1] = 0.11f;
    ImagePlanarHelperWidget view;
    F::setUp(view, header);
    // 10.5 m is row 50, the boundary of sections 1 and 2: y = 134 + 25 * 104 / 25 = 238. Left arrow from
    // x = 90 to 140, right arrow from 400 to 450.
    const QImage image = view.grab().toImage();
    QCOMPARE(image.pixelColor(120, 238), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(430, 238), QColor(255, 0, 0));
    // Three lines below the shaft and near the left end, so it is red only if the head is filled
    // and not just outlined.
    QCOMPARE(image.pixelColor(105, 241), QColor(255, 0, 0)); // inside the arrow head
    // The other depth in the map lies below the section: nothing at its would-be place.
    QVERIFY(image.pixelColor(120, 300) != QColor(255, 0, 0));
}

void TestImagePlanarHelperWidget::mouseMoveReadOut()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::imageRealTimeInfoChanged);
    sendMove(&view, QPoint(90 + 120, 238 + 4 * 10 + 2)); // section 2: top y = 238 is row 1050
    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    QCOMPARE(args.at(0).value<QVector2D>(), QVector2D(1.0f, 4.16f));
    QCOMPARE(args.at(1).toFloat(), float(10.0 + 60 * 0.01));
    QCOMPARE(args.at(2).toFloat(), 120.0f);
    QCOMPARE(args.at(3).toInt(), 1060);
    QCOMPARE(args.at(4).value<ushort>(), F::pixelValue(60, 120));
    // In the ruler or the margin: nothing.
    sendMove(&view, QPoint(40, 200));
    sendMove(&view, QPoint(300, 10));
    // takeFirst() above removed the recorded emission, so 0 means that neither of these two moves
    // emitted anything.
    QCOMPARE(spy.count(), 0);

    // While marking a move repaints (checked by the paint being requested: the widget gets an update).
    view.setToolType(1);
    sendMove(&view, QPoint(200, 200));
    // The count goes from 0 to 1: the read-out signal is emitted with tool 1 active as well.
    QCOMPARE(spy.count(), 1);
}

void TestImagePlanarHelperWidget::wheel()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::wheelChanged);
    sendWheel(&view, QPoint(200, 200), -120);
    QCOMPARE(spy.count(), 1);
    view.setToolType(2);
    sendWheel(&view, QPoint(200, 200), -120);
    // The count stays at 1, so with tool 2 active the wheel is not passed on. Returning to tool 0
    // brings it back, and the last call shows that the other direction is reported too.
    QCOMPARE(spy.count(), 1);
    view.setToolType(0);
    sendWheel(&view, QPoint(200, 200), 120);
    QCOMPARE(spy.count(), 2);
}

void TestImagePlanarHelperWidget::resizeRecomposes()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    // Adds 416 lines, which doubles the image height from 416 to 832 and each section from 104 to
    // 208, with the margins unchanged.
    view.resize(551, 466 + 416);
    // Lets anything the resize has queued run before the geometry is read.
    QCoreApplication::processEvents();
    QCOMPARE(view.getViewRect(), QRect(0, 0, 551, 882));
    QCOMPARE(view.getDestRects().at(1).top(), 30 + 208);
    QCOMPARE(view.getComposeImage()->height(), 832);
}

// The entry texts name what a click will do, not the current state: with rock section mode 1 the
// entry offers to hide the view, with 0 to show it. The two rows flip every mode, so each changing
// entry is seen in both wordings.
void TestImagePlanarHelperWidget::imageMenuEntries_data()
{
    QTest::addColumn<int>("imageMode");
    QTest::addColumn<int>("cylinderMode");
    QTest::addColumn<int>("rockSection");
    QTest::addColumn<bool>("videoEnabled");
    QTest::addColumn<bool>("videoShown");
    QTest::addColumn<QStringList>("modeTexts");
    QTest::newRow("initial modes, no video")
        << 1 << 0 << 1 << false << false
        << QStringList{"切换为平铺模式", "切换柱状图为真实孔径", "隐藏产状水平切面图", "显示当前深度视频"};
    QTest::newRow("other modes, video open")
        << 0 << 1 << 0 << true << true
        << QStringList{"切换为自然模式", "切换柱状图为观察孔径", "显示产状平面切图", "关闭当前深度视频"};
}

void TestImagePlanarHelperWidget::imageMenuEntries()
{
    QFETCH(int, imageMode);
    QFETCH(int, cylinderMode);
    QFETCH(int, rockSection);
    QFETCH(bool, videoEnabled);
    QFETCH(bool, videoShown);
    QFETCH(QStringList, modeTexts);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    view.setImageMode(imageMode);
    view.setCylinderMode(cylinderMode);
    view.setRockSectionMode(rockSection);
    view.setVideoEnabled(videoEnabled);
    view.setVideoShown(videoShown);
    MenuProbe probe;
    probe.arm();
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
    QVERIFY(probe.opened);
    // Seven fixed entries come first, then the four that depend on the modes, so indexes 0 to 9
    // are unconditional and index 10 is the video entry.
    const QStringList expected =
        QStringList{"上一段", "下一段", "查看工程信息", "岩性描述设置", "孔径设置", "设置显示段长", "定位到指定深度"} +
        modeTexts;
    // Comparing the whole list first also fixes its length at 11; a failure returns here, so the
    // indexed reads below stay in range.
    QCOMPARE(probe.texts, expected);
    for (int i = 0; i < 10; ++i)
        QVERIFY(probe.enabled.at(i));
    // The video entry is greyed out and not removed when there is no video, which keeps the
    // positions of the entries stable.
    QCOMPARE(probe.enabled.at(10), videoEnabled);
}

void TestImagePlanarHelperWidget::imageMenuOpensOnlyWhenAllowed()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    struct Case {
        QPoint pt;
        Qt::KeyboardModifiers mods;
        int tool;
    };
    // With a modifier, in the ruler, while marking: no image menu.
    const QList<Case> cases{{QPoint(200, 200), Qt::ShiftModifier, 0},
                            {QPoint(200, 200), Qt::ControlModifier, 0},
                            {QPoint(40, 200), Qt::NoModifier, 0},
                            {QPoint(200, 200), Qt::NoModifier, 4}};
    for (const Case &c : cases) {
        view.setToolType(c.tool);
        MenuProbe probe;
        probe.arm();
        QTest::mouseClick(&view, Qt::RightButton, c.mods, c.pt);
        // No menu loop ran, so the timer may still be pending. It has to fire here, while the
        // probe of this pass exists, both to give `opened` a meaning and because the lambda points
        // into the probe.
        QCoreApplication::processEvents();
        QVERIFY(!probe.opened);
        view.setToolType(0);
    }
    // Without data: none either.
    ImagePlanarHelperWidget empty;
    // The widget counts as shown without appearing on the screen. It has the fixture's size and is
    // clicked where the menu opens elsewhere, so the absence of data is the only reason left for
    // no menu.
    empty.setAttribute(Qt::WA_DontShowOnScreen);
    empty.resize(F::kWidgetSize);
    empty.show();
    MenuProbe probe;
    probe.arm();
    QTest::mouseClick(&empty, Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
    QCoreApplication::processEvents();
    QVERIFY(!probe.opened);
}

// The entry number is the 0-based position among the non-separator entries, so a new entry in the
// menu means renumbering here. Signals are kept as SIGNAL() strings because a table column can
// hold those, and an invalid QVariant marks a signal without arguments.
void TestImagePlanarHelperWidget::imageMenuRequestsModes_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("previous") << 0 << QByteArray(SIGNAL(menuViewPageUpTriggered())) << QVariant();
    QTest::newRow("next") << 1 << QByteArray(SIGNAL(menuViewPageDnTriggered())) << QVariant();
    QTest::newRow("project") << 2 << QByteArray(SIGNAL(menuInfoProjectTriggered())) << QVariant();
    QTest::newRow("rock settings") << 3 << QByteArray(SIGNAL(menuInfoRockDescTriggered())) << QVariant();
    QTest::newRow("diameter") << 4 << QByteArray(SIGNAL(menuInfoDiameterTriggered())) << QVariant();
    QTest::newRow("section") << 5 << QByteArray(SIGNAL(menuViewSectionTriggered())) << QVariant();
    QTest::newRow("jump") << 6 << QByteArray(SIGNAL(menuViewJumpTriggered())) << QVariant();
    // The argument is the mode wanted next, not the current one: image mode 1 asks for 0, cylinder
    // mode 0 asks for 1, and the visible rock section asks for false.
    QTest::newRow("image mode") << 7 << QByteArray(SIGNAL(menuImageModeTriggered(int))) << QVariant(0);
    QTest::newRow("cylinder mode") << 8 << QByteArray(SIGNAL(menuCylinderModeTriggered(int))) << QVariant(1);
    QTest::newRow("rock section") << 9 << QByteArray(SIGNAL(menuRockSectionTriggered(bool))) << QVariant(false);
}

void TestImagePlanarHelperWidget::imageMenuRequestsModes()
{
    QFETCH(int, entry);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, argument);
    ImagePlanarHelperWidget view;
    F::setUp(view);
    QSignalSpy spy(&view, signal.constData());
    MenuProbe probe;
    probe.trigger = entry;
    probe.arm();
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(300, 300));
    // The click returns only after the probe has chosen an entry, so the emission can be counted
    // straight away.
    QCOMPARE(spy.count(), 1);
    if (argument.isValid())
        QCOMPARE(spy.first().first(), argument);
    // The view changes none of its modes itself.
    QCOMPARE(view.getImageMode(), 1);
    QCOMPARE(view.getCylinderMode(), 0);
    QCOMPARE(view.getRockSectionMode(), 1);
}

void TestImagePlanarHelperWidget::videoEntryEmitsDepth()
{
    ImagePlanarHelperWidget view;
    F::setUp(view);
    // Needed because a disabled entry would not react to the Return key, and the signal would not
    // be sent.
    view.setVideoEnabled(true);
    QSignalSpy spy(&view, &ImagePlanarHelperWidget::menuDispVideoTriggered);
    MenuProbe probe;
    probe.trigger = 10;
    probe.arm();
    const QPoint at(90 + 10, 134 + 4 * 15); // section 1: row 1025 + 15, 10.40 m
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 1);
    // The position is in global coordinates and is the point of the click, not that of the chosen
    // menu entry; the depth belongs to the same point.
    QCOMPARE(spy.first().at(0).toPoint(), view.mapToGlobal(at));
    QCOMPARE(spy.first().at(1).toFloat(), float(10.0 + 40 * 0.01));
    // Unlike the image, cylinder and rock section modes, which the view leaves for others to
    // change, the shown state of the video is switched by the view itself when the entry is
    // chosen.
    QVERIFY(view.isVideoShown());
}

// Supplies a main() with the QApplication that widgets, popups and grabs need. The .moc include
// after it is required because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestImagePlanarHelperWidget)
#include "tst_imageplanarhelperwidget.moc"
