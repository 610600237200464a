#pragma once

#include <QImage>
#include <QSharedPointer>
#include <QWidget>

#include <vector>

#include "datafiles/videoyuvinfo.h"

// The ring preview of the stitching parameter dialog: the current video frame (or one of its channels)
// with the ring's centre and its outer and inner circles drawn over it in red.
class SplitOrigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SplitOrigWidget(QWidget *parent = nullptr);

    void setRingInfo(int outerRadius, int innerRadius, int centerX, int centerY);
    void setRefreshEnabled(bool enabled) { m_bRefresh = enabled; }
    bool isRefreshEnabled() const { return m_bRefresh; }
    // Keeps the newest frame; it is converted when the preview is next painted (or its images are read),
    // so a hidden dialog costs almost nothing per frame.
    void setYuvInfo(QSharedPointer<VideoYuvInfo> yuvInfo);
    int displayMode() const { return m_nMode; }

    // The seven images of the newest frame (converted on demand).
    const QImage &fullImage();
    const QImage &channelImage(int mode);
    // Converts a frame's planes into the full image now (the channel images follow when asked for).
    void convert(const VideoYuvInfo &frame);
    // The colours the video player shows for these planes (4:2:0, chroma planes of width / 2 columns and
    // height / 2 rows), through SDL's own YUV conversion; i420 is working space kept by the caller.
    static bool toRgb888(const uchar *y, const uchar *u, const uchar *v, int width, int height,
                         std::vector<uchar> &i420, QImage &out);

public slots:
    void onShowYTriggered() { setMode(0); }
    void onShowUTriggered() { setMode(1); }
    void onShowVTriggered() { setMode(2); }
    void onShowRTriggered() { setMode(3); }
    void onShowGTriggered() { setMode(4); }
    void onShowBTriggered() { setMode(5); }
    void onShowITriggered() { setMode(6); }
    void onShowNTriggered() { setMode(7); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setMode(int mode);
    void convertPending();
    void makeChannelImages();

    QImage m_full, m_y, m_u, m_v, m_r, m_g, m_b;
    int m_nMode = 6;
    bool m_bRefresh = false;
    int m_nOuterR = 250;
    int m_nInnerR = 230;
    int m_nCenterX = 448;
    int m_nCenterY = 256;
    QSharedPointer<VideoYuvInfo> m_pending;
    // The newest frame's planes as one I420 picture, kept from frame to frame.
    std::vector<uchar> m_i420;
    bool m_channelsValid = false;
};
