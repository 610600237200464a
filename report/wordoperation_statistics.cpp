// Statistics diagram pages: the fracture diagrams drawn off screen into images of their final size, so that
// the pages can be made on the worker thread as well as for printing.
#include "report/wordoperation.h"

#include <QPainter>
#include <QtDebug>

#include "app/systemconfig.h"
#include "datafiles/miscutils.h"
#include "fracturestats/fisherdensitywidget.h"
#include "fracturestats/gapdensitygraphwidget.h"
#include "fracturestats/polarcoordgapwidget.h"
#include "fracturestats/polarhistogramwidget.h"
#include "fracturestats/polarrosegapwidget.h"
#include "fracturestats/polarrosetrendwidget.h"

namespace
{

// Draws a diagram at exactly the target's size onto a white image and copies it 1:1 onto the page.
template <typename Drawing> void drawDiagram(QPainter *painter, const Drawing &drawing, const QRect &target)
{
    // A page rectangle can shrink to nothing, and a QImage without pixels cannot be painted on, so
    // such a target is skipped and the page stays as it is there.
    if (target.width() < 1 || target.height() < 1)
        return;
    QImage image(target.size(), QImage::Format_RGB888);
    // A QImage made from a size holds undefined pixels, so the fill must come before the drawing.
    image.fill(Qt::white);
    {
        // The inner block ends this painter before the image is read below; an image should not be
        // copied while a painter is still active on it.
        QPainter p(&image);
        drawing.paint(&p, target.size());
    }
    painter->drawImage(target, image);
}

// The polar diagrams share the style of the page's resolution.
template <typename Drawing> void stylePolar(Drawing &drawing, int dpi)
{
    // Any resolution other than 150 takes the larger set of pens and fonts, not just 300.
    const bool low = dpi == 150;
    drawing.setAxisPenWidth(low ? 2 : 4);
    drawing.setDataPenWidth(low ? 3 : 6);
    drawing.setScaleFontSize(low ? 18 : 30);
    drawing.setTitleFontSize(low ? 20 : 40);
    drawing.setPrintMode(true);
}

} // namespace

// Collects one (dip direction, dip) pair for each mark of type 2, in list order; marks of other
// types are left out. The polar diagrams take their data in this form.
QVector<QVector2D> WordOperation::dipPairs(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    QVector<QVector2D> pairs;
    for (const auto &m : marks)
        if (m->desc_type == 2)
            pairs << QVector2D(float(m->h_angle), float(m->p_angle));
    return pairs;
}

// Counts the type 2 marks in twelve cells, laid out as dip class times 4 plus quadrant, with the
// quadrants in the order NE, NW, SW, SE. drawFisherPage prints the cells by plain index, so its
// headings must keep this order. groupByQuadrant uses a different one.
QVector<int> WordOperation::dipClassCounters(const QList<QSharedPointer<RockDescInfo>> &marks)
{
    QVector<int> counters(12, 0);
    for (const auto &m : marks) {
        if (m->desc_type != 2)
            continue;
        const double d = m->p_angle;
        const double a = m->h_angle;
        int cls = 2; // steep: 60 and above, and any negative dip
        if (d >= 0 && d < 30)
            cls = 0;
        else if (d >= 30 && d < 60)
            cls = 1;
        int quadrant = 1; // NW: 270 and above, and any negative value
        if (a >= 0 && a < 90)
            quadrant = 0;
        else if (a >= 90 && a < 180)
            quadrant = 3;
        else if (a >= 180 && a < 270)
            quadrant = 2;
        // Example: dip 45 gives class 1 and direction 200 gives quadrant 2, so cell 1 * 4 + 2 = 6
        // is raised, which is SW under the middle class.
        ++counters[cls * 4 + quadrant];
    }
    return counters;
}

// The custom list is taken as it stands, without the depth range. drawFisherPage and the appendix
// tables call reportRockDescList directly, so a custom list does not change them.
QList<QSharedPointer<RockDescInfo>> WordOperation::statisticsSource() const
{
    return m_blCustomRock ? m_customRockDescInfoList : reportRockDescList();
}

