#pragma once

#include <QDialog>
#include <QSharedPointer>
#include <QString>

struct FileHeader;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QTableWidget;

// The trajectory parameter dialog "轨迹参数设置": one row of 19 cells taken from the open file's record
// (its trajectory header and a few image-header values), of which the design direction, the collar,
// the allowed deviations, the declination and the two compensations can be edited and written back.
class TrackParamsSetupDlg : public QDialog
{
    Q_OBJECT
public:
    // The table's columns.
    enum Column {
        ColFileName = 0,
        ColWorkingFace,
        ColHoleNo,
        ColDrillSite,
        ColHolePurpose,
        ColDesignInclination,
        ColDesignAzimuth,
        ColHoleDepth,
        ColDiameter,
        ColCollarEast,
        ColCollarNorth,
        ColCollarElevation,
        ColAllowedUpDown,
        ColAllowedLeftRight,
        ColAllowedFinal,
        ColStartDepth,
        ColDeclination,
        ColHeadingAmend,
        ColPitchAmend,
        ColumnCount
    };

    explicit TrackParamsSetupDlg(QWidget *parent = nullptr);
    ~TrackParamsSetupDlg() override;

    // The image data file the record belongs to; its file name is shown in the first column.
    void setDataFilePath(const QString &path);
    // Fills the row from the record.
    void updateWidgetFromData(QSharedPointer<FileHeader> *fileHeader);
    // Writes the edited cells back into the record. Returns the mask of the fields written, bit c
    // (1 << c) for column c. The collar columns are always written, so after OK the mask is never 0.
    int updateDataFromWidget(QSharedPointer<FileHeader> *fileHeader);

    // A cell's number: text that is not a finite number reads as 0.
    static double cellNumber(const QString &text);
    // The sense of the design inclination (below the horizontal) against the station table's pitch, shown
    // under the table.
    static QString inclinationSenseText();

private:
    void setupUi();

    QGridLayout *gridLayout = nullptr;
    QTableWidget *tableWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QLabel *labelInclinationSense = nullptr;
    QString m_dataFilePath;
};
