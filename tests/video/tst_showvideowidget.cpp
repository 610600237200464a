#include "datafiles/fileheader.h"
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "support/logcapture.h"
#include "support/modalhelper.h"
#include "support/pipeinplace.h"
#include "support/probefilewriter.h"
#include "support/ringframerenderer.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "video/showvideoinfowidget.h"
#include "video/showvideowidget.h"
#include "video/videopagerules.h"
#include "video/videowidget.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <memory>

namespace
{

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceIcon(const char *name)
{
    return iconImage(QIcon(QStringLiteral(":/images/Resources/png/") + QLatin1String(name)));
}

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A depth file of count records whose index runs 0..count-1 and encoder 10 × index.
void writeDepthFile(const QString &path, int count, bool saveMode)
{
    QVector<DepthFrameInfo> records(count);
    for (int i = 0; i < count; ++i) {
        records[i].nIndex = i;
        records[i].nEncoder = 10 * i;
    }
    QVERIFY(ProbeFileWriter::writeQsv(path, ProbeFileWriter::qsvHeader(saveMode, 1286), records));
}

// Sets the panel's frame counters as a file of lastIndex + 1 pictures starting at firstIndex would.
void feedPanel(ShowVideoWidget &page, qint64 firstIndex, qint64 lastIndex)
{
    auto *panel = page.findChild<ShowVideoInfoWidget *>(QStringLiteral("pInfoWidget"));
    QSharedPointer<VideoBaseInfo> base(new VideoBaseInfo);
    base->duration = (lastIndex + 1) * 40000;
    panel->onVideoInfoChanged(base);
    QSharedPointer<VideoFrameInfo> frame(new VideoFrameInfo);
    frame->frameIndex = 0;
    frame->pts = float(firstIndex * 512);
    panel->onFrameInfoChanged(frame);
    qint64 first = -1, last = -1;
    panel->getFrameIndex(first, last);
    QCOMPARE(first, firstIndex);
    QCOMPARE(last, lastIndex);
}

// The payload the player sends for picture k of a recording of the probe's shape (planar 4:2:0 of w x h,
// 512 ticks a picture).
QSharedPointer<VideoYuvInfo> payload(const QByteArray &yuv, int w, int h, int k)
{
    const uint8_t *y = reinterpret_cast<const uint8_t *>(yuv.constData());
    const uint8_t *planes[3] = {y, y + w * h, y + w * h + (w / 2) * (h / 2)};
    const int strides[3] = {w, w / 2, w / 2};
    return VideoYuvInfo::fromPlanes(planes, strides, w, h, 512 * qint64(k), k);
}

// Where each control of the row under the video lies in the page.
QMap<QString, QRect> controlPlaces(ShowVideoWidget &page)
{
    QMap<QString, QRect> places;
    for (const char *name :
         {"btnPlay", "btnStepPlay", "btnStop", "cBoxSpeed", "btnSplitSetup", "btnStartSpliting", "btnFile"}) {
        auto *w = page.findChild<QWidget *>(QLatin1String(name));
        places.insert(QLatin1String(name), QRect(w->mapTo(&page, QPoint(0, 0)), w->size()));
    }
    return places;
}

// Opens a recording the player cannot open (offscreen it opens none). The page's clock would stop the page
// at its first tick, as after any failed play, and on a slow machine before the test has looked at it: the
// clock is stopped here, and a test that wants its tick calls onTimeUpdate itself.
void openUnplayable(ShowVideoWidget &page, const QString &clip)
{
    page.openVideoFile(clip);
    for (QTimer *clock : page.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        clock->stop();
}

void settle(QWidget &page)
{
    QCoreApplication::sendPostedEvents();
    page.layout()->activate();
    QCoreApplication::processEvents();
}

} // namespace

class TestShowVideoWidget : public QObject
{
    Q_OBJECT
private slots:
    void formAndIcons();
    void metaTypesAndConnections();
    void controlsAfterConstructionAndShow();
    void imageFileChoice_data();
    void imageFileChoice();
    void choosingTheStoppedFileOpensItAgain();
    void recordingWithoutPictureIsSaid_data();
    void recordingWithoutPictureIsSaid();
    void setUpReadsDepthRecords_data();
    void setUpReadsDepthRecords();
    void framesMatchIn64Bits_data();
    void framesMatchIn64Bits();
    void setUpMismatchWarns();
    void setUpPairsEachPictureWithItsRecord_data();
    void setUpPairsEachPictureWithItsRecord();
    void setUpRefusesDepthFile_data();
    void setUpRefusesDepthFile();
    void setUpRefusesDepthFileThatIsNoFile_data();
    void setUpRefusesDepthFileThatIsNoFile();
    void setUpAcceptedThenStartAndPause();
    void secondSetUpNeverReusesAnImageFile();
    void missingDepthFileIsNamed_data();
    void missingDepthFileIsNamed();
    void previewWritesNoSurvey();
    void controlsKeepTheirPlaceAtSetUp_data();
    void controlsKeepTheirPlaceAtSetUp();
    void timeTexts_data();
    void timeTexts();
    void sliderSeconds_data();
    void sliderSeconds();

private:
    QTemporaryDir m_dir;
};

void TestShowVideoWidget::formAndIcons()
{
    ShowVideoWidget page;
    QCOMPARE(page.objectName(), QStringLiteral("ShowVideoWidget"));
    QCOMPARE(page.size(), QSize(1280, 720));
    for (const char *name : {"videoRegion", "labelCurrTime", "labelStopTime", "btnPlay", "btnStepPlay", "btnStop",
                             "btnSplitSetup", "btnStartSpliting", "btnFile"})
        QVERIFY2(page.findChild<QWidget *>(QLatin1String(name)), name);
    QVERIFY(page.findChild<VideoWidget *>(QStringLiteral("videoWidget")));
    QVERIFY(page.findChild<QSlider *>(QStringLiteral("horizontalSlider")));
    QVERIFY(page.findChild<ShowVideoInfoWidget *>(QStringLiteral("pInfoWidget"))->isVisibleTo(&page));
    auto *split = page.findChild<ShowSplitWidget *>(QStringLiteral("pSplitWidget"));
    QVERIFY(split && !split->isVisibleTo(&page));
    QCOMPARE(split->minimumWidth(), 500);
    auto *speed = page.findChild<QComboBox *>(QStringLiteral("cBoxSpeed"));
    QCOMPARE(speed->count(), 7);
    QCOMPARE(speed->itemText(0), QStringLiteral("正常播放"));
    QCOMPARE(speed->itemText(3), QStringLiteral("4X 快放"));
    QCOMPARE(speed->itemText(6), QStringLiteral("4X 慢放"));
    QVERIFY(!speed->isEnabled());

    auto *play = page.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    auto *step = page.findChild<QPushButton *>(QStringLiteral("btnStepPlay"));
    auto *stop = page.findChild<QPushButton *>(QStringLiteral("btnStop"));
    QCOMPARE(play->toolTip(), QStringLiteral("播放/暂停"));
    QCOMPARE(step->toolTip(), QStringLiteral("逐帧播放"));
    QCOMPARE(stop->toolTip(), QStringLiteral("停止"));
    QVERIFY(play->isFlat() && step->isFlat() && stop->isFlat());
    QVERIFY(step->autoRepeat());
    QCOMPARE(step->autoRepeatDelay(), 500);
    QCOMPARE(step->autoRepeatInterval(), 50);
    QVERIFY(!resourceIcon("video_play_ali.png").isNull());
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QCOMPARE(iconImage(step->icon()), resourceIcon("video_step_play_ali.png"));
    QCOMPARE(iconImage(stop->icon()), resourceIcon("video_stop_ali.png"));
    QVERIFY(resourceIcon("video_pause_ali.png") != resourceIcon("video_play_ali.png"));
    auto *setup = page.findChild<QPushButton *>(QStringLiteral("btnSplitSetup"));
    QCOMPARE(setup->text(), QStringLiteral("拼接设置"));
    QCOMPARE(setup->toolTip(), QStringLiteral("拼接参数设置"));
    auto *start = page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting"));
    QCOMPARE(start->text(), QStringLiteral("启动拼接"));
    QCOMPARE(start->toolTip(), QStringLiteral("启动/停止拼接"));
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("btnFile"))->toolTip(), QStringLiteral("打开文件"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCurrTime"))->text(), QStringLiteral("00:00:00"));
    QCOMPARE(page.findChild<QDialog *>(QStringLiteral("SplitSetupDlg"))->windowTitle(), QStringLiteral("拼接参数设置"));
}

void TestShowVideoWidget::metaTypesAndConnections()
{
    ShowVideoWidget page;
    for (const char *name :
         {"QSharedPointer<VideoBaseInfo>", "QSharedPointer<VideoFrameInfo>", "QSharedPointer<VideoYuvInfo>"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    auto *video = page.findChild<VideoWidget *>(QStringLiteral("videoWidget"));
    // The yuv record goes to this page and then to the stitching page (both connected, in that order).
    QVERIFY(disconnect(video, &VideoWidget::yuvInfoChanged, &page, &ShowVideoWidget::onYuvInfoChanged));
    QVERIFY(disconnect(video, &VideoWidget::yuvInfoChanged, page.findChild<ShowSplitWidget *>(),
                       &ShowSplitWidget::onYuvInfoChanged));
    QSharedPointer<VideoFrameInfo> frame(new VideoFrameInfo);
    frame->frameType = QStringLiteral("I帧");
    emit video->frameInfoChanged(frame);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelFrameType"))->text(), QStringLiteral("I帧"));
    // Records reach the panel through the widget.
    QSharedPointer<VideoBaseInfo> base(new VideoBaseInfo);
    base->codecName = QStringLiteral("H.264");
    emit video->videoInfoChanged(base);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("labelCodec"))->text(), QStringLiteral("H.264"));
}

void TestShowVideoWidget::controlsAfterConstructionAndShow()
{
    ShowVideoWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (const char *name :
         {"btnPlay", "btnStepPlay", "btnStop", "btnSplitSetup", "btnStartSpliting", "cBoxSpeed", "horizontalSlider"})
        QVERIFY2(!page.findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("btnFile"))->isEnabled());
    QVERIFY(!page.isStitchReady());
    QVERIFY(!page.findChild<ShowSplitWidget *>()->isVisible());
    // The page stops the timer's run of a play that failed: the stop path resets the controls. The clock
    // runs for the play; its tick is called here, never left to come before the controls are looked at.
    const QString clip = m_dir.filePath(QStringLiteral("fail.mp4"));
    touch(clip);
    page.openVideoFile(clip);
    const QList<QTimer *> clocks = page.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(clocks.size(), 1);
    QVERIFY(clocks.first()->isActive());
    clocks.first()->stop();
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("btnPlay"))->isEnabled());
    LogCapture log;
    page.onTimeUpdate();
    QVERIFY(log.contains(QStringLiteral("停止视频播放器!")));
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("btnSplitSetup"))->isEnabled());
    QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("cBoxSpeed"))->currentIndex(), 0);
}

