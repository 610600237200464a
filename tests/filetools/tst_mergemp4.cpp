// The MP4 copy of the merge tool on real H.264 recordings made by the ffmpeg command: every picture
// comes out bit for bit as the source's, stamped 0, 1, 2 ... frames with a duration of one frame; pictures
// of the shapes recorders write (B-frames, other time bases and frame rates) are presented in their order;
// further sources are appended when they match and refused when they do not; a failure leaves no file
// behind; the end says the merged recording cannot be stitched.
#include <algorithm>
#include <atomic>
#include <numeric>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "filetools/fileprocess.h"
#include "filetools/fileprocessassistant.h"
#include "filetools/filetooljob.h"
#include "filetools/mergefiledialog.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "support/windowsysteminput.h"

namespace
{

constexpr int kFrames = 50;
constexpr int kFramesB = 30;

struct Run {
    QList<int> progress;
    QStringList info;
};

Run runMerge(const QStringList &sources, const QString &destination)
{
    FileProcessAssistant worker;
    Run run;
    QObject::connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &FileProcessAssistant::mergeInfoPrompt, [&](const QString &t) { run.info << t; });
    worker.setSourceFiles(sources);
    worker.setDestFiles({destination});
    worker.setMergeType(1);
    worker.mergeMp4FileDoWorker();
    return run;
}

QStringList baseline()
{
    return {"-profile:v", "baseline"};
}

QString checkEvenlyStamped(const QVector<QVector<qint64>> &packets, int expected)
{
    return VideoFixture::unevenStamps(packets, expected);
}

} // namespace

class TestMergeMp4 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesEveryPictureGapFree_data();
    void copiesEveryPictureGapFree();
    void otherStreamsKeepTheirOwnTimes();
    void appendsMatchingSources();
    void presentsPicturesInTheirOrder_data();
    void presentsPicturesInTheirOrder();
    void refusesWhatItCannotCopy_data();
    void refusesWhatItCannotCopy();
    void depthFileMergeSaysItMergesNothing();
    void runsOnTheWorkerThroughTheDialog();
    void stoppedByTheUser();

private:
    QTemporaryDir m_dir;
    QString m_a, m_b, m_small, m_gaps, m_audio, m_chinese, m_garbage, m_bLate;
    QStringList m_hashA, m_hashB;
};

void TestMergeMp4::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_a = m_dir.filePath("a.mp4");
    m_b = m_dir.filePath("b.mp4");
    m_small = m_dir.filePath("other-size.mp4");
    m_gaps = m_dir.filePath("gaps.mp4");
    m_audio = m_dir.filePath("audio.mp4");
    QVERIFY(VideoFixture::h264(m_a, 160, 120, kFrames / 25.0, 25, baseline()));
    QVERIFY(VideoFixture::h264(m_b, 160, 120, kFramesB / 25.0, 25, baseline()));
    QVERIFY(VideoFixture::h264(m_small, 176, 144, 1.0, 25, baseline()));
    // Every tenth picture is followed by a jump of four frame periods.
    QVERIFY(VideoFixture::h264(m_gaps, 160, 120, kFrames / 25.0, 25,
                               baseline() + QStringList{"-vf", "setpts=N+floor(N/10)*4", "-fps_mode", "passthrough"}));
    QVERIFY(VideoFixture::run({"-f",       "lavfi",   "-i",         "testsrc=size=160x120:rate=25:duration=2",
                               "-f",       "lavfi",   "-i",         "sine=frequency=440:duration=2",
                               "-c:v",     "libx264", "-profile:v", "baseline",
                               "-pix_fmt", "yuv420p", "-preset",    "ultrafast",
                               "-c:a",     "aac",     "-shortest",  m_audio}));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("钻孔录像/第一段")));
    m_chinese = m_dir.filePath(QStringLiteral("钻孔录像/第一段/录像一.mp4"));
    QVERIFY(QFile::copy(m_a, m_chinese));
    // b's pictures, each presented two frames after it is decoded, as a stream with B-frames: decoding them
    // after a's would need decode stamps a has already used.
    m_bLate = m_dir.filePath("b-late.mp4");
    QVERIFY(VideoFixture::run({"-i", m_b, "-c", "copy", "-bsf:v", "setts=pts=PTS+1024", m_bLate}));
    m_garbage = m_dir.filePath("garbage.mp4");
    QFile garbage(m_garbage);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    m_hashA = VideoFixture::frameHashes(m_a);
    m_hashB = VideoFixture::frameHashes(m_b);
    QCOMPARE(m_hashA.size(), kFrames);
    QCOMPARE(m_hashB.size(), kFramesB);
    // The gap source really has gaps, or the case below proves nothing.
    const QVector<QVector<qint64>> gaps = VideoFixture::packetTimes(m_gaps);
    QVERIFY(!checkEvenlyStamped(gaps, kFrames).isEmpty());
}

