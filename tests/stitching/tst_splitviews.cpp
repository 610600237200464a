// The stitching page's strip view, current-image view and azimuth ruler, checked on grabbed pixels.
#include <QtTest>

#include "stitching/splitspreadorigwidget.h"
#include "stitching/splitspreadwidget.h"
#include "stitching/spreadrulertwidget.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/testpaths.h"

#include <QPainter>
#include <QTemporaryDir>

namespace
{

// An RGB16 image whose row r is a gray of its own (r * 2 + 20, exact in RGB565 for even values of 8).
QSharedPointer<QImage> rowsImage(int width, int rows, int first = 0)
{
    QSharedPointer<QImage> img(new QImage(width, rows, QImage::Format_RGB16));
    for (int r = 0; r < rows; ++r) {
        const int g = ((first + r) * 8) % 200 + 24;
        for (int c = 0; c < width; ++c)
            img->setPixelColor(c, r, QColor(g & 0xf8, g & 0xfc, g & 0xf8));
    }
    return img;
}

// The colour row r of rowsImage shows, as the RGB16 display image gives it back.
QColor rowColour(int r)
{
    return rowsImage(1, r + 1)->pixelColor(0, r);
}

} // namespace

class TestSplitViews : public QObject
{
    Q_OBJECT
private slots:
    void wrapsAroundTheView_data();
    void wrapsAroundTheView();
    void startRowModuloHeight();
    void stripEndBookkeeping();
    void showAndResizeKeepBookkeeping();
    void ignoresImagesWithoutDisplay();
    void tallImageKeepsItsLastRows();
    void currentImageSlots();
    void currentImageLimit();
    void exportFailsWithoutSelection();
    void rulerTicksAndLabels();
    void renderPng();
};

void TestSplitViews::wrapsAroundTheView_data()
{
    QTest::addColumn<bool>("back");
    QTest::addColumn<int>("markRow");
    QTest::newRow("forward") << false << 49;
    QTest::newRow("pull-back") << true << 350;
}

void TestSplitViews::wrapsAroundTheView()
{
    QFETCH(bool, back);
    QFETCH(int, markRow);
    SplitSpreadWidget view;
    view.resize(315, 400);
    view.show();
    QVERIFY(view.displayImage());
    QCOMPARE(view.displayImage()->height(), 400);
    view.appendSplitImage(rowsImage(300, 100), 0, 0, 0, 0, 350, back, false);
    const QImage &d = *view.displayImage();
    // Rows 350..399 get image rows 0..49, rows 0..49 get rows 50..99.
    for (int r : {0, 10, 49})
        QCOMPARE(d.pixelColor(15 + 100, 350 + r), rowColour(r));
    for (int r : {50, 77, 99})
        QCOMPARE(d.pixelColor(15 + 200, r - 50), rowColour(r));
    QCOMPARE(d.pixelColor(20, 200), QColor(Qt::white));
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(5, markRow), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(5, markRow == 49 ? 48 : 351), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(100, 360), rowColour(10));
    QCOMPARE(shot.pixelColor(100, 20), rowColour(70));
    QCOMPARE(view.stripEnd(), back ? -100 : 450);
}

void TestSplitViews::startRowModuloHeight()
{
    SplitSpreadWidget view;
    view.resize(315, 400);
    view.show();
    view.appendSplitImage(rowsImage(300, 10), 0, 0, 0, 0, 800, false, false);
    QCOMPARE(view.displayImage()->pixelColor(100, 0), rowColour(0));
    QCOMPARE(view.displayImage()->pixelColor(100, 9), rowColour(9));
    QCOMPARE(view.displayImage()->pixelColor(5, 9), QColor(Qt::blue));
}

