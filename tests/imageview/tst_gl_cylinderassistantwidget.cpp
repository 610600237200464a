// The cylinder view drawn under Xvfb: colours of a section image of known azimuth bands sampled at the projected
// positions of wall points that face the camera, the two radius modes, the compass squares, ruler ticks, the
// blank frame before any section, the planes of attitude marks with both flags, and the keys.
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "datafiles/fileheader.h"
#include "imageview/cylinderassistantwidget.h"
#include "support/inclinedhole.h"
#include "support/testwait.h"

namespace
{

// A 360-column section: column c is azimuth c; bands 0-90 red, 90-180 green, 180-270 yellow, 270-360 magenta.
QSharedPointer<QImage> bandImage(int rows)
{
    QSharedPointer<QImage> image(new QImage(360, rows, QImage::Format_RGB16));
    for (int x = 0; x < 360; ++x) {
        const QColor c = x < 90 ? Qt::red : x < 180 ? Qt::green : x < 270 ? Qt::yellow : Qt::magenta;
        for (int y = 0; y < rows; ++y)
            image->setPixelColor(x, y, c);
    }
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

QSharedPointer<RockDescInfo> attitude(double start, double stop, int startPixel, int stopPixel, int column)
{
    QSharedPointer<RockDescInfo> r(new RockDescInfo);
    r->desc_type = 2;
    r->start_depth = start;
    r->stop_depth = stop;
    r->start_pixel = startPixel;
    r->stop_pixel = stopPixel;
    r->h_angle = column;
    r->p_angle = 40;
    r->coord_pos =
        QStringLiteral("(%1, %2); (%3, %4); ").arg((column + 180) % 360).arg(startPixel).arg(column).arg(stopPixel);
    return r;
}

} // namespace

class TestGlCylinderAssistantWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blankBeforeTheFirstSection();
    void wallShowsTheSectionByAzimuth_data();
    void wallShowsTheSectionByAzimuth();
    void radiusModes();
    void compassSquares();
    void compassSquaresFollowTheWayTheHoleRuns();
    void rulerTicks_data();
    void rulerTicks();
    void elevationRulerOfAHorizontalHole();
    void planes();
    void marksOutsideTheRowsOrOfOtherTypesAreNotDrawn();
    void keys();
    void sectionBeforeTheFirstShow();

private:
    void giveSection(double top = 10.0, double bottom = 12.0);
    QPoint project(double x, double y, double z)
    {
        const qglviewer::Vec p = m_view->camera()->projectedCoordinatesOf(qglviewer::Vec(x, y, z));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    QPoint wall(double azimuth, double y)
    {
        const double r = m_view->getRadius();
        const double a = azimuth * M_PI / 180.0;
        return project(r * std::sin(a), y, -r * std::cos(a));
    }
    QImage frame()
    {
        m_view->update();
        QTest::qWait(50);
        const QImage image = m_view->grabFramebuffer();
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
            image.save(QStringLiteral("%1/cylinder_%2%3.png")
                           .arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES"), QLatin1String(QTest::currentTestFunction()),
                                QTest::currentDataTag() ? QStringLiteral("_") + QLatin1String(QTest::currentDataTag())
                                                        : QString()));
        return image;
    }

    QSharedPointer<FileHeader> m_header;
    CylinderAssistantWidget *m_view = nullptr;
};

void TestGlCylinderAssistantWidget::init()
{
    m_header.reset(new FileHeader);
    std::memset(m_header.data(), 0, sizeof(FileHeader));
    m_header->lynxHeader.section_length = 2.0f;
    m_header->lynxHeader.bore_diameter = 91;
    m_header->headerExt.dMouthElevation = 100.0;
    m_view = new CylinderAssistantWidget;
    m_view->resize(400, 900);
    m_view->setShareData(m_header);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    WAIT_VERIFY(m_view->isValid());
}

void TestGlCylinderAssistantWidget::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