void TestMergeMp4::copiesEveryPictureGapFree_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::newRow("plain") << "a.mp4"
                           << "out-plain.mp4";
    QTest::newRow("gaps in the source's time stamps") << "gaps.mp4"
                                                      << "out-gaps.mp4";
    QTest::newRow("folders named in Chinese")
        << QStringLiteral("钻孔录像/第一段/录像一.mp4") << QStringLiteral("钻孔录像/合并结果.mp4");
}

void TestMergeMp4::copiesEveryPictureGapFree()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    const QString src = m_dir.filePath(source);
    const QString dst = m_dir.filePath(destination);
    LogCapture log;
    const Run run = runMerge({src}, dst);
    QVERIFY2(!run.progress.contains(-1), qPrintable(run.info.join('\n')));
    QCOMPARE(run.progress.value(0), 10);
    QCOMPARE(run.progress.last(), 100);
    QVERIFY(log.contains(QStringLiteral("启动合并MP4线程!")));
    QVERIFY(log.contains(QStringLiteral("退出合并MP4线程!")));

    QCOMPARE(VideoFixture::frameHashes(dst), VideoFixture::frameHashes(src));
    const QString evenly = checkEvenlyStamped(VideoFixture::packetTimes(dst), kFrames);
    QVERIFY2(evenly.isEmpty(), qPrintable(evenly));
    QCOMPARE(VideoFixture::probe(dst, "stream=avg_frame_rate").trimmed(), QStringLiteral("avg_frame_rate=25/1"));
    // Nothing but the finished file is left beside it.
    const QStringList left = QFileInfo(dst).dir().entryList(QDir::Files);
    for (const QString &name : left)
        QVERIFY2(!name.contains(QFileInfo(dst).fileName() + QLatin1Char('.')), qPrintable(name));
}

void TestMergeMp4::otherStreamsKeepTheirOwnTimes()
{
    const QString dst = m_dir.filePath("out-audio.mp4");
    const Run run = runMerge({m_audio}, dst);
    QCOMPARE(run.progress.last(), 100);
    const QVector<QVector<qint64>> video = VideoFixture::packetTimes(dst, "v:0");
    const QString evenly = checkEvenlyStamped(video, kFrames);
    QVERIFY2(evenly.isEmpty(), qPrintable(evenly));
    QCOMPARE(VideoFixture::frameHashes(dst), VideoFixture::frameHashes(m_audio));
    // The audio packets are all there, with the source's own times (both in 1/sample-rate units).
    const QVector<QVector<qint64>> audioIn = VideoFixture::packetTimes(m_audio, "a:0");
    const QVector<QVector<qint64>> audioOut = VideoFixture::packetTimes(dst, "a:0");
    QVERIFY(audioIn.size() > 50);
    QCOMPARE(audioOut.size(), audioIn.size());
    for (int k = 0; k < audioIn.size(); ++k)
        QCOMPARE(audioOut[k][0], audioIn[k][0]);
}

