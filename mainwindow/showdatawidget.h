#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>
#include <QVector3D>
#include <QWidget>

#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/imagerowinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"

class MiniSplitter;
class QTableWidgetItem;
class QVBoxLayout;
class ShowDataBaseWidget;
class ShowDataManageWidget;
class ShowInfoManageWidget;
struct FileHeader;

// The per-file view container, page 1 of the main window's central stack: the project's file table
// above the view stack, the information pane to their right. The main window reaches the views only
// through it: calls go down unchanged, and the children's signals come back up under the same names.
class ShowDataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowDataWidget(QWidget *parent = nullptr);
    ~ShowDataWidget() override;

    // View types 0 none, 1 unrolled image, 2 trajectory, 3 video, 4 to 6 fracture pages, 7 gamma curve.
    void setDataFaceType(short type);
    short getDataFaceType() const;

    void setFileHeader(QSharedPointer<FileHeader> fileHeader);
    void setImageData(QList<QSharedPointer<ImageRowInfo>> rows);
    void clearImageData();
    void setPixelRange(int first, int last);
    void setRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list);
    // The list as another program left it: the mark selected stays selected (none where it is gone), so that a
    // delete or an edit never takes another mark for it; the pane's pick and text stay.
    void followRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list);
    // The description list's depths written with the depth decimals set now.
    void updateRockDescDepthTexts();
    void setCustomRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list);
    void setPolarGapData(QVector<QVector2D> dips, QStringList descriptions, QVector<QVector2D> depths);
    bool isCustomRockMode() const;
    void clearRockDescDisplays();
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setToolType(int tool);
    // Drops a pick under way on the image page; false when there was none.
    bool cancelPick();
    // Gives up a finished pick whose dialog was cancelled: its trace and its measurement in the pane.
    void clearFinishedTrace();
    void prependRockDescText(const QString &text);
    void appendRockDescText(const QString &text);
    void clearRockDescText();
    void updateHoleDiameter();
    void updateElevationView(bool blUpdate);
    void setRockInfoVisible(bool blVisible);
    void setAbsElevation(bool blAbs);
    // The open file's trajectory stations, for the elevations of marks.
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    void setChanzhMode(char mode);
    void setCZDisplayMode(char mode);
    void cylinderFaceTriggered(bool blVisible);
    bool isCylinderVisible() const;
    void jumpToDepth(float currentStart, float target);
    void takeBackScroll();
    void closePlaybackWidget();
    void loadVideoIndex(const QString &dataFilePath);
    void setFileDepthRange(double begin, double end);

    void setGrDepthRange(int startMm, int stopMm);
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    void clearGrData();
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void clearGrRockDescList();
    void setGrMarkEnabled(bool blEnabled);

    void clearTrackData();
    void updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<QVector3D> &angles,
                           const QVector<double> &depths, const QVector<double> &devLeftRight,
                           const QVector<double> &devUpDown, const QVector<int> &segmentStarts,
                           const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                           const QVector<QPointF> &southNorth, const QVector<char> &geoTypes,
                           const QVector<float> &declinations);
    void updateDesignData(const QVector<TrackPoint3D> &designLineBegin, const QVector<TrackPoint3D> &designLineEnd,
                          const QVector<QPointF> &horizontal, const QVector<QPointF> &westEast,
                          const QVector<QPointF> &southNorth, bool refit);
    void setMeasurePointRange(int first, int last);
    void setShadowViewIndex(int index);

    // The project's file table: the seven parallel containers of the hole-file list.
    void setFileList(const QStringList &holeNames, const QVector<double> &diameters, const QVector<double> &depths,
                     const QStringList &filePaths, const QVector<double> &fileSizes, const QVector<int> &pixelDepths,
                     const QVector<int> &dateTimes);
    int getCurrentRow() const;
    void setCurrentHoleName(const QString &name);
    void setCurrentHoleDepth(double depth);
    void setCurrentHoleDiameter(int diameter);

    // Saves the trajectory page as an image beside the data file (asks for the name).
    void trackExportToImage(const QString &filePath);
    // Writes image to fileName in the format its suffix names, whole or not at all; false with the reason.
    static bool saveImageWhole(const QImage &image, const QString &fileName, QString *why);

