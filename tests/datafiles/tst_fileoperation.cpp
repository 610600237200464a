/*
 * Builds binary survey files in a temporary directory with ProbeFileWriter, opens them through
 * FileOperation and compares what comes back with values known from the writing. A typical path is
 * header and rows to disk, openFile filling a FileHeader record, then a read of image rows,
 * trajectory stations or depth records, whose scaling and sign rules are checked on worked
 * numbers. Other tests cover refusal of damaged files, reuse of an open file and writing through a
 * temporary file. The tests share one directory and often the same file names, so each writes its
 * input before opening it. The data root in the environment has to be set before the first
 * FileOperation is made.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

namespace
{

// Compares reals and prints the difference on failure.
#define NEAR(actual, expected, tolerance)                                                                              \
    do {                                                                                                               \
        const double a_ = (actual), e_ = (expected);                                                                   \
        if (std::fabs(a_ - e_) > (tolerance))                                                                          \
            QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3, difference %4")                                     \
                                 .arg(#actual)                                                                         \
                                 .arg(a_, 0, 'g', 12)                                                                  \
                                 .arg(e_, 0, 'g', 12)                                                                  \
                                 .arg(a_ - e_, 0, 'g', 6)));                                                           \
    } while (0)

using Rows = QList<QSharedPointer<ImageRowInfo>>;
using Points = QList<QSharedPointer<TrackPointInfo>>;
using Records = QList<QSharedPointer<DepthFrameInfo>>;

} // namespace

// Qt Test runs the private slots as tests; a slot with a partner ending in _data runs once for
// each row of that partner's table. The helpers sit in the plain private section so that they are
// not taken for tests.
class TestFileOperation : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and is removed with its contents when that object goes.
    // Files left by one test are still there for the next, so a test must not count on a name
    // being unused.
    QTemporaryDir m_dir;

    // A failed write is only reported as a warning and the path is returned all the same, so the
    // failure surfaces later, when the caller opens the file. Calls without a name overwrite the
    // same file; a test that needs two files side by side must name them.
    QString writeQsi(const LYNXheader &header, const QVector<QsiRow> &rows, const QString &name = "file.qsi")
    {
        const QString path = m_dir.filePath(name);
        if (!ProbeFileWriter::writeQsi(path, header, rows))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    // Stations of a file whose rows carry the given encoder counts and attitude.
    Points trackOf(const LYNXheader &header, const QVector<QsiRow> &rows)
    {
        // QVERIFY leaves its function with a bare return, which a function returning a list can't
        // use, so problems here are warnings and the caller notices them through the number of
        // stations. The result of openFile is not examined; reading after a failed open returns
        // false. The stations are held by shared pointers and outlive this local object.
        FileOperation op;
        FileHeader record = {};
        op.openFile(writeQsi(header, rows), FileOperation::ModeRead, FileOperation::KindImage, &record);
        Points points;
        if (!op.readTrackPoints(points))
            qWarning("readTrackPoints failed");
        return points;
    }

private slots:
    // Qt Test calls this once before the other slots, so the environment variable is in place
    // before any of them constructs a FileOperation. newInstance relies on it: it expects the
    // temporary file path directly below this directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", m_dir.path().toUtf8());
    }

    void newInstance()
    {
        FileOperation op;
        QCOMPARE(op.getOpenMode(), 0);
        QCOMPARE(op.getCurrentFileType(), 6);
        QCOMPARE(op.getTempFilePath(), m_dir.path() + "/tempwavedata");
        // Closing reports false when nothing was opened; after a successful open the same call
        // returns true.
        QVERIFY(!op.closeFile());
    }

    // The same image file is opened under two kinds. Both deliver the image header; the record
    // size follows the kind asked for, 0 for kind 0 and 20 for kind 4, not the contents of the
    // file.
    void openFillsTheKindsBlock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("recordSize");
        QTest::newRow("image data file") << 0 << 0;
        QTest::newRow("depth file") << 4 << 20;
    }
    void openFillsTheKindsBlock()
    {
        QFETCH(int, kind);
        QFETCH(int, recordSize);
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.declination = -6;
        // Text outside ASCII shows that the field's encoding survives the way through the file and
        // back through boreNumberText.
        LYNXheader::setFieldText(header.bore_number, 40, QStringLiteral("ZK01-孔"));
        const QString path = writeQsi(header, ProbeFileWriter::rowsWithEncoders(774, {1, 2}));
        FileOperation op;
        FileHeader record = {};
        record.blChanged = 1; // the whole record is replaced by the member copy
        QVERIFY(op.openFile(path, FileOperation::ModeRead, kind, &record));
        QCOMPARE(op.getRecordSize(), recordSize);
        QCOMPARE(int(record.blChanged), 0);
        QCOMPARE(int(record.lynxHeader.declination), -6);
        QCOMPARE(record.lynxHeader.boreNumberText(), QStringLiteral("ZK01-孔"));
        // The test never sets a row count itself; 2 is the number of rows handed to the writer.
        QCOMPARE(record.lynxHeader.rows, 2);
        const QByteArray zeroTrack(512, '\0');
        // Neither of these two kinds fills the trajectory header, so its 512 bytes must still be
        // zero after the open.
        QVERIFY(std::memcmp(&record.trackHeader, zeroTrack.constData(), 512) == 0);
        QVERIFY(op.closeFile());
    }

    void companionLayout()
    {
        LYNXheader header = ProbeFileWriter::qsiHeader(1286);
        header.section_length = 1.0f;
        FileHeaderExt ext = {};
        // The bytes step by 7 modulo 256, for example byte 37 holds 259 - 256 = 3. As 7 is odd,
        // any 256 neighbouring bytes all differ, so a block read from a slightly wrong offset
        // can't compare equal.
        for (int i = 0; i < int(sizeof(ext)); ++i)
            reinterpret_cast<unsigned char *>(&ext)[i] = static_cast<unsigned char>(i * 7);
        const QString path = m_dir.filePath("file.qsx");
        QVERIFY(ProbeFileWriter::writeQsx(path, header, ext));

        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, FileOperation::ModeRead, FileOperation::KindCompanion, &record));
        QCOMPARE(record.lynxHeader.section_length, 1.0f);
        QVERIFY(std::memcmp(&record.headerExt, &ext, sizeof(ext)) == 0);
        // Closed before the same path is rewritten below with a truncated copy, so the second open
        // starts from a closed object.
        op.closeFile();

        // A companion file cut inside its settings block is not opened.
        QVERIFY(ProbeFileWriter::writeBytes(path, ProbeFileWriter::readBytes(path).left(5000)));
        QVERIFY(!op.openFile(path, FileOperation::ModeRead, FileOperation::KindCompanion, &record));
    }

    void openRefusesMissingAndShortFiles()
    {
        FileOperation op;
        FileHeader record = {};
        QVERIFY(!op.openFile(m_dir.filePath("nothing.qsi"), FileOperation::ModeRead, 0, &record));
        // Read-write mode needs an existing file just as read mode does; it must not create one.
        QVERIFY(!op.openFile(m_dir.filePath("nothing.qsi"), FileOperation::ModeReadWrite, 0, &record));
        const QString path = m_dir.filePath("short.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(path, QByteArray(300, 'x')));
        // The expected warning has to be announced before the call that prints it. It also becomes
        // a requirement: the test fails if openFile does not print this text.
        QTest::ignoreMessage(QtWarningMsg, "Read File Header Error!");
        QVERIFY(!op.openFile(path, FileOperation::ModeRead, 0, &record));
        Rows rows;
        QVector<float> depths;
        QVector<QVector3D> angles;
        // After a failed open each reader has to return false and leave its list untouched, so a
        // caller that overlooks the failed open gets no rows rather than leftovers.
        QVERIFY(!op.readImageRows(rows, 0, 0, 0.0, depths, angles));
        Points points;
        QVERIFY(!op.readTrackPoints(points));
        Records records;
        QVERIFY(!op.readDepthRecords(records));
        QVERIFY(rows.isEmpty() && points.isEmpty() && records.isEmpty());
    }

    // A pixel lands at (pixel + floor(angle * 1280 / 360)) modulo 1280. Pixel 1000 at 90 degrees
    // goes to 1000 + 320 = 1320, which wraps to 40; pixel 0 at -90 degrees goes to -320, which
    // wraps to 960. The rounding is a floor, not a cut towards zero, which makes a difference only
    // for negative angles.
    void rowRotation_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("pixel");
        QTest::addColumn<int>("position");
        // 1286-word rows hold 1280 pixels: 90 degrees is a shift of 320.
        QTest::newRow("90, pixel 0") << 90.0 << 0 << 320;
        QTest::newRow("90, pixel 1000") << 90.0 << 1000 << 40;
        QTest::newRow("-90, pixel 0") << -90.0 << 0 << 960;
        QTest::newRow("360 leaves the row") << 360.0 << 7 << 7;
        QTest::newRow("0 leaves the row") << 0.0 << 1279 << 1279;
        QTest::newRow("450 as 90") << 450.0 << 0 << 320;
        QTest::newRow("floor of a fraction") << 0.2 << 0 << 0;  // 0.711 pixels
        QTest::newRow("floor below zero") << -0.2 << 0 << 1279; // floor(-0.711) = -1
    }
    void rowRotation()
    {
        QFETCH(double, angle);
        QFETCH(int, pixel);
        QFETCH(int, position);
        const QString path = writeQsi(ProbeFileWriter::qsiHeader(1286), ProbeFileWriter::rowsWithEncoders(1286, {5}));
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows rows;
        // One depth and one attitude for the one row asked for; their values play no part in the
        // rotation.
        QVector<float> depths{1.5f};
        QVector<QVector3D> angles{QVector3D(0, 0, 0)};
        QVERIFY(op.readImageRows(rows, 0, 0, angle, depths, angles));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(int(rows[0]->nPixelCount), 1280);
        QCOMPARE(int(rows[0]->pPixels[position]), pixel + 1); // the writer's pixel k holds k + 1
    }

    // The expected values follow from three rules: inclination is -x / 10, roll is y / 10, azimuth
    // is z / 10 + 180, less 360 when the sum is greater than 360. So 1790 gives 359, 1850 gives
    // 365 and then 5, while 1800 gives exactly 360 and stays, because the comparison is strict.
    void rowAttitudeAndDepth_data()
    {
        QTest::addColumn<int>("x"); // raw tail values, tenths of a degree
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<float>("inclination");
        QTest::addColumn<float>("roll");
        QTest::addColumn<float>("azimuth");
        QTest::newRow("turned past north") << -123 << 45 << 1790 << 12.3f << 4.5f << 359.0f;
        QTest::newRow("wrapped") << 0 << 0 << 1850 << 0.0f << 0.0f << 5.0f;
        QTest::newRow("exactly 360 kept") << 100 << -30 << 1800 << -10.0f << -3.0f << 360.0f;
    }
    void rowAttitudeAndDepth()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        const QVector3D raw(x, y, z);
        QFETCH(float, inclination);
        QFETCH(float, roll);
        QFETCH(float, azimuth);
        const QString path =
            writeQsi(ProbeFileWriter::qsiHeader(774), ProbeFileWriter::rowsWithEncoders(774, {10, 20, 30, 40}));
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows rows;
        // Both lists are indexed from the first row requested, not from the start of the file: row
        // 2 takes depths[0] and row 3 takes depths[1].
        QVector<float> depths{7.25f, 7.5f};
        QVector<QVector3D> angles{raw, raw};
        QVERIFY(op.readImageRows(rows, 2, 3, 0.0, depths, angles));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->fDepth, 7.25f);
        QCOMPARE(rows[1]->fDepth, 7.5f);
        NEAR(rows[0]->fInclination, inclination, 1e-5);
        NEAR(rows[0]->fRoll, roll, 1e-5);
        // The tolerance is wider than for the other angles because a float near 360 steps by about
        // 3e-5, so 1e-5 would be finer than the value can express.
        NEAR(rows[0]->fAzimuth, azimuth, 1e-4);
        // A 774-word row ends in a 6-word tail, leaving 768 pixels. The last one, index 767, holds
        // 768 by the writer's k + 1 pattern.
        QCOMPARE(int(rows[1]->pPixels[767]), 768);
    }

    void rowsWithoutDepthOrAngles()
    {
        const QString path =
            writeQsi(ProbeFileWriter::qsiHeader(774), ProbeFileWriter::rowsWithEncoders(774, {10, 20, 30}));
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows rows;
        // One depth for three rows and no attitudes: lists shorter than the range are accepted,
        // and whatever has no entry gets the marker -100.
        QVector<float> depths{1.0f};
        QVector<QVector3D> angles;
        QVERIFY(op.readImageRows(rows, 0, 2, 0.0, depths, angles));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->fDepth, 1.0f);
        QCOMPARE(rows[2]->fDepth, -100.0f);
        QCOMPARE(rows[2]->fAzimuth, -100.0f);
        rows.clear();
        // A first row greater than the last counts as an empty request and succeeds, unlike a
        // range that runs past the end of the file.
        QVERIFY(op.readImageRows(rows, 2, 1, 0.0, depths, angles)); // empty range
        QVERIFY(rows.isEmpty());
    }

    void rowsPastTheEndKeepWholeRows()
    {
        const QString path =
            writeQsi(ProbeFileWriter::qsiHeader(774), ProbeFileWriter::rowsWithEncoders(774, {10, 20, 30}));
        // A 774-word row takes 1548 bytes, so 500 more bytes leave the file with three whole rows
        // and a fragment that must not be delivered as a row.
        QVERIFY(ProbeFileWriter::appendBytes(path, QByteArray(500, '\x7f'))); // partial fourth row
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows rows;
        QVector<float> depths(10, 0.0f);
        QVector<QVector3D> angles(10);
        // The return value and the list have to be read together here: the call reports failure
        // because rows 3 to 5 are not whole, yet rows 1 and 2 have already been added. Callers
        // that retry must clear the list, as is done below.
        QVERIFY(!op.readImageRows(rows, 1, 5, 0.0, depths, angles));
        QCOMPARE(rows.size(), 2);
        rows.clear();
        QVERIFY(!op.readImageRows(rows, 3, 3, 0.0, depths, angles));
        QVERIFY(rows.isEmpty());
        // A negative first row is refused even though row 0, the end of the range, exists.
        QVERIFY(!op.readImageRows(rows, -1, 0, 0.0, depths, angles));
    }

    // A file kept open between display windows is used again only while its name still leads to the same,
    // unchanged file: a file replaced under its name, or rewritten in place, is opened again.
    void keptOpenOnlyWhileUnchanged()
    {
        const QString path =
            writeQsi(ProbeFileWriter::qsiHeader(774), ProbeFileWriter::rowsWithEncoders(774, {10, 20, 30}), "kept.qsi");
        FileOperation op;
        QVERIFY(!op.isOpenForReading(path, FileOperation::KindImage));
        FileHeader record = {};
        QVERIFY(op.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(op.isOpenForReading(path, FileOperation::KindImage));
        // The kind is part of the match: the same path opened as an image is no use to someone who
        // wants it as a depth file.
        QVERIFY(!op.isOpenForReading(path, FileOperation::KindDepth));
        QVERIFY(!op.isOpenForReading(m_dir.filePath("other.qsi"), FileOperation::KindImage));

        // Rewritten in place, one row more (another size, another time).
        QVERIFY(ProbeFileWriter::appendBytes(path, ProbeFileWriter::rowBytes(774, ProbeFileWriter::row(774, 40))));
        QVERIFY(!op.isOpenForReading(path, FileOperation::KindImage));
        QVERIFY(op.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(op.isOpenForReading(path, FileOperation::KindImage));

        // Replaced under its name by another file of the same size.
        const QString other =
            writeQsi(ProbeFileWriter::qsiHeader(774), ProbeFileWriter::rowsWithEncoders(774, {1, 2, 3, 4}), "new.qsi");
        // Both files hold four 774-word rows, so the size can't tell them apart and the check has
        // to notice the replacement by other means. The old file is removed first because
        // QFile::rename does not overwrite an existing target.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
        QVERIFY(!op.isOpenForReading(path, FileOperation::KindImage));

        // Gone, or closed.
        QVERIFY(op.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(op.isOpenForReading(path, FileOperation::KindImage));
        op.closeFile();
        QVERIFY(!op.isOpenForReading(path, FileOperation::KindImage));
    }

    // Window after window on one open file, then on a wider file: each window holds its own rows, whatever the
    // windows before it read.
    void windowsReadOneAfterAnother()
    {
        // Fills each row with base + r except for its last pixel, which is base + 2 * r. Row 3 of
        // the wide file holds 5003 throughout and 5006 at the end, so a row taken from another
        // place, or with a stale end, shows up.
        const auto rowsOf = [](int width, int count, int base) {
            QVector<QsiRow> rows;
            for (int r = 0; r < count; ++r) {
                QsiRow row = ProbeFileWriter::row(width, r);
                row.pixels = QVector<quint16>(width - 6, quint16(base + r));
                row.pixels.last() = quint16(base + 2 * r);
                rows << row;
            }
            return rows;
        };
        const QString narrow = writeQsi(ProbeFileWriter::qsiHeader(70), rowsOf(70, 300, 1), "narrow.qsi");
        const QString wide = writeQsi(ProbeFileWriter::qsiHeader(1286), rowsOf(1286, 8, 5000), "wide.qsi");
        FileOperation op;
        FileHeader record = {};
        // Returns a bool instead of using QVERIFY, which inside a lambda would leave only the
        // lambda and let the test go on. A row has width - 6 pixels, so width - 7 is its last
        // index and width - 8 the one before: 63 and 62 for 70 words. Depths and attitudes stay
        // empty because only pixels matter here.
        const auto check = [&op](int first, int last, int width, int base) {
            Rows rows;
            QVector<float> depths;
            QVector<QVector3D> angles;
            if (!op.readImageRows(rows, first, last, 0.0, depths, angles) || rows.size() != last - first + 1)
                return false;
            for (int i = 0; i < rows.size(); ++i) {
                const ImageRowInfo &row = *rows.at(i);
                const int r = first + i;
                if (row.nPixelCount != width - 6 || row.pPixels[0] != quint16(base + r) ||
                    row.pPixels[width - 8] != quint16(base + r) || row.pPixels[width - 7] != quint16(base + 2 * r))
                    return false;
            }
            return true;
        };
        QVERIFY(op.openFile(narrow, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(check(0, 299, 70, 1));
        // A small window right after a large one, then a large one again: data left from the 300
        // rows read before must not show in the 3 rows asked for, nor limit the next window.
        QVERIFY(check(10, 12, 70, 1));
        QVERIFY(check(150, 299, 70, 1));
        QVERIFY(op.openFile(wide, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(check(0, 7, 1286, 5000));
        QVERIFY(check(3, 4, 1286, 5000));
        op.closeFile();
        // Back to the short rows after the wide ones, so a row length kept from the wider file
        // would give wrong pixels here.
        QVERIFY(op.openFile(narrow, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QVERIFY(check(290, 299, 70, 1));
    }

    // With a 6-word tail, a width of 6 leaves no pixels and smaller ones make no sense. A width of
    // 100000 words needs 200000 bytes for one row, far more than the four rows written. The
    // largest int, doubled to bytes, is 4294967294 and overflows 32-bit arithmetic.
    void impossibleWidthsAreRefused_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("zero") << 0;
        QTest::newRow("tail only") << 6;
        QTest::newRow("negative") << -1286;
        QTest::newRow("longer than the file") << 100000;
        QTest::newRow("int max") << 0x7FFFFFFF;
    }
    void impossibleWidthsAreRefused()
    {
        QFETCH(int, width);
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        // The rows are built with the proper width of 774 and only the header is changed
        // afterwards. Header and rows are then joined as raw bytes, so the writer does not have to
        // lay out rows of an impossible width.
        const QByteArray rows = ProbeFileWriter::rowBytes(774, ProbeFileWriter::row(774, 1000)).repeated(4);
        header.width = width;
        const QString path = m_dir.filePath("broken.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(path, ProbeFileWriter::headerBytes(header) + rows));
        FileOperation op;
        FileHeader record = {};
        // The open itself succeeds, since the width is judged only when rows are read. Each reader
        // therefore has to refuse it on its own, and all three are tried below.
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows imageRows;
        QVector<float> depths(4);
        QVector<QVector3D> angles(4);
        QVERIFY(!op.readImageRows(imageRows, 0, 3, 90.0, depths, angles));
        Points points;
        QVERIFY(!op.readTrackPoints(points));
        QVERIFY(!op.readImageRowsByDepth(imageRows, 0.0f, 100.0f));
        QVERIFY(imageRows.isEmpty() && points.isEmpty());
    }

    void pixelCountBeyondRecordRefused()
    {
        // 70,000 pixels would not fit the row record's 16-bit count.
        const int width = 70006;
        // The file does contain one whole row of this width, so the refusal can't come from the
        // file being too short. Cut to 16 bits, 70000 would become 4464, and the record would
        // claim far fewer pixels than the row has.
        const QString path = writeQsi(ProbeFileWriter::qsiHeader(width), {ProbeFileWriter::row(width, 1)});
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows rows;
        QVector<float> depths(1);
        QVector<QVector3D> angles(1);
        QVERIFY(!op.readImageRows(rows, 0, 0, 0.0, depths, angles));
    }

    void rowsPastTwoGigabytes()
    {
        // A sparse file: only the header and the rows around row 900,000 (offset ~2.3 GB) hold data.
        const int width = 1286;
        const qint64 row = 900000;
        // A directory of its own, so that the very large file is removed at the end of this test
        // and not kept until the whole run is over.
        QTemporaryDir dir;
        const QString path = dir.filePath("deep.qsi");
        LYNXheader header = ProbeFileWriter::qsiHeader(width);
        header.rows = int(row + 2);
        QVERIFY(ProbeFileWriter::writeQsi(path, header, {}, false));
        QVector<QsiRow> rows{ProbeFileWriter::row(width, 123456), ProbeFileWriter::row(width, 123457)};
        rows[0].pixels[0] = 0x1234;
        rows[1].pixels[1279] = 0x4321;
        QVERIFY(ProbeFileWriter::writeQsiRowsAt(path, width, row, rows));
        // Row 900,000 begins more than 900,000 * 2572 = 2,314,800,000 bytes into the file, beyond
        // the 2,147,483,647 a signed 32-bit offset can hold. This check makes sure the file really
        // reaches that region before the reads are judged.
        QVERIFY(QFileInfo(path).size() > (qint64(1) << 31));

        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows out;
        QVector<float> depths{1.0f, 2.0f};
        QVector<QVector3D> angles(2);
        QVERIFY(op.readImageRows(out, int(row), int(row + 1), 0.0, depths, angles));
        QCOMPARE(out.size(), 2);
        QCOMPARE(int(out[0]->pPixels[0]), 0x1234);
        // Only pixel 0 was replaced by a marker; its neighbour still holds the writer's k + 1
        // value, which shows the row was read from its exact start.
        QCOMPARE(int(out[0]->pPixels[1]), 2);
        QCOMPARE(int(out[1]->pPixels[1279]), 0x4321);
        out.clear();
        QVERIFY(op.readImageRows(out, int(row - 1), int(row - 1), 0.0, depths, angles));
        QCOMPARE(int(out[0]->pPixels[0]), 0); // the hole reads as zeros
        // The written rows are 900,000 and 900,001, so this is the first row past the end.
        QVERIFY(!op.readImageRows(out, int(row + 2), int(row + 2), 0.0, depths, angles));
    }

    void stationSpacing()
    {
        // At 0.434 mm a station needs 231 counts (100.254 mm); 230 counts are 99.82 mm. The last row, 230 counts
        // beyond the last station, closes the trajectory.
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        // The step is stored in units of 1/100000 mm: 43400 stands for 0.434 mm per count. The
        // start depth on the next line is in centimetres, so 1000 means 10 m.
        ProbeFileWriter::setPulseStepUnits(header, 43400);
        header.begin_depth = 1000;
        Points points = trackOf(header, ProbeFileWriter::rowsWithEncoders(774, {0, 100, 230, 231, 400, 461, 462, 692}));
        // Distances are measured from the last station, not from the previous row. Count 231 makes
        // the first station; 400 and 461 are only 169 and 230 counts beyond it; 462 is 231 beyond
        // and makes the second. Count 692 is again 230 beyond and is there only because it is the
        // last row.
        QCOMPARE(points.size(), 3);
        NEAR(points[0]->fDepth, 10.0 + 0.434 * 231 / 1000, 1e-5);
        NEAR(points[1]->fDepth, 10.0 + 0.434 * 462 / 1000, 1e-5);
        NEAR(points[2]->fDepth, 10.0 + 0.434 * 692 / 1000, 1e-5);
        // The reader has no deviations to give at this stage and marks both with -100, the same
        // marker rows get for a missing depth.
        QCOMPARE(points[0]->fDevUpDown, -100.0f);
        QCOMPARE(points[0]->fDevLeftRight, -100.0f);
        QCOMPARE(int(points[0]->cGeoType), 0);
    }

    // The trajectory ends with a station at the survey's last row, its travel however short, and never doubles a
    // station the last row already is. 0.434 mm a count: a station every 231 counts or more.
    void trajectoryEndsAtTheLastRow_data()
    {
        QTest::addColumn<QVector<qint32>>("encoders");
        QTest::addColumn<QVector<qint32>>("stations"); // the counts of the stations' rows
        QTest::newRow("last row a whole station on") << QVector<qint32>{0, 231, 400, 462} << QVector<qint32>{231, 462};
        QTest::newRow("last row a count short of a station")
            << QVector<qint32>{0, 231, 400, 461} << QVector<qint32>{231, 461};
        QTest::newRow("last row a count past a station")
            << QVector<qint32>{0, 231, 462, 463} << QVector<qint32>{231, 462, 463};
        QTest::newRow("last rows standing at a station")
            << QVector<qint32>{0, 231, 462, 462, 462} << QVector<qint32>{231, 462};
        // A last row with a smaller count than the last station adds nothing, so station depths do
        // not turn back at the end.
        QTest::newRow("last row above the last station")
            << QVector<qint32>{0, 231, 462, 400} << QVector<qint32>{231, 462};
        QTest::newRow("shorter than one station") << QVector<qint32>{0, 50, 100, 230} << QVector<qint32>{230};
        QTest::newRow("a count of travel") << QVector<qint32>{0, 1} << QVector<qint32>{1};
        // With no travel from count 0 there is no station at all, so the list of a readable file
        // can be empty.
        QTest::newRow("no travel") << QVector<qint32>{0, 0} << QVector<qint32>{};
    }
    void trajectoryEndsAtTheLastRow()
    {
        QFETCH(QVector<qint32>, encoders);
        QFETCH(QVector<qint32>, stations);
        // Every row 30 degrees up, towards the west (the reader's I = 30, A = 270): a station lies its whole travel
        // from count 0 along that line, the closing station included.
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        ProbeFileWriter::setPulseStepUnits(header, 43400);
        header.begin_depth = 1000;
        QVector<QsiRow> rows;
        for (qint32 e : encoders)
            rows << ProbeFileWriter::row(774, e, -300, 0, 900);
        const Points points = trackOf(header, rows);
        QCOMPARE(points.size(), stations.size());
        for (int i = 0; i < stations.size(); ++i) {
            const double travel = 0.434 * stations.at(i) / 1000.0; // m
            NEAR(points[i]->fDepth, 10.0 + travel, 1e-5);
            // An azimuth of 270 has sine -1, so the horizontal part points fully west: east is
            // -travel * cos 30 and the vertical part is travel * sin 30, half the travel. At 231
            // counts the travel is 0.100254 m, giving about -0.086823 east and 0.050127 up.
            NEAR(points[i]->fEast, -travel * std::cos(M_PI / 6.0), 1e-7);
            NEAR(points[i]->fVertical, travel / 2.0, 1e-7);
        }
    }

    // The normal rule turns the tail azimuth by 180 and negates the inclination: 300 becomes 120
    // and 12.5 becomes -12.5. Rows of 774 words add the declination once, 125; rows of 1286 words
    // add it twice, 130. Only 1286 words together with a Save version take the tail as it stands
    // and add the declination once, 305 and 12.5. Save makes no difference to 774-word rows.
    void stationAzimuth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("version");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("inclination");
        // Declination 5, tail azimuth 300 degrees, tail inclination 12.5 degrees.
        QTest::newRow("774 words") << 774 << "qsi Ver20.06" << 125.0 << -12.5;
        QTest::newRow("1286 words") << 1286 << "qsi Ver20.06" << 130.0 << -12.5;
        QTest::newRow("1286 words, Save") << 1286 << "qsi SaveVer20.06" << 305.0 << 12.5;
        QTest::newRow("774 words, Save") << 774 << "qsi SaveVer20.06" << 125.0 << -12.5;
    }
    void stationAzimuth()
    {
        QFETCH(int, width);
        QFETCH(QString, version);
        QFETCH(double, azimuth);
        QFETCH(double, inclination);
        LYNXheader header = ProbeFileWriter::qsiHeader(width);
        ProbeFileWriter::setVersion(header, version);
        header.declination = 5;
        // A single row is enough: 1000 counts of 0.5 mm are 500 mm of travel from count 0, well
        // over the spacing of a station.
        const Points points = trackOf(header, {ProbeFileWriter::row(width, 1000, 125, 33, 3000)});
        QCOMPARE(points.size(), 1);
        NEAR(points[0]->fAzimuth, azimuth, 1e-4);
        NEAR(points[0]->fPitch, inclination, 1e-5);
        NEAR(points[0]->fRoll, 3.3, 1e-5);
    }

    // Surveys identical but for their recorded inclination, as the reader takes them: tails of -900 and -700 (toward
    // 120°) climb, +900 goes down, 0 is level. The elevation at a depth (a mouth of 1250 m) rises and falls with the
    // reader's own vertical coordinate, and reads 1260.10 at 10.10 m on the hole that climbs straight up.
    void elevationsOfTheReadSurvey_data()
    {
        QTest::addColumn<int>("tailInclination");
        QTest::addColumn<int>("tailAzimuth");
        QTest::addColumn<double>("at1010");
        QTest::newRow("climbing, tail -900") << -900 << 0 << 1260.10;
        // The tail -700 is read as 70 degrees up and the tail azimuth 300 as 120. Only the
        // vertical part counts for the elevation, 10.10 * sin 70 = 9.491, so about 1259.49 m is
        // expected.
        QTest::newRow("climbing, tail -700 toward 120")
            << -700 << 3000 << 1250.0 + 10.10 * std::sin(70.0 * M_PI / 180.0);
        QTest::newRow("going down, tail +900") << 900 << 0 << 1239.90;
        QTest::newRow("horizontal, tail 0") << 0 << 900 << 1250.0;
    }
    void elevationsOfTheReadSurvey()
    {
        QFETCH(int, tailInclination);
        QFETCH(int, tailAzimuth);
        QFETCH(double, at1010);
        const LYNXheader header = ProbeFileWriter::qsiHeader(774);
        QVector<QsiRow> rows;
        for (int k = 1; k <= 120; ++k) // a row every 10 cm (200 counts of 0.5 mm) to 12 m
            rows << ProbeFileWriter::row(774, k * 200, qint16(tailInclination), 0, qint16(tailAzimuth));
        const Points points = trackOf(header, rows);
        // 200 counts are exactly 100 mm, and reaching the spacing is enough, so each of the 120
        // rows becomes a station. The last row is one already and is not added twice.
        QCOMPARE(points.size(), 120);
        NEAR(points[0]->fPitch, -tailInclination / 10.0, 1e-5);
        for (int i = 1; i < points.size(); ++i) {
            // Differences from the first station take the mouth elevation out of the comparison,
            // leaving only the rise that the elevation and the vertical coordinate have to agree
            // on.
            const double rise = MiscUtils::getElevation(1250.0, points, points[i]->fDepth) -
                                MiscUtils::getElevation(1250.0, points, points[0]->fDepth);
            NEAR(rise, points[i]->fVertical - points[0]->fVertical, 1e-4);
        }
        NEAR(MiscUtils::getElevation(1250.0, points, 10.10), at1010, 1e-4);
    }

    // The b below is the tail azimuth turned by 180: 1750 gives 355, and 1850 gives 365, already
    // brought back to 5 before the declination is added.
    void stationAzimuthRange_data()
    {
        QTest::addColumn<int>("declination");
        QTest::addColumn<int>("tailAzimuth");
        QTest::addColumn<double>("azimuth");
        // 1286 words without "Save": b + 2 * declination, brought into range once.
        QTest::newRow("inside range") << -10 << 1750 << 335.0; // 355 - 20
        QTest::newRow("wraps below") << -10 << 1850 << 345.0;  // 5 - 20 = -15 -> 345
        QTest::newRow("wraps above") << 10 << 1750 << 15.0;    // 355 + 20 = 375 -> 15
    }
    void stationAzimuthRange()
    {
        QFETCH(int, declination);
        QFETCH(int, tailAzimuth);
        QFETCH(double, azimuth);
        LYNXheader header = ProbeFileWriter::qsiHeader(1286);
        header.declination = qint16(declination);
        const Points points = trackOf(header, {ProbeFileWriter::row(1286, 1000, 0, 0, qint16(tailAzimuth))});
        QCOMPARE(points.size(), 1);
        NEAR(points[0]->fAzimuth, azimuth, 1e-4);
    }

    void integration()
    {
        // Two segments worked out by hand (774-word rows, declination 0, start 2 m, 0.5 mm per count):
        // 1) 1000 counts = 50 cm, tail inclination -30 -> I = 30, tail azimuth 90 -> A = 270:
        //    E = 50 cos30 sin270 = -43.30127, N = 0, V = 25 (cm)
        // 2) 400 counts = 20 cm, I = -10, tail azimuth 200 -> A = 20:
        //    E += 20 cos10 sin20 = 6.73648, N += 20 cos10 cos20 = 18.50833, V += 20 sin(-10) = -3.47296
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.begin_depth = 200;
        // A row's attitude applies to the stretch that ends at it. The first row covers counts 0
        // to 1000, the second only the 400 counts from 1000 to 1400.
        QVector<QsiRow> rows{ProbeFileWriter::row(774, 1000, -300, 0, 900),
                             ProbeFileWriter::row(774, 1400, 100, 0, 2000)};
        Points points = trackOf(header, rows);
        QCOMPARE(points.size(), 2);
        NEAR(points[0]->fDepth, 2.5, 1e-6);
        NEAR(points[0]->fPitch, 30.0, 1e-6);
        NEAR(points[0]->fAzimuth, 270.0, 1e-6);
        // A float near 0.43 steps by about 3e-8, so a tolerance of 1e-9 asks for offsets kept in
        // double precision. North is compared with a tolerance too, as the cosine of 270 degrees
        // comes out as a tiny number rather than exactly zero.
        NEAR(points[0]->fEast, -0.4330127019, 1e-9);
        NEAR(points[0]->fNorth, 0.0, 1e-9);
        NEAR(points[0]->fVertical, 0.25, 1e-9);
        NEAR(points[1]->fDepth, 2.7, 1e-6);
        NEAR(points[1]->fEast, -0.4330127019 + 0.0673648178, 1e-9);
        NEAR(points[1]->fNorth, 0.1850833156, 1e-9);
        NEAR(points[1]->fVertical, 0.25 - 0.0347296355, 1e-9);

        // The same rows recorded backwards: offsets of the opposite sign, the same depths.
        header.move_dir = 2;
        const Points back = trackOf(header, rows);
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(back[i]->fDepth, points[i]->fDepth);
            QCOMPARE(back[i]->fEast, -points[i]->fEast);
            QCOMPARE(back[i]->fNorth, -points[i]->fNorth);
            QCOMPARE(back[i]->fVertical, -points[i]->fVertical);
        }
    }

    void trackIgnoresTrailingPartialRow()
    {
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        const QString path = writeQsi(header, ProbeFileWriter::rowsWithEncoders(774, {0, 1000, 2000}));
        // 774 bytes are half of a 1548-byte row. The fragment neither becomes the closing station
        // nor makes the read fail; counts 1000 and 2000 give the two stations.
        QVERIFY(ProbeFileWriter::appendBytes(path, QByteArray(774, '\x55')));
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Points points;
        QVERIFY(op.readTrackPoints(points));
        QCOMPARE(points.size(), 2);
    }

    // Save mode makes each record 16 bytes longer. The same five fields must come out either way,
    // which needs the reader to advance by the longer size; a wrong step would already spoil the
    // second record.
    void depthRecords_data()
    {
        QTest::addColumn<bool>("saveMode");
        QTest::addColumn<int>("recordSize");
        QTest::newRow("20-byte records") << false << 20;
        QTest::newRow("save mode, 36-byte records") << true << 36;
    }
    void depthRecords()
    {
        QFETCH(bool, saveMode);
        QFETCH(int, recordSize);
        QVector<DepthFrameInfo> written;
        QVector<qint64> times;
        for (int i = 0; i < 10; ++i) {
            DepthFrameInfo record;
            record.nIndex = i;
            record.nEncoder = 1000 + 37 * i;
            // Steps of 1.5, 0.25 and 1 are exact in binary floating point, so the values read can
            // be compared directly without a chosen tolerance.
            record.fInclination = -1.5f * i;
            record.fRoll = 0.25f * i;
            record.fAzimuth = 359.75f - i;
            written.append(record);
            times.append(1700000000000LL + i * 40);
        }
        const QString path = m_dir.filePath("depth.qsv");
        QVERIFY(ProbeFileWriter::writeQsv(path, ProbeFileWriter::qsvHeader(saveMode), written, times));
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, FileOperation::ModeRead, FileOperation::KindDepth, &record));
        QCOMPARE(op.isSaveType(), saveMode);
        QCOMPARE(op.getRecordSize(), recordSize);
        Records records;
        QVERIFY(op.readDepthRecords(records));
        QCOMPARE(records.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(records[i]->nIndex, written[i].nIndex);
            QCOMPARE(records[i]->nEncoder, written[i].nEncoder);
            QCOMPARE(records[i]->fInclination, written[i].fInclination);
            QCOMPARE(records[i]->fRoll, written[i].fRoll);
            QCOMPARE(records[i]->fAzimuth, written[i].fAzimuth);
        }
    }

    // Correcting turns the azimuth by 180, brings it into range and then adds the declination
    // without a further check. With 4, 270 becomes 450, then 90, then 94. With -3, 181 becomes
    // 361, then 1, then -2, and is left negative; restoring has to bring even that back to 181.
    void correctAndRestoreAzimuth_data()
    {
        QTest::addColumn<bool>("fromTrackHeader");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("corrected");
        // Image header declination 4, trajectory header text "-3".
        QTest::newRow("image header") << false << 10.0 << 194.0;
        QTest::newRow("image header, wrapped") << false << 270.0 << 94.0;
        QTest::newRow("trajectory header") << true << 10.0 << 187.0;
        QTest::newRow("not brought into range") << true << 181.0 << -2.0;
    }
    void correctAndRestoreAzimuth()
    {
        QFETCH(bool, fromTrackHeader);
        QFETCH(double, azimuth);
        QFETCH(double, corrected);
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.declination = 4;
        const QString path = writeQsi(header, ProbeFileWriter::rowsWithEncoders(774, {0}));
        // The trajectory header is not part of an image data file; read one through kind 1.
        FileHeader track = {};
        // Copies two characters without a terminator; the rest of the field is already zero from
        // the initialisation and ends the text.
        std::memcpy(track.trackHeader.szDeclination, "-3", 2);
        const QString qsg = m_dir.filePath("track.qsg");
        // A trajectory file made by hand: the 512-byte header followed by one record of 13 zero
        // bytes, the record size checked after the open.
        QVERIFY(ProbeFileWriter::writeBytes(qsg, QByteArray(reinterpret_cast<const char *>(&track.trackHeader), 512) +
                                                     QByteArray(13, '\0')));
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(qsg, FileOperation::ModeRead, FileOperation::KindTrack, &record));
        QCOMPARE(op.getRecordSize(), 13);
        QCOMPARE(record.trackHeader.declinationText(), QStringLiteral("-3"));
        // Opening the image file on the same object replaces the trajectory file, so the
        // declination 4 of the image header is the one in force. For the trajectory cases the
        // object stays as it is and uses the text -3.
        if (!fromTrackHeader)
            QVERIFY(op.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        double value = azimuth;
        op.correctAzimuth(value, fromTrackHeader);
        NEAR(value, corrected, 1e-4);
        op.restoreAzimuth(value, fromTrackHeader);
        NEAR(value, azimuth, 1e-4);
    }

    void writeThroughTemporaryFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("new file") << 1;
        QTest::newRow("temporary file") << 2;
    }
    void writeThroughTemporaryFile()
    {
        QFETCH(int, mode);
        const QString path = m_dir.filePath("written.qsx");
        // Old contents already under the name must be replaced entirely, not added to or partly
        // kept; the size checked at the end would show a remainder.
        QVERIFY(ProbeFileWriter::writeBytes(path, "old contents"));
        FileHeader record = {};
        record.lynxHeader = ProbeFileWriter::qsiHeader(1286);
        // A marker inside the settings block shows that the block given to openFile reaches the
        // disk, not just the image header.
        record.headerExt.reserved_3432[100] = 42;
        {
            FileOperation op;
            QVERIFY(op.openFile(path, mode, FileOperation::KindCompanion, &record));
            // While the object is open the temporary file exists next to the target. By the end of
            // the enclosing block it must be gone and the target must hold the new headers.
            QVERIFY(QFile::exists(op.getTempFilePath()));
            QVERIFY(op.isFileWritable());
            QVERIFY(op.closeFile());
        }
        // The path is spelled out because the object that knew it has been destroyed by now.
        QVERIFY(!QFile::exists(m_dir.filePath("tempwavedata")));
        FileOperation reader;
        FileHeader back = {};
        QVERIFY(reader.openFile(path, 0, FileOperation::KindCompanion, &back));
        QCOMPARE(int(back.headerExt.reserved_3432[100]), 42);
        QCOMPARE(back.lynxHeader.width, 1286);
        // The image header and the settings block without any rows make up the whole 10752 bytes,
        // which is why cutting such a file to 5000 bytes in companionLayout leaves it too short to
        // open.
        QCOMPARE(QFileInfo(path).size(), qint64(10752));
        QVERIFY(!reader.isFileWritable());
    }

    void rowsByDepth()
    {
        // Start 10 m, 0.5 mm per count: encoders 0, 2000, 4000, 6000 lie at 10.0, 11.0, 12.0, 13.0 m.
        LYNXheader header = ProbeFileWriter::qsiHeader(774);
        header.begin_depth = 1000;
        QVector<QsiRow> rows = ProbeFileWriter::rowsWithEncoders(774, {0, 2000, 4000, 6000});
        // Rows read by depth report the tail azimuth as recorded, 1234 as 123.4. This differs from
        // readImageRows, which would turn it by 180 to 303.4, so the two results must not be mixed
        // without converting.
        rows[1].tail.azimuth = 1234;
        const QString path = writeQsi(header, rows);
        FileOperation op;
        FileHeader record = {};
        QVERIFY(op.openFile(path, 0, 0, &record));
        Rows out;
        // Here the reader works out the depths itself from the encoder counts and the start depth,
        // with no list from the caller. The row exactly at 12.0 m belongs to the range, while
        // those at 10.0 and 13.0 m fall outside it.
        QVERIFY(op.readImageRowsByDepth(out, 10.5f, 12.0f));
        QCOMPARE(out.size(), 2);
        NEAR(out[0]->fDepth, 11.0, 1e-5);
        NEAR(out[0]->fAzimuth, 123.4, 1e-4);
        NEAR(out[1]->fDepth, 12.0, 1e-5);
    }
};

// Starts a QCoreApplication without a GUI, so the tests need no display. The class with Q_OBJECT
// is defined in a source file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestFileOperation)
#include "tst_fileoperation.moc"
