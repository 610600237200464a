#pragma once

#include <QWidget>
#include <QStringList>
#include <QVector>
#include <QVector2D>

// The fracture distribution page (fracture list, roses, dip histogram, pole plot). For now an empty
// page, never in custom-fracture mode.
class ShowPolarGapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowPolarGapWidget(QWidget *parent = nullptr);
    ~ShowPolarGapWidget() override;

    void setData(QVector<QVector2D> dips, QStringList descriptions, QVector<QVector2D> depths, bool customRockMode);
    void clearData();
    bool isCustomRockMode() const;

signals:
    void exportPolarRoseImage();
};
