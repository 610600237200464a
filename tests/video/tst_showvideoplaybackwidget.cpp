/*
 * Drives the clip window as a user would and checks what it shows and whether its engine runs.
 * initTestCase() sets up a private settings folder and encodes one short clip, which the playing
 * tests share. Clicks go to the buttons, and the effect is read from the button texts and icons,
 * from isPlaying() and from the number of pictures the VideoPlayback object sends. Since pictures
 * arrive on their own time, the tests wait for a count to rise, or for the signal to fall quiet,
 * before they compare. The last test opens other recordings through the real file dialog.
 */
#include "app/systemconfig.h"
#include "support/modalhelper.h"
#include "support/testwait.h"
#include "support/videofixture.h"
#include "video/showvideoinfowidget.h"
#include "video/showvideoplaybackwidget.h"
#include "video/videoimagewidget.h"
#include "video/videoplayback.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Icons cannot be compared directly, so both sides are drawn at one fixed size and in one format,
// which lets QImage compare them pixel by pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage resourceIcon(const char *name)
{
    return iconImage(QIcon(QStringLiteral(":/images/Resources/png/") + QLatin1String(name)));
}
} // namespace

class TestShowVideoPlaybackWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void form();
    void playButtonBeforeAnyClipDoesNothing();
    void playPauseAndStepTexts();
    void closingStopsAndTellsOnce();
    void pictureDrawnCentred_data();
    void pictureDrawnCentred();
    void openButtonStartFolder();
    void openingARecordingWithoutPictureIsSaid_data();
    void openingARecordingWithoutPictureIsSaid();

private:
    // Holds the settings and all the recordings made here, and removes them when the test object
    // goes.
    QTemporaryDir m_dir;
    QString m_clip;
};

void TestShowVideoPlaybackWidget::initTestCase()
{
    // Set before SystemConfig::init(), so that the data root is already in place when the settings
    // are loaded.
    qputenv("ORBIS_VIEWER_DATA_ROOT", QFile::encodeName(m_dir.filePath(QStringLiteral("root")) + "/"));
    SystemConfig::init(m_dir.filePath(QStringLiteral("root/etc/param_config.xml")));
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(VideoFixture::h264(m_clip, 176, 144, 4.0, 50));
}

void TestShowVideoPlaybackWidget::form()
{
    ShowVideoPlaybackWidget w;
    QCOMPARE(w.objectName(), QStringLiteral("ShowVideoPlaybackWidget"));
    QCOMPARE(w.windowTitle(), QStringLiteral("视频滚动播放"));
    QCOMPARE(w.size(), QSize(512, 300));
    QVERIFY(!w.isVisible());
    auto *play = w.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    auto *step = w.findChild<QPushButton *>(QStringLiteral("btnStepPlay"));
    auto *stop = w.findChild<QPushButton *>(QStringLiteral("btnStop"));
    auto *file = w.findChild<QPushButton *>(QStringLiteral("btnFile"));
    QCOMPARE(play->text(), QStringLiteral("播放"));
    QCOMPARE(play->toolTip(), QStringLiteral("播放/暂停"));
    QCOMPARE(step->text(), QStringLiteral("开启逐帧播放"));
    QCOMPARE(step->toolTip(), QStringLiteral("开启/停止逐帧播放"));
    // Holding the button down repeats the click: first after 500 ms, then every 50 ms, which is 20
    // times a second.
    QVERIFY(step->autoRepeat());
    QCOMPARE(step->autoRepeatDelay(), 500);
    QCOMPARE(step->autoRepeatInterval(), 50);
    QCOMPARE(stop->text(), QStringLiteral("停止/退出"));
    QCOMPARE(file->text(), QStringLiteral("打开文件"));
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QCOMPARE(iconImage(step->icon()), resourceIcon("video_step_play_ali.png"));
    QCOMPARE(iconImage(stop->icon()), resourceIcon("video_stop_ali.png"));
    // Only play/pause and slow step are shown.
    QVERIFY(play->isVisibleTo(&w) && step->isVisibleTo(&w));
    // The window is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() asks whether a child would appear together with the window.
    for (const char *hidden :
         {"btnStop", "btnFile", "cBoxSpeed", "horizontalSlider", "labelCurrTime", "labelStopTime", "pInfoWidget"})
        QVERIFY2(!w.findChild<QWidget *>(QLatin1String(hidden))->isVisibleTo(&w), hidden);
    auto *speed = w.findChild<QComboBox *>(QStringLiteral("cBoxSpeed"));
    QCOMPARE(speed->count(), 7);
    QVERIFY(!speed->isEnabled());
    QVERIFY(w.findChild<ShowVideoInfoWidget *>(QStringLiteral("pInfoWidget")));
    QVERIFY(w.findChild<VideoImageWidget *>(QStringLiteral("videoWidget")));
    // Both values are seconds: 125 is 2 min 5 s, and 3725 is 1 h 2 min 5 s. The end time also
    // becomes the slider's maximum, so one slider step is one second.
    w.setTimeDisplay(125, 3725);
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("labelCurrTime"))->text(), QStringLiteral("00:02:05"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("labelStopTime"))->text(), QStringLiteral("01:02:05"));
    QCOMPARE(w.findChild<QSlider *>()->maximum(), 3725);
}

