#include <QtTest>

#include <QApplication>
#include <QScrollBar>
#include <QSplitter>
#include <QWheelEvent>

#include "datafiles/fileheader.h"
#include "datafiles/miscutils.h"
#include "imageview/cylinderassistantwidget.h"
#include "imageview/imageplanarhelperwidget.h"
#include "imageview/showimageplanarwidget.h"
#include "datafiles/displaysections.h"
#include "support/logcapture.h"
#include "support/planarviewfixture.h"

using F = PlanarViewFixture;

namespace
{

// A file of `fileMetres` at 1 mm per pulse, starting at `startMetres`, with the given display section and step.
QSharedPointer<FileHeader> fileHeader(double fileMetres, float section, float step, int startCm = 0,
                                      int pulseStepThousandths = 1000)
{
    auto header = F::makeHeader(section);
    header->lynxHeader.section_step = step;
    header->lynxHeader.pulse_step = qint16(pulseStepThousandths);
    header->lynxHeader.pulse_step_add = 0;
    header->lynxHeader.total_pulses = qint32(std::lround(fileMetres * 1000.0));
    MiscUtils::setQsiFileBeginDepth(header.data(), startCm);
    return header;
}

QScrollBar *bar(ShowImagePlanarWidget &page)
{
    return page.findChild<QScrollBar *>("verticalScrollBar");
}

void sendWheel(QWidget *w, int delta)
{
    const QPoint pt(w->width() / 2, w->height() / 2);
    QWheelEvent wheel(QPointF(pt), QPointF(w->mapToGlobal(pt)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
}

QList<float> shifts(const QSignalSpy &spy)
{
    QList<float> out;
    for (const QList<QVariant> &args : spy)
        out << args.first().toFloat();
    return out;
}

} // namespace

class TestShowImagePlanarWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void scrollRange_data();
    void scrollRange();
    void barShifts();
    void newRecordResetsWithoutShift();
    void wheel();
    void wheelBeyondBothEnds();
    void paging();
    void jump_data();
    void jump();
    void jumpBeyondTheFile_data();
    void jumpBeyondTheFile();
    void jumpOntoAStepOpensThere();
    void jumpOnAFileOfNoLength();
    void rowsBelowTheHeaderStart_data();
    void rowsBelowTheHeaderStart();
    void setDataReportsTheRange();
    void forwarding();
    void cylinderFace();
    void modeRequests();
    void relays();

private:
    QTemporaryDir m_dir;
};

void TestShowImagePlanarWidget::initTestCase()
{
    QApplication::setWheelScrollLines(3);
    qRegisterMetaType<RockDescInfo>("RockDescInfo");
}

void TestShowImagePlanarWidget::layout()
{
    ShowImagePlanarWidget page;
    QScrollBar *scroll = bar(page);
    QVERIFY(scroll);
    QCOMPARE(scroll->orientation(), Qt::Vertical);
    QCOMPARE(scroll->minimumWidth(), 20);
    QCOMPARE(scroll->maximumWidth(), 20);
    QCOMPARE(scroll->minimum(), 0);
    QCOMPARE(scroll->maximum(), 99);
    QVERIFY(!scroll->isEnabled());
    QVERIFY(page.getImagePlanarWidget());
    QVERIFY(page.getCylinderWidget());
    QCOMPARE(page.getImagePlanarWidget()->minimumWidth(), 100);
    QCOMPARE(page.getCylinderWidget()->minimumWidth(), 100);
    auto *splitter = qobject_cast<QSplitter *>(page.getCylinderWidget()->parentWidget());
    QVERIFY(splitter);
    QCOMPARE(splitter->indexOf(page.getCylinderWidget()), 0);
    QCOMPARE(splitter->indexOf(page.getImagePlanarWidget()), 1);
    // Until the first record the wheel reports nothing.
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    sendWheel(page.getImagePlanarWidget(), -120);
    QCOMPARE(spy.count(), 0);
}

// File, section and step lengths -> maximum, page step, enabled.
void TestShowImagePlanarWidget::scrollRange_data()
{
    QTest::addColumn<double>("fileMetres");
    QTest::addColumn<float>("section");
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<bool>("enabled");
    // 10 m in 5 cm steps: 200 steps, pages of 20; the maximum is the first unit of the last page.
    QTest::newRow("opening values") << 10.0 << 1.0f << 0.05f << 180 << 20 << true;
    QTest::newRow("a partial last page") << 10.01 << 1.0f << 0.05f << 200 << 20 << true;
    // Pages of ceil(1000 / 300) = 4 units, 10 steps: 4 * (ceil(10 / 4) - 1) = 8.
    QTest::newRow("uneven page") << 3.0 << 1.0f << 0.3f << 8 << 4 << true;
    QTest::newRow("file of one section") << 1.0 << 1.0f << 0.05f << 0 << 0 << false;
    QTest::newRow("file shorter than a section") << 0.4 << 1.0f << 0.05f << 0 << 0 << false;
    QTest::newRow("step under half a millimetre") << 10.0 << 1.0f << 0.0004f << 0 << 0 << false;
}

void TestShowImagePlanarWidget::scrollRange()
{
    QFETCH(double, fileMetres);
    QFETCH(float, section);
    QFETCH(float, step);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(bool, enabled);
    ShowImagePlanarWidget page;
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    page.setShareData(fileHeader(fileMetres, section, step));
    QCOMPARE(bar(page)->minimum(), 0);
    QCOMPARE(bar(page)->maximum(), maximum);
    QCOMPARE(bar(page)->pageStep(), pageStep);
    QCOMPARE(bar(page)->value(), 0);
    QCOMPARE(bar(page)->isEnabled(), enabled);
    QCOMPARE(spy.count(), 0);

    ShowImagePlanarWidget none;
    none.setShareData(QSharedPointer<FileHeader>());
    QVERIFY(!bar(none)->isEnabled());
}

void TestShowImagePlanarWidget::barShifts()
{
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(20.0, 1.0f, 0.5f));
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    bar(page)->setValue(7);
    bar(page)->setValue(5);
    QCOMPARE(shifts(spy), (QList<float>{3.5f, -1.0f}));
}

