#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>
#include <QWidget>

#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/surveydepthrange.h"
#include "datafiles/trackpointinfo.h"

struct FileHeader;
struct ImageRowInfo;
class CylinderAssistantWidget;
class ImagePlanarHelperWidget;
class MiniSplitter;
class QScrollBar;
class QWheelEvent;

// The image page of the view stack: the cylinder view beside the unrolled image view, and a scroll bar
// that pages through the whole file one display step per unit. The page holds no start depth: scrolling,
// the wheel, paging and the depth jump report depth shifts, on which the main window reloads the rows.
class ShowImagePlanarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowImagePlanarWidget(QWidget *parent = nullptr);
    ~ShowImagePlanarWidget() override;

    void setData(const QList<QSharedPointer<ImageRowInfo>> &rows, const QList<QSharedPointer<QImage>> &sectionImages,
                 const QVector<QVector2D> &sectionDepthRanges, const QVector<QPoint> &sectionRowRanges);
    void clearSectionData();

    void setShareData(QSharedPointer<FileHeader> fileHeader);
    QSharedPointer<FileHeader> getShareData() const;

    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void clearRockDescList();
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setToolType(int tool);
    bool cancelPick();
    void clearFinishedTrace();
    void setUnstoredMark(const RockDescInfo &info);
    void clearUnstoredMark();
    void setSelectedRockDesc(int index);
    void updateHoleDiameter();
    void updateElevationView(bool blUpdate);
    void setPixelRange(int first, int last);
    void setRockInfoVisible(bool blVisible);
    void setAbsElevation(bool blAbs);
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    void setChanzhMode(char mode);
    void setCZDisplayMode(char mode);
    void cylinderFaceTriggered(bool blVisible);
    bool isCylinderVisible() const;
    // The window goes to start at the target (within the file's pages); the bar shows the step that holds it.
    void jumpToDepth(float currentStart, float target);
    // The depths the file's rows span. Where they begin below the header's start depth (a survey added with its
    // recorded depths kept), the bar and the depth jump page through them instead of the header's range.
    void setFileDepthRange(double begin, double end);
    // Puts the bar back where it stood before its last move without asking for a window: the read that move
    // asked for was cancelled, and the window shown is still the earlier one.
    void takeBackScroll();
    void setVideoEnabled(bool blEnabled);
    void setVideoShown(bool blShown);

    ImagePlanarHelperWidget *getImagePlanarWidget() const { return m_pImagePlanarWidget; }
    CylinderAssistantWidget *getCylinderWidget() const { return m_pCylinderWidget; }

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
    void menuViewSectionTriggered();
    void menuViewJumpTriggered();
    void menuDispVideoTriggered(QPoint pt, float fDepth);

private slots:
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
    void onMenuViewSectionTriggered();
    void onMenuViewJumpTriggered();
    void onMenuDispVideoTriggered(QPoint pt, float fDepth);
    void onWheelChanged(QWheelEvent *e);
    void onMenuViewPageUpTriggered();
    void onMenuViewPageDnTriggered();
    void onMenuImageModeTriggered(int mode);
    void onMenuCylinderModeTriggered(int mode);
    void onMenuRockSectionTriggered(bool mode);
    void on_verticalScrollBar_valueChanged(int value);

private:
    void updateScrollRange();
    // The range the bar and the jump page through (m): the header's start and that plus its logged length, or the
    // rows' range given where the rows begin elsewhere. False without a record.
    bool pagedRange(float *begin, float *end) const;
    bool usesRowsRange(const QSharedPointer<FileHeader> &header) const;
    // The wheel's and the jump's rule: nothing when the steps exceed both distances to the ends.
    void moveBarBy(int steps);

    ImagePlanarHelperWidget *m_pImagePlanarWidget = nullptr;
    CylinderAssistantWidget *m_pCylinderWidget = nullptr;
    MiniSplitter *m_pSplitter = nullptr;
    QScrollBar *verticalScrollBar = nullptr;
    int m_nLastScrollValue = 0;
    int m_nPreviousScrollValue = 0;
    // How far below the start of the bar's step the window starts: a jump lands on the depth asked for, between
    // two steps; the next move of the bar goes back to whole steps. The previous one serves takeBackScroll.
    double m_dOffStep = 0.0;
    double m_dPreviousOffStep = 0.0;
    bool m_blScrollUpdating = true;
    SurveyDepthRange m_rowsRange;
    bool m_blRowsRangeKnown = false;
};
