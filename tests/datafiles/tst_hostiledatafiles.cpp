// Damaged or hostile image, depth and gamma files: every reader refuses what it cannot use, with a
// log line, and never computes a depth or count that wrapped around.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "support/probefilewriter.h"

namespace
{
constexpr int kWidth = 16;
}

class TestHostileDataFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.path() + QStringLiteral("/root/")));
    }

    // A pulse step that is not a real travel per count makes every depth-computing reader refuse.
    void depthScale_data()
    {
        QTest::addColumn<int>("stepUnits"); // 1/100000 mm
        QTest::addColumn<int>("beginCm");
        QTest::addColumn<bool>("usable");
        QTest::newRow("0.5 mm") << 50000 << 1000 << true;
        QTest::newRow("zero") << 0 << 1000 << false;
        QTest::newRow("negative") << -50000 << 1000 << false;
        QTest::newRow("a metre per count") << 100000000 << 1000 << false;
        QTest::newRow("start deeper than any hole") << 50000 << 2000000000 << false;
    }
    void depthScale()
    {
        QFETCH(int, stepUnits);
        QFETCH(int, beginCm);
        QFETCH(bool, usable);
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        header.pulse_step_add = stepUnits;
        header.pulse_step = 0;
        MiscUtils::setHeaderBeginDepth(&header, beginCm);
        const QString path = m_dir.filePath(QStringLiteral("scale.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(path, header, ProbeFileWriter::rowsWithEncoders(kWidth, {0, 400, 800})));

        QCOMPARE(MiscUtils::hasUsableDepthScale(&header, "test"), usable);
        const QPair<int, int> range = MiscUtils::getQsiFileDepthRange(path);
        QCOMPARE(range.first != -1, usable);

        FileOperation file;
        FileHeader record = {};
        QVERIFY(file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QList<QSharedPointer<TrackPointInfo>> points;
        QCOMPARE(file.readTrackPoints(points), usable);
        QList<QSharedPointer<ImageRowInfo>> rows;
        QCOMPARE(file.readImageRowsByDepth(rows, -1.0e6f, 1.0e6f), usable);
        if (usable)
            QCOMPARE(rows.size(), 3);
        file.closeFile();

        const QString mirror = MiscUtils::mirrorQsiFile(path);
        QCOMPARE(!mirror.isEmpty(), usable);
    }

    // begin_depth 0x7FFF plus the largest add: the sum no longer fits an int.
    void beginDepthBeyondInt()
    {
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        header.begin_depth = 0x7FFF;
        header.begin_depth_add = std::numeric_limits<qint32>::max();
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&header), std::numeric_limits<int>::max());
        QVERIFY(!MiscUtils::hasUsableDepthScale(&header, "test"));
        header.begin_depth = qint16(-32768);
        header.begin_depth_add = std::numeric_limits<qint32>::min();
        QCOMPARE(MiscUtils::getHeaderBeginDepth(&header), std::numeric_limits<int>::min());
    }

    // Encoder counts whose difference wraps: the rebase refuses and leaves everything as it was.
    void rebaseRefusesWrappedCounts()
    {
        const QString path = m_dir.filePath(QStringLiteral("wrap.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(
            path, ProbeFileWriter::qsiHeader(kWidth),
            ProbeFileWriter::rowsWithEncoders(kWidth, {std::numeric_limits<qint32>::min(), 0, 5}), false));
        const QByteArray before = ProbeFileWriter::readBytes(path);
        QCOMPARE(MiscUtils::zeroQsiFileDepth(path), QString());
        QCOMPARE(ProbeFileWriter::readBytes(path), before);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("wrap_adjust.qsi"))));
    }

    void mirrorRefusesWrappedCounts()
    {
        LYNXheader header = ProbeFileWriter::qsiHeader(kWidth);
        header.total_pulses = 1000;
        const QString path = m_dir.filePath(QStringLiteral("mwrap.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(
            path, header, ProbeFileWriter::rowsWithEncoders(kWidth, {0, std::numeric_limits<qint32>::min()}), false));
        QCOMPARE(MiscUtils::mirrorQsiFile(path), QString());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("mwrap_mirror.qsi"))));
    }

    // The turn applied to the rows comes from the companion file: any double must give a valid shift.
    void rowTurnOfAnyValue_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("firstPixel");
        const int n = kWidth - ImageRowTail::kWords;
        Q_UNUSED(n)
        QTest::newRow("none") << 0.0 << 1;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1;
        QTest::newRow("huge") << 1.0e300 << -1;
        QTest::newRow("a turn and a quarter") << 450.0 << -1;
    }
    void rowTurnOfAnyValue()
    {
        QFETCH(double, angle);
        QFETCH(int, firstPixel);
        const QString path = m_dir.filePath(QStringLiteral("turn.qsi"));
        QVERIFY(ProbeFileWriter::writeQsi(path, ProbeFileWriter::qsiHeader(kWidth),
                                          ProbeFileWriter::rowsWithEncoders(kWidth, {0})));
        FileOperation file;
        FileHeader record = {};
        QVERIFY(file.openFile(path, FileOperation::ModeRead, FileOperation::KindImage, &record));
        QList<QSharedPointer<ImageRowInfo>> rows;
        QVector<float> depths;
        QVector<QVector3D> angles;
        QVERIFY(file.readImageRows(rows, 0, 0, angle, depths, angles));
        QCOMPARE(rows.size(), 1);
        if (firstPixel > 0)
            QCOMPARE(int(rows.first()->pPixels[0]), firstPixel);
    }

    // One gamma record 2,000 km deep would make a millimetre grid of two billion points.
    void gammaBeyondAnyHoleIsDropped()
    {
        QList<QSharedPointer<GrDataFileRecord>> records;
        auto add = [&records](qint32 depth, qint64 time, double gamma) {
            QSharedPointer<GrDataFileRecord> r(new GrDataFileRecord);
            r->depth = depth;
            r->time = time;
            r->gr_data = gamma;
            records.append(r);
        };
        add(2000000000, 0, 1.0);
        MiscUtils::interpolateGrDataFileRecords(records);
        QVERIFY(records.isEmpty());

        // Extreme times and values neither wrap nor reach an undefined conversion; a value that is no number is
        // left out rather than read as 0.
        records.clear();
        add(0, std::numeric_limits<qint64>::max(), 3.0);
        add(1, 0, std::numeric_limits<double>::quiet_NaN());
        add(2, std::numeric_limits<qint64>::min(), 1.0e300);
        add(4, 0, 5.0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^interpolateGrDataFileRecords: .*忽略 1 条"));
        MiscUtils::interpolateGrDataFileRecords(records);
        QCOMPARE(records.size(), 5);
        QCOMPARE(records.at(0)->gr_data, 3.0);
        QVERIFY(records.at(1)->gr_data > 3.0);
        QCOMPARE(records.at(0)->time, std::numeric_limits<qint64>::max());
        QVERIFY(records.at(2)->time <= std::numeric_limits<qint64>::max());
        QCOMPARE(records.at(4)->gr_data, 5.0);
    }

    // Records within the deepest hole that run down and up again: a short pull-back is resampled, but a file
    // going the whole depth down and up several times (seven records, 878 bytes, asked for about 90 million
    // points, 35 s and 770 MB) is refused.
    void gammaRunningDownAndUpIsBounded()
    {
        QList<QSharedPointer<GrDataFileRecord>> records;
        auto add = [&records](qint32 depth) {
            QSharedPointer<GrDataFileRecord> r(new GrDataFileRecord);
            r->depth = depth;
            r->gr_data = 1.0;
            records.append(r);
        };
        // 0 -> 5000 mm: 5000 points; up to 3000: 1; down to 6000: 3000; and the last record.
        for (qint32 depth : {0, 5000, 3000, 6000})
            add(depth);
        MiscUtils::interpolateGrDataFileRecords(records);
        QCOMPARE(records.size(), 8002);
        QCOMPARE(records.last()->depth, 6000);

        records.clear();
        for (qint32 depth : {0, 14900000, 0, 14900000})
            add(depth);
        MiscUtils::interpolateGrDataFileRecords(records);
        QVERIFY(records.isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestHostileDataFiles)
#include "tst_hostiledatafiles.moc"
