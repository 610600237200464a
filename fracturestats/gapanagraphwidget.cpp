/*
 * Feeds one list of fractures to four stacked diagrams and keeps them in step with a depth range.
 * A new list or a changed range runs through the depth filter once, and the same dip pairs then go
 * to every diagram. The rose type only decides which of the two roses is visible, so switching it
 * computes nothing.
 */
#include "fracturestats/gapanagraphwidget.h"

#include "fracturestats/polarcoordgapwidget.h"
#include "fracturestats/polarhistogramwidget.h"
#include "fracturestats/polarrosegapwidget.h"
#include "fracturestats/polarrosetrendwidget.h"

#include <QVBoxLayout>

GapAnaGraphWidget::GapAnaGraphWidget(QWidget *parent) : QWidget(parent)
{
    setupUi();
    QMetaObject::connectSlotsByName(this);
}

GapAnaGraphWidget::~GapAnaGraphWidget() = default;

void GapAnaGraphWidget::setupUi()
{
    setObjectName(QStringLiteral("GapAnaGraphWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(6, 2, 6, 2);
    m_coordWidget = new PolarCoordGapWidget(this);
    m_roseGapWidget = new PolarRoseGapWidget(this);
    m_roseTrendWidget = new PolarRoseTrendWidget(this);
    m_histogramWidget = new PolarHistogramWidget(this);
    m_coordWidget->setAxisPenWidth(1.0);
    m_coordWidget->setScaleFontSize(15.0);
    m_roseGapWidget->setAxisPenWidth(1.0);
    m_roseGapWidget->setScaleFontSize(15.0);
    m_roseTrendWidget->setAxisPenWidth(1.0);
    m_roseTrendWidget->setScaleFontSize(15.0);
    // Matches the initial m_roseType of true; setRoseType() returns early on an unchanged value
    // and would not hide it.
    m_roseTrendWidget->hide();
    m_histogramWidget->setAxisPenWidth(1.0);
    m_histogramWidget->setScaleFontSize(15.0);
    // A hidden widget takes no room in the layout, so with one rose shown the stretch factors in
    // effect are 3:3:2.
    m_layout->addWidget(m_coordWidget, 3);
    m_layout->addWidget(m_roseGapWidget, 3);
    m_layout->addWidget(m_roseTrendWidget, 3);
    m_layout->addWidget(m_histogramWidget, 2);
}

QVector<QVector2D> GapAnaGraphWidget::filterByDepth(const QVector<QVector3D> &data, double start, double stop)
{
    QVector<QVector2D> pairs;
    for (const QVector3D &f : data) {
        const double z = f.z();
        // A NaN depth fails both comparisons and is dropped.
        if (start <= z && z <= stop)
            pairs.append(QVector2D(f.x(), f.y()));
    }
    return pairs;
}

void GapAnaGraphWidget::setData(const QVector<QVector3D> &data)
{
    m_data = data;
    updateDiagrams();
}

void GapAnaGraphWidget::setDepthRange(double start, double stop)
{
    if (start == m_startDepth && stop == m_stopDepth)
        return;
    m_startDepth = start;
    m_stopDepth = stop;
    updateDiagrams();
}

void GapAnaGraphWidget::setRoseType(bool dipDirection)
{
    if (dipDirection == m_roseType)
        return;
    m_roseType = dipDirection;
    m_roseGapWidget->setVisible(m_roseType);
    m_roseTrendWidget->setVisible(!m_roseType);
}

void GapAnaGraphWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Visibility is set again from m_roseType at each show, so exactly one rose is visible
    // whatever was done to the children before.
    m_roseGapWidget->setVisible(m_roseType);
    m_roseTrendWidget->setVisible(!m_roseType);
}

void GapAnaGraphWidget::updateDiagrams()
{
    const QVector<QVector2D> pairs = filterByDepth(m_data, m_startDepth, m_stopDepth);
    m_coordWidget->setData(pairs);
    m_roseGapWidget->setData(pairs);
    m_roseTrendWidget->setData(pairs);
    m_histogramWidget->setData(pairs);
}
