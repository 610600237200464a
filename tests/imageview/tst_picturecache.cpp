/*
 * Paints a small labelled frame through a PictureCache and straight onto a second canvas, then
 * compares the two images pixel by pixel. The cached helper wraps one draw in one
 * beginPass/endPass pair, so a call to it counts as one pass when pictures age. The counters show
 * what the pixels can't: madeCount tells whether a picture was painted again or reused, while
 * count and bytes tell what is still held. The later tests cover the cases where nothing is kept,
 * the ageing and the byte budget.
 */
#include <QtTest>

#include <QImage>
#include <QPainter>

#include "imageview/picturecache.h"

// A part drawn through the cache looks as it does painted directly, wherever it is put, and a changed key
// never shows the picture of the old one.
class TestPictureCache : public QObject
{
    Q_OBJECT
private:
    static QImage canvas(qreal ratio = 1.0)
    {
        // The pixel size grows with the ratio while the logical size stays 200 x 120: a ratio of 2
        // gives 400 x 240 pixels, so the same part coordinates fit at both ratios.
        QImage image(qRound(200 * ratio), qRound(120 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(250, 240, 230));
        return image;
    }
    // A text with a half-transparent frame, the kind of part the marks' layer keeps, at `at`.
    static void paintPart(QPainter &painter, const QPoint &at, const QString &text, const QColor &colour)
    {
        painter.setPen(QPen(colour, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(at, QSize(60, 24)));
        QFont font = painter.font();
        // A pixel size, unlike a point size, doesn't depend on the canvas resolution, so the text
        // keeps fitting its 52 x 24 box.
        font.setPixelSize(15);
        painter.setFont(font);
        painter.drawText(QRect(at + QPoint(4, 0), QSize(52, 24)), Qt::AlignCenter, text);
    }
    static void drawCached(PictureCache &cache, QPainter &painter, const QPoint &at, const QString &text,
                           const QColor &colour)
    {
        // The key holds what changes the look, the text and the four colour bytes, and leaves out
        // the position so that a moved part finds its picture again. Anything new that paintPart
        // depends on must go in here too.
        QByteArray key = text.toUtf8();
        const QRgb rgba = colour.rgba();
        key.append(reinterpret_cast<const char *>(&rgba), sizeof rgba);
        // The bounds are 4 wider on each side than the 60 x 24 frame, as the 2-wide pen draws
        // partly outside it; that makes 68 x 32. Both lambdas capture by reference, so they may
        // only run during this call.
        cache.draw(
            painter, at, key, [&]() { return QRect(at, QSize(60, 24)).adjusted(-4, -4, 4, 4); },
            [&](QPainter &on) { paintPart(on, at, text, colour); });
    }
    static QImage direct(const QPoint &at, const QString &text, const QColor &colour, qreal ratio = 1.0)
    {
        QImage image = canvas(ratio);
        QPainter painter(&image);
        paintPart(painter, at, text, colour);
        return image;
    }
    static QImage cached(PictureCache &cache, const QPoint &at, const QString &text, const QColor &colour,
                         qreal ratio = 1.0)
    {
        QImage image = canvas(ratio);
        QPainter painter(&image);
        cache.beginPass();
        drawCached(cache, painter, at, text, colour);
        cache.endPass();
        return image;
    }

private slots:
    void keptPictureLooksPaintedDirectly()
    {
        PictureCache cache;
        const QColor blue(0, 0, 255);
        QCOMPARE(cached(cache, QPoint(20, 30), "12.5m", blue), direct(QPoint(20, 30), "12.5m", blue));
        QCOMPARE(cache.madeCount(), 1);
        // Moved (a scroll): the kept picture, at its new place.
        QCOMPARE(cached(cache, QPoint(90, 71), "12.5m", blue), direct(QPoint(90, 71), "12.5m", blue));
        QCOMPARE(cache.madeCount(), 1);
        QCOMPARE(cache.count(), 1);
    }

    void changedKeyPaintsAgain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // Each row changes one half of the key against the blue "12.5m" painted first.
        QTest::newRow("text") << "98.7m" << QColor(0, 0, 255);
        QTest::newRow("colour") << "12.5m" << QColor(255, 0, 0);
    }

    void changedKeyPaintsAgain()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        PictureCache cache;
        const QImage old = cached(cache, QPoint(20, 30), "12.5m", QColor(0, 0, 255));
        const QImage now = cached(cache, QPoint(20, 30), text, colour);
        QCOMPARE(now, direct(QPoint(20, 30), text, colour));
        // Without this, the test could pass with two inputs that happen to look the same.
        QVERIFY(now != old);
        QCOMPARE(cache.madeCount(), 2);
    }

