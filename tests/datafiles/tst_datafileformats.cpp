/*
 * Holds the in-memory record structs against the bytes that ProbeFileWriter produces, so a changed
 * field, size or padding shows up as a mismatch. Single records are compared with memcmp; whole
 * files are written to a temporary directory, read back and probed at computed offsets, always
 * behind a 512-byte header. The remaining tests cover starting values, text fields without a
 * terminator, copying of image rows and the precision of coordinates.
 */
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "datafiles/depthframeinfo.h"
#include "datafiles/fileheader.h"
#include "datafiles/grdatafilerecord.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/trackpointinfo.h"
#include "support/probefilewriter.h"

// The in-memory records against the byte layouts written field by field by the test writers.
class TestDataFileFormats : public QObject
{
    Q_OBJECT
private slots:
    void headerBytesMatchStruct()
    {
        // The fields get differing values because a field written at the wrong offset or width
        // goes unnoticed where its neighbours hold the same bytes.
        LYNXheader header = ProbeFileWriter::qsiHeader(1286);
        header.declination = -7;
        header.begin_depth = 0x7FFF;
        header.begin_depth_add = 18233;
        header.pulse_step_add = 43421;
        header.section_length = 1.0f;
        header.section_step = 0.05f;
        header.compass_mode = 2;
        header.move_dir = 2;
        LYNXheader::setFieldText(header.bore_number, 40, QStringLiteral("ZK-孔号01"));
        const QByteArray bytes = ProbeFileWriter::headerBytes(header);
        QCOMPARE(bytes.size(), 512);
        QVERIFY(std::memcmp(bytes.constData(), &header, 512) == 0);
        QCOMPARE(header.boreNumberText(), QStringLiteral("ZK-孔号01"));
        QCOMPARE(header.versionText(), QStringLiteral("qsi Ver20.06"));
    }

    void textsAreReadWithinTheirField()
    {
        LYNXheader header = {};
        std::memset(header.version, 'A', sizeof(header.version)); // no terminator
        header.header_size = 0x44434241;                          // "ABCD" right after the field
        // The field is 20 bytes long and full. A read that looked for a terminator would run on
        // and return ABCD after the letters.
        QCOMPARE(header.versionText(), QString(20, QLatin1Char('A')));

        TrackFileHeader track = {};
        std::memcpy(track.szDeclination, "-123", 4);
        // This digit must not be picked up, or the text would read -1239.
        track.reserved_83[0] = '9';
        QCOMPARE(track.declinationText(), QStringLiteral("-123"));
    }

    void depthAndGammaRecordsMatchStructs()
    {
        DepthFrameInfo depth;
        depth.nIndex = 7;
        depth.nEncoder = -12345;
        depth.fInclination = 1.5f;
        depth.fRoll = -2.25f;
        depth.fAzimuth = 359.5f;
        QByteArray bytes = ProbeFileWriter::depthRecordBytes(depth, false);
        QCOMPARE(bytes.size(), 20);
        QVERIFY(std::memcmp(bytes.constData(), &depth, 20) == 0);
        // The longer form keeps the same first 20 bytes and appends 16, so a reader that needs
        // only the basic fields can use one struct for both and change just the step between
        // records.
        bytes = ProbeFileWriter::depthRecordBytes(depth, true, 1700000000123LL);
        QCOMPARE(bytes.size(), 36);
        QVERIFY(std::memcmp(bytes.constData(), &depth, 20) == 0);

        GrDataFileRecord gr;
        gr.depth = 51234;
        gr.time = 1234567890123LL;
        gr.gr_data = 88.5;
        gr.temp_data = 23.25;
        gr.gr_data_2 = 4.125;
        bytes = ProbeFileWriter::grdRecordBytes(gr);
        QCOMPARE(bytes.size(), 52);
        // Byte equality holds only if the compiler puts no padding between the 4-byte and 8-byte
        // fields, so the struct has to stay packed.
        QVERIFY(std::memcmp(bytes.constData(), &gr, 52) == 0);
    }

    void rowOffsets()
    {
        // A 1286-word row holds 1280 pixels and takes 2572 bytes; row n starts at 512 + n * 2572.
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.qsi");
        QVector<QsiRow> rows = ProbeFileWriter::rowsWithEncoders(1286, {10, 20, 30});
        QVERIFY(ProbeFileWriter::writeQsi(path, ProbeFileWriter::qsiHeader(1286), rows));
        const QByteArray bytes = ProbeFileWriter::readBytes(path);
        QCOMPARE(bytes.size(), 512 + 3 * 2572);
        qint32 encoder = 0;
        // Skips the header, two whole rows and the 1280 two-byte pixels of the third: 512 + 5144 +
        // 2560 = 8216. The encoder opens the 12 bytes that follow the pixels.
        std::memcpy(&encoder, bytes.constData() + 512 + 2 * 2572 + 2560, 4);
        QCOMPARE(encoder, 30);
        LYNXheader header;
        std::memcpy(&header, bytes.constData(), 512);
        // The header was passed in without these totals, so they show what writeQsi fills in from
        // the rows: three rows, the last encoder value 30 and 7716 bytes of data.
        QCOMPARE(header.rows, 3);
        QCOMPARE(header.total_pulses, 30);
        QCOMPARE(header.data_size, 3 * 2572);
        QCOMPARE(header.width - 6, 1280);
    }

