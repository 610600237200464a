// The stitched image data file, checked byte by byte on small files (strips of 4 rows of 1286 words).
#include <QtTest>

#include "stitching/imagesplit.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/ringframerenderer.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{

constexpr int H = 4;
constexpr int W = 1286;
constexpr int C = W - 6;

struct Row {
    std::vector<quint16> words = std::vector<quint16>(W, 0);
    qint32 counter() const { return qint32(quint32(words[C]) | (quint32(words[C + 1]) << 16)); }
    // The same pixels and angles, whatever the count.
    bool sameButCount(const Row &o) const
    {
        return std::equal(words.begin(), words.begin() + C, o.words.begin()) &&
               std::equal(words.begin() + C + 2, words.end(), o.words.begin() + C + 2);
    }
};

quint16 pack(int gray)
{
    return quint16(((gray >> 3) << 11) | ((gray >> 2) << 5) | (gray >> 3));
}

// A small engine: a 64 x 64 frame with a ring of 30 / 26 pixels gives 4-row strips.
struct SmallEngine {
    RingFrameRenderer ring;
    ImageSplit engine;
    std::vector<quint16> black;
    QString path;

    explicit SmallEngine(const QString &file) : ring(geometry()), path(file)
    {
        engine.setFileHeaderInfo(ring.fileHeader());
        engine.initMap();
        engine.setDisplayHeight(50);
        engine.setQsiFilePath(file);
        black.assign(size_t(ImageSplit::frameBufferWords(64, 64)), 0);
        engine.spreadImage0(0, 0, 0, 0, black.data());
    }
    static RingFrameRenderer::Geometry geometry()
    {
        RingFrameRenderer::Geometry g;
        g.width = 64, g.height = 64, g.centerX = 32, g.centerY = 32, g.outerR = 30, g.innerR = 26;
        return g;
    }
    // Makes the current strip: row r pixel c = pixelOf(r, c), counter in every trailer, gray to match.
    template <typename F> void strip(int counter, F pixelOf, std::function<int(int, int)> grayOf = nullptr)
    {
        engine.spreadImage1(counter, 1.5, 2.5, 3.5, black.data());
        quint16 *s = engine.stripData();
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < C; ++c) {
                s[size_t(r) * W + c] = pixelOf(r, c);
                engine.curGrayData()[size_t(r) * C + c] =
                    uchar(grayOf ? grayOf(r, c) : ImageSplit::grayOf565(s[size_t(r) * W + c]));
            }
    }
    void tagged(int counter, int tag)
    {
        strip(counter, [tag](int r, int c) { return quint16((tag * 16 + r) * 64 + (c & 63)); });
    }
    std::vector<Row> stripRows() const
    {
        std::vector<Row> rows(H);
        for (int r = 0; r < H; ++r)
            std::memcpy(rows[r].words.data(), engine.strip() + size_t(r) * W, W * 2);
        return rows;
    }
    bool open() { return engine.openQsiFile(engine.splitHeaderBlock(), engine.strip()); }
    QByteArray bytes() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    std::vector<Row> fileRows() const
    {
        const QByteArray b = bytes();
        std::vector<Row> rows(size_t((b.size() - 512) / (W * 2)));
        for (size_t k = 0; k < rows.size(); ++k)
            std::memcpy(rows[k].words.data(), b.constData() + 512 + k * W * 2, W * 2);
        return rows;
    }
    LYNXheader header() const
    {
        LYNXheader h;
        std::memcpy(&h, bytes().constData(), 512);
        return h;
    }
    // The count of row k of the survey's last strip of this counter: its own place, k rows' travel on.
    qint32 own(qint32 counter, int k) const { return counter + qint32(std::floor(k * engine.mean() + 0.5)); }
};

} // namespace

