// The conversion into the stitching-conversion file (qsb): the header and the rows built field by field
// in the test and compared byte for byte, the smoothing of the encoder counts, the progress values and
// the refusals.
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "filetools/convertfileheader.h"
#include "filetools/fileprocessassistant.h"
#include "support/datafilefixture.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"

namespace
{

// In the qsb each word takes 3 bytes, so a row of this width is 30 bytes: 12 for the pixels, then
// 18 for the tail, which starts at offset 12.
constexpr int kWidth = 10; // 4 pixels + the 6-word tail

// What one conversion emitted, in order of arrival. A progress list ending in 100 means the file
// was finished, one ending in -1 means the conversion failed.
struct Run {
    QList<int> progress;
    QStringList info;
};

// Calls the worker directly in the test's thread. A lambda connected without a context object runs
// in the emitting thread, so the signals land in run while the conversion is still going, and the
// tests can read the lists and the file as soon as this returns.
Run runConvert(const QString &source, const QString &destination)
{
    FileProcessAssistant worker;
    Run run;
    QObject::connect(&worker, &FileProcessAssistant::convertProgressPrompt, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::convertInfoPrompt, [&](const QString &t) { run.info << t; });
    worker.setSourceFiles({source});
    worker.setDestFiles({destination});
    worker.convertFileDoWorker();
    return run;
}

// Writes into b in place and does not grow it, so the caller must have sized the array to hold
// offset + 4 bytes.
void put32(QByteArray &b, int offset, qint32 v)
{
    qToLittleEndian<qint32>(v, b.data() + offset);
}

// The qsb header as the format describes it, from the header fields written into the source.
QByteArray expectedHeader(const QByteArray &src, qint32 rows, qint32 total)
{
    // Starts from zeros, so each header byte that is not set below is expected to be zero in the
    // real file too. The source must reach at least byte 163, because a shorter one would be read
    // past its end.
    QByteArray h(10240, '\0');
    h.replace(0, 20, src.mid(0, 20));
    h.replace(100, 40, src.mid(28, 40));
    auto s16 = [&](int o) { return qint32(qFromLittleEndian<qint16>(src.constData() + o)); };
    auto s32 = [&](int o) { return qFromLittleEndian<qint32>(src.constData() + o); };
    // The start depth is split only when the 16-bit field at 82 sits at one of its limits; the
    // field at 156 then holds the rest. For example 32767 and 500 give 33267, while -40 is taken
    // as it is and 156 is ignored.
    const qint32 begin = (s16(82) == 32767 || s16(82) == -32768) ? s16(82) + s32(156) : s16(82);
    put32(h, 200, begin);
    put32(h, 204, s16(80));
    put32(h, 208, s32(136));
    put32(h, 212, s32(140));
    put32(h, 216, s32(144));
    put32(h, 220, s16(68));
    // The 32-bit step at 160 wins when it is not zero. Otherwise the 16-bit field at 70 is scaled,
    // so 434 becomes 43400.
    put32(h, 224, s32(160) != 0 ? s32(160) : 100 * s16(70));
    put32(h, 228, s16(72));
    put32(h, 232, s16(74));
    put32(h, 236, s16(76));
    put32(h, 240, s16(78));
    put32(h, 244, s32(84));
    // Row count and total come from the caller and not from src, so a source header with wrong
    // counts cannot make the expectation wrong as well.
    put32(h, 248, rows);
    put32(h, 252, total);
    return h;
}

// Builds one qsb row. The four 32-bit tail values fill 16 of the last 18 bytes, and the final two
// stay zero; tail_flags is not carried over, so a flag value leaking into the output breaks the
// comparison.
QByteArray expectedRow(const QsiRow &row, qint32 count)
{
    QByteArray b(3 * kWidth, '\0');
    for (int p = 0; p < kWidth - 6; ++p) {
        // value() gives 0 past the end of the list, so a row with too few pixels is expected to
        // end in black.
        const quint16 v = row.pixels.value(p);
        // Splits a 5-6-5 pixel into one byte per colour without scaling it up to 255. For example
        // 0x1234 gives red 2, green 17, blue 20.
        b[3 * p] = char(v >> 11);
        b[3 * p + 1] = char((v >> 5) & 0x3F);
        b[3 * p + 2] = char(v & 0x1F);
    }
    put32(b, 3 * kWidth - 18, count);
    put32(b, 3 * kWidth - 14, row.tail.inclination);
    put32(b, 3 * kWidth - 10, row.tail.roll);
    put32(b, 3 * kWidth - 6, row.tail.azimuth);
    return b;
}

} // namespace