    void depthAndGammaFiles()
    {
        QTemporaryDir dir;
        DepthFrameInfo depth;
        depth.nIndex = 3;
        depth.nEncoder = 4567;
        const QString qsv = dir.filePath("a.qsv");
        QVERIFY(ProbeFileWriter::writeQsv(qsv, ProbeFileWriter::qsvHeader(true), {depth, depth}, {1000, 2000}));
        QByteArray bytes = ProbeFileWriter::readBytes(qsv);
        QCOMPARE(bytes.size(), 512 + 2 * 36);
        QVERIFY(bytes.startsWith("qsv SaveVer20.06"));
        qint64 time = 0;
        // The time follows the 20 basic bytes, so the second record's time is at 512 + 36 + 20 =
        // 568.
        std::memcpy(&time, bytes.constData() + 512 + 36 + 20, 8);
        QCOMPARE(time, qint64(2000));
        // Writing the same path again must replace the file: 584 bytes shrink to 552.
        QVERIFY(ProbeFileWriter::writeQsv(qsv, ProbeFileWriter::qsvHeader(false), {depth, depth}));
        QCOMPARE(ProbeFileWriter::readBytes(qsv).size(), 512 + 2 * 20);

        GrDataFileRecord gr;
        gr.depth = 1500;
        gr.gr_data_2 = 9.5;
        const QString grd = dir.filePath("a.grd");
        QVERIFY(ProbeFileWriter::writeGrd(grd, ProbeFileWriter::grdHeader(true), QVector<GrDataFileRecord>(3, gr)));
        bytes = ProbeFileWriter::readBytes(grd);
        QCOMPARE(bytes.size(), 512 + 3 * 52);
        LYNXheader header;
        std::memcpy(&header, bytes.constData(), 512);
        QVERIFY(header.versionText().contains("GRDATAVer"));
        QVERIFY(!ProbeFileWriter::grdHeader(false).versionText().contains("GRDATAVer"));
        GrDataFileRecord back;
        // Reads the third record, at 512 + 104 = 616, which is found only if each record takes
        // exactly 52 bytes.
        std::memcpy(&back, bytes.constData() + 512 + 2 * 52, 52);
        QCOMPARE(back.depth, 1500);
        QCOMPARE(back.gr_data_2, 9.5);
    }

    void newRecords()
    {
        FileHeader record = {};
        const QByteArray zero(int(sizeof(FileHeader)), '\0');
        QVERIFY(std::memcmp(&record, zero.constData(), sizeof(FileHeader)) == 0);

        ImageRowInfo row;
        // Rows and points start at -100 rather than 0, because 0 is itself a possible depth or
        // azimuth. The header above, by contrast, must start as all zero bytes.
        QCOMPARE(row.fDepth, -100.0f);
        QCOMPARE(row.fAzimuth, -100.0f);
        TrackPointInfo point;
        QCOMPARE(point.fEast, -100.0);
        QCOMPARE(point.fDevLeftRight, -100.0f);
        QCOMPARE(int(point.cGeoType), 0);
    }

    void imageRowCopiesPixels()
    {
        ImageRowInfo row(4);
        for (int k = 0; k < 4; ++k)
            row.pPixels[k] = quint16(k + 1);
        row.fDepth = 12.5f;
        ImageRowInfo copy(row);
        // A copy needs its own pixel buffer. With a shared pointer, the 99 written to the first
        // row below would appear in the copy too.
        QVERIFY(copy.pPixels != row.pPixels);
        row.pPixels[0] = 99;
        QCOMPARE(copy.pPixels[0], quint16(1));
        QCOMPARE(copy.fDepth, 12.5f);
        // Starts from a row built without a pixel count, so assignment has to bring over the count
        // as well as the pixels.
        ImageRowInfo assigned;
        assigned = copy;
        QCOMPARE(assigned.nPixelCount, quint16(4));
        QCOMPARE(assigned.pPixels[3], quint16(4));
    }

    void trackPointKeepsSurveyCoordinates()
    {
        // Eastings of eight digits keep their millimetres.
        TrackPointInfo point;
        // Needs a double. Floats of this size lie 4 apart, so a float would hold 38512344 and lose
        // the metre as well as the millimetres.
        point.fEast = 38512345.678;
        QCOMPARE(qRound64((point.fEast - 38512345.0) * 1000.0), qint64(678));
    }
};

QTEST_GUILESS_MAIN(TestDataFileFormats)
#include "tst_datafileformats.moc"
