/*
 * Draws the density stereonet with its legend, keeping the computing apart from the painting.
 * setData runs the whole computation once and stores grid, poles, maximum and bands; paint only
 * reads them, so a repaint or a resize costs no new densities. The resolution has to be set before
 * the data, because the grid's steps are chosen while computing. The widget forwards its calls to
 * a Drawing, which can paint on whatever painter and size it is given. Net and legend share the
 * width, the legend taking a fixed column on the right.
 */
#include "fracturestats/fisherdensitywidget.h"

#include "datafiles/miscutils.h"

#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace
{

// Legend measures by resolution; any resolution but 150 and 300 is the screen's.
struct LegendMetrics {
    int top;
    int headingHeight;
    int headingStep;
    int barTop;
    int barHeight;
    // Widths are left alone when the legend is shrunk to fit its height; drawLegend relies on
    // that.
    int barWidth;
    int labelGap;
    int lineHeight;
    // Runs from the first line under the bar to the notes, short of up to 20 pixels that
    // legendTexts adds. The rule is drawn inside this stretch.
    int ruleDistance;
    int titleOffset; // title box top = bottom - titleOffset
    int titleHeight;
};

// The values follow the order of the fields, so a new field needs a place in all three lists.
LegendMetrics legendMetrics(int dpi)
{
    if (dpi == 300)
        return {0, 50, 50, 240, 550, 140, 50, 50, 115, 50, 50};
    if (dpi == 150)
        return {0, 30, 25, 110, 220, 70, 25, 25, 65, 30, 30};
    return {50, 30, 25, 160, 220, 70, 25, 25, 65, 60, 30};
}

} // namespace

// The default sizes pass through getScaledSize, whereas the setters store the size they are given
// as it is. The ramp's length also decides how many bands there are.
FisherDensityWidget::Drawing::Drawing()
    : m_titleFontSize(MiscUtils::getScaledSize(18, false)), m_legendFontSize(MiscUtils::getScaledSize(14, false)),
      m_colors(FisherDensity::defaultRamp())
{
}

void FisherDensityWidget::Drawing::setDpi(int dpi)
{
    m_dpi = dpi;
}

void FisherDensityWidget::Drawing::setData(const QVector<QVector2D> &data)
{
    m_data = data;
    computeDensity();
}

// The bands and the maximum stay behind; paint returns on the empty data before it reads them.
void FisherDensityWidget::Drawing::clearData()
{
    m_data.clear();
    m_poles.clear();
    m_poleVectors = FisherDensity::PoleVectors();
    m_grid.clear();
}

void FisherDensityWidget::Drawing::setTitleFontSize(int size)
{
    m_titleFontSize = size;
}

void FisherDensityWidget::Drawing::setLegendFontSize(int size)
{
    m_legendFontSize = size;
}

void FisherDensityWidget::Drawing::computeDensity()
{
    // Four tenths of a degree makes 226 rings of 900 nodes, 203400 cells, so that the fixed
    // 5-pixel cells still close up on the larger net.
    if (m_dpi == 300) {
        m_azimuthStep = 4;
        m_plungeStep = 4;
    }
    m_grid = FisherDensity::buildGrid(m_azimuthStep, m_plungeStep);
    m_poles.clear();
    for (const QVector2D &pair : m_data)
        m_poles.append(FisherDensity::poleOf(pair));
    m_poleVectors = FisherDensity::poleVectors(m_data);
    // The ring size must be the number of azimuths buildGrid used, so that each piece of work is
    // one ring of equal plunge.
    m_maxConcentration = FisherDensity::computeGrid(m_grid, m_poleVectors, m_kappa,
                                                    FisherDensity::azimuthCount(m_azimuthStep), m_parallel);
    qDebug("获取最大浓度 ... %d, %f", m_grid.size(), m_maxConcentration);
    m_bands = FisherDensity::bands(m_maxConcentration, m_colors.size());
}

QRect FisherDensityWidget::Drawing::netRect(const QSize &size) const
{
    // Must equal the width in legendRect, or net and legend overlap or leave a gap. At 1000 pixels
    // on screen the net gets 740 and the legend starts at x = 740.
    const int legendWidth = m_dpi == 300 ? 800 : 260;
    return QRect(0, 0, size.width() - legendWidth, size.height());
}

