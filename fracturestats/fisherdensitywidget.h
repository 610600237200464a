#pragma once

#include "fracturestats/fisherdensity.h"

#include <QCoreApplication>
#include <QVector>
#include <QWidget>

class QPainter;

// The Fisher density stereonet: the summed Fisher density of the fracture poles painted as coloured cells
// on an equal-angle net of the lower hemisphere, beside a legend with the colour bands.
class FisherDensityWidget : public QWidget
{
    Q_OBJECT
public:
    // Grid, densities, bands and drawing as a plain value; the report fills and draws it off screen.
    class Drawing
    {
        Q_DECLARE_TR_FUNCTIONS(FisherDensityWidget)
    public:
        Drawing();

        // Set the resolution before the data: 300 dpi picks the 0.4-degree grid, which then stays.
        void setDpi(int dpi);
        void setData(const QVector<QVector2D> &data);
        void clearData();
        void setTitleFontSize(int size);
        void setLegendFontSize(int size);
        // Spread the grid over the global thread pool while computing (on by default).
        void setParallel(bool parallel) { m_parallel = parallel; }

        int dpi() const { return m_dpi; }
        double maxConcentration() const { return m_maxConcentration; }
        int azimuthStep() const { return m_azimuthStep; }
        int plungeStep() const { return m_plungeStep; }
        const QVector<FisherDensity::GridNode> &grid() const { return m_grid; }
        const QVector<FisherDensity::Band> &bands() const { return m_bands; }
        const QVector<QColor> &colors() const { return m_colors; }
        const QVector<QPointF> &poles() const { return m_poles; }
        int titleFontSize() const { return m_titleFontSize; }
        int legendFontSize() const { return m_legendFontSize; }

        // Net and legend areas for a target of this size.
        QRect netRect(const QSize &size) const;
        QRect legendRect(const QSize &size) const;
        // Where each text of the legend stands, top to bottom (the headings, the band labels, the notes and the
        // title), for a target of this size: all within it, none over another.
        struct LegendText {
            QRect rect;
            QString text;
            int pointSize;
            bool bold;
        };
        QVector<LegendText> legendTexts(const QSize &size) const;
        // Centre and radius of the net for a target of this size (radius 0 or less: no room for a net).
        void netGeometry(const QSize &size, QPointF *centre, double *radius) const;

        // Paints nothing without data; otherwise fills white and draws the net and the legend.
        void paint(QPainter *painter, const QSize &size) const;

    private:
        void computeDensity();
        void drawNet(QPainter *painter, const QSize &size) const;
        void drawLegend(QPainter *painter, const QSize &size) const;

        double m_maxConcentration = 0.0;
        double m_kappa = 20.0;
        int m_azimuthStep = 6;
        int m_plungeStep = 6;
        int m_titleFontSize;
        int m_legendFontSize;
        int m_dpi = 0;
        QVector<FisherDensity::Band> m_bands;
        QVector<QColor> m_colors;
        QVector<QVector2D> m_data;
        QVector<QPointF> m_poles;
        FisherDensity::PoleVectors m_poleVectors;
        QVector<FisherDensity::GridNode> m_grid;
        bool m_parallel = true;
    };

    explicit FisherDensityWidget(QWidget *parent = nullptr);
    ~FisherDensityWidget() override;

    void setDpi(int dpi);
    void setData(const QVector<QVector2D> &data);
    void clearData();
    void setTitleFontSize(int size);
    void setLegendFontSize(int size);

    const Drawing &drawing() const { return m_drawing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Drawing m_drawing;
};
