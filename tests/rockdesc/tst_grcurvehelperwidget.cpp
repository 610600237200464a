// The gamma curve panel, painted offscreen and driven by mouse presses at computed rows: curve area,
// cursor and read-out, outlines and the mark column with legend pictures, marking by two clicks, the curve
// and mark menus, the deletion questions and the wheel.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "app/fontsubstitutions.h"
#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "rockdesc/grcurvehelperwidget.h"
#include "support/inkcount.h"
#include "support/modalhelper.h"
#include "support/testwait.h"

namespace
{

// 201 samples from index 1000, 10.00 m to 12.00 m, in a 2 m window; the panel is 800 x 600, so the
// curve area runs from x 60 to 549 and from row 35 to 564 (w 490, h 530).
const int kFirst = 1000;
const int kCount = 201;
const int kX1 = 60, kX2 = 549, kY1 = 35, kY2 = 564, kW = 490, kH = 530;

int rowOf(int index)
{
    return kY1 + int(std::lround(double(index - kFirst) * kH / kCount));
}

QList<QSharedPointer<GrDataInfo>> window(int count = kCount, double step = 0.01)
{
    QList<QSharedPointer<GrDataInfo>> list;
    for (int k = 0; k < count; ++k) {
        QSharedPointer<GrDataInfo> r(new GrDataInfo);
        r->data_idx = kFirst + k;
        r->depth = 10.0 + k * step;
        r->gr_data = 50.0;   // x = 60 + 50 * 490 / 100 = 305 on the 0..100 scale
        r->gr_data_2 = 81.0; // x = 456.9, between two grid lines
        r->temp_data = 17.0; // x = 60 + 7 * 490 / 10 = 403 on the 10..20 scale
        list << r;
    }
    return list;
}

QSharedPointer<GrRockDescInfo> grMark(int start, int stop, int legend = 0, const QString &desc = QStringLiteral("砂岩"))
{
    QSharedPointer<GrRockDescInfo> m(new GrRockDescInfo);
    m->mark_type = 1;
    m->start_idx = start;
    m->stop_idx = stop;
    m->desc_type = legend;
    m->rock_desc = desc;
    return m;
}

} // namespace

class TestGrCurveHelperWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shareDataClampsZoom_data();
    void shareDataClampsZoom();
    void emptyListKeepsTheWindow();
    void paintedCurveArea();
    void secondGammaOnlyWithTheAzimuthFlag_data();
    void secondGammaOnlyWithTheAzimuthFlag();
    void shortWindowUsesTheUpperPart();
    void cursorFollowsLeftClicks();
    void marksListedOnlyWhollyInside();
    void outlinesAndSelection();
    void legendPicturesForEveryLegend_data();
    void legendPicturesForEveryLegend();
    void columnWrapsAndStacks();
    void columnEntriesSayWhatTheMarkIs();
    void doubleClickAsksForEditing();
    void marking_data();
    void marking();
    void rightClickCancelsMarking();
    void anotherFileGivesThePendingPointUp();
    void singleSampleWindowTakesNoPresses();
    void curveMenu_data();
    void curveMenu();
    void videoEntryTakesTheDepthUnderTheMenu();
    void markMenuOnlyOnTheSelectedBox();
    void deletionQuestions_data();
    void deletionQuestions();
    void wheelForwardedOnlyWhenNotMarking();
    void depthLabelsAreWhole_data();
    void depthLabelsAreWhole();
    void scaleNumbersApart_data();
    void scaleNumbersApart();

private:
    QImage paint() { return m_panel->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(m_panel, button, mods, at);
        QTest::mouseRelease(m_panel, button, mods, at);
    }
    // Runs fn once a popup menu is open (press() stays in the menu's own loop until it closes), then closes it.
    // The answer is dropped when the returned timer goes: a menu that never opened leaves nothing behind to
    // answer the menu of a later test.
    [[nodiscard]] std::unique_ptr<QTimer> withPopup(const std::function<void(QMenu *)> &fn)
    {
        auto timer = std::make_unique<QTimer>();
        QTimer *poll = timer.get();
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, fn]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll->stop();
            fn(menu);
            if (menu->isVisible())
                menu->close();
        });
        poll->start();
        return timer;
    }

    QSharedPointer<FileHeader> m_header;
    GrCurveHelperWidget *m_panel = nullptr;
};

void TestGrCurveHelperWidget::initTestCase()
{
    // The program's own font, so that labels measure as they do for the user.
    FontSubstitutions::install();
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    qRegisterMetaType<GrRockDescInfo>("GrRockDescInfo");
    MiscUtils::initRockTypeList();
}

void TestGrCurveHelperWidget::init()
{
    m_header.reset(new FileHeader);
    std::memset(m_header.data(), 0, sizeof(FileHeader));
    m_header->headerExt.fGrWindowLen = 2.0f;
    m_header->headerExt.nGrScaleStep = 1;
    m_header->headerExt.nTempScaleStep = 1;
    MiscUtils::setAzimuthGrData(false);
    m_panel = new GrCurveHelperWidget;
    m_panel->resize(800, 600);
    m_panel->setShareData(m_header);
    m_panel->setGrValueRange(20, 60);
    m_panel->setTempValueRange(12, 18);
    m_panel->setGrData(window());
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
}