class TestImageSplitWriter : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void openWritesBlockBAndStrip();
    void openFailureIsLogged();
    void appendWhole();
    void oneRowOverlap();
    void seamFollowsCheapestRow();
    void jumpFilledWithBlackRows_data();
    void jumpFilledWithBlackRows();
    void jumpBeyondTravelNotFilled_data();
    void jumpBeyondTravelNotFilled();
    void refusesNoAdvance_data();
    void refusesNoAdvance();
    void headerAKeptCurrent();
    void firstStripOnlyHeader();
    void lastStripCountsItsOwnPlaces();
    void seamStep_data();
    void seamStep();
    void findRowByDepth_data();
    void findRowByDepth();
    void findRowByDepthReloadsPreviousStrip();

private:
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void TestImageSplitWriter::openWritesBlockBAndStrip()
{
    SmallEngine s(file("open.qsi"));
    s.tagged(77, 1);
    LogCapture log;
    QVERIFY(s.open());
    QCOMPARE(log.count(QStringLiteral("写入数据个数 ... 512")), 1);
    QVERIFY(log.contains(QStringLiteral("写入数据个数 ... %1").arg(W * H * 2)));
    const QByteArray b = s.bytes();
    QCOMPARE(b.size(), 512 + W * H * 2);
    QCOMPARE(QByteArray(b.constData(), 512),
             QByteArray(reinterpret_cast<const char *>(&s.engine.splitHeaderBlock()), 512));
    QCOMPARE(QByteArray(b.constData() + 512, W * H * 2),
             QByteArray(reinterpret_cast<const char *>(s.engine.strip()), W * H * 2));
    QCOMPARE(s.header().total_pulses, 77);
    // A second open truncates.
    s.tagged(78, 2);
    QVERIFY(s.open());
    QCOMPARE(s.bytes().size(), 512 + W * H * 2);
}

void TestImageSplitWriter::openFailureIsLogged()
{
    SmallEngine s(m_dir.filePath("missing/folder/x.qsi"));
    LogCapture log;
    QVERIFY(!s.open());
    QVERIFY(log.contains(QStringLiteral("strMsg ... Open file %1 error!").arg(m_dir.filePath("missing/folder/x.qsi"))));
    QVERIFY(!s.engine.writeFileHeader());
    s.tagged(1, 1);
    QVERIFY(!s.engine.writeSplitRows(H));
}

void TestImageSplitWriter::appendWhole()
{
    SmallEngine s(file("append.qsi"));
    s.tagged(10, 1);
    QVERIFY(s.open());
    const auto first = s.stripRows();
    s.tagged(20, 2);
    LogCapture log;
    QSignalSpy spy(&s.engine, &ImageSplit::produceSplitImage);
    QVERIFY(s.engine.writeSplitRows(H));
    QVERIFY(log.contains(QStringLiteral("这又是一种特殊情况了!\r\n\r\n\r\n")));
    const auto second = s.stripRows();
    const auto rows = s.fileRows();
    QCOMPARE(int(rows.size()), 2 * H);
    // The last strip's rows carry the counts of their own places; the strip before keeps its one count, which
    // the add spreads up to the next strip's.
    for (int r = 0; r < H; ++r) {
        QVERIFY(rows[r].words == first[r].words);
        QVERIFY(rows[H + r].sameButCount(second[r]));
        QCOMPARE(rows[H + r].counter(), s.own(20, r));
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(3).toInt(), H);
    QCOMPARE(spy.at(0).at(0).value<QSharedPointer<QImage>>()->height(), H);
    QCOMPARE(s.engine.fileHeaderBlock().rows, 2 * H);
}

void TestImageSplitWriter::oneRowOverlap()
{
    SmallEngine s(file("overlap1.qsi"));
    s.tagged(10, 1);
    QVERIFY(s.open());
    const auto first = s.stripRows();
    s.tagged(20, 2);
    const auto second = s.stripRows();
    QSignalSpy spy(&s.engine, &ImageSplit::produceSplitImage);
    QVERIFY(s.engine.writeSplitRows(H - 1));
    const auto rows = s.fileRows();
    QCOMPARE(int(rows.size()), 2 * H - 1);
    // The seam is the single overlap row in every column: the file keeps its last row's pixels and that
    // row gets the new strip's trailer.
    for (int c = 0; c < C; ++c)
        QCOMPARE(rows[H - 1].words[c], first[H - 1].words[c]);
    for (int k = C; k < W; ++k)
        QCOMPARE(rows[H - 1].words[k], second[0].words[k]);
    for (int r = 1; r < H; ++r) {
        QVERIFY(rows[H - 1 + r].sameButCount(second[r]));
        QCOMPARE(rows[H - 1 + r].counter(), s.own(20, r));
    }
    for (int r = 0; r < H - 1; ++r)
        QCOMPARE(rows[r].counter(), 10);
    QCOMPARE(spy.at(0).at(3).toInt(), H - 1); // emitted from row pos = rows - ov
}

