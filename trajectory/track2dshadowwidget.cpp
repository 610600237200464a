#include "trajectory/track2dshadowwidget.h"

#include <QLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include <qwt_plot.h>

#include "trajectory/trackcurvehelperwidget.h"

Track2DShadowWidget::Track2DShadowWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Track2DShadowWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_layout->addWidget(m_tabWidget);

    const QString tabs[3] = {tr("水平投影图"), tr("西东投影图"), tr("南北投影图")};
    const QString titles[3] = {tr("水平投影图  (单位:米)"), tr("西东投影图  (单位:米)"), tr("南北投影图  (单位:米)")};
    const QString left[3] = {tr("南    --    北"), tr("下    --    上"), tr("下    --    上")};
    const QString bottom[3] = {tr("西    --    东"), tr("西    --    东"), tr("南    --    北")};
    for (int i = 0; i < 3; ++i) {
        m_plots[i] = new TrackCurveHelperWidget(m_tabWidget);
        m_plots[i]->setObjectName(QStringLiteral("trackCurve%1").arg(i));
        m_plots[i]->setTitle(titles[i]);
        m_plots[i]->setAxisTitle(QwtPlot::yLeft, left[i]);
        m_plots[i]->setAxisTitle(QwtPlot::xBottom, bottom[i]);
        // The sections plot the vertical coordinate, which grows upward (a hole going down has falling
        // values), so their axis runs upward as its title "下 -- 上" says: the collar stays on top, as in
        // the 3D view.
        m_tabWidget->addTab(m_plots[i], tabs[i]);
        // The plan keeps the hole's direction: east and north at one scale.
        m_plots[i]->setEqualUnits(i == 0);
        connect(m_plots[i], SIGNAL(selectedChanged(int)), this, SLOT(onSelectedChanged(int)), Qt::AutoConnection);
    }
    m_tabWidget->setCurrentIndex(2);
}

Track2DShadowWidget::~Track2DShadowWidget() = default;

TrackCurveHelperWidget *Track2DShadowWidget::curveWidget(int index) const
{
    return m_plots[index == 0 || index == 1 ? index : 2];
}

void Track2DShadowWidget::updateMeasureData(const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                                            const QVector<QPointF> &southNorth)
{
    m_plots[0]->updateMeasureData(horizontal);
    m_plots[1]->updateMeasureData(westEast);
    m_plots[2]->updateMeasureData(southNorth);
}

void Track2DShadowWidget::updateDesignData(const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                                           const QVector<QPointF> &southNorth, bool refit)
{
    m_plots[0]->updateDesignData(horizontal, refit);
    m_plots[1]->updateDesignData(westEast, refit);
    m_plots[2]->updateDesignData(southNorth, refit);
}

void Track2DShadowWidget::clearTrackData()
{
    for (TrackCurveHelperWidget *plot : m_plots)
        plot->clearTrackData();
}

void Track2DShadowWidget::setSelectedIndex(int index)
{
    for (TrackCurveHelperWidget *plot : m_plots)
        plot->setSelectedIndex(index);
}

void Track2DShadowWidget::setCurrentTab(int index)
{
    m_tabWidget->setCurrentIndex(index);
}

QImage Track2DShadowWidget::grabShadowImage(int index)
{
    // A tab that is not shown keeps the size it had when it last was (or none): give it the shown tab's.
    TrackCurveHelperWidget *plot = curveWidget(index);
    QWidget *shown = m_tabWidget->currentWidget();
    if (plot != shown && shown && plot->size() != shown->size()) {
        plot->resize(shown->size());
        if (plot->layout())
            plot->layout()->activate();
    }
    return plot->grabPlotImage();
}

void Track2DShadowWidget::onSelectedChanged(const int selectedIndex)
{
    emit selectedChanged(selectedIndex);
}
