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
class CylinderAssistantWidget;
class GrCurveHelperWidget;
class GrImageHelperWidget;
class MiniSplitter;
class QHBoxLayout;
class QScrollBar;
class QVBoxLayout;
class QWheelEvent;

// The gamma page of the view stack: cylinder, image strip and curve panel side by side, with a scroll bar that
// moves the gamma window. It draws nothing itself: it forwards the view hub's data, re-emits the curve panel's
// requests and turns scrolling, wheel turns and paging into depth shifts of the gamma window (metres).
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
    // 0 off, 1 two-click rectangle marking (the view hub's bool arrives as 0 or 1).
    void setGrMarkEnabled(int markType);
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

private slots:
    void on_verticalScrollBar_valueChanged(int value);
    void onWheelChanged(QWheelEvent *e);
    void onGrMenuViewPageUpTriggered();
    void onGrMenuViewPageDnTriggered();
    void onGrMapPolygonFinished(GrRockDescInfo info);
    void onGrImgStartDepthChanged(float depth);
    void onGrMapPolygonCancel();
    void onGrRockDescSelectedChanged(int index);
    void onGrDelRockDescFromIdx(int index);
    void onGrWaveScaleChanged();
    void onGrWaveSmooth();
    void onGrExportToTxt();
    void onGrMenuViewSectionTriggered();
    void onGrMenuDispVideoTriggered(QPoint pt, float fDepth);

private:
    void setupUi();
    void connectSignals();
    void updateScrollBar();
    // The scroll step in metres, from the shared record.
    double scrollStep() const;

    QVBoxLayout *m_pVLayout = nullptr;
    QWidget *m_pInner = nullptr;
    QHBoxLayout *m_pHLayout = nullptr;
    MiniSplitter *m_pSplitter = nullptr;
    CylinderAssistantWidget *m_pCylinder = nullptr;
    GrImageHelperWidget *m_pImageStrip = nullptr;
    GrCurveHelperWidget *m_pCurvePanel = nullptr;
    QScrollBar *verticalScrollBar = nullptr;

    int m_nLastScrollValue = 0;
    bool m_blBusy = true; // until the first depth range, and while the scroll bar is reconfigured
    int m_nGrStartDepth = -1;
    int m_nGrStopDepth = -1;
};
