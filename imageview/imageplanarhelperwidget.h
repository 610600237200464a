#pragma once

#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>
#include <QWidget>

#include <functional>

#include "datafiles/imagerowinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"
#include "datafiles/trackpointinfo.h"
#include "imageview/imagebasewidget.h"
#include "imageview/picturecache.h"

class QBrush;
class QPainter;
class QPen;
class QWheelEvent;

// The flat view of the unrolled hole wall: the display section stretched into the draw rectangle with a
// depth ruler on the left and an azimuth ruler on top, the read-out under the mouse, the measuring tools,
// the stored marks with their labels, and the context menus. It keeps no data of its own beyond what the
// image page hands it; modes and marks change only through the page.
class ImagePlanarHelperWidget : public QWidget, public ImageBaseWidget
{
    Q_OBJECT
public:
    explicit ImagePlanarHelperWidget(QWidget *parent = nullptr);
    ~ImagePlanarHelperWidget() override;
    // Asked before a deletion asks its question: false refuses the deletion, the check having said why (a project
    // that takes no writes).
    void setDeletionCheck(std::function<bool()> check) { m_deletionCheck = std::move(check); }

    // Section data from the page: row ranges relative to the first loaded row; the view keeps them absolute.
    void setSectionData(const QList<QSharedPointer<ImageRowInfo>> &rows, const QList<QSharedPointer<QImage>> &images,
                        const QVector<QVector2D> &depthRanges, const QVector<QPoint> &rowRanges);
    void clearSectionData();
    void setPixelRange(int start, int stop);
    int getStartPixel() const { return m_nStartPixel; }
    int getStopPixel() const { return m_nStopPixel; }
    const QList<QSharedPointer<ImageRowInfo>> &getRowList() const { return m_rowList; }

    void updateHoleDiameter();
    const QMap<float, float> &getHoleDiameterMap() const { return m_mapHoleDiameter; }
    void setRockInfoVisible(bool blVisible);
    bool isRockInfoVisible() const { return m_blRockInfoVisible; }
    void setAbsElevation(bool blAbs);
    // The trajectory's stations: the rulers' and the marks' elevations take the vertical depth of their points
    // from them (elevationAt).
    void setTrackDataList(const QList<QSharedPointer<TrackPointInfo>> &stations);
    // The depth ruler's label at a depth: the depth, or with the elevation shown that depth's elevation over it.
    QString rulerLabelText(double depth) const;
    bool isAbsElevation() const { return m_blAbsElevation; }
    void setChanzhMode(char mode);
    int getChanzhMode() const { return m_cChanzhMode; }
    void setCZDisplayMode(char mode);
    int getCZDisplayMode() const { return m_cCZDisplayMode; }
    void setVideoShown(bool blShown) { m_blVideoShown = blShown; }
    bool isVideoShown() const { return m_blVideoShown; }
    void setVideoEnabled(bool blEnabled) { m_blVideoEnabled = blEnabled; }
    bool isVideoEnabled() const { return m_blVideoEnabled; }
    void updateView(int);

    // Measuring tools.
    void setToolType(int tool);
    int getToolType() const { return m_nToolType; }
    bool isMarking() const { return m_blMarking; }
    // Drops a pick under way (a tool armed, with or without points) as a right click does; false when there was
    // none. A finished pick waiting to be stored stays.
    bool cancelPick();
    // Drops the trace of a finished pick that was never stored (its dialog was cancelled) and repaints.
    void clearFinishedTrace();
    const QVector<QPoint> &getMapPolygon() const { return m_mapPolygon; }
    // The finished measurement that waits to be stored: drawn as a pick's trace (not as a stored mark, and
    // whether or not the stored marks are shown) until it is stored or given up. The pick it came from is then
    // drawn from it alone.
    void setUnstoredMark(const RockDescInfo &info);
    void clearUnstoredMark();
    bool hasUnstoredMark() const { return m_blUnstoredMark; }
    const RockDescInfo &getUnstoredMark() const { return m_unstoredMark; }