QList<QSharedPointer<RockDescInfo>> WordOperation::reportRockDescList() const
{
    const double start = SystemConfig::getRecStartDepth();
    const double stop = SystemConfig::getRecStopDepth();
    // Written as a negation so that equal, reversed and NaN depths all count as no range set; the
    // whole list is then reported.
    if (!(stop > start))
        return m_rockDescInfoList;
    return MiscUtils::marksReachingRange(m_rockDescInfoList, start, stop);
}

bool WordOperation::drawRockDescPage(QPainter *painter)
{
    // The white covers the painter's whole window, margins included, while the diagrams stay
    // inside m_rectPageValid.
    painter->fillRect(painter->window(), Qt::white);
    const QVector<QVector2D> pairs = dipPairs(statisticsSource());
    const QRect &v = m_rectPageValid;
    // QRect's right and bottom are the last pixels inside, hence the + 1. The halves are cut to
    // whole pixels: a width of 1001 gives two diagrams of 500, and the last column stays white.
    const int w = (v.right() - v.left() + 1) / 2;
    const int h = (v.bottom() - v.top() + 1) / 2;
    const int x1 = v.left(), y1 = v.top();

    PolarCoordGapWidget::Drawing poles;
    poles.clearData();
    poles.setData(pairs);
    stylePolar(poles, m_dpi);
    drawDiagram(painter, poles, QRect(x1, y1, w, h));

    PolarRoseGapWidget::Drawing rose;
    rose.clearData();
    rose.setData(pairs);
    stylePolar(rose, m_dpi);
    drawDiagram(painter, rose, QRect(x1 + w, y1, w, h));

    PolarRoseTrendWidget::Drawing strike;
    strike.clearData();
    strike.setData(pairs);
    stylePolar(strike, m_dpi);
    drawDiagram(painter, strike, QRect(x1, y1 + h, w, h));

    // The histogram is styled here and not through stylePolar because it needs margins that follow
    // the resolution and gets no data pen width.
    PolarHistogramWidget::Drawing histogram;
    histogram.clearData();
    histogram.setData(pairs);
    const bool low = m_dpi == 150;
    histogram.setAxisPenWidth(low ? 2 : 4);
    histogram.setScaleFontSize(low ? 18 : 30);
    histogram.setTitleFontSize(low ? 20 : 40);
    if (low)
        histogram.setMargins(80, 100, 40, 100);
    else
        histogram.setMargins(100, 140, 50, 140);
    histogram.setPrintMode(true);
    drawDiagram(painter, histogram, QRect(x1 + w, y1 + h, w, h));
    return true;
}

bool WordOperation::printRockDescPage(QPainter *painter)
{
    return drawRockDescPage(painter);
}