    void otherPixelRatioPaintsAgain()
    {
        PictureCache cache;
        const QColor blue(0, 0, 255);
        cached(cache, QPoint(20, 30), "12.5m", blue);
        QCOMPARE(cached(cache, QPoint(20, 30), "12.5m", blue, 2.0), direct(QPoint(20, 30), "12.5m", blue, 2.0));
        QCOMPARE(cache.madeCount(), 2);
    }

    void scaledPainterPaintsDirectly()
    {
        PictureCache cache;
        const QColor blue(0, 0, 255);
        QImage image = canvas();
        QImage expected = canvas();
        {
            QPainter painter(&image);
            painter.scale(1.5, 1.5);
            drawCached(cache, painter, QPoint(20, 30), "12.5m", blue);
            QPainter plain(&expected);
            plain.scale(1.5, 1.5);
            paintPart(plain, QPoint(20, 30), "12.5m", blue);
        }
        // The inner block has ended both painters by now, so the images are compared after
        // painting is finished.
        QCOMPARE(image, expected);
        QCOMPARE(cache.count(), 0);
    }

    void hugePartIsPaintedDirectly()
    {
        PictureCache cache;
        QImage image = canvas();
        QPainter painter(&image);
        bool painted = false;
        cache.beginPass();
        // The width fits an int, but 2100000000 x 40 pixels of 4 bytes are 336000000000 bytes, far
        // beyond 32 bits. The rectangle ends at x = 99999999, so the small red square lies inside
        // it.
        cache.draw(
            painter, QPoint(0, 0), "huge", []() { return QRect(-2000000000, 0, 2100000000, 40); },
            [&](QPainter &on) {
                painted = true;
                on.fillRect(QRect(10, 10, 5, 5), Qt::red);
            });
        cache.endPass();
        painter.end();
        QVERIFY(painted);
        QCOMPARE(cache.count(), 0);
        QCOMPARE(image.pixelColor(12, 12), QColor(Qt::red));
    }

    void unusedPicturesAreDropped()
    {
        // The budget is ample here, so only the limit of two passes can drop a picture.
        PictureCache cache(48 * 1024 * 1024, 2);
        const QColor blue(0, 0, 255);
        cached(cache, QPoint(20, 30), "a", blue);
        cached(cache, QPoint(20, 30), "b", blue);
        QCOMPARE(cache.count(), 2);
        cached(cache, QPoint(20, 30), "b", blue);
        QCOMPARE(cache.count(), 1); // "a" not drawn in the last two passes
        // Two passes that draw nothing age "b" out as well.
        cache.beginPass();
        cache.endPass();
        cache.beginPass();
        cache.endPass();
        QCOMPARE(cache.count(), 0);
        QCOMPARE(cache.bytes(), qint64(0));
    }

    void budgetHolds()
    {
        // Room for two pictures of 68 x 32 pixels.
        const qint64 one = 68 * 32 * 4;
        // 68 x 32 x 4 is 8704 bytes, so the budget is 17418: two pictures fit, a third would need
        // 26112.
        PictureCache cache(2 * one + 10);
        const QColor blue(0, 0, 255);
        cached(cache, QPoint(20, 30), "a", blue);
        cached(cache, QPoint(20, 30), "b", blue);
        cached(cache, QPoint(20, 30), "c", blue); // the oldest goes
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.bytes() <= 2 * one + 10);
        // Three parts in one pass: the third is painted directly, and still shows.
        QImage image = canvas();
        QPainter painter(&image);
        // "b" and "c" are left from earlier passes and can make room for "x" and "y", but those
        // two are in use in this pass when "z" comes.
        cache.beginPass();
        drawCached(cache, painter, QPoint(10, 10), "x", blue);
        drawCached(cache, painter, QPoint(10, 50), "y", blue);
        drawCached(cache, painter, QPoint(100, 50), "z", blue);
        cache.endPass();
        painter.end();
        QCOMPARE(cache.count(), 2);
        QImage expected = canvas();
        QPainter plain(&expected);
        paintPart(plain, QPoint(10, 10), "x", blue);
        paintPart(plain, QPoint(10, 50), "y", blue);
        paintPart(plain, QPoint(100, 50), "z", blue);
        plain.end();
        QCOMPARE(image, expected);
    }
};

// Drawing text needs a running GUI application, which this macro sets up before the tests.
QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
