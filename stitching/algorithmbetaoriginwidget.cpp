/*
 * Shows a ring image with two circles and a crosshair over it, centred on black. The setters store
 * the image and the geometry and repaint at once; paintEvent() draws the marks on a converted copy
 * and then shrinks it if needed. The geometry is therefore in image pixels, not widget pixels.
 */
#include "stitching/algorithmbetaoriginwidget.h"

#include <QPaintEvent>
#include <QPainter>

AlgorithmBetaOriginWidget::AlgorithmBetaOriginWidget(QWidget *parent) : QWidget(parent) {}

void AlgorithmBetaOriginWidget::setImage(QSharedPointer<QImage> image)
{
    m_image = image;
    repaint();
}

void AlgorithmBetaOriginWidget::setRingInfo(int outerRadius, int innerRadius, int centerX, int centerY)
{
    if (outerRadius == m_outR && innerRadius == m_inR && centerX == m_nCenterX && centerY == m_nCenterY)
        return;
    m_outR = outerRadius, m_inR = innerRadius, m_nCenterX = centerX, m_nCenterY = centerY;
    qDebug("设置圆环的信息导致界面刷新!");
    repaint();
}

void AlgorithmBetaOriginWidget::drawRing(QImage &image)
{
    QPainter p(&image);
    p.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    // QRect includes both corner points, hence the - 1: centre 448 and radius 250 span 198 to 697,
    // exactly 500 pixels.
    for (int r : {m_outR, m_inR})
        p.drawEllipse(QRect(QPoint(m_nCenterX - r, m_nCenterY - r), QPoint(m_nCenterX + r - 1, m_nCenterY + r - 1)));
    qDebug("m_outR, m_inR ... %d, %d", m_outR, m_inR);
    p.drawLine(m_nCenterX - m_outR, m_nCenterY, m_nCenterX + m_outR, m_nCenterY);
    p.drawLine(m_nCenterX, m_nCenterY - m_outR, m_nCenterX, m_nCenterY + m_outR);
}

void AlgorithmBetaOriginWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    if (!m_image || m_image->isNull())
        return;
    // Drawn on a copy of the image, which may be shared with the panel.
    QImage img = m_image->convertToFormat(QImage::Format_RGB32);
    drawRing(img);
    const QRect area = rect();
    // Larger images shrink to fit, smaller ones keep their size. Scaling after drawRing() keeps
    // the circles aligned with the picture.
    if (img.width() > area.width() || img.height() > area.height())
        img = img.scaled(area.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    p.drawImage(QPoint((area.width() - img.width()) / 2, (area.height() - img.height()) / 2), img);
}
