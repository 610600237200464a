// The repair of MP4 recordings cut by a power loss: the box rules and the unit extraction on files built
// byte by byte, the remux on real H.264 from the ffmpeg command (frame count, frame rate, every picture
// identical, pictures of every shape recorders write presented in their order), the names, and the
// dialog's two slots with the lines they leave (how many pictures the repaired recording kept).
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtEndian>
#include <QtTest>

#include "app/startfolder.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "filetools/miscutils_filetools.h"
#include "filetools/repairfiledialog.h"
#include "support/chineseframework.h"
#include "support/dialoganswerer.h"
#include "support/logcapture.h"
#include "support/filesizelimit.h"
#include "support/modalhelper.h"
#include "support/mp4boxes.h"
#include "support/probefilewriter.h"
#include "support/videofixture.h"

#include <algorithm>

using namespace Mp4Boxes;

namespace
{

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool logged(const LogCapture &log, const QString &start)
{
    for (const QString &m : log.messages())
        if (m.startsWith(start))
            return true;
    return false;
}

} // namespace

class TestMp4Repair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void extractsUnits_data();
    void extractsUnits();
    void neverWritesOverAFile();
    void remuxesRawStream_data();
    void remuxesRawStream();
    void remuxRefusesWhatHoldsNoVideo();
    void remuxOnFullDiskSaysWriteFailed();
    void dialogLeavesSoundFileAlone();
    void dialogSaysARecordingWithoutPicture_data();
    void dialogSaysARecordingWithoutPicture();
    void repairsCutRecording_data();
    void repairsCutRecording();
    void repairsEveryShape_data();
    void repairsEveryShape();
    void lostPicturesLeaveTheirPlace_data();
    void lostPicturesLeaveTheirPlace();
    void dialogSaysHowManyPicturesItKept_data();
    void dialogSaysHowManyPicturesItKept();
    void names_data();
    void names();
    void dialogChoosesSourceAndNames();
    void pickerStartsInAnExistingFolder();
    void dialogRepairs();
    void dialogPutsTheDepthFileBeside_data();
    void dialogPutsTheDepthFileBeside();
    void depthFileCopiedInTheCurrentLayout_data();
    void depthFileCopiedInTheCurrentLayout();
    void dialogSaysTheDepthFileWasUpgraded();
    void dialogSaysWhyItFailed_data();
    void dialogSaysWhyItFailed();
    void dialogLeavesForeignRawFileAlone();
    void userFilesAtTheRepairedNames_data();
    void userFilesAtTheRepairedNames();

private:
    QString text(RepairFileDialog &d) { return d.findChild<QTextEdit *>("textEditRemind")->toPlainText(); }
    int bar(RepairFileDialog &d) { return d.findChild<QProgressBar *>("progressBar")->value(); }
    QString cutRecording(const QString &name, const QString &raw, bool filler);
    // A numbered recording of the shape as the camera's power cut leaves it, holding only the first units
    // of its stream when units is not negative.
    QString cutNumbered(const QString &name, const RecordingShape &shape, int pictures, int units = -1);
    // The units of a numbered recording of the shape as they lie in its mdat, parameter sets included.
    QList<QByteArray> numberedUnits(const QString &name, const RecordingShape &shape, int pictures);

    QTemporaryDir m_fixtures;
    QScopedPointer<QTemporaryDir> m_dir;
    QMap<QString, QString> m_raw; // raw H.264 made by ffmpeg, by name
};

void TestMp4Repair::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_fixtures.filePath("root/")));
    struct Make {
        const char *name;
        int w, h, rate, frames;
    };
    for (const Make &m : {Make{"w320-25", 320, 240, 25, 40}, Make{"w320-30", 320, 240, 30, 36},
                          Make{"w1280-25", 1280, 720, 25, 10}, Make{"w1920-25", 1920, 1080, 25, 10}}) {
        const QString path = m_fixtures.filePath(QString::fromLatin1(m.name) + ".h264");
        const QString source = QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(m.w).arg(m.h).arg(m.rate);
        QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", source, "-frames:v", QString::number(m.frames), "-c:v",
                                   "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-g", "10", "-preset",
                                   "ultrafast", "-f", "h264", path}));
        m_raw[m.name] = path;
    }
}

void TestMp4Repair::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// A recording of the named raw stream as the camera leaves it after a power cut: "ftyp", maybe a filler
// box, an mdat of size 0 with length-prefixed units, the last unit cut in half.
QString TestMp4Repair::cutRecording(const QString &name, const QString &raw, bool filler)
{
    const QString path = m_dir->filePath(name);
    writeFile(path, Mp4Boxes::cutRecording(readFile(m_raw.value(raw)), filler));
    return path;
}

