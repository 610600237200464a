/*
 * Fills one extension block with known markers, copies its memory into a byte array and compares
 * slices of it with expected bytes encoded by hand. The data slot supplies an offset and the
 * expected bytes for each row, and the test slot builds the block afresh for each row, so rows
 * share no state. A last test looks for the same block at byte 1072 of a FileHeader and at byte
 * 512 of a written companion file. A marker and its row must change together, since the values are
 * written out in both places.
 */
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "datafiles/fileheader.h"
#include "support/probefilewriter.h"

// The extension block's fields against the byte offsets of the companion file format: every field is
// given a distinct value, and the raw bytes at its documented offset must carry it (little-endian).
class TestFileHeaderExt : public QObject
{
    Q_OBJECT

private:
    static FileHeaderExt filledBlock()
    {
        // Members not set below stay zero, and some rows rely on it: "bytes 3360" expects 04 00
        // 05, where the middle byte is the element left unset.
        FileHeaderExt ext = {};
        std::strcpy(ext.customParamName[0], "name0");
        std::strcpy(ext.customParamName[9], "name9");
        std::strcpy(ext.customParamValue[0], "value0");
        std::strcpy(ext.customParamValue[9], "value9");
        ext.nHoleDiameter = 91;
        ext.dStartDepth = 12.34;
        ext.dMouthElevation = 456.5;
        ext.reserved_2672 = 1.0;
        // The rows check only the two ends of each array: index 0 gives 10.0 and 0.1, index 9
        // gives 19.0 and 1.0.
        for (int i = 0; i < 10; ++i) {
            ext.fSegDepth[i] = 10.0f + i;
            ext.fSegDiameter[i] = 0.1f * (i + 1);
        }
        ext.reserved_2900 = 0x11;
        ext.blElevationAxis = 1;
        ext.reserved_2914 = 0x22;
        ext.blFixedHole = 1;
        std::strcpy(ext.strReportTitle, "title");
        std::strcpy(ext.reserved_3060, "t3060");
        std::strcpy(ext.reserved_3188, "t3188");
        ext.reserved_3316[0] = 3;
        // Marking the last element as well as the first pins the array's length: 3316 + 11 = 3327,
        // the offset of its own row.
        ext.reserved_3316[11] = 0x33;
        ext.reserved_3328 = 0x01020304;
        ext.reserved_3332 = -7;
        ext.reserved_3336 = 2.0f;
        ext.reserved_3340 = 0xA0B0C0D0u;
        ext.reserved_3344 = -100.0;
        ext.reserved_3352 = -200.0;
        ext.reserved_3360[0] = 4;
        ext.reserved_3360[2] = 5;
        ext.reserved_3364 = 6;
        ext.reserved_3365 = 7;
        ext.dHoleAzimuth = 123.25;
        ext.dHoleInclination = 78.5;
        ext.nGrScaleStep = 9;
        ext.reserved_3388 = 8;
        ext.reserved_3392 = 0x55667788;
        ext.reserved_3396[0] = 9;
        ext.reserved_3396[2] = 10;
        ext.dStartAzimuth = 33.5;
        ext.dMagneticDeclination = -4.75;
        ext.fGrWindowLen = 2.0f;
        ext.fGrDepthStep = 0.05f;
        ext.blGrSmooth = 1;
        ext.nTempScaleStep = 4;
        ext.reserved_3432[0] = 0x66;
        // The last byte of the block: 3432 + 6807 = 10239, so the whole block is 10240 bytes.
        ext.reserved_3432[6807] = 0x77;
        return ext;
    }

    // Copies the object's memory as it stands, without converting byte order, so the little-endian
    // expectations match on a little-endian host. The array owns its copy, which lets callers pass
    // a temporary block.
    static QByteArray bytesOf(const FileHeaderExt &ext)
    {
        return QByteArray(reinterpret_cast<const char *>(&ext), int(sizeof(ext)));
    }

private slots:
    void fieldsAtTheirOffsets_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("expected");