void TestGlCylinderAssistantWidget::giveSection(double top, double bottom)
{
    // Two sections sharing their boundary row, as the view hub cuts them.
    const int rows = int(std::lround((bottom - top) * 100));
    const double mid = (top + bottom) / 2;
    m_view->setSectionData({bandImage(rows / 2 + 1), bandImage(rows - rows / 2)},
                           {QVector2D(float(top), float(mid)), QVector2D(float(mid), float(bottom))},
                           {QPoint(0, rows / 2), QPoint(rows / 2, rows - 1)});
}

void TestGlCylinderAssistantWidget::blankBeforeTheFirstSection()
{
    const QImage img = frame();
    for (const QPoint &p : {QPoint(200, 450), QPoint(200, 100), QPoint(20, 800)})
        QVERIFY2(near(img.pixelColor(p), Qt::white, 2), qPrintable(describe(img.pixelColor(p))));
    QVERIFY(!m_view->hasSectionTexture());
    // Switching to the real diameter before any section gives the observation radius, not an undefined one.
    m_view->changeCylinderMode(1);
    QCOMPARE(m_view->getRealRadius(), 0.3f);
    QCOMPARE(m_view->getRadius(), 0.3f);
    frame();
}

void TestGlCylinderAssistantWidget::wallShowsTheSectionByAzimuth_data()
{
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<QColor>("colour");
    // The camera looks from +z: azimuths around 180 (south) face it.
    QTest::newRow("150 green") << 150.0 << QColor(Qt::green);
    QTest::newRow("170 green") << 170.0 << QColor(Qt::green);
    QTest::newRow("190 yellow") << 190.0 << QColor(Qt::yellow);
    QTest::newRow("230 yellow") << 230.0 << QColor(Qt::yellow);
}

void TestGlCylinderAssistantWidget::wallShowsTheSectionByAzimuth()
{
    QFETCH(double, azimuth);
    QFETCH(QColor, colour);
    giveSection();
    const QImage img = frame();
    QVERIFY(m_view->hasSectionTexture());
    for (double y : {0.6, 0.0, -0.6}) {
        const QPoint at = wall(azimuth, y);
        QVERIFY2(near(img.pixelColor(at), colour), qPrintable(describe(img.pixelColor(at))));
    }
}

void TestGlCylinderAssistantWidget::radiusModes()
{
    giveSection();
    QCOMPARE(m_view->getRadius(), 0.3f);
    m_view->changeCylinderMode(1);
    QVERIFY(std::fabs(m_view->getRadius() - 0.0455f) < 1e-6);
    QCOMPARE(m_view->getCylinderMode(), 1);
    QImage img = frame();
    // The thin cylinder still shows its front; where the wide one stood there is background now.
    QVERIFY(near(img.pixelColor(wall(170, 0.25)), Qt::green));
    QPoint wide = project(0.3 * std::sin(130 * M_PI / 180), 0.25, -0.3 * std::cos(130 * M_PI / 180));
    QVERIFY2(near(img.pixelColor(wide), Qt::white, 2), qPrintable(describe(img.pixelColor(wide))));
    m_view->changeCylinderMode(0);
    QCOMPARE(m_view->getRadius(), 0.3f);
    img = frame();
    QVERIFY(near(img.pixelColor(wide), Qt::green));
    // A diameter change reaches the real radius with the next section.
    m_header->lynxHeader.bore_diameter = 150;
    giveSection();
    m_view->changeCylinderMode(1);
    QVERIFY(std::fabs(m_view->getRadius() - 0.075f) < 1e-6);
}

