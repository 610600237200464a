#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector2D>
#include <QWidget>

#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

struct FileHeader;

class ImagePlanarInfoWidget;
class QVBoxLayout;
class RockCZInfoWidget;

// The right-hand column of the per-file view container: the unrolled-image information panel above
// the rock-description panel. It passes the container's calls to the right panel and re-emits the
// panels' signals unchanged.
class ShowInfoManageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowInfoManageWidget(QWidget *parent = nullptr);
    ~ShowInfoManageWidget() override;

    void setSectionDepthRange(double start, double stop);
    void setImageRealTimeInfo(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    void clearImageRealTimeInfo();
    void setPixelRange(int first, int last);
    void setFileDepthRange(double begin, double end);
    void clearData();
    // The halves of clearData: the measurement panel, and the image read-out (section, scale, cursor depth).
    void clearRockData();
    void clearImageInfo();
    // False when the user kept an earlier measurement that was never stored.
    bool setMapPolygonResult(const QString &text, const RockDescInfo &info);
    void dropMeasurement();
    void setRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list);
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setToolType(int tool);
    void setSelectedRockDesc(int index);
    // The id of the mark selected in the record table; 0 when none is.
    int selectedRockDescId() const;
    void updateRockDescDepthTexts();
    // Where the list's descriptions take the elevations of a pick's summary from (see RockCZInfoWidget).
    void setFileHeader(QSharedPointer<FileHeader> header);
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    void updateElevationView();
    void clearRockDescText();
    void appendRockDescText(const QString &text);
    void prependRockDescText(const QString &text);

signals:
    void imageColorBoostChanged();
    void addRockDescToDatabase(RockDescInfo info);
    void delRockDescToDatabase(int index);
    void deleteAllAsked();
    void exportRockDescToExcel();
    void rockDescSelectedChanged(int index);
    void rockDescJump(int index);
    void unstoredMeasurementChanged(bool pending, RockDescInfo info);

private slots:
    void onImageColorBoostChanged();
    void onAddRockDescToDatabase(RockDescInfo info);
    void onDelRockDescToDatabase(int index);
    void onExportRockDescToExcel();
    void onRockDescSelectedChanged(int index);
    void onRockDescJump(int index);

private:
    void setupUi();
    void connectSignals();

    QVBoxLayout *pVBoxLayout = nullptr;
    ImagePlanarInfoWidget *pImagePlanarInfoWidget = nullptr;
    RockCZInfoWidget *pRockCZInfoWidget = nullptr;
};