    // Stored marks.
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void clearRockDescList();
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setSelectedRockDesc(int index);
    int getSelectedRockDesc() const { return m_nSelectedIndex; }
    const QList<QSharedPointer<RockDescInfo>> &getRockDescList() const { return m_rockDescList; }
    const QList<QSharedPointer<RockDescTempInfo>> &getRockDescTempList() const { return m_rockDescTempList; }
    const QVector<QRect> &getShapeRects() const { return m_vecShapeRect; }
    const QVector<QRect> &getLabelRects() const { return m_vecLabelRect; }
    const QVector<int> &getVisibleIndexes() const { return m_vecVisibleIndex; }
    // Where the last paint put the marks' depth texts in the left column, from top to bottom.
    const QVector<QRect> &getDepthTextRects() const { return m_vecDepthTextRect; }
    const QStringList &getDepthTexts() const { return m_depthTexts; }
    void coordPosStr2ScreenPolygon(const QString &coordPos, QPolygon &polygon, bool &blWhole) const;
    // The visible runs of a stored attitude's sine trace when the loaded rows cut it, in widget points; empty
    // for a point list that is not two points or lies wholly in the loaded rows.
    QVector<QPolygonF> clippedSineTrace(const QString &coordPos) const;
    static QString circledNumberText(int n);

    // Mapping between widget points, image pixels and depths (absolute rows).
    int findSectionByDepth(float depth) const;
    int findSectionByRow(int row) const;
    int findSectionAtPoint(const QPoint &pt) const;
    QPoint screenToPixel(int x, int y) const;
    QPoint pixelToScreen(int column, int row) const;
    // The same mapping without rounding, for curves through fractional rows.
    QPointF pixelToScreenF(double column, double row) const;
    QPoint depthToScreen(double depth, double azimuth) const;
    bool getPixelInfo(int column, int row, float &depth, float &azimuth, ushort &pixel) const;
    bool getPointInfo(int x, int y, QVector2D &scale, float &depth, float &azimuth, int &column, int &row,
                      ushort &pixel) const;
    int getHoleDiameter(float depth) const;

    // Sine traces of the attitude tools, across the draw width.
    QPainterPath buildSinePath(double x1, double y1, double x2, double y2) const;
    QPainterPath buildFittedSinePath(const QVector<QPoint> &points) const;
    QVector<QPoint> fitSineTrace(const QVector<QPoint> &points) const;
    // The attitude tool reads the top and the bottom of a trace, which lie half a turn apart: two points whose
    // azimuths are within this many degrees of half a turn are taken, others are refused with a word.
    static constexpr double kHalfTurnTolerance = 20.0;
    // Degrees between two azimuths the short way round, 0 to 180.
    static double azimuthSeparation(double a, double b);
    static bool isHalfTurnApart(double a, double b);
    // What the attitude tool asks for, shown over the image while it collects its points.
    static QString attitudeHint();