void TestImageSplitWriter::seamFollowsCheapestRow()
{
    SmallEngine s(file("seam.qsi"));
    // File rows: gray 100 everywhere.
    s.strip(10, [](int, int) { return pack(100); });
    QVERIFY(s.open());
    // New strip, two rows overlapping (t = H - 2). Its gray row 0 equals the file's in columns below 640
    // and is far elsewhere; row 1 the other way round. The seam takes the cheaper row in each column.
    s.strip(
        20, [](int r, int c) { return quint16(0x1000 + r * 0x100 + (c & 0xff)); },
        [](int r, int c) { return (r == 0) == (c < 640) ? ImageSplit::grayOf565(pack(100)) : 250; });
    const auto fresh = s.stripRows();
    QVERIFY(s.engine.writeSplitRows(H - 2));
    const auto rows = s.fileRows();
    QCOMPARE(int(rows.size()), 2 * H - 2);
    const int pos = H - 2;
    for (int c = 0; c < C; ++c) {
        // Column 0 is the winning candidate's start (row 0: the first of two equal totals).
        const int seam = c == 0 ? 0 : (c < 640 ? 0 : 1);
        for (int r = 0; r < 2; ++r) {
            const quint16 want = r <= seam ? pack(100) : fresh[r].words[c];
            QVERIFY2(rows[pos + r].words[c] == want, qPrintable(QString("row %1 col %2").arg(r).arg(c)));
        }
    }
    for (int r = 0; r < H; ++r)
        QCOMPARE(rows[pos + r].counter(), s.own(20, r));
    QVERIFY(rows[pos + 2].sameButCount(fresh[2]));
}

void TestImageSplitWriter::jumpFilledWithBlackRows_data()
{
    QTest::addColumn<int>("t");
    QTest::addColumn<int>("stripsBefore");
    QTest::newRow("t = H + 1") << H + 1 << 4;
    QTest::newRow("t = 2H - 1") << 2 * H - 1 << 4;
    QTest::newRow("t = 2H") << 2 * H << 4;
    QTest::newRow("t = 3H") << 3 * H << 4;
    QTest::newRow("t = 21H") << 21 * H << 1;
    QTest::newRow("more rows than the file holds") << 2 * H + 2 << 1;
    QTest::newRow("long filler in pieces") << 1000 << 1;
}

