#pragma once

#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QVector2D>

#include <vector>

struct FileHeader;
struct TrackPointInfo;
struct RockDescInfo;
class RowReducer;

// The display section shared by the image views (unrolled view, cylinder view, gamma image strip):
// the section images cut by the view hub with their depth and row ranges, stacked into one composed
// image whose height follows depth, and where each section lands in the widget. Not a widget: each
// view derives from its widget class first and from this class second, and is destroyed as its own
// class, so the destructor is not virtual.
class ImageBaseWidget
{
public:
    ImageBaseWidget();
    ~ImageBaseWidget();

    // The view rectangle shrunk by the margins; everything that draws the image measures from it.
    QRect getDrawRect() const;
    void setViewRect(int x1, int y1, int x2, int y2);
    QRect getViewRect() const { return m_viewRect; }
    // Stores the margins only; callers recompose.
    void setMargins(int left, int top, int right, int bottom);
    QMargins getMargins() const { return m_margins; }

    QSharedPointer<FileHeader> getShareData() const { return m_pShareData; }
    void setShareData(QSharedPointer<FileHeader> data) { m_pShareData = data; }

    // The trajectory's stations, which give a point of the wall its vertical depth. Stores them only.
    void setTrackStations(const QList<QSharedPointer<TrackPointInfo>> &stations) { m_trackStations = stations; }
    // The elevation of a point of the wall at a measured depth, the one rule of the rulers, the labels and the
    // marks: the record's mouth elevation less the point's vertical depth on the trajectory (less the depth itself
    // on a vertical hole or without stations).
    double elevationAt(double depth) const;
    // A mark's description as shown: the elevations its attitude summary carries taken by the same rule, at the
    // mark's depths (see MiscUtils::markDescriptionWithElevations).
    QString markDescription(const RockDescInfo &mark) const;

    // Plain accessors: setting a mode neither recomposes nor repaints.
    int getImageMode() const { return m_nImageMode; }
    void setImageMode(int mode) { m_nImageMode = mode; }
    int getCylinderMode() const { return m_nCylinderMode; }
    void setCylinderMode(int mode) { m_nCylinderMode = mode; }
    int getRockSectionMode() const { return m_nRockSectionMode; }
    void setRockSectionMode(int mode) { m_nRockSectionMode = mode; }

    // Replaces the sections, then composes through the virtual call. Row ranges count file rows; rowOffsets gives,
    // for each line of the section images in turn (sections sharing their boundary line), the file row it starts
    // at, counted from the first section's first row. Empty: one line a row, as read.
    void setImageData(const QList<QSharedPointer<QImage>> &images, const QVector<QVector2D> &depthRanges,
                      const QVector<QPoint> &rowRanges, const QVector<int> &rowOffsets = QVector<int>());
    // The image line (counted as rowOffsets are) that shows a file row offset from the first section's first row:
    // the offset itself without row offsets, else the last line starting at or above it.
    int lineOfRowOffset(int offset) const;
    // Drops the sections and the composed image; rectangles and scales stay until the next composition.
    void clearData();

    virtual void composeImage();

    const QList<QSharedPointer<QImage>> &getImageList() const { return m_imageList; }
    QSharedPointer<QImage> getComposeImage() const { return m_composeImage; }
    const QVector<QVector2D> &getDepthRanges() const { return m_vecDepth; }
    const QVector<QPoint> &getRowRanges() const { return m_vecIndex; }
    const QVector<QRect> &getDestRects() const { return m_vecDestRect; }
    const QVector<QVector2D> &getScales() const { return m_vecScale; }
    float getTopDepth() const { return m_fTopDepth; }
    float getBottomDepth() const { return m_fBottomDepth; }

    // Depth span that the draw height stands for: the display section length in natural mode, else
    // bottom minus top depth. 0 when it cannot be known (natural mode without a file record).
    double getDepthSpan() const;

    // floor(x + 0.5): halves go up, also below zero. Out-of-range values give 0.
    static int roundHalfUp(double x);

    // The one geometry that painting, the rulers and picking share: depth runs down the draw rectangle from
    // the top depth at a constant number of pixels per metre (H / D), widget pixel row p showing the depths
    // from T + (p - Y) / ppm to T + (p - Y + 1) / ppm, and every row lies at its own depth. Rows here are
    // numbered as the row ranges are; fractional rows lie between their neighbours' depths.
    double pixelsPerMetre() const;
    // Widget y of a depth, unrounded: the pixel row that shows the depth is its floor.
    double depthToY(double depth) const;
    int depthToScreenRow(double depth) const;
    double rowToDepth(double row) const;
    double depthToRow(double depth) const;
    // The row the composed image shows on widget pixel row y; -1 above or below the image.
    int rowAtScreenRow(int y) const;
    // Lines of the composed image: the image covers widget rows Y to Y + lines - 1.
    int composedLineCount() const { return m_composeImage ? m_composeImage->height() : 0; }

protected:
    // Depths of the rows from the first section's first row on, one a row (one an image line when the rows are
    // reduced), from a view that holds the rows;
    // composing places each row at its own depth with them. Without them (or when they do not fit the
    // sections or run backwards) rows are placed between their section's end depths.
    void setRowDepths(QVector<float> depths) { m_rowDepths = std::move(depths); }

    QRect m_viewRect;
    QMargins m_margins;
    QList<QSharedPointer<QImage>> m_imageList;
    QSharedPointer<QImage> m_composeImage;
    QVector<QVector2D> m_vecDepth; // (start, end) m per section
    QVector<QPoint> m_vecIndex;    // (first, last) row per section, both included
    QVector<QRect> m_vecDestRect;
    float m_fTopDepth = 0.0f;
    float m_fBottomDepth = 0.0f;
    QSharedPointer<FileHeader> m_pShareData;
    QList<QSharedPointer<TrackPointInfo>> m_trackStations;
    QVector<QVector2D> m_vecScale; // (sx, sy) widget pixels per image column and row
    int m_nImageMode = 1;          // 1 natural, else tiled
    int m_nCylinderMode = 0;       // 1 real hole diameter, 0 observation diameter
    int m_nRockSectionMode = 1;    // non-zero: cylinder shows attitude plane sections

private:
    void buildKnots();
    int rowOffsetForLine(int line) const;
    void reduceRows(int lo, int hi, const QVector<QPoint> &lines, const QVector<const QImage *> &sources, int width,
                    quint16 *dst, RowReducer &reducer) const;

    QVector<float> m_rowDepths;
    QVector<int> m_rowOffsets; // file row offset of each image line; empty when lines are rows
    // Depth knots of the composition: row offsets (from the first section's first row) and their depths, both
    // rising; depths between knots are interpolated. Built by each composition.
    QVector<double> m_knotRow;
    QVector<double> m_knotDepth;
    double m_ppm = 0.0; // widget pixels per metre of the last composition
    int m_drawTop = 0;  // widget y of the draw rectangle's top at the last composition
};