void TestSplitViews::stripEndBookkeeping()
{
    SplitSpreadWidget view;
    view.resize(315, 400);
    view.show();
    view.appendSplitImage(rowsImage(300, 100), 0, 0, 0, 0, 0, false, false);
    QCOMPARE(view.stripEnd(), qint64(100));
    QCOMPARE(view.grab().toImage().pixelColor(100, 50), rowColour(50));
    LogCapture log;
    view.appendSplitImage(rowsImage(300, 100), 0, 0, 0, 0, 0, true, false);
    QCOMPARE(view.stripEnd(), qint64(0));
    const QImage shot = view.grab().toImage();
    QVERIFY(log.contains(QStringLiteral("启动全屏刷新")));
    QCOMPARE(shot.pixelColor(100, 50), QColor(Qt::white));
    view.clearImage();
    QCOMPARE(view.lastStartRow(), 0);
    QCOMPARE(view.displayImage()->pixelColor(100, 50), QColor(Qt::white));
}

void TestSplitViews::showAndResizeKeepBookkeeping()
{
    SplitSpreadWidget view;
    view.resize(315, 400);
    view.show();
    view.appendSplitImage(rowsImage(300, 100), 0, 0, 0, 0, 250, false, false);
    LogCapture log;
    view.resize(415, 300);
    QVERIFY(log.contains(QStringLiteral("控件大小改变, 重新生成QImage大小为 ... 415, 300")));
    QCOMPARE(view.displayImage()->size(), QSize(415, 300));
    QCOMPARE(view.displayImage()->pixelColor(100, 10), QColor(Qt::white));
    QCOMPARE(view.lastStartRow(), 250);
    QCOMPARE(view.stripEnd(), qint64(350));
    // The next image goes on at its row modulo the new height, scaled to the new width.
    view.appendSplitImage(rowsImage(300, 20), 0, 0, 0, 0, 350, false, false);
    QCOMPARE(view.displayImage()->pixelColor(200, 50), rowColour(0));
}

void TestSplitViews::ignoresImagesWithoutDisplay()
{
    SplitSpreadWidget view; // never shown: no display image
    view.appendSplitImage(rowsImage(300, 10), 0, 0, 0, 0, 5, false, false);
    QCOMPARE(view.stripEnd(), qint64(0));
    view.appendSplitImage(QSharedPointer<QImage>(), 0, 0, 0, 0, 5, false, false);
    view.clearImage();
}

void TestSplitViews::tallImageKeepsItsLastRows()
{
    SplitSpreadWidget view;
    view.resize(315, 100);
    view.show();
    // 150 rows from strip row 20 into a view of 100: rows 50..149 (strip rows 70..169) are kept.
    view.appendSplitImage(rowsImage(300, 150), 0, 0, 0, 0, 20, false, false);
    const QImage &d = *view.displayImage();
    QCOMPARE(d.pixelColor(100, 70), rowColour(50));
    QCOMPARE(d.pixelColor(100, 99), rowColour(79));
    QCOMPARE(d.pixelColor(100, 0), rowColour(80));
    QCOMPARE(d.pixelColor(100, 69), rowColour(149));
    QCOMPARE(d.pixelColor(5, 69), QColor(Qt::blue));
    QCOMPARE(view.stripEnd(), qint64(170));
    // The band drawn starts at the first row kept (a wrapped copy of all 150 rows would give the same
    // pixels here, but would start at 20).
    QCOMPARE(view.lastStartRow(), 70);
    // More than twice the view's height: all 250 rows would run past the display image.
    view.appendSplitImage(rowsImage(300, 250, 1), 0, 0, 0, 0, 170, false, false);
    QCOMPARE(view.lastStartRow(), 320);
    QCOMPARE(view.stripEnd(), qint64(420));
    QCOMPARE(d.pixelColor(100, 20), rowColour(1 + 150));
    QCOMPARE(d.pixelColor(100, 19), rowColour(1 + 249));
}