void TestImageSplitWriter::jumpFilledWithBlackRows()
{
    // Wall the strip jumped past was never seen: it becomes black rows, never a copy of other wall, whose
    // counts spread the wall from the end of the last strip's (its count and H rows' travel) evenly to the
    // strip's: the rows before keep their pictures' depths, the black rows stand for exactly the wall between.
    QFETCH(int, t);
    QFETCH(int, stripsBefore);
    SmallEngine s(file("jump.qsi"));
    s.tagged(10, 1);
    QVERIFY(s.open());
    for (int k = 2; k <= stripsBefore; ++k) {
        s.tagged(10 * k, k);
        QVERIFY(s.engine.writeSplitRows(H));
    }
    const auto before = s.fileRows();
    const int rows = stripsBefore * H, g = t - H;
    const qint32 lastCounter = 10 * stripsBefore;
    s.tagged(555, 7);
    const auto fresh = s.stripRows();
    QSignalSpy spy(&s.engine, &ImageSplit::produceSplitImage);
    QVERIFY(s.engine.writeSplitRows(t));
    const auto after = s.fileRows();
    QCOMPARE(int(after.size()), rows + t);
    // The strips before are as they were; the last of them takes its one count again.
    for (int r = 0; r < rows; ++r) {
        QVERIFY(after[r].sameButCount(before[r]));
        QCOMPARE(after[r].counter(), r < rows - H ? before[r].counter() : lastCounter);
    }
    qint32 prev = after[rows - 1].counter();
    QCOMPARE(prev, lastCounter);
    const double wallEnd = std::min(555.0, lastCounter + H * s.engine.mean());
    for (int k = 0; k < g; ++k) {
        const Row &r = after[rows + k];
        for (int c = 0; c < C; ++c)
            QVERIFY2(r.words[c] == 0, qPrintable(QString("filler row %1 column %2").arg(k).arg(c)));
        QVERIFY2(r.counter() >= prev,
                 qPrintable(QString("filler row %1: %2 after %3").arg(k).arg(r.counter()).arg(prev)));
        QCOMPARE(r.counter(), qint32(std::floor(wallEnd + (555 - wallEnd) * k / g + 0.5)));
        prev = r.counter();
        for (int w = C + 2; w < W; ++w)
            QCOMPARE(r.words[w], fresh[0].words[w]);
    }
    for (int r = 0; r < H; ++r) {
        QVERIFY(after[rows + t - H + r].sameButCount(fresh[r]));
        QCOMPARE(after[rows + t - H + r].counter(), s.own(555, r));
    }
    QCOMPARE(s.engine.fileHeaderBlock().rows, rows + t);
    QCOMPARE(s.engine.gapCount(), 1);
    QCOMPARE(s.engine.gapRows(), qint64(g));
    // The wall the black rows stand for, by their counts: what the end of the run says.
    QCOMPARE(s.engine.gapMm(), (555 - after[rows].counter()) * 0.434);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(3).toInt(), rows);
    QCOMPARE(spy.at(0).at(5).toBool(), true); // fusion
    const QImage shown = *spy.at(0).at(0).value<QSharedPointer<QImage>>();
    QCOMPARE(shown.height(), std::min(t, 50));
    QCOMPARE(shown.pixel(5, 0) & 0xffffff, 0u);
}

void TestImageSplitWriter::jumpBeyondTravelNotFilled_data()
{
    QTest::addColumn<int>("jump"); // the strip's counter less the file's last row's
    // 11,521 pulses of 0.434 mm are 5.0001 m.
    QTest::newRow("just past the ceiling") << 11521;
    QTest::newRow("10^9 counts") << 1000000000;
}

void TestImageSplitWriter::jumpBeyondTravelNotFilled()
{
    // A jump the probe cannot make between two frames is no unseen wall: nothing is written for it, and the
    // file and its header stay as they were. Should it be filled after all, the disk is full at 64 MB.
    QFETCH(int, jump);
    FileSizeLimit limit(qint64(64) << 20);
    QVERIFY(limit.isActive());
    SmallEngine s(file("far.qsi"));
    QCOMPARE(s.engine.pulseStep(), 0.434);
    s.tagged(10, 1);
    QVERIFY(s.open());
    s.tagged(20, 2);
    QVERIFY(s.engine.writeSplitRows(H));
    const QByteArray before = s.bytes();
    const LYNXheader a = s.engine.fileHeaderBlock();
    s.tagged(20 + jump, 3);
    QSignalSpy spy(&s.engine, &ImageSplit::produceSplitImage);
    QVERIFY(!s.engine.writeSplitRows(3 * H));
    QCOMPARE(s.bytes(), before);
    QCOMPARE(std::memcmp(&a, &s.engine.fileHeaderBlock(), 512), 0);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(s.engine.gapCount(), 0);
    QCOMPARE(s.engine.skippedJumps(), 1);
    QVERIFY(!s.engine.writeFailed());
}

void TestImageSplitWriter::refusesNoAdvance_data()
{
    QTest::addColumn<int>("t");
    QTest::newRow("0") << 0;
    QTest::newRow("-3") << -3;
}