void TestGlCylinderAssistantWidget::compassSquares()
{
    giveSection();
    // The draw height is 900 - 50 rows for 2 m: the squares (rows 2..31) end at y = 1 - 2 * 32 / 850.
    // "S" sits in columns 180..209, facing the camera; its edge columns are plain blue.
    const QImage img = frame();
    const QPoint inSquare = wall(182, 1.0 - 2.0 * 8 / 850);
    QVERIFY2(near(img.pixelColor(inSquare), Qt::blue), qPrintable(describe(img.pixelColor(inSquare))));
    const QPoint below = wall(182, 1.0 - 2.0 * 60 / 850);
    QVERIFY2(near(img.pixelColor(below), Qt::yellow), qPrintable(describe(img.pixelColor(below))));
    const QPoint beside = wall(215, 1.0 - 2.0 * 8 / 850);
    QVERIFY2(near(img.pixelColor(beside), Qt::yellow), qPrintable(describe(img.pixelColor(beside))));
    // The letter is drawn in white inside the square.
    const QImage composed = *m_view->getComposeImage();
    int white = 0;
    for (int y = 2; y < 32; ++y)
        for (int x = 180; x < 210; ++x)
            white += composed.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white > 0);
}

// A hole of the typed attitude (vertical compass mounting) whose rows record no pitch: typed going down its columns
// at 90, 180, 270 and 360 degrees are E, S, W, N; typed climbing (the inclination made negative in the project
// information) the compass runs the other way looking up it, W, S, E, N, and the squares follow at the next draw.
void TestGlCylinderAssistantWidget::compassSquaresFollowTheWayTheHoleRuns()
{
    m_header->headerExt.blFixedHole = 1;
    m_header->headerExt.dHoleInclination = 60.0;
    giveSection();
    frame();
    auto letter = [this](double share) {
        const QImage composed = *m_view->getComposeImage();
        const int left = int(composed.width() * share);
        QVector<bool> white;
        for (int y = 2; y < 32; ++y)
            for (int x = left; x < left + 30; ++x)
                white << (composed.pixelColor(x, y) == QColor(Qt::white));
        return white;
    };
    const QVector<bool> east = letter(0.25), west = letter(0.75);
    QVERIFY(east != west);
    m_header->headerExt.dHoleInclination = -60.0;
    frame();
    QCOMPARE(letter(0.25), west);
    QCOMPARE(letter(0.75), east);
}

void TestGlCylinderAssistantWidget::rulerTicks_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QVector<double>>("ticks"); // depths (m) with a tick
    QTest::addColumn<QVector<double>>("none");  // depths without one
    // A tick every (whole part of the range in cm / 200 + 1) x 10 cm, on the multiples of that step.
    QTest::newRow("1 m: every 10 cm") << 10.0 << 11.0 << QVector<double>{10.0, 10.1, 10.5, 10.9, 11.0}
                                      << QVector<double>{10.05, 10.55};
    QTest::newRow("2 m: every 20 cm") << 10.0 << 12.0 << QVector<double>{10.0, 10.4, 11.0}
                                      << QVector<double>{10.3, 11.1};
    QTest::newRow("4 m: every 30 cm") << 10.0 << 14.0 << QVector<double>{10.0, 10.2, 10.5, 12.0, 13.8}
                                      << QVector<double>{10.35, 11.0, 13.0};
    QTest::newRow("10 m: every 60 cm") << 20.0 << 30.0 << QVector<double>{20.0, 20.4, 21.0, 27.0}
                                       << QVector<double>{20.7, 25.0, 29.0};
    QTest::newRow("100 m: every 5.1 m") << 0.0 << 100.0 << QVector<double>{0.0, 51.0, 96.9}
                                        << QVector<double>{50.0, 53.5};
}

void TestGlCylinderAssistantWidget::rulerTicks()
{
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(QVector<double>, ticks);
    QFETCH(QVector<double>, none);
    m_header->lynxHeader.section_length = float(bottom - top);
    m_view->setShareData(m_header);
    giveSection(top, bottom);
    const QImage img = frame();
    const double r = m_view->getRadius();
    const double span = bottom - top;
    // Ticks are short black lines just outside the wall on both sides; between them there is background.
    for (double x : {r + 0.03, -r - 0.03}) {
        for (double depth : ticks) {
            const QPoint at = project(x, 1.0 - 2.0 * (depth - top) / span, 0);
            QVERIFY2(near(img.pixelColor(at), Qt::black, 80),
                     qPrintable(QStringLiteral("%1 m: %2").arg(depth).arg(describe(img.pixelColor(at)))));
        }
        for (double depth : none) {
            const QPoint at = project(x, 1.0 - 2.0 * (depth - top) / span, 0);
            QVERIFY2(near(img.pixelColor(at), Qt::white, 2),
                     qPrintable(QStringLiteral("%1 m: %2").arg(depth).arg(describe(img.pixelColor(at)))));
        }
    }
}

