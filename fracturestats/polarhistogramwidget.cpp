/*
 * Sorts the second component of each data pair into equal classes and draws one bar per class, its
 * height the class's share of all pairs. Drawing keeps the data and settings, and paint derives
 * the shares, the top of the share axis and its labels anew on each call through classShares,
 * shareSteps and labelledShareSteps, so nothing derived is stored. The widget forwards its setters
 * to its Drawing and asks for a repaint when they return true; paintEvent then hands the Drawing a
 * painter and the current size.
 */
#include "fracturestats/polarhistogramwidget.h"

#include "datafiles/miscutils.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

} // namespace

// Both font sizes have no default in the class, so they must be set here.
PolarHistogramWidget::Drawing::Drawing()
    : m_scaleFontSize(MiscUtils::getScaledSize(16, false)), m_titleFontSize(MiscUtils::getScaledSize(16, false))
{
}

bool PolarHistogramWidget::Drawing::setData(const QVector<QVector2D> &data)
{
    m_data = data;
    return true;
}

// Returns false when there was nothing to clear, which spares the widget a repaint.
bool PolarHistogramWidget::Drawing::clearData()
{
    if (m_data.isEmpty())
        return false;
    m_data.clear();
    return true;
}

bool PolarHistogramWidget::Drawing::setAxisPenWidth(double width)
{
    m_axisPenWidth = width;
    return true;
}

bool PolarHistogramWidget::Drawing::setScaleFontSize(double size)
{
    m_scaleFontSize = size;
    return true;
}

bool PolarHistogramWidget::Drawing::setTitleFontSize(double size)
{
    m_titleFontSize = size;
    return true;
}

bool PolarHistogramWidget::Drawing::setPrintMode(bool printMode)
{
    m_printMode = printMode;
    return true;
}

bool PolarHistogramWidget::Drawing::setMargins(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
    return true;
}

QVector<double> PolarHistogramWidget::Drawing::classShares(const QVector<QVector2D> &data, double minDip, double maxDip,
                                                           int binCount, double *maxShare)
{
    QVector<double> shares(std::max(0, binCount), 0.0);
    const double width = binCount > 0 ? (maxDip - minDip) / binCount : 0.0;
    if (binCount > 0 && width > 0.0) {
        for (const QVector2D &pair : data) {
            const double dip = pair.y();
            // Dips outside the axis (and values that are no number) belong to no class.
            if (!(dip >= minDip && dip <= maxDip))
                continue;
            // A dip on an inner class edge goes to the higher class: with nine classes over 0 to
            // 90, a dip of 30 gives floor(30 / 10) = 3, the class starting at 30. The min keeps a
            // quotient that rounds up to binCount inside the array.
            const int k =
                dip == maxDip ? binCount - 1 : std::min(binCount - 1, int(std::floor((dip - minDip) / width)));
            shares[k] += 1.0;
        }
    }
    double largest = 0.0;
    for (double &share : shares) {
        // Dips of 5, 15, 15 and 95 give 0.25 and 0.5 for the first two classes; the 95 counts in
        // the divisor alone. The empty test avoids dividing 0 by 0.
        share = data.isEmpty() ? 0.0 : share / data.size();
        largest = std::max(largest, share);
    }
    if (maxShare)
        *maxShare = largest;
    return shares;
}

// A largest share of 0.34 with a step of 0.1 gives 4, so the axis ends at 40%. A largest share of
// 0 gives 0, on which paint draws no bars.
int PolarHistogramWidget::Drawing::shareSteps(double maxShare, double shareStep)
{
    return shareStep > 0.0 ? int(std::ceil(maxShare / shareStep)) : 0;
}

QVector<int> PolarHistogramWidget::Drawing::labelledShareSteps(int steps, int ystep, int textHeight)
{
    QVector<int> labelled{0};
    // No fracture: the axis reads 0 % at its foot and at its top.
    if (steps <= 0)
        return {0, 0};
    const int room = textHeight + 2;
    // Text 15 pixels high needs room 17, so with steps 10 pixels apart every second one can be
    // labelled. Without a positive spacing the loop below adds nothing and just the two ends
    // remain.
    const int every = ystep > 0 ? std::max(1, int(std::ceil(double(room) / ystep))) : steps;
    for (int j = every; j < steps; j += every) {
        // With 5 such steps, step 2 is 30 pixels below the top and stays, while step 4 is 10
        // pixels below it and is dropped, leaving 0, 2 and 5.
        if ((steps - j) * ystep >= room)
            labelled.append(j);
    }
    labelled.append(steps);
    return labelled;
}

