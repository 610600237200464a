/*
 * Shows a scrolling strip through a display image of the widget's size, used as a ring: row r of
 * the recording lands on row r modulo the height, overwriting older rows. Showing or resizing the
 * widget creates that image, and appending does nothing before then. Each append copies its rows
 * in, notes the band's position and repaints at once; painting only copies from the display image.
 * A strip end of zero stands for an empty view.
 */
#include "stitching/splitspreadwidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

SplitSpreadWidget::SplitSpreadWidget(QWidget *parent) : QWidget(parent)
{
    // Qt then erases no background, so paintEvent has to cover every exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QMetaObject::connectSlotsByName(this);
}

// The new image starts white, so showing or resizing drops the strip drawn so far. The size is
// raised to at least 1 by 1 because a QImage of zero size would be null.
void SplitSpreadWidget::newDisplayImage(const char *what)
{
    const QSize size = this->size().expandedTo(QSize(1, 1));
    m_pImage.reset(new QImage(size, QImage::Format_RGB16));
    m_pImage->fill(Qt::white);
    qDebug("%s ... %d, %d", what, m_pImage->width(), m_pImage->height());
}

void SplitSpreadWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    newDisplayImage("控件显示, 重新生成QImage大小为");
}

void SplitSpreadWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    newDisplayImage("控件大小改变, 重新生成QImage大小为");
}

void SplitSpreadWidget::clearImage()
{
    if (m_pImage)
        m_pImage->fill(Qt::white);
    // The zero strip end makes the next paint fill white, so the height left over from the last
    // band is not used.
    m_nLastStartRow = 0;
    m_nStripEnd = 0;
}

void SplitSpreadWidget::appendSplitImage(QSharedPointer<QImage> image, float pitch, float roll, float azimuth,
                                         double depth, int startRow, bool back, bool fusion)
{
    Q_UNUSED(pitch)
    Q_UNUSED(roll)
    Q_UNUSED(azimuth)
    Q_UNUSED(depth)
    Q_UNUSED(fusion)
    // Nothing to draw into, or nothing to draw.
    if (!m_pImage || !image || image->isNull())
        return;
    const int W = m_pImage->width(), H = m_pImage->height(), L = m_nLeftMargin;
    if (W <= L || H < 1)
        return;
    int h = image->height();
    qint64 y = startRow;
    // Only the width is fitted; rows stay one to one so that positions still match startRow. The
    // format must equal the display image's for the raw copy below.
    QImage scaled =
        image->scaled(W - L, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB16);
    // An image taller than the view keeps only its last rows: those are the newest.
    int firstRow = 0;
    // With 700 rows and a view of 500, the first 200 are skipped and the start moves down by 200.
    if (h > H) {
        firstRow = h - H;
        y += firstRow;
        h = H;
    }
    // Adding H before the second modulo handles negative rows: -30 with a height of 500 gives 470.
    const int s = int(((y % H) + H) % H);
    const int e = s + h;
    // Copies whole rows to the right of the margin; the factor 2 is the bytes per RGB16 pixel.
    auto copyRows = [&](int from, int count, int to) {
        for (int k = 0; k < count; ++k)
            std::memcpy(m_pImage->scanLine(to + k) + L * 2, scaled.constScanLine(firstRow + from + k),
                        size_t(W - L) * 2);
    };
    QPainter p(m_pImage.data());
    int lastRow;
    if (e <= H) {
        copyRows(0, h, s);
        p.fillRect(0, s, L, h, Qt::white);
        lastRow = e - 1;
    } else {
        // The band crosses the bottom: 80 rows at 450 of 500 put 50 rows at 450 to 499 and 30 at 0
        // to 29, so the last row is 29.
        copyRows(0, H - s, s);
        copyRows(H - s, e - H, 0);
        p.fillRect(0, s, L, H - s, Qt::white);
        p.fillRect(0, 0, L, e - H, Qt::white);
        lastRow = e - H - 1;
    }
    m_nLastStartRow = int(y);
    m_nLastHeight = h;
    if (back)
        m_nStripEnd -= h;
    else
        m_nStripEnd = y + h;
    p.setPen(Qt::blue);
    // The mark sits on the leading edge: the band's top row when moving back, its last row
    // otherwise.
    const int markRow = back ? s : lastRow;
    p.drawLine(0, markRow, L - 1, markRow);
    // Painting on the display image ends before repaint, which runs paintEvent immediately and
    // reads that image.
    p.end();

    // Only the margin and the new band are painted again.
    QRegion region(0, 0, L, height());
    if (e <= H) {
        region += QRect(0, s, W, h);
    } else {
        region += QRect(0, s, W, H - s);
        region += QRect(0, 0, W, e - H);
    }
    repaint(region);
}

void SplitSpreadWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_nStripEnd == 0 || !m_pImage) {
        p.fillRect(event->rect(), Qt::white);
        qDebug("启动全屏刷新");
        return;
    }
    const int L = m_nLeftMargin, H = m_pImage->height();
    // The strip part of whatever region is exposed comes from the display image, so an exposed or
    // grabbed view shows the whole strip; the margin shows only the newest mark.
    const QRect strip = event->rect().intersected(QRect(L, 0, width() - L, height()));
    if (!strip.isEmpty())
        p.drawImage(strip.topLeft(), *m_pImage, strip);
    // The margin is whitened and then only the newest band's part is copied back, which hides
    // older marks.
    p.fillRect(QRect(0, 0, L, height()).intersected(event->rect()), Qt::white);
    // Must wrap exactly as appendSplitImage does, or the mark would be taken from the wrong rows.
    const int b = ((m_nLastStartRow % H) + H) % H, c = b + m_nLastHeight;
    if (c <= H) {
        p.drawImage(QPoint(0, b), *m_pImage, QRect(0, b, L, c - b));
    } else {
        p.drawImage(QPoint(0, b), *m_pImage, QRect(0, b, L, H - b));
        p.drawImage(QPoint(0, 0), *m_pImage, QRect(0, 0, L, c - H));
    }
}
