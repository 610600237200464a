// Depth-section cells: reading a section's rows, the depth pieces and their mappings, the drawn cell
// (checked by pixel colours at known places), print pages of cells, the refused sections and the image folder.
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

#include <QSqlQuery>

#include <cmath>
#include <cstring>

#include "datafiles/imagerowtail.h"
#include "report/wordoperation.h"
#include "reporttestenv.h"
#include "support/textrecorder.h"
#include "datafiles/holedirection.h"
#include "support/inclinedhole.h"
#include "support/logcapture.h"

namespace
{

constexpr int kWidth = 1286;    // words per row: 1280 pixels
constexpr int kStartCm = 1000;  // 10 m
constexpr int kEncoderStep = 4; // 0.5 mm pulses: 2 mm a row
constexpr int kRows = 2500;     // 10.000 .. 14.998 m
const quint16 kGreen = 0x07E0;

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isWhite(QColor c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}
bool isDark(QColor c)
{
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

// Rows of the given depths (m), each one pixel wide enough for the mappings.
QList<QSharedPointer<ImageRowInfo>> rowsAt(const QVector<float> &depths, int pixels = 64)
{
    QList<QSharedPointer<ImageRowInfo>> rows;
    for (float d : depths) {
        auto row = QSharedPointer<ImageRowInfo>::create(quint16(pixels));
        row->fDepth = d;
        rows.append(row);
    }
    return rows;
}

} // namespace

class TestWordOperationCells : public QObject
{
    Q_OBJECT
private:
    ReportTestEnv m_env;
    DataBaseOperation *m_db = nullptr;
    QString m_qsi;

    // A renderer on the survey with an export layout at 300 dpi of the given page size.
    void prepare(WordOperation &op, int diameter = 76, QSize page = QSize(2480, 3508))
    {
        auto header = ReportTestEnv::header(diameter);
        header->lynxHeader.section_step = 0.05f;
        header->headerExt.dMouthElevation = 500.0;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("out/report.docx"), false);
        op.initPageMetrics(300);
        QImage image(page, QImage::Format_RGB888);
        QPainter painter(&image);
        op.calcExportLayout(&painter);
    }

    // Rows of column x of the cell image whose pixel is dark, grouped into runs; the first row of each run.
    static QVector<int> darkRuns(const QImage &image, int x, int from, int to)
    {
        QVector<int> runs;
        bool inRun = false;
        for (int y = from; y <= to; ++y) {
            const bool dark = isDark(image.pixelColor(x, y));
            if (dark && !inRun)
                runs << y;
            inRun = dark;
        }
        return runs;
    }

    // Runs of red pixels in column x between the rows.
    static int redRuns(const QImage &image, int x, int from, int to)
    {
        int runs = 0;
        bool inRun = false;
        for (int y = from; y <= to; ++y) {
            const bool red = isRed(image.pixelColor(x, y));
            if (red && !inRun)
                ++runs;
            inRun = red;
        }
        return runs;
    }

    static bool darkNear(const QImage &image, double x, int y)
    {
        for (int dx : {-1, 0, 1})
            if (isDark(image.pixelColor(int(x) + dx, y)))
                return true;
        return false;
    }

    void writeGreenSurvey(int tableRows = -1, int width = kWidth)
    {
        delete m_db;
        m_db = new DataBaseOperation;
        QFile::remove(m_env.path("p.db"));
        m_qsi = m_env.path("ZK1.qsi");
        QVERIFY(ReportTestEnv::writeSurvey(
            m_qsi, *m_db, m_env.path("p.db"), width, kRows, kEncoderStep, kStartCm, [](int, int) { return kGreen; },
            tableRows));
    }

private slots:
    void init()
    {
        QVERIFY(m_env.reset());
        writeGreenSurvey();
    }
    void cleanup()
    {
        delete m_db;
        m_db = nullptr;
    }