// Qt Test calls init() before each test function and again before each data row, so no case sees
// files left by another.
class TestConvertFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wholeConversion();
    void smoothing_data();
    void smoothing();
    void headerFields_data();
    void headerFields();
    void width774();
    void refusals_data();
    void refusals();
    void failedWriteKeepsEarlierFile();
    void emptyAndPartialSources();
    void staleHeaderSurvey();

private:
    QString src() const { return m_dir->filePath("src.qsi"); }
    QString dst() const { return m_dir->filePath("out.qsb"); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestConvertFile::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder with the
    // files in it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestConvertFile::wholeConversion()
{
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    LYNXheader::setFieldText(h.bore_number, sizeof h.bore_number, QStringLiteral("ZK-7孔"));
    h.bore_diameter = 91;
    h.declination = -5;
    h.centre_x = 320;
    h.centre_y = -2;
    h.outer_radius = 200;
    h.inner_radius = 50;
    h.begin_depth = 1234;
    QVector<QsiRow> rows;
    const QVector<quint16> pixels[] = {
        {0xFFFF, 0xF800, 0x07E0, 0x001F}, {0x0000, 0x1234, 0x8001, 0xABCD}, {1, 2, 3, 4}};
    // The repeated 100 is what smoothing has to spread: two rows share the rise of 6, so the
    // second becomes 100 + 3 = 103. The last row stays 106 and is also the total.
    const qint32 counts[] = {100, 100, 106};
    for (int i = 0; i < 3; ++i) {
        QsiRow r = ProbeFileWriter::row(kWidth, counts[i], qint16(-15 + i), qint16(300 + i), qint16(-3599 + i));
        r.pixels = pixels[i];
        // A nonzero flag word, so that the two zero bytes expected at the end of each output row
        // really test something.
        r.tail.tail_flags = quint16(0xBEEF);
        rows << r;
    }
    QVERIFY(ProbeFileWriter::writeQsi(src(), h, rows));
    // Read before the conversion, both to build the expected header and to show at the end that
    // the source was left unchanged.
    const QByteArray source = ProbeFileWriter::readBytes(src());
    const Run run = runConvert(src(), dst());
    QCOMPARE(run.progress, (QList<int>{20, 40, 60, 80, 100}));
    // One closing line says what was written where.
    QCOMPARE(run.info, QStringList{QStringLiteral("文件转换完成：3 行已写入文件 ") + dst()});
    QByteArray expected = expectedHeader(source, 3, 106);
    const qint32 smoothed[] = {100, 103, 106};
    for (int i = 0; i < 3; ++i)
        expected += expectedRow(rows[i], smoothed[i]);
    const QByteArray got = ProbeFileWriter::readBytes(dst());
    QCOMPARE(got.size(), expected.size());
    // The header is compared on its own first, so a failure there is told apart from one in the
    // rows. Hex keeps the bytes readable in the failure message.
    QCOMPARE(got.left(10240).toHex(), expected.left(10240).toHex());
    QCOMPARE(got.toHex(), expected.toHex());
    // Spot checks by hand: the white pixel, the red-only pixel, an angle of -15.
    QCOMPARE(got.mid(10240, 6), QByteArray("\x1f\x3f\x1f\x1f\x00\x00", 6));
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 10240 + 3 * kWidth - 14), -15);
    QCOMPARE(ProbeFileWriter::readBytes(src()), source);
}

