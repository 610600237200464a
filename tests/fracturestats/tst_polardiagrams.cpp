/*
 * Checks three polar diagrams, a pole plot and two roses, and the frame of circle, title and
 * labels they share. Copyable Drawing objects are painted on images, where colours are sampled at
 * positions computed from the frame's own scale. A recording paint device keeps transforms and
 * pens for mistakes that leave no pixel. Label tests call the frame directly, title before axis,
 * since the title routine returns the scale and sets up the painter. The widgets are tested for
 * equal pixels on screen and on worker threads, for the export menu and for repainting on change.
 */
#include <QtTest>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QtConcurrent>
#include <cmath>

#include "fracturestats/polarcoordgapwidget.h"
#include "fracturestats/polarframe.h"
#include "fracturestats/polarrosegapwidget.h"
#include "fracturestats/polarrosetrendwidget.h"
#include "support/fixedpaintdevice.h"
#include "support/inkcount.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/testwait.h"

namespace
{

using Pairs = QVector<QVector2D>;

// Blue and red cannot both hold for one pixel: each needs its own channel above 150 and the
// other's below 110, so grey lines and black text match neither.
bool isBlue(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110;
}

bool isRed(QRgb c)
{
    return qRed(c) > 150 && qBlue(c) < 110 && qGreen(c) < 110;
}

// True when some pixel within one pixel of (x, y) passes the test.
template <typename Pred> bool near(const QImage &image, double x, double y, Pred pred)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = int(std::lround(x)) + dx;
            const int py = int(std::lround(y)) + dy;
            // Markers near the border can push the window outside the image; those pixels are
            // skipped, as reading them is invalid.
            if (image.rect().contains(px, py) && pred(image.pixel(px, py)))
                return true;
        }
    return false;
}

// A count of 0 over the whole image proves a colour absent, which sampling a few positions cannot;
// a count above 0 proves it present somewhere.
template <typename Pred> int countPixels(const QImage &image, Pred pred)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

template <typename D> QImage render(const D &drawing, const QSize &size)
{
    // A diagram without width still gets a pixel to paint on, so that nothing drawn can hide.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The drawing gets the requested size, not the enlarged one: for 0 x 200 it paints with width
    // 0 on an image 1 pixel wide.
    drawing.paint(&painter, size);
    painter.end();
    const QString dir = qEnvironmentVariable("FRACTURE_PNG_DIR");
    if (!dir.isEmpty()) {
        static int serial = 0;
        image.save(QStringLiteral("%1/polar_%2.png").arg(dir).arg(++serial));
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// A paint device that keeps, for every drawing call, the painter's transform and pen: what a diagram
// drawn with a zero or negative scale does wrong (pens and fonts divided by it) shows no pixel.
class RecordingDevice : public FixedPaintDevice
{
public:
    struct Call {
        QTransform transform;
        qreal penWidth;
    };

    explicit RecordingDevice(const QSize &size) : FixedPaintDevice(size) {}
    // QPaintDevice declares paintEngine() const but hands out a non-const engine, hence the
    // mutable member. The device owns the engine, so the reference from calls() is valid as long
    // as the device lives.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QVector<Call> &calls() const { return m_engine.calls; }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming all features makes QPainter pass transforms and pens on through updateState
        // instead of emulating them itself, which would hide them from the recording.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        // State arrives as changes: a field is valid to read when its dirty flag is set, so the
        // last transform and pen are kept for the calls that follow.
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
            if (state.state() & DirtyPen)
                m_pen = state.pen();
        }
        // Lines, rectangles and ellipses are not overridden, as QPaintEngine's default versions
        // turn them into paths or polygons, which end up here.
        void drawPath(const QPainterPath &) override { note(); }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { note(); }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { note(); }
        void drawTextItem(const QPointF &, const QTextItem &) override { note(); }
        void note() { calls.append({m_transform, m_pen.widthF()}); }

        QVector<Call> calls;

    private:
        QTransform m_transform;
        QPen m_pen;
    };

    mutable Engine m_engine;
};

// Returns a copy of the calls, since the device and its engine end with this function. The size is
// widened for the device but not for the drawing, as in render.
template <typename D> QVector<RecordingDevice::Call> record(const D &drawing, const QSize &size)
{
    RecordingDevice device(size.expandedTo(QSize(1, 1)));
    QPainter painter(&device);
    drawing.paint(&painter, size);
    painter.end();
    return device.calls();
}