void TestGrCurveHelperWidget::cleanup()
{
    delete m_panel;
    m_panel = nullptr;
}

void TestGrCurveHelperWidget::shareDataClampsZoom_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("kept");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-3") << -3 << 1;
    QTest::newRow("15") << 15 << 10;
    QTest::newRow("4") << 4 << 4;
}

void TestGrCurveHelperWidget::shareDataClampsZoom()
{
    QFETCH(int, stored);
    QFETCH(int, kept);
    m_header->headerExt.nGrScaleStep = stored;
    m_header->headerExt.nTempScaleStep = stored;
    m_panel->setShareData(m_header);
    QCOMPARE(int(m_header->headerExt.nGrScaleStep), kept);
    QCOMPARE(int(m_header->headerExt.nTempScaleStep), kept);
}

void TestGrCurveHelperWidget::emptyListKeepsTheWindow()
{
    m_panel->setGrData({});
    QCOMPARE(m_panel->curveArea(), QRect(QPoint(kX1, kY1), QPoint(kX2, kY2)));
    QCOMPARE(m_panel->grScaleMin(), 0.0);
    QCOMPARE(m_panel->grScaleMax(), 100.0);
    QCOMPARE(m_panel->tempScaleMin(), 10.0);
    QCOMPARE(m_panel->tempScaleMax(), 20.0);
    // With no records at all nothing is painted, not even the background.
    m_panel->clearGrData();
    const QImage empty = paint();
    QVERIFY(empty.pixelColor(300, 300) != QColor(Qt::white));
}

void TestGrCurveHelperWidget::paintedCurveArea()
{
    const QImage img = paint();
    QCOMPARE(m_panel->drawRect(), QRect(QPoint(kX1, kY1), QPoint(kX2, kY2)));
    QCOMPARE(img.pixelColor(200, 301), QColor(Qt::white));
    QCOMPARE(img.pixelColor(305, 301), QColor(Qt::blue));    // gamma 50 on 0..100
    QCOMPARE(img.pixelColor(403, 301).rgb() & 0xffffff, 0u); // temperature 17 on 10..20, black
    QCOMPARE(img.pixelColor(457, 301), QColor(Qt::white));   // no second gamma curve
    // The gray horizontal axis at the top of the area, across the whole width.
    QCOMPARE(img.pixelColor(700, kY1), QColor(Qt::gray));
    // A major gamma tick at 20: x = 60 + 20 * 490 / 100 = 158, 8 pixels above the area.
    QCOMPARE(img.pixelColor(158, kY1 - 7), QColor(Qt::blue));
    // A minor tick at 22 (x 167.8) is only 4 pixels long.
    QCOMPARE(img.pixelColor(168, kY1 - 6), QColor(Qt::white));
}

void TestGrCurveHelperWidget::secondGammaOnlyWithTheAzimuthFlag_data()
{
    QTest::addColumn<bool>("azimuth");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
}

void TestGrCurveHelperWidget::secondGammaOnlyWithTheAzimuthFlag()
{
    QFETCH(bool, azimuth);
    MiscUtils::setAzimuthGrData(azimuth);
    const QImage img = paint();
    QCOMPARE(img.pixelColor(457, 301) == QColor(Qt::magenta), azimuth);
}

void TestGrCurveHelperWidget::shortWindowUsesTheUpperPart()
{
    // 0.5 m of samples in a 2 m window: nearest(530 * 0.5 / 2) = 133 rows, 35 to 167.
    m_panel->setGrData(window(51));
    const QImage img = paint();
    QCOMPARE(m_panel->drawRect().height(), 133);
    QCOMPARE(img.pixelColor(305, 100), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(305, 300), QColor(Qt::white));
    // The temperature axis sits under the shortened area.
    QCOMPARE(img.pixelColor(700, kY1 + 133).rgb() & 0xffffff, 0u);
    // A window length of 0 counts as the window's own span: the full height.
    m_header->headerExt.fGrWindowLen = 0.0f;
    paint();
    QCOMPARE(m_panel->drawRect().height(), kH);
}

