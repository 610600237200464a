/*
 * Tests a connected scatter chart of width against depth, through its copyable Drawing object and
 * through the widget that holds one. Input vectors carry width in x and depth in y; the axis
 * limits follow from the largest values, and positions follow from the limits. Pixel checks use a
 * separate copy of the position formulas, while state checks use the returned change flags and the
 * captured log. Setting data resets the selection, so tests choose the selected index after it.
 */
#include <QtTest>

#include <QApplication>
#include <QPainter>
#include <QtConcurrent>
#include <cmath>
#include <limits>

#include "fracturestats/gapdensitygraphwidget.h"
#include "support/logcapture.h"

namespace
{

using Pairs = QVector<QVector2D>;

// Starts from grey, not white, so a test can tell the chart's own white fill from a drawing that
// painted nothing. The painter is ended before the image is saved or converted.
QImage render(const GapDensityGraphWidget::Drawing &drawing, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    QPainter painter(&image);
    drawing.paint(&painter, size);
    painter.end();
    const QString dir = qEnvironmentVariable("FRACTURE_PNG_DIR");
    if (!dir.isEmpty()) {
        static int serial = 0;
        image.save(QStringLiteral("%1/widthdepth_%2.png").arg(dir).arg(++serial));
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

bool isBlack(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}

// Where the formulas put a point on a 500 x 430 chart (margins 80, 30, 20, 80: plot 400 x 320).
QPointF expected(double width, double depth, int widthMax, int depthMax)
{
    // Worked in float, like the stored points. For (4.2, 12) on axes of 20 and 40: x = 80 + 84 =
    // 164 and y = 350 - 96 = 254, so greater depth lies higher up.
    const float x = 80.f + 400.f * float(width) / float(widthMax);
    const float y = 30.f + 320.f - 320.f * float(depth) / float(depthMax);
    return QPointF(x, y);
}

} // namespace

class TestGapDensityGraph : public QObject
{
    Q_OBJECT
private slots:
    void axisMax_data()
    {
        QTest::addColumn<double>("largest");
        QTest::addColumn<int>("axis");
        // The limit rises to the next multiple of ten, but an exact multiple stays: 235.4 and 240
        // both give 240. The floor of 10 keeps a later division by the axis maximum away from
        // zero, including for negative and NaN input.
        QTest::newRow("235.4") << 235.4 << 240;
        QTest::newRow("exactly 240") << 240.0 << 240;
        QTest::newRow("12 mm") << 12.0 << 20;
        QTest::newRow("10") << 10.0 << 10;
        QTest::newRow("0.3") << 0.3 << 10;
        QTest::newRow("all zero") << 0.0 << 10;
        QTest::newRow("negative") << -5.0 << 10;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 10;
    }
    void axisMax()
    {
        QFETCH(double, largest);
        QFETCH(int, axis);
        QCOMPARE(GapDensityGraphWidget::Drawing::axisMax(largest), axis);
    }

    void markersWhereTheFormulasPutThem()
    {
        const QSize size(500, 430);
        const Pairs points{QVector2D(4.2f, 12.0f), QVector2D(0.f, 20.25f), QVector2D(12.f, 30.5f)};
        GapDensityGraphWidget::Drawing drawing;
        drawing.setData(points);
        QCOMPARE(drawing.widthAxisMax(), 20);
        QCOMPARE(drawing.depthAxisMax(), 40);
        // Selected after setData, which would otherwise clear the choice; index 2 is the marker
        // expected in red.
        drawing.setSelectedIndex(2);
        const QImage image = render(drawing, size);
        for (int i = 0; i < points.size(); ++i) {
            const QPointF p = expected(points[i].x(), points[i].y(), 20, 40);
            QCOMPARE(drawing.position(size, points[i]), p);
            // A filled 6-pixel square whose top-left corner is the position.
            const QRgb inside = image.pixel(int(p.x()) + 3, int(p.y()) + 3);
            QVERIFY2(i == 2 ? isRed(inside) : isBlack(inside), qPrintable(QString::number(i)));
        }
        // The line joins the points in list order: half way from point 0 to point 1.
        const QPointF a = expected(4.2, 12.0, 20, 40);
        const QPointF b = expected(0.0, 20.25, 20, 40);
        // (164, 254) and (80, 188) meet at (122, 221), well clear of both markers, so neither
        // marker can supply the dark ink looked for there.
        const QPointF mid = (a + b) / 2;
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || qGray(image.pixel(int(mid.x()) + dx, int(mid.y()) + dy)) < 120;
        QVERIFY(found);
        // White fill over the whole chart.
        QCOMPARE(image.pixel(490, 5), qRgb(255, 255, 255));
    }

    // An attitude mark stores width 0: the points stand on the depth axis of a 0 to 10 mm axis.
    void zeroWidthsStandOnTheDepthAxis()
    {
        const QSize size(500, 430);
        GapDensityGraphWidget::Drawing drawing;
        drawing.setData({QVector2D(0.f, 5.f), QVector2D(0.f, 8.f)});
        QCOMPARE(drawing.widthAxisMax(), 10);
        const QPointF p = drawing.position(size, QVector2D(0.f, 5.f));
        QCOMPARE(p, QPointF(80, 30 + 320 - 320 * 5.0 / 10));
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        const QImage image = render(drawing, size);
        // Depth 5 on an axis of 10 gives y = 350 - 160 = 190, so pixel (83, 193) is the middle of
        // that marker.
        QVERIFY(isBlack(image.pixel(83, int(p.y()) + 3)));
    }

    void selectionAndClearing()
    {
        GapDensityGraphWidget::Drawing drawing;
        QVERIFY(drawing.setData(
            {QVector2D(1.f, 2.f), QVector2D(2.f, 3.f), QVector2D(3.f, 4.f), QVector2D(4.f, 5.f), QVector2D(5.f, 6.f)}));
        QVERIFY(drawing.setSelectedIndex(3));
        QVERIFY(!drawing.setSelectedIndex(3)); // no repaint for the same index
        QVERIFY(drawing.setSelectedIndex(9));  // beyond the list: highlights nothing
        const QImage image = render(drawing, QSize(500, 430));
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += isRed(image.pixel(x, y)) ? 1 : 0;
        QCOMPARE(red, 0);
        drawing.setData({QVector2D(1.f, 2.f)});
        QCOMPARE(drawing.selectedIndex(), -1);
        // Capture begins here so that the count covers the two clears alone: the second returns
        // false yet still logs.
        LogCapture log;
        QVERIFY(drawing.clearData());
        QVERIFY(!drawing.clearData());
        QCOMPARE(log.count(QStringLiteral("清除散点连线图数据!")), 2);
    }

    void emptyPaintsNothing()
    {
        LogCapture log;
        GapDensityGraphWidget::Drawing drawing;
        // With no points the drawing returns before its white fill, so the grey put down by render
        // stays.
        const QImage image = render(drawing, QSize(300, 300));
        QCOMPARE(image.pixel(150, 150), QColor(Qt::gray).rgb());
        QVERIFY(log.contains(QStringLiteral("数据为空，直接返回!\r\n")));
    }

    void onePointAndAxisLog()
    {
        LogCapture log;
        GapDensityGraphWidget::Drawing drawing;
        // One point makes minimum and maximum equal. 235.4 has no exact float form, hence
        // 235.399994 in the log, while the axis rounds up to 240.
        drawing.setData({QVector2D(12.f, 235.4f)});
        const QImage image = render(drawing, QSize(500, 430));
        const QPointF p = expected(12.0, 235.4, 20, 240);
        QVERIFY(isBlack(image.pixel(int(p.x()) + 3, int(p.y()) + 3)));
        QVERIFY2(log.contains(QStringLiteral("裂隙深度最小值，最大值 ... 235.399994, 235.399994, 0 ~ 240")),
                 qPrintable(log.messages().join('|')));
        QVERIFY(log.contains(QStringLiteral("裂隙宽度最小值，最大值 ... 12.000000, 12.000000, 0 ~ 20")));
    }

    void widgetImageAndWorkerAgree()
    {
        const QSize size(520, 420);
        GapDensityGraphWidget widget;
        widget.resize(size);
        // A painter on an image starts with the application font, so the widget must use the same
        // one for the pixels to match.
        widget.setFont(QApplication::font());
        widget.setData({QVector2D(3.f, 2.f), QVector2D(0.f, 7.5f), QVector2D(9.f, 11.f)});
        widget.setSelectedIndex(1);
        const GapDensityGraphWidget::Drawing copy = widget.drawing();
        auto paintOn = [size](const GapDensityGraphWidget::Drawing &d) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            d.paint(&painter, size);
            painter.end();
            return image.convertToFormat(QImage::Format_RGB32);
        };
        const int before = QApplication::allWidgets().size();
        // The lambda holds its own copies of the drawing and the paint function, so the worker
        // touches no widget; result() waits for it before the widget count is compared.
        const QImage worker = QtConcurrent::run([=] { return paintOn(copy); }).result();
        QCOMPARE(QApplication::allWidgets().size(), before);
        QVERIFY(widget.grab().toImage().convertToFormat(QImage::Format_RGB32) == worker);
    }
};

QTEST_MAIN(TestGapDensityGraph)
#include "tst_gapdensitygraph.moc"
