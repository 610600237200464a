#pragma once

#include <QImage>
#include <QSharedPointer>
#include <QWidget>

#include <opencv2/core.hpp>

#include "video/videoyuvinfo.h"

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
    // Converts a frame's planes into the seven images now.
    void convert(const VideoYuvInfo &frame);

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

    QImage m_full, m_y, m_u, m_v, m_r, m_g, m_b;
    int m_nMode = 6;
    bool m_bRefresh = false;
    int m_nOuterR = 250;
    int m_nInnerR = 230;
    int m_nCenterX = 448;
    int m_nCenterY = 256;
    QSharedPointer<VideoYuvInfo> m_pending;
    // Working images kept from frame to frame.
    cv::Mat m_uBig, m_vBig, m_merged, m_bgr;
};
