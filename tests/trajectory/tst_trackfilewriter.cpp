// The qsg writer without a window: the trajectory header filled from an image header, the BCD angles and
// records, and whole files compared with bytes worked out here from the format.
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "datafiles/miscutils.h"
#include "support/filesizelimit.h"
#include "support/peakmemory.h"
#include "support/probefilewriter.h"
#include "trajectory/trackfilewriter.h"
#include "trajectory/trackrecord.h"

namespace
{

constexpr int kWidth = 16;

QByteArray bcd(quint8 a, quint8 b, quint8 c)
{
    const char bytes[3] = {char(a), char(b), char(c)};
    return QByteArray(bytes, 3);
}

QByteArray headerBytes(const LYNXheader &lynx)
{
    TrackFileHeader t;
    std::memset(&t, 0xAB, sizeof(t)); // whatever was there is replaced
    TrackFileWriter::fillTrackFileHeader(t, lynx);
    return QByteArray(reinterpret_cast<const char *>(&t), 512);
}

// The trajectory header of a plain image header, worked out field by field from the format.
QByteArray expectedHeader(const QByteArray &holeNo, const QByteArray &diameter, const QByteArray &pulse,
                          const QByteArray &start, const QByteArray &declination, const QByteArray &version,
                          int compassMode, const QByteArray &holeDepth = {}, const QByteArray &spacing = {})
{
    QByteArray b(512, '\0');
    b.replace(0, version.size(), version);
    qToLittleEndian<qint32>(512, b.data() + 20);
    b.replace(28, holeNo.size(), holeNo);
    b.replace(60, diameter.size(), diameter);
    b.replace(65, pulse.size(), pulse);
    b.replace(72, start.size(), start);
    b.replace(79, declination.size(), declination);
    qToLittleEndian<qint32>(1, b.data() + 84);
    b.replace(88, holeDepth.size(), holeDepth);
    b.replace(96, spacing.size(), spacing);
    qToLittleEndian<qint32>(compassMode, b.data() + 124);
    const double d90 = 90.0, d1 = 1.0;
    std::memcpy(b.data() + 340, &d90, 8);
    for (int offset : {372, 380, 388})
        std::memcpy(b.data() + offset, &d1, 8);
    return b;
}

QByteArray record(qint32 encoder, const QByteArray &inclination, const QByteArray &roll, const QByteArray &azimuth)
{
    QByteArray r(4, '\0');
    qToLittleEndian<qint32>(encoder, r.data());
    return r + inclination + roll + azimuth;
}

} // namespace