void TestGrCurveHelperWidget::cursorFollowsLeftClicks()
{
    QSignalSpy spy(m_panel, SIGNAL(grImgStartDepthChanged(float)));
    // Row 301: index 1000 + nearest(266 * 201 / 530) = 1101, depth 11.01 m.
    press(Qt::LeftButton, QPoint(200, 301));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), 11.01f);
    QCOMPARE(m_panel->currentIndex(), 1101);
    press(Qt::LeftButton, QPoint(250, 301)); // the same sample: no second signal
    QCOMPARE(spy.count(), 1);
    press(Qt::LeftButton, QPoint(200, 400), Qt::ShiftModifier); // a modifier moves nothing
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_panel->currentIndex(), 1101);
    press(Qt::LeftButton, QPoint(200, 20)); // above the area
    QCOMPARE(spy.count(), 1);

    const QImage img = paint();
    const int sy = rowOf(1101);
    QCOMPARE(img.pixelColor(120, sy), QColor(Qt::gray));  // horizontal cursor line
    QCOMPARE(img.pixelColor(200, 450), QColor(Qt::gray)); // vertical line at the first click's x
    // The depth read-out, white on black, ends 5 pixels inside the right edge of the area.
    int black = 0;
    for (int x = kX2 - 40; x <= kX2 - 5; ++x)
        black += (img.pixelColor(x, sy).rgb() & 0xffffff) == 0;
    QVERIFY(black > 0);
    QCOMPARE(img.pixelColor(kX2 - 3, sy), QColor(Qt::gray));
}

void TestGrCurveHelperWidget::marksListedOnlyWhollyInside()
{
    m_panel->setGrRockDescList({grMark(990, 1050), grMark(1000, 1200), grMark(1150, 1201), grMark(1100, 1120)});
    paint();
    QCOMPARE(m_panel->legendIndexes(), (QVector<int>{1, 3}));
    QCOMPARE(m_panel->legendRects().size(), 2);
    QCOMPARE(m_panel->markRects().size(), 2);
}

void TestGrCurveHelperWidget::outlinesAndSelection()
{
    m_panel->setGrRockDescList({grMark(1050, 1100), grMark(1150, 1180)});
    QCOMPARE(m_panel->selectedIndex(), 0);
    QImage img = paint();
    // Selected mark in red, the other in black; both span the width less 10 pixels on each side.
    QCOMPARE(img.pixelColor(200, rowOf(1050)), QColor(Qt::red));
    QCOMPARE(img.pixelColor(kX1 + 10, rowOf(1075)), QColor(Qt::red));
    QCOMPARE(img.pixelColor(200, rowOf(1150)).rgb() & 0xffffff, 0u);
    QCOMPARE(img.pixelColor(kX1 + 5, rowOf(1075)), QColor(Qt::white));

    // A left press on the second mark's area selects it.
    press(Qt::LeftButton, QPoint(200, rowOf(1165)));
    QCOMPARE(m_panel->selectedIndex(), 1);
    img = paint();
    QCOMPARE(img.pixelColor(250, rowOf(1150)), QColor(Qt::red)); // x 250: clear of the cursor line at 200
    QCOMPARE(img.pixelColor(250, rowOf(1050)).rgb() & 0xffffff, 0u);
    // A new mark list selects the first again.
    m_panel->setGrRockDescList({grMark(1050, 1100), grMark(1150, 1180)});
    QCOMPARE(m_panel->selectedIndex(), 0);
}

void TestGrCurveHelperWidget::legendPicturesForEveryLegend_data()
{
    QTest::addColumn<int>("legend");
    QTest::addColumn<bool>("picture");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("47") << 47 << true;
    QTest::newRow("48") << 48 << true;
    QTest::newRow("49") << 49 << true;
    QTest::newRow("50 is past the list") << 50 << false;
}

void TestGrCurveHelperWidget::legendPicturesForEveryLegend()
{
    QFETCH(int, legend);
    QFETCH(bool, picture);
    m_panel->setGrRockDescList({grMark(1050, 1100, legend)});
    const QImage img = paint();
    QCOMPARE(m_panel->legendRects().size(), 1);
    const QRect box = m_panel->legendRects().first();
    // The picture fills 48 pixels from 2 inside the box's left edge; count pixels that are not white.
    int marked = 0;
    for (int y = box.top() + 4; y < box.bottom() - 2; ++y)
        for (int x = box.left() + 4; x < box.left() + 48; ++x)
            marked += img.pixelColor(x, y) != QColor(Qt::white);
    QCOMPARE(marked > 0, picture);
}

void TestGrCurveHelperWidget::columnWrapsAndStacks()
{
    const QString longText =
        QString::fromUtf8("灰白色中粒砂岩，含少量泥质条带，裂隙面平直，局部充填方解石脉，岩芯较完整");
    m_panel->setGrRockDescList(
        {grMark(1010, 1012, 1, QStringLiteral("短")), grMark(1013, 1015, 2, longText), grMark(1190, 1199)});
    paint();
    const QVector<QRect> boxes = m_panel->legendRects();
    QCOMPARE(boxes.size(), 3);
    // In mark order and never overlapping.
    QVERIFY(boxes[1].top() > boxes[0].bottom());
    QVERIFY(boxes[2].top() > boxes[1].bottom());
    // The wrapped description makes a taller box.
    QVERIFY(boxes[1].height() > boxes[0].height());
    // The last box is pushed up to end at the bottom of the curve area (box bottom = top + H - 11).
    QCOMPARE(boxes[2].bottom() + 11, kY2);
    QCOMPARE(boxes[0].left(), kX2 + 31);
}

