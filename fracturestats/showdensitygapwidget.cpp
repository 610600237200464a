/*
 * Orders fractures by depth once and feeds that one order to a table, a chart and a stereonet.
 * setData sends the ordered dips and points to the table, the points to the chart and the dips to
 * the stereonet. A row selected in the table comes back as an index through onSelectedChanged and
 * goes on to the chart, so both must receive the points in the same order.
 */
#include "fracturestats/showdensitygapwidget.h"

#include "app/minisplitter.h"
#include "fracturestats/fisherdensitywidget.h"
#include "fracturestats/gapdensitygraphwidget.h"
#include "fracturestats/gapdensitytablewidget.h"

#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

ShowDensityGapWidget::ShowDensityGapWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowDensityGapWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_vSplitter = new MiniSplitter(Qt::Vertical);
    m_vSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tableWidget = new GapDensityTableWidget();
    m_tableWidget->setMinimumHeight(100);
    m_vSplitter->addWidget(m_tableWidget);
    m_hSplitter = new MiniSplitter(Qt::Horizontal);
    m_hSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_graphWidget = new GapDensityGraphWidget();
    m_graphWidget->setMinimumHeight(100);
    m_fisherWidget = new FisherDensityWidget();
    m_fisherWidget->setMinimumHeight(100);
    m_hSplitter->addWidget(m_graphWidget);
    m_hSplitter->addWidget(m_fisherWidget);
    m_vSplitter->addWidget(m_hSplitter);
    m_vSplitter->setStretchFactor(0, 0);
    m_vSplitter->setStretchFactor(1, 1);
    m_layout->addWidget(m_vSplitter);

    QMetaObject::connectSlotsByName(this);
    // connectSlotsByName looks for slots named on_object_signal, so this one needs its own
    // connect. The SIGNAL and SLOT texts are matched at run time: a renamed slot still compiles
    // but no longer connects.
    connect(m_tableWidget, SIGNAL(selectedChanged(const int)), this, SLOT(onSelectedChanged(const int)));
}

ShowDensityGapWidget::~ShowDensityGapWidget() = default;

void ShowDensityGapWidget::orderByDepth(const QVector<QVector2D> &dips, const QVector<QVector2D> &depths,
                                        const QVector<double> &widths, QVector<QVector2D> *orderedDips,
                                        QVector<QVector2D> *points)
{
    // The depth pairs count the fractures; nothing is read past the end of a shorter list.
    const int n = std::min(depths.size(), dips.size());
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, so the lists stay paired: start depths 30, 10, 20 give the order 1, 2, 0.
    // Fractures at equal depth keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depths[a].x() < depths[b].x(); });
    // The outputs are emptied before the dips are copied, so orderedDips must not point to the
    // same list as dips.
    orderedDips->clear();
    points->clear();
    for (int i : order) {
        orderedDips->append(dips[i]);
        // Metres to millimetres: 0.002 becomes 2. A fracture without a width stays in the list
        // with 0.
        const float widthMm = i < widths.size() ? float(widths[i] * 1000.0) : 0.f;
        points->append(QVector2D(widthMm, depths[i].x()));
    }
}

void ShowDensityGapWidget::setData(QVector<QVector2D> dips, QVector<QVector2D> depths, QVector<double> widths)
{
    QVector<QVector2D> orderedDips;
    QVector<QVector2D> points;
    orderByDepth(dips, depths, widths, &orderedDips, &points);
    m_tableWidget->setData(orderedDips, points);
    m_graphWidget->setData(points);
    m_fisherWidget->setData(orderedDips);
}

void ShowDensityGapWidget::clearData()
{
    m_tableWidget->clearData();
    m_graphWidget->clearData();
    m_fisherWidget->clearData();
}

void ShowDensityGapWidget::onSelectedChanged(const int selectedIndex)
{
    m_graphWidget->setSelectedIndex(selectedIndex);
}
