#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QVector>
#include <QWidget>

#include <functional>

#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"

struct FileHeader;
class QPainter;

// The curve panel of the gamma page: gamma, second gamma and temperature curves of the current gamma window
// against depth with their scales, a cursor with read-outs, the gamma marks of the window with the column
// that lists them, and the two-click gamma marking. It owns no data and reports every request as a signal.
class GrCurveHelperWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GrCurveHelperWidget(QWidget *parent = nullptr);
    ~GrCurveHelperWidget() override;
    // Asked before a deletion asks its question: false refuses the deletion, the check having said why (a project
    // that takes no writes).
    void setDeletionCheck(std::function<bool()> check) { m_deletionCheck = std::move(check); }

    void setShareData(QSharedPointer<FileHeader> fileHeader);
    void setGrData(QList<QSharedPointer<GrDataInfo>> list);
    void clearGrData();
    void setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    void clearGrRockDescList();
    void setGrValueRange(double min, double max);
    void setTempValueRange(double min, double max);
    void setVideoShown(bool shown);
    bool isVideoShown() const { return m_blVideoShown; }
    void setVideoEnabled(bool enabled);
    bool isVideoEnabled() const { return m_blVideoEnabled; }
    // 1 arms the two-click marking, 0 disarms it; an unfinished mark is dropped either way.
    void setGrMarkEnabled(int markType);
    void updateView();

    // Read by the page and by tests: the area of the last paint and the displayed scales.
    QRect drawRect() const { return m_drawRect; }
    // The curve area for the panel's current size and window, as the next paint will use it.
    QRect curveArea() const;
    double grScaleMin() const { return m_dGrScaleMin; }
    double grScaleMax() const { return m_dGrScaleMax; }
    double tempScaleMin() const { return m_dTempScaleMin; }
    double tempScaleMax() const { return m_dTempScaleMax; }
    int currentIndex() const { return m_nCurIndex; }
    // Sample indexes of the first and the last record of the window shown.
    int startIndex() const { return m_nStartIndex; }
    int stopIndex() const { return m_nStopIndex; }
    int recordCount() const { return m_grDataList.size(); }
    int selectedIndex() const { return m_nSelectedIndex; }
    bool isMarking() const { return m_blMarking; }
    QVector<QRect> legendRects() const { return m_vecLegendRect; }
    QVector<QRect> markRects() const { return m_vecMarkRect; }
    QVector<int> legendIndexes() const { return m_vecLegendIndex; }
    QVector<QString> legendTexts() const { return m_vecLegendText; }

    void finishGrMark();

signals:
    void wheelChanged(QWheelEvent *event);
    void grImgStartDepthChanged(float depth);
    void grMapPolygonCancel();
    void grMapPolygonFinished(GrRockDescInfo info);
    void grRockDescSelectedChanged(int index);
    void grDelRockDescFromIdx(int index);
    void grWaveScaleChanged();
    void grWaveSmooth();
    void grMenuViewPageUpTriggered();
    void grMenuViewPageDnTriggered();
    void grMenuViewSectionTriggered();
    void grMenuDispVideoTriggered(QPoint pt, float fDepth);
    void grExportToTxt();

private slots:
    void onMenuGrWaveZoomInTriggered();
    void onMenuGrWaveZoomOutTriggered();
    void onMenuGrWaveSmoothTriggered();
    void onMenuTWaveZoomInTriggered();
    void onMenuTWaveZoomOutTriggered();
    void onMenuViewPageUpTriggered();
    void onMenuViewPageDnTriggered();
    void onMenuDispVideoTriggered();
    void onMenuViewSectionTriggered();
    void onMenuExportTxtTriggered();
    void onMenuRockEditTriggered();
    void onMenuRockDelCurTriggered();
    void onMenuRockDelAllTriggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void updateRanges();
    int grZoom() const;
    int tempZoom() const;
    void changeZoom(bool gamma, int delta);
    int rowOf(int index) const;
    int indexAt(int y) const;
    const GrDataInfo *recordOfIndex(int index) const;
    void drawScales(QPainter &p);
    void drawMarks(QPainter &p);
    void drawCurves(QPainter &p);
    void drawMarkingOverlay(QPainter &p);
    void showCurveMenu();
    void showMarkMenu();
    bool confirmDeletion(const QString &question);
    std::function<bool()> m_deletionCheck;

    QSharedPointer<FileHeader> m_pShareData;
    QList<QSharedPointer<GrDataInfo>> m_grDataList;
    QList<QSharedPointer<GrRockDescInfo>> m_grRockDescList;
    double m_dGrMin = 0.0;
    double m_dGrMax = 100.0;
    double m_dTempMin = -20.0;
    double m_dTempMax = 80.0;
    double m_dGrScaleMin = 0.0;
    double m_dGrScaleMax = 100.0;
    double m_dTempScaleMin = -20.0;
    double m_dTempScaleMax = 80.0;
    double m_dStartDepth = 0.0;
    double m_dStopDepth = 2.0;
    int m_nStartIndex = 0;
    int m_nStopIndex = 0;
    QMargins m_margins;
    QRect m_drawRect;
    QColor m_grColor = Qt::blue;
    QColor m_gr2Color = Qt::magenta;
    QColor m_tempColor = Qt::black;
    int m_nLegendWidth = 250;
    QPoint m_mousePos;
    QPoint m_globalPos;
    int m_nCurIndex = -1;
    int m_nMenuIndex = -1; // sample under the right click that opened the curve menu
    int m_nCurX = -1;
    int m_nSelectedIndex = 0;
    bool m_blVideoShown = false;
    bool m_blVideoEnabled = false;

    bool m_blMarking = false;
    int m_nMarkType = 1;
    QVector<QPoint> m_vecMarkPoint;
    QVector<int> m_vecLegendIndex;
    QVector<QRect> m_vecMarkRect;
    QVector<QRect> m_vecLegendRect;
    QVector<QPoint> m_vecLegendAnchor; // leader-line start of each listed mark
    QVector<QString> m_vecLegendText;
};
