/*
 * Wraps the station table in a layout without margins and relays in both directions: station data
 * and row selection go down to the table, and its selection and edit signals come back out under
 * the same names. The widget keeps no copy of the stations.
 */
#include "trajectory/trackdatatablewidget.h"

#include <QVBoxLayout>

#include "trajectory/trackdatainfohelpertable.h"

TrackDataTableWidget::TrackDataTableWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrackDataTableWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_table = new TrackDataInfoHelperTable(this);
    m_layout->addWidget(m_table);
    connect(m_table, SIGNAL(selectedChanged(int)), this, SLOT(onSelectedChanged(int)), Qt::AutoConnection);
    connect(m_table, SIGNAL(measurePointDataChanged(int, int, float)), this,
            SLOT(onMeasurePointDataChanged(int, int, float)), Qt::AutoConnection);
}

TrackDataTableWidget::~TrackDataTableWidget() = default;

void TrackDataTableWidget::setMeasurePointData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                                               const QVector<double> &depths, const QVector<double> &devLeftRight,
                                               const QVector<double> &devUpDown, const QVector<char> &geoTypes,
                                               const QVector<float> &declinations)
{
    // The table's onCellChanged returns early without a current item, which also covers its
    // clearContents and setRowCount calls, made before it blocks the model's signals.
    m_table->setCurrentItem(nullptr);
    m_table->setMeasurePointData(points, angles, depths, devLeftRight, devUpDown, geoTypes, declinations);
}

void TrackDataTableWidget::setSelectedIndex(int index)
{
    // Emits no selectedChanged: the table ties that signal to itemClicked, so a caller can echo a
    // selection back without a loop.
    m_table->setSelectedRow(index);
}

void TrackDataTableWidget::onSelectedChanged(int selectedIndex)
{
    emit selectedChanged(selectedIndex);
}

void TrackDataTableWidget::onMeasurePointDataChanged(int index, int dataType, float fValue)
{
    emit measurePointDataChanged(index, dataType, fValue);
}