void TestMp4Repair::extractsUnits_data()
{
    const QList<QByteArray> three{QByteArray("\x65\x88\x84\x00\x21", 5), QByteArray(300, '\x41'),
                                  QByteArray("\x67\x42", 2)};
    const QByteArray units = lengthPrefixed(three);
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("raw");  // expected content when result is 0
    QTest::addColumn<QString>("message"); // a log line that must be there

    QTest::newRow("ftyp, filler, mdat of size 0, three units")
        << ftyp() + box("free", {}) + box("mdat", {}, 0) + units << 0 << annexB(three)
        << QStringLiteral("视频文件被截断，视频字节错 ... 0");
    QTest::newRow("ftyp then mdat") << ftyp() + box("mdat", {}, 0) + units << 0 << annexB(three)
                                    << QStringLiteral("视频数据字节数为 ... 0, mdat");
    QTest::newRow("mdat size reported, not used") << ftyp() + box("mdat", {}, 1234) + units << 0 << annexB(three)
                                                  << QStringLiteral("视频数据字节数为 ... 1234, mdat");
    QTest::newRow("last unit cut short") << ftyp() + box("mdat", {}, 0) + units + be32(500) + QByteArray(499, 'x') << 0
                                         << annexB(three) << QStringLiteral("对视频 mp4 文件意外断电修复完成!\r\n");
    QTest::newRow("length itself cut short")
        << ftyp() + box("mdat", {}, 0) + units + QByteArray(3, '\0') << 0 << annexB(three) << QString();
    QTest::newRow("empty unit") << ftyp() + box("mdat", {}, 0) + be32(0) << 0 << QByteArray::fromHex("00000001")
                                << QString();
    QTest::newRow("no units") << ftyp() + box("mdat", {}, 0) << 0 << QByteArray() << QString();
    QTest::newRow("ftyp found further into the first box")
        << box("xxxx", QByteArray("abcdftypefgh")) + box("mdat", {}, 0) + units << 0 << annexB(three) << QString();
    QTest::newRow("second box of 16 bytes typed free")
        << ftyp() + box("free", QByteArray(8, '\0')) + box("mdat", {}, 0) + units << int(MiscUtils::kMdatNotCutMp4)
        << QByteArray() << QStringLiteral("检查到非法的 free box，直接退出!");
    QTest::newRow("first box longer than the file")
        << be32(5000) + QByteArray("ftypisom") << int(MiscUtils::kMdatNotCutMp4) << QByteArray()
        << QStringLiteral("提取 box header size 失败!");
    QTest::newRow("first box size below its header")
        << be32(2) + QByteArray("ftypisom") + box("mdat", {}, 0) << int(MiscUtils::kMdatNotCutMp4) << QByteArray()
        << QStringLiteral("提取 box header size 失败!");
    QTest::newRow("no ftyp in the first box")
        << box("moov", QByteArray(16, 'a')) + box("mdat", {}, 0) + units << int(MiscUtils::kMdatNotCutMp4)
        << QByteArray() << QStringLiteral("检查到非法的 ftyp box，直接退出!");
    QTest::newRow("filler then no mdat") << ftyp() + box("free", {}) + box("moov", {}, 0) + units
                                         << int(MiscUtils::kMdatNotCutMp4) << QByteArray()
                                         << QStringLiteral("读取mdata box失败，直接退出!");
    QTest::newRow("nothing after the ftyp box")
        << ftyp() << int(MiscUtils::kMdatNotCutMp4) << QByteArray() << QStringLiteral("读取mdata box失败，直接退出!");
    QTest::newRow("empty file") << QByteArray() << int(MiscUtils::kMdatNotCutMp4) << QByteArray()
                                << QStringLiteral("提取 box header size 失败!");
    // The extraction reads 1 MiB blocks from the payload (at offset 32 here): a length field split by a
    // block's end, a unit longer than two blocks, and a cut unit that starts in a later block.
    const QList<QByteArray> across{QByteArray((1 << 20) - 6, 'a'), QByteArray(10, 'b'), QByteArray((5 << 19) + 3, 'c'),
                                   QByteArray(7, 'd')};
    for (int shift : {0, 1, 2, 3}) {
        QList<QByteArray> units = across;
        units[0].chop(shift);
        QTest::newRow(qPrintable(QStringLiteral("length field %1 bytes before a block's end").arg(2 + shift)))
            << ftyp() + box("mdat", {}, 0) + lengthPrefixed(units) + be32(900000) + QByteArray(5000, 'e') << 0
            << annexB(units) << QString();
    }
    QTest::newRow("unit length of 4 GB") << ftyp() + box("mdat", {}, 0) + be32(0xFFFFFFFFu) + QByteArray(64, 'z') << 0
                                         << QByteArray() << QString();
}

void TestMp4Repair::extractsUnits()
{
    QFETCH(QByteArray, source);
    QFETCH(int, result);
    QFETCH(QByteArray, raw);
    QFETCH(QString, message);
    const QString src = m_dir->filePath("clip.mp4");
    const QString out = m_dir->filePath("clip-new.h264");
    QVERIFY(writeFile(src, source));
    LogCapture log;
    QCOMPARE(MiscUtils::exportMp4FileMdat(src, out), result);
    if (!message.isEmpty())
        QVERIFY2(log.contains(message), qPrintable(log.messages().join('\n')));
    if (result == 0)
        QCOMPARE(readFile(out), raw);
    else
        QVERIFY(!QFile::exists(out));
    QCOMPARE(readFile(src), source);
}

void TestMp4Repair::neverWritesOverAFile()
{
    const QString src = m_dir->filePath("clip.mp4");
    QVERIFY(writeFile(src, ftyp() + box("mdat", {}, 0) + lengthPrefixed({"abc"})));
    const QString out = m_dir->filePath("clip-new.h264");
    QVERIFY(writeFile(out, "the user's own file"));
    QCOMPARE(MiscUtils::exportMp4FileMdat(src, out), int(MiscUtils::kMdatNoRaw));
    QCOMPARE(readFile(out), QByteArray("the user's own file"));
    // A folder that does not exist cannot take the raw file; a missing source is said to be missing.
    QCOMPARE(MiscUtils::exportMp4FileMdat(src, m_dir->filePath("missing/clip-new.h264")), int(MiscUtils::kMdatNoRaw));
    LogCapture log;
    QCOMPARE(MiscUtils::exportMp4FileMdat(m_dir->filePath("gone.mp4"), m_dir->filePath("x.h264")),
             int(MiscUtils::kMdatNoSource));
    QVERIFY(logged(log, QStringLiteral("exportMp4FileMdat: 打开文件 ")));
    QVERIFY(!QFile::exists(m_dir->filePath("x.h264")));
}