void TestShowVideoWidget::imageFileChoice_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<bool>("depthFound");
    QTest::newRow("hole1 with two earlier results")
        << "hole1.mp4" << QStringList{"hole1.qsi", "hole1-001.qsi", "hole1.qsv"} << "hole1-002.qsi"
        << "hole1.qsv" << true;
    QTest::newRow("nothing beside") << "hole2.MP4" << QStringList{} << "hole2.qsi"
                                    << "hole2.qsv" << false;
    QTest::newRow("a gap is taken") << "hole3.mp4" << QStringList{"hole3.qsi", "hole3-002.qsi"} << "hole3-001.qsi"
                                    << "hole3.qsv" << false;
    QTest::newRow("base ends at the first dot") << "zk.2.mp4" << QStringList{"zk.qsv", "zk.qsi"} << "zk-001.qsi"
                                                << "zk.qsv" << true;
    QTest::newRow("Chinese name") << "钻孔一.mp4" << QStringList{"钻孔一.qsv"} << "钻孔一.qsi"
                                  << "钻孔一.qsv" << true;
    // As the field software names them: the depth file is found in any letter case of its name.
    QTest::newRow("named on Windows") << "ZK-07（复测） 第2次-1.MP4" << QStringList{"ZK-07（复测） 第2次-1.QSV"}
                                      << "ZK-07（复测） 第2次-1.qsi"
                                      << "ZK-07（复测） 第2次-1.QSV" << true;
}

