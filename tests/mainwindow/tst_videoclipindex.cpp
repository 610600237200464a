#include <QDir>
#include <QHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#include <sys/stat.h>

#include "datafiles/miscutils.h"
#include "mainwindow/videoclipindex.h"
#include "support/depthrecordingshapes.h"
#include "support/otheruser.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"
#include "support/videofixture.h"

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
    QHash<QString, QString> m_videos; // recordings made so far, by shape and picture count

    // The shapes recorders write, and one whose stamps are rounded: 30 pictures a second in a 1 ms track.
    static QVector<RecordingShape> shapes()
    {
        return VideoFixture::shapes() << RecordingShape{QStringLiteral("30 fps B-frames 1 ms"), 30, true, 1000};
    }
    static RecordingShape shapeNamed(const QString &name)
    {
        for (const RecordingShape &shape : shapes())
            if (shape.name == name)
                return shape;
        return VideoFixture::shape(name);
    }

    // A recording of that many pictures in the shape, made once and copied.
    bool copyVideo(const QString &path, const QString &shape, int pictures)
    {
        const QString key = QStringLiteral("%1 %2").arg(shape).arg(pictures);
        if (!m_videos.contains(key)) {
            const QString made = m_dir.filePath(QStringLiteral("video%1.mp4").arg(m_videos.size()));
            if (!VideoFixture::numbered(made, shapeNamed(shape), pictures, 48, 16))
                return false;
            m_videos.insert(key, made);
        }
        return QFile::copy(m_videos.value(key), path);
    }

    // A fresh folder holding hole.qsi (never read here), hole-1.mp4 and hole-1.qsv with the given
    // encoder counts, start depth (cm) and pulse step (1/100000 mm). The recording has one picture a
    // record (at least one) unless told, in the shape named.
    QString recording(const QVector<qint32> &encoders, int startCm, int pulseUnits, bool saveMode = false,
                      const QString &shape = QStringLiteral("25 fps 1/12800"), int pictures = -1)
    {
        const QString folder = m_dir.filePath(QString::number(++m_serial));
        QDir().mkpath(folder);
        ProbeFileWriter::writeBytes(folder + "/hole.qsi", QByteArray(600, '\0'));
        if (!copyVideo(folder + "/hole-1.mp4", shape, pictures < 0 ? qMax(1, int(encoders.size())) : pictures))
            return QString();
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

    // A recording named on Windows: the survey, its recording and the recording's depth file each in the case the
    // field software or the user gave them, found as Windows finds them.
    void findsTheRecordingInAnyCase_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("depth");
        const QString zk = QStringLiteral("ZK-07（复测） 第2次");
        QTest::newRow("field software: all in capitals") << zk + ".QSI" << zk + "-1.MP4" << zk + "-1.QSV";
        QTest::newRow("mixed case") << "hole.Qsi"
                                    << "hole-1.Mp4"
                                    << "hole-1.qSv";
        QTest::newRow("upper-case survey, lower-case recording") << zk + ".QSI" << zk + "-1.mp4" << zk + "-1.qsv";
        QTest::newRow("lower case") << "hole.qsi"
                                    << "hole-1.mp4"
                                    << "hole-1.qsv";
    }
    void findsTheRecordingInAnyCase()
    {
        QFETCH(QString, survey);
        QFETCH(QString, video);
        QFETCH(QString, depth);
        const QString made = recording(range(0, 100, 10), 250, 100000);
        const QString folder = QFileInfo(made).absolutePath();
        const auto rename = [&folder](const QString &from, const QString &to) {
            return from == to || QFile::rename(folder + '/' + from, folder + '/' + to);
        };
        QVERIFY(rename("hole.qsi", survey));
        QVERIFY(rename("hole-1.mp4", video));
        QVERIFY(rename("hole-1.qsv", depth));
        const QString data = folder + '/' + survey;
        QCOMPARE(VideoClipIndex::videoPathFor(data), folder + '/' + video);
        QCOMPARE(VideoClipIndex::depthPathFor(data), folder + '/' + depth);
        VideoClipIndex index;
        QVERIFY(index.load(data));
        QCOMPARE(index.videoFilePath(), folder + '/' + video);
        QCOMPARE(index.depthFilePath(), folder + '/' + depth);
        QCOMPARE(index.count(), 11);
        QCOMPARE(MiscUtils::getQsiFileBeginDepth(index.record().data()), 250);
    }

    // A depth file of the survey's name that is no file to read (a named pipe, a folder): the clip is offered, as the
    // recording is there, and a pick says what lies in the depth file's place; a pipe is never waited on (the open of
    // the survey would hang). A link to nothing is no depth file: no clip is offered.
    void depthFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("said"); // "%1" the depth file's path; empty: no clip offered
        QTest::newRow("a named pipe") << "hole-1.qsv"
                                      << "pipe"
                                      << "深度文件 %1 不是普通文件（是命名管道），无法按深度找到视频片段";
        QTest::newRow("a folder") << "hole-1.qsv"
                                  << "folder"
                                  << "深度文件 %1 不是普通文件（是文件夹），无法按深度找到视频片段";
        QTest::newRow("a link to nothing") << "hole-1.qsv"
                                           << "link to nothing"
                                           << "";
    }
    void depthFileThatIsNoFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, shape);
        QFETCH(QString, said);
        const QString data = recording(range(0, 100, 10), 250, 100000);
        QVERIFY(!data.isEmpty());
        const QString folder = QFileInfo(data).absolutePath();
        const QString path = folder + '/' + name;
        QVERIFY(QFile::remove(folder + "/hole-1.qsv"));
        std::unique_ptr<PipeInPlace> pipe;
        if (shape == "pipe") {
            pipe = std::make_unique<PipeInPlace>(path);
            QVERIFY(pipe->isMade());
            pipe->watch();
        } else if (shape == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QCOMPARE(::symlink("/media/usb0/hole-1.qsv", QFile::encodeName(path).constData()), 0);
        }
        VideoClipIndex index;
        QCOMPARE(index.load(data), !said.isEmpty());
        if (pipe) {
            pipe->stop();
            QVERIFY2(!pipe->letAReaderGo(), "the index waited at the named pipe");
        }
        if (said.isEmpty())
            return;
        QCOMPARE(index.count(), 0);
        double startTime = 0.0, stopTime = 0.0;
        QString refusal;
        QVERIFY(!index.findVideoTimeByDepth(0.5, &startTime, &stopTime, &refusal));
        QCOMPARE(refusal, said.arg(QDir::toNativeSeparators(path)));
    }

    // In a folder that may be entered but not listed, the recording and its depth file as the field software names
    // them beside the survey are found all the same.
    void recordingInAFolderNotListed_data()
    {
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("depth");
        QTest::newRow("field names beside a small-letter survey") << "ZK.qsi"
                                                                  << "ZK-1.MP4"
                                                                  << "ZK-1.QSV";
        QTest::newRow("all in capitals") << "ZK.QSI"
                                         << "ZK-1.MP4"
                                         << "ZK-1.QSV";
        QTest::newRow("as written") << "ZK.QSI"
                                    << "ZK-1.mp4"
                                    << "ZK-1.qsv";
    }
    void recordingInAFolderNotListed()
    {
        QFETCH(QString, survey);
        QFETCH(QString, video);
        QFETCH(QString, depth);
        const QString made = recording(range(0, 100, 10), 250, 100000);
        QVERIFY(!made.isEmpty());
        const QString folder = QFileInfo(made).absolutePath();
        QVERIFY(QFile::rename(made, folder + '/' + survey));
        QVERIFY(QFile::rename(folder + "/hole-1.mp4", folder + '/' + video));
        QVERIFY(QFile::rename(folder + "/hole-1.qsv", folder + '/' + depth));
        const QString data = folder + '/' + survey;
        QVERIFY(OtherUser::giveToUser(m_dir.path()));
        const OtherUser::Restricted shared(folder, 0711);
        QVERIFY(shared.isDone());
        QString videoPath, depthPath;
        bool loaded = false;
        int count = 0;
        {
            const OtherUser::Acting user;
            QVERIFY(user.isActive());
            QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
            videoPath = VideoClipIndex::videoPathFor(data);
            depthPath = VideoClipIndex::depthPathFor(data);
            VideoClipIndex index;
            loaded = index.load(data);
            count = index.count();
        }
        QCOMPARE(videoPath, folder + '/' + video);
        QCOMPARE(depthPath, folder + '/' + depth);
        QVERIFY(loaded);
        QCOMPARE(count, 11);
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
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("pictures"); // -1: one a record

        // Records 1 cm apart from 0 to 3 m (1 mm per count, 10 counts a record).
        const QVector<qint32> even = range(0, 3000, 10);
        const QString probe = QStringLiteral("25 fps 1/12800"); // the probe's own recordings
        // Window 90..110 cm: records 90 and 110. Record i is picture i, shown i / rate seconds in, whatever
        // the rate and the time stamps.
        for (const RecordingShape &shape : shapes())
            QTest::newRow(qPrintable("click at 1 m, " + shape.name))
                << 0 << 100000 << even << false << 1.0 << 90.0 / shape.fps << 110.0 / shape.fps << shape.name << -1;
        // Late in a 30 fps recording: picture 294 is 9.8 s in (at 25 a second it would be 11.76 s, past
        // the end at 10.03 s).
        QTest::newRow("30 fps near the bottom") << 0 << 100000 << even << false << 3.05 << 295 / 30.0 << 300 / 30.0
                                                << QStringLiteral("30 fps 1/15360") << -1;
        // A repaired recording kept 150 pictures of 301 records: the clip ends at its last picture (149 cm).
        QTest::newRow("window reaching past the last picture")
            << 0 << 100000 << even << false << 1.45 << 135 / 25.0 << 149 / 25.0 << probe << 150;
        QTest::newRow("window within the pictures")
            << 0 << 100000 << even << false << 1.30 << 120 / 25.0 << 140 / 25.0 << probe << 150;
        QTest::newRow("save-mode depth file") << 0 << 100000 << even << true << 1.0 << 3.6 << 4.4 << probe << -1;
        // Window 295..300 cm: the upper end is the last depth.
        QTest::newRow("near the bottom") << 0 << 100000 << even << false << 3.05 << 295 / 25.0 << 300 / 25.0 << probe
                                         << -1;
        // Start at 1 m; a click at 0.95 m gives the window 100..105 cm, from time 0.
        QTest::newRow("5 cm above the first depth")
            << 100 << 100000 << even << false << 0.95 << 0.0 << 0.2 << probe << -1;
        QTest::newRow("more than 10 cm beyond the last")
            << 0 << 100000 << even << false << 3.11 << -100.0 << -100.0 << probe << -1;
        QTest::newRow("exactly 10 cm beyond the last")
            << 0 << 100000 << even << false << 3.10 << -100.0 << -100.0 << probe << -1;
        QTest::newRow("far above the first")
            << 100 << 100000 << even << false << 0.5 << -100.0 << -100.0 << probe << -1;

        // 1 cm per count (10 mm): depth = count. Dense then sparse: 0..10 cm, then 30, 50, 70, 90, 110.
        // Window 50..70: the first guess (record 7, 7 cm) lies above, the walk goes down the list to
        // record 12 (50 cm); 70 cm is record 13.
        QVector<qint32> denseThenSparse = range(0, 10);
        denseThenSparse << 30 << 50 << 70 << 90 << 110;
        QTest::newRow("guess too shallow")
            << 0 << 1000000 << denseThenSparse << false << 0.60 << 12 / 25.0 << 13 / 25.0 << probe << -1;
        // 0, then 50..100 cm a centimetre apart. Window 60..80: the guess (record 31, 80 cm) lies below,
        // the walk goes back up to record 11 (60 cm); 80 cm is record 31.
        QVector<qint32> sparseThenDense{0};
        sparseThenDense << range(50, 100);
        QTest::newRow("guess too deep") << 0 << 1000000 << sparseThenDense << false << 0.70 << 11 / 25.0 << 31 / 25.0
                                        << probe << -1;
        // A stretch where the probe stood still, then jumped: window 5..25 cm, the clip ends at 30 cm.
        QTest::newRow("probe stood still") << 0 << 1000000 << QVector<qint32>{0, 5, 5, 5, 5, 20, 30} << false << 0.15
                                           << 1 / 25.0 << 6 / 25.0 << probe << -1;

        QTest::newRow("one record") << 0 << 100000 << QVector<qint32>{0} << false << 0.0 << -100.0 << -100.0 << probe
                                    << -1;
        QTest::newRow("empty depth file")
            << 0 << 100000 << QVector<qint32>{} << false << 0.0 << -100.0 << -100.0 << probe << -1;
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
        QFETCH(QString, shape);
        QFETCH(int, pictures);
        VideoClipIndex index;
        QVERIFY(index.load(recording(encoders, startCm, pulseUnits, saveMode, shape, pictures)));
        double startTime = 0.0, stopTime = 0.0;
        // A depth from the page arrives as a float.
        const bool found = index.findVideoTimeByDepth(double(float(depth)), &startTime, &stopTime);
        QCOMPARE(found, start != -100.0);
        NEAR(startTime, start, 1e-12);
        NEAR(stopTime, stop, 1e-12);
    }

    // A clip refused for a reason of the recording says why; a depth outside the recorded range is met
    // without a word.
    void refusedWithAWord_data()
    {
        QTest::addColumn<QString>("video"); // "numbered": 150 pictures at 25 a second
        QTest::addColumn<double>("depth");
        QTest::addColumn<QString>("said"); // %1: the recording's path
        QTest::newRow("pick past the last picture") << "numbered" << 1.60
                                                    << "视频只有 150 帧（最后一帧的帧序号为 149），只录到 1.49 "
                                                       "m；深度文件的记录到帧序号 300，1.60 m 处没有视频";
        QTest::newRow("pick just past the last picture") << "numbered" << 1.50
                                                         << "视频只有 150 帧（最后一帧的帧序号为 149），只录到 1.49 "
                                                            "m；深度文件的记录到帧序号 300，1.50 m 处没有视频";
        QTest::newRow("pick past the depth file's end") << "numbered" << 3.20
                                                        << "视频只有 150 帧（最后一帧的帧序号为 149），只录到 1.49 "
                                                           "m；深度文件的记录到帧序号 300，3.20 m 处没有视频";
        QTest::newRow("pick above the recording")
            << "numbered" << -0.5 << "视频只录到 0.00 m 至 1.49 m，-0.50 m 处没有视频";
        QTest::newRow("not a recording") << "text" << 1.0 << "无法读取视频文件 %1";
        // Opening a named pipe would wait for a writer for good.
        QTest::newRow("a named pipe in its place") << "pipe" << 1.0 << "无法读取视频文件 %1";
        // Pictures 0..49 at 25 a second, then one every 1.5/25 s (in a track of 1/12800 s): no rate has them
        // all on its grid with two of them one place apart.
        QTest::newRow("frame rate not fixed")
            << "variable" << 1.0 << "视频文件 %1 的帧率不固定，无法按深度找到视频片段";
    }

    void refusedWithAWord()
    {
        QFETCH(QString, video);
        QFETCH(double, depth);
        QFETCH(QString, said);
        const QString data = recording(range(0, 3000, 10), 0, 100000, false, QStringLiteral("25 fps 1/12800"), 150);
        QVERIFY(!data.isEmpty());
        const QString mp4 = VideoClipIndex::videoPathFor(data);
        if (video == "text") {
            ProbeFileWriter::writeBytes(mp4, QByteArray("not a recording"));
        } else if (video == "pipe") {
            QVERIFY(QFile::remove(mp4));
            QCOMPARE(mkfifo(QFile::encodeName(mp4).constData(), 0600), 0);
        } else if (video == "variable") {
            QVERIFY(QFile::remove(mp4));
            QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", "testsrc=size=48x16:rate=25:duration=6", "-vf",
                                       "settb=1/12800,setpts='if(lt(N,50),N,50+1.5*(N-50))/(25*TB)'", "-fps_mode",
                                       "passthrough", "-enc_time_base", "1/12800", "-c:v", "libx264", "-pix_fmt",
                                       "yuv420p", "-preset", "ultrafast", mp4}));
        }
        VideoClipIndex index;
        QVERIFY(index.load(data));
        double startTime = 0.0, stopTime = 0.0;
        QString refusal = QStringLiteral("left over");
        QVERIFY(!index.findVideoTimeByDepth(depth, &startTime, &stopTime, &refusal));
        QCOMPARE(startTime, -100.0);
        QCOMPARE(stopTime, -100.0);
        QCOMPARE(refusal, said.contains("%1") ? said.arg(QDir::toNativeSeparators(mp4)) : said);
    }

    // A pick whose 20 cm window holds no second depth of the records, above or below them, or a depth file of one
    // depth: nothing to play, and said. Just inside the reach of the records' ends a clip is found. Records from
    // 2.00 m, 1 cm apart (%1: the depth file).
    void outsideTheRecordsWithAWord_data()
    {
        QTest::addColumn<QVector<qint32>>("encoders");
        QTest::addColumn<double>("depth");
        QTest::addColumn<QString>("said"); // empty: a clip
        const QString outside = QStringLiteral("视频只录到 2.00 m 至 2.30 m，%1 m 处没有视频");
        const QVector<qint32> thirtyOne = range(0, 300, 10);
        QTest::newRow("below the reach") << thirtyOne << 2.40 << outside.arg("2.40");
        QTest::newRow("just inside the reach below") << thirtyOne << 2.39 << "";
        QTest::newRow("far below") << thirtyOne << 9.00 << outside.arg("9.00");
        QTest::newRow("above the reach") << thirtyOne << 1.90 << outside.arg("1.90");
        QTest::newRow("just inside the reach above") << thirtyOne << 1.91 << "";
        QTest::newRow("one record") << QVector<qint32>{0} << 2.00
                                    << "深度文件 %1 只有一条深度记录（2.00 m），无法按深度找到视频片段";
        QTest::newRow("records of one depth")
            << QVector<qint32>{0, 0, 0} << 2.00 << "深度文件 %1 的 3 条深度记录都在 2.00 m，无法按深度找到视频片段";
    }

    void outsideTheRecordsWithAWord()
    {
        QFETCH(QVector<qint32>, encoders);
        QFETCH(double, depth);
        QFETCH(QString, said);
        const QString data = recording(encoders, 200, 100000);
        QVERIFY(!data.isEmpty());
        VideoClipIndex index;
        QVERIFY(index.load(data));
        double startTime = 0.0, stopTime = 0.0;
        QString refusal = QStringLiteral("left over");
        const bool found = index.findVideoTimeByDepth(depth, &startTime, &stopTime, &refusal);
        QCOMPARE(found, said.isEmpty());
        QCOMPARE(refusal,
                 said.contains("%1") ? said.arg(QDir::toNativeSeparators(VideoClipIndex::depthPathFor(data))) : said);
        if (!found) {
            QCOMPARE(startTime, -100.0);
            QCOMPARE(stopTime, -100.0);
        }
    }

    // A recorder that paused left places of its recording without a picture, the others on its grid: record i
    // is still place i, at i / rate seconds. A pick whose stretch lies wholly in the pause is refused, saying so.
    void pausedRecording_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<double>("depth");
        QTest::addColumn<int>("first"); // records of the clip; -1: refused
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("said");
        // 301 places 1 cm apart from 0 m; no pictures at places 100 to 149.
        for (const RecordingShape &shape : shapes()) {
            QTest::newRow(qPrintable("before the pause, " + shape.name)) << shape.name << 0.95 << 85 << 105 << "";
            QTest::newRow(qPrintable("after the pause, " + shape.name)) << shape.name << 1.55 << 145 << 165 << "";
            QTest::newRow(qPrintable("at the last picture, " + shape.name)) << shape.name << 2.95 << 285 << 300 << "";
            QTest::newRow(qPrintable("within the pause, " + shape.name))
                << shape.name << 1.25 << -1 << -1 << "视频在 1.15 m 至 1.35 m 之间暂停录制，1.25 m 处没有视频画面";
        }
    }

    void pausedRecording()
    {
        QFETCH(QString, shape);
        QFETCH(double, depth);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, said);
        const QString key = QStringLiteral("paused %1").arg(shape);
        if (!m_videos.contains(key)) {
            const QString made = m_dir.filePath(QStringLiteral("paused%1.mp4").arg(m_videos.size()));
            QVERIFY(VideoFixture::numberedWithPause(made, shapeNamed(shape), 301, 100, 149, 48, 16));
            m_videos.insert(key, made);
        }
        const QString data = recording(range(0, 3000, 10), 0, 100000);
        QVERIFY(!data.isEmpty());
        const QString mp4 = VideoClipIndex::videoPathFor(data);
        QVERIFY(QFile::remove(mp4) && QFile::copy(m_videos.value(key), mp4));
        VideoClipIndex index;
        QVERIFY(index.load(data));
        double startTime = 0.0, stopTime = 0.0;
        QString refusal = QStringLiteral("left over");
        const bool found = index.findVideoTimeByDepth(depth, &startTime, &stopTime, &refusal);
        QCOMPARE(refusal, said);
        QCOMPARE(found, first >= 0);
        const int fps = shapeNamed(shape).fps;
        NEAR(startTime, first >= 0 ? double(first) / fps : -100.0, 1e-12);
        NEAR(stopTime, last >= 0 ? double(last) / fps : -100.0, 1e-12);
    }

    // The physical ring camera's recording of a probe lowered 2 mm a picture, with each depth file a recorder
    // leaves (begun late or early, numbered below 0, a record written twice or a picture and its record dropped
    // every 50, 25 records a second of 30 pictures, the first picture stamped 2 s in), in recordings with and
    // without B-frames at 1/12800 and 90 kHz. A pick's clip begins on the picture that films the wall at the
    // window's top and ends on the one at its bottom, by the depth the probe truly had there; pictures no record
    // holds are said where a pick meets them.
    void clipOfEachDepthFileShape_data()
    {
        QTest::addColumn<QString>("depthShape");
        QTest::addColumn<QString>("shape");
        for (const QString &depth : DepthRecordingShapes::names())
            for (const QString &shape : DepthRecordingShapes::recordingShapes(depth))
                QTest::newRow(qPrintable(depth + ", " + shape)) << depth << shape;
    }

    void clipOfEachDepthFileShape()
    {
        QFETCH(QString, depthShape);
        QFETCH(QString, shape);
        const DepthRecording rec = DepthRecordingShapes::make(depthShape);
        const QString folder = m_dir.filePath(QString::number(++m_serial));
        QVERIFY(QDir().mkpath(folder));
        const QString data = folder + "/hole.qsi";
        ProbeFileWriter::writeBytes(data, QByteArray(600, '\0'));
        const QString key = QStringLiteral("pinhole %1 %2").arg(rec.videoKind, shape);
        if (!m_videos.contains(key)) {
            const QString made = m_dir.filePath(QStringLiteral("pinhole%1.mp4").arg(m_videos.size()));
            QVERIFY(rec.encode(made, shapeNamed(shape)));
            m_videos.insert(key, made);
        }
        QVERIFY(QFile::copy(m_videos.value(key), folder + "/hole-1.mp4"));
        QVERIFY(rec.writeDepthFile(folder + "/hole-1.qsv"));
        VideoClipIndex index;
        QVERIFY(index.load(data));
        const int fps = shapeNamed(shape).fps;
        // Picks every 3 cm over the wall the records give a depth to, the window 10 cm either side within it.
        const double top = rec.firstRecordedMm() / 10.0 + 10.0, bottom = rec.lastRecordedMm() / 10.0 - 10.0;
        QVERIFY2(bottom - top > 10.0, qPrintable(QStringLiteral("%1 .. %2 cm").arg(top).arg(bottom)));
        double worstStart = 0, worstStop = 0;
        int picks = 0;
        for (double cm = std::ceil(top); cm <= bottom; cm += 3.0, ++picks) {
            double start = 0, stop = 0;
            QString refusal;
            QVERIFY2(index.findVideoTimeByDepth(cm / 100.0, &start, &stop, &refusal),
                     qPrintable(QStringLiteral("%1 m: %2").arg(cm / 100.0).arg(refusal)));
            // The pictures at those times, and the wall they film.
            const int first = qRound(start * fps), last = qRound(stop * fps);
            QVERIFY2(rec.hasPicture(first) && rec.hasPicture(last),
                     qPrintable(
                         QStringLiteral("%1 m: places %2 .. %3 hold no picture").arg(cm / 100.0).arg(first).arg(last)));
            const double startOff = rec.trueMmOfPlace(first) - (cm - 10.0) * 10.0;
            const double stopOff = rec.trueMmOfPlace(last) - (cm + 10.0) * 10.0;
            if (std::fabs(startOff) > std::fabs(worstStart))
                worstStart = startOff;
            if (std::fabs(stopOff) > std::fabs(worstStop))
                worstStop = stopOff;
        }
        qInfo("%d picks: the clip's first picture off its depth by up to %.1f mm, its last by up to %.1f mm", picks,
              worstStart, worstStop);
        // Records are whole centimetres: half of one, and the probe's travel from one picture to the next.
        QVERIFY2(std::fabs(worstStart) <= DepthRecording::kClipSlackMm, qPrintable(QString::number(worstStart)));
        QVERIFY2(std::fabs(worstStop) <= DepthRecording::kClipSlackMm, qPrintable(QString::number(worstStop)));

        // Above the wall the records give a depth to: pictures no record holds are named.
        double start = 0, stop = 0;
        QString refusal;
        const double above = std::floor(rec.firstRecordedMm() / 10.0) - 15.0;
        QVERIFY(!index.findVideoTimeByDepth(above / 100.0, &start, &stop, &refusal));
        QCOMPARE(refusal, rec.aboveTheRecordsSaid(above));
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
        // The pick is told why nothing plays.
        QString refusal;
        QTest::ignoreMessage(QtDebugMsg, "qsv 数据为空，时间区间无效!");
        QVERIFY(!index.findVideoTimeByDepth(0.05, nullptr, nullptr, &refusal));
        QCOMPARE(refusal, QStringLiteral("深度文件 %1 中没有可读的深度记录，无法按深度找到视频片段")
                              .arg(QDir::toNativeSeparators(VideoClipIndex::depthPathFor(data))));
    }
};

QTEST_GUILESS_MAIN(TestVideoClipIndex)
#include "tst_videoclipindex.moc"