    void composeImage() override;

signals:
    void wheelChanged(QWheelEvent *e);
    void imageRealTimeInfoChanged(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    // A new window came while the cursor was not on the image: the last read-out describes no point on show.
    void imageRealTimeInfoCleared();
    void mapPolygonFinished(QString strInfo, RockDescInfo info);
    // A finished mark was not measured; the text says why. The view shows it to the user.
    void markRefused(QString why);
    void rockDescSelectedChanged(int index);
    void rockDescEditTrigged(int index);
    void delRockDescFromIdx(int index);
    void menuInfoProjectTriggered();
    void menuInfoRockDescTriggered();
    void menuInfoDiameterTriggered();
    void menuViewRockInfoTriggered();
    void menuViewVZoomAddTriggered();
    void menuViewVZoomSubTriggered();
    void menuViewPageUpTriggered();
    void menuViewPageDnTriggered();
    void menuViewSectionTriggered();
    void menuViewJumpTriggered();
    void menuImageModeTriggered(int mode);
    void menuCylinderModeTriggered(int mode);
    void menuRockSectionTriggered(bool mode);
    void menuDispVideoTriggered(QPoint pt, float fDepth);
    void menuViewToolGapTriggered();
    void menuToolRockCZTriggered();
    void menuToolRectTriggered();
    void menuToolPolygonTriggered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onMenuInfoProjectTriggered();
    void onMenuInfoRockDescTriggered();
    void onMenuInfoDiameterTriggered();
    void onMenuViewRockInfoTriggered();
    void onMenuViewVZoomAddTriggered();
    void onMenuViewVZoomSubTriggered();
    void onMenuViewPageUpTriggered();
    void onMenuViewPageDnTriggered();
    void onMenuViewSectionTriggered();
    void onMenuViewJumpTriggered();
    void onMenuImageModeTriggered();
    void onMenuCylinderModeTriggered();
    void onMenuRockSectionTriggered();
    void onMenuDispVideoTriggered();
    void onMenuViewToolGapTriggered();
    void onMenuToolRockCZTriggered();
    void onMenuToolRectTriggered();
    void onMenuToolPolygonTriggered();
    void onMenuRockEditTriggered();
    void onMenuRockDelCurTriggered();
    void onMenuRockDelAllTriggered();

private:
    bool hasSectionData() const;
    // Sends the depth, angle and pixel under the cursor, when it stands on the image; false when it does not.
    bool emitReadOut();
    void releaseLongWindowMemory();
    void applyMargins();
    void showImageMenu();
    void showRockMenu(const QPoint &pt);
    void markingPress(QMouseEvent *event);
    void selectionPress(const QPoint &pt);
    void cancelMarking();
    // The layers that change only with the data, the marks or a setting (rulers, composed image, stored marks
    // and labels, diameter arrows) are painted into m_layerCache; a paint while picking draws the cached
    // picture and the live trace over it. Every change to what those layers show calls invalidateLayers(),
    // or invalidateMarkLayer() when only the marks changed: while marks are being edited or selected the
    // rulers and the image under them are kept in m_baseCache and only the marks are painted again.
    struct LayerKey {
        QSize size;
        qreal devicePixelRatio = 0.0;
        QFont font;
        QPalette palette;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 imageKey = 0;
        const FileHeader *header = nullptr;
        double mouthElevation = 0.0;
        float sectionLength = 0.0f;
        int imageMode = 0;
        uint marks = 0;
        bool operator==(const LayerKey &other) const;
        // Equal but for the marks.
        bool sameBase(const LayerKey &other) const;
    };
    LayerKey layerKey(qreal devicePixelRatio) const;
    void invalidateLayers();
    void invalidateMarkLayer();
    void paintLayers(QPainter &painter);
    void paintBaseLayers(QPainter &painter);
    void paintMarkLayers(QPainter &painter);
    void drawComposedImage(QPainter &painter, const QRect &target);
    void drawRulers(QPainter &painter);
    void drawKeptText(QPainter &painter, const QRectF &rect, int flags, const QString &text);
    void drawHoleDiameterArrows(QPainter &painter);
    void drawMarking(QPainter &painter);
    void drawUnstoredMark(QPainter &painter);
    void drawPointCircles(QPainter &painter, const QVector<QPoint> &points, int count, const QBrush &brush,
                          const QPen &pen, int width, int height, const QRect &clip);
    void drawRockDesInfo(QPainter &painter);
    void drawDashedRow(QPainter &painter, const QPoint &from, int toX);
    void drawLabelConnector(QPainter &painter, const QPoint &from, const QPoint &to, const QRect &visible);
    void calcMapResult();
    void refuseMark(const QString &why);

    QList<QSharedPointer<ImageRowInfo>> m_rowList;
    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    QList<QSharedPointer<RockDescTempInfo>> m_rockDescTempList;
    QPoint m_curPoint;
    QPoint m_globalPoint;
    int m_nToolType = 0;
    bool m_blMarking = false;
    bool m_blVideoShown = false;
    bool m_blVideoEnabled = false;
    QVector<QPoint> m_mapPolygon;
    RockDescInfo m_unstoredMark;
    QString m_strFinishedCoordPos; // the point list of the pick last finished here
    bool m_blUnstoredMark = false;
    bool m_blCursorOver = false; // between a mouse event here and the cursor leaving the view
    int m_nStartPixel = 0;
    int m_nStopPixel = 0;
    bool m_blRockInfoVisible = false;
    int m_nRockInfoGap = 0;
    int m_nRockInfoWidth = 0;
    int m_nRockDescWidth = 0;
    bool m_blAbsElevation = false;
    int m_cChanzhMode = 0;
    int m_cCZDisplayMode = 1;
    QMap<float, float> m_mapHoleDiameter;
    QVector<QRect> m_vecShapeRect;
    QVector<QRect> m_vecLabelRect;
    QVector<QRect> m_vecDepthTextRect;
    QStringList m_depthTexts;
    QVector<int> m_vecVisibleIndex;
    int m_nSelectedIndex = 0;
    std::function<bool()> m_deletionCheck;
    int m_nRulerWidth;
    int m_nRulerHeight;
    int m_nRightMargin;
    int m_nBottomMargin;
    int m_nRightBlankWidth;
    QPixmap m_layerCache;
    QImage m_stretchedImage; // the composed image stretched to the draw width, 32-bit
    qint64 m_stretchedKey = 0;
    int m_stretchedLeft = 0;
    QPixmap m_baseCache;              // rulers and image alone, kept only while marks change by themselves
    PictureCache m_layerPictures;     // ruler texts, marks, label boxes and depth texts of the last repaints
    qint64 m_nLargestWindowBytes = 0; // pixel bytes of the largest window since memory was last handed back
    LayerKey m_layerKey;
    bool m_blLayersValid = false;
    bool m_blBaseValid = false;
    bool m_blKeepBase = false;
};