void TestGlCylinderAssistantWidget::elevationRulerOfAHorizontalHole()
{
    // A hole drilled level into a wall: every depth lies at the mouth elevation (100 m), and the ruler says so.
    m_view->setTrackDataList(InclinedHole(0.0, 0.0, 91.0).stations(200));
    m_view->setAbsElevation(true);
    giveSection();
    const QImage img = frame();
    QCOMPARE(m_view->rulerText(10.2), QStringLiteral("100.00m(10.20m)"));
    QCOMPARE(m_view->rulerText(12.0), QStringLiteral("100.00m(12.00m)"));
    // The labels are drawn left of the wall, on the height of their tick (10.2 m at 0.6).
    const QPoint tick = project(-m_view->getRadius() - 0.05, 0.6, 0);
    int ink = 0;
    for (int x = 0; x < tick.x(); ++x)
        for (int y = tick.y() - 8; y <= tick.y() + 8; ++y)
            ink += img.valid(x, y) && qGray(img.pixel(x, y)) < 100 ? 1 : 0;
    QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
    m_view->setTrackDataList({});
    QCOMPARE(m_view->rulerText(10.2), QStringLiteral("89.80m(10.20m)")); // without stations: straight down
}

void TestGlCylinderAssistantWidget::planes()
{
    giveSection();
    m_view->setPixelRange(0, 199);
    // Trace from 10.2 m (y 0.8) to 10.6 m (y 0.4), dipping towards azimuth 170, nearly at the camera.
    m_view->setRockDescList({attitude(10.2, 10.6, 20, 60, 170)});
    // Look from above the front, so that the level section plane shows.
    m_view->camera()->setPosition(qglviewer::Vec(0, 2.2, 2.2));
    m_view->camera()->lookAt(qglviewer::Vec(0, 0.3, 0));
    const QImage off = frame(); // also brings the camera's matrices up to date for the projections below
    const double r = 0.3;
    const double a = 170 * M_PI / 180;
    // On the red plane beyond the wall towards azimuth 170: d = 0.42 from the axis, y = 0.6 - 0.42 * 0.4 / 0.6.
    const QPoint onRed = project(0.42 * std::sin(a), 0.6 - 0.42 * 0.4 / (2 * r), -0.42 * std::cos(a));
    // On the level section plane at y 0.4, 0.45 from the axis towards azimuth 170 (above the red plane there).
    const QPoint onBlue = project(0.45 * std::sin(a), 0.4, -0.45 * std::cos(a));

    QVERIFY(m_view->getShowIndexes().isEmpty());
    m_view->setRockInfoVisible(true);
    m_view->setRockSectionMode(0);
    const QImage planesOnly = frame();
    QCOMPARE(m_view->getShowIndexes(), QVector<int>{0});
    m_view->setRockSectionMode(1);
    const QImage both = frame();

    auto redShare = [](const QColor &c) { return c.red() - c.green(); };
    auto blueShare = [](const QColor &c) { return c.blue() - c.red(); };
    // The red plane (opacity 0.6) shifts the colour there towards red; the section plane adds blue beside it.
    QVERIFY2(redShare(planesOnly.pixelColor(onRed)) > redShare(off.pixelColor(onRed)) + 80,
             qPrintable(describe(off.pixelColor(onRed)) + describe(planesOnly.pixelColor(onRed))));
    QVERIFY2(std::abs(blueShare(planesOnly.pixelColor(onBlue)) - blueShare(off.pixelColor(onBlue))) < 200,
             qPrintable(describe(planesOnly.pixelColor(onBlue))));
    QVERIFY2(blueShare(both.pixelColor(onBlue)) > blueShare(planesOnly.pixelColor(onBlue)) + 60,
             qPrintable(describe(planesOnly.pixelColor(onBlue)) + describe(both.pixelColor(onBlue))));
    // Switching the section flag off again takes the blue away.
    m_view->setRockSectionMode(0);
    QCOMPARE(frame().pixelColor(onBlue), planesOnly.pixelColor(onBlue));
}

