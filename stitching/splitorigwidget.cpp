#include "stitching/splitorigwidget.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

SplitOrigWidget::SplitOrigWidget(QWidget *parent) : QWidget(parent)
{
    QMetaObject::connectSlotsByName(this);
}

void SplitOrigWidget::setRingInfo(int outerRadius, int innerRadius, int centerX, int centerY)
{
    if (outerRadius == m_nOuterR && innerRadius == m_nInnerR && centerX == m_nCenterX && centerY == m_nCenterY)
        return;
    m_nOuterR = outerRadius;
    m_nInnerR = innerRadius;
    m_nCenterX = centerX;
    m_nCenterY = centerY;
    qDebug("设置圆环的信息导致界面刷新!");
    update();
}

void SplitOrigWidget::setYuvInfo(QSharedPointer<VideoYuvInfo> yuvInfo)
{
    if (!m_bRefresh || !yuvInfo || yuvInfo->width <= 0 || yuvInfo->height <= 0 || !yuvInfo->yData || !yuvInfo->uData ||
        !yuvInfo->vData)
        return;
    m_pending = yuvInfo;
}

void SplitOrigWidget::convertPending()
{
    if (!m_pending)
        return;
    const QSharedPointer<VideoYuvInfo> frame = m_pending;
    m_pending.reset();
    convert(*frame);
}

const QImage &SplitOrigWidget::fullImage()
{
    convertPending();
    return m_full;
}

const QImage &SplitOrigWidget::channelImage(int mode)
{
    convertPending();
    switch (mode) {
    case 0:
        return m_y;
    case 1:
        return m_u;
    case 2:
        return m_v;
    case 3:
        return m_r;
    case 4:
        return m_g;
    case 5:
        return m_b;
    default:
        return m_full;
    }
}

void SplitOrigWidget::convert(const VideoYuvInfo &frame)
{
    const int w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || !frame.yData || !frame.uData || !frame.vData)
        return;
    // The planes are wrapped, not copied.
    const cv::Mat y(h, w, CV_8UC1, frame.yData, size_t(w));
    const cv::Mat u(h / 2, w / 2, CV_8UC1, frame.uData, size_t(w / 2));
    const cv::Mat v(h / 2, w / 2, CV_8UC1, frame.vData, size_t(w / 2));
    if (u.empty() || v.empty())
        return;
    cv::resize(u, m_uBig, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    cv::resize(v, m_vBig, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
    // Y, U, V in this order into the YCrCb conversion, as the recordings have always been previewed.
    const std::vector<cv::Mat> yuv = {y, m_uBig, m_vBig};
    cv::merge(yuv, m_merged);
    cv::cvtColor(m_merged, m_bgr, cv::COLOR_YCrCb2BGR);
    std::vector<cv::Mat> c;
    cv::split(m_bgr, c);

    // The images are reused from frame to frame while the size stays; rows are copied one by one since
    // QImage rows are padded to 4 bytes.
    auto reuse = [&](QImage &img, QImage::Format format) {
        if (img.width() != w || img.height() != h || img.format() != format)
            img = QImage(w, h, format);
    };
    auto grey = [&](QImage &img, const cv::Mat &m) {
        reuse(img, QImage::Format_Grayscale8);
        for (int r = 0; r < h; ++r)
            std::memcpy(img.scanLine(r), m.ptr(r), size_t(w));
    };
    auto colour = [&](QImage &img, const cv::Mat &m3) {
        reuse(img, QImage::Format_RGB888);
        for (int r = 0; r < h; ++r)
            std::memcpy(img.scanLine(r), m3.ptr(r), size_t(w) * 3);
    };
    // One channel alone in its own byte position, the other two zero.
    auto alone = [&](QImage &img, int channel) {
        reuse(img, QImage::Format_RGB888);
        for (int r = 0; r < h; ++r) {
            uchar *out = img.scanLine(r);
            const uchar *in = c[size_t(channel)].ptr(r);
            std::memset(out, 0, size_t(w) * 3);
            for (int x = 0; x < w; ++x)
                out[3 * x + channel] = in[x];
        }
    };
    grey(m_y, y);
    grey(m_u, m_uBig);
    grey(m_v, m_vBig);
    alone(m_r, 0);
    alone(m_g, 1);
    alone(m_b, 2);
    colour(m_full, m_bgr);
}

void SplitOrigWidget::setMode(int mode)
{
    if (mode == m_nMode)
        return;
    m_nMode = mode;
    update();
}

void SplitOrigWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    if (!m_bRefresh) {
        qDebug("SplitOrigWidget: 没有启动刷新，直接返回了!");
        return;
    }
    qDebug("SplitOrigWidget: 刷新界面!");
    QImage img = channelImage(m_nMode).copy();
    if (img.isNull())
        return;
    if (img.format() == QImage::Format_Grayscale8)
        img = img.convertToFormat(QImage::Format_RGB888);
    {
        QPainter ip(&img);
        ip.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        ip.setBrush(Qt::NoBrush);
        ip.drawEllipse(QRect(m_nCenterX - m_nOuterR, m_nCenterY - m_nOuterR, 2 * m_nOuterR, 2 * m_nOuterR));
        ip.drawEllipse(QRect(m_nCenterX - m_nInnerR, m_nCenterY - m_nInnerR, 2 * m_nInnerR, 2 * m_nInnerR));
        ip.drawLine(m_nCenterX - m_nOuterR, m_nCenterY, m_nCenterX + m_nOuterR, m_nCenterY);
        ip.drawLine(m_nCenterX, m_nCenterY - m_nOuterR, m_nCenterX, m_nCenterY + m_nOuterR);
    }
    const QRect area = rect();
    if (img.width() > area.width() || img.height() > area.height()) {
        const QImage scaled = img.scaled(area.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
        p.drawImage(QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled);
    } else {
        p.drawImage(QPoint((area.width() - img.width()) / 2, (area.height() - img.height()) / 2), img);
    }
}

void SplitOrigWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton || event->modifiers() != Qt::NoModifier)
        return;
    QMenu *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        const char *text;
        void (SplitOrigWidget::*slot)();
    } entries[] = {
        {"显示Y分量", &SplitOrigWidget::onShowYTriggered},    {"显示U分量", &SplitOrigWidget::onShowUTriggered},
        {"显示V分量", &SplitOrigWidget::onShowVTriggered},    {"显示R分量", &SplitOrigWidget::onShowRTriggered},
        {"显示G分量", &SplitOrigWidget::onShowGTriggered},    {"显示B分量", &SplitOrigWidget::onShowBTriggered},
        {"显示完整图片", &SplitOrigWidget::onShowITriggered}, {"显示去畸变图片", &SplitOrigWidget::onShowNTriggered}};
    for (const auto &e : entries) {
        QAction *a = menu->addAction(tr(e.text));
        connect(a, &QAction::triggered, this, e.slot);
    }
    menu->popup(event->globalPos());
}