void TestMergeMp4::appendsMatchingSources()
{
    const QString dst = m_dir.filePath("out-ab.mp4");
    const Run run = runMerge({m_a, m_b}, dst);
    QVERIFY2(!run.progress.contains(-1), qPrintable(run.info.join('\n')));
    QCOMPARE(run.progress.last(), 100);
    // Progress only grows, and rises with the bytes read between the opens (10) and the end (100).
    for (int k = 1; k < run.progress.size(); ++k)
        QVERIFY(run.progress[k] >= run.progress[k - 1]);
    QVERIFY2(std::any_of(run.progress.cbegin(), run.progress.cend(), [](int v) { return v > 10 && v < 100; }),
             qPrintable(QString::number(run.progress.size())));
    QCOMPARE(VideoFixture::frameHashes(dst), m_hashA + m_hashB);
    const QString evenly = checkEvenlyStamped(VideoFixture::packetTimes(dst), kFrames + kFramesB);
    QVERIFY2(evenly.isEmpty(), qPrintable(evenly));
    QVERIFY(run.info.join('\n').contains(QString::number(kFrames + kFramesB)));
    // The depth files are not merged: the end says the merged recording cannot be stitched, and the way.
    QCOMPARE(run.info.size(), 2);
    QCOMPARE(run.info.last(), QStringLiteral("合并后的录像没有深度文件，不能拼接：各段录像可以分别拼接，"
                                             "再用合并工具合并拼接得到的图像文件"));
}

void TestMergeMp4::presentsPicturesInTheirOrder_data()
{
    VideoFixture::addShapeRows();
}

void TestMergeMp4::presentsPicturesInTheirOrder()
{
    // Two recordings of one shape whose pictures carry their numbers, the second going on from the first:
    // merged, a player ordering by presentation stamps shows 0 .. 69 in turn, one frame apart.
    QFETCH(RecordingShape, shape);
    constexpr int first = 40, second = 30;
    const QString a = m_dir.filePath(QStringLiteral("numbered-a %1.mp4").arg(shape.name).replace('/', '_'));
    const QString b = m_dir.filePath(QStringLiteral("numbered-b %1.mp4").arg(shape.name).replace('/', '_'));
    QVERIFY(VideoFixture::numbered(a, shape, first));
    QVERIFY(VideoFixture::encodeYuv420(b, shape, 192, 96, second,
                                       [](int k) { return VideoFixture::numberedYuv420(192, 96, first + k); }));
    // The sources themselves present their pictures in order, or the case below proves nothing.
    QVERIFY2(VideoFixture::misplacedPictures(a, shape.fps).isEmpty(),
             qPrintable(VideoFixture::misplacedPictures(a, shape.fps)));
    QCOMPARE(VideoFixture::probe(a, "stream=time_base").trimmed(),
             QStringLiteral("time_base=1/%1").arg(shape.ticksPerSecond()));

    const QString dst = m_dir.filePath(QStringLiteral("numbered-ab %1.mp4").arg(shape.name).replace('/', '_'));
    const Run run = runMerge({a, b}, dst);
    QVERIFY2(!run.progress.contains(-1), qPrintable(run.info.join('\n')));
    QCOMPARE(run.progress.last(), 100);
    QVector<int> numbers;
    const QString misplaced = VideoFixture::misplacedPictures(dst, shape.fps, &numbers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QVector<int> all(first + second);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(numbers, all);
    QCOMPARE(VideoFixture::probe(dst, "stream=avg_frame_rate").trimmed(),
             QStringLiteral("avg_frame_rate=%1/1").arg(shape.fps));
    QCOMPARE(VideoFixture::frameHashes(dst), VideoFixture::frameHashes(a) + VideoFixture::frameHashes(b));
}

void TestMergeMp4::refusesWhatItCannotCopy_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("named");  // the info line names this
    QTest::addColumn<QString>("logged"); // and this line is in the log
    QTest::newRow("second source of another size") << QStringList{"a.mp4", "other-size.mp4"} << "refused.mp4"
                                                   << "other-size.mp4" << QString();
    QTest::newRow("second source with an audio stream") << QStringList{"a.mp4", "audio.mp4"} << "refused.mp4"
                                                        << "audio.mp4" << QString();
    QTest::newRow("first source no MP4") << QStringList{"garbage.mp4", "a.mp4"} << "refused.mp4"
                                         << "garbage.mp4" << QStringLiteral("文件打开失败 ... ");
    QTest::newRow("second source no MP4") << QStringList{"a.mp4", "garbage.mp4"} << "refused.mp4"
                                          << "garbage.mp4" << QStringLiteral("文件打开失败 ... ");
    QTest::newRow("missing source") << QStringList{"a.mp4", "missing.mp4"} << "refused.mp4"
                                    << "missing.mp4" << QStringLiteral("文件打开失败 ... ");
    QTest::newRow("second source presents its pictures later")
        << QStringList{"a.mp4", "b-late.mp4"} << "refused.mp4"
        << "b-late.mp4" << QStringLiteral("mergeMp4FileDoWorker: 源文件的帧排序与前一个文件不同 ... ");
    QTest::newRow("destination folder missing") << QStringList{"a.mp4", "b.mp4"} << "no-such-folder/out.mp4"
                                                << "out.mp4"
                                                << "Could not open output file '";
    QTest::newRow("destination is a source") << QStringList{"a.mp4", "b.mp4"} << "b.mp4" << QString() << QString();
}