void TestConvertFile::smoothing_data()
{
    QTest::addColumn<QVector<qint32>>("counts");
    QTest::addColumn<QVector<qint32>>("smoothed");
    // A run of equal counts is spread evenly up to the next different count: three rows share a
    // rise of 6, so each step is 2.
    QTest::newRow("run spread") << QVector<qint32>{100, 100, 100, 106} << QVector<qint32>{100, 102, 104, 106};
    QTest::newRow("half rounds up") << QVector<qint32>{100, 100, 101} << QVector<qint32>{100, 101, 101};
    // The middle value is -10.5 and must become -10: halves go towards positive infinity, not away
    // from zero, which would give -11.
    QTest::newRow("negative half rounds up") << QVector<qint32>{-10, -10, -11} << QVector<qint32>{-10, -10, -11};
    // The closing run has no later count to rise to, so its values stay as they are.
    QTest::newRow("trailing run kept") << QVector<qint32>{100, 106, 106, 106} << QVector<qint32>{100, 106, 106, 106};
}

void TestConvertFile::smoothing()
{
    QFETCH(QVector<qint32>, counts);
    QFETCH(QVector<qint32>, smoothed);
    QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(kWidth),
                                      ProbeFileWriter::rowsWithEncoders(kWidth, counts)));
    QCOMPARE(runConvert(src(), dst()).progress.last(), 100);
    const QByteArray got = ProbeFileWriter::readBytes(dst());
    QCOMPARE(got.size(), 10240 + counts.size() * 3 * kWidth);
    // Row i ends at 10240 + (i + 1) * 30, and its count begins 18 bytes before that end.
    for (int i = 0; i < counts.size(); ++i)
        QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 10240 + (i + 1) * 3 * kWidth - 18), smoothed[i]);
    // The total in the header must agree with the count in the last row written.
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 252), smoothed.last());
}

void TestConvertFile::headerFields_data()
{
    QTest::addColumn<int>("pulse70");
    QTest::addColumn<int>("pulse160");
    QTest::addColumn<int>("begin82");
    QTest::addColumn<int>("begin156");
    QTest::addColumn<int>("rows88");
    QTest::addColumn<int>("at224");
    QTest::addColumn<int>("at200");
    // The field at 70 would give 50000 here, so 43400 shows that the field at 160 is preferred.
    QTest::newRow("step at 160") << 500 << 43400 << 100 << 0 << 2 << 43400 << 100;
    QTest::newRow("step at 70 only") << 434 << 0 << 100 << 0 << 2 << 43400 << 100;
    QTest::newRow("split start depth") << 500 << 50000 << 32767 << 500 << 2 << 50000 << 33267;
    QTest::newRow("row count in header wrong") << 500 << 50000 << -40 << 0 << 77 << 50000 << -40;
}

void TestConvertFile::headerFields()
{
    QFETCH(int, pulse70);
    QFETCH(int, pulse160);
    QFETCH(int, begin82);
    QFETCH(int, begin156);
    QFETCH(int, rows88);
    QFETCH(int, at224);
    QFETCH(int, at200);
    LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
    h.pulse_step = qint16(pulse70);
    h.pulse_step_add = pulse160;
    h.begin_depth = qint16(begin82);
    h.begin_depth_add = begin156;
    QVector<QsiRow> rows = ProbeFileWriter::rowsWithEncoders(kWidth, {0, 5});
    QVERIFY(ProbeFileWriter::writeQsi(src(), h, rows));
    // 2 is the true number of rows. With any other value the source is written again with that
    // number in its header, over the same two rows; the total stays 5, the count of the last row.
    if (rows88 != 2) {
        h.rows = rows88;
        h.total_pulses = 5;
        QVERIFY(ProbeFileWriter::writeQsi(src(), h, rows, false));
    }
    QCOMPARE(runConvert(src(), dst()).progress.last(), 100);
    const QByteArray got = ProbeFileWriter::readBytes(dst());
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 224), at224);
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 200), at200);
    // Expected to be 2 even when the source header says 77, since the rows themselves are counted.
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 248), 2);
    QCOMPARE(got.left(10240), expectedHeader(ProbeFileWriter::readBytes(src()), 2, 5));
}

