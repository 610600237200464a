/*
 * Checks the histogram's arithmetic directly and its painting by pixel. The static functions that
 * sort dips into classes and choose share steps and labels are called with plain numbers. A
 * drawing object is then painted onto a white image by one helper, and colour predicates probe
 * that image where a bar, axis or text must or must not appear. The last test compares the
 * widget's own picture with images painted from its drawing on the test's thread and on a worker
 * thread.
 */
#include <QtTest>

#include <QApplication>
#include <QPainter>
#include <QtConcurrent>
#include <cmath>
#include <limits>

#include "fracturestats/polarhistogramwidget.h"

namespace
{

using Pairs = QVector<QVector2D>;
using Shares = QVector<double>;

bool isBlue(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110;
}

// Saturated blue is dark too: (0, 0, 255) has a grey value of 39. A probe meant for an axis or
// text must therefore sit where no bar runs.
bool isDark(QRgb c)
{
    return qGray(c) < 110;
}

// Accepts a match within one pixel each way, so rounding or antialiasing of a line does not fail a
// test. The rectangle test keeps probes at the border inside the image.
template <typename Pred> bool near(const QImage &image, int x, int y, Pred pred)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(x + dx, y + dy) && pred(image.pixel(x + dx, y + dy)))
                return true;
    return false;
}

// Has no bounds check, so the area must lie within the image. An empty area counts 0, because
// QRect then gives a bottom or right below its top or left.
template <typename Pred> int countPixels(const QImage &image, const QRect &area, Pred pred)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

QImage render(const PolarHistogramWidget::Drawing &drawing, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.paint(&painter, size);
    // The painter must be finished before the image is saved or converted.
    painter.end();
    const QString dir = qEnvironmentVariable("FRACTURE_PNG_DIR");
    if (!dir.isEmpty()) {
        // The counter has no lock, so calls must not overlap while the directory is set. The
        // worker test keeps to this by waiting for its result before it renders again.
        static int serial = 0;
        image.save(QStringLiteral("%1/histogram_%2.png").arg(dir).arg(++serial));
    }
    // RGB32 drops the alpha channel, which puts every rendered image in the same format as the
    // converted widget grab for comparison with ==.
    return image.convertToFormat(QImage::Format_RGB32);
}

// The dip goes into y. The constant x shows up in no expected result.
Pairs dips(std::initializer_list<float> values)
{
    Pairs out;
    for (float v : values)
        out << QVector2D(123.f, v);
    return out;
}

} // namespace

class TestPolarHistogram : public QObject
{
    Q_OBJECT
private slots:
    void classShares_data()
    {
        QTest::addColumn<Pairs>("data");
        QTest::addColumn<Shares>("shares");
        QTest::addColumn<double>("maxShare");
        QTest::newRow("none") << Pairs() << Shares(9, 0.0) << 0.0;
        QTest::newRow("one at 35") << dips({35.f}) << Shares{0, 0, 0, 1, 0, 0, 0, 0, 0} << 1.0;
        // A class takes its lower edge and leaves its upper one to the next: 9.99 is in class 0,
        // 10 in class 1. The last class also takes 90, so 89.9 and 90 give it 2 of 5, or 0.4.
        QTest::newRow("class edges") << dips({0.f, 9.99f, 10.f, 89.9f, 90.f}) << Shares{0.4, 0.2, 0, 0, 0, 0, 0, 0, 0.4}
                                     << 0.4;
        // Dips outside 0..90 fall in no class but still count in the number of fractures.
        QTest::newRow("outside the axis")
            << dips({-1.f, 95.f, 45.f, 45.f}) << Shares{0, 0, 0, 0, 0.5, 0, 0, 0, 0} << 0.5;
        // NaN falls in no class yet counts in the total, so the 5 has a share of 1/2.
        QTest::newRow("not a number") << dips({std::numeric_limits<float>::quiet_NaN(), 5.f})
                                      << Shares{0.5, 0, 0, 0, 0, 0, 0, 0, 0} << 0.5;
        QTest::newRow("a quarter each") << dips({25.f, 45.f, 55.f, 65.f})
                                        << Shares{0, 0, 0.25, 0, 0.25, 0.25, 0.25, 0, 0} << 0.25;
    }
    void classShares()
    {
        QFETCH(Pairs, data);
        QFETCH(Shares, shares);
        QFETCH(double, maxShare);
        // Starts at a value no share can have, so the test fails if the function leaves it
        // unwritten, even for empty data.
        double largest = -1.0;
        const Shares got = PolarHistogramWidget::Drawing::classShares(data, 0.0, 90.0, 9, &largest);
        QCOMPARE(got.size(), 9);
        // An absolute tolerance suits expected shares of zero, where a relative one would allow no
        // rounding at all.
        for (int k = 0; k < 9; ++k)
            QVERIFY2(std::abs(got[k] - shares[k]) < 1e-12,
                     qPrintable(QStringLiteral("class %1: %2").arg(k).arg(got[k])));
        QCOMPARE(largest, maxShare);
    }