void TestMergeMp4::refusesWhatItCannotCopy()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, destination);
    QFETCH(QString, named);
    QFETCH(QString, logged);
    QStringList paths;
    for (const QString &s : sources)
        paths << m_dir.filePath(s);
    const QString dst = m_dir.filePath(destination);
    // A file already standing under the destination's name stays as it was.
    const bool preexisting = QDir(m_dir.path()).exists(QFileInfo(dst).absolutePath()) && !QFile::exists(dst);
    if (preexisting) {
        QFile old(dst);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    const QByteArray before = [&] {
        QFile f(dst);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files);

    LogCapture log;
    const Run run = runMerge(paths, dst);
    QCOMPARE(run.progress.last(), -1);
    QCOMPARE(run.progress.count(-1), 1);
    QVERIFY(!run.progress.contains(100));
    QCOMPARE(run.info.size(), 1);
    QVERIFY2(run.info.first().startsWith(QStringLiteral("MP4 文件合并失败")), qPrintable(run.info.first()));
    if (!named.isEmpty())
        QVERIFY2(run.info.first().contains(named), qPrintable(run.info.first()));
    if (!logged.isEmpty()) {
        bool found = false;
        for (const QString &m : log.messages())
            found = found || m.startsWith(logged);
        QVERIFY2(found, qPrintable(logged));
    }
    QFile after(dst);
    if (after.open(QIODevice::ReadOnly))
        QCOMPARE(after.readAll(), before);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), filesBefore);
    if (preexisting)
        QFile::remove(dst);
}

void TestMergeMp4::depthFileMergeSaysItMergesNothing()
{
    FileProcessAssistant worker;
    Run run;
    connect(&worker, &FileProcessAssistant::mergeProgressPrompt, [&](int v) { run.progress << v; });
    connect(&worker, &FileProcessAssistant::mergeInfoPrompt, [&](const QString &t) { run.info << t; });
    worker.setSourceFiles({m_dir.filePath("a.qsv"), m_dir.filePath("b.qsv")});
    worker.setDestFiles({m_dir.filePath("ab.qsv")});
    worker.setMergeType(2);
    worker.mergeQsvFileDoWorker();
    QCOMPARE(run.progress, QList<int>{-1});
    QCOMPARE(run.info.size(), 1);
    QVERIFY(run.info.first().contains(QStringLiteral("深度文件")));
    QVERIFY(!QFile::exists(m_dir.filePath("ab.qsv")));
}