void TestShowImagePlanarWidget::newRecordResetsWithoutShift()
{
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(20.0, 1.0f, 0.5f));
    bar(page)->setValue(9);
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    page.setShareData(fileHeader(20.0, 1.0f, 0.5f));
    QCOMPARE(bar(page)->value(), 0);
    QCOMPARE(spy.count(), 0);
    bar(page)->setValue(2);
    QCOMPARE(shifts(spy), QList<float>{1.0f}); // relative to 0, not to 9
}

void TestShowImagePlanarWidget::wheel()
{
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(10.0, 1.0f, 0.05f));
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    sendWheel(page.getImagePlanarWidget(), -120); // towards the user: three units on
    QCOMPARE(bar(page)->value(), 3);
    sendWheel(page.getImagePlanarWidget(), 120);
    QCOMPARE(bar(page)->value(), 0);
    QCOMPARE(spy.count(), 2);
    QVERIFY(qAbs(spy.first().first().toFloat() - 0.15f) < 1e-6f);
    // While a mark is being made the view keeps the wheel.
    page.setToolType(1);
    sendWheel(page.getImagePlanarWidget(), -120);
    QCOMPARE(bar(page)->value(), 0);
}

void TestShowImagePlanarWidget::wheelBeyondBothEnds()
{
    // 3 m in 1 m steps with 1 m pages: range 0..2.
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(3.0, 1.0f, 1.0f));
    QCOMPARE(bar(page)->maximum(), 2);
    sendWheel(page.getImagePlanarWidget(), -120); // +3 exceeds both distances (0 and 2): nothing
    QCOMPARE(bar(page)->value(), 0);
    bar(page)->setValue(2);
    sendWheel(page.getImagePlanarWidget(), 120); // -3 from 2: clamped to 0
    QCOMPARE(bar(page)->value(), 0);
}