// Lays the valid area out as a grid of 14 columns and 20 rows: four rows of table on top, then the
// width diagram and the Fisher diagram below each other. It reads the marks once, so the table and
// both diagrams describe the same set.
bool WordOperation::drawFisherPage(QPainter *painter)
{
    const QRect &v = m_rectPageValid;
    const int L = v.left(), T = v.top(), W = v.width(), H = v.height();
    const int C = W / 14, R = H / 20;
    painter->fillRect(painter->window(), Qt::white);

    QVector<QVector2D> pairs, widths;
    const QList<QSharedPointer<RockDescInfo>> marks = reportRockDescList();
    for (const auto &m : marks) {
        if (m->desc_type != 2)
            continue;
        pairs << QVector2D(float(m->h_angle), float(m->p_angle));
        // The width is multiplied by 1000 and paired with the start depth. Both lists grow in the
        // same step, so they have equal lengths.
        widths << QVector2D(float(m->rock_width * 1000), float(m->start_depth));
    }
    const QVector<int> counters = dipClassCounters(marks);

    // The font and the antialiasing are meant for the table alone; the matching restore gives the
    // painter back before the diagrams are copied.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QFont font = m_smallFont;
    font.setFamily(QStringLiteral("Arial"));
    // The base font has to be sized in pixels, since QFont::pixelSize() returns -1 for a font
    // sized in points.
    font.setPixelSize(m_smallFont.pixelSize() + (m_dpi == 300 ? 20 : 10));
    font.setWeight(75);
    painter->setFont(font);
    // Draws one cell a single row high. The fill comes first, as it would otherwise cover the
    // frame and the text.
    auto cell = [&](int x, int y, int w, const QColor &fill, const QString &text) {
        const QRect r(x, y, w, R);
        painter->fillRect(r, fill);
        painter->drawRect(r);
        painter->drawText(r, Qt::AlignCenter, text);
    };
    const QColor yellow(Qt::yellow), green(Qt::green), white(Qt::white);
    cell(L, T, 2 * C, yellow, tr("统计孔号"));
    cell(L + 2 * C, T, 12 * C, green, holeNumberText());
    cell(L, T + R, 2 * C, yellow, tr("倾角(θ)"));
    const QString classes[] = {tr("缓倾角(0≤θ<30)"), tr("中倾角(30≤θ≤60)"), tr("陡倾角(60<θ≤90)")};
    // Each class heading spans four columns, one for each quadrant below it.
    for (int k = 0; k < 3; ++k)
        cell(L + 2 * C + k * 4 * C, T + R, 4 * C, white, classes[k]);
    cell(L, T + 2 * R, 2 * C, yellow, tr("倾向"));
    cell(L, T + 3 * R, 2 * C, yellow, tr("分组"));
    const char *const quadrants[] = {"NE", "NW", "SW", "SE"};
    // The index runs through the counters directly: i / 4 is the class and i % 4 the quadrant, so
    // i = 6 lands under the second class as SW.
    for (int i = 0; i < 12; ++i) {
        cell(L + 2 * C + i * C, T + 2 * R, C, white, QString::fromLatin1(quadrants[i % 4]));
        cell(L + 2 * C + i * C, T + 3 * R, C, white, QString::number(counters.at(i)));
    }
    painter->restore();

    // Five rows down: four for the table and an empty one as a gap.
    const int Y = T + 5 * R;
    const int gap = m_dpi == 300 ? 100 : 0;
    const int h = (H - Y - gap) / 2;
    const bool low = m_dpi == 150;
    GapDensityGraphWidget::Drawing chart;
    chart.clearData();
    chart.setData(widths);
    chart.setAxisPenWidth(low ? 2 : 4);
    chart.setScaleFontSize(low ? 18 : 30);
    chart.setTitleFontSize(low ? 20 : 40);
    drawDiagram(painter, chart, QRect(L, Y, W, h));

    FisherDensityWidget::Drawing fisher;
    fisher.setDpi(m_dpi);
    fisher.clearData();
    fisher.setData(pairs);
    // At 150 dpi the diagram keeps the font sizes it has by itself.
    if (!low) {
        fisher.setTitleFontSize(38);
        fisher.setLegendFontSize(38);
    }
    drawDiagram(painter, fisher, QRect(L, Y + h + gap, W, h));
    return true;
}

bool WordOperation::printFisherPage(QPainter *painter)
{
    return drawFisherPage(painter);
}

// Places the dip-direction rose and the strike rose side by side, each over the full height of the
// valid area.
bool WordOperation::drawRosePage(QPainter *painter)
{
    painter->fillRect(painter->window(), Qt::white);
    const QVector<QVector2D> pairs = dipPairs(statisticsSource());
    const QRect &v = m_rectPageValid;
    const int w = (v.right() - v.left() + 1) / 2;
    PolarRoseGapWidget::Drawing rose;
    rose.setData(pairs);
    stylePolar(rose, m_dpi);
    drawDiagram(painter, rose, QRect(v.left(), v.top(), w, v.height()));
    PolarRoseTrendWidget::Drawing strike;
    strike.setData(pairs);
    stylePolar(strike, m_dpi);
    drawDiagram(painter, strike, QRect(v.left() + w, v.top(), w, v.height()));
    return true;
}

bool WordOperation::printRosePage(QPainter *painter)
{
    return drawRosePage(painter);
}

bool WordOperation::drawPolarCoordPage(QPainter *painter)
{
    painter->fillRect(painter->window(), Qt::white);
    PolarCoordGapWidget::Drawing poles;
    poles.setData(dipPairs(statisticsSource()));
    stylePolar(poles, m_dpi);
    drawDiagram(painter, poles, m_rectPageValid);
    return true;
}

bool WordOperation::printPolarCoordPage(QPainter *painter)
{
    return drawPolarCoordPage(painter);
}
