// Where the clip window opens for a pick: beside the picked place and wholly on the screen that holds the pointer,
// on screens of every place and size.
#include <QtTest>

#include "mainwindow/clipwindowplacement.h"

class TestClipWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void topLeft_data()
    {
        QTest::addColumn<QRect>("area"); // the usable area of the screen holding the pointer
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1080);
        const QSize clip(514, 325); // 512 x 300 with a window manager's borders and title bar
        QTest::newRow("room beside and below: the corner at the pointer")
            << screen << QPoint(300, 200) << clip << QPoint(300, 200);
        QTest::newRow("near the bottom (y 926 of 1080): above the pointer")
            << screen << QPoint(300, 926) << clip << QPoint(300, 926 - 325 + 1);
        QTest::newRow("near the right: left of the pointer")
            << screen << QPoint(1700, 200) << clip << QPoint(1700 - 514 + 1, 200);
        QTest::newRow("near the bottom right corner")
            << screen << QPoint(1900, 1070) << clip << QPoint(1900 - 514 + 1, 1070 - 325 + 1);
        QTest::newRow("just fitting below") << screen << QPoint(300, 1080 - 325) << clip << QPoint(300, 755);
        QTest::newRow("one row short below") << screen << QPoint(300, 1080 - 324) << clip << QPoint(300, 756 - 324);
        // A panel at the top of the screen: the usable area starts below it.
        QTest::newRow("under a panel at the top")
            << QRect(0, 32, 1920, 1048) << QPoint(300, 32) << clip << QPoint(300, 32);
        // A second screen to the right of the first, and one above it: the window stays on the pointer's screen.
        QTest::newRow("second screen, near its right edge")
            << QRect(1920, 0, 1280, 1024) << QPoint(3190, 100) << clip << QPoint(3190 - 514 + 1, 100);
        QTest::newRow("second screen, near its left edge")
            << QRect(1920, 0, 1280, 1024) << QPoint(1925, 1000) << clip << QPoint(1925, 1000 - 325 + 1);
        QTest::newRow("screen above, near its bottom")
            << QRect(0, -900, 1600, 900) << QPoint(100, -10) << clip << QPoint(100, -10 - 325 + 1);
        // A screen too small for the window on either side of the pointer: moved into the screen.
        QTest::newRow("low screen, pointer in the middle")
            << QRect(0, 0, 800, 480) << QPoint(400, 240) << clip << QPoint(800 - 514, 480 - 325);
        // Larger than the screen: its top-left corner (the title bar) stays on it.
        QTest::newRow("window larger than the screen")
            << QRect(0, 0, 400, 240) << QPoint(200, 100) << clip << QPoint(0, 0);
    }
    void topLeft()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, pointer);
        QFETCH(QSize, frame);
        QFETCH(QPoint, expected);
        const QPoint placed = ClipWindowPlacement::topLeft(pointer, frame, area);
        QCOMPARE(placed, expected);
        const QRect window(placed, frame);
        if (frame.width() <= area.width() && frame.height() <= area.height())
            QVERIFY(area.contains(window));
        else
            QVERIFY(area.contains(placed));
    }

    void frameSize()
    {
        QCOMPARE(ClipWindowPlacement::frameSize(QSize(512, 300), QMargins(1, 24, 1, 1)), QSize(514, 325));
        QCOMPARE(ClipWindowPlacement::frameSize(QSize(512, 300), QMargins()), QSize(512, 300));
    }
};

QTEST_MAIN(TestClipWindowPlacement)
#include "tst_clipwindowplacement.moc"