    // The share axis labels stand apart whatever the plot's height: 0 and the top always, between them every few
    // steps, none closer than a line of text to another.
    void shareLabelsApart()
    {
        for (int steps = 0; steps <= 10; ++steps) {
            for (int ystep = 1; ystep <= 80; ++ystep) {
                for (int textHeight : {12, 17, 40}) {
                    const QVector<int> labelled =
                        PolarHistogramWidget::Drawing::labelledShareSteps(steps, ystep, textHeight);
                    const QString which =
                        QStringLiteral("%1 steps of %2, text %3").arg(steps).arg(ystep).arg(textHeight);
                    QVERIFY2(labelled.first() == 0 && labelled.last() == steps, qPrintable(which));
                    // Only labels between the first and last are checked. 0 and the top are
                    // required even when they are closer than a text line, as with 1 step of 1
                    // pixel.
                    for (int i = 1; i + 1 < labelled.size(); ++i) {
                        QVERIFY2((labelled[i] - labelled[i - 1]) * ystep >= textHeight + 2, qPrintable(which));
                        // The fixed top label needs room as well. With 10 steps of 5 pixels and
                        // text 12, labels at 0, 3, 6 and 10 pass, but one at 9 would be only 5
                        // pixels from the top, short of 14.
                        QVERIFY2((steps - labelled[i]) * ystep >= textHeight + 2, qPrintable(which));
                    }
                    // Where every step has room, every step is labelled.
                    if (steps == 0)
                        QVERIFY2(labelled.size() == 2, qPrintable(which)); // 0 % at the foot and the top
                    if (steps > 0 && ystep >= textHeight + 2)
                        QVERIFY2(labelled.size() == steps + 1, qPrintable(which));
                }
            }
        }
    }

    void shareSteps_data()
    {
        QTest::addColumn<double>("maxShare");
        QTest::addColumn<int>("steps");
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("all in one") << 1.0 << 10;
        // A started step counts as whole: 0.25 needs 3 steps of 0.1, so the axis ends at 0.3.
        QTest::newRow("a quarter") << 0.25 << 3;
        QTest::newRow("a tenth") << 0.1 << 1;
        // In floating point 0.3 / 0.1 comes out just below 3, while 0.1 and 1.0 divide exactly.
        // None of them may gain or lose a step.
        QTest::newRow("three tenths") << 0.3 << 3;
    }
    void shareSteps()
    {
        QFETCH(double, maxShare);
        QFETCH(int, steps);
        QCOMPARE(PolarHistogramWidget::Drawing::shareSteps(maxShare, 0.1), steps);
    }

    // Default margins 60, 30, 20, 80 on 460 x 400: plot 380 x 290, dip axis at y = 320, class step 42.
    void barGeometry_data()
    {
        QTest::addColumn<Pairs>("data");
        QTest::addColumn<int>("klass");
        QTest::addColumn<double>("top");
        QTest::newRow("one at 35 fills the height") << dips({35.f}) << 3 << 30.0;
        // The axis ends at 0.3, so a share of 0.25 rises 5/6 of 290 pixels, from y = 320 to about
        // 78.
        QTest::newRow("a quarter reaches five sixths") << dips({25.f, 45.f, 55.f, 65.f}) << 2 << 320.0 - 290.0 * 5 / 6;
        QTest::newRow("90 in the last class") << dips({90.f}) << 8 << 30.0;
    }
    void barGeometry()
    {
        QFETCH(Pairs, data);
        QFETCH(int, klass);
        QFETCH(double, top);
        PolarHistogramWidget::Drawing drawing;
        drawing.setData(data);
        const QImage image = render(drawing, QSize(460, 400));
        const int x0 = 60 + klass * 42;
        // Halfway up the bar, a row crosses just its two sides, clear of the top edge and the
        // axis.
        const int mid = int((top + 320) / 2);
        QVERIFY(near(image, x0, mid, isBlue));
        QVERIFY(near(image, x0 + 42, mid, isBlue));
        QVERIFY(near(image, x0 + 21, int(std::lround(top)), isBlue));
        QVERIFY(!isBlue(image.pixel(x0 + 21, mid))); // outlined, not filled
        // The share in percent stands over the bar.
        QVERIFY(countPixels(image, QRect(x0 + 21 - 25, int(top) - 26, 50, 22), isBlue) > 0);
    }