void TestConvertFile::width774()
{
    QVector<qint32> counts;
    for (int i = 0; i < 100; ++i)
        counts << i;
    // Width 774 means 768 pixels plus the tail. The counts never repeat, so smoothing has nothing
    // to spread.
    QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(774),
                                      ProbeFileWriter::rowsWithEncoders(774, counts)));
    QCOMPARE(runConvert(src(), dst()).progress.last(), 100);
    // 100 rows of 3 * 774 = 2322 bytes make 232200.
    QCOMPARE(QFileInfo(dst()).size(), qint64(10240 + 232200));
    const QByteArray got = ProbeFileWriter::readBytes(dst());
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 248), 100);
    // Pixel 767, the last one, holds 768 = 0x0300: red 0, green 24, blue 0.
    QCOMPARE(got.mid(10240 + 3 * 767, 3), QByteArray("\x00\x18\x00", 3));
}

void TestConvertFile::refusals_data()
{
    // kind selects the source and destination that refusals() sets up. Kinds 0 to 3 fail before
    // any progress is reported; 4 and 5 have a good source and fail only after 60.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("source missing") << 0 << QList<int>{-1};
    QTest::newRow("source shorter than a header") << 1 << QList<int>{-1};
    QTest::newRow("width 6") << 2 << QList<int>{-1};
    QTest::newRow("destination is the source") << 3 << QList<int>{-1};
    QTest::newRow("destination folder missing") << 4 << QList<int>{20, 40, 60, -1};
    QTest::newRow("empty destination") << 5 << QList<int>{20, 40, 60, -1};
}

void TestConvertFile::refusals()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, progress);
    // Kind 0 writes no source at all. Kind 2 has a width that leaves no room for pixels; the 24
    // bytes added are two full rows of 6 words, so the file is not refused merely for having no
    // rows.
    if (kind == 1)
        QVERIFY(ProbeFileWriter::writeBytes(src(), QByteArray(300, 'q')));
    else if (kind == 2)
        QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(6), {}, true) &&
                ProbeFileWriter::appendBytes(src(), QByteArray(24, '\1')));
    else if (kind != 0)
        QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(kWidth),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, {0, 1})));
    const QByteArray before = ProbeFileWriter::readBytes(src());
    const QString destination = kind == 3   ? src()
                                : kind == 4 ? m_dir->filePath("missing/out.qsb")
                                : kind == 5 ? QString()
                                            : dst();
    LogCapture log;
    const Run run = runConvert(src(), destination);
    QCOMPARE(run.progress, progress);
    // The failure says why, and that nothing was written.
    QCOMPARE(run.info.size(), 1);
    QVERIFY2(run.info.first().startsWith(QStringLiteral("文件转换失败：")) &&
                 run.info.first().contains(QStringLiteral("没有生成文件")),
             qPrintable(run.info.first()));
    if (kind == 0)
        QVERIFY(log.contains(QStringLiteral("源文件打开失败 ... ") + src()));
    if (kind == 4)
        QVERIFY(log.contains(QStringLiteral("目的文件打开失败 ... ") + destination));
    // Matters most for kind 3, where writing the output would have overwritten the source.
    QCOMPARE(ProbeFileWriter::readBytes(src()), before);
    QVERIFY(!QFile::exists(dst()));
}

