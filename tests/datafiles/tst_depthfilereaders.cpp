// The two readers of depth-file records, the add's (HoleFileReader::readDepthFile) and the file access
// class's (FileOperation::readDepthRecords, which the clip player uses), over every shape of depth file the
// field has: both read the layout the stitching set-up goes by, take an old record's first 36 bytes, and
// refuse a file that is no whole number of records with a log line, never reading records in a layout not
// their own.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "datafiles/depthfilelayout.h"
#include "datafiles/fileoperation.h"
#include "datafiles/holefilereader.h"
#include "support/depthfileshapes.h"
#include "support/logcapture.h"
#include "support/probefilewriter.h"

Q_DECLARE_METATYPE(DepthFileShape)

namespace
{

bool hasLine(const LogCapture &log, const QString &start)
{
    for (const QString &line : log.messages()) {
        if (line.startsWith(start))
            return true;
    }
    return false;
}

} // namespace

class TestDepthFileReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The table's files are what they say: the layout check finds the record size and the bytes over.
    void layoutOfEachShape_data() { shapes(); }
    void layoutOfEachShape()
    {
        QFETCH(DepthFileShape, shape);
        const QString path = write(shape);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        DepthFileLayout layout;
        QCOMPARE(layout.inspect(file, file.size()), shape.recordBytes > 0);
        if (shape.recordBytes == 0)
            return;
        QCOMPARE(layout.recordBytes(), shape.recordBytes);
        QCOMPARE(layout.spareBytes(), qint64(shape.spareBytes));
    }

    // The add's reader passes over the first record; every record it keeps is the probe's own.
    void addReader_data() { shapes(); }
    void addReader()
    {
        QFETCH(DepthFileShape, shape);
        const QString path = write(shape);
        HoleFileReader::DepthScale scale;
        scale.pulseStep = 0.5;
        scale.startDepth = 2.0;
        HoleFileReader::DepthRecords out;
        DepthFileLayout layout;
        LogCapture log;
        const bool read = HoleFileReader::readDepthFile(path, 3, 1000, scale, out, &layout);
        QCOMPARE(layout.recordBytes(), shape.recordBytes);
        QCOMPARE(layout.spareBytes(), qint64(shape.spareBytes));
        if (shape.records < 0) {
            QVERIFY(!read);
            QCOMPARE(out.size(), 0);
            QVERIFY2(hasLine(log, QStringLiteral("readDepthFile: ")), qPrintable(log.messages().join('\n')));
            return;
        }
        QVERIFY(read);
        QCOMPARE(out.size(), qMax(0, shape.records - 1));
        for (int i = 0; i < out.size(); ++i) {
            const DepthFrameInfo expected = DepthFileShapes::record(i + 1);
            QCOMPARE(out.dataIdx.at(i), expected.nIndex + 1000);
            QCOMPARE(out.encoders.at(i), expected.nEncoder);
            QCOMPARE(out.depths.at(i), 2.0 + expected.nEncoder * 0.5 / 1000.0);
            QCOMPARE(out.anglesP.at(i), double(expected.fInclination));
            QCOMPARE(out.anglesR.at(i), double(expected.fRoll));
            QCOMPARE(out.anglesH.at(i), double(expected.fAzimuth));
            QCOMPARE(out.fileIdx.at(i), 3);
        }
    }

    // The file access class's reader appends every record to what the list holds, or nothing.
    void fileAccessReader_data() { shapes(); }
    void fileAccessReader()
    {
        QFETCH(DepthFileShape, shape);
        const QString path = write(shape);
        QList<QSharedPointer<DepthFrameInfo>> records{QSharedPointer<DepthFrameInfo>::create()};
        FileOperation file;
        FileHeader header = {};
        LogCapture log;
        const bool opened = file.openFile(path, FileOperation::ModeRead, FileOperation::KindDepth, &header);
        QCOMPARE(opened, shape.recordBytes > 0);
        const bool read = file.readDepthRecords(records);
        if (shape.records < 0) {
            QVERIFY(!read);
            QCOMPARE(records.size(), 1);
            QVERIFY2(hasLine(log, QStringLiteral("readDepthRecords: ")), qPrintable(log.messages().join('\n')));
            return;
        }
        QVERIFY(read);
        QCOMPARE(records.size(), 1 + shape.records);
        for (int i = 0; i < shape.records; ++i) {
            const DepthFrameInfo expected = DepthFileShapes::record(i);
            const DepthFrameInfo &got = *records.at(1 + i);
            QCOMPARE(got.nIndex, expected.nIndex);
            QCOMPARE(got.nEncoder, expected.nEncoder);
            QCOMPARE(got.fInclination, expected.fInclination);
            QCOMPARE(got.fRoll, expected.fRoll);
            QCOMPARE(got.fAzimuth, expected.fAzimuth);
        }
    }

private:
    static void shapes()
    {
        QTest::addColumn<DepthFileShape>("shape");
        for (const DepthFileShape &shape : DepthFileShapes::all())
            QTest::newRow(qPrintable(shape.name)) << shape;
    }

    QString write(const DepthFileShape &shape)
    {
        const QString path = m_dir.filePath(QStringLiteral("hole-1.qsv"));
        if (!ProbeFileWriter::writeBytes(path, shape.bytes))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestDepthFileReaders)
#include "tst_depthfilereaders.moc"