    void marginsMoveThePlot()
    {
        PolarHistogramWidget::Drawing drawing;
        drawing.setData(dips({5.f}));
        // The order is left, top, right, bottom.
        drawing.setMargins(100, 50, 40, 100);
        const QImage image = render(drawing, QSize(460, 400));
        // Plot 320 x 250, step round(320 / 9) = 36, axis at y = 300.
        QVERIFY(near(image, 100, 175, isBlue));
        QVERIFY(near(image, 136, 175, isBlue));
        QVERIFY(near(image, 118, 50, isBlue));
        QVERIFY(near(image, 200, 300, isDark)); // the dip axis
        // The title keeps the bottom 40 pixels.
        QVERIFY(countPixels(image, QRect(0, 360, 460, 40), isDark) > 0);
    }

    void emptyDrawsAxesOnly()
    {
        // No data is set, so the axes must appear from the default state, with the plot at the
        // default margins.
        PolarHistogramWidget::Drawing drawing;
        const QImage image = render(drawing, QSize(460, 400));
        QCOMPARE(countPixels(image, image.rect(), isBlue), 0);
        QVERIFY(near(image, 200, 320, isDark)); // dip axis
        QVERIFY(near(image, 60, 150, isDark));  // share axis
        QVERIFY(near(image, 55, 30, isDark));   // tick at the top of the share axis
    }

    void noPlotAreaDrawsTitleOnly_data()
    {
        QTest::addColumn<QRect>("margins"); // left, top, right, bottom in x, y, width, height
        QTest::addColumn<QSize>("size");
        QTest::newRow("margins wider than the widget") << QRect(300, 30, 300, 80) << QSize(460, 400);
        // Here 200 + 200 uses up exactly the 400 pixels of height, so a plot of zero height counts
        // as no plot too.
        QTest::newRow("margins taller than the widget") << QRect(60, 200, 20, 200) << QSize(460, 400);
        QTest::newRow("widget of the title's height") << QRect(60, 30, 20, 80) << QSize(460, 40);
    }
    void noPlotAreaDrawsTitleOnly()
    {
        QFETCH(QRect, margins);
        QFETCH(QSize, size);
        PolarHistogramWidget::Drawing drawing;
        // These dips would give bars if there were a plot, so the absence of blue means something.
        drawing.setData(dips({35.f, 45.f}));
        drawing.setMargins(margins.x(), margins.y(), margins.width(), margins.height());
        const QImage image = render(drawing, size);
        QCOMPARE(countPixels(image, image.rect(), isBlue), 0);
        // For the widget 40 pixels high this area is empty and the check passes by itself; the
        // title check below still applies.
        QCOMPARE(countPixels(image, QRect(0, 0, size.width(), size.height() - 40), isDark), 0);
        QVERIFY(countPixels(image, QRect(0, size.height() - 40, size.width(), 40), isDark) > 0);
    }

    void widgetImageAndWorkerAgree()
    {
        const QSize size(420, 360);
        PolarHistogramWidget widget;
        widget.resize(size);
        // A painter on an image starts with the application font, so the widget needs the same one
        // for the texts to match.
        widget.setFont(QApplication::font());
        widget.setData(dips({5.f, 15.f, 15.f, 47.f, 88.f}));
        widget.setMargins(70, 40, 30, 90);
        // Counted once the widget exists, so a later difference can only come from widgets created
        // while copying or painting the drawing.
        const int before = QApplication::allWidgets().size();
        const PolarHistogramWidget::Drawing copy = widget.drawing();
        // The lambda holds its own copy of the drawing and never touches the widget, which belongs
        // to the GUI thread. result() blocks until painting is done, so the widget count below is
        // taken afterwards.
        QImage worker = QtConcurrent::run([copy, size] { return render(copy, size); }).result();
        QCOMPARE(QApplication::allWidgets().size(), before);
        const QImage grabbed = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage local = render(widget.drawing(), size);
        QVERIFY(grabbed == local);
        QVERIFY(worker == local);
        // Without this, three equally blank images would pass.
        QVERIFY(countPixels(local, local.rect(), isBlue) > 0);
    }
};

// The macro supplies main() with the QApplication that widgets and fonts need. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPolarHistogram)
#include "tst_polarhistogram.moc"
