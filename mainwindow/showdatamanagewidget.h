#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>
#include <QVector3D>
#include <QWidget>

#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"
#include "datafiles/displaysections.h"
#include "mainwindow/videoclipindex.h"

class QStackedWidget;
class QVBoxLayout;
class ShowDensityGapWidget;
class ShowGapAnalysisWidget;
class ShowGrCurveWidget;
class ShowImagePlanarWidget;
class ShowPolarGapWidget;
class ShowTrackWidget;
class ShowVideoPlaybackWidget;
class ShowVideoWidget;
struct DepthFrameInfo;
struct FileHeader;

// The view stack of the per-file view container: one page (face) per view type, of which one is
// shown. It cuts the loaded rows into display sections for the image and gamma pages, feeds the
// attitude marks to the three fracture statistics pages, owns the floating clip window, and
// otherwise passes calls down to one page and page signals up unchanged.
class ShowDataManageWidget : public QWidget
{
    Q_OBJECT
public:
    // Faces, equal to the view types: 0 none, 1 unrolled image, 2 trajectory, 3 video, 4 fracture
    // density, 5 fracture distribution, 6 fracture analysis, 7 gamma curve.
    enum {
        FaceNone = 0,
        FaceImage = 1,
        FaceTrack = 2,
        FaceVideo = 3,
        FaceDensity = 4,
        FacePolar = 5,
        FaceAnalysis = 6,
        FaceGrCurve = 7
    };

    explicit ShowDataManageWidget(QWidget *parent = nullptr);
    ~ShowDataManageWidget() override;

    // Out-of-range faces are clamped to 0..7; selecting the face already shown does nothing.
    void setFace(int faceIndex);
    int getFace() const;

    void setFileHeader(QSharedPointer<FileHeader> fileHeader);
    void setData(QList<QSharedPointer<ImageRowInfo>> rows);
    void clearImageData();
    void setRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list);
    void setCustomRockDescInfoList(QList<QSharedPointer<RockDescInfo>> list);
    void setPolarGapData(QVector<QVector2D> dips, QStringList descriptions, QVector<QVector2D> depths);

    void setPixelRange(int first, int last);
    void updateElevationView(bool blUpdate);
    void clearRockDescDisplays();
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setToolType(int tool);
    // Drops a pick under way on the image page; false when there was none.
    bool cancelPick();
    void clearFinishedTrace();
    // The measurement waiting to be stored, drawn on the image page until it is stored or given up.
    void setUnstoredMark(const RockDescInfo &info);
    void clearUnstoredMark();
    void setSelectedRockDesc(int index);
    void updateHoleDiameter();
    void setRockInfoVisible(bool blVisible);
    void setAbsElevation(bool blAbs);
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    void setChanzhMode(char mode);
    void setCZDisplayMode(char mode);
    void cylinderFaceTriggered(bool blVisible);
    bool isCylinderVisible() const;
    void jumpToDepth(float currentStart, float target);
    void takeBackScroll();
    QSharedPointer<FileHeader> getShareData() const;
    bool isCustomRockMode() const;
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
    QSharedPointer<QImage> getTrackReportImage();

    // The recording beside the open data file and the clip window.
    void loadVideoIndex(const QString &dataFilePath);
    void findVideoTimeByDepth(double depth, double *startTime, double *stopTime);
    void closePlaybackWidget();

    // The display sections last built by setData.
    const DisplaySections &sections() const { return m_sections; }

signals:
    void startDepthDiffChanged(float diff);
    void sectionDepthRangeChanged(double start, double stop);
    void imageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    void imageRealTimeInfoCleared();
    void mapPolygonFinished(QString strInfo, RockDescInfo info);
    void rockDescSelectedChanged(int index);
    void rockDescEditTrigged(int index);
    void delRockDescFromIdx(int index);
    void menuInfoProjectTriggered();
    void menuInfoRockDescTriggered();
    void menuInfoDiameterTriggered();
    void menuViewRockInfoTriggered();
    void menuViewVZoomAddTriggered();
    void menuViewVZoomSubTriggered();
    void menuViewToolGapTriggered();
    void menuToolRockCZTriggered();
    void menuToolRectTriggered();
    void menuViewSectionTriggered();
    void menuViewJumpTriggered();
    void menuToolPolygonTriggered();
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
    void exportPolarRoseImage();

private slots:
    void onStartDepthDiffChanged(float diff);
    void onSectionDepthRangeChanged(double start, double stop);
    void onImageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    void onMapPolygonFinished(QString strInfo, RockDescInfo info);
    void onRockDescSelectedChanged(int index);
    void onRockDescEditTrigged(int index);
    void onDelRockDescFromIdx(int index);
    void onMenuInfoProjectTriggered();
    void onMenuInfoRockDescTriggered();
    void onMenuInfoDiameterTriggered();
    void onMenuViewRockInfoTriggered();
    void onMenuViewVZoomAddTriggered();
    void onMenuViewVZoomSubTriggered();
    void onMenuViewToolGapTriggered();
    void onMenuToolRockCZTriggered();
    void onMenuToolRectTriggered();
    void onMenuViewSectionTriggered();
    void onMenuViewJumpTriggered();
    void onMenuToolPolygonTriggered();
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
    void onExportPolarRoseImage();
    void onMenuDispVideoTriggered(QPoint pt, float fDepth);
    void onCloseWidget();

private:
    void setupUi();
    void connectSignals();
    float sectionStep() const;
    // Hands the fracture-analysis page the attitude marks of this list (the custom selection or all of them) and
    // keeps them, to list them again when the mouth elevation or the trajectory changes.
    void showPolarMarks(const QList<QSharedPointer<RockDescInfo>> &marks, bool custom);
    void syncVideoShown();
    // Shows the clip window beside the picked place, wholly on the screen that holds the pointer.
    void showPlaybackWidgetAt(const QPoint &pointer);

    QVBoxLayout *pVBoxLayout = nullptr;
    QStackedWidget *pStackedWidget = nullptr;
    QWidget *pEmptyWidget = nullptr;
    ShowImagePlanarWidget *pShowImagePlanarWidget = nullptr;
    QPointer<ShowVideoPlaybackWidget> pShowVideoPlaybackWidget;
    ShowDensityGapWidget *pShowDensityGapWidget = nullptr;
    ShowPolarGapWidget *pShowPolarGapWidget = nullptr;
    ShowGapAnalysisWidget *pShowGapAnalysisWidget = nullptr;
    ShowGrCurveWidget *pShowGrCurveWidget = nullptr;
    ShowTrackWidget *pShowTrackWidget = nullptr;
    ShowVideoWidget *pShowVideoWidget = nullptr;

    DisplaySections m_sections;
    QList<QSharedPointer<RockDescInfo>> m_polarMarks;
    bool m_blPolarCustom = false;
    QList<QSharedPointer<TrackPointInfo>> m_trackStations;
    QSharedPointer<FileHeader> m_pVideoFileHeader;
    QList<QSharedPointer<DepthFrameInfo>> m_videoIndexList;
    QString m_strDataFilePath;
    QString m_strQsvFilePath;
    QString m_strVideoFilePath;
    // Finds the recording and maps a depth to a stretch of it; the members above mirror its state.
    VideoClipIndex m_videoClipIndex;
};
