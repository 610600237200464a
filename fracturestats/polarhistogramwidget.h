#pragma once

#include "fracturestats/fracturediagramwidget.h"

#include <QCoreApplication>
#include <QVector2D>
#include <QVector>

class QPainter;

// The dip histogram: the fractures' dips in nine classes of 10 degrees, each bar the class's share of
// all fractures, in plain pixels inside four margins.
class PolarHistogramWidget : public FractureDiagramWidget
{
    Q_OBJECT
public:
    // State and drawing as a plain value, drawn by the widget and off screen by the report.
    class Drawing
    {
        Q_DECLARE_TR_FUNCTIONS(PolarHistogramWidget)
    public:
        Drawing();

        bool setData(const QVector<QVector2D> &data);
        bool clearData();
        bool setAxisPenWidth(double width);
        bool setScaleFontSize(double size);
        bool setTitleFontSize(double size);
        bool setPrintMode(bool printMode);
        bool setMargins(int left, int top, int right, int bottom);

        const QVector<QVector2D> &data() const { return m_data; }
        bool printMode() const { return m_printMode; }
        QMargins margins() const { return QMargins(m_marginLeft, m_marginTop, m_marginRight, m_marginBottom); }

        // Share of each of binCount classes of width (maxDip - minDip) / binCount. A dip equal to maxDip
        // belongs to the last class; dips outside [minDip, maxDip] to none, while every share is still
        // divided by the number of fractures given. maxShare receives the largest share.
        static QVector<double> classShares(const QVector<QVector2D> &data, double minDip, double maxDip, int binCount,
                                           double *maxShare);
        // Steps of the share axis: the smallest whole number of shareStep not below maxShare.
        static int shareSteps(double maxShare, double shareStep);
        // The steps 0 … steps of the share axis that get a label, ystep pixels apart: 0 and the top always, between
        // them every few steps so that labels of textHeight pixels stand apart, and none over the top's.
        static QVector<int> labelledShareSteps(int steps, int ystep, int textHeight);

        void paint(QPainter *painter, const QSize &size) const;

    private:
        double m_axisPenWidth = 1.2;
        double m_scaleFontSize;
        double m_titleFontSize;
        double m_shareStep = 0.1;
        double m_minDip = 0.0;
        double m_maxDip = 90.0;
        int m_binCount = 9;
        bool m_printMode = false;
        QVector<QVector2D> m_data;
        int m_marginLeft = 60;
        int m_marginTop = 30;
        int m_marginRight = 20;
        int m_marginBottom = 80;
        int m_titleHeight = 40;
    };

    explicit PolarHistogramWidget(QWidget *parent = nullptr);
    ~PolarHistogramWidget() override;

    void setData(const QVector<QVector2D> &data);
    void clearData();
    void setAxisPenWidth(double width);
    void setScaleFontSize(double size);
    void setTitleFontSize(double size);
    void setPrintMode(bool printMode);
    void setMargins(int left, int top, int right, int bottom);

    const Drawing &drawing() const { return m_drawing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Drawing m_drawing;
};
