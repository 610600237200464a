// The gamma image strip, painted offscreen: white without data or for a section of no depth, the image over the
// part of the height the section fills in natural mode, depth ticks and end labels, compass ticks, row ranges
// made absolute with their log lines, and the two mark positions.
#include <QtTest>

#include <limits>

#include <cmath>
#include <cstring>

#include "datafiles/fileheader.h"
#include "datafiles/holedirection.h"
#include "datafiles/imagerowinfo.h"
#include "rockdesc/grimagehelperwidget.h"
#include "support/logcapture.h"
#include "support/textrecorder.h"

namespace
{

// A section of rows rows from top m, 1 cm a row, all one colour.
struct Section {
    QList<QSharedPointer<ImageRowInfo>> rows;
    QList<QSharedPointer<QImage>> images;
    QVector<QVector2D> depths;
    QVector<QPoint> ranges;
};

Section section(double top, int rows, int pieces = 1, QColor colour = Qt::blue)
{
    Section s;
    for (int i = 0; i < rows; ++i) {
        QSharedPointer<ImageRowInfo> r(new ImageRowInfo(64));
        r->fDepth = float(top + i * 0.01);
        s.rows << r;
    }
    // Pieces share their boundary row.
    const int per = (rows - 1) / pieces;
    for (int p = 0; p < pieces; ++p) {
        const int first = p * per;
        const int last = p == pieces - 1 ? rows - 1 : (p + 1) * per;
        QSharedPointer<QImage> image(new QImage(64, last - first + 1, QImage::Format_RGB16));
        image->fill(colour);
        s.images << image;
        s.depths << QVector2D(float(top + first * 0.01), float(top + last * 0.01));
        s.ranges << QPoint(first, last);
    }
    return s;
}

} // namespace

class TestGrImageHelperWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void whiteWithoutData();
    void imageHeightFollowsTheGammaWindow_data();
    void imageHeightFollowsTheGammaWindow();
    void depthTicksAndEndLabels();
    void rowRangesBecomeAbsolute();
    void sectionOfNoDepthIsWhite();
    void markDepthPositions();
    void columnsNamedAsTheImagePageNamesThem_data();
    void columnsNamedAsTheImagePageNamesThem();

private:
    QImage paint()
    {
        const QImage image = m_strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (qEnvironmentVariableIsSet("ORBIS_SAVE_FRAMES"))
            image.save(
                QStringLiteral("%1/strip_%2.png")
                    .arg(qEnvironmentVariable("ORBIS_SAVE_FRAMES"), QLatin1String(QTest::currentTestFunction())));
        return image;
    }
    void give(const Section &s) { m_strip->setSectionData(s.rows, s.images, s.depths, s.ranges); }

    QSharedPointer<FileHeader> m_header;
    GrImageHelperWidget *m_strip = nullptr;
};

void TestGrImageHelperWidget::init()
{
    m_header.reset(new FileHeader);
    std::memset(m_header.data(), 0, sizeof(FileHeader));
    m_header->lynxHeader.section_length = 1.0f;
    m_header->headerExt.fGrWindowLen = 2.0f;
    m_strip = new GrImageHelperWidget;
    m_strip->resize(300, 650); // draw rectangle 75..289 x 35..614: 215 x 580, the curve panel's rows
    m_strip->setShareData(m_header);
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));
}

void TestGrImageHelperWidget::cleanup()
{
    delete m_strip;
    m_strip = nullptr;
}

void TestGrImageHelperWidget::whiteWithoutData()
{
    QCOMPARE(m_strip->getDrawRect(), QRect(QPoint(75, 35), QPoint(289, 614)));
    const QImage img = paint();
    for (const QPoint &p : {QPoint(5, 5), QPoint(150, 300), QPoint(74, 30), QPoint(299, 649)})
        QCOMPARE(img.pixelColor(p), QColor(Qt::white));
}

void TestGrImageHelperWidget::imageHeightFollowsTheGammaWindow_data()
{
    QTest::addColumn<float>("window");
    QTest::addColumn<int>("imageRows");
    // The draw height stands for the gamma window, as the curve area's does; the display section length plays
    // no part. 1.5 m of rows in a 2 m window: three quarters of 580 rows.
    QTest::newRow("2 m window") << 2.0f << 435;
    QTest::newRow("window as long as the rows") << 1.5f << 580;
    QTest::newRow("no window length: the rows fill the strip") << 0.0f << 580;
}

