#pragma once

#include <QVector>
#include <QVector3D>
#include <QWidget>

#include "datafiles/trackpointinfo.h"

class QVBoxLayout;
class TrackDataInfoHelperTable;

// The station table of the trajectory page in its layout, relaying the table's signals.
class TrackDataTableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TrackDataTableWidget(QWidget *parent = nullptr);
    ~TrackDataTableWidget() override;

    // Refills the table. The current item is cleared first, so that filling reports no edit.
    void setMeasurePointData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                             const QVector<double> &depths, const QVector<double> &devLeftRight,
                             const QVector<double> &devUpDown, const QVector<char> &geoTypes,
                             const QVector<float> &declinations);
    void setSelectedIndex(int index);
    TrackDataInfoHelperTable *table() const { return m_table; }

public slots:
    void onSelectedChanged(int selectedIndex);
    void onMeasurePointDataChanged(int index, int dataType, float fValue);

signals:
    void selectedChanged(int selectedIndex);
    void measurePointDataChanged(int index, int dataType, float fValue);

private:
    QVBoxLayout *m_layout = nullptr;
    TrackDataInfoHelperTable *m_table = nullptr;
};