void TestShowImagePlanarWidget::paging()
{
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(10.0, 1.0f, 0.05f)); // 0..180, pages of 20
    ImagePlanarHelperWidget *view = page.getImagePlanarWidget();
    LogCapture log;
    QMetaObject::invokeMethod(view, "menuViewPageUpTriggered");
    QCOMPARE(bar(page)->value(), 0);
    QVERIFY(!log.contains("onMenuViewPageUpTriggered: 处理上一段!"));
    QMetaObject::invokeMethod(view, "menuViewPageDnTriggered");
    QCOMPARE(bar(page)->value(), 20);
    QMetaObject::invokeMethod(view, "menuViewPageUpTriggered");
    QCOMPARE(bar(page)->value(), 0);
    QVERIFY(log.contains("onMenuViewPageUpTriggered: 处理上一段!"));
    // Never clamps: at 170 a page down would pass 180, so nothing happens.
    bar(page)->setValue(170);
    QMetaObject::invokeMethod(view, "menuViewPageDnTriggered");
    QCOMPARE(bar(page)->value(), 170);
    bar(page)->setValue(15);
    QMetaObject::invokeMethod(view, "menuViewPageUpTriggered");
    QCOMPARE(bar(page)->value(), 15);
}

// A 10 m file from 100 m, bar 0..180: one unit per 10 / 180 m of the jump's proportional scale.
void TestShowImagePlanarWidget::jump_data()
{
    QTest::addColumn<double>("fileMetres");
    QTest::addColumn<int>("startCm");
    QTest::addColumn<float>("section");
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("startValue");
    QTest::addColumn<float>("target");
    // The window then starts at the target, or at the file's last window for a target in it.
    const struct {
        const char *name;
        double metres;
        int startCm;
        float section;
        float step;
    } files[] = {{"12 m, 1 m", 12.0, 1000, 1.0f, 0.05f},         {"12 m, 3 m", 12.0, 1000, 3.0f, 0.05f},
                 {"12 m, 2 m by 0.25", 12.0, 1000, 2.0f, 0.25f}, {"300 m, 1 m", 300.0, 0, 1.0f, 0.05f},
                 {"300 m, 3 m", 300.0, 0, 3.0f, 0.05f},          {"300 m, 5 m by 0.5", 300.0, 2000, 5.0f, 0.5f}};
    for (const auto &f : files) {
        const float begin = float(f.startCm) / 100.0f;
        const float end = begin + float(f.metres);
        const float targets[] = {begin + 0.3f, begin + 0.5f * float(f.metres) + 0.03f, end - 0.4f,
                                 end - f.section - 0.2f, begin + 5.5f};
        for (const float target : targets) {
            for (const int startValue : {0, 6}) {
                const QByteArray row = QByteArray(f.name) + " from unit " + QByteArray::number(startValue) + " to " +
                                       QByteArray::number(double(target), 'f', 2);
                QTest::newRow(row.constData()) << f.metres << f.startCm << f.section << f.step << startValue << target;
            }
        }
    }
}

// A target that lies on a section step opens the window right there, although in float it may come out a
// hair below the step (10.0 m + 0.7 m / 0.1 m gives 6.9999...).
void TestShowImagePlanarWidget::jumpOntoAStepOpensThere()
{
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(12.0, 1.0f, 0.1f, 1000));
    for (int k = 1; k <= 40; ++k) {
        bar(page)->setValue(0);
        page.jumpToDepth(10.0f, 10.0f + float(k) * 0.1f);
        QVERIFY2(bar(page)->value() == k, qPrintable(QString("step %1 opened at %2").arg(k).arg(bar(page)->value())));
    }
}