void TestMergeMp4::runsOnTheWorkerThroughTheDialog()
{
    FileProcess fp;
    QThread *ran = nullptr;
    fp.worker()->setJobStartHook([&](const FileToolJob &) { ran = QThread::currentThread(); });
    FileToolJob job;
    job.kind = FileToolJob::MergeMp4;
    job.mergeType = 1;
    job.sourceFiles = QStringList{m_a, m_b};
    job.destFiles = QStringList{m_dir.filePath("via-worker.mp4")};
    fp.worker()->postJob(job);
    auto *bar = fp.mergeDialog()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(bar);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 100, 60000);
    QVERIFY(ran && ran != QThread::currentThread());
    QCOMPARE(VideoFixture::frameHashes(job.destFiles.first()).size(), kFrames + kFramesB);
    // The dialog shows the end's word on the merged recording's depth file.
    auto *remind = fp.mergeDialog()->findChild<QTextEdit *>(QStringLiteral("textEditRemind"));
    QVERIFY(remind);
    QTRY_VERIFY_WITH_TIMEOUT(remind->toPlainText().contains(QStringLiteral("合并后的录像没有深度文件，不能拼接")),
                             60000);
    fp.worker()->setJobStartHook({});
}

// A merge the user stops after its tenth picture (held there until the question is answered, however fast the
// machine): Esc in the dialog asks, 是 stops it; the user's file at the destination's name stays byte for byte,
// nothing is left beside it, and the dialog says the stop, with no failure box. Keys and clicks go through the window
// system.
void TestMergeMp4::stoppedByTheUser()
{
    const QString folder = m_dir.filePath("stopped");
    QVERIFY(QDir().mkpath(folder));
    const QString dst = folder + "/ab.mp4";
    QSemaphore entered, go;
    std::atomic_int packets{0};
    FileProcess fp;
    struct Release {
        QSemaphore &go;
        ~Release() { go.release(); } // before fp ends: never leaves the worker waiting
    } release{go};
    fp.worker()->setStepHook([&](const char *step) {
        if (qstrcmp(step, "packet") != 0 || ++packets != 10)
            return;
        entered.release();
        go.tryAcquire(1, 4 * TestWait::kLimitMs);
    });
    MergeFileDialog &d = *fp.mergeDialog();
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QStringList picks{"btnSeekFile1", "btnSeekFile2", "btnSeekFileDst"};
    const QStringList paths{m_a, m_b, dst};
    for (int i = 0; i < picks.size(); ++i) {
        DialogAnswerer answerer({paths[i]});
        d.findChild<QPushButton *>(picks[i])->click();
    }
    // The user's own file at the destination's name.
    const QByteArray own("the user's own recording");
    QVERIFY(ProbeFileWriter::writeBytes(dst, own));
    QVERIFY(queueButtonClickFromWindowSystem(&d, QStringLiteral("启动合并")));
    WAIT_VERIFY(entered.available() > 0);
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expect(QStringLiteral("文件合并正在进行，是否停止？"), QStringLiteral("是"));
    queueKeyFromWindowSystem(&d, Qt::Key_Escape);
    WAIT_VERIFY2(modal.isDone(), qPrintable(modal.report()));
    go.release();
    auto *remind = d.findChild<QTextEdit *>(QStringLiteral("textEditRemind"));
    const QString end = QStringLiteral("文件合并已停止：没有生成合并文件，文件 %1 保持原样").arg(dst);
    WAIT_VERIFY2(remind->toPlainText().contains(end), qPrintable(remind->toPlainText()));
    WAIT_VERIFY(!d.isMergeRunning());
    QVERIFY(d.isVisible());
    QVERIFY2(!remind->toPlainText().contains(QStringLiteral("MP4 文件合并完成")), qPrintable(remind->toPlainText()));
    QCOMPARE(packets.load(), 10);
    QCOMPARE(ProbeFileWriter::readBytes(dst), own);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"ab.mp4"});
    QVERIFY2(modal.failures().isEmpty(), qPrintable(modal.report()));
    fp.worker()->setStepHook({});
    d.close();
}

QTEST_MAIN(TestMergeMp4)
#include "tst_mergemp4.moc"