void TestShowVideoWidget::imageFileChoice()
{
    QFETCH(QString, video);
    QFETCH(QStringList, existing);
    QFETCH(QString, image);
    QFETCH(QString, depth);
    QFETCH(bool, depthFound);
    QTemporaryDir dir;
    for (const QString &name : existing)
        touch(dir.filePath(name));
    touch(dir.filePath(video));
    const QString path = dir.filePath(video);
    QCOMPARE(VideoPageRules::freeImageFilePath(path), dir.filePath(image));
    QCOMPARE(VideoPageRules::depthFilePath(path), dir.filePath(depth));
    ShowVideoWidget page;
    openUnplayable(page, path);
    QCOMPARE(page.videoFilePath(), path);
    QCOMPARE(page.imageFilePath(), dir.filePath(image));
    QCOMPARE(page.depthFilePath(), dir.filePath(depth));
    QCOMPARE(page.isDepthFileFound(), depthFound);
    QCOMPARE(page.findChild<QWidget *>(QStringLiteral("btnSplitSetup"))->isEnabled(), depthFound);
    QVERIFY(!QFile::exists(dir.filePath(image))); // choosing writes nothing
}

void TestShowVideoWidget::choosingTheStoppedFileOpensItAgain()
{
    // Offscreen the player cannot open anything: the file chosen is never loaded, so choosing it again
    // opens it again (the loaded case runs under a window system).
    const QString clip = m_dir.filePath(QStringLiteral("same.mp4"));
    touch(clip);
    ShowVideoWidget page;
    page.show();
    openUnplayable(page, clip);
    QCOMPARE(page.findChild<VideoWidget *>()->status(), -1);
    page.hide();
    page.show(); // the stopped page disables play
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("btnPlay"))->isEnabled());
    LogCapture log;
    page.openVideoFile(QString()); // the dialog cancelled
    QVERIFY(!log.contains(QStringLiteral("停止视频播放器!")));
    openUnplayable(page, clip);
    QVERIFY(log.contains(QStringLiteral("停止视频播放器!")));
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("btnPlay"))->isEnabled());
    QCOMPARE(page.videoFilePath(), clip);
}

// A recording of sound (or subtitles) alone opens in the player and shows nothing, its refusal only in the log: the
// page says why before any play. A recording with pictures, and a file that is no recording (which the player refuses
// itself), are played as before, without a word.
void TestShowVideoWidget::recordingWithoutPictureIsSaid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("said");
    QTest::newRow("sound only") << "sound" << true;
    QTest::newRow("a subtitle track only") << "text" << true;
    QTest::newRow("pictures") << "pictures" << false;
    QTest::newRow("no recording") << "none" << false;
}

void TestShowVideoWidget::recordingWithoutPictureIsSaid()
{
    QFETCH(QString, kind);
    QFETCH(bool, said);
    const QString clip = m_dir.filePath(kind + QStringLiteral(".mp4"));
    if (kind == "sound" || kind == "text")
        QVERIFY(VideoFixture::withoutPicture(clip, kind));
    else if (kind == "pictures")
        QVERIFY(VideoFixture::h264(clip, 64, 48, 0.4));
    else
        touch(clip);
    ShowVideoWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    if (said)
        modal.expectKey(
            QStringLiteral("视频文件 %1 中没有图像（没有视频流），无法播放！").arg(QDir::toNativeSeparators(clip)),
            Qt::Key_Return);
    openUnplayable(page, clip);
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), said ? 1 : 0);
    if (said)
        QCOMPARE(modal.seen().first().title, QStringLiteral("提示"));
    QCOMPARE(page.videoFilePath(), clip);
    // No play button is left that would play nothing.
    QCOMPARE(page.findChild<QWidget *>(QStringLiteral("btnPlay"))->isEnabled(), !said);
}

