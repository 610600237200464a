/*
 * Shows one flat view of the track in a Qwt plot and lets a click pick the nearest station. New
 * data passes through fit, which stores the track's bounds, and applyFit, which turns them into
 * axis scales; the stored bounds let the scales be rebuilt later without the points. Measured and
 * design samples share their indexes, so one selected index finds both points for the label. A
 * click emits selectedChanged, while setSelectedIndex changes the selection silently. Design data
 * given without a refit is only stored, and reaches the screen with the next updateMeasureData.
 */
#include "trajectory/trackcurvehelperwidget.h"
#include "numeric/miscutils_numeric.h"

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>

namespace
{

// The plot takes ownership of the attached curve, and the curve of its symbol, so neither is
// deleted in this class.
QwtPlotCurve *makeCurve(QwtPlot *plot, const QPen &pen, int symbolSize, const QBrush &fill, const QPen &outline)
{
    auto *curve = new QwtPlotCurve();
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    curve->setLegendAttribute(QwtPlotCurve::LegendShowSymbol, true);
    curve->setPen(pen);
    curve->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, fill, outline, QSize(symbolSize, symbolSize)));
    curve->attach(plot);
    return curve;
}

} // namespace

TrackCurveHelperWidget::TrackCurveHelperWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrackCurveHelperWidget"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_plot = new QwtPlot(this);
    m_plot->setObjectName(QStringLiteral("qwtPlot"));
    verticalLayout->addWidget(m_plot);

    m_measureCurve = makeCurve(m_plot, QPen(Qt::blue, 2, Qt::SolidLine), 4, QBrush(Qt::yellow), QPen(Qt::red, 2));
    m_selectCurve = makeCurve(m_plot, QPen(Qt::darkGreen, 2, Qt::DotLine), 10, QBrush(Qt::cyan), QPen(Qt::blue, 4));
    // This curve holds just the first measured point, so its pen never draws a line and only the
    // symbol shows.
    m_startCurve = makeCurve(m_plot, QPen(), 10, QBrush(Qt::yellow), QPen(Qt::green, 2));
    m_designCurve =
        makeCurve(m_plot, QPen(Qt::darkGreen, 2, Qt::SolidLine), 4, QBrush(Qt::yellow), QPen(Qt::darkGreen, 2));

    auto *grid = new QwtPlotGrid();
    grid->setMajorPen(QPen(Qt::gray, 0, Qt::DotLine));
    grid->attach(m_plot);

    m_marker = new QwtPlotMarker();
    m_marker->setLineStyle(QwtPlotMarker::VLine);
    m_marker->setLinePen(QPen(Qt::white, 0, Qt::DashDotLine));
    m_marker->setLabelAlignment(Qt::AlignTop);
    m_marker->setValue(0.0, 0.0);
    m_marker->attach(m_plot);

    // Both objects are children of the canvas, which deletes them; they work through its events
    // and need no pointer here.
    new QwtPlotMagnifier(m_plot->canvas());
    new QwtPlotPanner(m_plot->canvas());

    m_plot->setAxisScale(QwtPlot::yLeft, -10.0, 10.0);
    m_plot->setTitle(tr("水平视图  (单位:米)"));
    m_plot->setAxisTitle(QwtPlot::yLeft, tr("南    --    北"));
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("西    --    东"));

    m_picker = new QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::EllipseRubberBand, QwtPicker::ActiveOnly,
                                 m_plot->canvas());
    // The picker owns the state machine. This one reports a single point as soon as the button
    // goes down, with no drag to finish.
    m_picker->setStateMachine(new QwtPickerClickPointMachine());
    // The picker has several signals named selected; the signature in the string chooses the one
    // that carries a point in plot coordinates.
    connect(m_picker, SIGNAL(selected(QPointF)), this, SLOT(onSelected(QPointF)), Qt::AutoConnection);

    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    setMouseTracking(true);
    setMinimumSize(1, 1);
}

TrackCurveHelperWidget::~TrackCurveHelperWidget() = default;

void TrackCurveHelperWidget::replot()
{
    // Counts the redraws this class asks for. The wheel and the panner redraw the plot themselves
    // and are not counted.
    ++m_replotCount;
    m_plot->replot();
}

void TrackCurveHelperWidget::fit(const QVector<QPointF> &points)
{
    // The list must not be empty, as its first point starts the bounds; both callers check this.
    const int n = points.size();
    double xMin = points.first().x(), xMax = xMin;
    double yMin = points.first().y(), yMax = yMin;
    // Design points widen the bounds only when there is exactly one for each measured point.
    const bool withDesign = m_showDesign && m_designSamples.size() == n;
    const auto take = [&](const QPointF &p) {
        xMin = qMin(xMin, p.x());
        xMax = qMax(xMax, p.x());
        yMin = qMin(yMin, p.y());
        yMax = qMax(yMax, p.y());
    };
    for (int i = 1; i < n; ++i) {
        take(points.at(i));
        if (withDesign)
            take(m_designSamples.at(i));
    }
    // A bound of exactly 0 is moved out by one metre. A vertical hole under a collar at (0, 0)
    // thus gets -1..1 on both axes instead of no width, and 0..30 becomes -1..30.
    if (xMax == 0.0)
        xMax = 1.0;
    if (xMin == 0.0)
        xMin = -1.0;
    if (yMax == 0.0)
        yMax = 1.0;
    if (yMin == 0.0)
        yMin = -1.0;
    // Kept so that applyFit can run again after a resize or a change of setEqualUnits.
    m_fitXMin = xMin;
    m_fitXMax = xMax;
    m_fitYMin = yMin;
    m_fitYMax = yMax;
    m_fitted = true;
    applyFit();
}