void TestMp4Repair::remuxesRawStream_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("rate");
    QTest::newRow("320 wide, 25 fps") << "w320-25" << 40 << "25/1";
    QTest::newRow("320 wide, 30 fps") << "w320-30" << 36 << "30/1";
    QTest::newRow("1280 wide keeps the rate found") << "w1280-25" << 10 << "25/1";
    QTest::newRow("1920 wide at 20 pictures per second") << "w1920-25" << 10 << "20/1";
}

void TestMp4Repair::remuxesRawStream()
{
    QFETCH(QString, raw);
    QFETCH(int, frames);
    QFETCH(QString, rate);
    // In a folder named in Chinese, whose name holds the words the names are made of.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("录像 h264.mp4")));
    const QString path = m_dir->filePath(QStringLiteral("录像 h264.mp4/片段.h264"));
    QVERIFY(QFile::copy(m_raw.value(raw), path));
    const QString out = m_dir->filePath(QStringLiteral("录像 h264.mp4/片段.mp4"));
    QVERIFY(writeFile(out, "an older file of that name"));
    LogCapture log;
    QString why;
    QCOMPARE(MiscUtils::convertH264ToMp4(path, &why), 0);
    QVERIFY(why.isEmpty());
    QVERIFY(log.contains(QStringLiteral("H264 转码 MP4文件完成!\r\n")));
    const QStringList hashes = VideoFixture::frameHashes(out);
    QCOMPARE(hashes.size(), frames);
    QCOMPARE(hashes, VideoFixture::frameHashes(path, {"-f", "h264"}));
    QCOMPARE(VideoFixture::probe(out, "stream=avg_frame_rate").trimmed(), "avg_frame_rate=" + rate);
    const QString uneven = VideoFixture::unevenStamps(VideoFixture::packetTimes(out), frames);
    QVERIFY2(uneven.isEmpty(), qPrintable(uneven));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("录像 h264.mp4"))).entryList(QDir::Files).size(), 2);
}

void TestMp4Repair::remuxRefusesWhatHoldsNoVideo()
{
    const QString raw = m_dir->filePath("noise.h264");
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise += char((i * 7919) % 251);
    QVERIFY(writeFile(raw, noise));
    QVERIFY(writeFile(m_dir->filePath("noise.mp4"), "kept"));
    QString why;
    LogCapture log;
    QCOMPARE(MiscUtils::convertH264ToMp4(raw, &why), -1);
    QVERIFY(log.contains(QStringLiteral("Error occurred.")));
    QCOMPARE(why, QStringLiteral("没有找到视频数据"));
    QCOMPARE(readFile(m_dir->filePath("noise.mp4")), QByteArray("kept"));
    QVERIFY(writeFile(m_dir->filePath("empty.h264"), {}));
    QCOMPARE(MiscUtils::convertH264ToMp4(m_dir->filePath("empty.h264"), &why), -1);
    QVERIFY(!QFile::exists(m_dir->filePath("empty.mp4")));
    QCOMPARE(MiscUtils::convertH264ToMp4(m_dir->filePath("missing.h264")), -1);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3);
}

void TestMp4Repair::remuxOnFullDiskSaysWriteFailed()
{
    // The first picture of the full-HD stream is larger than the output's buffer: its write meets the
    // full disk before any picture is counted.
    const QString raw = m_dir->filePath("clip.h264");
    QVERIFY(QFile::copy(m_raw.value("w1920-25"), raw));
    QVERIFY(writeFile(m_dir->filePath("clip.mp4"), "an older file of that name"));
    QString why;
    int result = 0;
    {
        FileSizeLimit limit(100);
        QVERIFY(limit.isActive());
        result = MiscUtils::convertH264ToMp4(raw, &why);
    }
    QCOMPARE(result, -1);
    QCOMPARE(why, QStringLiteral("无法写入 MP4 文件"));
    QCOMPARE(readFile(m_dir->filePath("clip.mp4")), QByteArray("an older file of that name"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
}

void TestMp4Repair::dialogLeavesSoundFileAlone()
{
    // A whole MP4 with its index: what the remux writes.
    const QString raw = m_dir->filePath("whole.h264");
    QVERIFY(QFile::copy(m_raw.value("w320-25"), raw));
    QCOMPARE(MiscUtils::convertH264ToMp4(raw), 0);
    QVERIFY(QFile::remove(raw));
    const QString src = m_dir->filePath("whole.mp4");
    QVERIFY(MiscUtils::hasIntactMp4Index(src));
    const QByteArray before = readFile(src);
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(text(d).contains(QStringLiteral("MP4 文件完好，索引完整，无需修复")), qPrintable(text(d)));
    QVERIFY(!text(d).contains(QStringLiteral("没有找到视频数据")));
    QCOMPARE(bar(d), 100);
    QCOMPARE(readFile(src), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"whole.mp4"});
    // A cut recording has no index: it is not taken for a whole file.
    QVERIFY(!MiscUtils::hasIntactMp4Index(cutRecording("cut.mp4", "w320-25", true)));
}

// An MP4 without picture (sound or subtitles alone) holds none to repair, which is said: not "完好" when its index
// is whole, and not parameter sets only in the lost index when a cut took the index (the whole, or its second
// half). Pictures whose parameter sets the cut took are still said as such.
void TestMp4Repair::dialogSaysARecordingWithoutPicture_data()
{
    const QString noStream = QStringLiteral("MP4 文件修复失败：%1 中没有图像（没有视频流），不是可修复的录像");
    const QString noData = QStringLiteral("MP4 文件修复失败：%1 中没有图像（没有找到视频数据），不是可修复的录像");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("index"); // "whole", "lost", or "half" kept
    QTest::addColumn<QString>("said");  // %1 the source
    QTest::newRow("sound, index whole") << "sound"
                                        << "whole" << noStream;
    QTest::newRow("subtitles, index whole") << "text"
                                            << "whole" << noStream;
    QTest::newRow("sound, index lost") << "sound"
                                       << "lost" << noData;
    QTest::newRow("sound, half the index lost") << "sound"
                                                << "half" << noData;
    QTest::newRow("subtitles, index lost") << "text"
                                           << "lost" << noData;
    QTest::newRow("pictures, index lost")
        << "pictures"
        << "lost" << QStringLiteral("MP4 文件修复失败：录像的视频流参数（SPS/PPS）只在丢失的索引中，无法修复");
}

void TestMp4Repair::dialogSaysARecordingWithoutPicture()
{
    QFETCH(QString, content);
    QFETCH(QString, index);
    QFETCH(QString, said);
    const QString src = m_dir->filePath("clip.mp4");
    if (content == "pictures")
        QVERIFY(VideoFixture::h264(src, 64, 48, 1.0));
    else
        QVERIFY(VideoFixture::withoutPicture(src, content));
    QVERIFY(MiscUtils::hasIntactMp4Index(src));
    if (index != "whole") {
        const QByteArray cut = Mp4Boxes::indexCut(readFile(src), index == "half");
        QVERIFY(!cut.isEmpty());
        QVERIFY(writeFile(src, cut));
        QVERIFY(!MiscUtils::hasIntactMp4Index(src));
    }
    const QByteArray before = readFile(src);
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(text(d).contains(said.arg(QDir::toNativeSeparators(src))), qPrintable(text(d)));
    QVERIFY2(!text(d).contains(QStringLiteral("无需修复")), qPrintable(text(d)));
    if (content != "pictures")
        QVERIFY2(!text(d).contains(QStringLiteral("SPS/PPS")), qPrintable(text(d)));
    QCOMPARE(bar(d), 0);
    QCOMPARE(readFile(src), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"clip.mp4"});
}