QRect FisherDensityWidget::Drawing::legendRect(const QSize &size) const
{
    const int legendWidth = m_dpi == 300 ? 800 : 260;
    return QRect(size.width() - legendWidth, 0, legendWidth, size.height());
}

// The margin taken off the radius leaves room for the ring, the ticks and the letters. A net of
// 740 by 700 on screen gets a radius of 350 - 40 = 310.
void FisherDensityWidget::Drawing::netGeometry(const QSize &size, QPointF *centre, double *radius) const
{
    const QRect net = netRect(size);
    const int w = net.width();
    const int h = net.height();
    *centre = QPointF(net.left() + w / 2.0, net.top() + h / 2.0);
    *radius = std::min(w, h) / 2.0 - (m_dpi == 300 ? 80 : 40);
}

void FisherDensityWidget::Drawing::paint(QPainter *painter, const QSize &size) const
{
    // Without data nothing is painted at all, not even the white ground.
    if (m_data.isEmpty() || m_grid.isEmpty())
        return;
    painter->save();
    painter->fillRect(QRect(QPoint(0, 0), size), Qt::white);
    drawNet(painter, size);
    drawLegend(painter, size);
    painter->restore();
}

void FisherDensityWidget::Drawing::drawNet(QPainter *painter, const QSize &size) const
{
    QPointF centre;
    double R = 0.0;
    netGeometry(size, &centre, &R);
    // A net narrower than its margins would come out mirrored: leave it to the legend.
    if (!(R > 0.0))
        return;
    const QRect net = netRect(size);
    painter->save();

    // Cells in grid order; later ones cover earlier ones where they overlap.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The equal-angle projection in its algebraic form (r sin phi = R x / (1 + z), r cos phi = R y / (1 + z)
    // for a unit vector), which is the same point without a trigonometric call per cell.
    for (const FisherDensity::GridNode &node : m_grid) {
        const double x = node.direction[0], y = node.direction[1], z = node.direction[2];
        const double len = std::sqrt(x * x + y * y + z * z);
        // Dividing by len + z normalises and projects at once. A horizontal direction has z = 0
        // and lands on the rim; straight down, x and y are 0 and the cell sits on the centre.
        const double k = len > 0.0 ? R / (len + z) : 0.0;
        // The cell is centred on its point, and y is subtracted because the painter's y grows
        // downwards while north is up.
        painter->fillRect(QRectF(centre.x() + k * x - 2.5, centre.y() - k * y - 2.5, 5.0, 5.0),
                          FisherDensity::colorForDensity(node.density, m_bands, m_colors));
    }

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    // The 4-pixel pen is centred on R + 2 and so covers R to R + 4, hiding the ragged edge of the
    // rim cells, whose corners reach about 3.5 pixels out.
    painter->drawEllipse(centre, R + 2, R + 2);

    painter->save();
    painter->setPen(QPen(Qt::black, MiscUtils::getScaledSize(2, false), Qt::SolidLine));
    // With the origin at the centre, each turn of 10 degrees brings the same upright line to the
    // next tick; 36 of them close the circle. The restore afterwards is needed before the letters
    // are placed in net coordinates.
    painter->translate(centre);
    for (int i = 0; i < 36; ++i) {
        painter->drawLine(QLineF(0.0, -R - 4, 0.0, -R - 12));
        painter->rotate(10.0);
    }
    painter->restore();

    QFont font = painter->font();
    font.setPixelSize(std::max(1, m_titleFontSize));
    font.setWeight(50);
    painter->setFont(font);
    const double cx = centre.x();
    const double cy = centre.y();
    // Each letter is centred in a box 60 pixels deep that starts at the rim, so it sits about 30
    // pixels out, clear of the ticks that end at 12.
    painter->drawText(QRect(net.left(), int(cy - R - 60), net.width(), 60), Qt::AlignCenter, QStringLiteral("N"));
    painter->drawText(QRect(net.left(), int(cy + R), net.width(), 60), Qt::AlignCenter, QStringLiteral("S"));
    painter->drawText(QRect(int(cx - R - 60), net.top(), 60, net.height()), Qt::AlignCenter, QStringLiteral("W"));
    painter->drawText(QRect(int(cx + R), net.top(), 60, net.height()), Qt::AlignCenter, QStringLiteral("E"));
    painter->restore();
}