// The box beside a mark tells what its number stands for: the legend's name and the description; the hint to
// double-click stands only in a box that has nothing else to show.
void TestGrCurveHelperWidget::columnEntriesSayWhatTheMarkIs()
{
    const QStringList names = MiscUtils::getRockNameList();
    m_panel->setGrRockDescList({grMark(1010, 1020, 3, QStringLiteral("泥质砂岩")), grMark(1030, 1040, 0, " "),
                                grMark(1050, 1060, 0, QStringLiteral(" 灰岩")), grMark(1070, 1080, 5, " ")});
    const QImage image = paint();
    if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
        image.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR")).filePath(QStringLiteral("gamma_mark_boxes.png")));
    const QVector<QString> texts = m_panel->legendTexts();
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts.at(0), QStringLiteral("① ") + names.at(2) + QStringLiteral("\n泥质砂岩"));
    QCOMPARE(texts.at(1), QStringLiteral("② 双击编辑"));
    QCOMPARE(texts.at(2), QStringLiteral("③\n灰岩"));
    QCOMPARE(texts.at(3), QStringLiteral("④ ") + names.at(4));
    for (const QString &t : texts.mid(0, 1) + texts.mid(2))
        QVERIFY2(!t.contains(QStringLiteral("双击编辑")), qPrintable(t));
}

void TestGrCurveHelperWidget::doubleClickAsksForEditing()
{
    m_panel->setGrRockDescList({grMark(1050, 1100), grMark(1150, 1180)});
    paint();
    QSignalSpy spy(m_panel, SIGNAL(grRockDescSelectedChanged(int)));
    QTest::mouseDClick(m_panel, Qt::LeftButton, {}, m_panel->legendRects().at(1).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
}

void TestGrCurveHelperWidget::marking_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<bool>("made");
    QTest::addColumn<int>("startIdx");
    QTest::addColumn<int>("stopIdx");
    QTest::addColumn<QString>("corners");
    // Rows 101 and 301: indexes 1000 + nearest(66 * 201 / 530) = 1025 and 1101;
    // x 109 and 500: (49 * 1000) / 490 = 100 and (440 * 1000) / 490 = 897 thousandths.
    QTest::newRow("upper left to lower right") << QPoint(109, 101) << QPoint(500, 301) << true << 1025 << 1101
                                               << "(100, 1025); (100, 1101); (897, 1101); (897, 1025)";
    QTest::newRow("reversed") << QPoint(500, 301) << QPoint(109, 101) << false << 0 << 0 << "";
    QTest::newRow("second click left of the first") << QPoint(500, 101) << QPoint(109, 301) << false << 0 << 0 << "";
    QTest::newRow("level") << QPoint(109, 301) << QPoint(500, 301) << false << 0 << 0 << "";
    // Clicks outside the area are clamped: x to 60..549 and y to 35..564.
    QTest::newRow("clamped into the area") << QPoint(10, 5) << QPoint(790, 590) << true << 1000 << 1200
                                           << "(0, 1000); (0, 1200); (997, 1200); (997, 1000)";
    // Stored mark 1110..1150: a bottom inside it moves to its start.
    QTest::newRow("trimmed by a stored mark") << QPoint(109, 101) << QPoint(500, rowOf(1120)) << true << 1025 << 1110
                                              << "(100, 1025); (100, 1110); (897, 1110); (897, 1025)";
    QTest::newRow("swallowed by a stored mark")
        << QPoint(109, rowOf(1120)) << QPoint(500, rowOf(1140)) << false << 0 << 0 << "";
}

void TestGrCurveHelperWidget::marking()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(bool, made);
    QFETCH(int, startIdx);
    QFETCH(int, stopIdx);
    QFETCH(QString, corners);
    m_panel->setGrRockDescList({grMark(1110, 1150)});
    QSignalSpy finished(m_panel, SIGNAL(grMapPolygonFinished(GrRockDescInfo)));
    QSignalSpy depth(m_panel, SIGNAL(grImgStartDepthChanged(float)));
    m_panel->setGrMarkEnabled(1);
    QVERIFY(m_panel->isMarking());
    press(Qt::LeftButton, first);
    QVERIFY(m_panel->isMarking());
    press(Qt::LeftButton, second);
    QVERIFY(!m_panel->isMarking());
    QCOMPARE(depth.count(), 0);
    QCOMPARE(finished.count(), made ? 1 : 0);
    if (!made)
        return;
    const GrRockDescInfo info = finished.at(0).at(0).value<GrRockDescInfo>();
    QCOMPARE(info.id, 0);
    QCOMPARE(info.desc_type, 0);
    QCOMPARE(info.mark_type, 1);
    QCOMPARE(info.start_idx, startIdx);
    QCOMPARE(info.stop_idx, stopIdx);
    QCOMPARE(info.start_depth, 10.0 + (startIdx - kFirst) * 0.01);
    QCOMPARE(info.stop_depth, 10.0 + (stopIdx - kFirst) * 0.01);
    QCOMPARE(info.coord_pos, corners);
    QCOMPARE(info.rock_desc, QStringLiteral(" "));
    QCOMPARE(MiscUtils::parseCoordPos(info.coord_pos).size(), 4);
    // A third click makes nothing: the marking is disarmed until armed again.
    press(Qt::LeftButton, first);
    press(Qt::LeftButton, second);
    QCOMPARE(finished.count(), 1);
}

