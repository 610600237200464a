/*
 * Checks how MiscUtils reads and rewrites survey files that consist of a 512-byte header followed
 * by fixed-length rows of 16-bit words. The tests assemble a LYNXheader and rows with
 * ProbeFileWriter, write them to a temporary folder, call MiscUtils and compare the returned
 * value, the bytes on disk and often the folder listing. Functions ending in _data supply the
 * cases that Qt Test feeds one by one to the function of the same name. Refusals matter as much as
 * results: an unusable file has to give a fixed failure value and keep its bytes.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"

namespace
{

// Copies the first 512 bytes over a zeroed header. A missing or shorter file gives the zeroed
// header back, so a caller expecting non-zero fields fails in its own comparison.
LYNXheader readHeader(const QString &path)
{
    LYNXheader header = {};
    const QByteArray bytes = ProbeFileWriter::readBytes(path);
    if (bytes.size() >= 512)
        std::memcpy(&header, bytes.constData(), 512);
    return header;
}

// Width counts 16-bit words, and the last six of a row form its tail, which starts with the
// four-byte encoder count. For width 774 that is byte 1536 of the row. Nothing here checks bounds,
// so the file must hold the row; memcpy avoids a misaligned read.
qint32 encoderOfRow(const QByteArray &file, int width, int row)
{
    qint32 encoder = 0;
    // The qint64 cast makes the whole row offset a 64-bit product instead of an int one.
    std::memcpy(&encoder, file.constData() + 512 + qint64(row) * width * 2 + (width - 6) * 2, 4);
    return encoder;
}

// Pixels fill the row from its start, two bytes apiece. With width 16, pixel 9 of row 2 lies at
// 512 + 64 + 18 = 594. As in encoderOfRow, the caller must know that the row exists.
quint16 pixelOfRow(const QByteArray &file, int width, int row, int k)
{
    quint16 pixel = 0;
    std::memcpy(&pixel, file.constData() + 512 + qint64(row) * width * 2 + k * 2, 2);
    return pixel;
}

} // namespace

class TestMiscUtilsHeader : public QObject
{
    Q_OBJECT
private:
    // Shared by the test functions and removed with the test object. Files of one name are
    // overwritten from case to case, so a test that counts folder entries needs its own
    // QTemporaryDir.
    QTemporaryDir m_dir;

    // Makes one row per encoder value. The row length comes from header.width, which therefore has
    // to be set before the call.
    QString writeQsi(const QString &name, const LYNXheader &header, const QVector<qint32> &encoders)
    {
        const QString path = m_dir.filePath(name);
        ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(header.width, encoders));
        return path;
    }

private slots:
    // Qt Test runs this before the other test functions, and a failed check here keeps them from
    // running.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set this early so that code reading the variable during the tests finds the temporary
        // folder.
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    }

    // A depth outside the 16-bit range is split: begin_depth stops at its limit and
    // begin_depth_add takes the rest. 51000 - 32767 = 18233, and -40000 + 32768 = -7232. Inside
    // the range the second part is 0.
    void beginDepthSplit_data()
    {
        QTest::addColumn<int>("cm");
        QTest::addColumn<int>("beginDepth");
        QTest::addColumn<int>("beginDepthAdd");
        QTest::newRow("zero") << 0 << 0 << 0;
        QTest::newRow("plain") << 1050 << 1050 << 0;
        QTest::newRow("largest plain") << 32767 << 32767 << 0;
        QTest::newRow("one beyond") << 32768 << 0x7FFF << 1;
        QTest::newRow("510 m") << 51000 << 0x7FFF << 18233;
        QTest::newRow("smallest plain") << -32768 << -32768 << 0;
        QTest::newRow("below range") << -40000 << -32768 << -7232;
    }
    void beginDepthSplit()
    {
        QFETCH(int, cm);
        QFETCH(int, beginDepth);
        QFETCH(int, beginDepthAdd);
        FileHeader record = {};
        record.lynxHeader.begin_depth_add = 999; // stale value must be replaced
        // The setter returns the part that went into begin_depth_add, so the return value and the
        // field are held to the same number.
        QCOMPARE(MiscUtils::setQsiFileBeginDepth(&record, cm), beginDepthAdd);
        QCOMPARE(int(record.lynxHeader.begin_depth), beginDepth);
        QCOMPARE(record.lynxHeader.begin_depth_add, beginDepthAdd);
        // Reading back has to join both parts again, whichever side of the limit the depth lies
        // on.
        QCOMPARE(MiscUtils::getQsiFileBeginDepth(&record), cm);

        LYNXheader header = {};
        // The setter and getter for a bare header must split and join exactly as those for a whole
        // file record do.
        QCOMPARE(MiscUtils::setHeaderBeginDepth(&header, cm), beginDepthAdd);
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&header), cm);
    }

    void beginDepthAddIgnoredForPlainValues()
    {
        LYNXheader header = {};
        // 1200 is not a limit value, so the expected depth is 1200 and not 1700. This lets a
        // leftover in the second field do no harm.
        header.begin_depth = 1200;
        header.begin_depth_add = 500; // only counts with 0x7FFF or 0x8000
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&header), 1200);
    }

    // The two fields differ in scale: pulse_step_add / 100000 and pulse_step / 1000 both give
    // millimetres, so 43400 and 434 mean 0.434. A non-zero pulse_step_add takes precedence, which
    // is why 999 has no effect beside 43421.
    void pulseStep_data()
    {
        QTest::addColumn<int>("stepAdd");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("mm");
        QTest::newRow("both fields") << 43400 << 434 << 0.434;
        QTest::newRow("only pulse_step") << 0 << 434 << 0.434;
        QTest::newRow("fine step wins") << 43421 << 999 << 0.43421;
        QTest::newRow("none") << 0 << 0 << 0.0;
    }
    void pulseStep()
    {
        QFETCH(int, stepAdd);
        QFETCH(int, step);
        QFETCH(double, mm);
        FileHeader record = {};
        record.lynxHeader.pulse_step_add = stepAdd;
        record.lynxHeader.pulse_step = qint16(step);
        // QCOMPARE allows a small relative error between doubles, but an expected 0.0 is met by
        // zero alone.
        QCOMPARE(MiscUtils::getQsiFilePulseStep(&record), mm);
        QCOMPARE(MiscUtils::getHeaderPulseStep(&record.lynxHeader), mm);
    }

    // Writing the fine step must also zero pulse_step. Otherwise the header would carry two steps
    // that disagree, such as 0.434 and 0.777.
    void setPulseStepClearsOldField()
    {
        FileHeader record = {};
        record.lynxHeader.pulse_step = 777;
        MiscUtils::setQsiFilePulseStep(&record, 43400);
        QCOMPARE(MiscUtils::getQsiFilePulseStep(&record), 0.434);
        QCOMPARE(int(record.lynxHeader.pulse_step), 0);
        LYNXheader header = {};
        header.pulse_step = 500;
        MiscUtils::setHeaderPulseStep(&header, 50000);
        QCOMPARE(header.pulse_step_add, 50000);
        QCOMPARE(int(header.pulse_step), 0);
    }

    // Two conditions have to hold together: the version text equals "qsiHVer14.18" in full and in
    // case, and compass_mode is 2. The "longer text" case rules out a comparison by prefix.
    void inclinometerFile_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("compassMode");
        QTest::addColumn<bool>("expected");
        QTest::newRow("inclinometer") << "qsiHVer14.18" << 2 << true;
        QTest::newRow("ordinary mode") << "qsiHVer14.18" << 1 << false;
        QTest::newRow("other version") << "qsi Ver20.06" << 2 << false;
        QTest::newRow("case differs") << "QSIHVer14.18" << 2 << false;
        QTest::newRow("longer text") << "qsiHVer14.18b" << 2 << false;
    }
    void inclinometerFile()
    {
        QFETCH(QString, version);
        QFETCH(int, compassMode);
        QFETCH(bool, expected);
        LYNXheader header = ProbeFileWriter::qsiHeader();
        ProbeFileWriter::setVersion(header, version);
        header.compass_mode = compassMode;
        QCOMPARE(MiscUtils::isInclinometerQsiFile(&header), expected);
    }

    // The end depth is the start plus or minus pulse step * total_pulses / 10, in whole
    // centimetres; move_dir 1 adds and 2 subtracts.
    void depthRange_data()
    {
        QTest::addColumn<int>("moveDir");
        QTest::addColumn<int>("totalPulses");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // 0.5 mm * 20001 / 10 = 1000.05 cm, taken to 1000.
        QTest::newRow("forward") << 1 << 20001 << 1000 << 2000;
        QTest::newRow("backward") << 2 << 20001 << 1000 << 0;
        // 0.5 * 20009 / 10 = 1000.45 -> 1000; 20010 -> 1000.5, halves go up.
        QTest::newRow("forward half up") << 1 << 20010 << 1000 << 2001;
        // Rounding applies to the end depth, not to the travel: 1000 - 1000.5 = -0.5 goes up to 0.
        // Rounding the travel to 1001 first would give -1.
        QTest::newRow("backward half up") << 2 << 20010 << 1000 << 0;
        QTest::newRow("backward below half") << 2 << 20009 << 1000 << 0;
        // 0.5 * 20012 / 10 = 1000.6, so the end is -0.6 and rounds to -1. A negative end depth is
        // returned as it is.
        QTest::newRow("backward past half") << 2 << 20012 << 1000 << -1;
    }
    void depthRange()
    {
        QFETCH(int, moveDir);
        QFETCH(int, totalPulses);
        QFETCH(int, start);
        QFETCH(int, end);
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.begin_depth = 1000;
        header.move_dir = moveDir;
        const QString path = m_dir.filePath("range.qsi");
        // The rows end at encoder 10 while the header claims about 20000 pulses, so the expected
        // end depths can come from the header count alone.
        QVector<QsiRow> rows = ProbeFileWriter::rowsWithEncoders(774, {0, 10});
        header.total_pulses = totalPulses;
        header.rows = 2;
        QVERIFY(ProbeFileWriter::writeQsi(path, header, rows, false));
        QCOMPARE(MiscUtils::getQsiFileDepthRange(path), qMakePair(start, end));
    }

    // Each case is a file whose size or width does not yield one complete row with pixels in it.
    void brokenFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        // Direction 2, a non-zero pulse count and a first encoder of 2000 would give real answers
        // in a sound file. The refusals therefore have to come from the damaged shape.
        header.move_dir = 2;
        header.total_pulses = 1000;
        const QByteArray oneRow = ProbeFileWriter::rowBytes(774, ProbeFileWriter::row(774, 2000));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short header") << ProbeFileWriter::headerBytes(header).left(300);
        QTest::newRow("header only") << ProbeFileWriter::headerBytes(header);
        QTest::newRow("partial row") << ProbeFileWriter::headerBytes(header) + oneRow.left(100);
        // Six words belong to the tail: width 6 leaves no pixel, 3 cannot hold the tail, and 0 or
        // a negative width gives no row length. Two full rows follow the header, so a shortage of
        // data is not the reason for refusal.
        for (int width : {0, 3, 6, -1286}) {
            LYNXheader broken = header;
            broken.width = width;
            QTest::newRow(qPrintable(QStringLiteral("width %1").arg(width)))
                << ProbeFileWriter::headerBytes(broken) + oneRow + oneRow;
        }
        // Two bytes times 0x7FFFFFFF is 4294967294, which no longer fits an int, so a row length
        // worked out in 32 bits could pass for a small or negative one.
        LYNXheader huge = header;
        huge.width = 0x7FFFFFFF; // a row far longer than the file
        QTest::newRow("huge width") << ProbeFileWriter::headerBytes(huge) + oneRow;
    }
    void brokenFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        // A separate folder lets the listing at the end show whatever a refused call might have
        // left behind.
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(path, bytes));
        QCOMPARE(MiscUtils::getQsiFileDepthRange(path), qMakePair(-1, -1));
        QVERIFY(!MiscUtils::isQsiFileBackward(path));
        // Starting from -1.0 shows that the function sets the depth to 0.0 even when it returns
        // false.
        double depth = -1.0;
        QVERIFY(!MiscUtils::getQsiFileEncoderStartDepth(path, depth));
        QCOMPARE(depth, 0.0);
        // The two calls that can write files come after the readers, and the checks below then
        // cover the effects of all of them.
        QVERIFY(MiscUtils::zeroQsiFileDepth(path).isEmpty());
        QVERIFY(MiscUtils::mirrorQsiFile(path).isEmpty());
        // Nothing was created or moved.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"broken.qsi"});
        QCOMPARE(ProbeFileWriter::readBytes(path), bytes);
    }

    // A path with no file gives the same failure values as a damaged file: the pair (-1, -1),
    // false, or an empty string.
    void missingFile()
    {
        const QString path = m_dir.filePath("missing.qsi");
        QCOMPARE(MiscUtils::getQsiFileDepthRange(path), qMakePair(-1, -1));
        QVERIFY(!MiscUtils::isQsiFileBackward(path));
        QVERIFY(!MiscUtils::isSaveTypeFile(path));
        QVERIFY(MiscUtils::zeroQsiFileDepth(path).isEmpty());
        QVERIFY(MiscUtils::mirrorQsiFile(path).isEmpty());
    }

    void backwardAndSaveType()
    {
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.move_dir = 2;
        QVERIFY(MiscUtils::isQsiFileBackward(writeQsi("back.qsi", header, {0, 5})));
        header.move_dir = 1;
        QVERIFY(!MiscUtils::isQsiFileBackward(writeQsi("fwd.qsi", header, {0, 5})));

        // The save type is recognised from the header that qsvHeader(true) builds;
        // qsvHeader(false) makes the ordinary counterpart.
        const QString save = m_dir.filePath("save.qsv");
        QVERIFY(ProbeFileWriter::writeQsv(save, ProbeFileWriter::qsvHeader(true), {}));
        QVERIFY(MiscUtils::isSaveTypeFile(save));
        const QString plain = m_dir.filePath("plain.qsv");
        QVERIFY(ProbeFileWriter::writeQsv(plain, ProbeFileWriter::qsvHeader(false), {}));
        QVERIFY(!MiscUtils::isSaveTypeFile(plain));
        LYNXheader lower = ProbeFileWriter::qsvHeader(false);
        ProbeFileWriter::setVersion(lower, "qsv saveVer");
        QVERIFY(ProbeFileWriter::writeQsv(plain, lower, {}));
        QVERIFY(!MiscUtils::isSaveTypeFile(plain)); // case-sensitive
        // This overwrites plain.qsv with 100 bytes, less than a header, so there is no complete
        // version text to judge and the answer must be false.
        QVERIFY(ProbeFileWriter::writeBytes(plain, QByteArray(100, 'S')));
        QVERIFY(!MiscUtils::isSaveTypeFile(plain));
    }

    // The count times the pulse step gives millimetres, and the result is in metres: 2000 * 0.5 mm
    // = 1.0 m. A first encoder of 0 returns false, while a negative one is a valid start.
    void encoderStartDepth_data()
    {
        QTest::addColumn<int>("encoder");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<double>("depth");
        QTest::newRow("zero") << 0 << false << 0.0;
        QTest::newRow("2000 at 0.5 mm") << 2000 << true << 1.0;
        QTest::newRow("negative") << -400 << true << -0.2;
    }
    void encoderStartDepth()
    {
        QFETCH(int, encoder);
        QFETCH(bool, expected);
        QFETCH(double, depth);
        const QString path = writeQsi("start.qsi", ProbeFileWriter::qsiHeader(774), {encoder, encoder + 100});
        // The -1.0 makes it visible that a false result still writes 0.0.
        double result = -1.0;
        QCOMPARE(MiscUtils::getQsiFileEncoderStartDepth(path, result), expected);
        QCOMPARE(result, depth);
    }

    // zeroQsiFileDepth subtracts the first row's encoder from the rows, here turning 500, 500, 760
    // into 0, 0, 260. The result takes over the original path, and the untouched original moves to
    // the keep name.
    void rebasedCopy()
    {
        QTemporaryDir dir;
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.begin_depth = 1234;
        // The declination here, and the azimuth and pixel set below, are marks in different parts
        // of the file. A copy that shifted or rebuilt those parts would show up in the byte
        // comparison.
        header.declination = -4;
        const QString path = dir.filePath("hole.1.qsi");
        QVector<QsiRow> rows = ProbeFileWriter::rowsWithEncoders(774, {500, 500, 760});
        rows[1].tail.azimuth = 1234;
        rows[2].pixels[5] = 0xBEEF;
        QVERIFY(ProbeFileWriter::writeQsi(path, header, rows));
        // A trailing partial row is left out of the copy.
        QVERIFY(ProbeFileWriter::appendBytes(path, QByteArray(100, '\x01')));
        const QByteArray original = ProbeFileWriter::readBytes(path);
        // A user's file beside the survey, whatever its name, is no work file of the rebase.
        const QString users = dir.filePath("hole_adjust.qsi");
        QVERIFY(ProbeFileWriter::appendBytes(users, QByteArray("the user's own file")));

        QCOMPARE(MiscUtils::zeroQsiFileDepth(path), path);
        // The keep name uses the part of the file name before the first dot, so "hole.1.qsi"
        // becomes "hole_" plus the suffix.
        const QString keep = dir.filePath(QStringLiteral("hole_原始文件.qsi"));
        // The kept file still includes the 100 trailing bytes that the copy leaves out.
        QCOMPARE(ProbeFileWriter::readBytes(keep), original);
        QCOMPARE(ProbeFileWriter::readBytes(users), QByteArray("the user's own file"));
        // The three are the rebased file, the kept original and the user's file. Hidden entries
        // are counted too, so a leftover work file would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

        const QByteArray copy = ProbeFileWriter::readBytes(path);
        QCOMPARE(copy.size(), 512 + 3 * 774 * 2);
        QCOMPARE(encoderOfRow(copy, 774, 0), 0);
        QCOMPARE(encoderOfRow(copy, 774, 1), 0);
        QCOMPARE(encoderOfRow(copy, 774, 2), 260);
        const LYNXheader out = readHeader(path);
        QCOMPARE(out.rows, 3);
        QCOMPARE(out.total_pulses, 260);
        QCOMPARE(int(out.begin_depth), 1234);
        QCOMPARE(int(out.declination), -4);
        // Everything but the encoder counts and the two counts of the header is copied unchanged.
        QByteArray expected = original.left(copy.size());
        // Bytes 88 to 95 hold the two four-byte counts. Their values were checked above, so taking
        // them from the copy leaves the final comparison to judge the other bytes.
        expected.replace(88, 8, copy.mid(88, 8)); // rows, total_pulses
        for (int r = 0; r < 3; ++r) {
            // Word 768 is where the tail starts in a row of 774 words. For row 2 the encoder is at
            // 512 + 3096 + 1536 = 5144, twelve bytes before the end of the copy.
            const int at = 512 + r * 774 * 2 + 768 * 2;
            expected.replace(at, 4, copy.mid(at, 4));
        }
        QCOMPARE(copy, expected);
    }

    // The name for the original is already taken, once by a file and once by a folder. The rebase
    // must give up rather than replace either.
    void rebasedCopyKeepsSourceOnFailure_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("keep name taken") << QStringLiteral("hole_原始文件.qsi") << false;
        QTest::newRow("keep name a folder") << QStringLiteral("hole_原始文件.qsi") << true;
    }
    void rebasedCopyKeepsSourceOnFailure()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, asFolder);
        QTemporaryDir dir;
        const QString path = dir.filePath("hole.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(path, ProbeFileWriter::qsiHeader(774),
                                          ProbeFileWriter::rowsWithEncoders(774, {500, 600})));
        const QByteArray original = ProbeFileWriter::readBytes(path);
        if (asFolder)
            QVERIFY(QDir(dir.path()).mkdir(obstacle));
        else
            QVERIFY(ProbeFileWriter::writeBytes(dir.filePath(obstacle), "other"));

        QVERIFY(MiscUtils::zeroQsiFileDepth(path).isEmpty());
        QCOMPARE(ProbeFileWriter::readBytes(path), original);
        // The source and the obstacle are the two entries. Folders are listed as well because the
        // obstacle may be one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        if (!asFolder)
            QCOMPARE(ProbeFileWriter::readBytes(dir.filePath(obstacle)), QByteArray("other"));
    }

    // A backward survey becomes a forward one: row order and pixel order are both reversed, and an
    // encoder e becomes 2000 - e. The start depth moves to the former end, and move_dir changes
    // from 2 to 1.
    void mirroredCopy()
    {
        QTemporaryDir dir;
        const int width = 16; // 10 pixels
        LYNXheader header = ProbeFileWriter::qsiHeader(width);
        header.move_dir = 2;
        header.begin_depth = 5000;
        header.declination = 3;
        QVector<QsiRow> rows = ProbeFileWriter::rowsWithEncoders(width, {0, 700, 2000});
        // The last source row becomes the first of the copy. These four values fill the eight
        // bytes behind its encoder, which are compared as one block at the end.
        rows[2].tail.inclination = -55;
        rows[2].tail.roll = 44;
        rows[2].tail.azimuth = 3333;
        rows[2].tail.tail_flags = 7;
        rows[0].pixels[0] = 0xAAAA;
        const QString path = dir.filePath("back.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(path, header, rows));
        const QByteArray original = ProbeFileWriter::readBytes(path);

        const QString copyPath = MiscUtils::mirrorQsiFile(path);
        QCOMPARE(copyPath, dir.filePath("back_mirror.qsi"));
        QCOMPARE(ProbeFileWriter::readBytes(path), original);
        const LYNXheader out = readHeader(copyPath);
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&out), 4900); // 5000 - 0.5 * 2000 / 10
        QCOMPARE(out.move_dir, 1);
        QCOMPARE(out.total_pulses, 2000);
        QCOMPARE(int(out.declination), 3);

        const QByteArray copy = ProbeFileWriter::readBytes(copyPath);
        QCOMPARE(copy.size(), original.size());
        QCOMPARE(encoderOfRow(copy, width, 0), 0);    // 2000 - 2000
        QCOMPARE(encoderOfRow(copy, width, 1), 1300); // 2000 - 700
        QCOMPARE(encoderOfRow(copy, width, 2), 2000); // 2000 - 0
        for (int k = 0; k < 10; ++k)
            QCOMPARE(pixelOfRow(copy, width, 0, k), quint16(10 - k));
        // The mark from row 0, pixel 0 has to arrive in row 2, pixel 9, which happens only if both
        // rows and pixels are reversed.
        QCOMPARE(pixelOfRow(copy, width, 2, 9), quint16(0xAAAA));
        // Attitude words and flags travel with their row.
        QCOMPARE(copy.mid(512 + 10 * 2 + 4, 8), original.mid(512 + 2 * width * 2 + 10 * 2 + 4, 8));
    }

    void mirroredCopyLargeStart()
    {
        QTemporaryDir dir;
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.move_dir = 2;
        // 40000 is above 32767, so the start is stored in two parts and the mirror has to join
        // them before it subtracts the travel.
        MiscUtils::setHeaderBeginDepth(&header, 40000);
        ProbeFileWriter::setPulseStepUnits(header, 43400);
        const QString path = dir.filePath("deep.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(774, {0, 12345})));
        const LYNXheader out = readHeader(MiscUtils::mirrorQsiFile(path));
        // 0.434 * 12345 / 10 = 535.773 cm of travel: the copy starts at the whole centimetre beyond it,
        // 40000 - 536 = 39464, and the 0.227 cm between carries 5 counts into every row.
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&out), 39464);
        // 39464 is still above the limit: begin_depth stays at 32767 and the remaining 6697 goes
        // into begin_depth_add.
        QCOMPARE(int(out.begin_depth), 0x7FFF);
        // 2.27 mm / 0.434 mm = 5.23, taken to 5 counts, and 12345 + 5 = 12350.
        QCOMPARE(out.total_pulses, 12350);
    }

    // Both sources reduce to the base name "a" and would claim a_mirror.qsi, so the second copy
    // must get a different name.
    void mirroredCopiesOfSameBaseNameDoNotOverwrite()
    {
        QTemporaryDir dir;
        LYNXheader header = ProbeFileWriter::qsiHeader(16);
        header.move_dir = 2;
        const QString first = dir.filePath("a.1.qsi");
        const QString second = dir.filePath("a.2.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(first, header, ProbeFileWriter::rowsWithEncoders(16, {0, 100})));
        QVERIFY(ProbeFileWriter::writeQsi(second, header, ProbeFileWriter::rowsWithEncoders(16, {0, 300})));

        const QString copy1 = MiscUtils::mirrorQsiFile(first);
        // These bytes are read before the second mirroring, since that is the step that might
        // overwrite them.
        const QByteArray bytes1 = ProbeFileWriter::readBytes(copy1);
        const QString copy2 = MiscUtils::mirrorQsiFile(second);
        QCOMPARE(copy1, dir.filePath("a_mirror.qsi"));
        QVERIFY(!copy2.isEmpty());
        QVERIFY(copy2 != copy1);
        QCOMPARE(ProbeFileWriter::readBytes(copy1), bytes1);
        QCOMPARE(readHeader(copy2).total_pulses, 300);
        // Mirroring the same source again finds its own copy instead of making a third.
        QCOMPARE(MiscUtils::mirrorQsiFile(first), copy1);
        // Two sources and two copies; the repeated call added no fifth file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    }

    // A named pipe in a survey's place (put there after the survey was checked) is refused at once: a reader that
    // opened it would wait for a writer for ever. The pipe lets a waiting reader go after the test's limit, and the
    // test then fails instead of hanging.
    void pipeInASurveysPlaceIsNotWaitedOn_data()
    {
        QTest::addColumn<QString>("reader");
        for (const char *reader : {"isQsiFileBackward", "getQsiFileEncoderStartDepth", "isSaveTypeFile",
                                   "getQsiFileDepthRange", "zeroQsiFileDepth", "mirrorQsiFile"})
            QTest::newRow(reader) << reader;
    }
    void pipeInASurveysPlaceIsNotWaitedOn()
    {
        QFETCH(QString, reader);
        QTemporaryDir dir;
        PipeInPlace pipe(dir.filePath("ZK-1.qsi"));
        // Without this check a pipe that could not be made would look like a missing file, which
        // the readers refuse too, and the test would pass without having tested a pipe.
        QVERIFY(pipe.isMade());
        // Watching has to begin before the reader is called, because a reader stuck on the pipe
        // would block this thread.
        pipe.watch();
        double depth = -1.0;
        // The case name picks the call. The last branch takes any name not matched before it, so a
        // new reader needs a branch as well as a data row.
        if (reader == "isQsiFileBackward")
            QVERIFY(!MiscUtils::isQsiFileBackward(pipe.path()));
        else if (reader == "getQsiFileEncoderStartDepth")
            QVERIFY(!MiscUtils::getQsiFileEncoderStartDepth(pipe.path(), depth));
        else if (reader == "isSaveTypeFile")
            QVERIFY(!MiscUtils::isSaveTypeFile(pipe.path()));
        else if (reader == "getQsiFileDepthRange")
            QCOMPARE(MiscUtils::getQsiFileDepthRange(pipe.path()), qMakePair(-1, -1));
        else if (reader == "zeroQsiFileDepth")
            QVERIFY(MiscUtils::zeroQsiFileDepth(pipe.path()).isEmpty());
        else
            QVERIFY(MiscUtils::mirrorQsiFile(pipe.path()).isEmpty());
        pipe.stop();
        // A reader that was let go after waiting may still return the refusal value, so the
        // results above cannot reveal the wait by themselves.
        QVERIFY2(!pipe.letAReaderGo(), "the reader waited at the pipe for a writer");
        // Nothing made beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"ZK-1.qsi"});
    }
};

// Starts the tests with a core application and no GUI. The .moc file has to be included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestMiscUtilsHeader)
#include "tst_miscutilsheader.moc"
