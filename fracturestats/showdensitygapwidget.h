#pragma once

#include <QWidget>
#include <QVector>
#include <QVector2D>

// The fracture density page (fracture table, width/depth chart, density stereonet). For now an empty page.
class ShowDensityGapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowDensityGapWidget(QWidget *parent = nullptr);
    ~ShowDensityGapWidget() override;

    void setData(QVector<QVector2D> dips, QVector<QVector2D> depths, QVector<double> widths);
    void clearData();
};