void TestMp4Repair::repairsCutRecording_data()
{
    QTest::addColumn<bool>("filler");
    QTest::newRow("with a filler box") << true;
    QTest::newRow("without a filler box") << false;
}

void TestMp4Repair::repairsCutRecording()
{
    QFETCH(bool, filler);
    const QString src = cutRecording("clip.mp4", "w320-25", filler);
    const QString raw = m_dir->filePath("clip-new.h264");
    QCOMPARE(MiscUtils::exportMp4FileMdat(src, raw), 0);
    // Byte for byte the camera's units behind four-byte start codes, the half unit left out.
    QList<QByteArray> units = splitAnnexB(readFile(m_raw.value("w320-25")));
    units.removeLast();
    QCOMPARE(readFile(raw), annexB(units));
    QCOMPARE(MiscUtils::convertH264ToMp4(raw), 0);
    const QString out = m_dir->filePath("clip-new.mp4");
    // Every picture but the cut one, identical to the camera's.
    const QStringList original = VideoFixture::frameHashes(m_raw.value("w320-25"), {"-f", "h264"});
    QCOMPARE(VideoFixture::frameHashes(out), original.mid(0, original.size() - 1));
    QCOMPARE(VideoFixture::probe(out, "stream=avg_frame_rate").trimmed(), QStringLiteral("avg_frame_rate=25/1"));
}

QList<QByteArray> TestMp4Repair::numberedUnits(const QString &name, const RecordingShape &shape, int pictures)
{
    // The camera's stream as it lies in the mdat, with its parameter sets: the MP4 recording's units as a
    // byte stream.
    const QString whole = m_dir->filePath(name + ".whole.mp4");
    const QString raw = m_dir->filePath(name + ".h264");
    if (!VideoFixture::numbered(whole, shape, pictures) ||
        !VideoFixture::run({"-i", whole, "-c", "copy", "-f", "h264", raw}))
        return {};
    const QList<QByteArray> stream = splitAnnexB(readFile(raw));
    QFile::remove(whole);
    QFile::remove(raw);
    return stream;
}

QString TestMp4Repair::cutNumbered(const QString &name, const RecordingShape &shape, int pictures, int units)
{
    QList<QByteArray> stream = numberedUnits(name, shape, pictures);
    if (stream.isEmpty())
        return QString();
    if (units >= 0)
        stream = stream.mid(0, units);
    const QString path = m_dir->filePath(name);
    writeFile(path, Mp4Boxes::cutRecording(annexB(stream), false));
    return path;
}

void TestMp4Repair::repairsEveryShape_data()
{
    VideoFixture::addShapeRows();
}

