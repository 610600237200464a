/*
 * Checks the OpenGL page ShowDataNativeWidget: loading its textures with a green fallback, drawing
 * the axes, following a resize and turning its angle with the mouse. Around each test a message
 * handler collects the log in g_messages, so a test can check what the page reported as well as
 * what it drew. Drawing is judged from a grab of the shown widget, with a tolerance for the lines,
 * while the texture and angle tests need no visible window.
 */
#include <QtTest>

#include <QMouseEvent>
#include <QOpenGLContext>

#include "mainwindow/showdatanativewidget.h"

namespace
{

// Messages logged while a test runs, to check the page's own log lines.
QStringList g_messages;
// The handler that was active before init(); collect() passes messages on to it, and cleanup()
// puts it back.
QtMessageHandler g_previous = nullptr;

// Qt takes a plain function pointer here, which is why the messages go to a global list. Passing
// them on keeps them in the normal test output.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

// Each channel may differ by up to 39: for pure red, a red of 216 passes and 215 does not. White
// is not near red, as its green and blue are 255 away.
bool isNear(QRgb pixel, QRgb expected)
{
    return qAbs(qRed(pixel) - qRed(expected)) < 40 && qAbs(qGreen(pixel) - qGreen(expected)) < 40 &&
           qAbs(qBlue(pixel) - qBlue(expected)) < 40;
}

// Whether any pixel of the 9 x 9 block around `centre` is near the colour: the lines are 4 pixels
// wide and their exact rows depend on rasterisation.
bool blockHas(const QImage &image, QPoint centre, QRgb colour)
{
    // The centre must lie at least 4 pixels inside the image, because QImage::pixel() is not valid
    // outside it.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (isNear(image.pixel(centre + QPoint(dx, dy)), colour))
                return true;
    return false;
}

} // namespace

class TestShowDataNativeWidget : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_messages.clear();
        g_previous = qInstallMessageHandler(collect);
    }
    // Without this the next init() would save collect() as its own predecessor, and the first
    // message would make it call itself without end.
    void cleanup() { qInstallMessageHandler(g_previous); }

    // Both built-in textures load as our own pictures, not the green fallback.
    void resourceTexturesLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("number");
        QTest::newRow("wall") << ":/images/Resources/png/guajie.jpeg" << 1;
        QTest::newRow("grid") << ":/images/Resources/png/meimei.jpg" << 2;
    }
    void resourceTexturesLoad()
    {
        QFETCH(QString, path);
        QFETCH(int, number);
        const QImage image = ShowDataNativeWidget::loadTextureImage(path, number);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 64 && image.height() >= 64);
        // Pure green is the colour of the fallback picture, so one pixel away from the edges tells
        // the two apart.
        QVERIFY(image.pixel(image.width() / 3, image.height() / 3) != qRgb(0, 255, 0));
        QVERIFY(!g_messages.contains(QString("加载纹理 %1 失败!").arg(number)));
    }

    void missingTextureFallsBackToGreen()
    {
        // The number does not select the picture; it shows up in the logged message, checked
        // below.
        const QImage image = ShowDataNativeWidget::loadTextureImage(":/images/no-such-texture.jpg", 2);
        QCOMPARE(image.size(), QSize(128, 128));
        QCOMPARE(image.pixel(5, 100), qRgb(0, 255, 0));
        QVERIFY(g_messages.contains(QStringLiteral("加载纹理 2 失败!")));
    }

    void drawsAxesOnWhite()
    {
        ShowDataNativeWidget widget;
        // No texture has a name until OpenGL has been initialised, which showing the widget brings
        // about; the same calls give valid names further down.
        QCOMPARE(widget.textureName(0), -1);
        QCOMPARE(widget.textureName(1), -1);
        widget.resize(400, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // RGB32 makes every pixel opaque, so exact comparison with qRgb() works.
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Asked only after the grab, since the context is created when the widget is first shown
        // or drawn. A display without OpenGL skips the test instead of failing it.
        if (!widget.context() || !widget.context()->isValid())
            QSKIP("no OpenGL context on this display");
        QCOMPARE(image.size(), QSize(400, 300));

        QVERIFY(g_messages.contains(QStringLiteral("ShowDataNativeWidget: 初始化")));
        QVERIFY(g_messages.contains(QStringLiteral("ShowDataNativeWidget: 重绘控件")));
        QVERIFY(!g_messages.contains(QStringLiteral("加载纹理 1 失败!")));
        QVERIFY(widget.textureName(0) >= 0);
        QVERIFY(widget.textureName(1) >= 0);
        QVERIFY(widget.textureName(0) != widget.textureName(1));
        // There are two textures, so index 2 is out of range and gives -1.
        QCOMPARE(widget.textureName(2), -1);

        // With no projection the x axis spans the width at mid-height and the y axis the height.
        QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(395, 295), qRgb(255, 255, 255));
        // Mid-height is 300 / 2 = 150 and mid-width 400 / 2 = 200; the sampled points keep clear
        // of the crossing at 200,150, where one colour covers the other.
        QVERIFY(blockHas(image, QPoint(50, 150), qRgb(255, 0, 0)));
        QVERIFY(blockHas(image, QPoint(350, 150), qRgb(255, 0, 0)));
        QVERIFY(blockHas(image, QPoint(200, 40), qRgb(0, 255, 0)));
        QVERIFY(blockHas(image, QPoint(200, 260), qRgb(0, 255, 0)));
    }

    void resizeFollowsTheWidget()
    {
        ShowDataNativeWidget widget;
        widget.resize(200, 200);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.grab();
        // Dropped after the first drawing, so the resize message found below must come from the
        // second size.
        g_messages.clear();
        widget.resize(320, 160);
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(g_messages.contains(QStringLiteral("ShowDataNativeWidget: 大小改变")));
        QCOMPARE(image.size(), QSize(320, 160));
        // The axes still span the whole new view.
        QVERIFY(blockHas(image, QPoint(20, 80), qRgb(255, 0, 0)));
        QVERIFY(blockHas(image, QPoint(300, 80), qRgb(255, 0, 0)));
    }

    // 28 moves from the start angle 90 give 370, kept as 10.
    void mouseMovesTurnTheAngle()
    {
        ShowDataNativeWidget widget;
        QCOMPARE(widget.rotationAngle(), 90.0f);
        for (int i = 0; i < 28; ++i) {
            // A move carries no button of its own; the held left button is given in the buttons
            // state. The event goes straight to the widget, which is never shown.
            QMouseEvent move(QEvent::MouseMove, QPointF(10 + i, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &move);
        }
        QCOMPARE(widget.rotationAngle(), 10.0f);
        // These moves are vertical where the first were horizontal, and each still adds 10
        // degrees: 10 + 9 x 10 = 100, with no wrap.
        for (int i = 0; i < 9; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(10, 10 + i), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &move);
        }
        QCOMPARE(widget.rotationAngle(), 100.0f);
    }
};

QTEST_MAIN(TestShowDataNativeWidget)
#include "tst_gl_showdatanativewidget.moc"
