#pragma once

#include <QWidget>

// The azimuth ruler over the stitched strip: 0 to 360 degrees across the unrolled image, with the strip
// view's left margin so that the ticks stand over the strip's columns.
class SpreadRulertWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SpreadRulertWidget(QWidget *parent = nullptr);

    void setMargins(int left, int top, int right, int bottom);
    void margins(int &left, int &top, int &right, int &bottom) const;
    void setRange(double minimum, double maximum);
    void range(double &minimum, double &maximum) const;
    void reset();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_nLeft = 15;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    double m_dMin = 0.0;
    double m_dMax = 360.0;
};