void TrackCurveHelperWidget::applyFit()
{
    // With any other value each axis takes its own range and fills the plot; with 1 the two axes
    // share one span.
    if (m_equalScale != 1) {
        setVerticalScale(m_fitYMin, m_fitYMax);
        m_plot->setAxisScale(QwtPlot::xBottom, m_fitXMin, m_fitXMax);
        return;
    }
    double xMin = m_fitXMin, yMin = m_fitYMin;
    // The larger side sets the span for both axes: x 0..30 with y 0..80 shows 80 m on each,
    // counted from the lower bounds.
    double span = qMax(m_fitYMax - m_fitYMin, m_fitXMax - m_fitXMin);
    // The guards above only help at the origin: a vertical hole under a collar at (1000, 2000) would
    // leave both axes without width, which the plot turns into an empty scale. Give it the same
    // 2 m square as at the origin.
    if (span <= 0.0) {
        xMin -= 1.0;
        yMin -= 1.0;
        span = 2.0;
    }
    if (!m_equalUnits) {
        setVerticalScale(yMin, yMin + span);
        m_plot->setAxisScale(QwtPlot::xBottom, xMin, xMin + span);
        return;
    }
    // Equal metres on a canvas that is no square: the side with more pixels per metre gets more metres. The scales'
    // labels take room of their own, which the new ranges change: a few rounds settle it.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    for (int round = 0; round < 4; ++round) {
        // The canvas's width and height in pixels, as the axis maps see them. abs is needed
        // because the vertical map runs against the screen's direction.
        const double w = std::abs(m_plot->canvasMap(QwtPlot::xBottom).pDist());
        const double h = std::abs(m_plot->canvasMap(QwtPlot::yLeft).pDist());
        double xSpan = span, ySpan = span, x0 = xMin, y0 = yMin;
        // A canvas not yet laid out has no usable size; the plain square span is kept then, which
        // also avoids a division by zero.
        if (w > 1.0 && h > 1.0) {
            if (w > h) {
                // On a canvas of 800 by 400 pixels a span of 100 m becomes 200 m across, starting
                // 50 m further left: 4 pixels per metre on both axes.
                xSpan = span * w / h;
                x0 -= (xSpan - span) / 2;
            } else {
                ySpan = span * h / w;
                y0 -= (ySpan - span) / 2;
            }
        }
        setVerticalScale(y0, y0 + ySpan);
        m_plot->setAxisScale(QwtPlot::xBottom, x0, x0 + xSpan);
        // Setting a scale alone does not move the canvas. Both calls are needed so that the sizes
        // read next include the room taken by the new labels.
        m_plot->updateAxes();
        m_plot->updateLayout();
        const double w2 = std::abs(m_plot->canvasMap(QwtPlot::xBottom).pDist());
        const double h2 = std::abs(m_plot->canvasMap(QwtPlot::yLeft).pDist());
        // Less than half a pixel of change means the scales just set fit the canvas they were
        // computed for.
        if (std::abs(w2 - w) < 0.5 && std::abs(h2 - h) < 0.5)
            break;
    }
}

void TrackCurveHelperWidget::setEqualUnits(bool equal)
{
    if (equal == m_equalUnits)
        return;
    m_equalUnits = equal;
    // The filter watches the canvas, not this widget, since the canvas also changes shape when
    // labels or titles grow.
    if (equal)
        m_plot->canvas()->installEventFilter(this);
    else
        m_plot->canvas()->removeEventFilter(this);
    // Before the first fit there are no bounds to apply; the new setting then takes effect when
    // data arrives.
    if (m_fitted) {
        applyFit();
        replot();
    }
}

bool TrackCurveHelperWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The canvas's shape changes the metres each side holds; a zoom or pan is given up for the whole track.
    if (m_equalUnits && m_fitted && !m_fitting && watched == m_plot->canvas() && event->type() == QEvent::Resize) {
        applyFit();
        replot();
    }
    // The event is passed on in each case, so the canvas still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TrackCurveHelperWidget::setVerticalScale(double lower, double upper)
{
    // A scale given from its upper to its lower value runs downward: depth grows towards the bottom.
    if (m_verticalDownward)
        m_plot->setAxisScale(QwtPlot::yLeft, upper, lower);
    else
        m_plot->setAxisScale(QwtPlot::yLeft, lower, upper);
}