void TestGrCurveHelperWidget::rightClickCancelsMarking()
{
    QSignalSpy finished(m_panel, SIGNAL(grMapPolygonFinished(GrRockDescInfo)));
    QSignalSpy cancelled(m_panel, SIGNAL(grMapPolygonCancel()));
    m_panel->setGrMarkEnabled(1);
    press(Qt::LeftButton, QPoint(109, 101));
    press(Qt::RightButton, QPoint(300, 300));
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!m_panel->isMarking());
    press(Qt::LeftButton, QPoint(500, 301));
    QCOMPARE(finished.count(), 0);
    // Disarming by call drops the first click without a signal.
    m_panel->setGrMarkEnabled(1);
    press(Qt::LeftButton, QPoint(109, 101));
    m_panel->setGrMarkEnabled(0);
    m_panel->setGrMarkEnabled(1);
    press(Qt::LeftButton, QPoint(500, 301));
    QVERIFY(m_panel->isMarking()); // one click so far
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(finished.count(), 0);
}

// A point begun on one hole is given up when another hole's record arrives: no rubber band follows the mouse on the
// new curves, the wheel scrolls again, and the next mark starts from clicks of its own.
void TestGrCurveHelperWidget::anotherFileGivesThePendingPointUp()
{
    QSignalSpy finished(m_panel, SIGNAL(grMapPolygonFinished(GrRockDescInfo)));
    QSignalSpy cancelled(m_panel, SIGNAL(grMapPolygonCancel()));
    int wheels = 0;
    connect(m_panel, &GrCurveHelperWidget::wheelChanged, this, [&](QWheelEvent *) { ++wheels; });
    m_panel->setGrMarkEnabled(1);
    press(Qt::LeftButton, QPoint(109, 101));
    QVERIFY(m_panel->isMarking());

    QSharedPointer<FileHeader> other(new FileHeader(*m_header));
    m_panel->setShareData(other);
    m_panel->setGrData(window());
    QVERIFY(!m_panel->isMarking());
    QCOMPARE(cancelled.count(), 1);
    // Where the band would run from the old point to the mouse, the curve area is as a panel without a mark shows.
    QTest::mouseMove(m_panel, QPoint(400, 400));
    const QImage shown = paint();
    GrCurveHelperWidget plain;
    plain.resize(m_panel->size());
    plain.setShareData(other);
    plain.setGrValueRange(20, 60);
    plain.setTempValueRange(12, 18);
    plain.setGrData(window());
    const QImage expected = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint &at : {QPoint(109, 101), QPoint(250, 101), QPoint(109, 250), QPoint(400, 250)})
        QCOMPARE(shown.pixelColor(at), expected.pixelColor(at));
    const QPointF at(300, 300);
    QWheelEvent wheel(at, m_panel->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_panel, &wheel);
    QCOMPARE(wheels, 1);

    // Armed again, two clicks of the new hole make the mark; the old point plays no part.
    m_panel->setGrMarkEnabled(1);
    press(Qt::LeftButton, QPoint(200, 300));
    QVERIFY(m_panel->isMarking());
    press(Qt::LeftButton, QPoint(500, 400));
    QCOMPARE(finished.count(), 1);
    const GrRockDescInfo info = finished.at(0).at(0).value<GrRockDescInfo>();
    QCOMPARE(info.start_idx, kFirst + int(std::lround(double(300 - kY1) * kCount / kH)));
}

void TestGrCurveHelperWidget::singleSampleWindowTakesNoPresses()
{
    m_panel->setGrData(window(1));
    QSignalSpy depth(m_panel, SIGNAL(grImgStartDepthChanged(float)));
    QSignalSpy finished(m_panel, SIGNAL(grMapPolygonFinished(GrRockDescInfo)));
    const QImage img = paint();
    QCOMPARE(m_panel->drawRect().height(), 0);
    QCOMPARE(img.pixelColor(300, 300), QColor(Qt::white)); // the background is drawn
    press(Qt::LeftButton, QPoint(200, 40));
    QCOMPARE(depth.count(), 0);
    m_panel->setGrMarkEnabled(1);
    QSignalSpy cancelled(m_panel, SIGNAL(grMapPolygonCancel()));
    press(Qt::LeftButton, QPoint(109, 35));
    press(Qt::LeftButton, QPoint(500, 36));
    QCOMPARE(finished.count(), 0);
    // Taken presses would have ended the marking (two corners) and put the arrow back; a right press
    // would have cancelled it.
    QCOMPARE(m_panel->cursor().shape(), Qt::CrossCursor);
    press(Qt::RightButton, QPoint(300, 35));
    QCOMPARE(cancelled.count(), 0);
    QCOMPARE(m_panel->cursor().shape(), Qt::CrossCursor);
}

