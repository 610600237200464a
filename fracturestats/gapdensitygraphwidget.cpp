/*
 * Draws a chart of width against depth with axes, tick numbers, markers and a joining line. The
 * widget holds one Drawing and forwards its setters to it; their return value says whether the
 * picture may have changed, and only then is a repaint requested. Painting takes the axis ends
 * from the stored points each time, so no range has to be kept in step with the data. Ticks and
 * points rest on the same margins and the same axis rule, which keeps the markers in line with the
 * scale.
 */
#include "fracturestats/gapdensitygraphwidget.h"

#include "datafiles/miscutils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>

GapDensityGraphWidget::Drawing::Drawing()
    : m_scaleFontSize(MiscUtils::getScaledSize(16, false)), m_titleFontSize(MiscUtils::getScaledSize(18, false))
{
}

bool GapDensityGraphWidget::Drawing::setData(const QVector<QVector2D> &points)
{
    qDebug("更新散点连线图数据!");
    m_points = points;
    // An index into the old points would mark an unrelated fracture in the new list.
    m_selectedIndex = -1;
    return true;
}

// Reports no change when there was nothing to clear, which spares a repaint. The selected index
// stays as it is here; the next setData puts it back to -1.
bool GapDensityGraphWidget::Drawing::clearData()
{
    qDebug("清除散点连线图数据!");
    if (m_points.isEmpty())
        return false;
    m_points.clear();
    return true;
}

// The index is not checked against the points: one outside the list, such as -1, simply matches no
// marker in paint.
bool GapDensityGraphWidget::Drawing::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return false;
    m_selectedIndex = index;
    return true;
}

bool GapDensityGraphWidget::Drawing::setAxisPenWidth(double width)
{
    m_axisPenWidth = width;
    return true;
}

bool GapDensityGraphWidget::Drawing::setScaleFontSize(double size)
{
    m_scaleFontSize = size;
    return true;
}

bool GapDensityGraphWidget::Drawing::setTitleFontSize(double size)
{
    m_titleFontSize = size;
    return true;
}

int GapDensityGraphWidget::Drawing::axisMax(double largest)
{
    // All widths 0 is the usual case (an attitude mark stores no width): an axis of 0 to 0 would leave
    // no place for any point.
    if (!(largest > 0.0) || largest > 1.0e8)
        return 10;
    // 23.5 gives ceil(2.35) = 3 and so an axis to 30, while 20 stays at 20. The upper limit tested
    // above keeps the result well within an int.
    return int(std::ceil(largest / 10.0)) * 10;
}

namespace
{

// Without points both ends keep their start values; the largest is then hugely negative, and
// axisMax turns it into 10.
void range(const QVector<QVector2D> &points, bool depth, double *smallest, double *largest)
{
    *smallest = std::numeric_limits<double>::max();
    *largest = -std::numeric_limits<double>::max();
    for (const QVector2D &p : points) {
        // A value that is not a number loses both comparisons below, because the running end is
        // the first argument, and so leaves the range as it was.
        const double v = depth ? p.y() : p.x();
        *smallest = std::min(*smallest, v);
        *largest = std::max(*largest, v);
    }
}

} // namespace

int GapDensityGraphWidget::Drawing::widthAxisMax() const
{
    double smallest, largest;
    range(m_points, false, &smallest, &largest);
    return axisMax(largest);
}

int GapDensityGraphWidget::Drawing::depthAxisMax() const
{
    double smallest, largest;
    range(m_points, true, &smallest, &largest);
    return axisMax(largest);
}

// Scales the point linearly into the area inside the margins and flips y, as pixels count
// downwards. On a 500 x 410 target that area is 400 x 300; with axes to 30 and 100 the point (15,
// 50) lands at x = 80 + 400 * 15 / 30 = 280 and y = 30 + 300 - 300 * 50 / 100 = 180. The axis ends
// are never 0, so the divisions hold.
QPointF GapDensityGraphWidget::Drawing::position(const QSize &size, const QVector2D &point) const
{
    const float L = m_leftMargin;
    const float T = m_topMargin;
    const float PW = float(size.width() - m_leftMargin - m_rightMargin);
    const float PH = float(size.height() - m_topMargin - m_bottomMargin);
    const float widthMax = float(widthAxisMax());
    const float depthMax = float(depthAxisMax());
    const float x = L + PW * (point.x() - 0.0f) / (widthMax - 0.0f);
    const float y = T + PH - PH * (point.y() - 0.0f) / (depthMax - 0.0f);
    return QPointF(x, y);
}

