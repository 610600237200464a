#pragma once

#include <QVector3D>
#include <QVector>
#include <QWidget>

class PolarCoordGapWidget;
class PolarHistogramWidget;
class PolarRoseGapWidget;
class PolarRoseTrendWidget;
class QVBoxLayout;

// The diagram column of the fracture analysis page: pole plot, one rose (dip direction or strike) and the
// dip histogram of the fractures whose depth lies in the page's range.
class GapAnaGraphWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GapAnaGraphWidget(QWidget *parent = nullptr);
    ~GapAnaGraphWidget() override;

    // x dip direction, y dip (degrees), z depth (metres).
    void setData(const QVector<QVector3D> &data);
    void setDepthRange(double start, double stop);
    // true: the dip-direction rose is shown; false: the strike rose.
    void setRoseType(bool dipDirection);
    bool roseType() const { return m_roseType; }

    // The dip pairs of the fractures in [start, stop], both ends included, in list order.
    static QVector<QVector2D> filterByDepth(const QVector<QVector3D> &data, double start, double stop);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupUi();
    void updateDiagrams();

    PolarCoordGapWidget *m_coordWidget = nullptr;
    PolarRoseGapWidget *m_roseGapWidget = nullptr;
    PolarRoseTrendWidget *m_roseTrendWidget = nullptr;
    PolarHistogramWidget *m_histogramWidget = nullptr;
    double m_startDepth = 0.0;
    double m_stopDepth = 50.0;
    bool m_roseType = true;
    QVector<QVector3D> m_data;
    QVBoxLayout *m_layout = nullptr;
};
