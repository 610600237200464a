/*
 * Plays a stretch of a video file in a window of its own and keeps the buttons in step with the
 * player. playSegment stores path and range, stops what was running and starts anew; the play
 * button goes through the same startPlay, which then pauses, resumes or restarts depending on the
 * player's state. The decoding and drawing are left to VideoImageWidget, which is handed the
 * stored path and range at each start. Esc closes the window, and closing stops playback before
 * closeWidget is emitted.
 */
#include "video/showvideoplaybackwidget.h"

#include "app/minisplitter.h"
#include "app/systemconfig.h"
#include "video/miscutils_video.h"
#include "video/showvideoinfowidget.h"
#include "video/videoimagewidget.h"
#include "video/videopagerules.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
const char *const kPlayIcon = ":/images/Resources/png/video_play_ali.png";
const char *const kPauseIcon = ":/images/Resources/png/video_pause_ali.png";
const char *const kStepIcon = ":/images/Resources/png/video_step_play_ali.png";
const char *const kStopIcon = ":/images/Resources/png/video_stop_ali.png";
} // namespace

ShowVideoPlaybackWidget::ShowVideoPlaybackWidget(QWidget *parent) : QWidget(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    // Must come before connectSlotsByName, which finds the buttons by the object names given in
    // setupUi: on_btnPlay_clicked is bound to the child named btnPlay. Renaming either side
    // silently cuts the connection.
    setupUi();
    QMetaObject::connectSlotsByName(this);
    // An explicit hide keeps the window out of sight when its parent is shown; it has to be shown
    // by its own call.
    hide();
}

ShowVideoPlaybackWidget::~ShowVideoPlaybackWidget() = default;

