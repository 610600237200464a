// The developer fixes of recorded files, on files built field by field: depth-file encoder flip, row
// removal and the attitude turn, with their refusals. Expected files are built again from the inputs.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <limits>

#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"

namespace
{

// A word is two bytes, so a row of this width takes 20 bytes after the 512-byte header. The size
// limit in the removal refusals relies on that arithmetic.
constexpr int kWidth = 10; // 4 pixels and the 6-word tail

// Builds one record per count, numbered from 1. Nothing but the encoder comes from the caller; the
// angles depend on the position alone (the third record gets inclination 3.0), so two lists of the
// same length give records that differ in their counts and nowhere else. An empty list gives no
// records.
QVector<DepthFrameInfo> depthRecords(const QVector<qint32> &encoders)
{
    QVector<DepthFrameInfo> records;
    for (int i = 0; i < encoders.size(); ++i) {
        DepthFrameInfo r;
        r.nIndex = i + 1;
        r.nEncoder = encoders[i];
        r.fInclination = 1.5f * float(i);
        r.fRoll = -2.25f;
        r.fAzimuth = 359.5f;
        records << r;
    }
    return records;
}

// Header followed by the records, in the 36-byte form when saveMode is true and the 20-byte form
// when false. The time stamp is a fixed base plus the position, never the clock, so a second call
// with other counts yields the bytes a correct flip must leave.
QByteArray depthFileBytes(const LYNXheader &header, const QVector<qint32> &encoders, bool saveMode)
{
    QByteArray bytes = ProbeFileWriter::headerBytes(header);
    const QVector<DepthFrameInfo> records = depthRecords(encoders);
    for (int i = 0; i < records.size(); ++i)
        bytes += ProbeFileWriter::depthRecordBytes(records[i], saveMode, 1600000000000LL + i);
    return bytes;
}

// The row width comes from the header, so the rows passed in must have been built for that same
// width.
QByteArray qsiBytes(const LYNXheader &header, const QVector<QsiRow> &rows)
{
    QByteArray bytes = ProbeFileWriter::headerBytes(header);
    for (const QsiRow &row : rows)
        bytes += ProbeFileWriter::rowBytes(header.width, row);
    return bytes;
}

} // namespace

// Each test writes a probe file, runs one fix on it and compares whole files byte for byte, so a
// stray change in the header, the pixels or the untouched tail fields also fails. The fixes are
// static calls that report through the log, which is why a LogCapture is made just before the call
// whose message is checked.
class TestDevFixes : public QObject
{
    Q_OBJECT
private:
    // Null until init() has run, so path() must not be used before that.
    QScopedPointer<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // Qt Test calls this before each test function and again before each data row. Replacing the
    // pointer deletes the previous directory with its files, so rows can reuse names such as
    // src.qsi and still start from an empty place.
    void init() { m_dir.reset(new QTemporaryDir); }