void TestGrCurveHelperWidget::curveMenu_data()
{
    QTest::addColumn<int>("grZoom");
    QTest::addColumn<int>("tempZoom");
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("grAfter");
    QTest::addColumn<int>("tempAfter");
    QTest::newRow("gamma out from 1") << 1 << 1 << false << "伽马曲线缩小"
                                      << QStringList{"伽马曲线放大", "温度曲线放大", "显示当前深度视频"}
                                      << "2grWaveScaleChanged()" << 2 << 1;
    QTest::newRow("gamma in from 10") << 10 << 5 << true << "伽马曲线放大" << QStringList{"伽马曲线缩小"}
                                      << "2grWaveScaleChanged()" << 9 << 5;
    QTest::newRow("temperature out") << 3 << 9 << false << "温度曲线缩小" << QStringList{"显示当前深度视频"}
                                     << "2grWaveScaleChanged()" << 3 << 10;
    QTest::newRow("page up") << 1 << 1 << true << "上一段" << QStringList{"伽马曲线放大", "温度曲线放大"}
                             << "2grMenuViewPageUpTriggered()" << 1 << 1;
    QTest::newRow("page down") << 1 << 1 << true << "下一段" << QStringList{"伽马曲线放大", "温度曲线放大"}
                               << "2grMenuViewPageDnTriggered()" << 1 << 1;
    QTest::newRow("section") << 2 << 2 << true << "设置显示段长" << QStringList{} << "2grMenuViewSectionTriggered()"
                             << 2 << 2;
    QTest::newRow("export") << 2 << 2 << true << "导出数据至txt" << QStringList{} << "2grExportToTxt()" << 2 << 2;
}

void TestGrCurveHelperWidget::curveMenu()
{
    QFETCH(int, grZoom);
    QFETCH(int, tempZoom);
    QFETCH(bool, video);
    QFETCH(QString, pick);
    QFETCH(QStringList, disabled);
    QFETCH(QString, signal);
    QFETCH(int, grAfter);
    QFETCH(int, tempAfter);
    m_header->headerExt.nGrScaleStep = grZoom;
    m_header->headerExt.nTempScaleStep = tempZoom;
    m_panel->setVideoEnabled(video);
    QSignalSpy spy(m_panel, signal.toLatin1().constData());
    QStringList shown;
    QStringList off;
    const auto menuAnswer = withPopup([&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (!a->isVisible())
                continue;
            shown << a->text();
            if (!a->isEnabled())
                off << a->text();
        }
        for (QAction *a : menu->actions()) {
            if (a->text() == pick)
                a->trigger();
        }
    });
    press(Qt::RightButton, QPoint(300, 300));
    QCOMPARE(shown, (QStringList{"伽马曲线放大", "伽马曲线缩小", "温度曲线放大", "温度曲线缩小", "上一段", "下一段",
                                 "设置显示段长", "显示当前深度视频", "导出数据至txt"}));
    QCOMPARE(off, disabled);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(m_header->headerExt.nGrScaleStep), grAfter);
    QCOMPARE(int(m_header->headerExt.nTempScaleStep), tempAfter);
}

void TestGrCurveHelperWidget::videoEntryTakesTheDepthUnderTheMenu()
{
    // The clip asked for is the one of the sample under the right click, not of the cursor's; the cursor stays.
    m_panel->setVideoEnabled(true);
    press(Qt::LeftButton, QPoint(300, rowOf(1020)));
    QCOMPARE(m_panel->currentIndex(), 1020);
    QSignalSpy spy(m_panel, &GrCurveHelperWidget::grMenuDispVideoTriggered);
    const auto menuAnswer = withPopup([&](QMenu *menu) {
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("显示当前深度视频"))
                a->trigger();
    });
    press(Qt::RightButton, QPoint(300, rowOf(1150)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(1).toFloat(), 11.5f);
    QCOMPARE(spy.first().at(0).toPoint(), m_panel->mapToGlobal(QPoint(300, rowOf(1150))));
    QCOMPARE(m_panel->currentIndex(), 1020);
}