    // Rows through the file reader: the last row of the range is not read, depths come from the database
    // and every row is turned by the two turn angles together.
    void readImageLines_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("declination");
        QTest::addColumn<int>("shift");
        QTest::newRow("90 degrees: 320 pixels") << 60.0 << 30.0 << 320;
        QTest::newRow("none") << 0.0 << 0.0 << 0;
        QTest::newRow("a whole turn") << 350.0 << 10.0 << 0;
        QTest::newRow("negative sum") << -45.0 << 0.0 << 1120;
    }

    void readImageLines()
    {
        QFETCH(double, azimuth);
        QFETCH(double, declination);
        QFETCH(int, shift);
        delete m_db;
        m_db = new DataBaseOperation;
        m_qsi = m_env.path("pattern.qsi");
        // The writer's pattern: pixel k of every row holds k + 1.
        QVERIFY(
            ReportTestEnv::writeSurvey(m_qsi, *m_db, m_env.path("pattern.db"), kWidth, 600, kEncoderStep, kStartCm));
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->headerExt.dStartAzimuth = azimuth;
        header->headerExt.dMagneticDeclination = declination;
        op.setShareData(header);
        op.setDataBaseOperation(m_db);
        op.setExportFileName(m_qsi, m_env.path("r.docx"), false);
        QVERIFY(op.readImageLines(10.1f, 0.5f));
        // Rows 50 (10.100 m) to 300 (10.600 m); row 300 is not read.
        QCOMPARE(op.m_nStartPixel, 50);
        QCOMPARE(op.m_nStopPixel, 300);
        QCOMPARE(op.m_imageLines.size(), 250);
        for (int i : {0, 1, 249}) {
            const ImageRowInfo &row = *op.m_imageLines.at(i);
            QCOMPARE(row.nPixelCount, quint16(1280));
            QCOMPARE(row.fDepth, float(10.0 + 0.002 * (50 + i)));
            QCOMPARE(row.pPixels[shift], quint16(1));
            QCOMPARE(row.pPixels[(shift + 99) % 1280], quint16(100));
        }
        QVERIFY(!op.readImageLines(30.0f, 2.0f)); // beyond the file
    }

    void depthPieces_data()
    {
        QTest::addColumn<QVector<float>>("depths");
        QTest::addColumn<int>("height");
        QTest::addColumn<QVector<QPoint>>("rows");
        QTest::addColumn<QVector<int>>("heights");
        QTest::addColumn<int>("stopPixel");
        // 1/64 m rows and 1/16 m steps are exact in float: a cut every four rows. Each piece is
        // 0.0625 m of a 2 m section.
        QVector<float> even;
        for (int i = 0; i <= 12; ++i)
            even << 10.0f + i / 64.0f;
        // Each piece ends at its depth's row, rounded once, so that the rounding never adds up down the cell:
        // 31.25, 62.5 and 93.75 rows down end the pieces at 31, 63 and 94.
        QTest::newRow("three whole pieces")
            << even << 1000 << QVector<QPoint>{{100, 104}, {104, 108}, {108, 112}} << QVector<int>{31, 32, 31} << 112;
        // 31.5, 63 and 94.5: halves round up.
        QTest::newRow("halves round up") << even << 1008 << QVector<QPoint>{{100, 104}, {104, 108}, {108, 112}}
                                         << QVector<int>{32, 31, 32} << 112;
        QVector<float> tail = even.mid(0, 11); // rows 0..10: a short last piece of two rows
        QTest::newRow("short last piece")
            << tail << 1024 << QVector<QPoint>{{100, 104}, {104, 108}, {108, 110}} << QVector<int>{32, 32, 16} << 110;
        QVector<float> flat = even.mid(0, 9);
        flat << flat.last() << flat.last(); // rows after the last cut at its depth belong to no piece
        QTest::newRow("flat end") << flat << 1024 << QVector<QPoint>{{100, 104}, {104, 108}} << QVector<int>{32, 32}
                                  << 108;
        QTest::newRow("one row") << QVector<float>{10.0f} << 1000 << QVector<QPoint>{} << QVector<int>{} << 100;
        QTest::newRow("no advance") << QVector<float>{10.0f, 10.0f, 10.0f} << 1000 << QVector<QPoint>{}
                                    << QVector<int>{} << 102;
    }

    void depthPieces()
    {
        QFETCH(QVector<float>, depths);
        QFETCH(int, height);
        QFETCH(QVector<QPoint>, rows);
        QFETCH(QVector<int>, heights);
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.0625f;
        op.setShareData(header);
        op.m_imageLines = rowsAt(depths);
        op.m_nStartPixel = 100;
        op.m_nStopPixel = 100 + depths.size() - 1;
        op.buildDepthPieces(40, 60, 40 + 199, 60 + height - 1);
        QCOMPARE(op.vecIndex, rows);
        QCOMPARE(op.m_pieceRects.size(), rows.size());
        QCOMPARE(op.m_pieceImages.size(), rows.size());
        if (rows.isEmpty())
            return;
        QTEST(op.m_nStopPixel, "stopPixel");
        QCOMPARE(op.m_nStartPixel, 100);
        int top = 60;
        for (int i = 0; i < rows.size(); ++i) {
            const QRect r = op.m_pieceRects.at(i);
            QCOMPARE(r.top(), top); // no gaps
            QCOMPARE(r.left(), 40);
            QCOMPARE(r.width(), 200);
            QCOMPARE(r.height(), heights.at(i));
            top += r.height();
            if (i > 0)
                QCOMPARE(rows.at(i).x(), rows.at(i - 1).y()); // shared boundary rows
            QCOMPARE(op.m_pieceImages.at(i)->height(), rows.at(i).y() - rows.at(i).x() + 1);
            QCOMPARE(op.m_pieceImages.at(i)->width(), 64);
            QCOMPARE(op.m_pieceImages.at(i)->format(), QImage::Format_RGB16);
            QCOMPARE(op.m_pieceDepthRanges.at(i).first, depths.at(rows.at(i).x() - 100));
            QCOMPARE(op.m_pieceDepthRanges.at(i).second, depths.at(rows.at(i).y() - 100));
            QCOMPARE(op.m_pieceScales.at(i).first, 200.0f / 64);
        }
        QCOMPARE(op.m_fPieceStartDepth, depths.first());
        QCOMPARE(op.m_fPieceStopDepth, depths.at(rows.last().y() - 100));
    }

    void depthPiecesNeedAPositiveStep_data()
    {
        QTest::addColumn<float>("step");
        QTest::newRow("zero") << 0.0f;
        QTest::newRow("negative") << -0.05f;
        QTest::newRow("NaN") << std::nanf("");
    }

    void depthPiecesNeedAPositiveStep()
    {
        QFETCH(float, step);
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = step;
        op.setShareData(header);
        op.m_imageLines = rowsAt({10.0f, 10.0f, 10.1f, 10.2f});
        op.m_nStartPixel = 0;
        op.buildDepthPieces(0, 0, 99, 99);
        QVERIFY(op.vecIndex.isEmpty());
        QCOMPARE(op.imagePointToCell(3, 1), QPoint(-1, -1));
    }

    void mappings_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("cell");
        // Pieces of rows 100-104, 104-108, 108-112, each 32 pixels high from y = 60, 200 pixels wide from x = 40;
        // 64 pixels a row: x = 40 + trunc(column × 200 / 64).
        QTest::newRow("first row") << 0 << 100 << QPoint(40, 60);
        QTest::newRow("inside the first piece") << 32 << 102 << QPoint(140, 76);
        QTest::newRow("boundary row maps to the top of the next") << 63 << 104 << QPoint(236, 92);
        QTest::newRow("last row") << 16 << 112 << QPoint(90, 156);
        QTest::newRow("row before") << 0 << 99 << QPoint(-1, -1);
        QTest::newRow("row after") << 0 << 113 << QPoint(-1, -1);
    }

    void mappings()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        WordOperation op;
        auto header = ReportTestEnv::header(76);
        header->lynxHeader.section_step = 0.0625f;
        op.setShareData(header);
        QVector<float> depths;
        for (int i = 0; i <= 12; ++i)
            depths << 10.0f + i / 64.0f;
        op.m_imageLines = rowsAt(depths);
        op.m_nStartPixel = 100;
        op.m_nStopPixel = 112;
        op.buildDepthPieces(40, 60, 239, 60 + 1023);
        QTEST(op.imagePointToCell(column, row), "cell");
        // Depths: the first row at or below the asked depth; azimuth across the width.
        QCOMPARE(op.depthToCell(10.0, 0), QPoint(40, 60));
        QCOMPARE(op.depthToCell(10.0 + 5 / 64.0, 180), QPoint(140, 92 + 8));
        QCOMPARE(op.depthToCell(10.0 + 4.5 / 64.0, 90), QPoint(90, 92 + 8));
        QCOMPARE(op.depthToCell(9.9, 0), QPoint(-1, -1));
        QCOMPARE(op.depthToCell(10.3, 0), QPoint(-1, -1));
    }

    // The stacked pieces show row k of a piece of n + 1 rows from trunc(k × h / n) down to the next row's band,
    // where imagePointToCell puts a mark on that row (the last row starts the next piece), for stretched,
    // equal and shrunk pieces, and odd widths.
    void composedPiecesAtMarkRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QVector<int>>("heights"); // source rows, drawn rows, ...
        QTest::newRow("stretched") << 1280 << QVector<int>{50, 78, 50, 79, 49, 77};
        QTest::newRow("equal") << 1280 << QVector<int>{50, 50, 51, 51};
        QTest::newRow("shrunk") << 1280 << QVector<int>{50, 20, 200, 61, 300, 7};
        QTest::newRow("odd width") << 37 << QVector<int>{7, 100, 100, 49, 1, 5, 3, 1};
        QTest::newRow("empty piece") << 64 << QVector<int>{20, 0, 20, 33};
    }
    void composedPiecesAtMarkRows()
    {
        QFETCH(int, width);
        QFETCH(QVector<int>, heights);
        WordOperation op;
        int top = 0;
        for (int i = 0; i + 1 < heights.size(); i += 2) {
            auto piece = QSharedPointer<QImage>::create(width, heights.at(i), QImage::Format_RGB16);
            for (int r = 0; r < piece->height(); ++r) {
                auto *line = reinterpret_cast<quint16 *>(piece->scanLine(r));
                for (int x = 0; x < width; ++x)
                    line[x] = quint16(r * 131 + x * 7 + i * 1000);
            }
            op.m_pieceImages.append(piece);
            op.m_pieceRects.append(QRect(0, top, width, heights.at(i + 1)));
            top += heights.at(i + 1);
        }
        QImage expected(width, top, QImage::Format_RGB16);
        int y = 0;
        for (int i = 0; i < op.m_pieceImages.size(); ++i) {
            const int h = op.m_pieceRects.at(i).height();
            const QImage &piece = *op.m_pieceImages.at(i);
            const int n = qMax(1, piece.height() - 1);
            for (int r = 0; r < h; ++r, ++y) {
                int k = 0;
                while (k + 1 < n && (k + 1) * h / n <= r)
                    ++k;
                std::memcpy(expected.scanLine(y), piece.constScanLine(qMin(k, piece.height() - 1)), size_t(width) * 2);
            }
        }
        const QImage composed = op.composePieces();
        QCOMPARE(composed.size(), expected.size());
        for (int r = 0; r < top; ++r)
            QVERIFY2(std::memcmp(composed.constScanLine(r), expected.constScanLine(r), size_t(width) * 2) == 0,
                     qPrintable(QStringLiteral("row %1").arg(r)));
    }

    // A cell image nobody holds any more lends its pixels to the next cell; one that is still held, as a
    // pointer or as an image copy, keeps what it showed.
    void cellCanvasReuse()
    {
        WordOperation op;
        prepare(op);
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        const uchar *pixels = op.m_cellImage->constBits();
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        QCOMPARE(op.m_cellImage->constBits(), pixels);

        const QSharedPointer<QImage> heldPointer = op.m_cellImage;
        const QImage heldCopy = *op.m_cellImage;
        const QImage first = op.m_cellImage->copy();
        QVERIFY(op.buildCellImage(0, 0, 12.0f, 2.0f));
        QVERIFY(*op.m_cellImage != first); // other depth labels
        QVERIFY(*heldPointer == first);
        QVERIFY(heldCopy == first);
        QVERIFY(op.m_cellImage->constBits() != heldPointer->constBits());
        // Only the image copy still holds the older pixels: the next cell must not paint into them.
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        QVERIFY(heldCopy == first);
    }

    // The cell of 10..12 m at 300 dpi, one cell per page: pixel facts at known places.
    void cellColumns()
    {
        WordOperation op;
        prepare(op);
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        const QImage cell = op.m_cellImage->convertToFormat(QImage::Format_RGB888);
        QCOMPARE(cell.size(), op.getCellRect(0, 0).size());
        const QRect img = op.getImageRect(0, 0);
        // The image fills its rectangle down to the section's last row.
        QCOMPARE(cell.pixelColor(img.center()), QColor(0, 255, 0));
        QCOMPARE(cell.pixelColor(img.left() + 2, img.top() + 2), QColor(0, 255, 0));
        QCOMPARE(cell.pixelColor(img.right() - 2, img.bottom() - 12), QColor(0, 255, 0));
        QVERIFY(isWhite(cell.pixelColor(img.right() + 20, img.center().y()))); // lithology column
        // Cell frame.
        QVERIFY(isDark(cell.pixelColor(0, cell.height() / 2)));
        QVERIFY(isDark(cell.pixelColor(cell.width() / 2, 0)));

        // Depth scale: 20 intervals of 10 cm, the depth bar red, white, red … between the ticks; the first
        // tick at the image's top, the end tick at the section's last row.
        const int barX = op.m_rockElevation + op.m_elevation / 2;
        QCOMPARE(redRuns(cell, barX, img.top() - 2, img.bottom() + 2), 10);
        const double interval = img.height() / 20.0;
        QVERIFY(isRed(cell.pixelColor(barX, int(img.top() + interval / 2))));
        QVERIFY(isWhite(cell.pixelColor(barX, int(img.top() + interval * 1.5))));
        QVERIFY(isRed(cell.pixelColor(barX, int(img.top() + interval * 2.5))));
        QVERIFY(isDark(cell.pixelColor(img.left() - 10, img.top())));
        QVERIFY(!isDark(cell.pixelColor(img.left() - 10, img.top() + 3)));
        const double L = (op.m_fPieceStopDepth - op.m_fPieceStartDepth) * img.height() / 2.0;
        QVERIFY(darkNear(cell, img.left() - 10, int(img.top() + L)) ||
                darkNear(cell, img.left() - 10, int(img.top() + L) + 1));
        // Azimuth ruler: long ticks at N E S W N, short ones between, just above the image.
        for (int i = 0; i <= 20; ++i) {
            const double x = img.left() + double(i) * img.width() / 20;
            QVERIFY2(darkNear(cell, x, img.top() - 5), qPrintable(QString::number(i)));
            QCOMPARE(darkNear(cell, x, img.top() - 15), i % 5 == 0);
        }
        // Caption band: a line across the cell at its lower edge.
        const int bandBottom = img.top() - op.m_rockPositionH;
        QVERIFY(isDark(cell.pixelColor(img.center().x(), bandBottom)) ||
                isDark(cell.pixelColor(img.center().x(), bandBottom + 1)));
    }

    void tickStep_data()
    {
        QTest::addColumn<double>("section");
        QTest::addColumn<int>("intervals");
        QTest::newRow("2 m: 10 cm") << 2.0 << 20;
        QTest::newRow("3 m: 20 cm") << 3.0 << 15;
        QTest::newRow("1.5 m: 10 cm") << 1.5 << 15;
        QTest::newRow("4.5 m: 30 cm") << 4.5 << 15;
    }

    void tickStep()
    {
        QFETCH(double, section);
        QFETCH(int, intervals);
        SystemConfig::setRecSectionLen(section);
        WordOperation op;
        prepare(op);
        QVERIFY(op.buildCellImage(0, 0, 10.0f, float(section)));
        const QImage cell = op.m_cellImage->convertToFormat(QImage::Format_RGB888);
        const QRect img = op.getImageRect(0, 0);
        // Red and white alternate over the intervals, starting with red.
        QCOMPARE(redRuns(cell, op.m_rockElevation + op.m_elevation / 2, img.top() - 2, img.bottom() + 2),
                 (intervals + 1) / 2);
    }

    void elevationRuler_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("inclination");   // below the horizontal, degrees (negative: drilled upward)
        QTest::addColumn<QStringList>("expected"); // at 10.4 m and at 11.0 m
        // The mouth at 500 m: the trajectory's elevation is 500 m less the vertical depth (never less the depth
        // along the hole, which would read 489.6 m and 489.0 m), more the rise of a hole drilled upward.
        QTest::newRow("level hole") << 45.0 << 0.0 << QStringList{"500.0", "500.0"};
        QTest::newRow("30 degrees below the horizontal") << 45.0 << 30.0 << QStringList{"494.8", "494.5"};
        QTest::newRow("straight down") << 45.0 << 90.0 << QStringList{"489.6", "489.0"};
        QTest::newRow("climbing, +90") << 45.0 << -90.0 << QStringList{"510.4", "511.0"};
        QTest::newRow("climbing, +70 toward 120") << 120.0 << -70.0 << QStringList{"509.8", "510.3"};
    }

    // With the elevation ruler asked for, each depth label of the section's scale reads the elevation over the
    // depth, on the height of its tick.
    void elevationRuler()
    {
        QFETCH(double, azimuth);
        QFETCH(double, inclination);
        QFETCH(QStringList, expected);
        SystemConfig::setBlRecElevationVal(true);
        WordOperation op;
        prepare(op);
        op.setTrackDataList(InclinedHole(azimuth, inclination, 76.0).stations(150));
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG"))
            op.m_cellImage->save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG"))
                                     .replace(QStringLiteral(".png"), QStringLiteral("_%1.png").arg(inclination)));
        // The scale drawn again, where its texts can be read.
        TextRecorder device(op.getCellRect(0, 0).size());
        {
            QPainter painter(&device);
            op.drawCellColumns(&painter, 0, 0);
        }
        const QRect img = op.getImageRect(0, 0);
        const int lineHeight = QFontMetrics(op.m_scalerTextFont).height();
        const QVector<TextRecorder::Text> &texts = device.texts();
        const double depths[] = {10.4, 11.0};
        for (int i = 0; i < 2; ++i) {
            // 10 cm a tick over the 2 m the image's height stands for.
            const double tickY = img.top() + (depths[i] - 10.0) / 2.0 * img.height();
            QStringList near;
            for (int k = 0; k + 1 < texts.size(); ++k) {
                if (texts.at(k).at.x() >= img.left() || std::fabs(texts.at(k).at.y() - tickY) > 2 * lineHeight)
                    continue;
                near << texts.at(k).text + QLatin1Char(' ') + texts.at(k + 1).text;
            }
            const QString label = expected.at(i) + QStringLiteral(" (%1)").arg(depths[i], 0, 'f', 1);
            QVERIFY2(near.contains(label),
                     qPrintable(QStringLiteral("at %1 m: %2").arg(depths[i]).arg(near.join(" | "))));
        }
        // Every label of the depth column is whole in it, the top's beside the azimuth ruler too: none begins left
        // of the column, where the elevation's first digit or minus sign would be cut.
        const int columnLeft = op.m_rockElevation + op.m_elevation;
        for (const TextRecorder::Text &t : texts) {
            // The azimuth ruler's letters and the columns' captions in the band above stand elsewhere.
            const bool rulerLetter = op.azimuthRulerLetters().contains(t.text);
            const bool caption = t.at.y() < img.top() - op.m_rockPositionH;
            if (rulerLetter || caption || t.at.x() >= img.left() || t.at.y() > img.bottom() + lineHeight)
                continue;
            QVERIFY2(t.at.x() >= columnLeft - 1 &&
                         t.at.x() + QFontMetricsF(t.font).horizontalAdvance(t.text) <= img.left() + 1,
                     qPrintable(QStringLiteral("\"%1\" at %2, column %3 to %4")
                                    .arg(t.text)
                                    .arg(t.at.x())
                                    .arg(columnLeft)
                                    .arg(img.left())));
        }
    }

    void azimuthRulerNamesTheColumnReference_data()
    {
        QTest::addColumn<bool>("fixedHole");
        QTest::addColumn<bool>("climbing");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("columns read as azimuths") << true << false << QStringList{"N", "E", "S", "W", "N"};
        QTest::newRow("columns read as azimuths, looking up a climbing hole")
            << true << true << QStringList{"N", "W", "S", "E", "N"};
        QTest::newRow("columns counted from the low side")
            << false << false << QStringList{"低", "左", "高", "右", "低"};
        QTest::newRow("columns counted from the low side, climbing")
            << false << true << QStringList{"低", "左", "高", "右", "低"};
    }

    // The report's azimuth ruler names the columns as the image view does and as the attitudes read them.
    void azimuthRulerNamesTheColumnReference()
    {
        QFETCH(bool, fixedHole);
        QFETCH(bool, climbing);
        QFETCH(QStringList, expected);
        WordOperation op;
        prepare(op);
        op.getShareData()->headerExt.blFixedHole = fixedHole;
        // As the main window keeps it from the survey's stations.
        HoleDirection::record(*op.getShareData(), InclinedHole(30.0, climbing ? -60.0 : 60.0, 76.0).stations(20));
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        if (qEnvironmentVariableIsSet("ORBIS_KEEP_PNG"))
            op.m_cellImage->save(QString::fromLocal8Bit(qgetenv("ORBIS_KEEP_PNG"))
                                     .replace(QStringLiteral(".png"),
                                              QStringLiteral("_%1_%2.png").arg(int(fixedHole)).arg(int(climbing))));
        TextRecorder device(op.getCellRect(0, 0).size());
        {
            QPainter painter(&device);
            op.drawCellColumns(&painter, 0, 0);
        }
        const QRect img = op.getImageRect(0, 0);
        QStringList above;
        QVector<QPair<double, double>> spans;
        for (const TextRecorder::Text &t : device.texts()) {
            // Over the image's width, in the band above it (the top depth label stands left of it).
            const double w = QFontMetricsF(t.font).horizontalAdvance(t.text);
            const double centre = t.at.x() + w / 2;
            if (t.at.y() >= img.top() || t.at.y() < img.top() - op.m_rockPositionH || centre < img.left() - 3 ||
                centre > img.right() + 3)
                continue;
            above << t.text;
            spans << qMakePair(t.at.x(), t.at.x() + w);
        }
        QVERIFY2(above == expected, qPrintable(above.join(QLatin1Char('|'))));
        // Each stands over its quarter of the image's width (the first over the left edge, the last over the right)
        // and reaches out of the image no further than an "N" would: the page's grid is the same for both.
        const double reach = QFontMetrics(op.m_scalerTextFont).horizontalAdvance(QStringLiteral("N")) / 2.0 + 2;
        for (int i = 0; i < spans.size(); ++i) {
            const double mark = img.left() + i * img.width() / 4.0;
            QVERIFY2(spans.at(i).first <= mark + 1 && spans.at(i).second >= mark - 1 &&
                         spans.at(i).first >= img.left() - reach && spans.at(i).second <= img.right() + 1 + reach,
                     qPrintable(QStringLiteral("%1 from %2 to %3, mark %4")
                                    .arg(above.at(i))
                                    .arg(spans.at(i).first)
                                    .arg(spans.at(i).second)
                                    .arg(mark)));
        }
    }

    void noDepthScale()
    {
        SystemConfig::setBlRecDepth(false);
        WordOperation op;
        prepare(op);
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        const QImage cell = op.m_cellImage->convertToFormat(QImage::Format_RGB888);
        const QRect img = op.getImageRect(0, 0);
        QVERIFY(darkRuns(cell, img.left() - 10, img.top() - 2, img.bottom() - 4).isEmpty()); // the frame lies below
        const int barX = op.m_rockElevation + op.m_elevation / 2;
        for (int y = img.top(); y < img.bottom(); y += 7)
            QVERIFY(!isRed(cell.pixelColor(barX, y)));
        QVERIFY(!isDark(cell.pixelColor(img.left() + img.width() / 4, img.top() - 5))); // no ruler
    }

    void modeOne()
    {
        SystemConfig::setRecImageOutputMode(1);
        WordOperation op;
        // The page of mode 1 is sized for one section: D·π·H/section + depth column wide.
        prepare(op, 76, QSize(400 + 200, 3508));
        QVERIFY(op.buildCellImage(0, 0, 10.0f, 2.0f));
        const QImage cell = op.m_cellImage->convertToFormat(QImage::Format_RGB888);
        const QRect img = op.getImageRect(0, 0);
        QCOMPARE(img.left(), op.m_depthCoorW);
        QVERIFY(!isDark(cell.pixelColor(0, cell.height() / 2))); // no frame
        // Ticks reach 15 pixels further left: 35 pixels at 300 dpi.
        QVERIFY(isDark(cell.pixelColor(img.left() - 30, img.top())));
        QVERIFY(!isDark(cell.pixelColor(img.left() - 40, img.top())));
        QCOMPARE(redRuns(cell, op.m_depthCoorW / 2, 0, cell.height() - 1), 0); // no depth bar
        QCOMPARE(cell.pixelColor(img.center()), QColor(0, 255, 0));
    }

    // The end of the report range gets a two-decimal label; a too-close end replaces the previous label.
    void endLabel_data()
    {
        QTest::addColumn<double>("stop");
        QTest::addColumn<float>("length");
        QTest::addColumn<QString>("message");
        // The section's last row read is 2 mm above its end: 10..12 m ends at 11.998 m.
        QTest::newRow("end of the range: two decimals") << 11.999 << 2.0f << "显示最后一个刻度 ... 12.00\n";
        QTest::newRow("elsewhere: one decimal") << 14.0 << 2.0f << "显示最后一个刻度 ... 12.0\n";
        QTest::newRow("too close to 11.9 m") << 14.0 << 1.905f << "最后一个刻度太近，不显示!";
    }

    void endLabel()
    {
        QFETCH(double, stop);
        QFETCH(float, length);
        QFETCH(QString, message);
        SystemConfig::setRecStopDepth(stop);
        WordOperation op;
        prepare(op);
        LogCapture log;
        QVERIFY(op.buildCellImage(0, 0, 10.0f, length));
        QVERIFY2(log.contains(message), qPrintable(log.messages().filter("刻度").join(" | ")));
    }

    // A section's edge that lies between two tenths of a metre (a survey kept at its recorded depths, its rows from
    // 12.35 m) is labelled with two decimals: one would put it at the tenth beside it, where a tick says so too.
    void edgeLabels_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("length");
        QTest::addColumn<double>("stop");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("end");
        QTest::newRow("from 12.35 m") << 12.35f << 1.0f << 14.0 << "显示第一个刻度 ... 12.35m"
                                      << "显示最后一个刻度 ... 13.35\n";
        QTest::newRow("from 12.35 m to the range's end") << 12.35f << 1.0f << 13.35 << "显示第一个刻度 ... 12.35m"
                                                         << "显示最后一个刻度 ... 13.35\n";
        QTest::newRow("on whole metres") << 10.0f << 2.0f << 14.0 << "显示第一个刻度 ... 10.0m"
                                         << "显示最后一个刻度 ... 12.0\n";
        QTest::newRow("on tenths") << 10.3f << 1.0f << 14.0 << "显示第一个刻度 ... 10.3m"
                                   << "显示最后一个刻度 ... 11.3\n";
    }

    void edgeLabels()
    {
        QFETCH(float, start);
        QFETCH(float, length);
        QFETCH(double, stop);
        QFETCH(QString, top);
        QFETCH(QString, end);
        SystemConfig::setRecStopDepth(stop);
        WordOperation op;
        prepare(op);
        LogCapture log;
        QVERIFY(op.buildCellImage(0, 0, start, length));
        QVERIFY2(log.contains(top) && log.contains(end), qPrintable(log.messages().filter("刻度").join(" | ")));
    }

    // The label beside a section's top edge states the top's depth. A section from 10.08 m has its first tick 2 cm
    // below the top, too close for two labels: the tick's "10.1" would stand beside the top edge and be read as the
    // top's depth. Page images and the Word report at 300 dpi, the print at 150 dpi, and the unrolled-image mode.
    void topLabel_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("firstTick"); // the first tick below the top, by the depth its label would say
        QTest::addColumn<bool>("tickLabelled"); // whether that tick keeps its label
        QTest::newRow("from 10.08 m, page image") << 10.08f << 300 << 0 << "10.08m"
                                                  << "10.1" << false;
        QTest::newRow("from 10.08 m, print") << 10.08f << 150 << 0 << "10.08m"
                                             << "10.1" << false;
        QTest::newRow("from 10.08 m, unrolled image only") << 10.08f << 300 << 1 << "10.08m"
                                                           << "10.1m" << false;
        QTest::newRow("from 10.35 m, page image") << 10.35f << 300 << 0 << "10.35m"
                                                  << "10.4" << true;
        QTest::newRow("from 10.35 m, print") << 10.35f << 150 << 0 << "10.35m"
                                             << "10.4" << true;
        QTest::newRow("from 10.0 m, page image") << 10.0f << 300 << 0 << "10.0m"
                                                 << "10.1" << true;
        QTest::newRow("from 10.3 m, print") << 10.3f << 150 << 0 << "10.3m"
                                            << "10.4" << true;
    }

    void topLabel()
    {
        QFETCH(float, start);
        QFETCH(int, dpi);
        QFETCH(int, mode);
        QFETCH(QString, top);
        QFETCH(QString, firstTick);
        QFETCH(bool, tickLabelled);
        SystemConfig::setRecImageOutputMode(mode);
        SystemConfig::setRecStopDepth(14.0);
        WordOperation op;
        if (mode == 1) {
            prepare(op, 76, QSize(400 + 200, 3508));
        } else if (dpi == 150) {
            prepare(op);
            // As the print lays out an A4 page at 150 dpi.
            op.initPageMetrics(150);
            QImage page(1240, 1754, QImage::Format_RGB888);
            QPainter painter(&page);
            op.setPageSize(page.width(), page.height());
            int rows = 1, cols = 1;
            op.calcPrintLayout(&painter, rows, cols);
        } else {
            prepare(op);
        }
        QVERIFY(op.buildCellImage(0, 0, start, 2.0f));
        QCOMPARE(double(op.m_fPieceStartDepth), double(start));
        TextRecorder device(op.getCellRect(0, 0).size());
        {
            QPainter painter(&device);
            op.drawCellColumns(&painter, 0, 0);
        }
        const QRect img = op.getImageRect(0, 0);
        const QFontMetrics fm(op.m_scalerTextFont);
        // A label stands beside the top edge when the edge runs through its text, from the text's top to its
        // bottom (in the unrolled-image mode, whose top label stands just below the edge, a few pixels more).
        const int reach = mode == 1 ? 8 : 0;
        static const QRegularExpression depth(QStringLiteral("^\\d+\\.\\d+m?$"));
        QStringList all, beside;
        bool tickSeen = false;
        for (const TextRecorder::Text &t : device.texts()) {
            if (t.at.x() >= img.left() || !depth.match(t.text).hasMatch())
                continue;
            const double textTop = t.at.y() - fm.ascent(), textBottom = t.at.y() + fm.descent();
            all << QStringLiteral("%1 at %2..%3").arg(t.text).arg(textTop - img.top()).arg(textBottom - img.top());
            tickSeen = tickSeen || t.text == firstTick;
            if (textTop - reach <= img.top() && img.top() <= textBottom + reach)
                beside << t.text;
        }
        QVERIFY2(beside == QStringList{top},
                 qPrintable(QStringLiteral("beside the top: %1; all: %2").arg(beside.join(", "), all.join(" | "))));
        QVERIFY2(tickSeen == tickLabelled, qPrintable(all.join(" | ")));
    }

    void shortSectionFillsTheUpperPart()
    {
        SystemConfig::setRecImageRows(2);
        WordOperation op;
        prepare(op);
        QCOMPARE(op.layoutRows(), 2);
        QImage page(2480, 3508, QImage::Format_RGB888);
        QPainter painter(&page);
        LogCapture log;
        // 10..12 m and a half section 12..13 m, then the page stops at the stop depth.
        op.printImagePage(&painter, 10.0, 13.0, 0, 2, 1);
        painter.end();
        const QRect c1 = op.getCellRect(1, 0);
        const QRect i1 = op.getImageRect(1, 0).translated(c1.topLeft());
        QCOMPARE(page.pixelColor(i1.left() + 10, i1.top() + i1.height() / 4), QColor(0, 255, 0));
        QVERIFY(isWhite(page.pixelColor(i1.left() + 10, i1.top() + i1.height() * 3 / 4)));
        const QRect i0 = op.getImageRect(0, 0).translated(op.getCellRect(0, 0).topLeft());
        QCOMPARE(page.pixelColor(i0.left() + 10, i0.top() + i0.height() * 3 / 4), QColor(0, 255, 0));
        QVERIFY(!log.contains(QStringLiteral("超过允许的停止深度，退出！")));

        // A stop depth inside the first cell leaves the second cell empty.
        page.fill(Qt::black);
        painter.begin(&page);
        log.clear();
        op.printImagePage(&painter, 10.0, 11.0, 0, 2, 1);
        painter.end();
        QVERIFY(log.contains(QStringLiteral("超过允许的停止深度，退出！")));
        QVERIFY(isWhite(page.pixelColor(i1.center())));
        QCOMPARE(page.pixelColor(i0.left() + 10, i0.top() + i0.height() / 4), QColor(0, 255, 0));
        // Page 1 of the same range starts past the stop depth: a white page.
        page.fill(Qt::black);
        painter.begin(&page);
        op.printImagePage(&painter, 10.0, 13.0, 1, 2, 1);
        painter.end();
        QVERIFY(isWhite(page.pixelColor(i0.center())));
    }

    // Sections that cannot be drawn are refused like an empty one: false and the log line, no crash.
    // The reason the user is given, where one is known.
    void refusedSections_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no rows in range") << "beyond"
                                          << "该段内没有图像数据";
        QTest::newRow("a single row") << "single"
                                      << "该段内只有 1 行图像数据，不足以成图";
        QTest::newRow("two rows") << "two"
                                  << "该段内只有 2 行图像数据，不足以成图";
        QTest::newRow("display step zero") << "step0"
                                           << "数据文件头中的显示深度步长无效";
        QTest::newRow("display step negative") << "stepneg"
                                               << "数据文件头中的显示深度步长无效";
        QTest::newRow("row width below 7 words") << "narrow"
                                                 << "";
        QTest::newRow("fewer depths than rows") << "gaps"
                                                << "";
        QTest::newRow("file shorter than the database") << "short"
                                                        << "数据文件中的图像行少于工程中记录的行";
        QTest::newRow("no database") << "nodb"
                                     << "";
        // A survey gone from its place is said as gone, where the user can repair its path.
        QTest::newRow("data file missing") << "missing"
                                           << "数据文件 ";
    }

    void refusedSections()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        float start = 10.0f, length = 2.0f;
        float step = 0.05f;
        if (kind == "beyond")
            start = 40.0f;
        if (kind == "single")
            start = 10.001f, length = 0.002f; // only row 1 (10.002 m)
        if (kind == "two")
            start = 10.001f, length = 0.004f; // rows 1 and 2: one read
        if (kind == "step0")
            step = 0.0f;
        if (kind == "stepneg")
            step = -0.05f;
        if (kind == "short") {
            // The database names 2,500 rows; the file holds 400.
            delete m_db;
            m_db = new DataBaseOperation;
            QFile::remove(m_env.path("p.db"));
            m_qsi = m_env.path("short.qsi");
            QVERIFY(ReportTestEnv::writeSurvey(
                m_qsi, *m_db, m_env.path("p.db"), kWidth, 400, kEncoderStep, kStartCm, [](int, int) { return kGreen; },
                kRows));
        }
        if (kind == "narrow") {
            QByteArray bytes = ProbeFileWriter::readBytes(m_qsi);
            const qint32 width = 6;
            std::memcpy(bytes.data() + 84, &width, 4);
            QVERIFY(ProbeFileWriter::writeBytes(m_qsi, bytes));
        }
        if (kind == "gaps") {
            // Rows 100..199 are missing from the pixel table.
            QVERIFY(m_db->getSqlQuery()->exec(
                QStringLiteral("DELETE FROM \"%1\" WHERE pixel_depth >= 100 AND pixel_depth < 200")
                    .arg(m_db->getTableName(DataBaseOperation::TablePixel))));
        }
        WordOperation op;
        prepare(op);
        op.getShareData()->lynxHeader.section_step = step;
        if (kind == "nodb")
            op.setDataBaseOperation(nullptr);
        if (kind == "missing")
            op.setExportFileName(m_env.path("nothing.qsi"), m_env.path("out/r.docx"), false);
        LogCapture log;
        QVERIFY(!op.buildCellImage(0, 0, start, length));
        QVERIFY(log.contains(QStringLiteral("文件中读取数据错误，返回!")));
        QVERIFY2(reason.isEmpty() || op.cellFailure().startsWith(reason), qPrintable(op.cellFailure()));
        if (kind == "missing")
            QVERIFY2(op.cellFailure().contains(QStringLiteral("已不在原位置")), qPrintable(op.cellFailure()));
        if (!reason.isEmpty())
            QCOMPARE(op.sectionFailureText(start, start + length), QStringLiteral("无法生成 %1 ~ %2 m 段的图像：")
                                                                           .arg(double(start), 0, 'f', 2)
                                                                           .arg(double(start + length), 0, 'f', 2) +
                                                                       op.cellFailure());
    }

    void noLayoutNoCell()
    {
        WordOperation op;
        prepare(op, 0);
        LogCapture log;
        QVERIFY(!op.buildCellImage(0, 0, 10.0f, 2.0f));
        QVERIFY(log.contains(QStringLiteral("单元格大小错误，返回!")));
        QImage page(200, 300, QImage::Format_RGB888);
        page.fill(Qt::black);
        QPainter painter(&page);
        op.printImagePage(&painter, 10.0, 12.0, 0, 1, 1);
        painter.end();
        QVERIFY(isWhite(page.pixelColor(100, 150)));
    }

    // Only the images an export of this base name writes are replaced in the "PNG" folder, and only when the
    // new set is put in place.
    void prepareImageDir()
    {
        WordOperation op;
        const QString folder = m_env.path("exports/a b/PNG");
        op.setExportFileName(m_qsi, m_env.path("exports/a b/ZK.1.docx"), true);
        op.m_strListImageFile << "old";
        QVERIFY(op.prepareImageDir());
        QVERIFY(op.commitImageDir());
        QVERIFY(QDir(folder).exists());
        QCOMPARE(op.m_strImageDir, folder);
        QVERIFY(op.m_strListImageFile.isEmpty());

        const QStringList ours{"ZK_1_10_00.png", "ZK_4_rock_desc.png", "ZK_0_rock_desc.png", "ZK_12_3_00_3D.png"};
        const QStringList theirs{"notes.txt",          "ZK_x.png", "ZK1_1_2.png", "other_1_2.png",
                                 "ZK_1_10_00.png.bak", "ZK_1.jpg", "zk_1_2.png"};
        for (const QString &name : ours + theirs)
            QVERIFY(ProbeFileWriter::writeBytes(folder + "/" + name, "x"));
        QVERIFY(QDir().mkpath(folder + "/ZK_1_sub.png"));
        QVERIFY(op.prepareImageDir());
        for (const QString &name : ours) // the earlier set stays until the new one is whole
            QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));
        QVERIFY(op.commitImageDir());
        for (const QString &name : ours)
            QVERIFY2(!QFile::exists(folder + "/" + name), qPrintable(name));
        for (const QString &name : theirs)
            QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));
        QVERIFY(QDir(folder + "/ZK_1_sub.png").exists());
    }
};

QTEST_MAIN(TestWordOperationCells)
#include "tst_wordoperationcells.moc"