void TestImageSplitWriter::refusesNoAdvance()
{
    QFETCH(int, t);
    SmallEngine s(file("none.qsi"));
    s.tagged(10, 1);
    QVERIFY(s.open());
    const QByteArray before = s.bytes();
    const LYNXheader a = s.engine.fileHeaderBlock();
    s.tagged(20, 2);
    QVERIFY(!s.engine.writeSplitRows(t));
    QCOMPARE(s.bytes(), before);
    QCOMPARE(std::memcmp(&a, &s.engine.fileHeaderBlock(), 512), 0);
}

void TestImageSplitWriter::headerAKeptCurrent()
{
    SmallEngine s(file("header.qsi"));
    s.tagged(10, 1);
    QVERIFY(s.open());
    s.tagged(20, 2);
    QVERIFY(s.engine.writeSplitRows(3));
    s.tagged(35, 3);
    QVERIFY(s.engine.writeSplitRows(H + 2));
    QVERIFY(s.engine.writeFileHeader());
    const LYNXheader h = s.header();
    const int rows = H + 3 + H + 2;
    QCOMPARE(h.header_size, 512);
    QCOMPARE(h.width, W);
    QCOMPARE(h.rows, rows);
    QCOMPARE(h.data_size, rows * W * 2);
    QCOMPARE(h.file_length, 512 + rows * W * 2);
    // The survey ends where its last row's wall is.
    QCOMPARE(h.total_pulses, s.own(35, H - 1));
    QCOMPARE(s.bytes().size(), 512 + rows * W * 2);
    // The other fields are the record's (geometry and pulse step); the version text is the image data
    // file's, not the depth file's the record came with.
    QCOMPARE(QByteArray(h.version), QByteArray("qsi Ver20.06"));
    QCOMPARE(int(h.outer_radius), 30);
    QCOMPARE(h.pulse_step_add, 43400);
}

void TestImageSplitWriter::firstStripOnlyHeader()
{
    // Header A written while the file holds only its first strip describes exactly that strip, and not
    // the depth file's sizes and last count that the record carries.
    SmallEngine s(file("first.qsi"));
    QSharedPointer<FileHeader> rec = s.ring.fileHeader();
    rec->lynxHeader.file_length = 123456;
    rec->lynxHeader.data_size = 99999;
    rec->lynxHeader.total_pulses = 424242;
    rec->lynxHeader.header_size = 0;
    QVERIFY(s.engine.setFileHeaderInfo(rec));
    QVERIFY(s.engine.initMap());
    s.engine.spreadImage0(0, 0, 0, 0, s.black.data());
    s.tagged(64, 1);
    QVERIFY(s.engine.openQsiFile(s.engine.splitHeaderBlock(), s.engine.strip()));
    s.tagged(70, 2); // unwrapped, not written
    QVERIFY(s.engine.writeFileHeader());
    LYNXheader h = s.header();
    QCOMPARE(h.header_size, 512);
    QCOMPARE(h.rows, H);
    QCOMPARE(h.data_size, W * H * 2);
    QCOMPARE(h.file_length, 512 + W * H * 2);
    QCOMPARE(h.total_pulses, 64);
    // The same when stitching is first switched on: header A and the current strip.
    s.tagged(88, 3);
    QVERIFY(s.engine.writeFirstStrip());
    QVERIFY(s.engine.writeFileHeader());
    h = s.header();
    QCOMPARE(h.total_pulses, s.own(88, H - 1));
    for (int r = 0; r < H; ++r)
        QCOMPARE(s.fileRows()[r].counter(), s.own(88, r));
}

