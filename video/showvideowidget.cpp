#include "video/showvideowidget.h"

#include "app/minisplitter.h"
#include "datafiles/depthfilelayout.h"
#include "datafiles/fileoperation.h"
#include "datafiles/miscutils.h"
#include "datafiles/regularfile.h"
#include "stitching/imagesplit.h"
#include "stitching/showsplitwidget.h"
#include "stitching/splitsetupdlg.h"
#include "video/cliptimeline.h"
#include "video/miscutils_video.h"
#include "video/showvideoinfowidget.h"
#include "video/videopagerules.h"
#include "video/videoplayer.h"
#include "video/videowidget.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace
{
const char *const kPlayIcon = ":/images/Resources/png/video_play_ali.png";
const char *const kPauseIcon = ":/images/Resources/png/video_pause_ali.png";
const char *const kStepIcon = ":/images/Resources/png/video_step_play_ali.png";
const char *const kStopIcon = ":/images/Resources/png/video_stop_ali.png";

int scaled(int v)
{
    return MiscUtils::getScaledSize(v, false);
}
} // namespace

ShowVideoWidget::ShowVideoWidget(QWidget *parent) : QWidget(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    m_splitSetupDlg = new SplitSetupDlg(this);
    m_fileHeader = QSharedPointer<FileHeader>(new FileHeader);
    std::memset(m_fileHeader.data(), 0, sizeof(FileHeader));
    setupUi();
    QMetaObject::connectSlotsByName(this);
    VideoPlayer::registerMetaTypes();
    connect(m_timer, &QTimer::timeout, this, &ShowVideoWidget::onTimeUpdate);
    connect(videoWidget, &VideoWidget::videoInfoChanged, pInfoWidget, &ShowVideoInfoWidget::onVideoInfoChanged);
    connect(videoWidget, &VideoWidget::frameInfoChanged, pInfoWidget, &ShowVideoInfoWidget::onFrameInfoChanged);
    connect(videoWidget, &VideoWidget::yuvInfoChanged, this, &ShowVideoWidget::onYuvInfoChanged);
    connect(videoWidget, &VideoWidget::yuvInfoChanged, pSplitWidget, &ShowSplitWidget::onYuvInfoChanged);
}

ShowVideoWidget::~ShowVideoWidget()
{
    qDebug("关闭视频播放界面！");
    if (videoWidget->status() != -1)
        stopPlaying();
    pSplitWidget->stopSplit();
    // The player stops before the panels it feeds go.
    videoWidget->stop();
    delete pInfoWidget;
    pInfoWidget = nullptr;
    delete pSplitWidget;
    pSplitWidget = nullptr;
    delete m_splitSetupDlg;
    m_splitSetupDlg = nullptr;
}

void ShowVideoWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ShowVideoWidget"));
    resize(1280, 720);
    vLayoutMain = new QVBoxLayout(this);
    vLayoutMain->setObjectName(QStringLiteral("vLayoutMain"));
    vLayoutMain->setContentsMargins(6, 0, 6, 0);
    splitter = new MiniSplitter(this);
    splitter->setOrientation(Qt::Horizontal);
    vLayoutMain->addWidget(splitter, 1);

    videoRegion = new QWidget(splitter);
    videoRegion->setObjectName(QStringLiteral("videoRegion"));
    auto *vLayoutVideo = new QVBoxLayout(videoRegion);
    vLayoutVideo->setObjectName(QStringLiteral("vLayoutVideo"));
    vLayoutVideo->setContentsMargins(0, 0, 0, 0);
    videoWidget = new VideoWidget(videoRegion);
    videoWidget->setObjectName(QStringLiteral("videoWidget"));
    vLayoutVideo->addWidget(videoWidget, 1);

    auto *hLayoutSpeed = new QHBoxLayout;
    hLayoutSpeed->setObjectName(QStringLiteral("hLayoutSpeed"));
    hLayoutSpeed->setContentsMargins(6, 0, 6, 0);
    labelCurrTime = new QLabel(QStringLiteral("00:00:00"), videoRegion);
    labelCurrTime->setObjectName(QStringLiteral("labelCurrTime"));
    labelCurrTime->setMinimumSize(scaled(60), scaled(20));
    labelCurrTime->setMaximumWidth(scaled(60));
    horizontalSlider = new QSlider(Qt::Horizontal, videoRegion);
    horizontalSlider->setObjectName(QStringLiteral("horizontalSlider"));
    horizontalSlider->setMinimumHeight(scaled(20));
    horizontalSlider->setSingleStep(0);
    horizontalSlider->setPageStep(0);
    labelStopTime = new QLabel(QStringLiteral("00:00:00"), videoRegion);
    labelStopTime->setObjectName(QStringLiteral("labelStopTime"));
    labelStopTime->setMinimumSize(scaled(60), scaled(20));
    labelStopTime->setMaximumWidth(scaled(60));
    labelStopTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hLayoutSpeed->addWidget(labelCurrTime);
    hLayoutSpeed->addWidget(horizontalSlider);
    hLayoutSpeed->addWidget(labelStopTime);
    vLayoutVideo->addLayout(hLayoutSpeed);

    // The controls and the stream panel lie under both panes, not in the video's: the stitching page
    // opening beside the video halves only the picture and its time line, and no button moves away from
    // where the user last clicked it.
    auto *hLayoutControl = new QHBoxLayout;
    hLayoutControl->setObjectName(QStringLiteral("hLayoutControl"));
    auto iconButton = [&](const char *name, const char *icon, const QString &tip) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        b->setIcon(QIcon(QLatin1String(icon)));
        b->setIconSize(QSize(scaled(32), scaled(32)));
        b->setToolTip(tip);
        hLayoutControl->addWidget(b);
        return b;
    };
    btnPlay = iconButton("btnPlay", kPlayIcon, tr("播放/暂停"));
    btnPlay->setAutoDefault(false);
    btnStepPlay = iconButton("btnStepPlay", kStepIcon, tr("逐帧播放"));
    btnStepPlay->setAutoDefault(false);
    btnStepPlay->setAutoRepeat(true);
    btnStepPlay->setAutoRepeatDelay(500);
    btnStepPlay->setAutoRepeatInterval(50);
    btnStop = iconButton("btnStop", kStopIcon, tr("停止"));
    // Why stitching cannot be set up for this recording; it takes only the room left, so a long path never
    // pushes the buttons.
    labelDepthNote = new QLabel(this);
    labelDepthNote->setObjectName(QStringLiteral("labelDepthNote"));
    labelDepthNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelDepthNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    hLayoutControl->addWidget(labelDepthNote, 1);
    hLayoutControl->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cBoxSpeed = new QComboBox(this);
    cBoxSpeed->setObjectName(QStringLiteral("cBoxSpeed"));
    cBoxSpeed->addItems(
        {tr("正常播放"), tr("2X 快放"), tr("3X 快放"), tr("4X 快放"), tr("2X 慢放"), tr("3X 慢放"), tr("4X 慢放")});
    cBoxSpeed->setEnabled(false);
    hLayoutControl->addWidget(cBoxSpeed);
    auto textButton = [&](const char *name, const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        hLayoutControl->addWidget(b);
        return b;
    };
    btnSplitSetup = textButton("btnSplitSetup", tr("拼接设置"), tr("拼接参数设置"));
    btnStartSpliting = textButton("btnStartSpliting", tr("启动拼接"), tr("启动/停止拼接"));
    btnFile = textButton("btnFile", tr("文件"), tr("打开文件"));
    vLayoutMain->addLayout(hLayoutControl);

    pInfoWidget = new ShowVideoInfoWidget(this);
    pInfoWidget->setObjectName(QStringLiteral("pInfoWidget"));
    pInfoWidget->setMaximumHeight(scaled(200));
    vLayoutMain->addWidget(pInfoWidget);

    pSplitWidget = new ShowSplitWidget(splitter);
    pSplitWidget->setObjectName(QStringLiteral("pSplitWidget"));
    pSplitWidget->setMinimumWidth(500);
    pSplitWidget->hide();
    splitter->addWidget(videoRegion);
    splitter->addWidget(pSplitWidget);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
}

void ShowVideoWidget::setDataFilePath(const QString &path)
{
    m_dataFilePath = path;
}

void ShowVideoWidget::startSplit()
{
    pSplitWidget->startSplit();
}

void ShowVideoWidget::stopSplit()
{
    pSplitWidget->stopSplit();
}

void ShowVideoWidget::setFileHeaderInfo(QSharedPointer<FileHeader> header)
{
    pSplitWidget->setFileHeaderInfo(header);
}

void ShowVideoWidget::setPlayIcon(bool playIcon)
{
    btnPlay->setIcon(QIcon(QLatin1String(playIcon ? kPlayIcon : kPauseIcon)));
}

void ShowVideoWidget::showTime(int position, int duration)
{
    horizontalSlider->setMaximum(duration);
    horizontalSlider->setValue(position);
    labelCurrTime->setText(VideoPageRules::timeText(position));
    labelStopTime->setText(VideoPageRules::timeText(duration));
}

