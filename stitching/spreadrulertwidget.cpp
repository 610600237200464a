/*
 * Draws a horizontal scale: the range is spread linearly over the width between the left and right
 * margins, with ticks standing on the bottom edge. The setters and reset store their values and
 * call update(), so changes made in a row can share one repaint, and paintEvent reads the stored
 * values anew.
 */
#include "stitching/spreadrulertwidget.h"

#include <QPainter>

SpreadRulertWidget::SpreadRulertWidget(QWidget *parent) : QWidget(parent)
{
    update();
}

void SpreadRulertWidget::setMargins(int left, int top, int right, int bottom)
{
    m_nLeft = left, m_nTop = top, m_nRight = right, m_nBottom = bottom;
    update();
}

void SpreadRulertWidget::margins(int &left, int &top, int &right, int &bottom) const
{
    left = m_nLeft, top = m_nTop, right = m_nRight, bottom = m_nBottom;
}

void SpreadRulertWidget::setRange(double minimum, double maximum)
{
    m_dMin = minimum, m_dMax = maximum;
    update();
}

void SpreadRulertWidget::range(double &minimum, double &maximum) const
{
    minimum = m_dMin, maximum = m_dMax;
}

void SpreadRulertWidget::reset()
{
    m_nLeft = 15, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
    m_dMin = 0.0, m_dMax = 360.0;
    update();
}

void SpreadRulertWidget::paintEvent(QPaintEvent *)
{
    // An empty range would divide by zero in the tick position below.
    if (m_dMin == m_dMax)
        return;
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont font = p.font();
    font.setPixelSize(10);
    font.setWeight(50);
    p.setFont(font);
    p.setPen(Qt::black);
    const int w = width() - m_nLeft - m_nRight;
    const int h = height() - m_nTop - m_nBottom;
    const double y0 = m_nTop + h - 1;
    const double rightEnd = m_nLeft + w;
    for (int v = int(m_dMin); v <= int(m_dMax); v += 2) {
        // With the range 0 to 360, w = 720 and a left margin of 15, v = 90 lands at 90 * 720 / 360
        // + 15 = 195.
        const double x = (v - m_dMin) * w / (m_dMax - m_dMin) + m_nLeft;
        if (v % 10 == 0) {
            // The tick at the maximum falls one pixel past the drawable width, so it is drawn one
            // pixel further in.
            const double tx = x == rightEnd ? x - 1 : x;
            p.drawLine(QPointF(tx, y0 - 10), QPointF(tx, y0));
            const QString label = QString::asprintf("%d", v);
            if (x == rightEnd)
                p.drawText(QRect(int(x - 40), 0, 40, h - 10), Qt::AlignRight | Qt::AlignVCenter, label);
            else if (x == 0)
                p.drawText(QRect(int(x), 0, 40, h - 10), Qt::AlignLeft | Qt::AlignVCenter, label);
            else
                p.drawText(QRect(int(x - 20), 0, 40, h - 10), Qt::AlignCenter, label);
        } else if (v % 2 == 0) {
            p.drawLine(QPointF(x, y0 - 5), QPointF(x, y0));
        }
    }
}
