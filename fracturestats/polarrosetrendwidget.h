#pragma once

#include "fracturestats/fracturediagramwidget.h"
#include "fracturestats/polarrosedrawing.h"

#include <QCoreApplication>

// The strike rose: the fractures' strikes, folded onto the northern half, counted in sectors of 10 degrees.
class PolarRoseTrendWidget : public FractureDiagramWidget
{
    Q_OBJECT
public:
    // The rose as a plain value that the report draws off screen.
    class Drawing : public PolarRoseDrawing
    {
        Q_DECLARE_TR_FUNCTIONS(PolarRoseTrendWidget)
    public:
        Drawing() : PolarRoseDrawing(true) {}
        void paint(QPainter *painter, const QSize &size) const;
    };

    explicit PolarRoseTrendWidget(QWidget *parent = nullptr);
    ~PolarRoseTrendWidget() override;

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
