// Cylinder view pages: one page per section, names, the four turned views, the double-width section image,
// the depth scale on both sides and the progress range.
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"

namespace
{

constexpr int kWidth = 1286;
constexpr int kEncoderStep = 4; // 2 mm a row
constexpr int kRows = 3000;     // 10 .. 16 m

// The wall coloured by azimuth quadrant: north red, east green, south blue, west yellow.
quint16 quadrantPixel(int column, int)
{
    const double az = column * 360.0 / 1280;
    if (az >= 315 || az < 45)
        return 0xF800;
    if (az < 135)
        return 0x07E0;
    if (az < 225)
        return 0x001F;
    return 0xFFE0;
}

bool isDark(QColor c)
{
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

// A turn of the wall of random 16-bit pixels.
QImage noiseTurn(int width, int height, quint32 seed)
{
    QImage turn(width, height, QImage::Format_RGB16);
    for (int y = 0; y < turn.height(); ++y) {
        auto *line = reinterpret_cast<quint16 *>(turn.scanLine(y));
        for (int x = 0; x < turn.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = quint16(seed >> 16);
        }
    }
    return turn;
}

} // namespace

class TestWordOperationCylinder : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    void prepare(WordOperation &op)
    {
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.05f;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/ZK1.report.docx"), true);
        op.prepareImageDir();
    }