        // The three number helpers size the array first, because qToLittleEndian writes straight
        // into the buffer and does not grow it.
        auto i32 = [](qint32 v) {
            QByteArray b(4, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto f32 = [](float v) {
            QByteArray b(4, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto f64 = [](double v) {
            QByteArray b(8, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        // The terminating null is part of the expected bytes: "name0" gives six, so a longer text
        // at that offset would fail.
        auto text = [](const char *t) { return QByteArray(t, int(std::strlen(t)) + 1); };
        auto byte = [](int v) { return QByteArray(1, char(v)); };

        QTest::newRow("customParamName[0]") << 0 << text("name0");
        // Each name takes 128 bytes, so the tenth starts at 1152 and the ten end at 1280, where
        // the values begin.
        QTest::newRow("customParamName[9]") << 9 * 128 << text("name9");
        QTest::newRow("customParamValue[0]") << 1280 << text("value0");
        QTest::newRow("customParamValue[9]") << 1280 + 9 * 128 << text("value9");
        QTest::newRow("nHoleDiameter") << 2652 << i32(91);
        QTest::newRow("dStartDepth") << 2656 << f64(12.34);
        QTest::newRow("dMouthElevation") << 2664 << f64(456.5);
        QTest::newRow("real 2672") << 2672 << f64(1.0);
        QTest::newRow("fSegDepth[0]") << 2680 << f32(10.0f);
        // Nine floats of 4 bytes precede the last element, hence 36.
        QTest::newRow("fSegDepth[9]") << 2680 + 36 << f32(19.0f);
        QTest::newRow("fSegDiameter[0]") << 2720 << f32(0.1f);
        QTest::newRow("fSegDiameter[9]") << 2720 + 36 << f32(1.0f);
        QTest::newRow("byte 2900") << 2900 << byte(0x11);
        QTest::newRow("blElevationAxis") << 2910 << byte(1);
        QTest::newRow("byte 2914") << 2914 << byte(0x22);
        QTest::newRow("blFixedHole") << 2915 << byte(1);
        QTest::newRow("strReportTitle") << 2932 << text("title");
        QTest::newRow("text 3060") << 3060 << text("t3060");
        QTest::newRow("text 3188") << 3188 << text("t3188");
        QTest::newRow("bytes 3316") << 3316 << byte(3);
        QTest::newRow("bytes 3316 last") << 3327 << byte(0x33);
        QTest::newRow("int 3328") << 3328 << i32(0x01020304);
        QTest::newRow("int 3332") << 3332 << i32(-7);
        QTest::newRow("real 3336") << 3336 << f32(2.0f);
        // The cast only fits the helper's signed parameter; the bit pattern stays, giving bytes D0
        // C0 B0 A0.
        QTest::newRow("word 3340") << 3340 << i32(qint32(0xA0B0C0D0u));
        QTest::newRow("real 3344") << 3344 << f64(-100.0);
        QTest::newRow("real 3352") << 3352 << f64(-200.0);
        QTest::newRow("bytes 3360") << 3360 << (byte(4) + byte(0) + byte(5));
        QTest::newRow("byte 3364") << 3364 << byte(6);
        QTest::newRow("byte 3365") << 3365 << byte(7);
        QTest::newRow("dHoleAzimuth") << 3368 << f64(123.25);
        QTest::newRow("dHoleInclination") << 3376 << f64(78.5);
        QTest::newRow("nGrScaleStep") << 3384 << i32(9);
        QTest::newRow("byte 3388") << 3388 << byte(8);
        QTest::newRow("int 3392") << 3392 << i32(0x55667788);
        QTest::newRow("bytes 3396") << 3396 << (byte(9) + byte(0) + byte(10));
        QTest::newRow("dStartAzimuth") << 3400 << f64(33.5);
        QTest::newRow("dMagneticDeclination") << 3408 << f64(-4.75);
        QTest::newRow("fGrWindowLen") << 3416 << f32(2.0f);
        QTest::newRow("fGrDepthStep") << 3420 << f32(0.05f);
        QTest::newRow("blGrSmooth") << 3424 << byte(1);
        QTest::newRow("nTempScaleStep") << 3428 << i32(4);
        QTest::newRow("reserved tail first") << 3432 << byte(0x66);
        QTest::newRow("reserved tail last") << 10239 << byte(0x77);
    }

    void fieldsAtTheirOffsets()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, expected);
        const QByteArray bytes = bytesOf(filledBlock());
        QCOMPARE(bytes.size(), 10240);
        // Hex text makes a mismatch readable in the test log. A slice running past the end comes
        // back shorter and so fails the comparison.
        QCOMPARE(bytes.mid(offset, expected.size()).toHex(' '), expected.toHex(' '));
    }

    // The same block inside the record and after the header in a companion file.
    void blockInRecordAndCompanion()
    {
        FileHeader record = {};
        record.headerExt = filledBlock();
        const QByteArray recordBytes(reinterpret_cast<const char *>(&record), int(sizeof(record)));
        QCOMPARE(recordBytes.mid(1072 + 2656, 8), bytesOf(filledBlock()).mid(2656, 8));
        // Without a length, mid() runs to the end of the record, so this also requires the block
        // to be the last thing in it, with no bytes after.
        QCOMPARE(recordBytes.mid(1072), bytesOf(filledBlock()));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("a.qsx"));
        QVERIFY(ProbeFileWriter::writeQsx(path, ProbeFileWriter::qsiHeader(), filledBlock()));
        const QByteArray file = ProbeFileWriter::readBytes(path);
        // 512 bytes of header plus the 10240 of the block.
        QCOMPARE(file.size(), 10752);
        QCOMPARE(file.mid(512 + 3368, 8), bytesOf(filledBlock()).mid(3368, 8));
        QCOMPARE(file.mid(512), bytesOf(filledBlock()));
    }
};

QTEST_GUILESS_MAIN(TestFileHeaderExt)
#include "tst_fileheaderext.moc"