void GapDensityGraphWidget::Drawing::paint(QPainter *painter, const QSize &size) const
{
    if (m_points.isEmpty()) {
        qDebug("数据为空，直接返回!\r\n");
        return;
    }
    double smallest, largest;
    // The same two variables serve the depth first and the width second, so the depth end has to
    // be taken before the second call overwrites them.
    range(m_points, true, &smallest, &largest);
    const int depthMax = axisMax(largest);
    const int depthMin = 0;
    qDebug("裂隙深度最小值，最大值 ... %f, %f, %d ~ %d", smallest, largest, depthMin, depthMax);
    range(m_points, false, &smallest, &largest);
    const int widthMax = axisMax(largest);
    const int widthMin = 0;
    qDebug("裂隙宽度最小值，最大值 ... %f, %f, %d ~ %d", smallest, largest, widthMin, widthMax);

    const int W = size.width();
    const int H = size.height();
    const int L = m_leftMargin;
    const int T = m_topMargin;
    const int PW = W - L - m_rightMargin;
    const int PH = H - T - m_bottomMargin;

    painter->save();
    painter->fillRect(QRect(0, 0, W, H), Qt::white);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QPen axisPen(Qt::black, m_axisPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(axisPen);

    QFont font = painter->font();
    // QFont refuses a pixel size of 0 or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(m_titleFontSize)));
    font.setWeight(75);
    painter->setFont(font);
    painter->drawText(QRect(0, H - 40, W, 40), Qt::AlignCenter, tr("裂隙宽度(mm)"));
    painter->save();
    // Turns the text about the point (20, H / 2): move there, rotate, move back. The rectangle
    // below is centred on that same point, so the title reads upwards in the middle of the left
    // edge. The inner save and restore keep the rotation away from the axes.
    painter->translate(20, H / 2);
    painter->rotate(-90);
    painter->translate(-20, -(H / 2));
    painter->drawText(QRect(-100, H / 2 - 50, 240, 100), Qt::AlignCenter, tr("裂隙深度(m)"));
    painter->restore();

    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(m_scaleFontSize)));
    font.setWeight(50);
    painter->setFont(font);
    const QFontMetrics fm = painter->fontMetrics();
    const int fh = fm.height();

    // Width axis.
    const int y0 = T + PH;
    painter->drawLine(L, y0, L + PW, y0);
    // The step is a whole number of pixels, so its rounding adds up along the axis: a width of 406
    // gives 41, and ten steps would end at 410. The last tick is therefore set on the axis end
    // itself instead of being counted out.
    const int wstep = qRound(double(PW) / m_widthTicks);
    for (int k = 0; k <= m_widthTicks; ++k) {
        const int x = k < m_widthTicks ? L + k * wstep : L + PW;
        // The axis end is a multiple of 10 and there are ten intervals, so tick values come out
        // whole and the format without decimals loses nothing: an axis to 30 reads 0, 3, 6 and so
        // on.
        const double value = k < m_widthTicks ? k * double(widthMax - widthMin) / m_widthTicks + widthMin : widthMax;
        const QString text = QString::asprintf("%.0f", value);
        const int tw = fm.horizontalAdvance(text);
        painter->drawLine(x, y0, x, y0 + 10);
        // The box is 10 pixels wider than the text and starts 5 further left, which centres the
        // number under its tick.
        const int left = (k == 0 && L < tw) ? 0 : x - tw / 2 - 5;
        painter->drawText(QRect(left, y0 + 10, tw + 10, fh + 6), Qt::AlignCenter, text);
    }

    // Depth axis, growing upwards.
    painter->drawLine(L, T, L, y0);
    const int dstep = qRound(double(PH) / m_depthTicks);
    for (int k = 0; k <= m_depthTicks; ++k) {
        // Ticks are counted up from the bottom line, and the top one is pinned to the margin for
        // the same rounding reason as on the width axis.
        const int y = k < m_depthTicks ? y0 - k * dstep : T;
        const double value = k < m_depthTicks ? k * double(depthMax - depthMin) / m_depthTicks + depthMin : depthMax;
        painter->drawLine(L, y, L - 10, y);
        painter->drawText(QRect(40, y - (fh + 10) / 2, L - 10 - 40, fh + 10), Qt::AlignCenter,
                          QString::asprintf("%.0f", value));
    }

    // Markers, then the line over them.
    const int side = MiscUtils::getScaledSize(6, false);
    QPolygonF line;
    for (int i = 0; i < m_points.size(); ++i) {
        const QPointF p = position(size, m_points[i]);
        // The line is collected here and drawn after the loop, so that no later marker covers it.
        line.append(p);
        const QColor colour = i == m_selectedIndex ? Qt::red : Qt::black;
        painter->setPen(QPen(colour, m_axisPenWidth));
        painter->setBrush(colour);
        painter->drawRect(QRect(int(p.x()), int(p.y()), side, side));
    }
    // The loop leaves the pen of the last marker behind; without this reset the line would turn
    // red whenever the last fracture is the selected one.
    painter->setPen(QPen(Qt::black, m_axisPenWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(line);
    painter->restore();
}

GapDensityGraphWidget::GapDensityGraphWidget(QWidget *parent) : QWidget(parent) {}

GapDensityGraphWidget::~GapDensityGraphWidget() = default;

void GapDensityGraphWidget::setData(const QVector<QVector2D> &points)
{
    if (m_drawing.setData(points))
        update();
}

void GapDensityGraphWidget::clearData()
{
    if (m_drawing.clearData())
        update();
}

void GapDensityGraphWidget::setSelectedIndex(int index)
{
    if (m_drawing.setSelectedIndex(index))
        update();
}

void GapDensityGraphWidget::setAxisPenWidth(double width)
{
    if (m_drawing.setAxisPenWidth(width))
        update();
}

void GapDensityGraphWidget::setScaleFontSize(double size)
{
    if (m_drawing.setScaleFontSize(size))
        update();
}

void GapDensityGraphWidget::setTitleFontSize(double size)
{
    if (m_drawing.setTitleFontSize(size))
        update();
}

void GapDensityGraphWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The current widget size is the target, so the chart follows a resize at the next paint.
    m_drawing.paint(&painter, size());
}