void TestMp4Repair::repairsEveryShape()
{
    // The cut stream has no time stamps: a player ordering by those of the repaired recording shows its
    // pictures in their order, each at the place of its number at the camera's rate, B-frames or not.
    QFETCH(RecordingShape, shape);
    const int count = 60;
    const QString src = cutNumbered("ZK8-1.mp4", shape, count);
    QVERIFY(!src.isEmpty());
    const QString raw = m_dir->filePath("ZK8-1-new.h264");
    QCOMPARE(MiscUtils::exportMp4FileMdat(src, raw), 0);
    QString why;
    qint64 pictures = -1;
    QCOMPARE(MiscUtils::convertH264ToMp4(raw, &why, &pictures), 0);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const QString out = m_dir->filePath("ZK8-1-new.mp4");
    QVector<int> numbers;
    const QString misplaced = VideoFixture::picturesOffTheirNumber(out, shape.fps, &numbers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    // Every picture but the one whose unit the cut halved.
    QCOMPARE(numbers.size(), count - 1);
    QCOMPARE(pictures, qint64(count - 1));
    QVERIFY(numbers.first() == 0 && numbers.last() <= count - 1);
    QCOMPARE(VideoFixture::probe(out, "stream=avg_frame_rate").trimmed(),
             QStringLiteral("avg_frame_rate=%1/1").arg(shape.fps));
    // Without B-frames the pictures are decoded in the order they are shown: pts = dts = k frames.
    if (!shape.bFrames) {
        const QString uneven = VideoFixture::unevenStamps(VideoFixture::packetTimes(out), count - 1);
        QVERIFY2(uneven.isEmpty(), qPrintable(uneven));
    }
}

void TestMp4Repair::lostPicturesLeaveTheirPlace_data()
{
    VideoFixture::addShapeRows();
}

void TestMp4Repair::lostPicturesLeaveTheirPlace()
{
    // A power cut inside a group of B-frames leaves pictures whose neighbours shown before them were never
    // written. Each picture keeps the place its order count gives, a lost one leaving a gap, so that the
    // picture takes its own depth record when the repaired recording is stitched. The stream is cut after
    // each of the last units in turn; among those cuts, a recording with B-frames loses a picture between
    // two it keeps.
    QFETCH(RecordingShape, shape);
    const QList<QByteArray> stream = numberedUnits("ZK8-1.mp4", shape, 40);
    QVERIFY(!stream.isEmpty());
    bool gapSeen = false;
    for (int lost = 0; lost < 6; ++lost) {
        const QString src = m_dir->filePath("ZK8-1.mp4");
        QVERIFY(writeFile(src, Mp4Boxes::cutRecording(annexB(stream.mid(0, stream.size() - lost)), false)));
        const QString raw = m_dir->filePath("ZK8-1-new.h264");
        QCOMPARE(MiscUtils::exportMp4FileMdat(src, raw), 0);
        QString why;
        qint64 pictures = -1;
        QCOMPARE(MiscUtils::convertH264ToMp4(raw, &why, &pictures), 0);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QFile::remove(raw));
        QVector<int> numbers;
        const QString off = VideoFixture::picturesOffTheirNumber(m_dir->filePath("ZK8-1-new.mp4"), shape.fps, &numbers);
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("%1 units lost: %2").arg(lost).arg(off)));
        QCOMPARE(pictures, qint64(numbers.size()));
        QCOMPARE(numbers.first(), 0);
        gapSeen = gapSeen || numbers.last() + 1 > numbers.size();
    }
    // Without B-frames every picture is shown as it is decoded: a cut never leaves a gap.
    QCOMPARE(gapSeen, shape.bFrames);
}

void TestMp4Repair::dialogSaysHowManyPicturesItKept_data()
{
    QTest::addColumn<int>("units");    // units of the camera's stream the cut left (-1: all)
    QTest::addColumn<int>("records");  // records of the depth file beside it (-1: none)
    QTest::addColumn<QString>("line"); // %1 pictures kept, %2 records, %3 pictures missing
    QTest::newRow("a record for every picture kept")
        << -1 << 59 << QStringLiteral("修复后的录像保留了 %1 帧，深度文件记录了 %2 帧");
    QTest::newRow("the last picture cut")
        << -1 << 60 << QStringLiteral("修复后的录像只保留了 %1 帧，深度文件记录了 %2 帧：录像不完整，少了 %3 帧");
    QTest::newRow("kept in part") << 30 << 60
                                  << QStringLiteral(
                                         "修复后的录像只保留了 %1 帧，深度文件记录了 %2 帧：录像不完整，少了 %3 帧");
    QTest::newRow("no depth file") << 30 << -1 << QStringLiteral("修复后的录像保留了 %1 帧");
}

void TestMp4Repair::dialogSaysHowManyPicturesItKept()
{
    // A depth file holds a record for every picture the camera filmed: beside a recording the power loss
    // cut short, the dialog says how many of them the repaired recording kept.
    QFETCH(int, units);
    QFETCH(int, records);
    QFETCH(QString, line);
    const RecordingShape shape = VideoFixture::shape(QStringLiteral("25 fps B-frames 1/12800"));
    const QString src = cutNumbered("ZK8-1.mp4", shape, 60, units);
    QVERIFY(!src.isEmpty());
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    if (records > 0)
        QVERIFY(writeFile(m_dir->filePath("ZK8-1.qsv"), ProbeFileWriter::probeDepthFile(records, 5000, 40)));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(text(d).contains(QStringLiteral("MP4 文件修复完成")), qPrintable(text(d)));
    // The pictures kept, as the ffmpeg command decodes the repaired recording.
    QVector<int> numbers;
    const QString misplaced = VideoFixture::picturesOffTheirNumber(m_dir->filePath("ZK8-1-new.mp4"), 25, &numbers);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    const int kept = numbers.size();
    QVERIFY(kept > 0);
    if (units >= 0)
        QVERIFY2(kept < 40, qPrintable(QString::number(kept)));
    QString said = line;
    said.replace(QStringLiteral("%1"), QString::number(kept))
        .replace(QStringLiteral("%2"), QString::number(records))
        .replace(QStringLiteral("%3"), QString::number(records - kept));
    QVERIFY2(text(d).contains(said), qPrintable(text(d)));
    QVERIFY2(!text(d).contains(QStringLiteral("录像不完整")) || line.contains(QStringLiteral("录像不完整")),
             qPrintable(text(d)));
}