// The requested depth lies in the window the jump opens, at its top unless the file ends first.
void TestShowImagePlanarWidget::jump()
{
    QFETCH(double, fileMetres);
    QFETCH(int, startCm);
    QFETCH(float, section);
    QFETCH(float, step);
    QFETCH(int, startValue);
    QFETCH(float, target);
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(fileMetres, section, step, startCm));
    bar(page)->setValue(startValue);
    const double begin = startCm / 100.0;
    const double current = begin + startValue * double(step);
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    page.jumpToDepth(float(current), target);
    double start = current;
    for (float shift : shifts(spy))
        start += double(shift);
    const double lastStart = begin + bar(page)->maximum() * double(step);
    QVERIFY2(start <= double(target) + 1e-4 && double(target) <= start + double(section),
             qPrintable(QString("window %1 - %2 misses %3").arg(start).arg(start + section).arg(target)));
    // At the target itself, not at the step above it; on the last page where the file ends first.
    if (double(target) < lastStart - 1e-4)
        QVERIFY2(std::fabs(double(target) - start) < 1e-4,
                 qPrintable(QString("window starts at %1, %2 above %3").arg(start).arg(target - start).arg(target)));
    else
        QVERIFY2(std::fabs(start - lastStart) < 1e-4, qPrintable(QString("window starts at %1").arg(start)));
    // The bar shows the step that holds the window's start.
    QCOMPARE(bar(page)->value(), int(std::floor((start - begin) / double(step) + 1e-3)));
}

void TestShowImagePlanarWidget::jumpBeyondTheFile_data()
{
    QTest::addColumn<int>("startValue");
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("target");
    QTest::addColumn<int>("expected");
    QTest::newRow("below the file start goes to the start") << 90 << 104.5f << 20.0f << 0;
    QTest::newRow("beyond the end goes to the end") << 0 << 100.0f << 500.0f << 180;
    // Within the step shown the bar stays and the window moves to the depth.
    QTest::newRow("a depth inside the step shown") << 20 << 101.0f << 101.02f << 20;
}

void TestShowImagePlanarWidget::jumpBeyondTheFile()
{
    QFETCH(int, startValue);
    QFETCH(float, current);
    QFETCH(float, target);
    QFETCH(int, expected);
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(10.0, 1.0f, 0.05f, 10000));
    bar(page)->setValue(startValue);
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    page.jumpToDepth(current, target);
    QCOMPARE(bar(page)->value(), expected);
    QCOMPARE(spy.count(), 1);
    // The window goes to the file's start, to the end's last page, or to the depth inside the step shown.
    const float landed = current + spy.last().first().toFloat();
    const float wanted = expected == 0 ? 100.0f : expected == 180 ? 100.0f + 180 * 0.05f : target;
    QVERIFY2(std::fabs(landed - wanted) < 1e-4f, qPrintable(QString("lands at %1").arg(double(landed))));
}

// A survey kept at its recorded depths: its rows lie well below the header's start. The bar pages through the rows
// and the jump lands within them; rows at the header's start keep the header's range.
void TestShowImagePlanarWidget::rowsBelowTheHeaderStart_data()
{
    QTest::addColumn<int>("headerCm");
    QTest::addColumn<double>("loggedMetres"); // header: total pulses times the pulse step
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<float>("target");
    QTest::addColumn<int>("landed");
    // Rows 12.35 .. 14.35 m, header 0 .. 14.35: 2 m of 5 cm steps, a page of 20.
    QTest::newRow("kept at 12.35 m") << 0 << 14.35 << 12.35 << 14.35 << 20 << 13.0f << 13;
    QTest::newRow("jump above the rows") << 0 << 14.35 << 12.35 << 14.35 << 20 << 5.0f << 0;
    QTest::newRow("jump below the rows") << 0 << 14.35 << 12.35 << 14.35 << 20 << 30.0f << 20;
    // Rows 20 .. 40 m, header 5 .. 40: 20 m, 400 steps.
    QTest::newRow("kept at 20 m") << 500 << 35.0 << 20.0 << 40.0 << 380 << 30.0f << 200;
    // Rows at the header's start (the range in single precision, as the window hands it): the header's range.
    QTest::newRow("plain") << 1000 << 2.0 << double(float(10.0)) << double(float(10.0)) + 2.0 << 20 << 11.0f << 20;
}

