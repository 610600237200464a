/*
 * Shows one video picture at a time, as full colour or as a single Y, U, V, R, G or B view, with a
 * red double ring and cross drawn over it. An incoming frame is only parked; the next request for
 * an image, usually from painting, converts it to RGB and keeps both the packed I420 buffer and
 * the RGB result. The channel views are cut from those two, so the buffer and the full image must
 * come from the same conversion. A right-click menu picks the view.
 */
#include "stitching/splitorigwidget.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

SplitOrigWidget::SplitOrigWidget(QWidget *parent) : QWidget(parent)
{
    QMetaObject::connectSlotsByName(this);
}

// Repeating the current values returns early, so callers may pass the ring with every frame
// without causing repaints.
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

// Keeps just the newest usable frame and requests no repaint. A frame replaced before anyone asks
// for an image is never converted.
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
    // Cleared before converting, so a frame that fails is not tried again on each paint.
    m_pending.reset();
    convert(*frame);
}

// The reference is to the cached member: a later call may convert a newer frame into it. It is
// null before the first frame and after a failed conversion.
const QImage &SplitOrigWidget::fullImage()
{
    convertPending();
    return m_full;
}

const QImage &SplitOrigWidget::channelImage(int mode)
{
    convertPending();
    // Modes outside 0 to 5 get the full picture. The null test also keeps channel views of an
    // earlier frame from showing after a failed conversion.
    if (mode < 0 || mode > 5 || m_full.isNull())
        return m_full;
    // The channel views are made only when one is asked for: the dialog shows one image at a time.
    if (!m_channelsValid)
        makeChannelImages();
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
    default:
        return m_b;
    }
}

bool SplitOrigWidget::toRgb888(const uchar *y, const uchar *u, const uchar *v, int width, int height,
                               std::vector<uchar> &i420, QImage &out)
{
    if (width <= 0 || height <= 0 || !y || !u || !v)
        return false;
    // SDL wants the three planes of one I420 picture one after another, with chroma planes of
    // ceil(w / 2) x ceil(h / 2); the frame record keeps floor(w / 2) columns and rows (an odd size repeats
    // its last chroma column and row).
    const int cw = width / 2, ch = height / 2;
    const int scw = (width + 1) / 2, sch = (height + 1) / 2;
    // For 5 x 3 the given chroma planes are 2 x 1 and the packed ones 3 x 2: 15 bytes of Y plus
    // twice 6, so 27 in all.
    const size_t ySize = size_t(width) * height, cSize = size_t(scw) * sch;
    i420.resize(ySize + 2 * cSize);
    std::memcpy(i420.data(), y, ySize);
    uchar *planes[2] = {i420.data() + ySize, i420.data() + ySize + cSize};
    const uchar *given[2] = {u, v};
    for (int p = 0; p < 2; ++p) {
        if (cw == scw && ch == sch) {
            std::memcpy(planes[p], given[p], cSize);
            continue;
        }
        for (int r = 0; r < sch; ++r) {
            // The source row is clamped to the last one given: at 5 x 3, packed row 1 reads row 0
            // again, and column 2 repeats column 1.
            const uchar *src = given[p] + size_t(std::max(0, std::min(r, ch - 1))) * cw;
            uchar *dst = planes[p] + size_t(r) * scw;
            if (cw > 0) {
                std::memcpy(dst, src, size_t(cw));
                if (scw > cw)
                    dst[cw] = src[cw - 1];
            } else {
                // A picture one pixel wide has no chroma column to repeat; 128 is neutral chroma,
                // so it comes out grey.
                dst[0] = 128;
            }
        }
    }
    // The image is reallocated only when size or format changes, which spares an allocation per
    // frame.
    if (out.width() != width || out.height() != height || out.format() != QImage::Format_RGB888)
        out = QImage(width, height, QImage::Format_RGB888);
    // The player hands its pictures to SDL as I420 textures; SDL_ConvertPixels applies the same YUV
    // conversion (matrix and range chosen for the picture size) that the player's pictures are shown with.
    return SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_IYUV, i420.data(), width, SDL_PIXELFORMAT_RGB24, out.bits(),
                             int(out.bytesPerLine())) == 0;
}

