/*
 * Compares two ways of drawing horizontal and vertical lines: AxisLinePainter and QPainter's own
 * drawLine. draw() renders a line either way onto identical images, and sameAsTheStroker()
 * requires equal images across lengths, directions and offsets. The last test asks canFill() which
 * painters and lines qualify for the fast way at all.
 */
#include <QtTest>

#include <QImage>
#include <QPainter>

#include "imageview/axislinepainter.h"

// The filled lines must be the stroker's pixel for pixel: the mark layer looks the same either way.
class TestAxisLinePainter : public QObject
{
    Q_OBJECT
private:
    static QImage draw(const QPen &pen, const QPoint &from, const QPoint &to, bool fast, const QPoint &shift)
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 240, 230));
        QPainter painter(&image);
        painter.translate(shift);
        painter.setPen(pen);
        if (fast)
            AxisLinePainter::drawLine(painter, from, to);
        else
            painter.drawLine(from, to);
        return image;
    }

private slots:
    void sameAsTheStroker_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("width");
        QTest::newRow("solid 2") << int(Qt::SolidLine) << 2;
        QTest::newRow("dash 2") << int(Qt::DashLine) << 2;
        QTest::newRow("solid 4") << int(Qt::SolidLine) << 4;
        QTest::newRow("dash 4") << int(Qt::DashLine) << 4;
    }

    void sameAsTheStroker()
    {
        QFETCH(int, style);
        QFETCH(int, width);
        // The half-transparent colour matters: a pixel painted twice comes out darker, so
        // overlapping pieces show up, which an opaque pen would hide.
        const QPen pen(QColor(0, 0, 255, 128), width, Qt::PenStyle(style));
        int checked = 0;
        // Length 0 covers a line that is a single point, and stepping by one pixel ends the dash
        // pattern at many different places.
        for (int length = 0; length <= 150; ++length)
            for (int orientation = 0; orientation < 4; ++orientation)
                for (const QPoint &shift : {QPoint(0, 0), QPoint(3, -2)}) {
                    const QPoint from(20, 30);
                    const QPoint along[4] = {QPoint(length, 0), QPoint(-length, 0), QPoint(0, length),
                                             QPoint(0, -length)};
                    // Lines running left or up start at (180, 190), so that even 150 pixels stay
                    // inside the 200 by 200 image and no difference is lost by clipping.
                    const QPoint start = orientation % 2 == 0 ? from : from + QPoint(160, 160);
                    const QPoint to = start + along[orientation];
                    const QImage fast = draw(pen, start, to, true, shift);
                    const QImage slow = draw(pen, start, to, false, shift);
                    if (fast != slow)
                        QFAIL(qPrintable(QStringLiteral("%1 px, orientation %2, shift (%3, %4) differs")
                                             .arg(length)
                                             .arg(orientation)
                                             .arg(shift.x())
                                             .arg(shift.y())));
                    ++checked;
                }
        // 1208 pairs; the count proves that the loops really ran.
        QCOMPARE(checked, 151 * 4 * 2);
    }

    void otherLinesAndPensAreLeftToTheStroker()
    {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::blue, 2));
        // The accepted baseline. Each check below breaks one condition: direction, width, style,
        // cap, antialiasing or scale.
        QVERIFY(AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 1)));
        QVERIFY(!AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 2)));
        painter.setPen(QPen(Qt::blue, 1));
        QVERIFY(!AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 1)));
        painter.setPen(QPen(Qt::blue, 2, Qt::DotLine));
        QVERIFY(!AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 1)));
        painter.setPen(QPen(QBrush(Qt::blue), 2, Qt::SolidLine, Qt::FlatCap));
        QVERIFY(!AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 1)));
        // The accepted pen is put back, and antialiasing is switched off again further down, so
        // each refusal has a single cause.
        painter.setPen(QPen(Qt::blue, 2));
        painter.setRenderHint(QPainter::Antialiasing);
        QVERIFY(!AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 1)));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(2, 2);
        QVERIFY(!AxisLinePainter::canFill(painter, QPoint(1, 1), QPoint(8, 1)));
    }
};

QTEST_MAIN(TestAxisLinePainter)
#include "tst_axislinepainter.moc"