// Pixel position of a logical point for a diagram of this size, from the fit: side = min(W, H - 40),
// s = side / 260, origin in the middle of the area above the 40-pixel title band.
QPointF toPixel(const QSize &size, double lx, double ly)
{
    // The frame's own fit: a fixed share of the square, less where the labels need their room in pixels.
    const double s = PolarFrame::fitScale(size, PolarFrame::Style());
    // Integer halves put the centre on a whole pixel: 400 x 440 gives (200, 200). With s the
    // pixels per logical unit, a point 100 units up lies 100 x s above that.
    return QPointF(size.width() / 2 + s * lx, (size.height() - 40) / 2 + s * ly);
}

// Logical position of a point at this azimuth (clockwise from north) and distance from the centre.
QPointF azimuthPoint(double azimuthDeg, double distance)
{
    const double a = azimuthDeg * M_PI / 180.0;
    // y grows downward on screen, hence the minus: azimuth 0 at distance 50 is (0, -50) and
    // azimuth 90 is (50, 0).
    return QPointF(distance * std::sin(a), -distance * std::cos(a));
}

// Counts paint events of the object it filters. Returning false passes the event on, so the widget
// still paints as usual.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Sends a press without a release at (20, 20). sendEvent runs the handler before it returns, so
// the caller can look at the outcome straight away.
void rightClick(QWidget *w, Qt::MouseButton button = Qt::RightButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), w->mapToGlobal(QPoint(20, 20)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

class TestPolarDiagrams : public QObject
{
    Q_OBJECT
private slots:
    void polarToXY_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("north") << 50.0 << 0.0 << 0.0 << -50.0;
        QTest::newRow("360 north") << 50.0 << 360.0 << 0.0 << -50.0;
        QTest::newRow("east") << 50.0 << 90.0 << 50.0 << 0.0;
        QTest::newRow("south") << 10.0 << 180.0 << 0.0 << 10.0;
        QTest::newRow("west") << 10.0 << 270.0 << -10.0 << 0.0;
        QTest::newRow("centre") << 0.0 << 123.0 << 0.0 << 0.0;
    }
    void polarToXY()
    {
        QFETCH(double, r);
        QFETCH(double, azimuth);
        QFETCH(double, x);
        QFETCH(double, y);
        // polarToXY turns the other way from a compass azimuth, so the angle is passed as 360
        // minus it: east, 90, goes in as 270 and must come out at (50, 0). The tolerance absorbs
        // the tiny residue that sine and cosine leave at right angles.
        const QPointF p = PolarFrame::polarToXY(r, 360.0 - azimuth);
        QVERIFY2(std::abs(p.x() - x) < 1e-9 && std::abs(p.y() - y) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    }

    void poleMarkers_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<float>("dipDirection");
        QTest::addColumn<float>("dip");
        QTest::newRow("dip 0 at centre") << QSize(400, 440) << 0.f << 0.f;
        QTest::newRow("dip 90 on the circle") << QSize(400, 440) << 0.f << 90.f;
        QTest::newRow("0 points up") << QSize(400, 440) << 0.f << 45.f;
        QTest::newRow("360 points up") << QSize(400, 440) << 360.f << 45.f;
        QTest::newRow("90 points right") << QSize(400, 440) << 90.f << 45.f;
        QTest::newRow("225 at 60") << QSize(400, 440) << 225.f << 60.f;
        // The two uneven sizes check that the smaller side decides: 700 x 440 is limited by its
        // height of 400 above the title, 300 x 700 by its width.
        QTest::newRow("wide: sized by height") << QSize(700, 440) << 135.f << 50.f;
        QTest::newRow("tall: sized by width") << QSize(300, 700) << 315.f << 70.f;
    }
    void poleMarkers()
    {
        QFETCH(QSize, size);
        QFETCH(float, dipDirection);
        QFETCH(float, dip);
        PolarCoordGapWidget::Drawing drawing;
        drawing.setData({QVector2D(dipDirection, dip)});
        const QImage image = render(drawing, size);
        // A dip of 45 gives 50 units, 60 gives 66.7 and 90 the circle itself; direction 225 at dip
        // 60 therefore lies at about (-47.1, 47.1), down and left.
        const QPointF c = toPixel(size, azimuthPoint(dipDirection, 100.0 * dip / 90.0).x(),
                                  azimuthPoint(dipDirection, 100.0 * dip / 90.0).y());
        // A hollow ring of radius 4 pixels around the pole.
        for (int k = 0; k < 4; ++k) {
            // Samples the ring right, below, left and above the pole, so a marker that is shifted
            // or of another radius fails.
            const double a = k * M_PI / 2;
            QVERIFY2(near(image, c.x() + 4 * std::cos(a), c.y() + 4 * std::sin(a), isBlue),
                     qPrintable(QStringLiteral("no ring at (%1, %2)").arg(c.x()).arg(c.y())));
        }
        QVERIFY(!isBlue(image.pixel(c.toPoint())));
    }

    void selectionIsRedExceptInPrint()
    {
        const QSize size(400, 440);
        PolarCoordGapWidget::Drawing drawing;
        drawing.setData({QVector2D(90.f, 45.f), QVector2D(270.f, 45.f)});
        const QPointF right = toPixel(size, 50.0, 0.0);
        const QPointF left = toPixel(size, -50.0, 0.0);
        QImage image = render(drawing, size);
        QCOMPARE(countPixels(image, isRed), 0);

        drawing.setSelectedIndex(1);
        image = render(drawing, size);
        QVERIFY(near(image, left.x() + 4, left.y(), isRed));
        QVERIFY(near(image, right.x() + 4, right.y(), isBlue));
        QVERIFY(!near(image, right.x() + 4, right.y(), isRed));

        drawing.setSelectedIndex(2); // beyond the list
        QCOMPARE(countPixels(render(drawing, size), isRed), 0);

        drawing.setSelectedIndex(1);
        // Print mode overrides a valid selection: index 1 is still selected, yet both markers come
        // out blue.
        drawing.setPrintMode(true);
        image = render(drawing, size);
        QCOMPARE(countPixels(image, isRed), 0);
        // Print markers have a radius of 6 pixels.
        QVERIFY(near(image, left.x() + 6, left.y(), isBlue));

        drawing.setPrintMode(false);
        // Setting even equal data drops the selection to -1, so an old index cannot highlight a
        // marker in a new list.
        drawing.setData({QVector2D(90.f, 45.f), QVector2D(270.f, 45.f)});
        QCOMPARE(drawing.selectedIndex(), -1);
        QCOMPARE(countPixels(render(drawing, size), isRed), 0);
    }

    void emptyAndClearedDrawFrameOnly()
    {
        const QSize size(400, 440);
        PolarCoordGapWidget::Drawing pole;
        PolarRoseGapWidget::Drawing rose;
        PolarRoseTrendWidget::Drawing trend;
        // The first pass sees drawings that never had data, the second sees them after being
        // filled and cleared; both must look the same.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QImage &image : {render(pole, size), render(rose, size), render(trend, size)}) {
                QCOMPARE(countPixels(image, isBlue), 0);
                // The outer circle crosses the vertical axis 100 units above the centre.
                const QPointF top = toPixel(size, 0.0, -100.0);
                QVERIFY(near(image, top.x(), top.y(), [](QRgb c) { return qGray(c) < 140; }));
            }
            const Pairs data{QVector2D(10.f, 20.f), QVector2D(100.f, 50.f)};
            pole.setData(data);
            rose.setData(data);
            trend.setData(data);
            pole.clearData();
            rose.clearData();
            trend.clearData();
        }
        // The bottom of the dip-direction circle is there; the strike rose keeps only the northern half.
        const QPointF bottom = toPixel(size, 0.0, 100.0);
        auto dark = [](QRgb c) { return qGray(c) < 140; };
        QVERIFY(near(render(rose, size), bottom.x(), bottom.y(), dark));
        QVERIFY(!near(render(trend, size), bottom.x(), bottom.y(), dark));
    }

    void roseDots_data()
    {
        QTest::addColumn<bool>("strike");
        QTest::addColumn<Pairs>("data");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("distance");
        // Distance shows the count against an outer value: 1 lies at 20 of 100 units, 2 at 40 and
        // 6 at 60, which fits an outer value of 5 for the small counts and 10 for six.
        QTest::newRow("one at 45") << false << Pairs{QVector2D(45.f, 30.f)} << 45.0 << 20.0;
        // 360 counts as 0 and shares a sector with 2, and the dot stands at their mean, 1 degree;
        // 200 lies in a sector of its own.
        QTest::newRow("360 counts at north")
            << false << Pairs{QVector2D(360.f, 30.f), QVector2D(2.f, 30.f), QVector2D(200.f, 10.f)} << 1.0 << 40.0;
        QTest::newRow("six in one sector") << false << Pairs(6, QVector2D(123.f, 40.f)) << 123.0 << 60.0;
        // The strike is at right angles to the dip direction, folded into the northern half: 300 +
        // 90 = 390 is 30, and 45 - 90 = -45 is 315.
        QTest::newRow("strike of 300 is 30") << true << Pairs{QVector2D(300.f, 30.f)} << 30.0 << 20.0;
        QTest::newRow("strike of 45 is 315") << true << Pairs{QVector2D(45.f, 30.f)} << 315.0 << 20.0;
    }
    void roseDots()
    {
        QFETCH(bool, strike);
        QFETCH(Pairs, data);
        QFETCH(double, azimuth);
        QFETCH(double, distance);
        const QSize size(400, 440);
        QImage image;
        if (strike) {
            PolarRoseTrendWidget::Drawing d;
            d.setData(data);
            image = render(d, size);
        } else {
            PolarRoseGapWidget::Drawing d;
            d.setData(data);
            image = render(d, size);
        }
        const QPointF p = azimuthPoint(azimuth, distance);
        const QPointF px = toPixel(size, p.x(), p.y());
        QVERIFY2(isBlue(image.pixel(px.toPoint())) || near(image, px.x(), px.y(), isBlue),
                 qPrintable(QStringLiteral("no dot at (%1, %2)").arg(px.x()).arg(px.y())));
        // Half way along the outline from the centre to the dot.
        const QPointF mid = toPixel(size, p.x() / 2, p.y() / 2);
        // With empty sectors on both sides the outline runs out from the centre to the dot and
        // back, so its half-way point must be blue.
        QVERIFY(near(image, mid.x(), mid.y(), isBlue));
    }

    // Font sizes below a pixel (or scaled below one) are drawn at one pixel: Qt refuses a pixel size of 0
    // with a warning and keeps the previous, much larger size.
    void tinyFontsNeverAskForPixelSizeZero()
    {
        // The capture must exist before the first render, since the warning it looks for is issued
        // while painting.
        LogCapture log;
        PolarCoordGapWidget::Drawing pole;
        pole.setScaleFontSize(0.4);
        pole.setTitleFontSize(0.4);
        render(pole, QSize(400, 440));
        PolarRoseGapWidget::Drawing rose;
        rose.setScaleFontSize(0.4);
        rose.setTitleFontSize(0.4);
        render(rose, QSize(400, 440));
        for (const QString &m : log.messages())
            QVERIFY2(!m.contains(QStringLiteral("setPixelSize")), qPrintable(m));
    }

    // The degree numbers and compass letters of the pole plot and the roses, at the sizes the analysis pages give
    // them on a 1366 x 768 screen and larger: every letter is drawn, all lie within the picture, none covers another
    // (340 to 20 beside N, 180 under S), and the circle keeps a share of the picture.
    void labelsApartAndWhole_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("fontPixels");
        for (int v : {int(PolarFrame::PolePlot), int(PolarFrame::DipRose), int(PolarFrame::StrikeRose)}) {
            // The enumerator indexes this array, so PolePlot, DipRose and StrikeRose must have the
            // values 0, 1 and 2 in this order.
            const char *name[] = {"pole", "dip rose", "strike rose"};
            QTest::addRow("%s, 1366 analysis column 230x260", name[v]) << v << QSize(230, 260) << 15.0;
            QTest::addRow("%s, 1366 distribution page 300x330", name[v]) << v << QSize(300, 330) << 16.0;
            QTest::addRow("%s, 400x440", name[v]) << v << QSize(400, 440) << 16.0;
            QTest::addRow("%s, large 900x940", name[v]) << v << QSize(900, 940) << 16.0;
            QTest::addRow("%s, report picture 1200x1240, 40 px", name[v]) << v << QSize(1200, 1240) << 40.0;
        }
    }
    void labelsApartAndWhole()
    {
        QFETCH(int, variant);
        QFETCH(QSize, size);
        QFETCH(double, fontPixels);
        PolarFrame::Style style;
        style.scaleFontSize = fontPixels;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // drawTitle comes first: it sets the painter's origin and scale for the circle and returns
        // that scale, which drawAxis needs.
        const double s =
            PolarFrame::drawTitle(&painter, size, QStringLiteral("t"), style, PolarFrame::Variant(variant));
        QVERIFY(s > 0.0);
        // Filled by drawAxis with the outlines of the labels it placed, in picture pixels and in
        // order of placing.
        QVector<QPolygonF> shapes;
        PolarFrame::drawAxis(&painter, s, style, PolarFrame::Variant(variant), &shapes);
        painter.end();
        // The strike rose covers the northern half alone and has three letters, so at least six
        // labels are expected there and eight on the others.
        const int letters = variant == PolarFrame::StrikeRose ? 3 : 4;
        // The letters and the four numbers are placed first, in that order.
        QVERIFY2(shapes.size() >= 2 * letters, qPrintable(QString::number(shapes.size())));
        const QRectF picture(0, 0, size.width(), size.height() - style.titleHeight);
        for (int i = 0; i < shapes.size(); ++i) {
            QVERIFY2(picture.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shapes[i].boundingRect()),
                     qPrintable(QStringLiteral("label %1 leaves the picture").arg(i)));
            for (int j = 0; j < i; ++j)
                QVERIFY2(!shapes[i].intersects(shapes[j]),
                         qPrintable(QStringLiteral("labels %1 and %2").arg(i).arg(j)));
        }
        // The circle keeps at least half of the picture's width or height.
        QVERIFY2(2 * style.radius * s >= 0.5 * std::min(size.width(), size.height() - style.titleHeight),
                 qPrintable(QString::number(2 * style.radius * s)));
        // A circle every tenth degree still has some spoke numbers.
        QVERIFY(shapes.size() > 2 * letters);
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_PICTURES"))
            image.save(QStringLiteral("/tmp/polar_%1_%2x%3.png").arg(variant).arg(size.width()).arg(size.height()));
    }

    // The numbers inside the circle (the pole plot's dips 30 and 60, the roses' counts) as drawn: along each half-axis
    // every run of ink is one number, never two run together ("6030") or closer than three blank pixels, at the sizes
    // the pages give the diagrams on a 1366 x 768 screen, smaller and larger.
    void numbersInsideTheCircleApart_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("fontPixels");
        QTest::addColumn<int>("outerValue");
        for (int v : {int(PolarFrame::PolePlot), int(PolarFrame::DipRose), int(PolarFrame::StrikeRose)}) {
            const char *name[] = {"pole", "dip rose", "strike rose"};
            QTest::addRow("%s, 1366 analysis column 886x235", name[v]) << v << QSize(886, 235) << 15.0 << 10;
            QTest::addRow("%s, 1366 distribution page 341x445", name[v]) << v << QSize(341, 445) << 16.0 << 10;
            QTest::addRow("%s, 230x260", name[v]) << v << QSize(230, 260) << 15.0 << 25;
            QTest::addRow("%s, 180x200", name[v]) << v << QSize(180, 200) << 15.0 << 10;
            QTest::addRow("%s, report picture 1200x1240, 40 px", name[v]) << v << QSize(1200, 1240) << 40.0 << 10;
        }
    }
    void numbersInsideTheCircleApart()
    {
        QFETCH(int, variant);
        QFETCH(QSize, size);
        QFETCH(double, fontPixels);
        QFETCH(int, outerValue);
        PolarFrame::Style style;
        style.scaleFontSize = fontPixels;
        style.axisPenWidth = 1.0;
        style.outerValue = outerValue;
        // Five rings: an outer value of 10 gives steps of 2 and 25 gives steps of 5, the numbers
        // listed below for the width limit.
        style.ringStep = outerValue / 5;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const double s =
            PolarFrame::drawTitle(&painter, size, QStringLiteral("t"), style, PolarFrame::Variant(variant));
        QVERIFY(s > 0.0);
        // Read after drawTitle has moved the origin and before the painter ends; it is the
        // circle's centre in pixels.
        const QPointF centre = painter.transform().map(QPointF(0.0, 0.0));
        PolarFrame::drawAxis(&painter, s, style, PolarFrame::Variant(variant));
        painter.end();
        image = image.convertToFormat(QImage::Format_RGB32);
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_PICTURES"))
            image.save(
                QStringLiteral("/tmp/polar_numbers_%1_%2x%3.png").arg(variant).arg(size.width()).arg(size.height()));

        // The widest and tallest number in pixels, with a pixel of antialiasing either side.
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(int(fontPixels));
        const QFontMetricsF fm(font);
        // The widest single number sets the limit for a run of ink, so 60 and 30 merged into one
        // run exceed it. A number the frame can draw here but missing from this list could make
        // the limit too narrow.
        double widest = 0.0;
        for (const char *text : {"30", "60", "2", "4", "6", "8", "5", "10", "15", "20"})
            widest = std::max(widest, fm.horizontalAdvance(QLatin1String(text)));
        const int maxWidth = int(std::ceil(widest)) + 2;
        const int maxHeight = int(std::ceil(fm.height())) + 2;
        // Black ink: text (the grey rings and axes are lighter).
        const auto ink = [&](int x, int y) {
            const QRgb c = image.pixel(x, y);
            return qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
        };
        // Stops 3 pixels short of the circle, so its line and the labels outside it are not taken
        // for numbers.
        const int r = int(style.radius * s) - 3; // inside the outer circle
        const int cx = int(std::lround(centre.x()));
        const int cy = int(std::lround(centre.y()));
        // Ink along a half-axis inside the circle, from 2 pixels off the centre.
        const auto inkInside = [&](int x, int y) {
            const int dx = x - cx, dy = y - cy;
            // The squared distance keeps the corners of a band, which can reach outside the
            // circle, out of the count.
            return dx * dx + dy * dy <= r * r && ink(x, y);
        };
        const auto halfAxis = [&](bool horizontal, int sign) {
            const QRect along = horizontal ? QRect(QPoint(cx + 2, cy - maxHeight), QPoint(cx + r, cy + maxHeight))
                                           : QRect(QPoint(cx - maxHeight, cy + 2), QPoint(cx + maxHeight, cy + r));
            // Moving by r + 2 mirrors the band: cx + 2 to cx + r becomes cx - r to cx - 2.
            const QRect band =
                sign > 0 ? along : (horizontal ? along.translated(-r - 2, 0) : along.translated(0, -r - 2));
            return TestInk::runs(image, band, horizontal, inkInside);
        };
        int numbers = 0;
        // Sign 1 means right or down, as y grows downward. The pole plot is read on the horizontal
        // axis, the dip rose on all four half-axes, and the strike rose on three, without the
        // lower one.
        const QVector<QPair<bool, int>> halfAxes =
            variant == PolarFrame::PolePlot  ? QVector<QPair<bool, int>>{{true, 1}, {true, -1}}
            : variant == PolarFrame::DipRose ? QVector<QPair<bool, int>>{{true, 1}, {true, -1}, {false, 1}, {false, -1}}
                                             : QVector<QPair<bool, int>>{{true, 1}, {true, -1}, {false, -1}};
        for (const auto &axis : halfAxes) {
            const QVector<TestInk::Run> found = halfAxis(axis.first, axis.second);
            for (const TestInk::Run &run : found) {
                const QString where = QStringLiteral("%1 half-axis %2: ink from %3 to %4 (the centre at %5, %6)")
                                          .arg(axis.first ? "horizontal" : "vertical")
                                          .arg(axis.second)
                                          .arg(run.from)
                                          .arg(run.to)
                                          .arg(cx)
                                          .arg(cy);
                // Along a horizontal axis the width of a number limits a run, along a vertical one
                // its height; two numbers without enough blank between them form one longer run.
                QVERIFY2(run.length() <= (axis.first ? maxWidth : maxHeight), qPrintable(where + " (run together)"));
            }
            numbers += found.size();
        }
        // The scale still reads: at least one number on each half-axis kept.
        QVERIFY2(numbers >= halfAxes.size(), qPrintable(QString::number(numbers)));
    }

    void noRoomDrawsTitleOnly_data()
    {
        QTest::addColumn<QSize>("size");
        // The side is the smaller of width and height - 40: 0 for 300 x 40, -15 for 300 x 25 and 0
        // for 0 x 200. None leaves a positive scale.
        QTest::newRow("title band only") << QSize(300, 40);
        QTest::newRow("lower than the band") << QSize(300, 25);
        QTest::newRow("no width") << QSize(0, 200);
    }
    void noRoomDrawsTitleOnly()
    {
        QFETCH(QSize, size);
        PolarCoordGapWidget::Drawing pole;
        pole.setData({QVector2D(10.f, 20.f)});
        PolarRoseGapWidget::Drawing rose;
        rose.setData({QVector2D(10.f, 20.f)});
        for (const QImage &image : {render(pole, size), render(rose, size)}) {
            QCOMPARE(countPixels(image, isBlue), 0);
            // Equal channels mean grey, black or white, so a coloured remnant of the markers would
            // show even in a shade isBlue rejects.
            QCOMPARE(countPixels(image, [](QRgb c) { return qRed(c) != qGreen(c) || qGreen(c) != qBlue(c); }), 0);
        }
        if (size.width() > 100)
            QVERIFY(countPixels(render(pole, size), [](QRgb c) { return qGray(c) < 100; }) > 0); // the title
        // The fit leaves no scale, the title routine says so and leaves the painter unscaled.
        PolarFrame::Style style;
        QVERIFY(PolarFrame::fitScale(size, style) <= 0.0);
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // The result is 0 even where the side is negative, as for 300 x 25, so callers have one
        // value to test for.
        QCOMPARE(PolarFrame::drawTitle(&painter, size, QStringLiteral("t"), style), 0.0);
        QVERIFY(painter.worldTransform().isIdentity());
        painter.end();
        // Nothing is drawn at a zero or negative scale, nor with a pen divided by one: the background and the
        // title only, with the painter as it came.
        for (const auto &calls : {record(pole, size), record(rose, size)}) {
            QVERIFY(!calls.isEmpty());
            for (const RecordingDevice::Call &call : calls) {
                QVERIFY(call.transform.isIdentity());
                // A pen width divided by a zero scale is infinite, which isfinite finds although
                // no pixel shows it.
                QVERIFY(std::isfinite(call.penWidth));
            }
        }
    }

    // The widget, an image on this thread and an image on a worker thread show the same pixels, and the
    // worker creates no widget.
    void widgetImageAndWorkerAgree()
    {
        const QSize size(360, 400);
        const Pairs data{QVector2D(10.f, 20.f), QVector2D(100.f, 50.f), QVector2D(230.f, 80.f), QVector2D(235.f, 75.f),
                         QVector2D(350.f, 5.f)};
        PolarCoordGapWidget pole;
        PolarRoseGapWidget rose;
        PolarRoseTrendWidget trend;
        pole.setData(data);
        pole.setSelectedIndex(2);
        rose.setData(data);
        trend.setData(data);
        QList<QWidget *> widgets{&pole, &rose, &trend};
        for (QWidget *w : widgets) {
            w->resize(size);
            // Images are painted with the application font, so the widgets get it too; another
            // font would change the labels.
            w->setFont(QApplication::font());
        }

        auto paintOn = [size](auto drawing) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            drawing.paint(&painter, size);
            painter.end();
            return image.convertToFormat(QImage::Format_RGB32);
        };
        const int widgetsBefore = QApplication::allWidgets().size();
        // The copies are taken on this thread before the workers start, so the workers do not read
        // the widgets.
        const PolarCoordGapWidget::Drawing poleCopy = pole.drawing();
        const PolarRoseGapWidget::Drawing roseCopy = rose.drawing();
        const PolarRoseTrendWidget::Drawing trendCopy = trend.drawing();
        QFuture<QImage> poleFuture = QtConcurrent::run([=] { return paintOn(poleCopy); });
        QFuture<QImage> roseFuture = QtConcurrent::run([=] { return paintOn(roseCopy); });
        QFuture<QImage> trendFuture = QtConcurrent::run([=] { return paintOn(trendCopy); });
        const QImage worker[3] = {poleFuture.result(), roseFuture.result(), trendFuture.result()};
        QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);

        const QImage local[3] = {paintOn(pole.drawing()), paintOn(rose.drawing()), paintOn(trend.drawing())};
        for (int i = 0; i < 3; ++i) {
            const QImage grabbed = widgets[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(grabbed.size(), size);
            QVERIFY2(grabbed == local[i], qPrintable(QString::number(i)));
            QVERIFY2(worker[i] == local[i], qPrintable(QString::number(i)));
        }
        // Selected index 2 paints red, so this shows that the selection is carried along with the
        // copied drawing.
        QVERIFY(countPixels(local[0], isRed) > 0);
    }

    void exportMenu_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("pole plot") << 0;
        QTest::newRow("dip-direction rose") << 1;
        QTest::newRow("strike rose") << 2;
    }
    void exportMenu()
    {
        QFETCH(int, which);
        PolarCoordGapWidget pole;
        PolarRoseGapWidget rose;
        PolarRoseTrendWidget trend;
        FractureDiagramWidget *w = which == 0   ? static_cast<FractureDiagramWidget *>(&pole)
                                   : which == 1 ? static_cast<FractureDiagramWidget *>(&rose)
                                                : static_cast<FractureDiagramWidget *>(&trend);
        w->resize(300, 300);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The string form is resolved at run time against the widget's meta-object, so a renamed
        // signal would not stop the build but leave the spy invalid.
        QSignalSpy spy(w, SIGNAL(exportPolarRoseImage()));

        {
            // Each helper lives in its own block, so one step's watching ends before the next step
            // starts.
            ModalHelper modal;
            modal.watchMenus();
            QVERIFY(!w->isExportMenuEnabled());
            rightClick(w);
            QCoreApplication::processEvents();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QVERIFY(modal.menusSeen().isEmpty());
        }
        w->setExportMenuEnabled(true);
        QVERIFY(w->isExportMenuEnabled());
        {
            ModalHelper modal;
            modal.watchMenus();
            rightClick(w, Qt::LeftButton);
            rightClick(w, Qt::MiddleButton);
            QCoreApplication::processEvents();
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QVERIFY(modal.menusSeen().isEmpty());
        }
        QCOMPARE(spy.count(), 0);
        {
            ModalHelper modal;
            modal.expectMenu(QStringLiteral("导出裂隙分析图"));
            rightClick(w);
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
            QCOMPARE(modal.menusSeen().size(), 1);
            QCOMPARE(modal.menusSeen().first(), QStringList{QStringLiteral("导出裂隙分析图")});
        }
        QCOMPARE(spy.count(), 1);
        {
            ModalHelper modal;
            modal.expectMenu(QString()); // closed without a choice
            rightClick(w);
            QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        }
        QCOMPARE(spy.count(), 1);
    }

    void repaintOnlyOnChange()
    {
        PolarCoordGapWidget w;
        w.resize(300, 300);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PaintCounter counter;
        w.installEventFilter(&counter);
        w.setData({QVector2D(10.f, 20.f), QVector2D(30.f, 40.f)});
        WAIT_VERIFY(counter.paints > 0);

        // Reset before the change so that the count belongs to that change: one new index, one
        // paint.
        counter.paints = 0;
        w.setSelectedIndex(1);
        WAIT_COMPARE(counter.paints, 1);
        counter.paints = 0;
        w.setSelectedIndex(1);
        // There is no event to wait for when nothing should happen, so the loop runs for 50 ms to
        // let a queued paint show up.
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);

        w.setData({QVector2D(10.f, 20.f)});
        QCOMPARE(w.drawing().selectedIndex(), -1);
        // After setData the list holds one point, so this clear is a real change and must repaint;
        // the second one finds nothing to clear.
        w.clearData();
        WAIT_VERIFY(counter.paints > 0);
        counter.paints = 0;
        w.clearData(); // already empty
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);
    }
};

// QTEST_MAIN supplies main() with an application object, needed by the widgets and fonts, and runs
// the private slots as tests. The moc output is included because the Q_OBJECT class is declared in
// a source file, not a header.
QTEST_MAIN(TestPolarDiagrams)
#include "tst_polardiagrams.moc"