void TestImageSplitWriter::lastStripCountsItsOwnPlaces()
{
    // The add spreads each run of one count up to the next run; the survey's last strip has none. Its rows
    // carry the counts of their own places (a row's travel a row), while every strip before it keeps the one
    // count of its picture. A pull-back takes the end back onto rows of one count; the run's end gives those
    // their own places too.
    SmallEngine s(file("own.qsi"));
    s.tagged(100, 0);
    QVERIFY(s.open());
    QVERIFY(s.engine.writeFirstStrip());
    for (int r = 0; r < H; ++r)
        QCOMPARE(s.fileRows()[r].counter(), s.own(100, r));
    QCOMPARE(s.engine.ownCountedStripRow(), qint64(0));
    // Strips of 3, 4 and 2 new rows.
    const QVector<int> adds{3, 4, 2};
    int rows = H;
    for (int k = 0; k < adds.size(); ++k) {
        s.tagged(200 + 100 * k, k + 1);
        QVERIFY(s.engine.writeSplitRows(adds[k]));
        rows += adds[k];
    }
    auto f = s.fileRows();
    QCOMPARE(int(f.size()), rows);
    // Rows 0..2 of the first strip stay, then 3 of the second and 4 of the third; the fourth strip is last.
    QVector<qint32> want;
    for (int r = 0; r < 3; ++r)
        want << 100;
    for (int r = 0; r < 4; ++r)
        want << 200;
    for (int r = 0; r < 2; ++r)
        want << 300;
    for (int r = 0; r < H; ++r)
        want << s.own(400, r);
    QCOMPARE(want.size(), rows);
    for (int r = 0; r < rows; ++r)
        QVERIFY2(f[r].counter() == want[r],
                 qPrintable(QString("row %1: %2, %3 wanted").arg(r).arg(f[r].counter()).arg(want[r])));
    QVERIFY(s.engine.writeFileHeader());
    QCOMPARE(s.header().total_pulses, s.own(400, H - 1));
    // Back to the middle of the third strip (the walk settles the last strip's rows to its one count).
    s.engine.setLogicalRows(9);
    int flag = -1;
    s.engine.findRowByDepth(300, flag, rows);
    const int end = s.engine.fileHeaderBlock().rows;
    QCOMPARE(end, 9); // after both rows of the third strip
    QCOMPARE(s.engine.ownCountedStripRow(), qint64(-1));
    f = s.fileRows();
    for (int r = rows - H; r < rows; ++r)
        QCOMPARE(f[r].counter(), 400);
    // The run's end: the rows now last, of one count, get their own places; nothing before them changes.
    QVector<qint32> settled = want;
    for (int r = rows - H; r < rows; ++r)
        settled[r] = 400;
    QVERIFY(s.engine.spreadSurveyEnd());
    f = s.fileRows();
    int first = end - 1;
    while (first > 0 && settled[first - 1] == settled[end - 1])
        --first;
    QVERIFY(end - first > 1);
    for (int r = 0; r < end; ++r)
        QCOMPARE(f[r].counter(), r < first ? settled[r] : s.own(settled[end - 1], r - first));
    QVERIFY(s.engine.writeFileHeader());
    QCOMPARE(s.header().total_pulses, f[end - 1].counter());
}

void TestImageSplitWriter::seamStep_data()
{
    QTest::addColumn<QVector<int>>("costs");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("pick");
    QTest::newRow("one row") << QVector<int>{5} << 0 << 0;
    QTest::newRow("top, lower below") << QVector<int>{1, 2, 0} << 0 << 0;
    QTest::newRow("top, tie goes down") << QVector<int>{2, 2, 0} << 0 << 1;
    QTest::newRow("bottom, stays") << QVector<int>{0, 3, 2} << 2 << 2;
    QTest::newRow("bottom, tie goes up") << QVector<int>{0, 2, 2} << 2 << 1;
    QTest::newRow("middle, down strictly best") << QVector<int>{3, 2, 1} << 1 << 2;
    QTest::newRow("middle, down tied with stay") << QVector<int>{3, 1, 1} << 1 << 1;
    QTest::newRow("middle, stay below up") << QVector<int>{3, 1, 2} << 1 << 1;
    QTest::newRow("middle, up") << QVector<int>{1, 1, 2} << 1 << 0;
}