void TestGrImageHelperWidget::imageHeightFollowsTheGammaWindow()
{
    QFETCH(float, window);
    QFETCH(int, imageRows);
    m_header->headerExt.fGrWindowLen = window;
    m_strip->setPixelRange(0, 150);
    give(section(10.0, 151, 3));
    const QImage img = paint();
    QCOMPARE(img.pixelColor(150, 35 + 5), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(150, 35 + imageRows - 2), QColor(Qt::blue));
    if (imageRows < 580)
        QCOMPARE(img.pixelColor(150, 35 + imageRows + 3), QColor(Qt::white));
}

void TestGrImageHelperWidget::depthTicksAndEndLabels()
{
    m_strip->setPixelRange(0, 150);
    give(section(10.0, 151));
    const QImage img = paint();
    // 1.5 m: a tick every 10 cm, 16 pixels long left of the axis; 10.1 m lies 0.1 / 1.5 * 435 = 29 rows down.
    QCOMPARE(img.pixelColor(75 - 10, 35 + 29).rgb() & 0xffffff, 0u);
    QCOMPARE(img.pixelColor(75 - 10, 35 + 44), QColor(Qt::white)); // no tick at 10.15 m
    // Compass ticks: long (16) at N, E, S, W, N; short (8) between.
    QCOMPARE(img.pixelColor(75, 35 - 12).rgb() & 0xffffff, 0u); // j = 0, long
    const int x1 = 75 + 1 * 215 / 20;                           // j = 1, short
    QCOMPARE(img.pixelColor(x1, 35 - 5).rgb() & 0xffffff, 0u);
    QCOMPARE(img.pixelColor(x1, 35 - 12), QColor(Qt::white));
    // The start label is drawn (the first tick is 29 rows below the top); text lies left of the axis above it.
    int dark = 0;
    for (int y = 35 - 12; y < 35 + 6; ++y)
        for (int x = 2; x < 59; ++x)
            dark += img.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(dark > 0);
}

void TestGrImageHelperWidget::rowRangesBecomeAbsolute()
{
    LogCapture log;
    m_strip->setPixelRange(1000, 1999);
    Section s = section(10.0, 1000);
    s.images = {s.images.first(), s.images.first()};
    s.depths = {QVector2D(10.0f, 14.99f), QVector2D(14.99f, 19.99f)};
    s.ranges = {QPoint(0, 499), QPoint(500, 999)};
    give(s);
    QCOMPARE(m_strip->getRowRanges(), (QVector<QPoint>{QPoint(1000, 1499), QPoint(1500, 1999)}));
    QCOMPARE(m_strip->getStartPixel(), 1000);
    QCOMPARE(m_strip->getStopPixel(), 1999);
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(QStringLiteral("不一致")), qPrintable(line));

    // A stop pixel that disagrees with the ranges is corrected and logged.
    m_strip->setPixelRange(1000, 2100);
    give(s);
    QCOMPARE(m_strip->getStopPixel(), 1999);
    QVERIFY(log.contains(QStringLiteral("结束像素深度获取不一致 m_nStopPixel, vecIndex.last().y() ... 2100, 1999")));
}

void TestGrImageHelperWidget::sectionOfNoDepthIsWhite()
{
    m_strip->setPixelRange(0, 150);
    give(section(10.0, 151));
    QCOMPARE(paint().pixelColor(150, 100), QColor(Qt::blue));
    // Neither a display section length of 0 nor a gamma window that is no number divides by zero.
    m_header->lynxHeader.section_length = 0.0f;
    m_header->headerExt.fGrWindowLen = std::numeric_limits<float>::quiet_NaN();
    QCOMPARE(paint().pixelColor(150, 100), QColor(Qt::blue));
    // An infinite window is no length either: the rows' own span, not a strip squeezed to nothing.
    m_header->headerExt.fGrWindowLen = std::numeric_limits<float>::infinity();
    QCOMPARE(paint().pixelColor(150, 100), QColor(Qt::blue));
    m_header->headerExt.fGrWindowLen = std::numeric_limits<float>::quiet_NaN();
    // Equal top and bottom depth: white.
    Section flat = section(10.0, 2);
    flat.depths = {QVector2D(10.0f, 10.0f)};
    give(flat);
    QCOMPARE(paint().pixelColor(150, 100), QColor(Qt::white));
}

