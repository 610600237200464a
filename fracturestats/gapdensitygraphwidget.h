#pragma once

#include <QCoreApplication>
#include <QVector2D>
#include <QVector>
#include <QWidget>

class QPainter;

// The fracture width and depth chart: width (mm) across, depth (m) growing upwards, one filled square per
// fracture joined by a line in the order given, the selected fracture in red.
class GapDensityGraphWidget : public QWidget
{
    Q_OBJECT
public:
    // State and drawing as a plain value, drawn by the widget and off screen by the report.
    class Drawing
    {
        Q_DECLARE_TR_FUNCTIONS(GapDensityGraphWidget)
    public:
        Drawing();

        bool setData(const QVector<QVector2D> &points);
        bool clearData();
        bool setSelectedIndex(int index);
        bool setAxisPenWidth(double width);
        bool setScaleFontSize(double size);
        bool setTitleFontSize(double size);

        const QVector<QVector2D> &points() const { return m_points; }
        int selectedIndex() const { return m_selectedIndex; }
        QMargins margins() const { return QMargins(m_leftMargin, m_topMargin, m_rightMargin, m_bottomMargin); }

        // Upper end of an axis from 0: the next multiple of 10 at or above the largest value. An axis whose
        // largest value is 0 or less (or no number) runs to 10, so its points still have a position.
        static int axisMax(double largest);
        // Pixel position of a point for a target of this size and the axis ends of these points.
        QPointF position(const QSize &size, const QVector2D &point) const;
        int widthAxisMax() const;
        int depthAxisMax() const;

        // Paints nothing without points; otherwise the whole chart over a white fill.
        void paint(QPainter *painter, const QSize &size) const;

    private:
        double m_axisPenWidth = 1.2;
        double m_scaleFontSize;
        double m_titleFontSize;
        int m_depthTicks = 10;
        int m_widthTicks = 10;
        QVector<QVector2D> m_points;
        int m_leftMargin = 80;
        int m_topMargin = 30;
        int m_rightMargin = 20;
        int m_bottomMargin = 80;
        int m_selectedIndex = -1;
    };

    explicit GapDensityGraphWidget(QWidget *parent = nullptr);
    ~GapDensityGraphWidget() override;

    void setData(const QVector<QVector2D> &points);
    void clearData();
    void setSelectedIndex(int index);
    void setAxisPenWidth(double width);
    void setScaleFontSize(double size);
    void setTitleFontSize(double size);

    const Drawing &drawing() const { return m_drawing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Drawing m_drawing;
};