void TestImageSplitWriter::seamStep()
{
    QFETCH(QVector<int>, costs);
    QFETCH(int, row);
    QFETCH(int, pick);
    int cost = -1;
    QCOMPARE(ImageSplit::pickSeamStep(costs.constData(), row, costs.size(), cost), pick);
    QCOMPARE(cost, costs[pick]);
}

void TestImageSplitWriter::findRowByDepth_data()
{
    QTest::addColumn<int>("logicalRows");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("rowsAfter");
    // The file: 10 strips of 4 rows, strip s carrying counter 100 (s + 1); 62.035 pulses per row.
    // 650 lies in the window of rows 20..24 (600 .. 700): the walk stops at row 0 (600 + 62 > 650),
    // d = 0 - 2 = -2.
    QTest::newRow("inside, moves up") << 24 << 40 << 650 << -2 << 0 << 22;
    // 700: rows 0 and 1 of the window (600, 600): 662 then 724 > 700, k = 1, d = -1 made even: 0.
    QTest::newRow("inside, stays") << 24 << 40 << 700 << 0 << 0 << 24;
    QTest::newRow("below every counter") << 24 << 40 << 50 << 0 << 1 << 24;
    QTest::newRow("beyond the saved rows") << 24 << 40 << 5000 << 16 << 2 << 40;
    // At the saved end: the window row past the data reads 0, so the counter lies here; 1200 stops the
    // walk at row 3 (1062, 1124, 1186, 1248), d = 1 made even: 2, past the saved rows: flag 4.
    QTest::newRow("past the saved end") << 40 << 40 << 1200 << 4 << 4 << 40;
    QTest::newRow("only the first strip") << 4 << 40 << 650 << 0 << 0 << 4;
}

void TestImageSplitWriter::findRowByDepth()
{
    QFETCH(int, logicalRows);
    QFETCH(int, saved);
    QFETCH(int, counter);
    SmallEngine s(file("find.qsi"));
    QVERIFY(std::fabs(s.engine.mean() - 62.035) < 0.01);
    s.tagged(100, 0);
    QVERIFY(s.open());
    for (int k = 1; k < 10; ++k) {
        s.tagged(100 * (k + 1), k);
        QVERIFY(s.engine.writeSplitRows(H));
    }
    s.engine.setLogicalRows(logicalRows);
    int flag = -1;
    QTEST(s.engine.findRowByDepth(counter, flag, saved), "y");
    QTEST(flag, "flag");
    QTEST(s.engine.fileHeaderBlock().rows, "rowsAfter");
    QFETCH(int, rowsAfter);
    QCOMPARE(s.engine.fileHeaderBlock().data_size, rowsAfter * W * 2);
    QCOMPARE(s.engine.fileHeaderBlock().file_length, 512 + rowsAfter * W * 2);
}

void TestImageSplitWriter::findRowByDepthReloadsPreviousStrip()
{
    SmallEngine s(file("reload.qsi"));
    s.tagged(100, 0);
    QVERIFY(s.open());
    for (int k = 1; k < 10; ++k) {
        s.tagged(100 * (k + 1), k);
        QVERIFY(s.engine.writeSplitRows(H));
    }
    s.engine.setLogicalRows(24);
    int flag = -1;
    QCOMPARE(s.engine.findRowByDepth(650, flag, 40), -2);
    // The previous gray strip is rebuilt from the last H rows before the new end (22): file rows 18 .. 21,
    // the rows the next strip is matched against and merged onto.
    const auto rows = s.fileRows();
    for (int r = 0; r < H; ++r)
        for (int c : {0, 5, 700, C - 1})
            QCOMPARE(int(s.engine.prevGray()[size_t(r) * C + c]), ImageSplit::grayOf565(rows[18 + r].words[c]));
    // Its integral table follows it.
    long long sum = 0;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < C; ++c)
            sum += s.engine.prevGray()[size_t(r) * C + c];
    QCOMPARE((long long)s.engine.prevIntegral()[size_t(H - 1) * C + C - 1], sum);
}

QTEST_GUILESS_MAIN(TestImageSplitWriter)
#include "tst_imagesplitwriter.moc"