void TestShowVideoWidget::setUpReadsDepthRecords_data()
{
    QTest::addColumn<bool>("saveMode");
    QTest::newRow("20-byte records") << false;
    QTest::newRow("36-byte records") << true;
}

void TestShowVideoWidget::setUpReadsDepthRecords()
{
    QFETCH(bool, saveMode);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hole.mp4"));
    touch(clip);
    writeDepthFile(dir.filePath(QStringLiteral("hole.qsv")), 25, saveMode);
    ShowVideoWidget page;
    openUnplayable(page, clip);
    feedPanel(page, 0, 24);
    ModalHelper modal;
    modal.expect(QString(), QString()); // the parameter dialog, rejected
    LogCapture log;
    page.on_btnSplitSetup_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(page.frameInfoList().size(), 25);
    QCOMPARE(page.frameInfoList().at(24)->nIndex, 24);
    QCOMPARE(page.frameInfoList().at(24)->nEncoder, 240);
    QVERIFY(log.contains(QStringLiteral("on_btnSplitSetup_clicked: pixel_wide ... 1286")));
    QVERIFY(log.contains(QStringLiteral("数据匹配 ... 25, 0, 24")));
    QVERIFY(!page.isStitchReady());
}

void TestShowVideoWidget::framesMatchIn64Bits_data()
{
    QTest::addColumn<qint64>("records");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<bool>("match");
    QTest::newRow("1000 records, 1000 apart") << qint64(1000) << qint64(0) << qint64(1000) << false;
    QTest::newRow("1000 records, 999 apart") << qint64(1000) << qint64(0) << qint64(999) << true;
    QTest::newRow("offset start") << qint64(10) << qint64(100) << qint64(109) << true;
    QTest::newRow("no records") << qint64(0) << qint64(0) << qint64(0) << false;
    QTest::newRow("beyond 32 bits") << qint64(3000000000LL) << qint64(0) << qint64(2999999999LL) << true;
    QTest::newRow("beyond 32 bits, too long") << qint64(3000000000LL) << qint64(0) << qint64(3000000000LL) << false;
}

void TestShowVideoWidget::framesMatchIn64Bits()
{
    QFETCH(qint64, records);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(bool, match);
    QCOMPARE(VideoPageRules::framesMatch(records, first, last), match);
}

void TestShowVideoWidget::setUpMismatchWarns()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hole.mp4"));
    touch(clip);
    writeDepthFile(dir.filePath(QStringLiteral("hole.qsv")), 1000, false);
    ShowVideoWidget page;
    openUnplayable(page, clip);
    feedPanel(page, 0, 1000);
    {
        ModalHelper modal;
        modal.expect(QStringLiteral("视频文件和数据文件不匹配，无法启动拼接功能！"), QStringLiteral("OK"));
        page.on_btnSplitSetup_clicked();
        QVERIFY2(modal.isDone(), qPrintable(modal.report()));
        QVERIFY2(
            modal.seenTexts().first().contains(QStringLiteral("深度文件有 1000 条记录，视频的帧序号为 0 ~ 1000。")),
            qPrintable(modal.seenTexts().first()));
        QVERIFY(!page.isStitchReady());
    }
    // 999 apart: the parameter dialog comes instead.
    feedPanel(page, 0, 999);
    ModalHelper modal2;
    modal2.expect(QString(), QString());
    page.on_btnSplitSetup_clicked();
    QVERIFY2(modal2.isDone(), qPrintable(modal2.report()));
    QCOMPARE(modal2.seen().size(), 1);
    QCOMPARE(modal2.seen().first().className, QStringLiteral("SplitSetupDlg"));
}

