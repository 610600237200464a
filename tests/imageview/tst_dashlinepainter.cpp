/*
 * Checks the dash drawing of DashLinePainter against QPainter's own drawLine, which serves as the
 * reference. One test paints each line twice with the same pen on equal white canvases, once by
 * each path, and compares the pictures pixel by pixel, limiting both where and how often they may
 * differ. The other draws nothing and asks canFill which pen and render hint settings it accepts.
 */
#include <QtTest>

#include <QImage>
#include <QPainter>

#include "imageview/dashlinepainter.h"

// The filled dashes must look as the stroker's: the same dashes in the same places, an edge pixel here and
// there (at most one in fifty) differing where a dash's edge falls near a pixel centre.
class TestDashLinePainter : public QObject
{
    Q_OBJECT
private:
    static QImage draw(const QPen &pen, const QLineF &line, bool fast)
    {
        QImage image(260, 1100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A whole-pixel shift puts the painter's transform under test without changing how edges
        // meet pixel centres: dashes filled without it would land 3 columns left and 2 rows up.
        painter.translate(3, 2);
        painter.setPen(pen);
        if (fast)
            DashLinePainter::drawLine(painter, line);
        else
            painter.drawLine(line);
        return image;
    }
    static int inked(const QImage &image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }

private slots:
    void likeTheStroker_data()
    {
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<int>("width");
        QTest::newRow("connector down") << QLineF(20, 30, 50, 1050) << 2;
        // Runs upwards, so the dash pattern has to start from the line's first point and not from
        // its upper end.
        QTest::newRow("connector up") << QLineF(20, 900, 50, 40) << 2;
        QTest::newRow("steep, cut end") << QLineF(100, 10, 131.37, 1008) << 2;
        QTest::newRow("shallow") << QLineF(10, 20, 250, 90) << 2;
        QTest::newRow("short") << QLineF(40, 40, 47, 45) << 2;
        QTest::newRow("width 4") << QLineF(20, 30, 80, 1000) << 4;
    }

    void likeTheStroker()
    {
        QFETCH(QLineF, line);
        QFETCH(int, width);
        const QPen pen(QColor(0, 0, 255), width, Qt::DashLine);
        const QImage fast = draw(pen, line, true);
        const QImage slow = draw(pen, line, false);
        const int ink = inked(slow);
        // Two blank pictures would agree everywhere, so the reference must show some ink.
        QVERIFY(ink > 0);
        int differing = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x)
                if (fast.pixel(x, y) != slow.pixel(x, y)) {
                    ++differing;
                    // Only next to where the stroker inked: an edge pixel, never a dash of its own.
                    bool near = false;
                    // The centre pixel itself does not count as a neighbour, and the bounds check
                    // keeps pixel() inside the image at its borders.
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx)
                            near = QRect(0, 0, fast.width(), fast.height()).contains(x + dx, y + dy) &&
                                   slow.pixel(x + dx, y + dy) != qRgb(255, 255, 255) && (dx || dy);
                    QVERIFY2(near,
                             qPrintable(QStringLiteral("(%1, %2) apart from the stroker's dashes").arg(x).arg(y)));
                }
        // Multiplying avoids the rounding of an integer division: with 1000 inked pixels, 20
        // differing pass (1000) and 21 fail (1050).
        QVERIFY2(differing * 50 <= ink, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(ink)));
    }

    void otherPensAreStroked_data()
    {
        QTest::addColumn<QPen>("pen");
        QTest::addColumn<bool>("antialiased");
        QTest::newRow("solid") << QPen(QColor(0, 0, 255), 2) << false;
        QTest::newRow("dotted") << QPen(QColor(0, 0, 255), 2, Qt::DotLine) << false;
        QTest::newRow("round cap") << QPen(QBrush(QColor(0, 0, 255)), 2, Qt::DashLine, Qt::RoundCap) << false;
        QTest::newRow("antialiased") << QPen(QColor(0, 0, 255), 2, Qt::DashLine) << true;
    }

    // Each row departs in one property from the plain dashed pen without antialiasing, so a
    // refusal can be traced to that property.
    void otherPensAreStroked()
    {
        QFETCH(QPen, pen);
        QFETCH(bool, antialiased);
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        QVERIFY(!DashLinePainter::canFill(painter));
        // The same painter set back to a plain dashed pen must be accepted, which shows that
        // canFill follows the painter's current state and does not simply refuse everything.
        painter.setPen(QPen(QColor(0, 0, 255), 2, Qt::DashLine));
        painter.setRenderHint(QPainter::Antialiasing, false);
        QVERIFY(DashLinePainter::canFill(painter));
    }
};

QTEST_MAIN(TestDashLinePainter)
#include "tst_dashlinepainter.moc"
