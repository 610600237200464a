/*
 * Shows the latest part of a long strip in an image used as a ring buffer, where strip row y lies
 * at y modulo the view height. New blocks overwrite the oldest rows, and painting copies the
 * buffer to the screen one to one. A resize empties the buffer but keeps a picture of the old
 * content, which is shown until the next block arrives.
 */
#include "stitching/algorithmbetaspreadwidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

AlgorithmBetaSpreadWidget::AlgorithmBetaSpreadWidget(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent() has to cover the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AlgorithmBetaSpreadWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_display = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB16);
    m_display.fill(Qt::white);
}

void AlgorithmBetaSpreadWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the first resize takes a copy; later ones would save the buffer just cleared.
    if (!m_display.isNull() && m_saved.isNull())
        m_saved = m_display.copy();
    m_display = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB16);
    clearImage();
    repaint();
}

void AlgorithmBetaSpreadWidget::clearImage()
{
    if (!m_display.isNull())
        m_display.fill(Qt::white);
    m_nStartRow = 0;
    m_nWritten = 0;
}

void AlgorithmBetaSpreadWidget::addSplitImage(QSharedPointer<QImage> image, float pitch, float roll, float heading,
                                              double depth, int yPos, bool back, bool fusion)
{
    Q_UNUSED(fusion)
    if (!image || image->isNull() || m_display.isNull())
        return;
    const int W = m_display.width(), H = m_display.height();
    m_nLastWidth = image->width();
    const QImage scaled = image->scaled(W, image->height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB16);
    // Never write past the display image: a taller block keeps its last rows.
    const int rows = std::min(scaled.height(), H);
    const int first = scaled.height() - rows;
    const qint64 start = qint64(yPos) + first;
    // The second modulo handles negative starts: -20 becomes 280.
    const int s = int(((start % H) + H) % H);
    // Both images are RGB16 and W wide, so W * 2 bytes are one row without its padding.
    for (int k = 0; k < rows; ++k)
        std::memcpy(m_display.scanLine((s + k) % H), scaled.constScanLine(first + k), size_t(W) * 2);
    m_saved = QImage();
    m_nRows = rows;
    m_dDepth = depth;
    m_angles[0] = pitch, m_angles[1] = roll, m_angles[2] = heading;
    m_nStartRow = int(start);
    if (back)
        m_nWritten -= rows;
    else
        m_nWritten = start + rows;
    repaint();
}

void AlgorithmBetaSpreadWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!m_saved.isNull()) {
        p.fillRect(rect(), Qt::white);
        if (m_display.height() >= m_saved.height())
            p.drawImage(QRect(0, 0, m_display.width(), m_saved.height()), m_saved);
        return;
    }
    if (m_nWritten != 0 && !m_display.isNull()) {
        // The exposed region comes from the display image, so a grabbed or re-shown view is whole.
        p.drawImage(event->rect().topLeft(), m_display, event->rect());
        return;
    }
    p.fillRect(rect(), Qt::white);
    qDebug("启动全屏刷新");
}

void AlgorithmBetaSpreadWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_display.isNull() || m_nLastWidth <= 0 || width() <= 0)
        return;
    // x is scaled back to image columns: 600 in a 1200-pixel view of a 3000-column block gives
    // 1500. y stays a view row.
    const int x = int(std::lround(event->localPos().x())), y = int(std::lround(event->localPos().y()));
    if (x >= 0 && y <= m_display.height())
        emit coordHintInfo(QPoint(int(std::lround(double(x) * m_nLastWidth / width())), y));
}