// Slider, time labels, stop button, speed box, file button and information panel are created but
// hidden. They can't simply be dropped: startPlay, stopPlay and setTimeDisplay use several of them
// without a null check.
void ShowVideoPlaybackWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ShowVideoPlaybackWidget"));
    resize(512, 300);
    setWindowTitle(tr("视频滚动播放"));
    auto *vLayoutMain = new QVBoxLayout(this);
    vLayoutMain->setObjectName(QStringLiteral("vLayoutMain"));
    vLayoutMain->setContentsMargins(6, 0, 6, 0);
    auto *splitter = new MiniSplitter(this);
    splitter->setOrientation(Qt::Horizontal);
    vLayoutMain->addWidget(splitter);
    auto *videoRegion = new QWidget(splitter);
    videoRegion->setObjectName(QStringLiteral("videoRegion"));
    splitter->addWidget(videoRegion);
    auto *vLayoutVideo = new QVBoxLayout(videoRegion);
    vLayoutVideo->setObjectName(QStringLiteral("vLayoutVideo"));
    vLayoutVideo->setContentsMargins(0, 0, 0, 0);
    videoWidget = new VideoImageWidget(videoRegion);
    videoWidget->setObjectName(QStringLiteral("videoWidget"));
    vLayoutVideo->addWidget(videoWidget, 1);

    auto *hLayoutSpeed = new QHBoxLayout;
    hLayoutSpeed->setObjectName(QStringLiteral("hLayoutSpeed"));
    hLayoutSpeed->setContentsMargins(6, 0, 6, 0);
    auto timeLabel = [&](const char *name) {
        auto *l = new QLabel(QStringLiteral("00:00:00"), videoRegion);
        l->setObjectName(QLatin1String(name));
        l->setMinimumSize(60, 20);
        l->setMaximumWidth(60);
        l->setFrameShape(QFrame::NoFrame);
        l->setFrameShadow(QFrame::Sunken);
        l->hide();
        return l;
    };
    labelCurrTime = timeLabel("labelCurrTime");
    horizontalSlider = new QSlider(Qt::Horizontal, videoRegion);
    horizontalSlider->setObjectName(QStringLiteral("horizontalSlider"));
    horizontalSlider->setMinimumHeight(20);
    // With both steps at 0, arrow and page keys do not move the slider.
    horizontalSlider->setSingleStep(0);
    horizontalSlider->setPageStep(0);
    horizontalSlider->hide();
    labelStopTime = timeLabel("labelStopTime");
    labelStopTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hLayoutSpeed->addWidget(labelCurrTime);
    hLayoutSpeed->addWidget(horizontalSlider);
    hLayoutSpeed->addWidget(labelStopTime);
    vLayoutVideo->addLayout(hLayoutSpeed);

    auto *hLayoutControl = new QHBoxLayout;
    hLayoutControl->setObjectName(QStringLiteral("hLayoutControl"));
    auto iconButton = [&](const char *name, const char *icon, const QString &text, const QString &tip) {
        auto *b = new QPushButton(QIcon(QLatin1String(icon)), text, videoRegion);
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(32, 32));
        b->setFlat(true);
        b->setToolTip(tip);
        hLayoutControl->addWidget(b);
        return b;
    };
    btnPlay = iconButton("btnPlay", kPlayIcon, tr("播放"), tr("播放/暂停"));
    btnPlay->setAutoDefault(false);
    btnStepPlay = iconButton("btnStepPlay", kStepIcon, tr("开启逐帧播放"), tr("开启/停止逐帧播放"));
    btnStepPlay->setAutoDefault(false);
    btnStepPlay->setAutoRepeat(true);
    btnStepPlay->setAutoRepeatDelay(500);
    btnStepPlay->setAutoRepeatInterval(50);
    btnStop = iconButton("btnStop", kStopIcon, tr("停止/退出"), tr("停止/退出"));
    btnStop->hide();
    hLayoutControl->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cBoxSpeed = new QComboBox(videoRegion);
    cBoxSpeed->setObjectName(QStringLiteral("cBoxSpeed"));
    // Normal speed must stay the first entry, since startPlay and stopPlay go back to it by index
    // 0.
    cBoxSpeed->addItems(
        {tr("正常播放"), tr("2X 快放"), tr("3X 快放"), tr("4X 快放"), tr("2X 慢放"), tr("3X 慢放"), tr("4X 慢放")});
    cBoxSpeed->setEnabled(false);
    cBoxSpeed->hide();
    hLayoutControl->addWidget(cBoxSpeed);
    btnFile = new QPushButton(tr("打开文件"), videoRegion);
    btnFile->setObjectName(QStringLiteral("btnFile"));
    btnFile->setToolTip(tr("打开文件"));
    btnFile->hide();
    hLayoutControl->addWidget(btnFile);
    vLayoutVideo->addLayout(hLayoutControl);

    pInfoWidget = new ShowVideoInfoWidget(videoRegion);
    pInfoWidget->setObjectName(QStringLiteral("pInfoWidget"));
    pInfoWidget->setMaximumHeight(200);
    pInfoWidget->hide();
    vLayoutVideo->addWidget(pInfoWidget);
}

// The maximum is set before the value because a slider clamps its value to its range: going from a
// total of 10 to 60, a current 30 set first would end up as 10.
void ShowVideoPlaybackWidget::setTimeDisplay(int current, int total)
{
    horizontalSlider->setMaximum(total);
    horizontalSlider->setValue(current);
    labelCurrTime->setText(VideoPageRules::timeText(current));
    labelStopTime->setText(VideoPageRules::timeText(total));
}

void ShowVideoPlaybackWidget::playSegment(const QString &mp4Path, double startSeconds, double stopSeconds)
{
    m_path = mp4Path;
    m_segmentStart = startSeconds;
    m_segmentEnd = stopSeconds;
    // stopPlay leaves path and range untouched, so they can be stored before it and are what
    // startPlay reads next.
    stopPlay();
    startPlay(true);
}

void ShowVideoPlaybackWidget::stopVideo()
{
    stopPlay();
}

