/*
 * Checks the density plot of fracture poles from the numbers up to the painted pixels. Pairs of
 * dip direction and dip go into a Drawing, which computes a density at the nodes of a hemisphere
 * grid, derives the maximum and the colour bands from it, and paints net and legend. The numeric
 * tests compare grid nodes with an independent formula in double precision, while the painting
 * tests render to an image or record the texts drawn. A Drawing must have its data set before its
 * grid, maximum or bands are read, and a new resolution is followed by a new setData before the
 * grid is checked.
 */
#include <QtTest>

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QtConcurrent>
#include <cmath>

#include "fracturestats/fisherdensity.h"
#include "fracturestats/fisherdensitywidget.h"
#include "support/textrecorder.h"
#include "support/logcapture.h"

namespace
{

using Pairs = QVector<QVector2D>;

// The density as the formula reads, all in double precision: poles are downward normals.
double referenceDensity(double nodeTrend, double nodePlunge, const Pairs &pairs, double kappa = 20.0)
{
    // Degrees to radians. The lambda below turns trend and plunge into a unit vector with east
    // first, north second and down third, so plunge 90 gives (0, 0, 1).
    const double d = M_PI / 180.0;
    auto vec = [d](double t, double p, double out[3]) {
        out[0] = std::sin(t * d) * std::cos(p * d);
        out[1] = std::cos(t * d) * std::cos(p * d);
        out[2] = std::sin(p * d);
    };
    double node[3];
    vec(nodeTrend, nodePlunge, node);
    double sum = 0.0;
    for (const QVector2D &pair : pairs) {
        double pole[3];
        // The pole of a plane points away from its dip direction, and steep planes have flat
        // poles: the pair 90/30 gives trend 270 and plunge 60.
        vec(std::fmod(pair.x() + 180.0, 360.0), 90.0 - pair.y(), pole);
        // Both vectors have length 1, so the dot product is the cosine of the angle between node
        // and pole.
        const double c = node[0] * pole[0] + node[1] * pole[1] + node[2] * pole[2];
        // Rounding can push the cosine slightly outside -1 to 1, hence the clamp before the
        // exponential. The factor in front makes the Fisher distribution integrate to 1 over the
        // sphere.
        sum += kappa / (4.0 * M_PI * std::sinh(kappa)) * std::exp(kappa * std::min(1.0, std::max(-1.0, c)));
    }
    // The mean over the poles is scaled by 2 pi, the area of the half sphere, so an even spread
    // over it would read 1. A single pole at its own node gives kappa / (1 - exp(-2 kappa)), which
    // for 20 is practically 20. No pairs give 0 instead of a division by zero.
    return pairs.isEmpty() ? 0.0 : 2.0 * M_PI * sum / pairs.size();
}

// The grid is stored ring by ring from plunge 0 down, with azimuth running fastest. At step 6 a
// ring has 600 nodes, so azimuth 270.0 and plunge 60.0 lie at 100 x 600 + 450 = 60450. Both angles
// must be multiples of the step and the azimuth below 3600, or the index names another node.
int nodeIndex(int azimuthTenths, int plungeTenths, int step)
{
    return (plungeTenths / step) * (3600 / step) + azimuthTenths / step;
}

// Paints over a plain background, so a pixel that still has the background colour was not painted.
// The result is converted to a format without alpha to make pixel values directly comparable.
QImage render(const FisherDensityWidget::Drawing &drawing, const QSize &size, QColor background = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    drawing.paint(&painter, size);
    // The painter has to finish before the image is saved and converted.
    painter.end();
    const QString dir = qEnvironmentVariable("FRACTURE_PNG_DIR");
    if (!dir.isEmpty()) {
        // Counts across the calls of the whole run, so pictures from different tests do not
        // overwrite each other in the chosen directory.
        static int serial = 0;
        image.save(QStringLiteral("%1/fisher_%2.png").arg(dir).arg(++serial));
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// The tolerance applies to each channel separately and is inclusive; the default of 0 asks for the
// exact colour.
bool sameColour(QRgb a, QColor b, int tolerance = 0)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

// The slots build their own drawings and share no members, so they can be run one at a time. Slots
// ending in _data fill the table for the slot of the same name without that ending.
class TestFisherDensity : public QObject
{
    Q_OBJECT
private slots:
    void gridSizes()
    {
        // A step of 0.6 degrees gives 600 azimuths and 151 plunges, both 0 and 90 included: 600 x
        // 151 = 90600. A step of 0.4 degrees gives 900 x 226 = 203400.
        QCOMPARE(FisherDensity::buildGrid(6, 6).size(), 90600);
        QCOMPARE(FisherDensity::buildGrid(4, 4).size(), 203400);

        FisherDensityWidget::Drawing drawing;
        drawing.setData({QVector2D(10.f, 20.f)});
        QCOMPARE(drawing.grid().size(), 90600);
        drawing.setDpi(300);
        // Data is set again after the change of resolution, and the larger grid is expected from
        // then on.
        drawing.setData({QVector2D(10.f, 20.f)});
        QCOMPARE(drawing.grid().size(), 203400);
        QCOMPARE(drawing.legendRect(QSize(2000, 1000)).width(), 800);
        // The finer grid stays once chosen.
        drawing.setDpi(150);
        drawing.setData({QVector2D(10.f, 20.f)});
        QCOMPARE(drawing.grid().size(), 203400);
        // Unlike the grid, the legend width does follow the resolution back down.
        QCOMPARE(drawing.legendRect(QSize(2000, 1000)).width(), 260);

        // The first ring is horizontal, north first; the last node of the grid points straight down.
        const auto &grid = FisherDensity::buildGrid(6, 6);
        // Component 1 is north, component 0 east and component 2 down, the same order as in
        // referenceDensity.
        QCOMPARE(grid[0].direction[1], 1.f);
        QCOMPARE(grid[150].direction[0], 1.f); // azimuth 90 (150 steps of 0.6)
        QCOMPARE(grid.last().direction[2], 1.f);
    }

    // The poles are downward normals projected from the lower half of the sphere: the legend says so in the column
    // right of the net, under the projection's name.
    void legendNamesTheLowerHemisphere()
    {
        FisherDensityWidget::Drawing drawing;
        drawing.setData({QVector2D(10.f, 20.f), QVector2D(200.f, 60.f)});
        const QSize size(1200, 800);
        // The recorder stands in for a picture and keeps each text with its position, which makes
        // the wording and the placing testable without reading pixels.
        TextRecorder device(size);
        QPainter painter(&device);
        drawing.paint(&painter, size);
        painter.end();
        QStringList texts;
        for (const TextRecorder::Text &t : device.texts())
            texts << t.text;
        const int projection = texts.indexOf(QStringLiteral("Equal Angle"));
        QVERIFY2(projection >= 0, qPrintable(texts.join(QLatin1Char('|'))));
        // The two names must be drawn directly one after the other. value() gives an empty string
        // past the end of the list, so this line also protects the at() calls below.
        QCOMPARE(texts.value(projection + 1), QStringLiteral("Lower Hemisphere"));
        QVERIFY(!texts.contains(QStringLiteral("Upper Hemisphere")));
        const QRect legend = drawing.legendRect(size);
        const QPointF at = device.texts().at(projection + 1).at;
        QVERIFY2(at.x() >= legend.left() && at.x() <= legend.right(), qPrintable(QString::number(at.x())));
        // Painter y grows downwards, so the larger value is the lower line.
        QVERIFY(at.y() > device.texts().at(projection).at.y());
    }

    // The legend beside the net at the sizes the density page takes on a 1366 x 768 screen and larger: every text
    // whole within the picture, none over another, the title under the notes at the foot.
    void legendWhole_data()
    {
        // The sizes differ in height as well as width, because a short page forces the legend
        // lines closer together.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366 x 768 page") << QSize(900, 460);
        QTest::newRow("short") << QSize(700, 380);
        QTest::newRow("1920 x 1080 page") << QSize(1400, 800);
    }
    void legendWhole()
    {
        QFETCH(QSize, size);
        FisherDensityWidget::Drawing drawing;
        drawing.setData({QVector2D(10.f, 20.f), QVector2D(200.f, 60.f), QVector2D(120.f, 45.f)});
        const QVector<FisherDensityWidget::Drawing::LegendText> texts = drawing.legendTexts(size);
        QVERIFY(texts.size() > 8);
        // The title must be the last entry in the list, since it stands at the foot.
        QCOMPARE(texts.last().text, QStringLiteral("结构面几何数据分析"));
        QVector<QRect> inks;
        for (int i = 0; i < texts.size(); ++i) {
            // The font is rebuilt from the size and weight the legend reports, so the measured
            // height is that of the text as drawn; 75 and 50 are Qt 5's bold and normal weights.
            QFont font;
            font.setPointSize(texts[i].pointSize);
            font.setWeight(texts[i].bold ? 75 : 50);
            const QFontMetrics fm(font);
            // Each line is centred in its box by height.
            const QRect &box = texts[i].rect;
            // The height comes from the font and not from the box, because a line taller than its
            // box would run into its neighbours although the boxes themselves stay apart.
            const QRect ink(box.left(), box.center().y() - fm.height() / 2, box.width(), fm.height());
            QVERIFY2(QRect(QPoint(0, 0), size).contains(ink), qPrintable(texts[i].text));
            // Compares with the earlier lines only, so each pair is tested once. One pixel is
            // taken off top and bottom of both, which lets lines touch without counting as an
            // overlap.
            for (int j = 0; j < i; ++j)
                QVERIFY2(!inks[j].adjusted(0, 1, 0, -1).intersects(ink.adjusted(0, 1, 0, -1)),
                         qPrintable(texts[j].text + QStringLiteral(" and ") + texts[i].text));
            inks << ink;
        }
    }

    // Trend is the dip direction plus 180, wrapped at 360, and plunge is 90 minus the dip. For
    // 200/90 that is 380 - 360 = 20 and 0; a direction of 360 gives 540 - 360 = 180, the same as
    // 0.
    void poleIsTheDownwardNormal_data()
    {
        QTest::addColumn<QVector2D>("pair");
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::newRow("east dipping 30") << QVector2D(90.f, 30.f) << 270.0 << 60.0;
        // A vertical pole has no real direction, but its trend still follows the rule and must be
        // 180.
        QTest::newRow("horizontal") << QVector2D(0.f, 0.f) << 180.0 << 90.0;
        QTest::newRow("vertical") << QVector2D(200.f, 90.f) << 20.0 << 0.0;
        QTest::newRow("360 like 0") << QVector2D(360.f, 45.f) << 180.0 << 45.0;
    }
    void poleIsTheDownwardNormal()
    {
        QFETCH(QVector2D, pair);
        QFETCH(double, trend);
        QFETCH(double, plunge);
        const QPointF pole = FisherDensity::poleOf(pair);
        QCOMPARE(pole.x(), trend);
        QCOMPARE(pole.y(), plunge);
    }

    void densitiesMatchTheFormula_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::newRow("one") << Pairs{QVector2D(90.f, 30.f)};
        QTest::newRow("two apart") << Pairs{QVector2D(45.f, 60.f), QVector2D(250.f, 20.f)};
        QTest::newRow("three close") << Pairs{QVector2D(120.f, 40.f), QVector2D(125.f, 42.f), QVector2D(118.f, 35.f)};
    }
    void densitiesMatchTheFormula()
    {
        QFETCH(Pairs, pairs);
        FisherDensityWidget::Drawing drawing;
        drawing.setData(pairs);
        // Azimuth and plunge in tenths of a degree, all multiples of 6 as nodeIndex requires. They
        // include the first node, the last azimuth of a ring (3594) and a node of the bottom ring
        // (plunge 900).
        const QVector<QPoint> nodes{{0, 0}, {2700, 600}, {1200, 300}, {450, 900}, {3594, 450}, {2100, 120}, {660, 300}};
        for (const QPoint &n : nodes) {
            const double got = drawing.grid()[nodeIndex(n.x(), n.y(), 6)].density;
            const double want = referenceDensity(n.x() / 10.0, n.y() / 10.0, pairs);
            // An absolute tolerance, because far from the poles the densities are close to 0,
            // where a relative one would be far too strict.
            QVERIFY2(std::abs(got - want) < 1e-5,
                     qPrintable(QStringLiteral("node %1/%2: %3 vs %4").arg(n.x()).arg(n.y()).arg(got).arg(want)));
        }
    }

    void singleFractureExample()
    {
        LogCapture log;
        FisherDensityWidget::Drawing drawing;
        drawing.setData({QVector2D(90.f, 30.f)});
        // The pole at 270/60 falls exactly on a node, since 270 / 0.6 = 450 and 60 / 0.6 = 100, so
        // the maximum reaches the full peak of 20.
        QVERIFY(std::abs(drawing.maxConcentration() - 20.0) < 1e-9);
        QVERIFY(log.contains(QStringLiteral("获取最大浓度 ... 90600, %1").arg(drawing.maxConcentration(), 0, 'f', 6)));
        // Ten bands up to 20 are 2 wide, so they run from 0 to 2 up to 18 to 20.
        QCOMPARE(drawing.bands().size(), 10);
        QCOMPARE(drawing.bands().first().from, 0.f);
        QCOMPARE(drawing.bands().first().to, 2.f);
        QCOMPARE(drawing.bands().last().from, 18.f);
        QCOMPARE(drawing.bands().last().to, 20.f);

        // 760 x 500: the net is 500 x 500, centre (250, 250), radius 250 - 40; the pole (trend 270, plunge
        // 60) lies due west at R tan 15 degrees and is the hot spot, in the last (red) colour.
        const QSize size(760, 500);
        QPointF centre;
        double R = 0;
        // The legend takes 260 of the 760 pixels, which leaves the square of 500 for the net.
        drawing.netGeometry(size, &centre, &R);
        QCOMPARE(centre, QPointF(250, 250));
        QCOMPARE(R, 210.0);
        const QImage image = render(drawing, size);
        // 210 x tan 15 degrees is about 56.3, so the hot spot is read at x = 194 and its mirror
        // point at x = 306.
        const double d = R * std::tan(15.0 * M_PI / 180.0);
        QVERIFY(sameColour(image.pixel(int(std::lround(250 - d)), 250), QColor(255, 0, 0)));
        // The mirror point is 60 degrees from the pole. There the density is about 20 x exp(-10),
        // or 0.0009, which is almost the bottom of the first band; the tolerance of 2 allows for
        // that small step in colour.
        QVERIFY(sameColour(image.pixel(int(std::lround(250 + d)), 250), QColor(0, 0, 255), 2));
        // Nothing of the net in the legend column; the net's rim is black.
        QVERIFY(qGray(image.pixel(250, int(250 - R - 2))) < 60);
    }

    void poleBetweenNodes()
    {
        // Trend 270.3 and plunge 60.3 lie midway between nodes 0.6 apart, so no node sees the full
        // peak. The nearest ones are about 0.34 degrees away and give roughly 19.99.
        const Pairs pairs{QVector2D(90.3f, 29.7f)}; // pole trend 270.3, plunge 60.3
        FisherDensityWidget::Drawing drawing;
        drawing.setData(pairs);
        QVERIFY(drawing.maxConcentration() < 20.0);
        QVERIFY(drawing.maxConcentration() > 19.0);
        // Three of the four nodes around the pole, where the density is highest.
        for (const QPoint &n : QVector<QPoint>{{2700, 600}, {2706, 606}, {2700, 606}}) {
            const double got = drawing.grid()[nodeIndex(n.x(), n.y(), 6)].density;
            QVERIFY(std::abs(got - referenceDensity(n.x() / 10.0, n.y() / 10.0, pairs)) < 1e-5);
        }
    }

    // The expected width is the maximum divided by the ten bands, rounded up to the next multiple
    // of 0.5: 7.3 gives 0.73 and so 1.0, while 20 gives exactly 2.0 and stays there. A maximum of
    // 0 gives bands of width 0.
    void bandWidths_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("width");
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("0.1") << 0.1 << 0.5;
        QTest::newRow("5") << 5.0 << 0.5;
        QTest::newRow("just above 5") << 5.0001 << 1.0;
        QTest::newRow("7.3") << 7.3 << 1.0;
        QTest::newRow("20") << 20.0 << 2.0;
    }
    void bandWidths()
    {
        QFETCH(double, maximum);
        QFETCH(double, width);
        const auto bands = FisherDensity::bands(maximum, 10);
        QCOMPARE(bands.size(), 10);
        for (int i = 0; i < 10; ++i) {
            // The bounds are multiples of 0.5, which a float holds exactly, so widening them to
            // double adds no error. Each band has to begin where the one before it ends.
            QCOMPARE(double(bands[i].from), i * width);
            QCOMPARE(double(bands[i].to), (i + 1) * width);
        }
        // Asking for no bands gives an empty list whatever the maximum.
        QVERIFY(FisherDensity::bands(maximum, 0).isEmpty());
    }

    // The bands are 1 wide here, and the colour moves evenly across a band: 0.25 is a quarter of
    // the way through band 0. A value on an edge counts to the band below it, and values outside
    // the range take the colour of the nearest end.
    void colours_data()
    {
        QTest::addColumn<double>("density");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("halfway in band 2") << 2.5 << QColor(0, 239, 222);
        QTest::newRow("band 0 floor") << 0.0 << QColor(0, 0, 255);
        QTest::newRow("below the first band") << -1.0 << QColor(0, 0, 255);
        QTest::newRow("quarter in band 0") << 0.25 << QColor(0, 32, 254);
        QTest::newRow("band edge takes the lower band's top") << 3.0 << QColor(0, 255, 192);
        QTest::newRow("last band flat") << 9.5 << QColor(255, 0, 0);
        QTest::newRow("9 is flat red") << 9.0 << QColor(255, 0, 0);
        QTest::newRow("above the last") << 11.0 << QColor(255, 0, 0);
    }
    void colours()
    {
        QFETCH(double, density);
        QFETCH(QColor, colour);
        const auto bands = FisherDensity::bands(7.3, 10);
        QCOMPARE(FisherDensity::colorForDensity(density, bands, FisherDensity::defaultRamp()), colour);
        // Without bands the colour is blue for any density, so there is always something valid to
        // paint.
        QCOMPARE(FisherDensity::colorForDensity(density, {}, FisherDensity::defaultRamp()), QColor(Qt::blue));
    }

    // The distance from the centre is R x tan((90 - plunge) / 2): plunge 60 gives 100 x tan 15
    // degrees, about 26.8, and plunge 0 gives the full radius. North is negative because y grows
    // downwards.
    void projection_data()
    {
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::addColumn<QPointF>("point");
        const double t15 = 100.0 * std::tan(15.0 * M_PI / 180.0);
        QTest::newRow("vertical at the centre") << 0.0 << 90.0 << QPointF(0, 0);
        QTest::newRow("horizontal north on the rim") << 0.0 << 0.0 << QPointF(0, -100);
        QTest::newRow("horizontal east on the rim") << 90.0 << 0.0 << QPointF(100, 0);
        QTest::newRow("west at 60") << 270.0 << 60.0 << QPointF(-t15, 0);
        QTest::newRow("south at 60") << 180.0 << 60.0 << QPointF(0, t15);
    }
    void projection()
    {
        QFETCH(double, trend);
        QFETCH(double, plunge);
        QFETCH(QPointF, point);
        // The vector is in single precision, which is why the result is compared within 1e-4
        // instead of exactly.
        float v[3];
        FisherDensity::unitVector(trend, plunge, v);
        const QPointF p = FisherDensity::projectEqualAngle(v, QPointF(0, 0), 100.0);
        QVERIFY2(std::abs(p.x() - point.x()) < 1e-4 && std::abs(p.y() - point.y()) < 1e-4,
                 qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
        // Straight up is the one direction this projection cannot place, as its image lies at
        // infinity. The function answers with NaN, so callers have to test for it before drawing.
        const float up[3] = {0.f, 0.f, -1.f};
        QVERIFY(std::isnan(FisherDensity::projectEqualAngle(up, QPointF(0, 0), 100.0).x()));
    }

    // Covers three states without data: nothing set yet, an empty list set, and data cleared
    // again. The grey background must survive in each, so paint() may not even fill the area.
    void emptyPaintsNothing()
    {
        LogCapture log;
        FisherDensityWidget::Drawing drawing;
        const QSize size(600, 400);
        QImage image = render(drawing, size, Qt::gray);
        QCOMPARE(image.pixel(10, 10), QColor(Qt::gray).rgb());
        drawing.setData({});
        // An empty list still goes through the grid of 90600 nodes and reports a maximum of 0.
        QVERIFY(log.contains(QStringLiteral("获取最大浓度 ... 90600, 0.000000")));
        image = render(drawing, size, Qt::gray);
        QCOMPARE(image.pixel(300, 200), QColor(Qt::gray).rgb());
        drawing.setData({QVector2D(1.f, 2.f)});
        drawing.clearData();
        image = render(drawing, size, Qt::gray);
        QCOMPARE(image.pixel(300, 200), QColor(Qt::gray).rgb());
    }

    // A widget narrower than the legend and the net margins has no room for a net: legend only.
    void narrowDrawsLegendOnly()
    {
        FisherDensityWidget::Drawing drawing;
        drawing.setData({QVector2D(90.f, 30.f)});
        const QSize size(320, 500);
        QPointF centre;
        double R = 0;
        drawing.netGeometry(size, &centre, &R);
        // The legend leaves 320 - 260 = 60 pixels, and half of that less the margin of 40 is -10.
        // A radius of 0 or less means there is no net to draw.
        QVERIFY(R <= 0);
        const QImage image = render(drawing, size);
        // The 60 columns left of the legend must stay white; sampling every seventh row keeps the
        // check short.
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 500; y += 7)
                QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
        // The colour bar of the legend: column x = 60 + 10 onwards, first cell ramp colour 0 (the legend drawn closer
        // where the picture is shorter than its measures: the first band's label gives its row).
        const int firstBand = drawing.legendTexts(size).at(3).rect.top();
        // x = 80 lies 10 pixels inside the colour bar and 5 pixels below the top of the first
        // band's label, clear of the edges of the cell.
        QVERIFY(sameColour(image.pixel(60 + 20, firstBand + 5), QColor(0, 0, 255)));
    }

    void parallelIsBitIdentical()
    {
        QVector<QVector2D> pairs;
        // The fixed seed gives the same 60 pairs in each run, so a failure can be repeated.
        QRandomGenerator random(11);
        for (int i = 0; i < 60; ++i)
            pairs << QVector2D(float(random.bounded(360.0)), float(random.bounded(90.0)));
        FisherDensityWidget::Drawing serial;
        serial.setParallel(false);
        serial.setData(pairs);
        FisherDensityWidget::Drawing parallel;
        parallel.setData(pairs);
        QCOMPARE(serial.grid().size(), parallel.grid().size());
        for (int i = 0; i < serial.grid().size(); ++i)
            if (serial.grid()[i].density != parallel.grid()[i].density)
                QFAIL(qPrintable(QStringLiteral("node %1 differs").arg(i)));
        QCOMPARE(serial.maxConcentration(), parallel.maxConcentration());
    }

    void widgetAndImageAgree()
    {
        const QSize size(700, 460);
        FisherDensityWidget widget;
        widget.resize(size);
        // The widget is given the application font, the font a painter on a plain image starts
        // from, so the texts can match.
        widget.setFont(QApplication::font());
        widget.setData({QVector2D(90.f, 30.f), QVector2D(100.f, 35.f), QVector2D(300.f, 70.f)});
        const QImage grabbed = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Point sizes follow the target's resolution: give the image the widget's.
        image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
        // Dots per metre are dots per inch divided by 0.0254: 96 becomes 3780.
        image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
        image.fill(Qt::white);
        // Widgets may be created in the GUI thread only, so painting in the worker must not make
        // any. The count is taken before and compared after.
        const int before = QApplication::allWidgets().size();
        const FisherDensityWidget::Drawing copy = widget.drawing();
        // The lambda holds its own copies of drawing and image, so the worker touches nothing of
        // the widget. It is mutable because painting changes the captured image, and result()
        // waits until the worker is done.
        QImage worker = QtConcurrent::run([copy, image]() mutable {
                            QPainter painter(&image);
                            copy.paint(&painter, image.size());
                            painter.end();
                            return image.convertToFormat(QImage::Format_RGB32);
                        }).result();
        QCOMPARE(QApplication::allWidgets().size(), before);
        int differing = 0;
        QPoint first;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (worker.pixel(x, y) != grabbed.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        // The counter goes up for each differing pixel, but the position is stored for the first
        // one alone. The two resolutions are reported as well, since unequal ones would change the
        // text sizes.
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, first at (%2, %3); dpm %4 %5")
                                                .arg(differing)
                                                .arg(first.x())
                                                .arg(first.y())
                                                .arg(grabbed.dotsPerMeterX())
                                                .arg(worker.dotsPerMeterX())));
    }
};

// The generated main has to create a QApplication, because one test builds a widget and others use
// fonts.
QTEST_MAIN(TestFisherDensity)
#include "tst_fisherdensity.moc"
