#pragma once

#include <QTableWidget>
#include <QVector>
#include <QVector3D>

#include "datafiles/trackpointinfo.h"

// The station table of the trajectory page: one row per entry (the collar first) with coordinates,
// deviations, angles, declination, depth and geology type. Deviations above the final station's are
// red. The angle and depth cells can be edited; an edit is reported, nothing is recomputed from it.
class TrackDataInfoHelperTable : public QTableWidget
{
    Q_OBJECT
public:
    enum Column {
        ColEast = 0,
        ColNorth,
        ColVertical,
        ColDevLeftRight,
        ColDevUpDown,
        ColPitch,
        ColRoll,
        ColAzimuth,
        ColDeclination,
        ColDepth,
        ColGeoType,
        ColumnCount
    };

    explicit TrackDataInfoHelperTable(QWidget *parent = nullptr);
    // The senses of the pitch and the vertical coordinate, as the table's headers say them.
    static QString pitchSenseText();
    static QString verticalSenseText();
    ~TrackDataInfoHelperTable() override;

    void setMeasurePointData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                             const QVector<double> &depths, const QVector<double> &devLeftRight,
                             const QVector<double> &devUpDown, const QVector<char> &geoTypes,
                             const QVector<float> &declinations);
    void setSelectedRow(int row);

public slots:
    void onSelected(QTableWidgetItem *item);
    void onCellChanged(int row, int column);

signals:
    void selectedChanged(int selectedIndex);
    void measurePointDataChanged(int index, int dataType, float fValue);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