void TestGrCurveHelperWidget::markMenuOnlyOnTheSelectedBox()
{
    m_panel->setGrRockDescList({grMark(1050, 1100), grMark(1150, 1180)});
    paint();
    const QVector<QRect> boxes = m_panel->legendRects();
    // The unselected mark's box opens nothing.
    bool opened = false;
    {
        const auto menuAnswer = withPopup([&](QMenu *) { opened = true; });
        press(Qt::RightButton, boxes.at(1).center());
    }
    QVERIFY(!opened);
    QVERIFY(!QApplication::activePopupWidget());

    // A left press selects it; then its box opens the mark menu, whose first entry asks for editing.
    press(Qt::LeftButton, boxes.at(1).center());
    QCOMPARE(m_panel->selectedIndex(), 1);
    paint();
    QSignalSpy edit(m_panel, SIGNAL(grRockDescSelectedChanged(int)));
    QStringList entries;
    const auto menuAnswer = withPopup([&](QMenu *menu) {
        for (QAction *a : menu->actions())
            entries << a->text();
        menu->actions().first()->trigger();
    });
    press(Qt::RightButton, m_panel->legendRects().at(1).center());
    QCOMPARE(entries, (QStringList{"启动编辑", "删除此条记录", "删除所有记录"}));
    QCOMPARE(edit.count(), 1);
    QCOMPARE(edit.at(0).at(0).toInt(), 1);
}

void TestGrCurveHelperWidget::deletionQuestions_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("this one, yes") << 1 << "是"
                                   << "您将删除当前的岩性描述记录" << QList<int>{1};
    QTest::newRow("this one, no") << 1 << "否"
                                  << "您将删除当前的岩性描述记录" << QList<int>{};
    QTest::newRow("all, yes") << 2 << "是"
                              << "您将删除所有的岩性描述记录" << QList<int>{-1};
    QTest::newRow("all, closed") << 2 << ""
                                 << "您将删除所有的岩性描述记录" << QList<int>{};
}

void TestGrCurveHelperWidget::deletionQuestions()
{
    QFETCH(int, entry);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QList<int>, sent);
    m_panel->setGrRockDescList({grMark(1050, 1100), grMark(1150, 1180)});
    paint();
    press(Qt::LeftButton, m_panel->legendRects().at(1).center());
    paint();
    QSignalSpy spy(m_panel, SIGNAL(grDelRockDescFromIdx(int)));
    ModalHelper modal;
    modal.expect(question, answer);
    const auto menuAnswer = withPopup([&](QMenu *menu) {
        // Trigger after the popup closes, so that the question's own loop is the modal one.
        QAction *action = menu->actions().at(entry);
        menu->close();
        action->trigger();
    });
    press(Qt::RightButton, m_panel->legendRects().at(1).center());
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().first().title, QStringLiteral("提示"));
    QList<int> got;
    for (const QList<QVariant> &args : qAsConst(spy))
        got << args.at(0).toInt();
    QCOMPARE(got, sent);
}

void TestGrCurveHelperWidget::wheelForwardedOnlyWhenNotMarking()
{
    int seen = 0;
    int lastDelta = 0;
    // The event lives on the sender's stack: read it in a direct connection only.
    connect(
        m_panel, &GrCurveHelperWidget::wheelChanged, this,
        [&](QWheelEvent *e) {
            ++seen;
            lastDelta = e->angleDelta().y();
        },
        Qt::DirectConnection);
    const QPointF at(300, 300);
    QWheelEvent down(at, m_panel->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_panel, &down);
    QCOMPARE(seen, 1);
    QCOMPARE(lastDelta, -120);
    m_panel->setGrMarkEnabled(1);
    QWheelEvent again(at, m_panel->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_panel, &again);
    QCOMPARE(seen, 1);
}

// The start and end depth labels left of the curve area are drawn whole, also for deep windows whose labels are
// wider than the usual margin ("103.100m" once lost its first digit).
void TestGrCurveHelperWidget::depthLabelsAreWhole_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("usualMargin");
    QTest::newRow("10 m") << 10.0 << true;
    QTest::newRow("103.1 m") << 103.1 << false;
    QTest::newRow("1103.1 m") << 1103.1 << false;
}

