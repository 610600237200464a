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

struct FileHeader;
struct ImageRowInfo;

// The image page of the view stack: the cylinder view beside the unrolled image view, with the
// section scroll bar. For now an empty page that accepts the view hub's calls and keeps the shared
// file record; the views are filled in by the image view subsystem.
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
    void setSelectedRockDesc(int index);
    void updateHoleDiameter();
    void updateElevationView(bool blUpdate);
    void setPixelRange(int first, int last);
    void setRockInfoVisible(bool blVisible);
    void setAbsElevation(bool blAbs);
    void setChanzhMode(char mode);
    void setCZDisplayMode(char mode);
    void cylinderFaceTriggered(bool blVisible);
    bool isCylinderVisible() const;
    void jumpToDepth(float currentStart, float target);
    void setVideoEnabled(bool blEnabled);
    void setVideoShown(bool blShown);

signals:
    void startDepthDiffChanged(float diff);
    void sectionDepthRangeChanged(double start, double stop);
    void imageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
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

private:
    QSharedPointer<FileHeader> m_pFileHeader;
};