void TestShowVideoWidget::setUpPairsEachPictureWithItsRecord_data()
{
    // A recording of small pictures and a depth file of records numbered by the pictures they belong to; the
    // set-up refuses only where pictures lack records (none has one, or the records end before the recording
    // does), and says so in pictures. Empty words: the parameter dialog comes.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QVector<RecordingGap>>("gaps");
    QTest::addColumn<int>("firstPlace");       // the first picture stamped that many places after 0
    QTest::addColumn<QVector<int>>("indices"); // the records' frame indices
    QTest::addColumn<QString>("said");
    auto range = [](int first, int last) {
        QVector<int> v;
        for (int i = first; i <= last; ++i)
            v << i;
        return v;
    };
    const QString probe = QStringLiteral("25 fps 1/12800");
    QTest::newRow("a record a picture") << probe << 60 << QVector<RecordingGap>{} << 0 << range(0, 59) << QString();
    QTest::newRow("a record a picture, B-frames 90 kHz")
        << "25 fps B-frames 90 kHz" << 60 << QVector<RecordingGap>{} << 0 << range(0, 59) << QString();
    QTest::newRow("the last picture without a record")
        << probe << 60 << QVector<RecordingGap>{} << 0 << range(0, 58)
        << "视频有 60 帧画面（帧序号 0 ~ 59），深度文件的记录只到帧序号 58：其后的 1 帧画面没有深度记录。";
    QTest::newRow("records ending a second early, B-frames")
        << "25 fps B-frames 1/12800" << 60 << QVector<RecordingGap>{} << 0 << range(0, 34)
        << "视频有 60 帧画面（帧序号 0 ~ 59），深度文件的记录只到帧序号 34：其后的 25 帧画面没有深度记录。";
    QTest::newRow("no record of any picture")
        << probe << 60 << QVector<RecordingGap>{} << 0 << range(1000, 1100)
        << "视频有 60 帧画面（帧序号 0 ~ 59），深度文件的 101 条记录（帧序号 1000 ~ 1100）中没有一条属于这些画面。";
    QTest::newRow("depth file begun 2 s late")
        << probe << 100 << QVector<RecordingGap>{} << 0 << range(50, 149) << QString();
    QTest::newRow("depth file begun 2 s early")
        << probe << 60 << QVector<RecordingGap>{} << 0 << range(-50, 59) << QString();
    // Fewer records than the recording has places, every picture with its own.
    QVector<int> dropped;
    const QVector<RecordingGap> everyFifty{{49, 1}, {98, 1}, {147, 1}};
    for (int p : VideoFixture::placesOf(150, everyFifty))
        dropped << p;
    QTest::newRow("a picture and its record dropped every 50")
        << probe << 150 << everyFifty << 0 << dropped << QString();
    // The recorder halved its rate half way: every other place of the second half holds a picture, and a record.
    QVector<RecordingGap> halved;
    for (int k = 61; k < 120; ++k)
        halved << RecordingGap{k, 1};
    QVector<int> halvedPlaces;
    for (int p : VideoFixture::placesOf(120, halved))
        halvedPlaces << p;
    QTest::newRow("a rate that changes") << "25 fps B-frames 90 kHz" << 120 << halved << 0 << halvedPlaces << QString();
    QVector<int> quarter;
    for (int k = 0; qRound(k * 1.2) < 90; ++k)
        quarter << qRound(k * 1.2);
    QTest::newRow("25 records a second of 30 pictures")
        << "30 fps 1/15360" << 90 << QVector<RecordingGap>{} << 0 << quarter << QString();
    QTest::newRow("first picture stamped 2 s in, records numbered from stamp 0")
        << probe << 60 << QVector<RecordingGap>{} << 50 << range(0, 109) << QString();
    QTest::newRow("first picture stamped 2 s in, records numbered from it, B-frames")
        << "25 fps B-frames 1/12800" << 60 << QVector<RecordingGap>{} << 50 << range(0, 59) << QString();
    // Numbered from stamp 0 (from the first picture fewer pictures would have one), and ending early.
    QTest::newRow("first picture stamped 2 s in, records ending early")
        << probe << 60 << QVector<RecordingGap>{} << 50 << range(30, 99)
        << "视频有 60 帧画面（帧序号 50 ~ 109），深度文件的记录只到帧序号 99：其后的 10 帧画面没有深度记录。";
}

void TestShowVideoWidget::setUpPairsEachPictureWithItsRecord()
{
    QFETCH(QString, shape);
    QFETCH(int, pictures);
    QFETCH(QVector<RecordingGap>, gaps);
    QFETCH(int, firstPlace);
    QFETCH(QVector<int>, indices);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hole.mp4"));
    QVERIFY(VideoFixture::encodeYuv420(
        clip, VideoFixture::shape(shape), 96, 32, pictures,
        [](int k) { return VideoFixture::numberedYuv420(96, 32, k); }, false, 25, gaps, firstPlace));
    QVector<DepthFrameInfo> records;
    for (int i : qAsConst(indices)) {
        DepthFrameInfo r;
        r.nIndex = i;
        r.nEncoder = 10 * i;
        records << r;
    }
    QVERIFY(ProbeFileWriter::writeQsv(dir.filePath(QStringLiteral("hole.qsv")), ProbeFileWriter::qsvHeader(false, 1286),
                                      records));
    ShowVideoWidget page;
    openUnplayable(page, clip);
    // The stream panel's first and last picture as the player reports them: the recording's span of places.
    const int span = VideoFixture::placesOf(pictures, gaps).last() + 1;
    feedPanel(page, firstPlace, firstPlace + span - 1);
    ModalHelper modal;
    if (said.isEmpty())
        modal.expect(QString(), QString());
    else
        modal.expect(QStringLiteral("视频文件和数据文件不匹配，无法启动拼接功能！\n") + said, QStringLiteral("OK"));
    page.on_btnSplitSetup_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    if (said.isEmpty())
        QCOMPARE(modal.seen().first().className, QStringLiteral("SplitSetupDlg"));
    else
        QCOMPARE(modal.seenTexts().first(), QStringLiteral("视频文件和数据文件不匹配，无法启动拼接功能！\n") + said);
}