void TestShowImagePlanarWidget::rowsBelowTheHeaderStart()
{
    QFETCH(int, headerCm);
    QFETCH(double, loggedMetres);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(int, maximum);
    QFETCH(float, target);
    QFETCH(int, landed);
    ShowImagePlanarWidget page;
    page.setShareData(fileHeader(loggedMetres, 1.0f, 0.05f, headerCm));
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    page.setFileDepthRange(first, last);
    QVERIFY(bar(page)->isEnabled());
    QCOMPARE(bar(page)->maximum(), maximum);
    QCOMPARE(bar(page)->value(), 0);
    QCOMPARE(spy.count(), 0);
    // A new record (a zoom, another section length) keeps paging through the rows.
    page.setShareData(page.getShareData());
    QCOMPARE(bar(page)->maximum(), maximum);
    page.jumpToDepth(float(first), target);
    QCOMPARE(bar(page)->value(), landed);
}

// A pulse step of 0 gives a file of no length: the jump would divide 0 by 0 and make NaN a step count.
void TestShowImagePlanarWidget::jumpOnAFileOfNoLength()
{
    ShowImagePlanarWidget page;
    auto header = fileHeader(10.0, 1.0f, 0.05f, 10000, 0);
    page.setShareData(header);
    QVERIFY(!bar(page)->isEnabled());
    QSignalSpy spy(&page, &ShowImagePlanarWidget::startDepthDiffChanged);
    page.jumpToDepth(100.0f, 105.0f);
    QCOMPARE(bar(page)->value(), 0);
    QCOMPARE(spy.count(), 0);
    // An enabled bar over a file whose count went to 0 later: still nothing.
    ShowImagePlanarWidget other;
    auto h2 = fileHeader(10.0, 1.0f, 0.05f, 10000);
    other.setShareData(h2);
    h2->lynxHeader.total_pulses = 0;
    QSignalSpy spy2(&other, &ShowImagePlanarWidget::startDepthDiffChanged);
    other.jumpToDepth(100.0f, 105.0f);
    QCOMPARE(bar(other)->value(), 0);
    QCOMPARE(spy2.count(), 0);
    // A count gone below 0 puts the end above the start: a step count over that length would be finite
    // (here 18 steps down) and move the bar.
    ShowImagePlanarWidget third;
    auto h3 = fileHeader(10.0, 1.0f, 0.05f, 10000);
    third.setShareData(h3);
    QVERIFY(bar(third)->isEnabled());
    h3->lynxHeader.total_pulses = -10000;
    QSignalSpy spy3(&third, &ShowImagePlanarWidget::startDepthDiffChanged);
    third.jumpToDepth(101.0f, 95.0f);
    QCOMPARE(bar(third)->value(), 0);
    QCOMPARE(spy3.count(), 0);
}

void TestShowImagePlanarWidget::setDataReportsTheRange()
{
    ShowImagePlanarWidget page;
    page.resize(800, 500);
    page.setShareData(fileHeader(10.0, 6.0f, 0.05f));
    QSignalSpy spy(&page, &ShowImagePlanarWidget::sectionDepthRangeChanged);
    QVector<float> depths;
    for (int i = 0; i <= 60; ++i)
        depths << float(10.0 + i * 0.1);
    QList<QSharedPointer<ImageRowInfo>> rows;
    for (float d : depths)
        rows << F::makeRows(1, 16, d, 0.0).first();
    const QVector<QVector2D> ranges{QVector2D(10.0f, 12.0f), QVector2D(12.0f, 14.0f), QVector2D(14.0f, 16.0f)};
    const QVector<QPoint> rowRanges{QPoint(0, 20), QPoint(20, 40), QPoint(40, 60)};
    page.setPixelRange(0, 60);
    page.setData(rows, DisplaySections::makeImages(rows, rowRanges), ranges, rowRanges);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toDouble(), 10.0);
    QCOMPARE(spy.first().at(1).toDouble(), 16.0);
    QCOMPARE(page.getImagePlanarWidget()->getRowList().size(), 61);
    QCOMPARE(page.getCylinderWidget()->getDepthRanges(), ranges);
    // Without sections nothing is reported.
    page.setData({}, {}, {}, {});
    QCOMPARE(spy.count(), 1);
    page.clearSectionData();
    QVERIFY(page.getImagePlanarWidget()->getComposeImage().isNull());
    QVERIFY(page.getCylinderWidget()->getComposeImage().isNull());
}

