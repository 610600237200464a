/*
 * Hosts the density page's table in a layout without margins, hands both lists on to it and passes
 * its selection signal outwards.
 */
#include "fracturestats/gapdensitytablewidget.h"

#include "fracturestats/gapdensitytablehelper.h"

#include <QVBoxLayout>

GapDensityTableWidget::GapDensityTableWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_tableHelper = new GapDensityTableHelper(this);
    m_layout->addWidget(m_tableHelper);
    QMetaObject::connectSlotsByName(this);
    connect(m_tableHelper, SIGNAL(selectedChanged(const int)), this, SLOT(onSelectedChanged(const int)));
}

GapDensityTableWidget::~GapDensityTableWidget() = default;

void GapDensityTableWidget::setData(const QVector<QVector2D> &dips, const QVector<QVector2D> &points)
{
    // Comes before the refill so that the current cell of the old list does not stay current in
    // the new one.
    m_tableHelper->setCurrentItem(nullptr);
    m_tableHelper->fillRows(dips, points);
}

void GapDensityTableWidget::clearData()
{
    // clearContents removes the cells but keeps the column headers; the row count of 0 then takes
    // away the empty, numbered rows.
    m_tableHelper->clearContents();
    m_tableHelper->setRowCount(0);
}

void GapDensityTableWidget::onSelectedChanged(const int selectedIndex)
{
    emit selectedChanged(selectedIndex);
}