void TestConvertFile::failedWriteKeepsEarlierFile()
{
    QVector<qint32> counts;
    for (int i = 0; i < 500; ++i)
        counts << i;
    QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(kWidth),
                                      ProbeFileWriter::rowsWithEncoders(kWidth, counts)));
    QVERIFY(ProbeFileWriter::writeBytes(dst(), "an earlier conversion"));
    Run run;
    {
        // The full output would be 10240 + 500 * 30 = 25240 bytes, but the limit is 13240, so
        // writing fails partway. The source and the earlier file are written before the limit
        // starts, and the block ends it before the checks.
        FileSizeLimit limit(10240 + 100 * 3 * kWidth);
        QVERIFY(limit.isActive());
        run = runConvert(src(), dst());
    }
    QCOMPARE(run.progress.last(), -1);
    QCOMPARE(run.progress.count(100), 0);
    QCOMPARE(ProbeFileWriter::readBytes(dst()), QByteArray("an earlier conversion"));
    // Just the source and the earlier output may remain. Hidden files are listed too, so a
    // leftover temporary file would make the count 3.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestConvertFile::emptyAndPartialSources()
{
    // No rows: a header-only file with 0 at 248 and 252.
    QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(kWidth), {}));
    QCOMPARE(runConvert(src(), dst()).progress.last(), 100);
    QByteArray got = ProbeFileWriter::readBytes(dst());
    QCOMPARE(got.size(), 10240);
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 248), 0);
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 252), 0);
    // A partial last row is dropped.
    QVERIFY(ProbeFileWriter::writeQsi(src(), ProbeFileWriter::qsiHeader(kWidth),
                                      ProbeFileWriter::rowsWithEncoders(kWidth, {3, 4})));
    // A source row of this width is 20 bytes, so 7 more bytes cannot form a third one.
    QVERIFY(ProbeFileWriter::appendBytes(src(), QByteArray(7, '\x55')));
    QCOMPARE(runConvert(src(), dst()).progress.last(), 100);
    got = ProbeFileWriter::readBytes(dst());
    QCOMPARE(got.size(), 10240 + 2 * 3 * kWidth);
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 248), 2);
    QCOMPARE(qFromLittleEndian<qint32>(got.constData() + 252), 4);
}

// A survey stitched to the end of a recording with B-frames by earlier releases: a header of 30 rows and
// total 0 over 3000 rows. The conversion works from the rows on disk: every row is converted, and the qsb
// header counts them and carries the last row's count.
void TestConvertFile::staleHeaderSurvey()
{
    // Counts that rise by 2 from 0 reach 2 * 2999 = 5998 in the last of 3000 rows, which is the
    // total expected below.
    QVERIFY(DataFileFixture::writeStaleHeaderQsi(src(), DataFileFixture::header(774, 2800), 3000, 2));
    const QByteArray source = ProbeFileWriter::readBytes(src());
    const Run run = runConvert(src(), dst());
    QCOMPARE(run.progress.last(), 100);
    const QByteArray out = ProbeFileWriter::readBytes(dst());
    QCOMPARE(out.size(), 10240 + 3000 * 3 * 774);
    QCOMPARE(out.left(10240).toHex(), expectedHeader(source, 3000, 5998).toHex());
    // The last row keeps its own count and attitude.
    const char *last = out.constData() + out.size() - 18;
    QCOMPARE(qFromLittleEndian<qint32>(last), 5998);
    // The source tail is 12 bytes, a 4-byte count followed by 16-bit values, so the inclination
    // lies 8 bytes before the end. In the qsb it follows the count as a 32-bit value with its sign
    // kept.
    QCOMPARE(qFromLittleEndian<qint32>(last + 4),
             qint32(qFromLittleEndian<qint16>(source.constData() + source.size() - 8)));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here,
// after the declaration, or the test will not link.
QTEST_MAIN(TestConvertFile)
#include "tst_convertfile.moc"
