#pragma once

#include "fracturestats/fracturediagramwidget.h"

#include <QCoreApplication>
#include <QVector2D>
#include <QVector>

class QPainter;

// The pole plot: every fracture a hollow circle at its dip direction (clockwise from north at the top)
// and at a distance from the centre proportional to its dip.
class PolarCoordGapWidget : public FractureDiagramWidget
{
    Q_OBJECT
public:
    // State and drawing of the plot, a plain copyable value: the report draws it onto images on its own
    // thread, where no widget may exist. Setters return whether anything changed.
    class Drawing
    {
        Q_DECLARE_TR_FUNCTIONS(PolarCoordGapWidget)
    public:
        Drawing();

        bool setData(const QVector<QVector2D> &data);
        bool clearData();
        bool setSelectedIndex(int index);
        bool setAxisPenWidth(double width);
        bool setDataPenWidth(double width);
        bool setScaleFontSize(double size);
        bool setTitleFontSize(double size);
        bool setPrintMode(bool printMode);

        const QVector<QVector2D> &data() const { return m_data; }
        int selectedIndex() const { return m_selectedIndex; }
        bool printMode() const { return m_printMode; }
        double axisPenWidth() const { return m_axisPenWidth; }
        double dataPenWidth() const { return m_dataPenWidth; }
        double scaleFontSize() const { return m_scaleFontSize; }
        double titleFontSize() const { return m_titleFontSize; }
        double radius() const { return m_radius; }
        int maxDip() const { return m_maxDip; }
        int titleHeight() const { return m_titleHeight; }

        // Draws title, frame and markers onto a painter whose device is size large; the painter's font
        // is the base of every text.
        void paint(QPainter *painter, const QSize &size) const;

    private:
        void drawData(QPainter *painter, double s) const;

        double m_radius = 100.0;
        double m_halfExtent = 130.0;
        double m_axisPenWidth = 1.2;
        double m_dataPenWidth = 1.5;
        double m_scaleFontSize;
        double m_titleFontSize;
        int m_fullAngle = 360;
        int m_maxDip = 90;
        int m_angleStep = 10;
        int m_selectedIndex = -1;
        int m_titleHeight = 40;
        bool m_printMode = false;
        QVector<QVector2D> m_data;
    };

    explicit PolarCoordGapWidget(QWidget *parent = nullptr);
    ~PolarCoordGapWidget() override;

    void setData(const QVector<QVector2D> &data);
    void clearData();
    void setSelectedIndex(int index);
    void setAxisPenWidth(double width);
    void setDataPenWidth(double width);
    void setScaleFontSize(double size);
    void setTitleFontSize(double size);
    void setPrintMode(bool printMode);

    const Drawing &drawing() const { return m_drawing; }
    static QPointF polarToXY(double r, double theta);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Drawing m_drawing;
};