void PolarHistogramWidget::Drawing::paint(QPainter *painter, const QSize &size) const
{
    const int W = size.width();
    const int H = size.height();
    double maxShare = 0.0;
    const QVector<double> shares = classShares(m_data, m_minDip, m_maxDip, m_binCount, &maxShare);

    // Pen, brush, font and render hints change below; both ways out must restore them for the
    // caller.
    painter->save();
    painter->fillRect(QRect(0, 0, W, H), Qt::white);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QPen axisPen(Qt::black, m_axisPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(axisPen);

    QFont font = painter->font();
    // QFont accepts only pixel sizes above 0, so smaller settings are raised to 1.
    font.setPixelSize(std::max(1, int(m_titleFontSize)));
    font.setWeight(75);
    painter->setFont(font);
    painter->drawText(QRect(0, H - m_titleHeight, W, m_titleHeight), Qt::AlignCenter, tr("裂隙倾角直方图"));

    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(m_scaleFontSize)));
    font.setWeight(50);
    painter->setFont(font);
    const QFontMetrics fm = painter->fontMetrics();
    const int fh = fm.height();

    const int L = m_marginLeft;
    const int T = m_marginTop;
    const int pw = W - L - m_marginRight;
    const int ph = H - T - m_marginBottom;
    // Margins that leave no plot area: the title alone.
    if (pw <= 0 || ph <= 0) {
        painter->restore();
        return;
    }
    const int y0 = T + ph;

    // Dip axis.
    painter->drawLine(L, y0, L + pw, y0);
    const int nx = int(std::floor((m_maxDip - m_minDip) / 10.0));
    // Whole-pixel steps need not add up to the axis length: 620 pixels over 9 steps give 69 each,
    // 621 in all. The last label is therefore placed at L + pw and not at a multiple of step.
    const int step = nx > 0 ? roundHalfUp(double(pw) / nx) : pw;
    auto dipLabel = [&](int x, double value, bool first) {
        const QString text = QString::asprintf("%.0f", value);
        const int w = fm.horizontalAdvance(text);
        painter->drawLine(x, y0, x, y0 + 10);
        // A first label wider than the left margin starts at the picture's edge; otherwise the
        // box, 5 pixels wider than the text on each side, is centred on its tick.
        const int left = first ? (w > L ? 0 : x - w / 2 - 5) : x - (w / 2 + 5);
        painter->drawText(QRect(left, y0 + 10, w + 10, fh + 6), Qt::AlignCenter, text);
    };
    dipLabel(L, m_minDip, true);
    for (int i = 1; i < nx; ++i)
        dipLabel(L + i * step, 10.0 * i, false);
    dipLabel(L + pw, m_maxDip, false);

    // Share axis; with no fractures ny is 0 and the axis reads 0% at foot and top.
    painter->drawLine(L, T, L, y0);
    const int ny = shareSteps(maxShare, m_shareStep);
    const int ystep = ny > 1 ? roundHalfUp(double(ph) / ny) : ph;
    auto shareLabel = [&](int y, int j) {
        painter->drawLine(L - 10, y, L, y);
        const QString text = QString::asprintf("%.0f%%", j * m_shareStep * 100.0);
        painter->drawText(QRect(0, y - (fh / 2 + 5), L - 10, fh + 10), Qt::AlignCenter, text);
    };
    for (int j = 1; j < ny; ++j)
        painter->drawLine(L - 5, y0 - j * ystep, L, y0 - j * ystep);
    const QVector<int> labelled = labelledShareSteps(ny, ystep, fh);
    for (int i = 0; i < labelled.size(); ++i) {
        const int j = labelled.at(i);
        // The foot and the top are chosen by position in the list, not by j, since without
        // fractures both entries are 0. Fixing the top at T also absorbs rounding: 230 pixels over
        // 4 steps give 58 each, which would put it 2 pixels too high.
        shareLabel(i == 0 ? y0 : (i + 1 == labelled.size() ? T : y0 - j * ystep), j);
    }

    // Bars, outlined, with their share in whole percent above them.
    QPen barPen = painter->pen();
    barPen.setColor(Qt::blue);
    painter->setPen(barPen);
    painter->setBrush(Qt::NoBrush);
    // A bar's number stands over it where it leaves its neighbour's apart (narrow bars of like height).
    QRectF lastNumber;
    for (int i = 0; i < shares.size() && ny > 0; ++i) {
        const double f = shares[i];
        if (!(f > 0.0))
            continue;
        const int x0 = L + i * step;
        const int x1 = x0 + step;
        // Heights use the exact plot height and not the rounded ystep: a share of 0.34 on an axis
        // ending at 0.4 fills 85% of it. The loop's ny > 0 test keeps this divisor from being 0.
        const double yTop = y0 - f / (ny * m_shareStep) * ph;
        painter->drawRect(QRectF(x0, yTop, step, y0 - yTop));
        const QString number = QString::asprintf("%d", roundHalfUp(f * 100.0));
        const double w = fm.horizontalAdvance(number) + 2;
        const QRectF ink(x1 - step / 2.0 - w / 2, yTop - fh - 5, w, fh);
        // The comparison is with the last number drawn, not with the last bar, so a skipped number
        // does not suppress the one after it.
        if (!lastNumber.isNull() && lastNumber.intersects(ink))
            continue;
        painter->drawText(QRectF(x1 - step / 2 - 25, yTop - fh - 10, 50, fh + 10), Qt::AlignCenter, number);
        lastNumber = ink;
    }
    painter->restore();
}

PolarHistogramWidget::PolarHistogramWidget(QWidget *parent) : FractureDiagramWidget(parent) {}

PolarHistogramWidget::~PolarHistogramWidget() = default;

void PolarHistogramWidget::setData(const QVector<QVector2D> &data)
{
    if (m_drawing.setData(data))
        update();
}

void PolarHistogramWidget::clearData()
{
    if (m_drawing.clearData())
        update();
}

void PolarHistogramWidget::setAxisPenWidth(double width)
{
    if (m_drawing.setAxisPenWidth(width))
        update();
}

void PolarHistogramWidget::setScaleFontSize(double size)
{
    if (m_drawing.setScaleFontSize(size))
        update();
}

void PolarHistogramWidget::setTitleFontSize(double size)
{
    if (m_drawing.setTitleFontSize(size))
        update();
}

void PolarHistogramWidget::setPrintMode(bool printMode)
{
    if (m_drawing.setPrintMode(printMode))
        update();
}

void PolarHistogramWidget::setMargins(int left, int top, int right, int bottom)
{
    if (m_drawing.setMargins(left, top, right, bottom))
        update();
}

void PolarHistogramWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawing.paint(&painter, size());
}