class TestTrackFileWriter : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void encodeAngle_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("123.4") << 1234 << bcd(0x01, 0x23, 0x40);
        QTest::newRow("-5.2") << -52 << bcd(0x10, 0x05, 0x20);
        QTest::newRow("0") << 0 << bcd(0x00, 0x00, 0x00);
        // A tenth below its value in binary floating point would have been truncated to 2.29.
        QTest::newRow("2.3 exactly") << 23 << bcd(0x00, 0x02, 0x30);
        QTest::newRow("0.1") << 1 << bcd(0x00, 0x00, 0x10);
        QTest::newRow("360.0") << 3600 << bcd(0x03, 0x60, 0x00);
        QTest::newRow("-0.1") << -1 << bcd(0x10, 0x00, 0x10);
        QTest::newRow("-90.0") << -900 << bcd(0x10, 0x90, 0x00);
    }

    void encodeAngle()
    {
        QFETCH(int, tenths);
        QFETCH(QByteArray, bytes);
        quint8 out[3];
        TrackRecord::encodeAngle(tenths, out);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 3), bytes);
    }

    // Every tenth from 0 to 360.0 is written exactly.
    void everyTenthExact()
    {
        for (int t = 0; t <= 3600; ++t) {
            quint8 out[3];
            TrackRecord::encodeAngle(t, out);
            const int v = (out[0] & 0x0F) * 10000 + (out[1] >> 4) * 1000 + (out[1] & 0x0F) * 100 + (out[2] >> 4) * 10 +
                          (out[2] & 0x0F);
            QCOMPARE(v, t * 10);
        }
    }

    void fromRow_data()
    {
        QTest::addColumn<int>("inclination");
        QTest::addColumn<int>("azimuth");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("newVersion");
        QTest::addColumn<QByteArray>("inclinationBytes");
        QTest::addColumn<QByteArray>("azimuthBytes");
        QTest::newRow("plain") << 123 << 900 << 0 << false << false << bcd(0x00, 0x12, 0x30) << bcd(0x00, 0x90, 0x00);
        QTest::newRow("stored: azimuth 90 becomes 270, inclination inverted")
            << 123 << 900 << 0 << true << false << bcd(0x10, 0x12, 0x30) << bcd(0x02, 0x70, 0x00);
        QTest::newRow("stored: azimuth 200 becomes 20")
            << 0 << 2000 << 0 << true << false << bcd(0x00, 0x00, 0x00) << bcd(0x00, 0x20, 0x00);
        QTest::newRow("new version with the row marker")
            << 123 << 0 << int(0x8000) << false << true << bcd(0x01, 0x12, 0x30) << bcd(0x00, 0x00, 0x00);
        QTest::newRow("old version ignores the marker")
            << 123 << 0 << int(0x8000) << false << false << bcd(0x00, 0x12, 0x30) << bcd(0x00, 0x00, 0x00);
        QTest::newRow("new version without the marker")
            << 123 << 0 << 0x4000 << false << true << bcd(0x00, 0x12, 0x30) << bcd(0x00, 0x00, 0x00);
    }

    void fromRow()
    {
        QFETCH(int, inclination);
        QFETCH(int, azimuth);
        QFETCH(int, flags);
        QFETCH(bool, stored);
        QFETCH(bool, newVersion);
        QFETCH(QByteArray, inclinationBytes);
        QFETCH(QByteArray, azimuthBytes);
        ImageRowTail tail;
        tail.encoder = 123456;
        tail.inclination = qint16(inclination);
        tail.roll = -52;
        tail.azimuth = qint16(azimuth);
        tail.tail_flags = qint16(quint16(flags));
        const TrackRecord r = TrackRecord::fromRow(tail, stored, newVersion);
        const QByteArray bytes(reinterpret_cast<const char *>(&r), 13);
        QCOMPARE(bytes.left(4), QByteArray::fromHex("40e20100"));
        QCOMPARE(bytes.mid(4, 3), inclinationBytes);
        QCOMPARE(bytes.mid(7, 3), bcd(0x10, 0x05, 0x20)); // roll unchanged for every file
        QCOMPARE(bytes.mid(10, 3), azimuthBytes);
    }

    void fillHeader_data()
    {
        QTest::addColumn<int>("pulseUnits"); // 1/100000 mm
        QTest::addColumn<int>("startCm");
        QTest::addColumn<int>("declination");
        QTest::addColumn<int>("diameter");
        QTest::addColumn<bool>("inclinometer");
        QTest::addColumn<QByteArray>("pulse");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("declinationText");
        QTest::addColumn<QByteArray>("diameterText");
        QTest::newRow("the Part's cuts") << 50000 << 12345 << -123 << 1000 << false << QByteArray("0.500")
                                         << QByteArray("123.4") << QByteArray("-12") << QByteArray("100");
        QTest::newRow("short values") << 12345 << 50 << 7 << 96 << false << QByteArray("0.123") << QByteArray("0.50")
                                      << QByteArray("7") << QByteArray("96");
        QTest::newRow("inclinometer file") << 50000 << -150 << 0 << 75 << true << QByteArray("0.500")
                                           << QByteArray("-1.50") << QByteArray("0") << QByteArray("75");
    }

    void fillHeader()
    {
        QFETCH(int, pulseUnits);
        QFETCH(int, startCm);
        QFETCH(int, declination);
        QFETCH(int, diameter);
        QFETCH(bool, inclinometer);
        QFETCH(QByteArray, pulse);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, declinationText);
        QFETCH(QByteArray, diameterText);
        LYNXheader lynx = ProbeFileWriter::qsiHeader(kWidth);
        ProbeFileWriter::setPulseStepUnits(lynx, pulseUnits);
        MiscUtils::setHeaderBeginDepth(&lynx, startCm);
        lynx.declination = qint16(declination);
        lynx.bore_diameter = qint16(diameter);
        LYNXheader::setFieldText(lynx.bore_number, 40, QStringLiteral("K12"));
        if (inclinometer) {
            ProbeFileWriter::setVersion(lynx, QStringLiteral("qsiHVer14.18"));
            lynx.compass_mode = 2;
        }
        const QByteArray version = inclinometer ? "QNV Ver2025.05.15" : "QNV Ver2019.11.23";
        QCOMPARE(headerBytes(lynx),
                 expectedHeader("K12", diameterText, pulse, start, declinationText, version, lynx.compass_mode));
    }

    void holeNumberCut_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("stored");
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
        QTest::newRow("40 characters keep 30") << forty << forty.left(30).toLatin1();
        // 15 two-byte characters after one byte: 31 bytes, cut before the last character (29 bytes).
        const QString mixed = QStringLiteral("A") + QString(15, QChar(0x5B54)); // 孔
        QTest::newRow("no half character") << mixed << gb->fromUnicode(mixed.left(15));
        const QString wide = QString(15, QChar(0x5B54));
        QTest::newRow("exactly 30 bytes") << wide << gb->fromUnicode(wide);
    }

    void holeNumberCut()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, stored);
        LYNXheader lynx = ProbeFileWriter::qsiHeader(kWidth);
        LYNXheader::setFieldText(lynx.bore_number, 40, number);
        const QByteArray h = headerBytes(lynx);
        QCOMPARE(h.mid(28, 32), stored + QByteArray(32 - stored.size(), '\0'));
    }

    // A whole file: records every 200 counts (10 cm at 0.5 mm), the hole depth and spacing patched in.
    void wholeFile()
    {
        QVERIFY(m_dir.isValid());
        const QString qsi = m_dir.filePath("K12.qsi");
        const QString qsg = m_dir.filePath("K12_轨迹.qsg");
        LYNXheader lynx = ProbeFileWriter::qsiHeader(kWidth);
        LYNXheader::setFieldText(lynx.bore_number, 40, QStringLiteral("K12"));
        lynx.bore_diameter = 96;
        QVector<QsiRow> rows;
        for (qint32 e : {0, 100, 199, 200, 350, 400, 401, 600})
            rows << ProbeFileWriter::row(kWidth, e, 23, -5, 3599);
        QVERIFY(ProbeFileWriter::writeQsi(qsi, lynx, rows));
        QList<int> progress;
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, 10.0, [&](int v) { progress << v; }),
                 TrackFileWriter::Written);
        QCOMPARE(progress, QList<int>{20});
        const QByteArray angles = bcd(0x00, 0x02, 0x30) + bcd(0x10, 0x00, 0x50) + bcd(0x03, 0x59, 0x90);
        QByteArray expected = expectedHeader("K12", "96", "0.500", "0.00", "0", "QNV Ver2019.11.23", 1, "0.30", "10");
        for (qint32 e : {200, 400, 600})
            expected += record(e, angles.mid(0, 3), angles.mid(3, 3), angles.mid(6, 3));
        QCOMPARE(ProbeFileWriter::readBytes(qsg), expected);

        // Spacing 0: every row, the first included.
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, 0.0, {}), TrackFileWriter::Written);
        QCOMPARE(ProbeFileWriter::readBytes(qsg).size(), 512 + 8 * 13);
        // 2.5 cm (50 counts): rows 100, 199, 350, 400 and 600; the spacing text rounds halves upward.
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, 2.5, {}), TrackFileWriter::Written);
        const QByteArray some = ProbeFileWriter::readBytes(qsg);
        QCOMPARE(some.size(), 512 + 5 * 13);
        QCOMPARE(some.mid(96, 6), QByteArray("3\0\0\0\0\0", 6));
        QCOMPARE(qFromLittleEndian<qint32>(some.constData() + 512 + 13), 199);
        // A spacing that is not a finite number counts as 0.
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, qQNaN(), {}), TrackFileWriter::Written);
        QCOMPARE(ProbeFileWriter::readBytes(qsg).size(), 512 + 8 * 13);
    }

    // The file ends where the survey does: the last row closes the records when it lies beyond the last one, however
    // short its travel, and the hole depth is taken there. 0.5 mm a count: 200 counts are 10 cm.
    void lastRowClosesTheRecords_data()
    {
        QTest::addColumn<QVector<int>>("encoders");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QVector<int>>("written");
        QTest::addColumn<QByteArray>("holeDepth");
        QTest::newRow("a whole spacing on")
            << QVector<int>{0, 200, 300, 400} << 10.0 << QVector<int>{200, 400} << QByteArray("0.20");
        QTest::newRow("a count short of a spacing")
            << QVector<int>{0, 200, 300, 399} << 10.0 << QVector<int>{200, 399} << QByteArray("0.20");
        QTest::newRow("a count past a spacing")
            << QVector<int>{0, 200, 400, 401} << 10.0 << QVector<int>{200, 400, 401} << QByteArray("0.20");
        QTest::newRow("standing at the last record")
            << QVector<int>{0, 200, 400, 400} << 10.0 << QVector<int>{200, 400} << QByteArray("0.20");
        QTest::newRow("above the last record")
            << QVector<int>{0, 200, 400, 380} << 10.0 << QVector<int>{200, 400} << QByteArray("0.20");
        QTest::newRow("short of one spacing")
            << QVector<int>{0, 100, 180} << 10.0 << QVector<int>{180} << QByteArray("0.09");
        // Records 50 cm apart: the hole's depth is still its last station's, at the last row.
        QTest::newRow("wider spacing") << QVector<int>{0, 500, 1000, 1500, 2000, 2100} << 50.0
                                       << QVector<int>{1000, 2000, 2100} << QByteArray("1.05");
    }
    void lastRowClosesTheRecords()
    {
        QFETCH(QVector<int>, encoders);
        QFETCH(double, spacing);
        QFETCH(QVector<int>, written);
        QFETCH(QByteArray, holeDepth);
        QVERIFY(m_dir.isValid());
        const QString qsi = m_dir.filePath("K13.qsi");
        const QString qsg = m_dir.filePath("K13_轨迹.qsg");
        QVERIFY(ProbeFileWriter::writeQsi(qsi, ProbeFileWriter::qsiHeader(kWidth),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, encoders)));
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, spacing), TrackFileWriter::Written);
        const QByteArray bytes = ProbeFileWriter::readBytes(qsg);
        QCOMPARE(bytes.size(), 512 + 13 * written.size());
        QVector<int> counts;
        for (int k = 0; k < written.size(); ++k)
            counts << qFromLittleEndian<qint32>(bytes.constData() + 512 + 13 * k);
        QCOMPARE(counts, written);
        QCOMPARE(bytes.mid(88, 7), holeDepth + QByteArray(7 - holeDepth.size(), '\0'));
    }

    // A 575-byte file whose header claims rows of 2.5 GB: the export writes the header alone, and its buffer
    // follows the file, not the header (it took 2.5 GB and seconds before).
    void hugeWidthInATinyFile()
    {
        const QString qsi = m_dir.filePath("wide.qsi");
        LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
        h.width = 1264189440;
        QVERIFY(ProbeFileWriter::writeBytes(qsi, ProbeFileWriter::headerBytes(h) + QByteArray(63, '\1')));
        const qint64 before = peakMemoryKb();
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, m_dir.filePath("wide.qsg"), 10.0), TrackFileWriter::Written);
        QCOMPARE(ProbeFileWriter::readBytes(m_dir.filePath("wide.qsg")).size(), 512);
        QVERIFY2(peakMemoryKb() - before < 100 * 1024, qPrintable(QString::number(peakMemoryKb() - before)));
    }

    void headerOnlyAndRefusals()
    {
        const QString qsi = m_dir.filePath("empty.qsi");
        const QString qsg = m_dir.filePath("empty.qsg");
        QVERIFY(ProbeFileWriter::writeQsi(qsi, ProbeFileWriter::qsiHeader(kWidth), {}));
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, 10.0), TrackFileWriter::Written);
        const QByteArray bytes = ProbeFileWriter::readBytes(qsg);
        QCOMPARE(bytes.size(), 512);
        QCOMPARE(bytes.mid(88, 8), QByteArray("0.00\0\0\0\0", 8));

        // Shorter than a header: refused, no output.
        const QString shortFile = m_dir.filePath("short.qsi");
        QVERIFY(ProbeFileWriter::writeBytes(shortFile, QByteArray(300, 'x')));
        QCOMPARE(TrackFileWriter::exportTrackFile(shortFile, m_dir.filePath("short.qsg"), 10.0),
                 TrackFileWriter::SourceUnreadable);
        QVERIFY(!QFile::exists(m_dir.filePath("short.qsg")));

        // Rows without room for pixels and the tail: refused, no output, no endless loop.
        for (int width : {0, 1, 6}) {
            const QString narrow = m_dir.filePath(QStringLiteral("narrow%1.qsi").arg(width));
            LYNXheader h = ProbeFileWriter::qsiHeader(kWidth);
            h.width = width;
            QVERIFY(ProbeFileWriter::writeBytes(narrow, ProbeFileWriter::headerBytes(h) + QByteArray(240, '\1')));
            const QString out = m_dir.filePath(QStringLiteral("narrow%1.qsg").arg(width));
            QCOMPARE(TrackFileWriter::exportTrackFile(narrow, out, 10.0), TrackFileWriter::SourceUnreadable);
            QVERIFY(!QFile::exists(out));
        }

        // An output that cannot be written is reported; an earlier file of that name stays as it was.
        const QString rows = m_dir.filePath("rows.qsi");
        QVERIFY(ProbeFileWriter::writeQsi(rows, ProbeFileWriter::qsiHeader(kWidth),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, {0, 200, 400})));
        QCOMPARE(TrackFileWriter::exportTrackFile(rows, m_dir.filePath("missing/rows.qsg"), 10.0),
                 TrackFileWriter::WriteFailed);
        QVERIFY(!QFile::exists(m_dir.filePath("missing/rows.qsg")));
        const QString folderTarget = m_dir.filePath("taken.qsg");
        QVERIFY(QDir().mkpath(folderTarget));
        QCOMPARE(TrackFileWriter::exportTrackFile(rows, folderTarget, 10.0), TrackFileWriter::WriteFailed);
        QVERIFY(QFileInfo(folderTarget).isDir());
        QCOMPARE(QDir(m_dir.path()).entryList({"*.qsg.*", "*tmp*"}, QDir::Files), QStringList());

        // A disk that fills up after the header: reported, and an earlier export of that name stays whole.
        const QString earlierTarget = m_dir.filePath("rows.qsg");
        QVERIFY(ProbeFileWriter::writeBytes(earlierTarget, QByteArray("an earlier export")));
        {
            FileSizeLimit limit(520);
            QVERIFY(limit.isActive());
            QCOMPARE(TrackFileWriter::exportTrackFile(rows, earlierTarget, 10.0), TrackFileWriter::WriteFailed);
        }
        QCOMPARE(ProbeFileWriter::readBytes(earlierTarget), QByteArray("an earlier export"));
        QCOMPARE(QDir(m_dir.path()).entryList({"rows*"}, QDir::Files | QDir::Hidden),
                 QStringList({"rows.qsg", "rows.qsi"}));
    }

    // A stored-type file turns its angles; a short trailing row ends the file without a record.
    void storedTypeAndTrailingPart()
    {
        const QString qsi = m_dir.filePath("stored.qsi");
        const QString qsg = m_dir.filePath("stored.qsg");
        LYNXheader lynx = ProbeFileWriter::qsiHeader(kWidth);
        ProbeFileWriter::setVersion(lynx, QStringLiteral("qsi SaveVer20.06"));
        QVERIFY(ProbeFileWriter::writeQsi(qsi, lynx, {ProbeFileWriter::row(kWidth, 200, 123, 0, 900)}));
        QVERIFY(ProbeFileWriter::appendBytes(qsi, QByteArray(10, '\7')));
        QCOMPARE(TrackFileWriter::exportTrackFile(qsi, qsg, 10.0), TrackFileWriter::Written);
        const QByteArray bytes = ProbeFileWriter::readBytes(qsg);
        QCOMPARE(bytes.size(), 512 + 13);
        QCOMPARE(bytes.mid(512 + 4, 3), bcd(0x10, 0x12, 0x30));
        QCOMPARE(bytes.mid(512 + 10, 3), bcd(0x02, 0x70, 0x00));
    }
};

QTEST_GUILESS_MAIN(TestTrackFileWriter)
#include "tst_trackfilewriter.moc"