void TestGlCylinderAssistantWidget::marksOutsideTheRowsOrOfOtherTypesAreNotDrawn()
{
    giveSection();
    m_view->setPixelRange(0, 199);
    QSharedPointer<RockDescInfo> gap = attitude(10.2, 10.3, 20, 30, 90);
    gap->desc_type = 1;
    m_view->setRockDescList(
        {attitude(10.2, 10.6, 20, 60, 180), attitude(11.5, 12.0, 150, 200, 90), gap, attitude(10.0, 10.1, 0, 10, 270)});
    m_view->setRockInfoVisible(true);
    frame();
    // The second ends one row after the loaded rows; the third is a gap width.
    QCOMPARE(m_view->getShowIndexes(), (QVector<int>{0, 3}));
}

void TestGlCylinderAssistantWidget::keys()
{
    giveSection();
    frame();
    const qglviewer::Vec before = m_view->camera()->position();
    QTest::keyClick(m_view, Qt::Key_H);
    QTest::qWait(50);
    // The viewer's help is a top-level tab widget: none may have opened.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<QTabWidget *>(top) && top->isVisible()), "help window shown");
    const bool fps = m_view->FPSIsDisplayed();
    QTest::keyClick(m_view, Qt::Key_F);
    QCOMPARE(m_view->FPSIsDisplayed(), !fps);
    QTest::keyClick(m_view, Qt::Key_F);

    // A single left click, a right drag and a middle drag leave the camera where it is.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(200, 450));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(m_view, button, {}, QPoint(200, 450));
        QMouseEvent move(QEvent::MouseMove, QPointF(260, 520), button, button, Qt::NoModifier);
        QApplication::sendEvent(m_view, &move);
        QTest::mouseRelease(m_view, button, {}, QPoint(260, 520));
    }
    QVERIFY((m_view->camera()->position() - before).norm() < 1e-9);
    // The arrow keys move the camera.
    QTest::keyClick(m_view, Qt::Key_Left);
    WAIT_VERIFY((m_view->camera()->position() - before).norm() > 1e-6);
}

void TestGlCylinderAssistantWidget::sectionBeforeTheFirstShow()
{
    // A hidden viewer receives its section before any GL context exists, and shows it once shown.
    CylinderAssistantWidget hidden;
    hidden.resize(400, 900);
    hidden.setShareData(m_header);
    const int rows = 200;
    hidden.setSectionData({bandImage(rows)}, {QVector2D(10.0f, 12.0f)}, {QPoint(0, rows - 1)});
    QVERIFY(!hidden.hasSectionTexture());
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    hidden.update();
    QTest::qWait(50);
    const QImage img = hidden.grabFramebuffer();
    QVERIFY(hidden.hasSectionTexture());
    const qglviewer::Vec p = hidden.camera()->projectedCoordinatesOf(
        qglviewer::Vec(0.3 * std::sin(170 * M_PI / 180), 0.0, -0.3 * std::cos(170 * M_PI / 180)));
    const QColor c = img.pixelColor(int(std::lround(p.x)), int(std::lround(p.y)));
    QVERIFY2(near(c, Qt::green), qPrintable(describe(c)));
}

QTEST_MAIN(TestGlCylinderAssistantWidget)
#include "tst_gl_cylinderassistantwidget.moc"