void TestShowVideoPlaybackWidget::playButtonBeforeAnyClipDoesNothing()
{
    ShowVideoPlaybackWidget w;
    auto *play = w.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    auto *image = w.findChild<VideoImageWidget *>();
    // isPlaying() has three answers: -1 with nothing loaded, 0 while paused and 1 while playing.
    // The click must not move it away from -1 or change the button.
    QCOMPARE(image->isPlaying(), -1);
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(image->isPlaying(), -1);
    QCOMPARE(play->text(), QStringLiteral("播放"));
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
}

void TestShowVideoPlaybackWidget::playPauseAndStepTexts()
{
    ShowVideoPlaybackWidget w;
    auto *play = w.findChild<QPushButton *>(QStringLiteral("btnPlay"));
    auto *step = w.findChild<QPushButton *>(QStringLiteral("btnStepPlay"));
    auto *image = w.findChild<VideoImageWidget *>();
    // Counts the pictures the engine sends; a rising or frozen count is the evidence that it runs
    // or is paused.
    QSignalSpy frames(image->playback(), &VideoPlayback::recvVideoOneFrame);
    w.playSegment(m_clip, 1.0, 2.0);
    // The button names what the next click will do, so it reads 暂停 (pause) while the clip plays.
    QCOMPARE(play->text(), QStringLiteral("暂停"));
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_pause_ali.png"));
    WAIT_VERIFY(frames.count() >= 2);
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(play->text(), QStringLiteral("播放"));
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
    QCOMPARE(image->isPlaying(), 0);
    QVERIFY(TestWait::quiet(frames)); // a picture already on its way may still come
    // Taken only after the signal has gone quiet, so the 300 ms that follow must not add a single
    // picture.
    const int frozen = frames.count();
    QTest::qWait(300);
    QCOMPARE(frames.count(), frozen);
    QTest::mouseClick(play, Qt::LeftButton);
    QCOMPARE(play->text(), QStringLiteral("暂停"));
    QCOMPARE(image->isPlaying(), 1);
    WAIT_VERIFY(frames.count() > frozen);
    // The step text follows the engine's flag after every toggle, however often it is pressed.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(step, Qt::LeftButton);
        QCOMPARE(step->text(), image->isStepMode() ? QStringLiteral("停止逐帧播放") : QStringLiteral("开启逐帧播放"));
    }
    // Step mode was off before the loop, so five toggles, an odd number, leave it on; the next
    // click ends it.
    QVERIFY(image->isStepMode());
    QTest::mouseClick(step, Qt::LeftButton);
    QVERIFY(!image->isStepMode());
    w.stopVideo();
    QCOMPARE(iconImage(play->icon()), resourceIcon("video_play_ali.png"));
}