void ShowVideoWidget::startPlaying(bool newFile)
{
    if (newFile) {
        setPlayIcon(false);
        btnPlay->setEnabled(true);
        btnStop->setEnabled(true);
        horizontalSlider->setEnabled(true);
        btnStepPlay->setEnabled(true);
        cBoxSpeed->setCurrentIndex(0);
        cBoxSpeed->setEnabled(false);
        btnSplitSetup->setEnabled(m_depthFileFound);
        showDepthNote(!m_depthFileFound);
        m_stitchReady = false;
        btnStartSpliting->setEnabled(false);
        videoWidget->play(m_videoFilePath);
        pSplitWidget->setStepMode(false);
        pSplitWidget->setVideoFilePath(m_videoFilePath);
        m_timer->start();
        return;
    }
    m_depthFileFound = !m_depthFilePath.isEmpty() && QFileInfo::exists(m_depthFilePath);
    const int playing = videoWidget->isPlaying();
    if (playing == 0 || playing == 1) {
        setPlayIcon(playing == 1);
        videoWidget->togglePause();
        pSplitWidget->setStepMode(false);
        if (!m_depthFileFound) {
            // The depth file went away while the recording was open.
            btnSplitSetup->setEnabled(false);
            showDepthNote(true);
        }
        return;
    }
    if (m_videoFilePath.isEmpty() || !QFileInfo::exists(m_videoFilePath))
        return;
    videoWidget->play(m_videoFilePath);
    setPlayIcon(false);
    cBoxSpeed->setCurrentIndex(0);
    pSplitWidget->setStepMode(false);
    btnSplitSetup->setEnabled(m_depthFileFound);
    showDepthNote(!m_depthFileFound);
    m_stitchReady = false;
    btnStartSpliting->setEnabled(false);
    m_timer->start();
}

void ShowVideoWidget::showDepthNote(bool missing)
{
    // Stitching needs the recording's depth file: say which file was looked for.
    const QString text = missing && !m_depthFilePath.isEmpty()
                             ? tr("未找到深度文件 %1，不能拼接").arg(QDir::toNativeSeparators(m_depthFilePath))
                             : QString();
    labelDepthNote->setText(text);
    labelDepthNote->setToolTip(text);
}

void ShowVideoWidget::stopPlaying()
{
    qDebug("停止视频播放器!");
    keepEveryPicture(false);
    m_timer->stop();
    showTime(0, 0);
    videoWidget->stop();
    pSplitWidget->stopSplit();
    setPlayIcon(true);
    cBoxSpeed->setCurrentIndex(0);
    pSplitWidget->setStepMode(false);
    btnSplitSetup->setEnabled(false);
    btnStartSpliting->setEnabled(false);
    m_stitchReady = false;
    m_depthFileFound = false;
    showDepthNote(false);
    btnStartSpliting->setText(tr("启动拼接"));
    pSplitWidget->hide();
}

void ShowVideoWidget::on_btnPlay_clicked()
{
    qDebug("开始播放视频文件!");
    startPlaying(false);
}

void ShowVideoWidget::on_btnStop_clicked()
{
    qDebug("停止播放视频文件!");
    stopPlaying();
}

void ShowVideoWidget::on_btnStepPlay_clicked()
{
    videoWidget->stepFrame();
    pSplitWidget->setStepMode(true);
}

void ShowVideoWidget::on_btnFile_clicked()
{
    qDebug("打开播放视频文件!");
    const QString start = m_dataFilePath.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                                                   : QFileInfo(m_dataFilePath).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, tr("文件名"), start, tr("视频文件 (*.MP4)"));
    openVideoFile(path);
}

void ShowVideoWidget::openVideoFile(const QString &path)
{
    // The file the player has open is left playing; once it has stopped (a run ended, the page was left),
    // choosing it again is the way to play it again.
    if (path.isEmpty() || (path == m_videoFilePath && videoWidget->status() != -1))
        return;
    m_videoFilePath = path;
    stopPlaying();
    m_depthFilePath = VideoPageRules::depthFilePath(path);
    m_depthFileFound = QFileInfo::exists(m_depthFilePath);
    m_imageFilePath = VideoPageRules::freeImageFilePath(path);
    // The player would open such a file and show nothing, its refusal only in the log.
    if (MiscUtils::isRecordingWithoutPicture(path)) {
        qWarning("openVideoFile: 视频文件中没有视频流 ... %s", qUtf8Printable(path));
        // Nothing to play: no play button that would play nothing without a word either.
        for (QWidget *control : {static_cast<QWidget *>(btnPlay), static_cast<QWidget *>(btnStepPlay),
                                 static_cast<QWidget *>(btnStop), static_cast<QWidget *>(horizontalSlider)})
            control->setEnabled(false);
        QMessageBox::warning(this, tr("提示"), MiscUtils::recordingWithoutPictureText(path));
        return;
    }
    startPlaying(true);
}