void TestShowVideoWidget::setUpRefusesDepthFile_data()
{
    QTest::addColumn<QByteArray>("depth");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("why");
    // 1100 old 40-byte records read as 36-byte ones are 1222 records with 8 bytes over, more than the frames.
    QTest::newRow("old records") << ProbeFileWriter::probeDepthFile(1100, 5000, 40, true) << 1050
                                 << QStringLiteral("是旧版本格式（每条记录 40 字节）");
    // 90 old records are 100 whole current ones: the records tell.
    QTest::newRow("old records, the size fits both layouts")
        << ProbeFileWriter::probeDepthFile(90, 5000, 40, true) << 90 << QStringLiteral("是旧版本格式");
    QTest::newRow("36-byte records, the last cut short")
        << ProbeFileWriter::probeDepthFile(30, 5000, 40) + QByteArray(10, 'c') << 30
        << QStringLiteral("的长度不是整条记录（每条记录 36 字节，末尾多出 10 字节）");
    QTest::newRow("20-byte records, the last cut short")
        << ProbeFileWriter::headerBytes(ProbeFileWriter::qsvHeader(false)) + QByteArray(20 * 30 + 7, 'r') << 30
        << QStringLiteral("的长度不是整条记录（每条记录 20 字节，末尾多出 7 字节）");
    QTest::newRow("shorter than its header") << QByteArray(100, 'h') << 30 << QStringLiteral("无法读取");
}

void TestShowVideoWidget::setUpRefusesDepthFile()
{
    // A depth file whose records cannot be read in their own layout gives counters of no place in the hole:
    // the set-up refuses it, naming the file and why, before any parameter dialog.
    QFETCH(QByteArray, depth);
    QFETCH(int, frames);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK8-1-new.mp4"));
    touch(clip);
    const QString depthPath = dir.filePath(QStringLiteral("ZK8-1-new.qsv"));
    QVERIFY(ProbeFileWriter::writeBytes(depthPath, depth));
    ShowVideoWidget page;
    openUnplayable(page, clip);
    feedPanel(page, 0, frames - 1);
    ModalHelper modal;
    modal.expect(why, QStringLiteral("OK"));
    page.on_btnSplitSetup_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QVERIFY2(modal.seenTexts().first().contains(QDir::toNativeSeparators(depthPath)),
             qPrintable(modal.seenTexts().first()));
    QVERIFY(!page.isStitchReady());
    QVERIFY(page.frameInfoList().isEmpty());
    QVERIFY(page.findChild<ShowSplitWidget *>()->frameInfoList().isEmpty());
    QCOMPARE(ProbeFileWriter::readBytes(depthPath), depth);
}

void TestShowVideoWidget::setUpRefusesDepthFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("why");
    QTest::newRow("named pipe") << "pipe" << QStringLiteral("不是普通文件（是命名管道），无法启动拼接功能！");
    QTest::newRow("folder") << "folder" << QStringLiteral("不是普通文件（是文件夹），无法启动拼接功能！");
}

void TestShowVideoWidget::setUpRefusesDepthFileThatIsNoFile()
{
    // A named pipe in the depth file's place would keep the page waiting for a writer, a folder holds no records:
    // the set-up says what lies there, never opening a pipe.
    QFETCH(QString, shape);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK8-1-new.mp4"));
    touch(clip);
    const QString depthPath = dir.filePath(QStringLiteral("ZK8-1-new.qsv"));
    std::unique_ptr<PipeInPlace> pipe;
    if (shape == QLatin1String("pipe")) {
        pipe = std::make_unique<PipeInPlace>(depthPath);
        QVERIFY(pipe->isMade());
    } else {
        QVERIFY(QDir().mkpath(depthPath));
    }
    ShowVideoWidget page;
    openUnplayable(page, clip);
    feedPanel(page, 0, 29);
    if (pipe)
        pipe->watch();
    ModalHelper modal;
    modal.expect(QStringLiteral("深度文件"), QStringLiteral("OK"));
    page.on_btnSplitSetup_clicked();
    if (pipe) {
        pipe->stop();
        QVERIFY2(!pipe->letAReaderGo(), "the set-up waited at the named pipe");
    }
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QCOMPARE(modal.seen().size(), 1);
    QCOMPARE(modal.seenTexts().first(), QStringLiteral("深度文件 %1 %2").arg(QDir::toNativeSeparators(depthPath), why));
    QVERIFY(!page.isStitchReady());
    QVERIFY(page.frameInfoList().isEmpty());
}