// Lays out the legend without painting it. The order is a contract with drawLegend, which finds
// texts by index: 0 to 2 are the headings, then k bands from 3, two concentration lines, four
// notes and the title. With ten bands the maximum is text 14 and the first note 15.
QVector<FisherDensityWidget::Drawing::LegendText> FisherDensityWidget::Drawing::legendTexts(const QSize &size) const
{
    QVector<LegendText> texts;
    if (m_bands.isEmpty() || m_colors.isEmpty())
        return texts;
    const QRect legend = legendRect(size);
    const int L = legend.left();
    const int B = legend.bottom();
    const int CW = legend.width();
    LegendMetrics m = legendMetrics(m_dpi);
    int legendPoints = m_legendFontSize;
    int titlePoints = m_titleFontSize;
    // The legend's column is as tall as the net: on a laptop's screen it is shorter than the legend's measures,
    // whose foot (the title under the notes) would be cut. Everything is then drawn closer and smaller, as a whole.
    const int needed = m.barTop + m.barHeight + 35 + m.ruleDistance + 20 + 4 * m.lineHeight + m.titleOffset;
    // On screen the legend needs 160 + 220 + 35 + 65 + 20 + 100 + 60 = 660 pixels. A height of 330
    // gives f = 0.5: the bar shrinks from 220 to 110, a line from 25 to 12 and a 14-point text to
    // 7.
    if (legend.height() < needed && legend.height() > 0) {
        const double f = double(legend.height()) / needed;
        for (int *v : {&m.top, &m.headingHeight, &m.headingStep, &m.barTop, &m.barHeight, &m.lineHeight,
                       &m.ruleDistance, &m.titleOffset, &m.titleHeight})
            *v = int(*v * f);
        legendPoints = std::max(5, int(legendPoints * f));
        titlePoints = std::max(6, int(titlePoints * f));
    }
    const int k = std::min(m_colors.size(), m_bands.size());
    const QStringList headings{QStringLiteral("Fisher"), QStringLiteral("Concentrations"),
                               QStringLiteral("% of total per 1.0 % area")};
    for (int i = 0; i < headings.size(); ++i)
        texts.append({QRect(L, m.top + i * m.headingStep, CW, m.headingHeight), headings[i], legendPoints, false});
    // k is at least 1 after the check at the top. The division drops a remainder, so the cells may
    // end a little above the bar's full height.
    const int cellHeight = m.barHeight / k;
    const int barX = L + 10;
    for (int i = 0; i < k; ++i) {
        const int y = m.barTop + i * cellHeight;
        const QString text =
            QStringLiteral("%1 ~ %2 %").arg(double(m_bands[i].from), 0, 'f', 2).arg(double(m_bands[i].to), 0, 'f', 2);
        const int textX = barX + m.barWidth + m.labelGap;
        texts.append({QRect(textX, y, legend.right() - textX, cellHeight), text, legendPoints, false});
    }
    // The gap shrinks with the line height but never grows: lines of 50 keep 35, lines of 12 give
    // 16.
    const int y0 = m.barTop + m.barHeight + int(35 * std::min(1.0, double(m.lineHeight) / 25));
    texts.append({QRect(L, y0, CW, m.lineHeight), QStringLiteral("No Bias Correction"), legendPoints, false});
    texts.append({QRect(L, y0 + m.lineHeight, CW, m.lineHeight),
                  QStringLiteral("Max. Conc. = %1%").arg(m_maxConcentration, 0, 'f', 4), legendPoints, false});
    const int y2 = y0 + m.ruleDistance + int(20 * std::min(1.0, double(m.lineHeight) / 25));
    // The poles are downward normals projected from the hemisphere z >= 0: a lower-hemisphere net.
    const QStringList lower{QStringLiteral("Equal Angle"), QStringLiteral("Lower Hemisphere"),
                            QStringLiteral("%1 Poles").arg(m_data.size()),
                            QStringLiteral("%1 Entries").arg(m_data.size())};
    for (int i = 0; i < lower.size(); ++i)
        texts.append({QRect(L, y2 + i * m.lineHeight, CW, m.lineHeight), lower[i], legendPoints, false});
    // Placed from the bottom edge, unlike the rest, so the title stays at the foot when the column
    // is taller than needed.
    texts.append({QRect(L, B - m.titleOffset, CW, m.titleHeight), tr("结构面几何数据分析"), titlePoints, true});
    return texts;
}

