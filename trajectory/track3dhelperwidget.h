#pragma once

#include <QGLViewer/qglviewer.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QVector3D>

#include "datafiles/trackpointinfo.h"

// The 3D trajectory view: the measured stations as points and the design line in a box with a labelled
// grid. The left button rotates, the wheel zooms, Ctrl + left click picks a station. Points are kept as
// (east, vertical, north), y and z swapped so that the vertical coordinate points up on screen, and in
// double precision so that survey coordinates in the millions still show steps of 10 cm.
class Track3DHelperWidget : public QGLViewer
{
    Q_OBJECT
public:
    // One axis of the box: from min to max = min + 20 steps of a whole number of metres.
    struct AxisRange {
        double min = 0.0;
        double max = 20.0;
        double step = 1.0;
    };
    // The axis that holds data from dataMin to dataMax: step ⌊r/20⌋ + 1 (at least 1), the minimum rounded
    // down to a whole step, and the step grown until the 20 steps reach the data's maximum.
    static AxisRange axisRange(double dataMin, double dataMax);

    explicit Track3DHelperWidget(QWidget *parent = nullptr);
    ~Track3DHelperWidget() override;

    void updateMeasureData(const QVector<TrackPoint3D> &points, const QVector<int> &segmentStarts);
    void updateDesignData(const QVector<TrackPoint3D> &designLineBegin, const QVector<TrackPoint3D> &designLineEnd,
                          bool refit);
    void clearTrackData();
    void setMeasurePointRange(int first, int last);
    QPair<int, int> getMeasurePointRange() const;
    void setSelectedIndex(int index);
    QImage grabTrackImage();

    // For the page and the tests: the box ranges, and where a stored entry is drawn in the box.
    AxisRange xRange() const { return {m_xMin, m_xMax, m_xStep}; }
    AxisRange yRange() const { return {m_yMin, m_yMax, m_yStep}; }
    AxisRange zRange() const { return {m_zMin, m_zMax, m_zStep}; }
    int entryCount() const { return m_points.size(); }
    QVector3D boxPosition(int entry) const;
    QVector3D boxPositionOf(const TrackPoint3D &stored) const;
    // Width over height of the widget: the box spans X from -aspect to +aspect.
    double aspect() const;

    // The smallest stride of 1, 2, 4, 5, 10 or 20 at which every stride-th of these label boxes (in axis
    // order, from the first) keeps clear of the others: fewer labels when the axis is short on screen.
    static int labelStride(const QVector<QRectF> &boxes);
    // Where the labels of an axis (0 east, 1 vertical, 2 north) stand on screen with the current camera, and
    // the indexes of those drawn.
    QVector<QRectF> axisLabelBoxes(int axis) const;
    QVector<int> shownAxisLabels(int axis) const;
    // Every label drawn, on screen with the current camera: the six direction words first, kept on the view, then
    // the numbers of each axis, each only where it stands clear of all placed before it (at a corner where three
    // axes meet one number is left, not three run together) and lies wholly on the view.
    struct ScreenLabel {
        QString text;
        QRectF box; // screen pixels; the text's baseline lies at box.top() + the font's ascent
        QColor colour;
        QFont font;
    };
    QVector<ScreenLabel> placedLabels() const;

    // Draws the stations as in a frame, for the benchmark; needs a current GL context.
    void drawStations();

signals:
    void selectedChanged(int selectedIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void init() override;
    void draw() override;
    void drawWithNames() override;
    void postSelection(const QPoint &point) override;

private:
    void computeRange();
    void drawGridBox();
    void drawLabels();
    // Anchor in the box and text of label i (0..20) of an axis.
    QVector3D axisLabelAnchor(int axis, int i) const;
    QString axisLabelText(int axis, int i) const;

    QVector<TrackPoint3D> m_points; // (east, vertical, north)
    QVector<int> m_segmentStarts;
    QVector<TrackPoint3D> m_designBegin;
    QVector<TrackPoint3D> m_designEnd;
    double m_xMax = 20.0, m_xMin = 0.0, m_xStep = 1.0;
    double m_yMax = 20.0, m_yMin = 0.0, m_yStep = 1.0;
    double m_zMax = 20.0, m_zMin = 0.0, m_zStep = 1.0;
    bool m_showDesign = true;
    int m_firstIndex = -1;
    int m_lastIndex = -1;
    double m_xOffset = -1.0, m_yOffset = -1.0, m_zOffset = 1.0;
};
