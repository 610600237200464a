/*
 * Lays a fracture table over a row of four diagrams and hands the same dips to all of them.
 * Selection goes from the table to the pole plot through onSelectedChanged, and an export request
 * from one of the diagrams leaves the page as its own exportPolarRoseImage signal. The flag that
 * enables the export menus is kept in the diagrams, not in a member here.
 */
#include "fracturestats/showpolargapwidget.h"

#include "app/minisplitter.h"
#include "fracturestats/gapdatatablewidget.h"
#include "fracturestats/polarcoordgapwidget.h"
#include "fracturestats/polarhistogramwidget.h"
#include "fracturestats/polarrosegapwidget.h"
#include "fracturestats/polarrosetrendwidget.h"

#include <QVBoxLayout>

ShowPolarGapWidget::ShowPolarGapWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowPolarGapWidget"));
    // connectSignals needs the widgets as senders, so setupUi has to come first.
    setupUi();
    connectSignals();
}

ShowPolarGapWidget::~ShowPolarGapWidget() = default;

void ShowPolarGapWidget::setupUi()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_vSplitter = new MiniSplitter(Qt::Vertical);
    m_vSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tableWidget = new GapDataTableWidget();
    m_tableWidget->setMinimumHeight(100);
    m_vSplitter->addWidget(m_tableWidget);

    m_hSplitter = new MiniSplitter(Qt::Horizontal);
    m_hSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_coordWidget = new PolarCoordGapWidget();
    m_roseGapWidget = new PolarRoseGapWidget();
    m_roseTrendWidget = new PolarRoseTrendWidget();
    m_histogramWidget = new PolarHistogramWidget();
    // The casts give the braced list one element type, without which the loop could not deduce it.
    // The order here is the order of the diagrams in the splitter.
    for (QWidget *diagram : {static_cast<QWidget *>(m_coordWidget), static_cast<QWidget *>(m_roseGapWidget),
                             static_cast<QWidget *>(m_roseTrendWidget), static_cast<QWidget *>(m_histogramWidget)}) {
        diagram->setMinimumHeight(100);
        m_hSplitter->addWidget(diagram);
    }
    m_vSplitter->addWidget(m_hSplitter);
    m_vSplitter->setStretchFactor(0, 0);
    m_vSplitter->setStretchFactor(1, 1);
    m_layout->addWidget(m_vSplitter);
}

void ShowPolarGapWidget::connectSignals()
{
    QMetaObject::connectSlotsByName(this);
    // Neither slot has an on_object_signal name, so connectSlotsByName leaves them alone and they
    // are connected one by one. The signatures are compared at run time, not by the compiler.
    connect(m_tableWidget, SIGNAL(selectedChanged(const int)), this, SLOT(onSelectedChanged(const int)));
    connect(m_coordWidget, SIGNAL(exportPolarRoseImage()), this, SLOT(onExportPolarRoseImage()));
    connect(m_roseGapWidget, SIGNAL(exportPolarRoseImage()), this, SLOT(onExportPolarRoseImage()));
    connect(m_roseTrendWidget, SIGNAL(exportPolarRoseImage()), this, SLOT(onExportPolarRoseImage()));
    connect(m_histogramWidget, SIGNAL(exportPolarRoseImage()), this, SLOT(onExportPolarRoseImage()));
}

void ShowPolarGapWidget::setData(QVector<QVector2D> dips, QStringList descriptions, QVector<QVector2D> depths,
                                 bool customRockMode)
{
    m_tableWidget->setData(dips, descriptions, depths);
    m_coordWidget->setData(dips);
    // The four diagrams get the same flag; isCustomRockMode asks only this one, so they have to be
    // kept in step.
    m_coordWidget->setExportMenuEnabled(customRockMode);
    m_roseGapWidget->setData(dips);
    m_roseGapWidget->setExportMenuEnabled(customRockMode);
    m_roseTrendWidget->setData(dips);
    m_roseTrendWidget->setExportMenuEnabled(customRockMode);
    m_histogramWidget->setData(dips);
    m_histogramWidget->setExportMenuEnabled(customRockMode);
}

void ShowPolarGapWidget::clearData()
{
    m_tableWidget->clearData();
    m_coordWidget->clearData();
    m_roseGapWidget->clearData();
    m_roseTrendWidget->clearData();
    m_histogramWidget->clearData();
}

bool ShowPolarGapWidget::isCustomRockMode() const
{
    return m_coordWidget->isExportMenuEnabled();
}

void ShowPolarGapWidget::onSelectedChanged(const int selectedIndex)
{
    m_coordWidget->setSelectedIndex(selectedIndex);
}

void ShowPolarGapWidget::onExportPolarRoseImage()
{
    // The signal carries no argument, so a receiver cannot tell from it which diagram was asked.
    emit exportPolarRoseImage();
}
