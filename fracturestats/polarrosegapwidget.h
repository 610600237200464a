#pragma once

#include "fracturestats/fracturediagramwidget.h"
#include "fracturestats/polarrosedrawing.h"

#include <QCoreApplication>

// The dip-direction rose: the fractures' dip directions counted in sectors of 10 degrees over the full circle.
class PolarRoseGapWidget : public FractureDiagramWidget
{
    Q_OBJECT
public:
    // The rose as a plain value that the report draws off screen.
    class Drawing : public PolarRoseDrawing
    {
        Q_DECLARE_TR_FUNCTIONS(PolarRoseGapWidget)
    public:
        Drawing() : PolarRoseDrawing(false) {}
        void paint(QPainter *painter, const QSize &size) const;
    };

    explicit PolarRoseGapWidget(QWidget *parent = nullptr);
    ~PolarRoseGapWidget() override;

    void setData(const QVector<QVector2D> &data);
    void clearData();
    void setAxisPenWidth(double width);
    void setDataPenWidth(double width);
    void setScaleFontSize(double size);
    void setTitleFontSize(double size);
    void setPrintMode(bool printMode);

    const Drawing &drawing() const { return m_drawing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Drawing m_drawing;
};