void FisherDensityWidget::Drawing::drawLegend(QPainter *painter, const QSize &size) const
{
    const QVector<LegendText> texts = legendTexts(size);
    // Also guards the fixed indexes below, which need at least one band.
    if (texts.isEmpty())
        return;
    const QRect legend = legendRect(size);
    // Holds the full measures, not the shrunk ones; only barWidth is read from it, and shrinking
    // leaves that as it is. Heights have to come from the text rectangles.
    const LegendMetrics screen = legendMetrics(m_dpi);
    const int k = std::min(m_colors.size(), m_bands.size());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(Qt::black);
    // The colour bar beside its band labels (texts 3 … 3 + k - 1).
    const int barX = legend.left() + 10;
    const QRect first = texts.at(3).rect;
    const QRect last = texts.at(3 + k - 1).rect;
    for (int i = 0; i < k; ++i) {
        const QRect r = texts.at(3 + i).rect;
        // Taking top and height from the label keeps each colour level with its text, also in a
        // shrunk legend.
        painter->fillRect(QRect(barX, r.top(), screen.barWidth, r.height()), m_colors[i]);
    }
    for (const LegendText &t : texts) {
        // The painter's font carries over from one text to the next, so size and weight are both
        // set every time. Sizes here are points, while the net's letters use pixels.
        QFont font = painter->font();
        font.setPointSize(std::max(1, t.pointSize));
        font.setWeight(t.bold ? 75 : 50);
        painter->setFont(font);
        // Comparing addresses works because t refers to an element of the same contiguous vector.
        // Band labels are aligned left beside the bar, everything else is centred.
        const bool band = &t >= &texts.at(3) && &t <= &texts.at(3 + k - 1);
        painter->drawText(t.rect, band ? (Qt::AlignVCenter | Qt::AlignLeft) : Qt::AlignCenter, t.text);
    }
    const QPen linePen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(linePen);
    painter->setBrush(Qt::NoBrush);
    // The 1 makes up for QRect::bottom() being top + height - 1: ten cells of 22 from 160 end at
    // 379, and 379 - 160 + 1 = 220.
    painter->drawRect(QRect(barX, first.top(), screen.barWidth, last.bottom() - first.top() + 1));
    // The rule between the concentrations and the net's notes.
    const int y1 = (texts.at(3 + k + 1).rect.bottom() + texts.at(3 + k + 2).rect.top()) / 2;
    // In an unshrunk screen legend the maximum's line ends at 464 and the notes start at 500,
    // which puts the rule at 482.
    painter->drawLine(legend.left() + 10, y1, legend.right() - 10, y1);
    painter->restore();
}

FisherDensityWidget::FisherDensityWidget(QWidget *parent) : QWidget(parent) {}

FisherDensityWidget::~FisherDensityWidget() = default;

// Only stores the value and asks for no repaint; the next setData computes and draws with it.
void FisherDensityWidget::setDpi(int dpi)
{
    m_drawing.setDpi(dpi);
}

void FisherDensityWidget::setData(const QVector<QVector2D> &data)
{
    m_drawing.setData(data);
    update();
}

void FisherDensityWidget::clearData()
{
    m_drawing.clearData();
    update();
}

// The size is read while painting, so a repaint is enough and no density is computed again.
void FisherDensityWidget::setTitleFontSize(int size)
{
    m_drawing.setTitleFontSize(size);
    update();
}

void FisherDensityWidget::setLegendFontSize(int size)
{
    m_drawing.setLegendFontSize(size);
    update();
}

void FisherDensityWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawing.paint(&painter, size());
}
