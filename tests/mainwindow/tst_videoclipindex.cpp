#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "datafiles/miscutils.h"
#include "mainwindow/videoclipindex.h"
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

QVector<DepthFrameInfo> recordsWithEncoders(const QVector<qint32> &encoders)
{
    QVector<DepthFrameInfo> records;
    for (int i = 0; i < encoders.size(); ++i) {
        DepthFrameInfo r;
        r.nIndex = i;
        r.nEncoder = encoders[i];
        records.append(r);
    }
    return records;
}

QVector<qint32> range(int first, int last, int step = 1)
{
    QVector<qint32> values;
    for (int v = first; v <= last; v += step)
        values.append(v);
    return values;
}

} // namespace

class TestVideoClipIndex : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    // A fresh folder holding hole.qsi (never read here), hole-1.mp4 and hole-1.qsv with the given
    // encoder counts, start depth (cm) and pulse step (1/100000 mm).
    QString recording(const QVector<qint32> &encoders, int startCm, int pulseUnits, bool saveMode = false)
    {
        const QString folder = m_dir.filePath(QString::number(++m_serial));
        QDir().mkpath(folder);
        ProbeFileWriter::writeBytes(folder + "/hole.qsi", QByteArray(600, '\0'));
        ProbeFileWriter::writeBytes(folder + "/hole-1.mp4", QByteArray("not played here"));
        LYNXheader header = ProbeFileWriter::qsvHeader(saveMode);
        MiscUtils::setHeaderBeginDepth(&header, startCm);
        ProbeFileWriter::setPulseStepUnits(header, pulseUnits);
        ProbeFileWriter::writeQsv(folder + "/hole-1.qsv", header, recordsWithEncoders(encoders));
        return folder + "/hole.qsi";
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void recordingPaths_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("depth");
        QTest::newRow("plain") << "/s/ZK3.qsi"
                               << "/s/ZK3-1.mp4"
                               << "/s/ZK3-1.qsv";
        QTest::newRow("base name ends at the first dot") << "/s/ZK3.b.qsi"
                                                         << "/s/ZK3-1.mp4"
                                                         << "/s/ZK3-1.qsv";
    }

    void recordingPaths()
    {
        QFETCH(QString, data);
        QFETCH(QString, video);
        QFETCH(QString, depth);
        QCOMPARE(VideoClipIndex::videoPathFor(data), video);
        QCOMPARE(VideoClipIndex::depthPathFor(data), depth);
    }

    void findsTheRecording_data()
    {
        QTest::addColumn<bool>("mp4");
        QTest::addColumn<bool>("qsv");
        QTest::addColumn<QString>("log");
        QTest::newRow("both") << true << true << "qsv文件和MP4文件都存在!";
        QTest::newRow("only the video") << true << false << "qsv文件不存在!";
        QTest::newRow("only the depth file") << false << true << "mp4文件不存在!";
        QTest::newRow("neither") << false << false << "mp4文件不存在!";
    }

    void findsTheRecording()
    {
        QFETCH(bool, mp4);
        QFETCH(bool, qsv);
        QFETCH(QString, log);
        const QString data = recording(range(0, 100, 10), 250, 100000);
        const QString folder = QFileInfo(data).absolutePath();
        if (!mp4)
            QFile::remove(folder + "/hole-1.mp4");
        if (!qsv)
            QFile::remove(folder + "/hole-1.qsv");
        VideoClipIndex index;
        QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
        QCOMPARE(index.load(data), mp4 && qsv);
        QCOMPARE(index.dataFilePath(), data);
        QCOMPARE(index.videoFilePath(), folder + "/hole-1.mp4");
        QCOMPARE(index.count(), mp4 && qsv ? 11 : 0);
        if (mp4 && qsv) {
            // The depth file's header now describes the recording.
            QCOMPARE(MiscUtils::getQsiFileBeginDepth(index.record().data()), 250);
            QCOMPARE(index.depthFilePath(), folder + "/hole-1.qsv");
            QCOMPARE(index.records().at(7)->nEncoder, 70);
        }
    }

    // The previous index stays, unoffered, when the next data file has no recording.
    void missingRecordingKeepsThePreviousIndex()
    {
        VideoClipIndex index;
        QVERIFY(index.load(recording(range(0, 100, 10), 0, 100000)));
        QVERIFY(index.isAvailable());
        QVERIFY(!index.load(m_dir.filePath("elsewhere/none.qsi")));
        QVERIFY(!index.isAvailable());
        QCOMPARE(index.count(), 11);
    }

    void recordDepths_data()
    {
        QTest::addColumn<int>("startCm");
        QTest::addColumn<int>("pulseUnits");
        QTest::addColumn<QVector<qint32>>("encoders");
        QTest::addColumn<QVector<int>>("depths");
        // 1 mm per count: 10 counts a centimetre.
        QTest::newRow("1 mm") << 0 << 100000 << QVector<qint32>{0, 10, 20, 35} << QVector<int>{0, 1, 2, 4};
        // 0.5 mm per count: 15 counts = 0.75 cm -> 1, 30 -> 1.5 -> 2, 50 -> 2.5 -> 3 (halves up).
        QTest::newRow("halves round up") << 100 << 50000 << QVector<qint32>{0, 15, 30, 50, 9}
                                         << QVector<int>{100, 101, 102, 103, 100};
        QTest::newRow("start beyond 16 bits")
            << 40000 << 100000 << QVector<qint32>{0, 1000} << QVector<int>{40000, 40100};
    }

    void recordDepths()
    {
        QFETCH(int, startCm);
        QFETCH(int, pulseUnits);
        QFETCH(QVector<qint32>, encoders);
        QFETCH(QVector<int>, depths);
        VideoClipIndex index;
        QVERIFY(index.load(recording(encoders, startCm, pulseUnits)));
        QCOMPARE(index.count(), depths.size());
        for (int i = 0; i < depths.size(); ++i)
            QCOMPARE(index.depthAt(i), depths[i]);
    }

    void clipByDepth_data()
    {
        QTest::addColumn<int>("startCm");
        QTest::addColumn<int>("pulseUnits");
        QTest::addColumn<QVector<qint32>>("encoders");
        QTest::addColumn<bool>("saveMode");
        QTest::addColumn<double>("depth");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");

        // Records 1 cm apart from 0 to 3 m (1 mm per count, 10 counts a record).
        const QVector<qint32> even = range(0, 3000, 10);
        // Window 90..110 cm: records 90 and 110, at 25 frames a second.
        QTest::newRow("1 cm apart, click at 1 m") << 0 << 100000 << even << false << 1.0 << 3.6 << 4.4;
        QTest::newRow("save-mode depth file") << 0 << 100000 << even << true << 1.0 << 3.6 << 4.4;
        // Window 295..300 cm: the upper end is the last depth.
        QTest::newRow("near the bottom") << 0 << 100000 << even << false << 3.05 << 295 / 25.0 << 300 / 25.0;
        // Start at 1 m; a click at 0.95 m gives the window 100..105 cm, from time 0.
        QTest::newRow("5 cm above the first depth") << 100 << 100000 << even << false << 0.95 << 0.0 << 0.2;
        QTest::newRow("more than 10 cm beyond the last") << 0 << 100000 << even << false << 3.11 << -100.0 << -100.0;
        QTest::newRow("exactly 10 cm beyond the last") << 0 << 100000 << even << false << 3.10 << -100.0 << -100.0;
        QTest::newRow("far above the first") << 100 << 100000 << even << false << 0.5 << -100.0 << -100.0;

        // 1 cm per count (10 mm): depth = count. Dense then sparse: 0..10 cm, then 30, 50, 70, 90, 110.
        // Window 50..70: the first guess (record 7, 7 cm) lies above, the walk goes down the list to
        // record 12 (50 cm); 70 cm is record 13.
        QVector<qint32> denseThenSparse = range(0, 10);
        denseThenSparse << 30 << 50 << 70 << 90 << 110;
        QTest::newRow("guess too shallow")
            << 0 << 1000000 << denseThenSparse << false << 0.60 << 12 / 25.0 << 13 / 25.0;
        // 0, then 50..100 cm a centimetre apart. Window 60..80: the guess (record 31, 80 cm) lies below,
        // the walk goes back up to record 11 (60 cm); 80 cm is record 31.
        QVector<qint32> sparseThenDense{0};
        sparseThenDense << range(50, 100);
        QTest::newRow("guess too deep") << 0 << 1000000 << sparseThenDense << false << 0.70 << 11 / 25.0 << 31 / 25.0;
        // A stretch where the probe stood still, then jumped: window 5..25 cm, the clip ends at 30 cm.
        QTest::newRow("probe stood still")
            << 0 << 1000000 << QVector<qint32>{0, 5, 5, 5, 5, 20, 30} << false << 0.15 << 1 / 25.0 << 6 / 25.0;

        QTest::newRow("one record") << 0 << 100000 << QVector<qint32>{0} << false << 0.0 << -100.0 << -100.0;
        QTest::newRow("empty depth file") << 0 << 100000 << QVector<qint32>{} << false << 0.0 << -100.0 << -100.0;
    }

    void clipByDepth()
    {
        QFETCH(int, startCm);
        QFETCH(int, pulseUnits);
        QFETCH(QVector<qint32>, encoders);
        QFETCH(bool, saveMode);
        QFETCH(double, depth);
        QFETCH(double, start);
        QFETCH(double, stop);
        VideoClipIndex index;
        QVERIFY(index.load(recording(encoders, startCm, pulseUnits, saveMode)));
        double startTime = 0.0, stopTime = 0.0;
        // A depth from the page arrives as a float.
        const bool found = index.findVideoTimeByDepth(double(float(depth)), &startTime, &stopTime);
        QCOMPARE(found, start != -100.0);
        NEAR(startTime, start, 1e-12);
        NEAR(stopTime, stop, 1e-12);
    }

    void unreadableDepthFileFindsNothing()
    {
        const QString data = recording(range(0, 100, 10), 0, 100000);
        ProbeFileWriter::writeBytes(VideoClipIndex::depthPathFor(data), QByteArray(100, '\0'));
        VideoClipIndex index;
        QVERIFY(index.load(data)); // both files exist, so the menu is offered
        QCOMPARE(index.count(), 0);
        QTest::ignoreMessage(QtDebugMsg, "qsv 数据为空，时间区间无效!");
        double startTime = 0.0, stopTime = 0.0;
        QVERIFY(!index.findVideoTimeByDepth(0.05, &startTime, &stopTime));
        QCOMPARE(startTime, -100.0);
        QCOMPARE(stopTime, -100.0);
        QVERIFY(!index.findVideoTimeByDepth(0.05, nullptr, nullptr));
    }
};

QTEST_GUILESS_MAIN(TestVideoClipIndex)
#include "tst_videoclipindex.moc"