void TestGrCurveHelperWidget::depthLabelsAreWhole()
{
    QFETCH(double, start);
    QFETCH(bool, usualMargin);
    QList<QSharedPointer<GrDataInfo>> list = window();
    for (int k = 0; k < list.size(); ++k)
        list[k]->depth = start + k * 0.01;
    m_panel->setGrData(list);
    const QImage img = paint();
    if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
        img.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                     .filePath(QStringLiteral("gamma_curve_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
    const QRect area = m_panel->drawRect();
    QFont font = m_panel->font();
    font.setPixelSize(MiscUtils::getScaledSize(13, false));
    font.setWeight(50);
    const QFontMetrics fm(font);
    // The ink of a label between two rows, left of the area's ticks: it starts inside the panel and is as wide
    // as the text.
    auto inkColumns = [&](int top, int bottom) {
        int first = -1, last = -1;
        for (int x = 0; x < area.left() - 8; ++x)
            for (int y = qMax(0, top); y <= qMin(img.height() - 1, bottom); ++y)
                if (qGray(img.pixel(x, y)) < 220) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return qMakePair(first, last);
    };
    const QString startText = QString::asprintf("%.3fm", start);
    const QPair<int, int> head = inkColumns(area.top() - fm.height(), area.top() - 1);
    QVERIFY2(head.first > 0, qPrintable(QStringLiteral("start label touches the panel's edge: %1").arg(head.first)));
    QVERIFY2(head.second - head.first + 1 >= fm.horizontalAdvance(startText) - 4,
             qPrintable(QStringLiteral("start label %1 px of ink, the text is %2 px")
                            .arg(head.second - head.first + 1)
                            .arg(fm.horizontalAdvance(startText))));
    const QString endText = QString::asprintf("%.3f", list.last()->depth);
    const QPair<int, int> tail = inkColumns(area.bottom() + 3, area.bottom() + fm.height() + 2); // below the axis
    QVERIFY(tail.first > 0);
    QVERIFY(tail.second - tail.first + 1 >= fm.horizontalAdvance(endText) - 4);
    // Shallow windows keep the usual margin.
    QCOMPARE(area.left() == kX1, usualMargin);
}

// The numbers of the three scales as drawn, at the panel's size on a 1366 x 768 screen and at 800 x 600, with ranges
// whose ends fall beside a major number (gamma to 410 beside 400, temperature to 110 beside 100, a window ending a
// centimetre below a major depth): along each scale every run of ink is one number, never two run together, and
// two numbers keep three blank pixels between them.
void TestGrCurveHelperWidget::scaleNumbersApart_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("grMax");
    QTest::addColumn<double>("tempMax");
    QTest::addColumn<double>("depthEnd");
    QTest::newRow("1366 x 768 gamma page, gamma to 410") << QSize(632, 450) << 405.0 << 18.0 << 12.0;
    QTest::newRow("1366 x 768 gamma page, temperature to 110") << QSize(632, 450) << 60.0 << 102.0 << 12.0;
    QTest::newRow("1366 x 768 gamma page, window to 11.81 m") << QSize(632, 450) << 60.0 << 18.0 << 11.81;
    QTest::newRow("800 x 600, all three") << QSize(800, 600) << 405.0 << 102.0 << 11.81;
    QTest::newRow("narrow, gamma to 1130") << QSize(420, 450) << 1125.0 << 102.0 << 12.0;
}

void TestGrCurveHelperWidget::scaleNumbersApart()
{
    QFETCH(QSize, size);
    QFETCH(double, grMax);
    QFETCH(double, tempMax);
    QFETCH(double, depthEnd);
    m_panel->resize(size);
    m_panel->setGrValueRange(20, grMax);
    m_panel->setTempValueRange(5, tempMax);
    QList<QSharedPointer<GrDataInfo>> list = window();
    const int count = int(std::lround((depthEnd - 10.0) / 0.01)) + 1;
    list = list.mid(0, count);
    m_panel->setGrData(list);
    const QImage img = paint();
    if (!qEnvironmentVariableIsEmpty("ORBIS_RENDER_DIR"))
        img.save(QDir(qEnvironmentVariable("ORBIS_RENDER_DIR"))
                     .filePath(QStringLiteral("gamma_scales_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
    const QRect area = m_panel->drawRect();
    QFont font = m_panel->font();
    font.setPixelSize(MiscUtils::getScaledSize(13, false));
    const QFontMetrics fm(font);
    // The widest number of a scale: that of its larger end (or of a minus sign), with a pixel either side.
    const auto widest = [&](double min, double max) {
        return qMax(fm.horizontalAdvance(QString::number(qRound(min))),
                    fm.horizontalAdvance(QString::number(qRound(max)))) +
               2;
    };
    const int tallest = fm.height() + 2;
    const auto ink = [&](int x, int y) { return qGray(img.pixel(x, y)) < 200; };
    // From the first end's number to the last's, short of the depth numbers left of the area and the titles right of
    // it.
    const int left = area.left() - 8;
    const int right = area.right() + 30;
    const struct {
        const char *scale;
        QRect band;
        bool alongX;
        int most;
    } scales[] = {
        {"gamma", QRect(QPoint(left, 0), QPoint(right, area.top() - 10)), true,
         widest(m_panel->grScaleMin(), m_panel->grScaleMax())},
        {"temperature", QRect(QPoint(left, area.bottom() + 9), QPoint(right, size.height() - 1)), true,
         widest(m_panel->tempScaleMin(), m_panel->tempScaleMax())},
        {"depth", QRect(QPoint(0, 0), QPoint(area.left() - 10, size.height() - 1)), false, tallest},
    };
    for (const auto &scale : scales) {
        const QVector<TestInk::Run> found = TestInk::runs(img, scale.band, scale.alongX, ink);
        QVERIFY2(found.size() >= 2, scale.scale);
        for (const TestInk::Run &run : found)
            QVERIFY2(run.length() <= scale.most, qPrintable(QStringLiteral("%1 scale: ink from %2 to %3 (run together)")
                                                                .arg(QLatin1String(scale.scale))
                                                                .arg(run.from)
                                                                .arg(run.to)));
    }
}

QTEST_MAIN(TestGrCurveHelperWidget)
#include "tst_grcurvehelperwidget.moc"