void TestMp4Repair::names_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("raw");
    QTest::newRow("plain") << "D:/mp4/clip.mp4"
                           << "D:/mp4/clip-new.mp4"
                           << "D:/mp4/clip-new.h264";
    QTest::newRow("folders holding the words") << "/data/clip.mp4/h264/clip.mp4"
                                               << "/data/clip.mp4/h264/clip-new.mp4"
                                               << "/data/clip.mp4/h264/clip-new.h264";
    QTest::newRow("base name up to the first dot") << "/v/a.b.mp4"
                                                   << "/v/a-new.b.mp4"
                                                   << "/v/a-new.b.h264";
    QTest::newRow("Chinese names") << QStringLiteral("/钻孔/录像.mp4") << QStringLiteral("/钻孔/录像-new.mp4")
                                   << QStringLiteral("/钻孔/录像-new.h264");
}

void TestMp4Repair::names()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, raw);
    QCOMPARE(RepairFileDialog::mp4RepairDestination(source), destination);
    QCOMPARE(RepairFileDialog::mp4RepairRawPath(destination), raw);
}

void TestMp4Repair::dialogChoosesSourceAndNames()
{
    const QString src = cutRecording("clip.mp4", "w320-25", true);
    SystemConfig::setLastVideoFilePath(m_dir->filePath("no-such-folder"));
    RepairFileDialog d;
    d.show();
    DialogAnswerer answers({src});
    d.findChild<QPushButton *>("btnMp4VideoSrc")->click();
    QCOMPARE(d.findChild<QLineEdit *>("lEditMp4VideoSrc")->text(), src);
    QCOMPARE(d.findChild<QLineEdit *>("lEditMp4VideoDst")->text(), m_dir->filePath("clip-new.mp4"));
    QVERIFY(d.findChild<QPushButton *>("btnStartMp4VideoRepair")->isEnabled());
    QVERIFY(text(d).contains(QStringLiteral("点击'启动修复'按键可启动 MP4 文件修复！")));
    QCOMPARE(SystemConfig::getLastVideoFilePath(), m_dir->path());
}

void TestMp4Repair::pickerStartsInAnExistingFolder()
{
    // A remembered folder that is gone: the picker takes the shared fallback and keeps it, so the next
    // opening starts there too instead of storing a missing desktop folder again.
    SystemConfig::setLastVideoFilePath(m_dir->filePath("gone"));
    RepairFileDialog d;
    d.show();
    {
        DialogAnswerer answers({QString()});
        d.findChild<QPushButton *>("btnMp4VideoSrc")->click();
    }
    QCOMPARE(SystemConfig::getLastVideoFilePath(), StartFolder::fallbackFolder());
    QVERIFY(QFileInfo(SystemConfig::getLastVideoFilePath()).isDir());
    QVERIFY(d.findChild<QLineEdit *>("lEditMp4VideoSrc")->text().isEmpty());
}

void TestMp4Repair::dialogRepairs()
{
    const QString src = cutRecording("clip.mp4", "w320-25", false);
    const QByteArray before = readFile(src);
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    d.on_btnStartMp4VideoRepair_clicked();
    const QString out = m_dir->filePath("clip-new.mp4");
    QCOMPARE(bar(d), 100);
    QVERIFY2(text(d).contains(QStringLiteral("MP4 文件修复完成，生成文件 ") + QDir::toNativeSeparators(out)),
             qPrintable(text(d)));
    QCOMPARE(VideoFixture::frameHashes(out).size(), 39);
    QVERIFY(!QFile::exists(m_dir->filePath("clip-new.h264")));
    QCOMPARE(readFile(src), before);
}

void TestMp4Repair::dialogPutsTheDepthFileBeside_data()
{
    QTest::addColumn<bool>("depthFile");     // the recording has its depth file beside it
    QTest::addColumn<QString>("beforeCopy"); // what lies under the repaired copy's depth name: "", "file", "folder"
    QTest::addColumn<QString>("line");
    QTest::newRow("copied") << true << "" << QStringLiteral("深度文件已复制为 %2，修复后的录像可以拼接");
    QTest::newRow("an older copy replaced")
        << true << "file" << QStringLiteral("深度文件已复制为 %2，修复后的录像可以拼接");
    QTest::newRow("none beside the recording")
        << false << "" << QStringLiteral("源文件旁没有深度文件 %1，修复后的录像不能拼接");
    QTest::newRow("the copy cannot be written")
        << true << "folder" << QStringLiteral("深度文件 %2 写入失败，修复后的录像不能拼接");
}

void TestMp4Repair::dialogPutsTheDepthFileBeside()
{
    // The video page stitches a recording with the depth file of its own name: the repaired copy gets the
    // recording's, whole or not at all, and the dialog says which.
    QFETCH(bool, depthFile);
    QFETCH(QString, beforeCopy);
    QFETCH(QString, line);
    const QString src = cutRecording("ZK8-1.mp4", "w320-25", false);
    const QString depth = m_dir->filePath("ZK8-1.qsv");
    const QString copy = m_dir->filePath("ZK8-1-new.qsv");
    QByteArray records;
    for (int i = 0; i < 40; ++i)
        records += QByteArray(20, char(i));
    const QByteArray depthBytes = QByteArray(512, 'h') + records;
    if (depthFile)
        QVERIFY(writeFile(depth, depthBytes));
    if (beforeCopy == "file")
        QVERIFY(writeFile(copy, "an older copy"));
    if (beforeCopy == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir("ZK8-1-new.qsv"));
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    QString said = line; // %1 the recording's depth file, %2 the copy's
    said.replace(QStringLiteral("%1"), QDir::toNativeSeparators(depth))
        .replace(QStringLiteral("%2"), QDir::toNativeSeparators(copy));
    ModalHelper modal;
    // An older copy is a file of the user's at the copy's name: replaced once the user says so.
    if (beforeCopy == "file")
        modal.expect(QDir::toNativeSeparators(copy) + QStringLiteral(" 已存在。"), QStringLiteral("Yes"));
    if (beforeCopy == "folder")
        modal.expect(said, QStringLiteral("OK"));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY2(text(d).contains(said), qPrintable(text(d)));
    QVERIFY(text(d).contains(QStringLiteral("MP4 文件修复完成")));
    QCOMPARE(VideoFixture::frameHashes(m_dir->filePath("ZK8-1-new.mp4")).size(), 39);
    if (beforeCopy == "folder")
        QVERIFY(QFileInfo(copy).isDir());
    else if (depthFile)
        QCOMPARE(readFile(copy), depthBytes);
    else
        QVERIFY(!QFile::exists(copy));
    if (depthFile)
        QCOMPARE(readFile(depth), depthBytes);
    // Nothing else is left beside them: no temporary file of the copy.
    QStringList expected{"ZK8-1-new.mp4", "ZK8-1.mp4"};
    if (depthFile)
        expected << "ZK8-1.qsv";
    if (beforeCopy != "folder" && depthFile)
        expected << "ZK8-1-new.qsv";
    expected.sort();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name), expected);
}

