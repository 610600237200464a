#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;
class QKeyEvent;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class ShowVideoInfoWidget;
class VideoImageWidget;

// The floating clip window (视频滚动播放): plays the stretch of the recording around a chosen depth in a
// loop, with a play/pause and a slow-step button.
class ShowVideoPlaybackWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowVideoPlaybackWidget(QWidget *parent = nullptr);
    ~ShowVideoPlaybackWidget() override;

    void playSegment(const QString &mp4Path, double startSeconds, double stopSeconds);
    void stopVideo();
    void setTimeDisplay(int current, int total);
    // The folder the hidden open button starts in.
    static QString openStartFolder();

signals:
    void closeWidget();

public slots:
    void on_btnFile_clicked();
    void on_btnPlay_clicked();
    void on_btnStepPlay_clicked();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void startPlay(bool force);
    void stopPlay();

    QString m_path;
    QTimer *m_timer = nullptr;
    double m_segmentStart = -100.0;
    double m_segmentEnd = -100.0;

    VideoImageWidget *videoWidget = nullptr;
    QLabel *labelCurrTime = nullptr;
    QSlider *horizontalSlider = nullptr;
    QLabel *labelStopTime = nullptr;
    QPushButton *btnPlay = nullptr;
    QPushButton *btnStepPlay = nullptr;
    QPushButton *btnStop = nullptr;
    QComboBox *cBoxSpeed = nullptr;
    QPushButton *btnFile = nullptr;
    ShowVideoInfoWidget *pInfoWidget = nullptr;
};