void TestSplitViews::currentImageSlots()
{
    QTemporaryDir dir;
    SplitSpreadOrigWidget view;
    view.resize(600, 420);
    view.show();
    for (int k = 0; k < 250; ++k) {
        QSharedPointer<QImage> img(new QImage(300, 2, QImage::Format_RGB32));
        img->fill(QColor(k, 255 - k, 7));
        view.appendImage(img, QVector3D(k + 0.25f, -k, 2 * k), k * 0.5);
    }
    view.setVideoFilePath(dir.filePath("clip.part.mp4"));
    QCOMPARE(view.imageIndexOfSlot(0), 50);
    // 200 slots of (420 - 20) / 200 = 2 rows from y = 20, as wide as the newest image.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    QCOMPARE(view.selectedSlot(), 0);
    QCOMPARE(view.slotRect(0), QRect(0, 20, 300, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(150, 31), QColor(55, 200, 7)); // slot 5 shows image 55
    // The red line stands at 0 + 600 * 300 / 600.
    QCOMPARE(shot.pixelColor(300, 200), QColor(Qt::red));
    QCOMPARE(view.exportPath(), dir.path() + "/clip-0.bmp");
    ModalHelper modal;
    modal.expect(QStringLiteral("导出图片成功！"), QStringLiteral("OK"));
    view.onExportTriggered();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QImage saved(dir.filePath("clip-0.bmp"));
    QCOMPARE(saved.size(), QSize(300, 2));
    QCOMPARE(saved.pixelColor(0, 0), QColor(50, 205, 7));
    // A click outside every slot clears the selection.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(450, 100));
    QCOMPARE(view.selectedSlot(), -1);
}

void TestSplitViews::currentImageLimit()
{
    SplitSpreadOrigWidget view;
    QSharedPointer<QImage> img(new QImage(10, 1, QImage::Format_RGB32));
    for (int k = 0; k < 3000; ++k)
        view.appendImage(img, QVector3D(), 0);
    QCOMPARE(view.imageCount(), 3000);
    view.appendImage(img, QVector3D(), 0);
    QCOMPARE(view.imageCount(), 1);
    view.resetImage();
    QCOMPARE(view.imageCount(), 0);
}

void TestSplitViews::exportFailsWithoutSelection()
{
    SplitSpreadOrigWidget view;
    ModalHelper modal;
    modal.expect(QStringLiteral("导出图片失败！"), QStringLiteral("OK"));
    view.onExportTriggered();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
}

void TestSplitViews::rulerTicksAndLabels()
{
    SpreadRulertWidget ruler;
    ruler.resize(375, 25);
    const QImage shot = ruler.grab().toImage();
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
    // Long ticks every 10 degrees (x = 15 + v), short ones every 2, base line y0 = 24.
    QVERIFY(dark(15, 14) && dark(15, 24));
    QVERIFY(dark(115, 15));
    QVERIFY(dark(17, 20) && !dark(17, 17));
    QVERIFY(!dark(16, 22));
    // 360 at the right end: its tick one pixel to the left.
    QVERIFY(dark(374, 15) && dark(374, 24));
    auto inkIn = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < 14; ++y)
                n += dark(x, y) ? 1 : 0;
        return n;
    };
    QVERIFY(inkIn(10, 20) > 0);   // "0" centred on x = 15
    QVERIFY(inkIn(355, 374) > 0); // "360" right-aligned at the right edge
    double lo, hi;
    ruler.range(lo, hi);
    QCOMPARE(hi, 360.0);
    ruler.setRange(5, 5);
    ruler.reset();
    int l, t, r, b;
    ruler.margins(l, t, r, b);
    QCOMPARE(l, 15);
}

void TestSplitViews::renderPng()
{
    // For looking at: a strip view that wrapped once, and the ruler, saved under the build folder.
    SplitSpreadWidget view;
    view.resize(375, 200);
    view.show();
    for (int k = 0; k < 6; ++k)
        view.appendSplitImage(rowsImage(360, 50, 50 * k), 0, 0, 0, 0, 50 * k, false, false);
    SpreadRulertWidget ruler;
    ruler.resize(375, 25);
    QImage both(375, 225, QImage::Format_RGB32);
    both.fill(Qt::black);
    QPainter p(&both);
    p.drawImage(0, 0, ruler.grab().toImage());
    p.drawImage(0, 25, view.grab().toImage());
    p.end();
    QVERIFY(both.save(TestPaths::binaryDir() + QStringLiteral("/stitch_views.png")));
}

QTEST_MAIN(TestSplitViews)
#include "tst_splitviews.moc"