void TestMp4Repair::depthFileCopiedInTheCurrentLayout_data()
{
    QTest::addColumn<QByteArray>("depth"); // the recording's depth file
    QTest::addColumn<QByteArray>("copy");  // the repaired copy's
    QTest::addColumn<int>("result");
    const int upgraded = MiscUtils::kDepthUpgraded, copied = MiscUtils::kDepthCopied;
    // 1100 old records are 44,000 bytes: read as 36-byte records they leave 8 bytes over.
    QTest::newRow("old records") << ProbeFileWriter::probeDepthFile(1100, 5000, 40, true)
                                 << ProbeFileWriter::probeDepthFile(1100, 5000, 40) << upgraded;
    // 90 old records take the bytes of 100 current ones: the records tell.
    QTest::newRow("old records, the size fits both layouts")
        << ProbeFileWriter::probeDepthFile(90, 5000, 40, true) << ProbeFileWriter::probeDepthFile(90, 5000, 40)
        << upgraded;
    QTest::newRow("old records, the last cut short")
        << ProbeFileWriter::probeDepthFile(30, 5000, 40, true) + QByteArray(12, 'c')
        << ProbeFileWriter::probeDepthFile(30, 5000, 40) << upgraded;
    QTest::newRow("current records, the size fits both layouts")
        << ProbeFileWriter::probeDepthFile(100, 5000, 40) << ProbeFileWriter::probeDepthFile(100, 5000, 40) << copied;
    QTest::newRow("current records, the last cut short")
        << ProbeFileWriter::probeDepthFile(30, 5000, 40) + QByteArray(10, 'c')
        << ProbeFileWriter::probeDepthFile(30, 5000, 40) << copied;
    const QByteArray plain = ProbeFileWriter::headerBytes(ProbeFileWriter::qsvHeader(false)) + QByteArray(20 * 7, 'r');
    QTest::newRow("20-byte records") << plain << plain << copied;
    QTest::newRow("20-byte records, the last cut short") << plain + QByteArray(19, 'c') << plain << copied;
}

void TestMp4Repair::depthFileCopiedInTheCurrentLayout()
{
    // The set-up stitches only whole records of the current layout: the repaired copy gets nothing else.
    QFETCH(QByteArray, depth);
    QFETCH(QByteArray, copy);
    QFETCH(int, result);
    QVERIFY(writeFile(m_dir->filePath("ZK8-1.qsv"), depth));
    QString target;
    QCOMPARE(MiscUtils::copyRecordingDepthFile(m_dir->filePath("ZK8-1.mp4"), m_dir->filePath("ZK8-1-new.mp4"), &target),
             result);
    QCOMPARE(target, m_dir->filePath("ZK8-1-new.qsv"));
    QCOMPARE(readFile(target), copy);
    QCOMPARE(readFile(m_dir->filePath("ZK8-1.qsv")), depth);
}

void TestMp4Repair::dialogSaysTheDepthFileWasUpgraded()
{
    const QString src = cutRecording("ZK8-1.mp4", "w320-25", false);
    QVERIFY(writeFile(m_dir->filePath("ZK8-1.qsv"), ProbeFileWriter::probeDepthFile(40, 5000, 40, true)));
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    d.on_btnStartMp4VideoRepair_clicked();
    const QString copy = QDir::toNativeSeparators(m_dir->filePath("ZK8-1-new.qsv"));
    QVERIFY2(text(d).contains(
                 QStringLiteral("深度文件为旧版本（40 字节记录），已转换为新版本并复制为 %1，修复后的录像可以拼接")
                     .arg(copy)),
             qPrintable(text(d)));
    QCOMPARE(readFile(m_dir->filePath("ZK8-1-new.qsv")), ProbeFileWriter::probeDepthFile(40, 5000, 40));
}