void TrackCurveHelperWidget::setVerticalAxisDownward(bool downward)
{
    if (downward == m_verticalDownward)
        return;
    m_verticalDownward = downward;
    const QwtScaleDiv &div = m_plot->axisScaleDiv(QwtPlot::yLeft);
    // The current bounds may already run downward, so they are sorted first; setVerticalScale then
    // puts them in the new order. The visible range stays, including a zoom.
    setVerticalScale(qMin(div.lowerBound(), div.upperBound()), qMax(div.lowerBound(), div.upperBound()));
    replot();
}

void TrackCurveHelperWidget::updateMeasureData(const QVector<QPointF> &points)
{
    // An empty list leaves the plot as it was; clearTrackData is the way to empty it.
    if (points.isEmpty())
        return;
    // fit reads the stored design samples too, so a matching design series should be set before
    // this call.
    fit(points);
    m_measureSamples = points;
    m_measureCurve->setSamples(m_measureSamples);
    m_designCurve->setSamples(m_designSamples);
    m_selectSamples.clear();
    m_selectCurve->setSamples(m_selectSamples);
    m_startCurve->setSamples(QVector<QPointF>{m_measureSamples.first()});
    replot();
}

void TrackCurveHelperWidget::updateDesignData(const QVector<QPointF> &points, bool refit)
{
    m_designSamples = points;
    if (!refit)
        return;
    // The measured points are passed again because the bounds cover both series, and fit cannot
    // take an empty list.
    if (!m_measureSamples.isEmpty())
        fit(m_measureSamples);
    m_designCurve->setSamples(m_designSamples);
    m_selectSamples.clear();
    m_selectCurve->setSamples(m_selectSamples);
    replot();
}

void TrackCurveHelperWidget::clearTrackData()
{
    m_measureSamples.clear();
    m_selectSamples.clear();
    m_designSamples.clear();
    // With -1 here, choosing the same index on the next track counts as a change in
    // setSelectedIndex and builds its label.
    m_selectedIndex = -1;
    for (QwtPlotCurve *curve : {m_measureCurve, m_selectCurve, m_startCurve, m_designCurve})
        curve->setSamples(QVector<QPointF>());
    replot();
}

void TrackCurveHelperWidget::setSelectedIndex(int index)
{
    qDebug("selectedPointIndex, selectedIndex ... %d, %d", m_selectedIndex, index);
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    // updateLabel reads the sample without a check of its own, so the range is tested here.
    if (index >= 0 && index < m_measureSamples.size())
        updateLabel();
    replot();
}

void TrackCurveHelperWidget::setTitle(const QString &text)
{
    m_plot->setTitle(text);
}

void TrackCurveHelperWidget::setAxisTitle(int axis, const QString &text)
{
    m_plot->setAxisTitle(axis, text);
}

QImage TrackCurveHelperWidget::grabPlotImage()
{
    QImage image(size(), QImage::Format_RGB888);
    // A new QImage holds undefined pixels, so it is filled before the widget and its children are
    // drawn on it.
    image.fill(Qt::white);
    render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QString TrackCurveHelperWidget::labelText() const
{
    return m_marker->label().text();
}

QPointF TrackCurveHelperWidget::markerPosition() const
{
    return m_marker->value();
}

void TrackCurveHelperWidget::onSelected(const QPointF &pos)
{
    if (m_measureSamples.isEmpty())
        return;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_measureSamples.size(); ++i) {
        const QPointF d = m_measureSamples.at(i) - pos;
        // The squared distance is enough for comparing and saves the root. It is measured in axis
        // units, not pixels, so with unequal scales the nearest station may not look nearest on
        // screen.
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) { // the first of equal distances wins
            bestDistance = distance;
            best = i;
        }
    }
    m_selectedIndex = best;
    updateLabel();
    replot();
    // Sent last, so a receiver already finds the new index, label and marker in place.
    emit selectedChanged(m_selectedIndex);
}

void TrackCurveHelperWidget::updateLabel()
{
    // Needs m_selectedIndex to be valid for the measured samples. The caller redraws afterwards.
    const QPointF m = m_measureSamples.at(m_selectedIndex);
    const auto num = [](double v) { return MiscUtils::depthText(v); };
    QString text = tr("实测(X,Y):") + num(m.x()) + "," + num(m.y()) + "\n";
    // A station without a design point (a shorter design series) shows its measured line only.
    if (m_selectedIndex < m_designSamples.size()) {
        const QPointF d = m_designSamples.at(m_selectedIndex);
        // Two points make the selection curve draw a dotted line from the measured to the design
        // position.
        m_selectSamples = {m, d};
        text += tr("设计(X,Y):") + num(d.x()) + "," + num(d.y()) + "\n";
        // Design minus measured: a design x of 10 against a measured 12 shows -2, so the sign
        // tells which way the design lies.
        text += tr("偏差(X,Y):") + num(d.x() - m.x()) + "," + num(d.y() - m.y()) + "\n";
    } else {
        m_selectSamples = {m};
    }
    m_selectCurve->setSamples(m_selectSamples);
    QwtText label(text);
    QFont font(QStringLiteral("宋体"), 11);
    font.setWeight(75);
    label.setFont(font);
    label.setColor(Qt::blue);
    m_marker->setValue(m);
    m_marker->setLabel(label);
}
