#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>
#include <QWidget>

class GapDataTableWidget;
class MiniSplitter;
class PolarCoordGapWidget;
class PolarHistogramWidget;
class PolarRoseGapWidget;
class PolarRoseTrendWidget;
class QVBoxLayout;

// The fracture distribution page: the fracture list above a row of four diagrams of the same fractures
// (pole plot, dip-direction rose, strike rose, dip histogram). A click on a row highlights the fracture
// in the pole plot; an imported fracture list (custom-rock mode) offers the diagrams' export menu.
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

private slots:
    void onSelectedChanged(const int selectedIndex);
    void onExportPolarRoseImage();

private:
    void setupUi();
    void connectSignals();

    QVBoxLayout *m_layout = nullptr;
    MiniSplitter *m_vSplitter = nullptr;
    MiniSplitter *m_hSplitter = nullptr;
    PolarCoordGapWidget *m_coordWidget = nullptr;
    PolarRoseGapWidget *m_roseGapWidget = nullptr;
    PolarRoseTrendWidget *m_roseTrendWidget = nullptr;
    GapDataTableWidget *m_tableWidget = nullptr;
    PolarHistogramWidget *m_histogramWidget = nullptr;
};