void TestGrImageHelperWidget::markDepthPositions()
{
    m_strip->setPixelRange(0, 150);
    give(section(10.0, 151));
    m_strip->setGrMarkEnabled(1);
    QVERIFY(m_strip->getMarkPoints().isEmpty());
    // Composed over the rows' own span, 580 rows for rows 0..150: 10.3 m is row 30, y = 30 * 580 / 150 + 35 = 151.
    m_strip->setGrMarkDepth(10.3, 10.6);
    const QVector<QPoint> points = m_strip->getMarkPoints();
    QCOMPARE(points.size(), 2);
    QCOMPARE(points[0], QPoint(75, 151));
    QCOMPARE(points[1], QPoint(75 + 215, 267));
    // Outside the section: (-1, -1).
    m_strip->setGrMarkDepth(9.0, 12.0);
    QCOMPARE(m_strip->getMarkPoints(), (QVector<QPoint>{QPoint(-1, -1), QPoint(-1, -1)}));
    // A section of one row puts the position at its top. Image mode 0 places nothing for a section of no
    // depth; in mode 1 (sections of the display section length, 1 m here) the section has its rectangle.
    Section one = section(10.0, 2);
    one.depths = {QVector2D(10.0f, 10.0f)};
    one.ranges = {QPoint(0, 0)};
    for (int mode : {0, 1}) {
        m_strip->setImageMode(mode);
        m_strip->setPixelRange(0, 0);
        give(one);
        m_strip->setGrMarkDepth(10.0, 10.0);
        for (const QPoint &p : m_strip->getMarkPoints())
            QVERIFY2(p.y() == -1 || p.y() == m_strip->getDestRects().value(0).top(),
                     qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    }
    QCOMPARE(m_strip->getDestRects().size(), 1);
    QCOMPARE(m_strip->getMarkPoints().value(0), QPoint(75, m_strip->getDestRects().value(0).top()));
}

// The strip's ruler over the image names the columns as the image page's ruler does for the same survey: the hole's
// sides where the rows' attitude corrects the attitudes (columns from the low side), the compass where the typed
// attitude does, running N, W, S, E up a hole that climbs. Read as a user reads it: the labels over the image, left
// to right, where they stand.
void TestGrImageHelperWidget::columnsNamedAsTheImagePageNamesThem_data()
{
    QTest::addColumn<int>("fixedHole");
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QStringList>("labels");
    const QStringList sides{"低边", "左", "高边", "右", "低边"};
    QTest::newRow("rows' attitude, going down") << 0 << int(HoleDirection::RecordedDown) << sides;
    QTest::newRow("rows' attitude, climbing") << 0 << int(HoleDirection::RecordedUp) << sides;
    QTest::newRow("typed attitude, going down")
        << 1 << int(HoleDirection::RecordedDown) << QStringList{"N", "E", "S", "W", "N"};
    QTest::newRow("typed attitude, climbing")
        << 1 << int(HoleDirection::RecordedUp) << QStringList{"N", "W", "S", "E", "N"};
}

void TestGrImageHelperWidget::columnsNamedAsTheImagePageNamesThem()
{
    QFETCH(int, fixedHole);
    QFETCH(int, recorded);
    QFETCH(QStringList, labels);
    m_header->headerExt.blFixedHole = quint8(fixedHole);
    m_header->nRowsDirection = quint8(recorded);
    m_strip->setPixelRange(0, 100);
    give(section(10.0, 101));
    QCOMPARE(HoleDirection::of(m_header.data()).columnLabels(), labels);

    TextRecorder device(m_strip->size());
    m_strip->render(&device);
    const QRect draw = m_strip->getDrawRect();
    QCOMPARE(device.textsLeftToRight(QRectF(0, 0, m_strip->width(), draw.top() - 16)), labels);
    // Each over its column (the quarters of the image's width) and whole within the strip.
    QVector<double> ticks;
    for (int k = 0; k <= 4; ++k)
        ticks << draw.left() + k * draw.width() / 4;
    int over = 0;
    for (const TextRecorder::Text &t : device.texts()) {
        if (!labels.contains(t.text) || t.at.y() > draw.top())
            continue;
        const double left = t.at.x(), right = left + QFontMetricsF(t.font).horizontalAdvance(t.text);
        const QString where = QStringLiteral("%1 from %2 to %3").arg(t.text).arg(left).arg(right);
        QVERIFY2(left >= 0.0 && right <= m_strip->width(), qPrintable(where));
        QVERIFY2(left <= ticks.at(over) && ticks.at(over) <= right, qPrintable(where));
        ++over;
    }
    QCOMPARE(over, 5);
    paint();
}

QTEST_MAIN(TestGrImageHelperWidget)
#include "tst_grimagehelperwidget.moc"