void TestMp4Repair::dialogSaysWhyItFailed_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("why");
    QTest::newRow("not a cut recording") << QByteArray(4096, 'x')
                                         << QStringLiteral("源文件不是意外断电截断的 MP4 文件");
    // why: %1 the source.
    const QString noPicture = QStringLiteral("%1 中没有图像（没有找到视频数据），不是可修复的录像");
    QTest::newRow("a picture without parameter sets")
        << ftyp() + box("mdat", {}, 0) + lengthPrefixed({QByteArray("\x65\x88", 2) + QByteArray(398, 'q')})
        << QStringLiteral("录像的视频流参数（SPS/PPS）只在丢失的索引中，无法修复");
    // Units, but none of a picture (NAL type 17), and an mdat with nothing in it: no picture to repair.
    QTest::newRow("units of no picture") << ftyp() + box("mdat", {}, 0) + lengthPrefixed({QByteArray(400, 'q')})
                                         << noPicture;
    QTest::newRow("a slice's type behind the forbidden bit")
        << ftyp() + box("mdat", {}, 0) + lengthPrefixed({QByteArray("\xe5\x88", 2) + QByteArray(398, 'q')})
        << noPicture;
    QTest::newRow("an empty mdat") << ftyp() + box("free", {}) + box("mdat", {}, 0) << noPicture;
    // Real pictures of a camera that keeps its parameter sets only in the index, which the cut lost (the
    // test takes them from the fixture stream).
    QTest::newRow("pictures, parameters only in the lost index")
        << QByteArray("pictures-only") << QStringLiteral("录像的视频流参数（SPS/PPS）只在丢失的索引中，无法修复");
    // Parameter sets without a picture they would decode.
    QTest::newRow("parameter sets, no picture") << QByteArray("parameters-only") << noPicture;
}

void TestMp4Repair::dialogSaysWhyItFailed()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, why);
    if (source == "pictures-only" || source == "parameters-only") {
        const bool parameters = source == "parameters-only";
        QList<QByteArray> units;
        for (const QByteArray &unit : splitAnnexB(readFile(m_raw.value("w320-25")))) {
            const int type = uchar(unit.at(0)) & 0x1F;
            if ((type == 7 || type == 8) == parameters)
                units << unit;
        }
        source = ftyp() + box("mdat", {}, 0) + lengthPrefixed(units);
    }
    const QString src = m_dir->filePath("clip.mp4");
    QVERIFY(writeFile(src, source));
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    d.on_btnStartMp4VideoRepair_clicked();
    why.replace(QStringLiteral("%1"), QDir::toNativeSeparators(src));
    QVERIFY2(text(d).contains(QStringLiteral("MP4 文件修复失败：") + why), qPrintable(text(d)));
    // A bar at its end would say the repair was done.
    QCOMPARE(bar(d), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"clip.mp4"});

    // A source that is gone: the warning box and nothing else.
    QFile::remove(src);
    ModalHelper modal;
    modal.expect(QStringLiteral("源文件不存在！"), QStringLiteral("OK"));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
}

void TestMp4Repair::dialogLeavesForeignRawFileAlone()
{
    const QString src = cutRecording("clip.mp4", "w320-25", true);
    const QString raw = m_dir->filePath("clip-new.h264");
    QVERIFY(writeFile(raw, "someone's stream"));
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    ModalHelper modal;
    modal.expect(QStringLiteral("已存在"), QStringLiteral("OK"));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(readFile(raw), QByteArray("someone's stream"));
    QVERIFY(!QFile::exists(m_dir->filePath("clip-new.mp4")));
    QCOMPARE(bar(d), 0);
}

void TestMp4Repair::userFilesAtTheRepairedNames_data()
{
    QTest::addColumn<int>("key"); // the key that answers the question; 0: a click on 是
    QTest::newRow("Esc keeps the files") << int(Qt::Key_Escape);
    QTest::newRow("Return keeps the files") << int(Qt::Key_Return);
    QTest::newRow("是 replaces them") << 0;
}

// Files of the user's at the repaired recording's name and at its depth file's are asked about first, together (否
// the default, answered through the window system): kept byte for byte and said, or replaced and named at the end.
void TestMp4Repair::userFilesAtTheRepairedNames()
{
    // The question's buttons as the program shows them ("是(Y)", "否(N)").
    const ChineseFramework chinese;
    QVERIFY(chinese.isLoaded());
    QFETCH(int, key);
    const QString src = cutRecording("ZK9.mp4", "w320-25", false);
    QVERIFY(writeFile(m_dir->filePath("ZK9.qsv"), QByteArray(512, 'h') + QByteArray(40 * 20, '\1')));
    const QString repaired = m_dir->filePath("ZK9-new.mp4"), depth = m_dir->filePath("ZK9-new.qsv");
    QVERIFY(writeFile(repaired, "my own recording"));
    QVERIFY(writeFile(depth, "my own depth file"));
    RepairFileDialog d;
    d.show();
    d.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(src);
    d.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(src));
    const QString both = QDir::toNativeSeparators(repaired) + "\n" + QDir::toNativeSeparators(depth);
    const QString question = both + QStringLiteral("\n已存在。\n您想要替换它们吗？");
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    if (key)
        modal.expectKey(question, Qt::Key(key));
    else
        modal.expect(question, QStringLiteral("是(Y)"));
    d.on_btnStartMp4VideoRepair_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seen().first().title, d.windowTitle());
    QVERIFY(!QFile::exists(m_dir->filePath("ZK9-new.h264")));
    if (key) {
        QCOMPARE(readFile(repaired), QByteArray("my own recording"));
        QCOMPARE(readFile(depth), QByteArray("my own depth file"));
        QVERIFY2(text(d).endsWith(QStringLiteral("未修复：%1、%2 已存在，保持不变。")
                                      .arg(QDir::toNativeSeparators(repaired), QDir::toNativeSeparators(depth))),
                 qPrintable(text(d)));
        QCOMPARE(bar(d), 0);
    } else {
        QCOMPARE(VideoFixture::frameHashes(repaired).size(), 39);
        QCOMPARE(readFile(depth).size(), 512 + 40 * 20);
        QVERIFY2(text(d).contains(QStringLiteral("MP4 文件修复完成，生成文件 ") + QDir::toNativeSeparators(repaired)) &&
                     text(d).contains(QStringLiteral("已替换原有文件：") + both),
                 qPrintable(text(d)));
    }
}

QTEST_MAIN(TestMp4Repair)
#include "tst_mp4repair.moc"