void TestShowImagePlanarWidget::forwarding()
{
    ShowImagePlanarWidget page;
    auto header = fileHeader(10.0, 1.0f, 0.05f);
    header->headerExt.fSegDepth[0] = 2.0f;
    header->headerExt.fSegDiameter[0] = 0.1f;
    page.setShareData(header);
    ImagePlanarHelperWidget *u = page.getImagePlanarWidget();
    CylinderAssistantWidget *c = page.getCylinderWidget();
    QCOMPARE(page.getShareData(), header);
    QCOMPARE(c->getShareData(), header);
    QCOMPARE(u->getHoleDiameterMap().size(), 1); // the record's segments were read

    page.setPixelRange(100, 200);
    QCOMPARE(u->getStartPixel(), 100);
    QCOMPARE(u->getStopPixel(), 200);
    page.setRockInfoVisible(true);
    QVERIFY(u->isRockInfoVisible());
    QVERIFY(c->isRockInfoVisible());
    page.setAbsElevation(true);
    QVERIFY(u->isAbsElevation());
    QVERIFY(c->isAbsElevation());
    page.setChanzhMode(7);
    QCOMPARE(u->getChanzhMode(), 7);
    page.setCZDisplayMode(0);
    QCOMPARE(u->getCZDisplayMode(), 0);
    page.setToolType(3);
    QCOMPARE(u->getToolType(), 3);
    page.setVideoEnabled(true);
    QVERIFY(u->isVideoEnabled());
    page.setVideoShown(true);
    QVERIFY(u->isVideoShown());

    QList<QSharedPointer<RockDescInfo>> list{QSharedPointer<RockDescInfo>::create(),
                                             QSharedPointer<RockDescInfo>::create()};
    page.setRockDescList(list);
    QCOMPARE(u->getRockDescList().size(), 2);
    page.setSelectedRockDesc(1);
    QCOMPARE(u->getSelectedRockDesc(), 1);
    page.clearRockDescList();
    QVERIFY(u->getRockDescList().isEmpty());
    page.setRockDescTempList({QSharedPointer<RockDescTempInfo>::create()});
    QCOMPARE(u->getRockDescTempList().size(), 1);
}

void TestShowImagePlanarWidget::cylinderFace()
{
    ShowImagePlanarWidget page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(800, 400);
    page.show();
    QVERIFY(page.isCylinderVisible());
    LogCapture log;
    page.cylinderFaceTriggered(false);
    QVERIFY(log.contains("cylinderFaceTriggered: blVisible ... 0"));
    QVERIFY(!page.isCylinderVisible());
    QCoreApplication::processEvents();
    QVERIFY(page.getImagePlanarWidget()->width() >= 800 - 20 - 2);
    page.cylinderFaceTriggered(true);
    QVERIFY(page.isCylinderVisible());
}