    // The flip makes negative counts positive and leaves zero and positive ones alone: {-5, 0, 7}
    // becomes {5, 0, 7}. beginCm and extraBytes describe what must come through unchanged.
    void flipQsvFileDepth_data()
    {
        QTest::addColumn<bool>("saveMode");
        QTest::addColumn<QVector<qint32>>("encoders");
        QTest::addColumn<int>("beginCm");
        QTest::addColumn<QVector<qint32>>("expected");
        QTest::addColumn<int>("extraBytes");

        const qint32 low = std::numeric_limits<qint32>::min();
        const qint32 high = std::numeric_limits<qint32>::max();
        QTest::newRow("36-byte records") << true << QVector<qint32>{-5, 0, 7} << 250 << QVector<qint32>{5, 0, 7} << 0;
        QTest::newRow("20-byte records") << false << QVector<qint32>{-1, -100000, 3} << 0
                                         << QVector<qint32>{1, 100000, 3} << 0;
        // The lowest 32-bit count is -2147483648, whose positive form does not fit in the type.
        // The expected result is the highest count, 2147483647, not a value that wraps back to
        // negative.
        QTest::newRow("lowest count") << true << QVector<qint32>{low, -2} << 10 << QVector<qint32>{high, 2} << 0;
        // 40000 is more than a signed 16-bit number holds (32767). The expected file reuses the
        // very header written here, so the start depth must come back in the same bytes.
        QTest::newRow("deep start kept split") << true << QVector<qint32>{-3} << 40000 << QVector<qint32>{3} << 0;
        QTest::newRow("negative start kept") << true << QVector<qint32>{-3} << -50 << QVector<qint32>{3} << 0;
        // Seven bytes are less than one 20-byte record, so they cannot be flipped and must follow
        // the last whole record as they were.
        QTest::newRow("partial record copied") << false << QVector<qint32>{-9} << 5 << QVector<qint32>{9} << 7;
        // A file that ends at its header still counts as a success and still gets its backup.
        QTest::newRow("no records") << true << QVector<qint32>{} << 5 << QVector<qint32>{} << 0;
    }
    void flipQsvFileDepth()
    {
        QFETCH(bool, saveMode);
        QFETCH(QVector<qint32>, encoders);
        QFETCH(int, beginCm);
        QFETCH(QVector<qint32>, expected);
        QFETCH(int, extraBytes);

        // The same header goes into the source and the expected file, which is how the test
        // demands that the flip leaves it alone.
        LYNXheader header = ProbeFileWriter::qsvHeader(saveMode);
        MiscUtils::setHeaderBeginDepth(&header, beginCm);
        const QByteArray tail(extraBytes, '\xF1');
        const QByteArray original = depthFileBytes(header, encoders, saveMode) + tail;
        // The second dot matters: the backup is hole_origin.qsv, so the suffix goes after the part
        // before the first dot and the middle ".1" is dropped.
        const QString file = path(QStringLiteral("hole.1.qsv"));
        QVERIFY(ProbeFileWriter::writeBytes(file, original));

        LogCapture log;
        QVERIFY(MiscUtils::flipQsvFileDepth(file));
        QVERIFY(log.contains(QStringLiteral("qsv 文件深度翻转完成!")));
        // The old content now lies under the backup name, while the flipped content has taken over
        // the original one.
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("hole_origin.qsv"))), original);
        QCOMPARE(ProbeFileWriter::readBytes(file), depthFileBytes(header, expected, saveMode) + tail);
    }

    // Each refusal must return false and leave the directory's files as they were. One log serves
    // the whole test, which works because the two messages looked for have different texts.
    void flipQsvFileDepthRefusals()
    {
        LogCapture log;
        QVERIFY(!MiscUtils::flipQsvFileDepth(path(QStringLiteral("missing.qsv"))));
        QVERIFY(log.contains(QStringLiteral("qsv文件不存在!")));

        // An "origin" file already there is never overwritten.
        const QString file = path(QStringLiteral("a.qsv"));
        const QByteArray original = depthFileBytes(ProbeFileWriter::qsvHeader(true), {-1}, true);
        QVERIFY(ProbeFileWriter::writeBytes(file, original));
        QVERIFY(ProbeFileWriter::writeBytes(path(QStringLiteral("a_origin.qsv")), "kept"));
        QVERIFY(!MiscUtils::flipQsvFileDepth(file));
        QVERIFY(log.contains(QStringLiteral("qsv备份文件失败!")));
        QCOMPARE(ProbeFileWriter::readBytes(file), original);
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("a_origin.qsv"))), QByteArray("kept"));

        // A file too short for a header goes back under its own name.
        const QString shortFile = path(QStringLiteral("short.qsv"));
        // 100 bytes are fewer than the 512 of a header. The two checks after the call belong
        // together: the content is back under the first name and the backup name is free again.
        QVERIFY(ProbeFileWriter::writeBytes(shortFile, QByteArray(100, 'x')));
        QVERIFY(!MiscUtils::flipQsvFileDepth(shortFile));
        QCOMPARE(ProbeFileWriter::readBytes(shortFile), QByteArray(100, 'x'));
        QVERIFY(!QFile::exists(path(QStringLiteral("short_origin.qsv"))));
    }

    // The range is 1-based and includes both ends. A kept row is shifted when its number is
    // greater than last, whether or not anything was removed.
    void removeQsiFileRows_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QVector<int>>("kept");    // 1-based source rows written
        QTest::addColumn<QVector<int>>("shifted"); // of those, the rows whose count drops by after - before

        // Six rows with counts 100 .. 600; before 200, after 260.
        QTest::newRow("middle") << 3 << 4 << QVector<int>{1, 2, 5, 6} << QVector<int>{5, 6};
        // Rows 3 to 6 move up to close the gap: their counts 300 to 600 become 240 to 540.
        QTest::newRow("first rows") << 1 << 2 << QVector<int>{3, 4, 5, 6} << QVector<int>{3, 4, 5, 6};
        QTest::newRow("last row") << 6 << 6 << QVector<int>{1, 2, 3, 4, 5} << QVector<int>{};
        // The end of the range may lie beyond the file: rows 5 and 6 go, and no row is left to
        // shift.
        QTest::newRow("past the end") << 5 << 9 << QVector<int>{1, 2, 3, 4} << QVector<int>{};
        QTest::newRow("beyond every row") << 8 << 9 << QVector<int>{1, 2, 3, 4, 5, 6} << QVector<int>{};
        // With first above last nothing is removed, yet the rows after row 3 still shift: 400
        // becomes 340.
        QTest::newRow("empty range") << 4 << 3 << QVector<int>{1, 2, 3, 4, 5, 6} << QVector<int>{4, 5, 6};
    }
    void removeQsiFileRows()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QVector<int>, kept);
        QFETCH(QVector<int>, shifted);

        QVector<QsiRow> rows;
        for (int i = 1; i <= 6; ++i)
            rows << ProbeFileWriter::row(kWidth, 100 * i, qint16(i), qint16(-i), qint16(10 * i));
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        const QString source = path(QStringLiteral("src.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(source, header, rows));
        // The expected header has to start from what the writer put on disk, so it is read back
        // instead of taken from the local copy. The temporary byte array lives until the memcpy
        // statement ends, which is long enough for its data pointer.
        header = {};
        std::memcpy(&header, ProbeFileWriter::readBytes(source).constData(), 512);

        LogCapture log;
        const QString destination = path(QStringLiteral("out.qsi"));
        // The last two arguments are the counts before and after the gap; their difference, 260 -
        // 200 = 60, is what the later rows lose.
        MiscUtils::removeQsiFileRows(source, destination, first, last, 200, 260);

        QVector<QsiRow> expectedRows;
        // The numbers in kept are 1-based, hence the i - 1. The row is copied before its count is
        // lowered, so the source rows stay as written; row 5 goes from 500 to 440.
        for (int i : kept) {
            QsiRow r = rows[i - 1];
            if (shifted.contains(i))
                r.tail.encoder -= 60;
            expectedRows << r;
        }
        LYNXheader expectedHeader = header;
        // The total drops by 60 in every data row, even where no row is removed or shifted, while
        // the row count follows what is really written.
        expectedHeader.total_pulses = header.total_pulses - 60;
        expectedHeader.rows = expectedRows.size();
        QCOMPARE(ProbeFileWriter::readBytes(destination), qsiBytes(expectedHeader, expectedRows));
        QVERIFY(log.contains(QStringLiteral("pulses_count, encoder_diff, pixel_height, pixel_idx ... 600, 60, 6, 6")));
    }

    // Checks three kinds of refusal and a write that fails midway. In each, the source or the
    // earlier destination must keep its bytes and no new output may appear.
    void removeQsiFileRowsRefusals()
    {
        const QString source = path(QStringLiteral("src.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(source, ProbeFileWriter::qsiHeader(kWidth),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, {1, 2, 3})));
        const QByteArray original = ProbeFileWriter::readBytes(source);

        // The destination names the source, also by another spelling: the source must survive.
        LogCapture log;
        // Opening the destination for writing would empty the source before it was read, so equal
        // paths have to be caught first.
        MiscUtils::removeQsiFileRows(source, source, 1, 1, 0, 1);
        QCOMPARE(ProbeFileWriter::readBytes(source), original);
        // The directory must exist for "sub/../src.qsi" to lead to the source file. A plain
        // comparison of the two path texts would take them for different files.
        QDir(m_dir->path()).mkdir(QStringLiteral("sub"));
        MiscUtils::removeQsiFileRows(source, path(QStringLiteral("sub/../src.qsi")), 1, 1, 0, 1);
        QCOMPARE(ProbeFileWriter::readBytes(source), original);
        QVERIFY(!log.messages().filter(QStringLiteral("removeQsiFileRows")).isEmpty());

        // A header too short, or with no row width, stops before anything is written.
        log.clear();
        const QString shortFile = path(QStringLiteral("short.qsi"));
        QVERIFY(ProbeFileWriter::writeBytes(shortFile, QByteArray(300, '\0')));
        MiscUtils::removeQsiFileRows(shortFile, path(QStringLiteral("o1.qsi")), 1, 1, 0, 0);
        QVERIFY(log.contains(QStringLiteral("读取源文件失败！")));
        QVERIFY(!QFile::exists(path(QStringLiteral("o1.qsi"))));

        // Zero and negative widths give no row size, and 6 is the tail alone with no pixel. The 64
        // bytes after the header make sure there is data to read, so the width itself must be the
        // reason to stop.
        for (int width : {0, -4, 6}) {
            const QString broken = path(QStringLiteral("w%1.qsi").arg(width));
            QVERIFY(ProbeFileWriter::writeBytes(
                broken, ProbeFileWriter::headerBytes(ProbeFileWriter::qsiHeader(width)) + QByteArray(64, '\1')));
            MiscUtils::removeQsiFileRows(broken, path(QStringLiteral("o2.qsi")), 1, 1, 0, 0);
            QVERIFY(!QFile::exists(path(QStringLiteral("o2.qsi"))));
        }

        // A disk that fills up among the rows leaves an earlier destination whole and nothing beside it.
        const QString earlier = path(QStringLiteral("out.qsi"));
        QVERIFY(ProbeFileWriter::writeBytes(earlier, QByteArray("an earlier file")));
        {
            // 512 + 20 = 532 bytes fit under the limit, but a second row would end at 552, so the
            // write breaks off among the rows. The block ends the limit before the checks that
            // follow.
            FileSizeLimit limit(540); // the header and one of the three rows
            // Without a working limit the copy would succeed and the test would say nothing about
            // a full disk.
            QVERIFY(limit.isActive());
            // Rows 9 to 9 do not exist in a three-row file, so all three rows are to be written
            // and the limit is reached.
            MiscUtils::removeQsiFileRows(source, earlier, 9, 9, 0, 0);
        }
        QCOMPARE(ProbeFileWriter::readBytes(earlier), QByteArray("an earlier file"));
        // Hidden files are listed too, so a half-written file named after the destination would
        // show up.
        QCOMPARE(QDir(m_dir->path()).entryList({"out*"}, QDir::Files | QDir::Hidden), QStringList{"out.qsi"});
    }

    // The inclination changes sign. The azimuth gains 1800 up to and including 1800 and loses 1800
    // above that: 900 gives 2700, 1805 gives 5. The rows 1800 and 1801 sit on either side of the
    // switch, giving 3600 (not 0) and 1.
    void modifyQsiFileAngle_data()
    {
        QTest::addColumn<int>("inclination");
        QTest::addColumn<int>("azimuth");
        QTest::addColumn<int>("newInclination");
        QTest::addColumn<int>("newAzimuth");

        QTest::newRow("900") << 125 << 900 << -125 << 2700;
        QTest::newRow("1805") << 0 << 1805 << 0 << 5;
        QTest::newRow("1800") << -30 << 1800 << 30 << 3600;
        QTest::newRow("0") << 5 << 0 << -5 << 1800;
        QTest::newRow("3600") << -900 << 3600 << 900 << 1800;
        QTest::newRow("1801") << 1 << 1801 << -1 << 1;
    }
    void modifyQsiFileAngle()
    {
        QFETCH(int, inclination);
        QFETCH(int, azimuth);
        QFETCH(int, newInclination);
        QFETCH(int, newAzimuth);

        // The second row has fixed values and a different starting attitude, so it shows that each
        // row is turned from its own numbers: 300 and 100 become -300 and 1900. The 77 and -77
        // between them must stay.
        QVector<QsiRow> rows = {ProbeFileWriter::row(kWidth, 11, qint16(inclination), 77, qint16(azimuth)),
                                ProbeFileWriter::row(kWidth, 22, 300, -77, 100)};
        // With a space and two dots in the name, the expected "hole 7-new.a.qsi" shows that "-new"
        // goes in before the first dot and the rest of the name is kept.
        const QString source = path(QStringLiteral("hole 7.a.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(source, ProbeFileWriter::qsiHeader(kWidth), rows));
        const QByteArray original = ProbeFileWriter::readBytes(source);

        LogCapture log;
        MiscUtils::modifyQsiFileAngle(source);
        QVERIFY(log.contains(QStringLiteral("修改QSI文件角度信息成功!")));
        QCOMPARE(ProbeFileWriter::readBytes(source), original);

        QVector<QsiRow> expected = rows;
        expected[0].tail.inclination = qint16(newInclination);
        expected[0].tail.azimuth = qint16(newAzimuth);
        expected[1].tail.inclination = -300;
        expected[1].tail.azimuth = 1900;
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("hole 7-new.a.qsi"))),
                 original.left(512) + ProbeFileWriter::rowBytes(kWidth, expected[0]) +
                     ProbeFileWriter::rowBytes(kWidth, expected[1]));
    }

    // The rows follow the checks on the version, the file size and the row width. Each expects its
    // own log line, so a refusal for another reason does not pass.
    void modifyQsiFileAngleRefusals_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("extraBytes");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("not an image file") << "qsv Ver20.06" << kWidth << 0 << "文件版本不对，不是成像仪文件!";
        // Upper-case "QSI" is accepted as an image file: this row gets past the version check and
        // stops at the three extra bytes, which do not fill a row.
        QTest::newRow("partial row") << "QSI Ver20.06" << kWidth << 3 << "文件数据格式不对!";
        QTest::newRow("no row width") << "qsi Ver20.06" << 0 << 0
                                      << "modifyQsiFileAngle: 文件头行宽无效, 拒绝处理 ... 0";
        QTest::newRow("tail only") << "qsi Ver20.06" << 6 << 0 << "modifyQsiFileAngle: 文件头行宽无效, 拒绝处理 ... 6";
    }
    void modifyQsiFileAngleRefusals()
    {
        QFETCH(QString, version);
        QFETCH(int, width);
        QFETCH(int, extraBytes);
        QFETCH(QString, logLine);

        LYNXheader header = ProbeFileWriter::qsiHeader(width);
        ProbeFileWriter::setVersion(header, version);
        const QString source = path(QStringLiteral("x.qsi"));
        // Rows need at least 7 words, the tail and one pixel, so for widths 0 and 6 the data does
        // not match the header. Two 14-byte rows make 28 bytes, no multiple of the 12 a width of 6
        // implies, yet the expected message is the one about the width.
        QVERIFY(ProbeFileWriter::writeQsi(source, header, ProbeFileWriter::rowsWithEncoders(qMax(width, 7), {1, 2}),
                                          false));
        QVERIFY(ProbeFileWriter::appendBytes(source, QByteArray(extraBytes, '\2')));

        LogCapture log;
        MiscUtils::modifyQsiFileAngle(source);
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        QVERIFY(!log.contains(QStringLiteral("修改QSI文件角度信息成功!")));
        // The new file keeps the header it was given before the refusal.
        QCOMPARE(ProbeFileWriter::readBytes(path(QStringLiteral("x-new.qsi"))),
                 ProbeFileWriter::readBytes(source).left(512));
    }

    // Unlike the refusals above, where the new file already holds the header, a source that cannot
    // be opened must leave no new file at all.
    void modifyQsiFileAngleMissingSource()
    {
        LogCapture log;
        MiscUtils::modifyQsiFileAngle(path(QStringLiteral("none.qsi")));
        QVERIFY(log.contains(QStringLiteral("打开文件失败 ... %1").arg(path(QStringLiteral("none.qsi")))));
        QVERIFY(!QFile::exists(path(QStringLiteral("none-new.qsi"))));
    }
};

// The fixes need no widgets, so this main makes a QCoreApplication and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestDevFixes)
#include "tst_devfixes.moc"