void ShowVideoWidget::on_btnSplitSetup_clicked()
{
    const int playing = videoWidget->isPlaying();
    if (playing == 1) {
        qDebug("videoWidget->isPlaying() ... %d", playing);
        startPlaying(false);
    }
    m_frameInfoList.clear();
    pSplitWidget->clearFrameInfoList();
    if (!QFileInfo::exists(m_depthFilePath)) {
        m_depthFileFound = false;
        btnSplitSetup->setEnabled(false);
        showDepthNote(true);
        if (!m_depthFilePath.isEmpty()) // no recording chosen yet: nothing to say
            QMessageBox::warning(this, tr("提示"), labelDepthNote->text());
        return;
    }
    // Records read in a layout not their own give counters of no place in the hole, which the stitching
    // would fill with wall that was never there: such a file is refused, saying why.
    const QString refusal = depthFileRefusal();
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, tr("提示"), refusal);
        return;
    }
    {
        FileOperation file;
        if (file.openFile(m_depthFilePath, FileOperation::ModeRead, FileOperation::KindDepth, m_fileHeader.data()))
            file.readDepthRecords(m_frameInfoList);
    }
    pSplitWidget->setFrameInfoList(m_frameInfoList);
    // Each picture takes the record of its own frame index: the recording's pictures, from its sample table, tell
    // which have one, and which numbering the records use where its first picture is stamped after 0.
    const ClipTimeline timeline = ClipTimeline::read(m_videoFilePath);
    pSplitWidget->setRecordingPictures(timeline.pictureRuns(), timeline.firstPictureAt(),
                                       timeline.secondsOf(timeline.firstPictureAt()));
    qDebug("on_btnSplitSetup_clicked: pixel_wide ... %d", int(m_fileHeader->lynxHeader.width));
    m_splitSetupDlg->setFileHeaderInfo(m_fileHeader);

    qint64 first = 0, last = 0;
    pInfoWidget->getFrameIndex(first, last);
    if (!m_frameInfoList.isEmpty())
        qDebug("最后一个深度为 ... %fm",
               m_frameInfoList.last()->nEncoder * MiscUtils::getHeaderPulseStep(&m_fileHeader->lynxHeader) / 1000.0);
    qDebug("数据匹配 ... %d, %lld, %lld", int(m_frameInfoList.size()), first, last);
    QString mismatch;
    if (!timeline.pictureRuns().isEmpty())
        mismatch = VideoPageRules::depthRecordsRefusal(pSplitWidget->recordIndex(), timeline.pictureRuns());
    else if (!VideoPageRules::framesMatch(m_frameInfoList.size(), first, last))
        mismatch =
            tr("深度文件有 %1 条记录，视频的帧序号为 %2 ~ %3。").arg(m_frameInfoList.size()).arg(first).arg(last);
    if (!mismatch.isEmpty()) {
        QMessageBox::warning(this, tr("提示"),
                             tr("视频文件和数据文件不匹配，无法启动拼接功能！") + QLatin1Char('\n') + mismatch);
        return;
    }
    if (m_splitSetupDlg->exec() == QDialog::Accepted) {
        m_splitSetupDlg->getFileHeaderInfo(m_fileHeader);
        pSplitWidget->setFileHeaderInfo(m_fileHeader);
        // A new run never reuses the file of an earlier one: opening it would truncate that survey.
        m_imageFilePath = VideoPageRules::freeImageFilePath(m_videoFilePath);
        pSplitWidget->setQsiFilePath(m_imageFilePath);
        m_stitchReady = true;
        // From the set-up on, until playback stops: pictures decoded while paused before stitching is
        // switched on are the ones it will take first.
        keepEveryPicture(true);
        if (pSplitWidget->isHidden()) {
            // Opened beside the video, the two share the width evenly (the stretch of the panes); the
            // stitching page's own width would otherwise take most of it.
            pSplitWidget->show();
            const int half = qMax(1, splitter->width() / 2);
            splitter->setSizes({half, half});
        }
        on_btnStepPlay_clicked();
        on_btnStepPlay_clicked();
        pSplitWidget->startSplit();
        btnStartSpliting->setEnabled(true);
    } else {
        m_stitchReady = false;
    }
}