// With force, playback starts from the stored path whatever the player is doing, so callers run
// stopPlay first. Without it, isPlaying decides, and it is no plain yes or no: 1 is playing, 0 is
// paused, and other values mean there is nothing to toggle.
void ShowVideoPlaybackWidget::startPlay(bool force)
{
    if (force) {
        btnPlay->setIcon(QIcon(QLatin1String(kPauseIcon)));
        btnPlay->setEnabled(true);
        btnStop->setEnabled(true);
        horizontalSlider->setEnabled(true);
        btnStepPlay->setEnabled(true);
        cBoxSpeed->setCurrentIndex(0);
        videoWidget->startPlay(m_path, m_segmentStart, m_segmentEnd);
        m_timer->start();
        btnPlay->setText(tr("暂停"));
        return;
    }
    switch (videoWidget->isPlaying()) {
    case 1:
        btnPlay->setIcon(QIcon(QLatin1String(kPlayIcon)));
        btnPlay->setText(tr("播放"));
        videoWidget->togglePause();
        break;
    case 0:
        btnPlay->setIcon(QIcon(QLatin1String(kPauseIcon)));
        btnPlay->setText(tr("暂停"));
        videoWidget->togglePause();
        break;
    default:
        // Nothing is loaded, for example after stopPlay, so the stored segment starts again from
        // its beginning. Without an existing file the buttons stay as they are.
        if (m_path.isEmpty() || !QFileInfo::exists(m_path))
            return;
        videoWidget->startPlay(m_path, m_segmentStart, m_segmentEnd);
        btnPlay->setIcon(QIcon(QLatin1String(kPauseIcon)));
        cBoxSpeed->setCurrentIndex(0);
        m_timer->start();
        btnPlay->setText(tr("暂停"));
        break;
    }
}

// Also runs when nothing has been started, as before the first segment or on closing an idle
// window, so the player's stopPlay must cope with that.
void ShowVideoPlaybackWidget::stopPlay()
{
    qDebug("停止视频播放器!");
    m_timer->stop();
    setTimeDisplay(0, 0);
    videoWidget->stopPlay();
    btnPlay->setIcon(QIcon(QLatin1String(kPlayIcon)));
    cBoxSpeed->setCurrentIndex(0);
}

void ShowVideoPlaybackWidget::on_btnPlay_clicked()
{
    qDebug("开始播放视频文件!");
    startPlay(false);
}

void ShowVideoPlaybackWidget::on_btnStepPlay_clicked()
{
    videoWidget->toggleStepMode();
    // Asks the player after the toggle instead of keeping a flag here, so the text follows its
    // real mode and names what the next click does.
    btnStepPlay->setText(videoWidget->isStepMode() ? tr("停止逐帧播放") : tr("开启逐帧播放"));
}

QString ShowVideoPlaybackWidget::openStartFolder()
{
    // The video folder setting; it is only read here (the folder chosen is not remembered).
    const QString folder = SystemConfig::getLastVideoFilePath();
    // The empty check is needed: QDir takes an empty path as the current directory, which would
    // pass as existing.
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    qDebug("此视频目录不存在 strPath ... %s", qPrintable(folder));
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void ShowVideoPlaybackWidget::on_btnFile_clicked()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("打开文件"), openStartFolder(), QStringLiteral("%1 (*%2)").arg(tr("视频文件"), QStringLiteral("mp4")));
    // An empty path means the dialog was cancelled. Choosing the current file again does not
    // interrupt it.
    if (path.isEmpty() || path == m_path)
        return;
    // The engine would open such a file and show nothing, its refusal only in the log: the clip shown stays.
    if (MiscUtils::isRecordingWithoutPicture(path)) {
        qWarning("on_btnFile_clicked: 视频文件中没有视频流 ... %s", qUtf8Printable(path));
        QMessageBox::warning(this, tr("提示"), MiscUtils::recordingWithoutPictureText(path));
        return;
    }
    m_path = path;
    stopPlay();
    startPlay(true);
}

namespace
{
// The cast is valid only for key events, ShortcutOverride included, so callers must know the type
// first. Esc with a modifier such as Shift does not match.
bool isPlainEscape(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
}
} // namespace

bool ShowVideoPlaybackWidget::event(QEvent *event)
{
    // Esc here is for this window: the main window's exit shortcut, which keys of its tool windows reach too,
    // must not take it first.
    if (event->type() == QEvent::ShortcutOverride && isPlainEscape(event)) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing the shortcut, and keyPressEvent then closes the window.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShowVideoPlaybackWidget::keyPressEvent(QKeyEvent *event)
{
    if (isPlainEscape(event)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShowVideoPlaybackWidget::closeEvent(QCloseEvent *event)
{
    qDebug("ShowVideoPlaybackWidget: 窗口关闭事件!");
    // Closing normally just hides the widget, so playback would run on unseen without this. The
    // signal goes out last, when the player has already been told to stop.
    stopPlay();
    QWidget::closeEvent(event);
    emit closeWidget();
}
