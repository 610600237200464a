// A recording cut by a power loss, repaired with the repair dialog and opened on the video page under Xvfb:
// with its depth file beside it the repaired copy can be stitched as it comes; without one, the page names
// the depth file it looked for.
#include "datafiles/depthframeinfo.h"
#include "filetools/repairfiledialog.h"
#include "stitching/showsplitwidget.h"
#include "support/modalhelper.h"
#include "support/mp4boxes.h"
#include "support/probefilewriter.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "video/showvideowidget.h"
#include "video/videowidget.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

class TestGlRepairedRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void repairedRecordingOnTheVideoPage_data();
    void repairedRecordingOnTheVideoPage();

private:
    QTemporaryDir m_fixtures;
    QString m_raw; // 40 pictures of H.264 from the ffmpeg command
};

void TestGlRepairedRecording::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_fixtures.filePath("root/")));
    m_raw = m_fixtures.filePath("camera.h264");
    QVERIFY(VideoFixture::run({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "40", "-c:v",
                               "libx264", "-profile:v", "baseline", "-pix_fmt", "yuv420p", "-g", "10", "-preset",
                               "ultrafast", "-f", "h264", m_raw}));
}

void TestGlRepairedRecording::repairedRecordingOnTheVideoPage_data()
{
    QTest::addColumn<bool>("depthFile");
    QTest::addColumn<bool>("oldLayout"); // the depth file holds 40-byte records
    QTest::newRow("depth file beside the cut recording") << true << false;
    QTest::newRow("old depth file beside the cut recording") << true << true;
    QTest::newRow("no depth file") << false << false;
}

void TestGlRepairedRecording::repairedRecordingOnTheVideoPage()
{
    QFETCH(bool, depthFile);
    QFETCH(bool, oldLayout);
    QTemporaryDir dir;
    const QString cut = dir.filePath("ZK8-1.mp4");
    QFile raw(m_raw);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(ProbeFileWriter::writeBytes(cut, Mp4Boxes::cutRecording(raw.readAll(), true)));
    // One depth record per picture the camera filmed.
    if (depthFile && oldLayout) {
        QVERIFY(
            ProbeFileWriter::writeBytes(dir.filePath("ZK8-1.qsv"), ProbeFileWriter::probeDepthFile(40, 0, 10, true)));
    } else if (depthFile) {
        QVector<DepthFrameInfo> records(40);
        for (int i = 0; i < records.size(); ++i) {
            records[i].nIndex = i;
            records[i].nEncoder = 10 * i;
        }
        QVERIFY(ProbeFileWriter::writeQsv(dir.filePath("ZK8-1.qsv"), ProbeFileWriter::qsvHeader(), records));
    }

    RepairFileDialog repair;
    repair.show();
    repair.findChild<QLineEdit *>("lEditMp4VideoSrc")->setText(cut);
    repair.findChild<QLineEdit *>("lEditMp4VideoDst")->setText(RepairFileDialog::mp4RepairDestination(cut));
    repair.on_btnStartMp4VideoRepair_clicked();
    const QString repaired = dir.filePath("ZK8-1-new.mp4");
    const QString said = repair.findChild<QTextEdit *>("textEditRemind")->toPlainText();
    QVERIFY2(said.contains(QStringLiteral("MP4 文件修复完成")), qPrintable(said));
    repair.hide();

    ShowVideoWidget page;
    page.resize(1280, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *setup = page.findChild<QPushButton *>("btnSplitSetup");
    auto *note = page.findChild<QLabel *>("labelDepthNote");
    QSignalSpy pictures(video, &VideoWidget::yuvInfoChanged);
    page.openVideoFile(repaired);
    WAIT_VERIFY(pictures.count() >= 2);
    const QString looked = QDir::toNativeSeparators(dir.filePath("ZK8-1-new.qsv"));
    if (!depthFile) {
        QVERIFY(!setup->isEnabled());
        QVERIFY2(note->text().contains(looked), qPrintable(note->text()));
        page.grab().save(dir.filePath("orbis-repaired-no-depth.png"));
        page.on_btnStop_clicked();
        return;
    }
    QVERIFY(setup->isEnabled());
    QVERIFY(note->text().isEmpty());
    QCOMPARE(page.depthFilePath(), dir.filePath("ZK8-1-new.qsv"));
    // The set-up reads the copied records and finds them matching the repaired pictures: its dialog comes, and
    // no refusal (a refusal would be answered and named here rather than wait for a user).
    {
        ModalHelper modal;
        // The fixture's depth header holds no stitching parameters: the dialog is taken as it stands.
        modal.expect(QStringLiteral("拼接参数设置"), QString(),
                     [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
        page.on_btnSplitSetup_clicked();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    }
    QVERIFY(page.isStitchReady());
    QCOMPARE(page.frameInfoList().size(), 40);
    // Every record in its place, also those of an old depth file converted by the repair.
    QCOMPARE(page.frameInfoList().at(39)->nIndex, 39);
    QCOMPARE(page.frameInfoList().at(39)->nEncoder, 390);
    QVERIFY(page.findChild<ShowSplitWidget *>()->isVisible());
    QVERIFY(page.findChild<QPushButton *>("btnStartSpliting")->isEnabled());
    page.on_btnStop_clicked();
}

QTEST_MAIN(TestGlRepairedRecording)
#include "tst_gl_repairedrecording.moc"