signals:
    void selectedFile(int row);
    void startDepthDiffChanged(float diff);
    void addRockDescToDatabase(RockDescInfo info);
    void delRockDescToDatabase(int index);
    // 清空记录 is about to ask: the marks are to be read again first.
    void deleteAllAsked();
    void exportRockDescToExcel();
    void mapPolygonFinished(QString strInfo, RockDescInfo info);
    void rockDescEditTrigged(int index);
    void delRockDescFromIdx(int index);
    void menuFileAddTriggered();
    void menuFileDelTriggered();
    void menuFileDirOpenTriggered();
    void menuInfoProjectTriggered();
    void menuInfoRockDescTriggered();
    void menuInfoDiameterTriggered();
    void menuViewRockInfoTriggered();
    void menuViewVZoomAddTriggered();
    void menuViewVZoomSubTriggered();
    void menuViewToolGapTriggered();
    void menuToolRockCZTriggered();
    void menuToolRectTriggered();
    void menuToolPolygonTriggered();
    void menuViewSectionTriggered();
    void menuViewJumpTriggered();
    void grImgStartDepthChanged(float depth);
    void grMapPolygonFinished(GrRockDescInfo info);
    void grMapPolygonCancel();
    void grRockDescSelectedChanged(int index);
    void grDelRockDescFromIdx(int index);
    void grWaveScaleChanged();
    void grWaveSmooth();
    void grMenuViewSectionTriggered();
    void grExportToTxt();
    void grStartDepthDiffChanged(float diff);
    void rockDescJump(int index);
    void exportPolarRoseImage();
    void imageColorBoostChanged();

private slots:
    void onSelected(QTableWidgetItem *item);
    void onSelectedFile();
    void onStartDepthDiffChanged(float diff);
    void onAddRockDescToDatabase(RockDescInfo info);
    void onDelRockDescToDatabase(int index);
    void onExportRockDescToExcel();
    void onMapPolygonFinished(QString strInfo, RockDescInfo info);
    void onRockDescEditTrigged(int index);
    void onDelRockDescFromIdx(int index);
    void onMenuFileAddTriggered();
    void onMenuFileDelTriggered();
    void onMenuFileDirOpenTriggered();
    void onMenuInfoProjectTriggered();
    void onMenuInfoRockDescTriggered();
    void onMenuInfoDiameterTriggered();
    void onMenuViewRockInfoTriggered();
    void onMenuViewVZoomAddTriggered();
    void onMenuViewVZoomSubTriggered();
    void onMenuViewToolGapTriggered();
    void onMenuToolRockCZTriggered();
    void onMenuToolRectTriggered();
    void onMenuToolPolygonTriggered();
    void onMenuViewSectionTriggered();
    void onMenuViewJumpTriggered();
    void onGrImgStartDepthChanged(float depth);
    void onGrMapPolygonFinished(GrRockDescInfo info);
    void onGrMapPolygonCancel();
    void onGrRockDescSelectedChanged(int index);
    void onGrDelRockDescFromIdx(int index);
    void onGrWaveScaleChanged();
    void onGrWaveSmooth();
    void onGrMenuViewSectionTriggered();
    void onGrExportToTxt();
    void onGrStartDepthDiffChanged(float diff);
    void onRockDescJump(int index);
    void onExportPolarRoseImage();
    void onImageColorBoostChanged();
    void onRockDescSelectedChanged(int index);
    void onSectionDepthRangeChanged(double start, double stop);
    void onImageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    void onImageRealTimeInfoCleared();
    void onUnstoredMeasurementChanged(bool pending, RockDescInfo info);

private:
    void setupUi();
    void connectSignals();

    QVBoxLayout *pVBoxLayout = nullptr;
    MiniSplitter *pHSplitter = nullptr;
    MiniSplitter *pVSplitter = nullptr;
    ShowDataBaseWidget *pShowDataBaseWidget = nullptr;
    ShowDataManageWidget *pShowDataManageWidget = nullptr;
    ShowInfoManageWidget *pShowInfoManageWidget = nullptr;
};