QString ShowVideoWidget::depthFileRefusal() const
{
    const QString named = QDir::toNativeSeparators(m_depthFilePath);
    // A named pipe or a folder in the depth file's place is said, and never opened: a pipe would wait for a writer.
    const RegularFile::Entry entry = RegularFile::inspect(m_depthFilePath);
    if (entry.kind != RegularFile::Regular && entry.kind != RegularFile::Missing)
        return tr("深度文件 %1 %2，无法启动拼接功能！").arg(named, RegularFile::notReadText(entry));
    QFile file;
    DepthFileLayout layout;
    if (!RegularFile::openForReading(file, m_depthFilePath, "depthFileRefusal") || !layout.inspect(file, file.size()))
        return tr("深度文件 %1 无法读取，无法启动拼接功能！").arg(named);
    if (layout.isOld())
        return tr("深度文件 %1 是旧版本格式（每条记录 40 字节），无法启动拼接功能！请先用“文件修复”中的“QSV文件修复”"
                  "把它升级为新版本。")
            .arg(named);
    if (layout.spareBytes() != 0)
        return tr("深度文件 %1 的长度不是整条记录（每条记录 %2 字节，末尾多出 %3 "
                  "字节），文件可能已损坏，无法启动拼接功能！")
            .arg(named)
            .arg(layout.recordBytes())
            .arg(layout.spareBytes());
    return QString();
}

void ShowVideoWidget::on_btnStartSpliting_clicked()
{
    if (btnStartSpliting->text() == tr("启动拼接")) {
        pSplitWidget->setSplitEnabled(true);
        btnStartSpliting->setText(tr("暂停拼接"));
    } else {
        btnStartSpliting->setText(tr("启动拼接"));
        on_btnPlay_clicked();
        pSplitWidget->setSplitEnabled(false);
    }
}

void ShowVideoWidget::keepEveryPicture(bool keep)
{
    // A recording is a file: its stitching takes every picture, however busy the machine, and two runs
    // of one recording give one survey. The player shows the next picture only once the stitching has
    // room for it, and drops none for lateness.
    ImageSplit *engine = pSplitWidget->engine();
    videoWidget->player()->setKeepEveryPicture(keep, [engine] { return engine->queuedFrames() < kStitchBacklog; });
}

void ShowVideoWidget::on_horizontalSlider_actionTriggered(int action)
{
    if (videoWidget->isPlaying() == -1)
        return;
    if (action <= QAbstractSlider::SliderNoAction || action >= QAbstractSlider::SliderToMinimum)
        return;
    m_timer->stop();
    const int x = horizontalSlider->mapFromGlobal(QCursor::pos()).x();
    const QRect r = horizontalSlider->rect();
    const int seconds = VideoPageRules::sliderSeconds(x, horizontalSlider->minimum(), horizontalSlider->maximum(),
                                                      r.right() - r.left() + 1);
    videoWidget->seek(seconds);
    labelCurrTime->setText(VideoPageRules::timeText(seconds));
    horizontalSlider->setSliderPosition(seconds);
    m_timer->start();
}

void ShowVideoWidget::on_cBoxSpeed_currentIndexChanged(int index)
{
    int position = 0, duration = 0;
    videoWidget->getPosition(position, duration);
    videoWidget->setSpeed(index + 1);
    videoWidget->seek(position);
}

void ShowVideoWidget::onTimeUpdate()
{
    int position = 0, duration = 0;
    videoWidget->getPosition(position, duration);
    // The end is the last picture shown, not the whole seconds meeting: a recording whose last picture
    // lies before its last whole second would never end, one that runs past it would lose its last
    // pictures, and a stitching run its last strips. Nothing open (-1) ends the same way.
    if (position < 0 || duration < 0 || videoWidget->player()->hasPlayedToEnd())
        on_btnStop_clicked();
    else
        showTime(position, duration);
}

void ShowVideoWidget::onYuvInfoChanged(QSharedPointer<VideoYuvInfo> yuvInfo)
{
    m_splitSetupDlg->setYuvInfo(yuvInfo);
}

void ShowVideoWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (videoWidget->status() == -1) {
        setPlayIcon(true);
        btnPlay->setEnabled(false);
        btnStepPlay->setEnabled(false);
        btnStop->setEnabled(false);
        cBoxSpeed->setCurrentIndex(0);
        cBoxSpeed->setEnabled(false);
        horizontalSlider->setEnabled(false);
        btnSplitSetup->setEnabled(false);
        btnStartSpliting->setEnabled(false);
    }
    m_stitchReady = false;
    m_depthFileFound = false;
    btnStartSpliting->setText(tr("启动拼接"));
    pSplitWidget->hide();
}