void SplitOrigWidget::convert(const VideoYuvInfo &frame)
{
    const int w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || !frame.yData || !frame.uData || !frame.vData)
        return;
    if (!toRgb888(frame.yData, frame.uData, frame.vData, w, h, m_i420, m_full)) {
        qWarning("SplitOrigWidget: 颜色转换失败 ... %s", SDL_GetError());
        // By now the packed buffer already holds the failed frame, so the old picture is dropped
        // rather than left paired with it.
        m_full = QImage();
        return;
    }
    m_channelsValid = false;
}

// Needs a non-null full image, whose size gives the plane offsets in the packed buffer: at 5 x 3,
// U starts at byte 15 and V at 21.
void SplitOrigWidget::makeChannelImages()
{
    const int w = m_full.width(), h = m_full.height();
    const int cw = (w + 1) / 2;
    const uchar *y = m_i420.data();
    const uchar *planes[2] = {y + size_t(w) * h, y + size_t(w) * h + size_t(cw) * ((h + 1) / 2)};
    auto reuse = [&](QImage &img, QImage::Format format) {
        if (img.width() != w || img.height() != h || img.format() != format)
            img = QImage(w, h, format);
    };
    reuse(m_y, QImage::Format_Grayscale8);
    // Copied row by row because QImage pads its lines to four bytes: a grey row 5 pixels wide
    // takes 8.
    for (int r = 0; r < h; ++r)
        std::memcpy(m_y.scanLine(r), y + size_t(r) * w, size_t(w));
    // Chroma at its own resolution, each sample shown on the two by two pixels it covers.
    QImage *chroma[2] = {&m_u, &m_v};
    for (int p = 0; p < 2; ++p) {
        reuse(*chroma[p], QImage::Format_Grayscale8);
        for (int r = 0; r < h; ++r) {
            // Halving both coordinates finds the sample: pixel (4, 2) of a 5 x 3 picture reads
            // column 2 of chroma row 1.
            const uchar *in = planes[p] + size_t(r / 2) * cw;
            uchar *out = chroma[p]->scanLine(r);
            for (int x = 0; x < w; ++x)
                out[x] = in[x / 2];
        }
    }
    // One colour channel alone in its own place, the other two zero.
    QImage *alone[3] = {&m_r, &m_g, &m_b};
    for (int channel = 0; channel < 3; ++channel) {
        reuse(*alone[channel], QImage::Format_RGB888);
        for (int r = 0; r < h; ++r) {
            const uchar *in = m_full.constScanLine(r);
            uchar *out = alone[channel]->scanLine(r);
            std::memset(out, 0, size_t(w) * 3);
            for (int x = 0; x < w; ++x)
                out[3 * x + channel] = in[3 * x + channel];
        }
    }
    m_channelsValid = true;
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
    // The ring is drawn on a copy, so the cached view stays unmarked for the next paint.
    QImage img = channelImage(m_nMode).copy();
    if (img.isNull())
        return;
    // A greyscale image could not hold the red of the pen.
    if (img.format() == QImage::Format_Grayscale8)
        img = img.convertToFormat(QImage::Format_RGB888);
    {
        // Ring and cross are in picture pixels and are drawn before scaling, so they shrink with
        // the picture. The enclosing block ends this painter before the image is read again.
        QPainter ip(&img);
        ip.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        ip.setBrush(Qt::NoBrush);
        ip.drawEllipse(QRect(m_nCenterX - m_nOuterR, m_nCenterY - m_nOuterR, 2 * m_nOuterR, 2 * m_nOuterR));
        ip.drawEllipse(QRect(m_nCenterX - m_nInnerR, m_nCenterY - m_nInnerR, 2 * m_nInnerR, 2 * m_nInnerR));
        ip.drawLine(m_nCenterX - m_nOuterR, m_nCenterY, m_nCenterX + m_nOuterR, m_nCenterY);
        ip.drawLine(m_nCenterX, m_nCenterY - m_nOuterR, m_nCenterX, m_nCenterY + m_nOuterR);
    }
    const QRect area = rect();
    // Pictures are only ever shrunk; smaller ones are centred at their own size. A 1920 x 1080
    // picture in a 960 x 600 widget becomes 960 x 540, placed 30 pixels down.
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
    // popup() returns at once, so the menu has to outlive this handler; it deletes itself on
    // closing.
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