void TestShowVideoPlaybackWidget::closingStopsAndTellsOnce()
{
    ShowVideoPlaybackWidget w;
    QSignalSpy closed(&w, &ShowVideoPlaybackWidget::closeWidget);
    auto *image = w.findChild<VideoImageWidget *>();
    QSignalSpy frames(image->playback(), &VideoPlayback::recvVideoOneFrame);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.playSegment(m_clip, 0.0, 3.0);
    WAIT_VERIFY(frames.count() >= 2);
    // close() returns true only if the window accepts being closed. The signal has to come exactly
    // once, and the pictures have to stop with it.
    QVERIFY(w.close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.isVisible());
    QVERIFY(TestWait::quiet(frames));
    const int after = frames.count();
    QTest::qWait(300);
    QCOMPARE(frames.count(), after); // the engine stopped
}

void TestShowVideoPlaybackWidget::pictureDrawnCentred_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("drawn");
    // The height limits here: 704 × 300 / 576 = 366.67, cut to 366, and (400 - 366) / 2 = 17
    // remains on the left.
    QTest::newRow("704x576 in 400x300") << QSize(704, 576) << QSize(400, 300) << QRect(17, 0, 366, 300);
    // The width limits here: 200 × 90 / 160 = 112.5, cut to 112, with (300 - 112) / 2 = 94 above.
    QTest::newRow("wide in tall") << QSize(160, 90) << QSize(200, 300) << QRect(0, 94, 200, 112);
    QTest::newRow("exact") << QSize(400, 300) << QSize(400, 300) << QRect(0, 0, 400, 300);
}

void TestShowVideoPlaybackWidget::pictureDrawnCentred()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, view);
    QFETCH(QRect, drawn);
    QCOMPARE(VideoImageWidget::targetRect(picture, view), drawn);
    VideoImageWidget w;
    w.resize(view);
    // A white picture on the black background makes the edges exact: the outermost pixels of the
    // rectangle must be white and the pixels next to it black.
    QSharedPointer<QImage> image(new QImage(picture, QImage::Format_RGB32));
    image->fill(Qt::white);
    w.onRecvVideoOneFrame(image);
    // grab() paints the widget into a pixmap, so it need not be shown.
    const QImage shot = w.grab().toImage();
    const int midY = drawn.center().y();
    const int midX = drawn.center().x();
    QCOMPARE(shot.pixelColor(drawn.left(), midY), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(drawn.right(), midY), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(midX, drawn.top()), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(midX, drawn.bottom()), QColor(Qt::white));
    // There is a border to look at only if the picture does not reach the edge. In the first row x
    // = 16 and x = 383 are black, as the picture covers 17 to 382.
    if (drawn.left() > 0)
        QCOMPARE(shot.pixelColor(drawn.left() - 1, midY), QColor(Qt::black));
    if (drawn.right() < view.width() - 1)
        QCOMPARE(shot.pixelColor(drawn.right() + 1, midY), QColor(Qt::black));
    if (drawn.top() > 0)
        QCOMPARE(shot.pixelColor(midX, drawn.top() - 1), QColor(Qt::black));
}

