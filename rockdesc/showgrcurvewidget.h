#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>
#include <QWidget>

#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"

struct FileHeader;
struct ImageRowInfo;

// The gamma page of the view stack (cylinder, image strip and curve panel). For now an empty page
// that accepts the view hub's calls.
class ShowGrCurveWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowGrCurveWidget(QWidget *parent = nullptr);
    ~ShowGrCurveWidget() override;

    void setSectionData(const QList<QSharedPointer<ImageRowInfo>> &rows,
                        const QList<QSharedPointer<QImage>> &sectionImages,
                        const QVector<QVector2D> &sectionDepthRanges, const QVector<QPoint> &sectionRowRanges);
    void clearImageData();
    void setShareData(QSharedPointer<FileHeader> fileHeader);
    void setPixelRange(int first, int last);
    void updateElevationView(bool blUpdate);
    void setGrDepthRange(int startMm, int stopMm);
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    void clearGrData();
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void clearGrRockDescList();
    void setGrMarkEnabled(bool blEnabled);
    void setVideoEnabled(bool blEnabled);
    void setVideoShown(bool blShown);

signals:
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
    void grMenuDispVideoTriggered(QPoint pt, float fDepth);
    void grMenuViewJumpTriggered();
};