void TestShowVideoWidget::setUpAcceptedThenStartAndPause()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hole.mp4"));
    touch(clip);
    writeDepthFile(dir.filePath(QStringLiteral("hole.qsv")), 50, false);
    ShowVideoWidget page;
    page.show();
    openUnplayable(page, clip);
    feedPanel(page, 0, 49);
    auto *dlg = page.findChild<SplitSetupDlg *>();
    QTimer::singleShot(0, dlg, &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QVERIFY(page.isStitchReady());
    QVERIFY(page.findChild<ShowSplitWidget *>()->isVisible());
    auto *start = page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting"));
    QVERIFY(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(start->text(), QStringLiteral("暂停拼接"));
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(start->text(), QStringLiteral("启动拼接"));
    // Showing the page again clears the set-up.
    page.hide();
    page.show();
    QVERIFY(!page.isStitchReady());
    QVERIFY(!page.findChild<ShowSplitWidget *>()->isVisible());
}

void TestShowVideoWidget::secondSetUpNeverReusesAnImageFile()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hole.mp4"));
    touch(clip);
    writeDepthFile(dir.filePath(QStringLiteral("hole.qsv")), 50, false);
    ShowVideoWidget page;
    openUnplayable(page, clip);
    feedPanel(page, 0, 49);
    auto *dlg = page.findChild<SplitSetupDlg *>();
    QTimer::singleShot(0, dlg, &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    const QString firstRun = page.imageFilePath();
    QCOMPARE(firstRun, dir.filePath(QStringLiteral("hole.qsi")));
    // The first run writes its survey.
    const QByteArray survey(4096, '\x11');
    QVERIFY(ProbeFileWriter::writeBytes(firstRun, survey));
    QTimer::singleShot(0, dlg, &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    const QString secondRun = page.imageFilePath();
    QCOMPARE(secondRun, dir.filePath(QStringLiteral("hole-001.qsi")));
    QVERIFY(ProbeFileWriter::writeBytes(secondRun, QByteArray(100, '\x22')));
    // After stop and a new set-up the next free name again; both earlier surveys stay whole.
    page.on_btnStop_clicked();
    QTimer::singleShot(0, dlg, &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QCOMPARE(page.imageFilePath(), dir.filePath(QStringLiteral("hole-002.qsi")));
    QCOMPARE(ProbeFileWriter::readBytes(firstRun), survey);
    QCOMPARE(ProbeFileWriter::readBytes(secondRun), QByteArray(100, '\x22'));
}

void TestShowVideoWidget::missingDepthFileIsNamed_data()
{
    QTest::addColumn<bool>("goneAfterOpening");
    QTest::newRow("none beside the recording") << false;
    QTest::newRow("removed before the set-up") << true;
}

void TestShowVideoWidget::missingDepthFileIsNamed()
{
    // Stitching needs the depth file of the recording's own name: the page says which file it looked for,
    // on the page while the recording is open, and in a box when the set-up finds it gone.
    QFETCH(bool, goneAfterOpening);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK8-1-new.mp4"));
    touch(clip);
    const QString depth = dir.filePath(QStringLiteral("ZK8-1-new.qsv"));
    if (goneAfterOpening)
        writeDepthFile(depth, 25, false);
    ShowVideoWidget page;
    page.resize(1280, 720);
    page.show();
    openUnplayable(page, clip);
    auto *note = page.findChild<QLabel *>(QStringLiteral("labelDepthNote"));
    auto *setup = page.findChild<QPushButton *>(QStringLiteral("btnSplitSetup"));
    QVERIFY(note && note->isVisible());
    const QString named = QDir::toNativeSeparators(depth);
    if (!goneAfterOpening) {
        QVERIFY(!setup->isEnabled());
        QVERIFY2(note->text().contains(named), qPrintable(note->text()));
        QCOMPARE(note->toolTip(), note->text());
        page.grab().save(dir.filePath(QStringLiteral("orbis-video-no-depth-file.png")));
        // Stopped, the page says nothing about stitching.
        page.on_btnStop_clicked();
        QVERIFY(note->text().isEmpty());
        return;
    }
    QVERIFY(setup->isEnabled());
    QVERIFY(note->text().isEmpty());
    feedPanel(page, 0, 24);
    QVERIFY(QFile::remove(depth));
    ModalHelper modal;
    modal.expect(named, QStringLiteral("OK"));
    page.on_btnSplitSetup_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    QVERIFY(!modal.seenTexts().first().contains(QStringLiteral("不匹配")));
    QVERIFY(!page.isStitchReady());
    QVERIFY(!setup->isEnabled());
    QVERIFY2(note->text().contains(named), qPrintable(note->text()));
}

void TestShowVideoWidget::previewWritesNoSurvey()
{
    // The set-up accepted and the recording played without "启动拼接" is a preview: it writes no survey. The
    // run after it, set up again as a user does, gets the plain name, and its end names the file written.
    RingFrameRenderer ring;
    const int frames = 12, W = 1286;
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("ZK05.mp4"));
    touch(clip);
    const QString plain = dir.filePath(QStringLiteral("ZK05.qsi"));
    // Two pictures of the same wall (the set-up steps two), then the wall moves 10 rows a picture (0.434 mm
    // pulses, 2.738 rows a millimetre).
    const double rowsPerPulse = 0.434 * 2.738095238;
    auto offset = [](int k) { return std::max(0, k - 1) * 10; };
    QVector<int> counters;
    for (int k = 0; k < frames; ++k)
        counters << 3000 + int(std::lround(offset(k) / rowsPerPulse));
    QVERIFY(ring.writeDepthFile(dir.filePath(QStringLiteral("ZK05.qsv")), counters));
    ShowVideoWidget page;
    page.resize(1600, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *video = page.findChild<VideoWidget *>();
    auto *split = page.findChild<ShowSplitWidget *>();
    auto *dlg = page.findChild<SplitSetupDlg *>();
    auto *start = page.findChild<QPushButton *>(QStringLiteral("btnStartSpliting"));
    ImageSplit *engine = split->engine();
    QSignalSpy shown(engine, &ImageSplit::produceSplitImage);
    QSignalSpy ended(engine, &ImageSplit::splitLoopEnded);
    auto show = [&](int k) {
        const int before = shown.count();
        emit video->yuvInfoChanged(payload(ring.renderYuv420(offset(k)), 896, 512, k));
        return TestWait::forSignals(shown, before + 1);
    };
    // Offscreen the player cannot open the recording; the pictures are handed over here instead.
    openUnplayable(page, clip);
    feedPanel(page, 0, frames - 1);

    QTimer::singleShot(0, dlg, &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QVERIFY(page.isStitchReady());
    QCOMPARE(page.imageFilePath(), plain);
    WAIT_VERIFY(engine->isPolling());
    for (int k = 0; k < 4; ++k) // the preview follows the picture; the wall moves on under it
        QVERIFY(show(k));
    QVERIFY(!QFile::exists(plain));

    // Set up again and stitch: the plain name is still free.
    QTimer::singleShot(0, dlg, &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QVERIFY(!QFile::exists(plain));
    QCOMPARE(page.imageFilePath(), plain);
    // The preview's end wrote nothing and says nothing.
    QVERIFY(TestWait::forSignals(ended, 1));
    QVERIFY(ended.first().at(0).toString().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(split->lastRunMessage().isEmpty());
    QVERIFY(!split->findChild<QMessageBox *>(QStringLiteral("runEndedBox")));
    WAIT_VERIFY(engine->isPolling());
    QVERIFY(show(0));
    QVERIFY(show(1));
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(start->text(), QStringLiteral("暂停拼接"));
    for (int k = 2; k < frames; ++k)
        QVERIFY(show(k));
    page.on_btnStop_clicked();
    WAIT_VERIFY(!split->lastRunMessage().isEmpty());
    const QString said = split->lastRunMessage();
    QVERIFY2(said.contains(QDir::toNativeSeparators(plain)), qPrintable(said));
    auto *box = split->findChild<QMessageBox *>(QStringLiteral("runEndedBox"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), said);
    box->grab().save(dir.filePath(QStringLiteral("orbis-run-ended-box.png")));
    box->close();
    // The survey is whole: its header counts every row the file holds, and ends at its last row's place (the
    // last frame's counter and 19 rows' travel).
    const LYNXheader h = ProbeFileWriter::readHeader(plain);
    QCOMPARE(h.rows, 20 + offset(frames - 1));
    QCOMPARE(QFileInfo(plain).size(), 512 + qint64(h.rows) * W * 2);
    QCOMPARE(h.total_pulses, counters.last() + qint32(std::floor(19 * engine->mean() + 0.5)));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.qsi")}), QStringList{QStringLiteral("ZK05.qsi")});
}

void TestShowVideoWidget::controlsKeepTheirPlaceAtSetUp_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920 x 1080 screen") << QSize(1908, 940);
    QTest::newRow("1366 x 768 screen") << QSize(1354, 640);
}

void TestShowVideoWidget::controlsKeepTheirPlaceAtSetUp()
{
    // The stitching page opens beside the video when the set-up is accepted: no control of the row under
    // the video moves, so a click where a button was still finds it.
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("hole.mp4"));
    touch(clip);
    writeDepthFile(dir.filePath(QStringLiteral("hole.qsv")), 50, false);
    ShowVideoWidget page;
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    openUnplayable(page, clip);
    feedPanel(page, 0, 49);
    settle(page);
    const QMap<QString, QRect> before = controlPlaces(page);
    const QString tag = QString::number(size.width());
    page.grab().save(dir.filePath(QStringLiteral("orbis-video-page-%1-before.png").arg(tag)));
    auto *split = page.findChild<ShowSplitWidget *>();
    auto *video = page.findChild<VideoWidget *>();
    const int videoWidth = video->width();
    QTimer::singleShot(0, page.findChild<SplitSetupDlg *>(), &QDialog::accept);
    page.on_btnSplitSetup_clicked();
    QVERIFY(page.isStitchReady());
    settle(page);
    QVERIFY(split->isVisible());
    QVERIFY(split->width() >= 500);
    QVERIFY(video->width() < videoWidth); // the picture makes room for the stitching page
    QVERIFY2(qAbs(video->width() - split->width()) <= 8,
             qPrintable(QStringLiteral("video %1, stitching %2").arg(video->width()).arg(split->width())));
    page.grab().save(dir.filePath(QStringLiteral("orbis-video-page-%1-after.png").arg(tag)));
    const QMap<QString, QRect> after = controlPlaces(page);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(QStringLiteral("%1: (%2, %3) before, (%4, %5) after")
                                                                     .arg(it.key())
                                                                     .arg(it.value().x())
                                                                     .arg(it.value().y())
                                                                     .arg(after.value(it.key()).x())
                                                                     .arg(after.value(it.key()).y())));
    // At the right edge, as before.
    const QRect file = after.value(QStringLiteral("btnFile"));
    QVERIFY(file.right() > page.width() - 20);
    // The stitching page does not cover the row: it ends above it.
    QVERIFY(split->mapTo(&page, QPoint(0, split->height())).y() <= after.value(QStringLiteral("btnStartSpliting")).y());
}

void TestShowVideoWidget::timeTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    QTest::newRow("2:05") << qint64(125) << "00:02:05";
    QTest::newRow("10:00:01") << qint64(36001) << "10:00:01";
}

void TestShowVideoWidget::timeTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(VideoPageRules::timeText(seconds), text);
}

void TestShowVideoWidget::sliderSeconds_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("seconds");
    QTest::newRow("middle") << 200 << 10 << 400 << 5;
    QTest::newRow("start") << 0 << 10 << 400 << 0;
    QTest::newRow("truncated") << 399 << 10 << 400 << 9;
    QTest::newRow("long recording") << 123 << 7200 << 700 << 1265;
}

void TestShowVideoWidget::sliderSeconds()
{
    QFETCH(int, x);
    QFETCH(int, maximum);
    QFETCH(int, width);
    QFETCH(int, seconds);
    QCOMPARE(VideoPageRules::sliderSeconds(x, 0, maximum, width), seconds);
}

QTEST_MAIN(TestShowVideoWidget)
#include "tst_showvideowidget.moc"
