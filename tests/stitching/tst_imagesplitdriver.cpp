// Rendered frames of one wall driven synchronously through unwrap, match and merge into a file.
#include <QtTest>

#include "stitching/imagesplit.h"
#include "support/ringframerenderer.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

class TestImageSplitDriver : public QObject
{
    Q_OBJECT
private slots:
    void stitchesOneWall_data();
    void stitchesOneWall();
};

void TestImageSplitDriver::stitchesOneWall_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QVector<int>>("advances");
    QTest::newRow("896x512") << 896 << QVector<int>{6, 8, 5, 10, 7, 12, 4, 9, 6, 11, 3, 8};
    QTest::newRow("1280x720") << 1280 << QVector<int>{9, 14, 6, 20, 11, 5, 17, 8};
}

void TestImageSplitDriver::stitchesOneWall()
{
    QFETCH(int, size);
    QFETCH(QVector<int>, advances);
    RingFrameRenderer::Geometry g;
    if (size == 1280)
        g.width = 1280, g.height = 720, g.centerX = 640, g.centerY = 360, g.outerR = 300, g.innerR = 270;
    RingFrameRenderer ring(g);
    QTemporaryDir dir;
    ImageSplit engine;
    QVERIFY(engine.setFileHeaderInfo(ring.fileHeader()));
    engine.setQsiFilePath(dir.filePath("wall.qsi"));
    engine.setDisplayHeight(400);
    QVERIFY(engine.initMap());
    const int H = engine.stripRows(), W = engine.rowWidth(), C = W - 6;
    const double rowsPerPulse = engine.pulseStep() * engine.meanPixel();

    // Frame k shows the wall from row offset[k]; its counter follows the travel.
    QVector<int> offsets{0}, counters{1000};
    for (int a : advances) {
        offsets << offsets.last() + a;
        counters << 1000 + int(std::lround(offsets.last() / rowsPerPulse));
    }
    std::vector<quint16> frame(size_t(ImageSplit::frameBufferWords(g.width, g.height)), 0);
    auto convert = [&](int k, bool whole) {
        const QByteArray yuv = ring.renderYuv420(offsets[k]);
        const uchar *y = reinterpret_cast<const uchar *>(yuv.constData());
        const uchar *u = y + g.width * g.height, *v = u + g.width * g.height / 4;
        if (whole)
            ImageSplit::convertYuvToRgb565(y, u, v, frame.data(), g.width, g.height);
        else
            engine.convertNeededPixels(y, u, v, frame.data());
    };
    convert(0, true);
    engine.spreadImage0(0, 0, 0, 0, frame.data());
    engine.spreadImage1(counters[0], 0, 0, 0, frame.data());
    QVERIFY(engine.openQsiFile(engine.splitHeaderBlock(), engine.strip()));
    QVERIFY(engine.writeFirstStrip());
    for (int k = 1; k < offsets.size(); ++k) {
        convert(k, false);
        engine.spreadImage1(counters[k], 0, 0, 0, frame.data());
        const int ye = int((counters[k] - counters[k - 1]) * rowsPerPulse);
        const int t = engine.matchSplitImage(ye);
        QCOMPARE(t, advances[k - 1]);
        QVERIFY(engine.writeSplitRows(t));
    }
    QVERIFY(engine.writeFileHeader());
    engine.closeQsiFile();

    QFile f(dir.filePath("wall.qsi"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const int rows = H + offsets.last();
    QCOMPARE(bytes.size(), 512 + rows * W * 2);
    LYNXheader h;
    std::memcpy(&h, bytes.constData(), 512);
    QCOMPARE(h.rows, rows);
    QCOMPARE(h.width, W);
    QCOMPARE(h.data_size, rows * W * 2);
    QCOMPARE(h.file_length, 512 + rows * W * 2);
    // The last strip's rows carry the counts of their own places (a row's travel a row), so that the survey
    // ends where its last row's wall is; every other row carries the count of the frame that wrote it.
    auto own = [&](int k) { return counters.last() + qint32(std::floor(k * engine.mean() + 0.5)); };
    QCOMPARE(h.total_pulses, own(H - 1));

    // The unwrapping tolerance (strip gray minus wall within -17.3 .. +6), widened by 3 for a turn of a
    // column or two that the matcher may pick up from the fit's own skew.
    int worstRow = -1;
    double worst = 0;
    for (int r = 0; r < rows; ++r) {
        const quint16 *row = reinterpret_cast<const quint16 *>(bytes.constData() + 512) + size_t(r) * W;
        // The last frame that wrote row r is the last one whose strip starts at or above it.
        int k = 0;
        while (k + 1 < offsets.size() && offsets[k + 1] <= r)
            ++k;
        qint32 counter;
        std::memcpy(&counter, row + C, 4);
        QCOMPARE(counter, r >= rows - H ? own(r - (rows - H)) : counters[k]);
        for (int c = 0; c < C; c += 3) {
            const double d = ImageSplit::grayOf565(row[c]) - ring.wall(r, c);
            if (d < -20.3 || d > 9.0) {
                if (std::fabs(d) > worst)
                    worst = std::fabs(d), worstRow = r;
            }
        }
    }
    QVERIFY2(worstRow < 0, qPrintable(QString("row %1 off by %2").arg(worstRow).arg(worst)));
}

QTEST_GUILESS_MAIN(TestImageSplitDriver)
#include "tst_imagesplitdriver.moc"