    // The layout of the four views of a cylinder page, as a report of 10 .. 12 m lays them out.
    bool layOutViews(WordOperation &op)
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        prepare(op);
        return op.exportCylinderImages(0, 100);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.reset());
        m_db = new DataBaseOperation;
        m_qsi = m_env.path("ZK1.qsi");
        QVERIFY(ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("p.db"), kWidth, kRows, kEncoderStep, 1000,
                                           quadrantPixel));
    }
    void cleanupTestCase() { delete m_db; }
    void init() { QVERIFY(m_env.reset()); }

    void fileNames_data()
    {
        QTest::addColumn<double>("depth");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("name");
        QTest::newRow("12.5") << 12.5 << 3 << "/d/ZK1_3_12_50_3D.png";
        QTest::newRow("-3") << -3.0 << 1 << "/d/ZK1_1_-3_00_3D.png";
        QTest::newRow("float narrowing") << 10.005 << 2 << "/d/ZK1_2_10_01_3D.png";
    }

    void fileNames()
    {
        QFETCH(double, depth);
        QFETCH(int, section);
        QTEST(WordOperation::cylinderImageFileName(depth, "/d", "ZK1", section), "name");
    }

    void pagesPerSection()
    {
        // 5 m in 2 m sections; the file ends at 16 m, so the last section holds 1 m.
        SystemConfig::setRecStartDepth(11.0);
        SystemConfig::setRecStopDepth(16.0);
        SystemConfig::setRecSectionLen(2.0);
        WordOperation op;
        prepare(op);
        QSignalSpy progress(&op, &WordOperation::progressPrompt);
        QVERIFY(op.exportCylinderImages(70, 90));
        QVERIFY(op.commitImageDir()); // the pages join the folder with the rest of the export's set
        const QString dir = m_env.path("out/PNG");
        const QStringList expected{dir + "/ZK1_1_11_00_3D.png", dir + "/ZK1_2_13_00_3D.png",
                                   dir + "/ZK1_3_15_00_3D.png"};
        QCOMPARE(op.m_strListImageFile, expected);
        QList<int> values;
        for (const auto &args : progress)
            values << args.first().toInt();
        QCOMPARE(values, (QList<int>{77, 83, 90, 90})); // 70 + round(s × 20 / 3), then the upper value

        // Four views of even width, side by side 60 pixels apart after the left depth column.
        QCOMPARE(op.vecCellRect.size(), 4);
        const int vw = op.vecCellRect.first().width();
        QCOMPARE(vw % 2, 0);
        QCOMPARE(vw, int((2432 - 180 - 2 * op.m_depthCoorW) * 0.25) & ~1);
        for (int k = 1; k < 4; ++k)
            QCOMPARE(op.vecCellRect.at(k).left(), op.vecCellRect.at(k - 1).left() + vw + 60);

        for (const QString &name : expected) {
            const QImage page(name);
            QCOMPARE(page.size(), QSize(2480, 3508));
            QVERIFY(page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_RGB888); // no alpha
        }
        // The first page: each view faces its direction (N, E, S, W at the centre of views 0..3).
        const QImage first(expected.first());
        const QColor faces[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)};
        const int y = op.vecCellRect.first().top() + 1200;
        for (int k = 0; k < 4; ++k) {
            const QRect c = op.vecCellRect.at(k);
            QCOMPARE(first.pixelColor(c.center().x() + 10, y), faces[k]); // beside the axis line
            // The view's left edge shows the next direction clockwise seen from inside: E for north, and so on.
            QCOMPARE(first.pixelColor(c.left() + 3, y), faces[(k + 1) % 4]);
            // The top face's outline in black above the image.
            const int rimY = c.top() + op.m_rockPositionH / 2;
            bool outline = false;
            for (int dy = -2; dy <= 2 && !outline; ++dy)
                outline = isDark(first.pixelColor(c.center().x(), rimY + dy));
            QVERIFY(outline);
        }
        // Depth scale on both sides: a tick at the top of the scale left of the first view and right of the last.
        const int y0 = op.vecCellRect.first().top() + op.m_rockPositionH;
        QVERIFY(isDark(first.pixelColor(op.vecCellRect.first().left() - 10, y0)));
        QVERIFY(isDark(first.pixelColor(op.vecCellRect.at(3).right() + 10, y0)));
        // The last section is 1 m: its views fill about the upper half of their height.
        const QImage last(expected.last());
        const QRect c0 = op.vecCellRect.first();
        const int imageH = c0.height() - op.m_rockPositionH;
        QCOMPARE(last.pixelColor(c0.center().x() + 10, y0 + imageH / 4), faces[0]);
        QCOMPARE(last.pixelColor(c0.center().x() + 10, y0 + imageH * 3 / 4), QColor(Qt::white));
    }

    void sectionImage()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        WordOperation op;
        prepare(op);
        QVERIFY(op.exportCylinderImages(0, 100));
        // The double-width image of the section, its last column repeating the one before.
        const QImage image = *op.m_cellImage;
        QCOMPARE(image.width(), 2 * op.vecCellRect.first().width());
        const int y = image.height() / 3;
        QCOMPARE(image.pixel(image.width() - 1, y), image.pixel(image.width() - 2, y));
        QCOMPARE(image.pixelColor(image.width() / 2, y), QColor(0, 0, 255)); // south in the middle of a turn
    }

    void emptyRange()
    {
        SystemConfig::setRecStartDepth(12.0);
        SystemConfig::setRecStopDepth(12.0);
        WordOperation op;
        prepare(op);
        QSignalSpy progress(&op, &WordOperation::progressPrompt);
        QVERIFY(op.exportCylinderImages(45, 65));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first().first().toInt(), 65);
        QVERIFY(op.m_strListImageFile.isEmpty());
        QVERIFY(op.commitImageDir()); // an empty new set replaces the earlier one
        QVERIFY(QDir(m_env.path("out/PNG")).entryList(QDir::Files).isEmpty());
    }

    void sectionLengthZero()
    {
        SystemConfig::setRecStartDepth(10.0);
        SystemConfig::setRecStopDepth(12.0);
        SystemConfig::setRecSectionLen(0.0004);
        WordOperation op;
        prepare(op);
        QSignalSpy progress(&op, &WordOperation::progressPrompt);
        QVERIFY(!op.exportCylinderImages(45, 65));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first().first().toInt(), 0);
    }

    void failingSection()
    {
        SystemConfig::setRecStartDepth(15.0);
        SystemConfig::setRecStopDepth(19.0); // the file ends at 16 m
        WordOperation op;
        prepare(op);
        QSignalSpy progress(&op, &WordOperation::progressPrompt);
        QVERIFY(!op.exportCylinderImages(0, 100));
        QCOMPARE(progress.last().first().toInt(), 0);
        QCOMPARE(op.m_strListImageFile.size(), 1); // 15..17 m reads 15..16 m, 17..19 m holds no row
    }

    // Each view, written straight into the page, holds the pixels the painter gave the left half of a copy of the
    // turn rotated by the view's azimuth: the colours widened alike and the columns across the seam in order.
    void viewsAsHalvesOfTurnedCopies()
    {
        WordOperation op;
        QVERIFY(layOutViews(op));
        const QRect cell = op.vecCellRect.first();
        const QImage turn = noiseTurn(2 * cell.width(), cell.height(), 7);
        QImage drawn(2480, 3508, QImage::Format_RGB888);
        drawn.fill(Qt::white);
        QImage painted = drawn.copy();
        QPainter painter(&painted);
        for (int k = 0; k < 4; ++k) {
            op.drawCylinderView(&drawn, turn, k);
            QImage turned = turn.copy();
            MiscUtils::rotateImageByAzimuth(&turned, 270 - 90 * k);
            painter.drawImage(op.vecCellRect.at(k), MiscUtils::getHalfImage(&turned));
        }
        painter.end();
        for (int y = 0; y < drawn.height(); ++y)
            QVERIFY2(std::memcmp(drawn.constScanLine(y), painted.constScanLine(y), size_t(3 * drawn.width())) == 0,
                     qPrintable(QStringLiteral("row %1").arg(y)));
        // The views differ from one another, and one of them runs over the seam.
        QVERIFY(MiscUtils::azimuthShift(turn.width(), 270) + cell.width() > turn.width());
        QVERIFY(drawn.pixel(op.vecCellRect.at(0).topLeft()) != drawn.pixel(op.vecCellRect.at(1).topLeft()));
    }

    // The four views drawn at once from the wall as built hold, byte for byte, what each view drawn from the wall's
    // mirrored copy holds: at the report's turn width, an odd one, a narrow one and one wider than the page.
    void viewsFromTheWallAsFromItsMirror_data()
    {
        QTest::addColumn<int>("widthChange"); // added to twice the cell's width
        QTest::addColumn<quint32>("seed");
        QTest::newRow("the report's turn") << 0 << 7u;
        QTest::newRow("an odd width") << -1 << 11u;
        QTest::newRow("narrow") << -1000000 << 13u;
        QTest::newRow("wider than the page") << 4000 << 17u;
    }
    void viewsFromTheWallAsFromItsMirror()
    {
        QFETCH(int, widthChange);
        QFETCH(quint32, seed);
        WordOperation op;
        QVERIFY(layOutViews(op));
        const QRect cell = op.vecCellRect.first();
        const int width = qMax(3, 2 * cell.width() + widthChange);
        const QImage wall = noiseTurn(width, cell.height(), seed);
        QImage atOnce(2480, 3508, QImage::Format_RGB888);
        atOnce.fill(Qt::white);
        QImage oneByOne = atOnce.copy();
        op.drawCylinderViews(&atOnce, wall);
        const QImage mirrored = wall.mirrored(true, false);
        for (int k = 0; k < 4; ++k)
            op.drawCylinderView(&oneByOne, mirrored, k);
        for (int y = 0; y < atOnce.height(); ++y)
            QVERIFY2(std::memcmp(atOnce.constScanLine(y), oneByOne.constScanLine(y), size_t(3 * atOnce.width())) == 0,
                     qPrintable(QStringLiteral("row %1").arg(y)));
        // The views were drawn: the wall's pixels, not the white page.
        int drawn = 0;
        for (const QRect &view : qAsConst(op.vecCellRect))
            drawn += atOnce.pixel(view.topLeft()) != qRgb(255, 255, 255) ? 1 : 0;
        QVERIFY(drawn >= 3);
    }
};

QTEST_MAIN(TestWordOperationCylinder)
#include "tst_wordoperationcylinder.moc"
