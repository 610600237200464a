/*
 * Hosts the fracture table in a layout without margins, passing row data in and selection signals
 * out while keeping no copy of either.
 */
#include "fracturestats/gapdatatablewidget.h"

#include "fracturestats/gapdatatablehelper.h"

#include <QVBoxLayout>

GapDataTableWidget::GapDataTableWidget(QWidget *parent) : QWidget(parent)
{
    setupUi();
    connectSignals();
}

GapDataTableWidget::~GapDataTableWidget() = default;

void GapDataTableWidget::setupUi()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_tableHelper = new GapDataTableHelper(this);
    m_layout->addWidget(m_tableHelper);
}

void GapDataTableWidget::connectSignals()
{
    // The signatures are matched as text at run time, so a renamed signal or slot still compiles
    // and only breaks the relay once the program runs.
    connect(m_tableHelper, SIGNAL(selectedChanged(const int)), this, SLOT(onSelectedChanged(const int)));
}

void GapDataTableWidget::setData(const QVector<QVector2D> &dips, const QStringList &descriptions,
                                 const QVector<QVector2D> &depths)
{
    // The current cell is dropped before the rows change, so that a selection made in the old list
    // does not carry over to the new one.
    m_tableHelper->setCurrentItem(nullptr);
    m_tableHelper->fillRows(dips, descriptions, depths);
}

void GapDataTableWidget::clearData()
{
    m_tableHelper->clearData();
}

void GapDataTableWidget::onSelectedChanged(const int selectedIndex)
{
    emit selectedChanged(selectedIndex);
}