void TestShowVideoPlaybackWidget::openButtonStartFolder()
{
    const QString folder = m_dir.filePath(QStringLiteral("videos"));
    QVERIFY(QDir().mkpath(folder));
    SystemConfig::setLastVideoFilePath(folder);
    QCOMPARE(ShowVideoPlaybackWidget::openStartFolder(), folder);
    const QString missing = m_dir.filePath(QStringLiteral("gone"));
    SystemConfig::setLastVideoFilePath(missing);
    // A remembered folder that no longer exists is replaced by the desktop for this one call,
    // while the setting itself stays.
    QCOMPARE(ShowVideoPlaybackWidget::openStartFolder(),
             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QCOMPARE(SystemConfig::getLastVideoFilePath(), missing); // no setting written
}

// 打开文件 on a recording without picture: the engine would open it and show nothing, its refusal only in the
// log. The window says so, in the video page's words, and goes on showing its clip. A recording with pictures
// takes the clip's place without a word. Both the file dialog and the box are answered by keys through the
// window system.
void TestShowVideoPlaybackWidget::openingARecordingWithoutPictureIsSaid_data()
{
    // Names the kind of recording to make and also goes into its file name, so each row has its
    // own file.
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("said");
    QTest::newRow("sound only") << "sound" << true;
    QTest::newRow("a subtitle track only") << "text" << true;
    QTest::newRow("pictures") << "pictures" << false;
}

void TestShowVideoPlaybackWidget::openingARecordingWithoutPictureIsSaid()
{
    QFETCH(QString, content);
    QFETCH(bool, said);
    const QString chosen = m_dir.filePath(QStringLiteral("chosen-%1.mp4").arg(content));
    // Made only if it is not there yet.
    if (!QFile::exists(chosen)) {
        if (said)
            QVERIFY(VideoFixture::withoutPicture(chosen, content));
        else
            QVERIFY(VideoFixture::h264(chosen, 64, 48, 4.0));
    }
    // An earlier test leaves a folder in this setting that does not exist, so this one sets its
    // own.
    SystemConfig::setLastVideoFilePath(m_dir.path());
    ShowVideoPlaybackWidget w;
    auto *image = w.findChild<VideoImageWidget *>();
    // The pictures that reach the window, and the size of the last one.
    int frames = 0;
    QSize last;
    // With the window as context the lambda runs in its thread, so frames and last need no lock.
    connect(image->playback(), &VideoPlayback::recvVideoOneFrame, &w, [&](QSharedPointer<QImage> picture) {
        ++frames;
        last = picture->size();
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.playSegment(m_clip, 0.0, 3.0);
    WAIT_VERIFY(frames >= 2);

    // The answers are lined up before the button's slot is called, because the dialogs block
    // inside it. Without them the call would wait for a user.
    ModalHelper modal;
    modal.setAnswerThroughWindowSystem(true);
    modal.expectKey(QStringLiteral("打开文件"), Qt::Key_Return,
                    [chosen](QWidget *dialog) { ModalHelper::typeFileName(dialog, chosen); });
    if (said)
        modal.expectKey(
            QStringLiteral("视频文件 %1 中没有图像（没有视频流），无法播放！").arg(QDir::toNativeSeparators(chosen)),
            Qt::Key_Return);
    w.on_btnFile_clicked();
    QVERIFY2(modal.isDone(), qPrintable(modal.report()));
    // Two windows are seen when the recording is refused, the file dialog and the message, and
    // only the dialog when it is accepted.
    QCOMPARE(modal.seen().size(), said ? 2 : 1);
    if (said)
        QCOMPARE(modal.seen().last().title, QStringLiteral("提示"));

    // The pictures that come from now on are of the clip shown before (176 x 144), or of the one chosen (64 x 48).
    const QSize shown = said ? QSize(176, 144) : QSize(64, 48);
    QCOMPARE(image->getFileName(), QFile::encodeName(said ? m_clip : chosen));
    frames = 0;
    // A picture of the earlier clip may still arrive after the change, so the wait goes on until
    // the latest one has the expected size, not just until three have come.
    WAIT_VERIFY(frames >= 3 && last == shown);
    // Either way the window is playing in the end: the old clip was not stopped by the refusal,
    // and the new one starts by itself.
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btnPlay"))->text(), QStringLiteral("暂停"));
}

QTEST_MAIN(TestShowVideoPlaybackWidget)
#include "tst_showvideoplaybackwidget.moc"