void TestShowImagePlanarWidget::modeRequests()
{
    ShowImagePlanarWidget page;
    page.resize(F::kWidgetSize.width() + 200, F::kWidgetSize.height());
    page.setShareData(F::makeHeader(2.0f)); // natural mode: 1 m of rows fills half the draw height
    ImagePlanarHelperWidget *u = page.getImagePlanarWidget();
    CylinderAssistantWidget *c = page.getCylinderWidget();
    u->resize(F::kWidgetSize);
    F::load(*u, F::makeRows());
    const int naturalBottom = u->getDestRects().last().bottom();
    QCOMPARE(naturalBottom, 30 + 208 - 1);

    QMetaObject::invokeMethod(u, "menuImageModeTriggered", Q_ARG(int, 0));
    QCOMPARE(u->getImageMode(), 0);
    QCOMPARE(c->getImageMode(), 0);
    // The view lays its sections out again for the new mode: tiled fills the draw height.
    QCOMPARE(u->getDestRects().last().bottom(), 445);

    QMetaObject::invokeMethod(u, "menuCylinderModeTriggered", Q_ARG(int, 1));
    QCOMPARE(u->getCylinderMode(), 1);
    QCOMPARE(c->getCylinderMode(), 1);
    QMetaObject::invokeMethod(u, "menuCylinderModeTriggered", Q_ARG(int, 0));
    QCOMPARE(c->getCylinderMode(), 0);
    QCOMPARE(c->getRadius(), 0.3f);

    QMetaObject::invokeMethod(u, "menuRockSectionTriggered", Q_ARG(bool, false));
    QCOMPARE(u->getRockSectionMode(), 0);
    QCOMPARE(c->getRockSectionMode(), 0);
    QMetaObject::invokeMethod(u, "menuRockSectionTriggered", Q_ARG(bool, true));
    QCOMPARE(u->getRockSectionMode(), 1);
}

void TestShowImagePlanarWidget::relays()
{
    ShowImagePlanarWidget page;
    ImagePlanarHelperWidget *u = page.getImagePlanarWidget();
    QSignalSpy selected(&page, &ShowImagePlanarWidget::rockDescSelectedChanged);
    QSignalSpy edit(&page, &ShowImagePlanarWidget::rockDescEditTrigged);
    QSignalSpy del(&page, &ShowImagePlanarWidget::delRockDescFromIdx);
    QSignalSpy mark(&page, &ShowImagePlanarWidget::mapPolygonFinished);
    QSignalSpy info(&page, &ShowImagePlanarWidget::imageRealTimeInfoChanged);
    QSignalSpy video(&page, &ShowImagePlanarWidget::menuDispVideoTriggered);
    QSignalSpy jump(&page, &ShowImagePlanarWidget::menuViewJumpTriggered);
    QSignalSpy project(&page, &ShowImagePlanarWidget::menuInfoProjectTriggered);
    QMetaObject::invokeMethod(u, "rockDescSelectedChanged", Q_ARG(int, 3));
    QMetaObject::invokeMethod(u, "rockDescEditTrigged", Q_ARG(int, 4));
    QMetaObject::invokeMethod(u, "delRockDescFromIdx", Q_ARG(int, -1));
    RockDescInfo record;
    record.desc_type = 5;
    QMetaObject::invokeMethod(u, "mapPolygonFinished", Q_ARG(QString, "(1m, 2°); "), Q_ARG(RockDescInfo, record));
    QMetaObject::invokeMethod(u, "imageRealTimeInfoChanged", Q_ARG(QVector2D, QVector2D(1, 2)), Q_ARG(float, 3.0f),
                              Q_ARG(float, 4.0f), Q_ARG(int, 5), Q_ARG(ushort, ushort(6)));
    QMetaObject::invokeMethod(u, "menuDispVideoTriggered", Q_ARG(QPoint, QPoint(7, 8)), Q_ARG(float, 9.0f));
    QMetaObject::invokeMethod(u, "menuViewJumpTriggered");
    QMetaObject::invokeMethod(u, "menuInfoProjectTriggered");
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toInt(), 3);
    QCOMPARE(edit.first().first().toInt(), 4);
    QCOMPARE(del.first().first().toInt(), -1);
    QCOMPARE(mark.first().first().toString(), QString("(1m, 2°); "));
    QCOMPARE(mark.first().at(1).value<RockDescInfo>().desc_type, 5);
    QCOMPARE(info.first().at(3).toInt(), 5);
    QCOMPARE(video.first().at(0).toPoint(), QPoint(7, 8));
    QCOMPARE(jump.count(), 1);
    QCOMPARE(project.count(), 1);
}

QTEST_MAIN(TestShowImagePlanarWidget)
#include "tst_showimageplanarwidget.moc"
