#pragma once

#include <QImage>
#include <QPointF>
#include <QVector>
#include <QWidget>

class QVBoxLayout;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotPicker;

// One projection plot of the trajectory page: the measured and the design curve, a marker on the collar
// and the selected station with a label of its measured and design coordinates. A click selects the
// nearest station; the wheel zooms and a drag pans.
class TrackCurveHelperWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TrackCurveHelperWidget(QWidget *parent = nullptr);
    ~TrackCurveHelperWidget() override;

    void updateMeasureData(const QVector<QPointF> &points);
    void updateDesignData(const QVector<QPointF> &points, bool refit);
    void clearTrackData();
    void setSelectedIndex(int index);
    void setTitle(const QString &text);
    void setAxisTitle(int axis, const QString &text);
    QImage grabPlotImage();
    // A section of the hole: the vertical values are depths, so the axis runs downward (collar at the top).
    void setVerticalAxisDownward(bool downward);
    bool isVerticalAxisDownward() const { return m_verticalDownward; }
    // A plan view: one metre is as long east as north, whatever the plot's shape (the fitted span of the
    // narrower side is widened about its middle).
    void setEqualUnits(bool equal);

    // For the page and the tests.
    int selectedIndex() const { return m_selectedIndex; }
    QwtPlot *plot() const { return m_plot; }
    QString labelText() const;
    QPointF markerPosition() const;
    QVector<QPointF> selectionSamples() const { return m_selectSamples; }
    int replotCount() const { return m_replotCount; }

public slots:
    void onSelected(const QPointF &pos);

signals:
    void selectedChanged(int selectedIndex);

private:
    void fit(const QVector<QPointF> &points);
    void setVerticalScale(double lower, double upper);
    void applyFit();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateLabel();
    void replot();

    QVBoxLayout *verticalLayout = nullptr;
    QwtPlot *m_plot = nullptr;
    QwtPlotCurve *m_measureCurve = nullptr;
    QwtPlotCurve *m_selectCurve = nullptr;
    QwtPlotCurve *m_startCurve = nullptr;
    QwtPlotCurve *m_designCurve = nullptr;
    int m_selectedIndex = -1;
    QVector<QPointF> m_measureSamples;
    QVector<QPointF> m_selectSamples;
    QVector<QPointF> m_designSamples;
    bool m_showDesign = true;
    QwtPlotPicker *m_picker = nullptr;
    QwtPlotMarker *m_marker = nullptr;
    int m_equalScale = 1;
    bool m_verticalDownward = false;
    bool m_equalUnits = false;
    bool m_fitted = false;
    bool m_fitting = false;
    double m_fitXMin = 0.0, m_fitXMax = 0.0, m_fitYMin = 0.0, m_fitYMax = 0.0;
    int m_replotCount = 0;
};
