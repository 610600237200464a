#pragma once

#include <QVector2D>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

// The unrolled-image information panel at the top of the information pane: the display section's depth
// range, the scale, depth, row and azimuth under the cursor, and the image contrast slider.
class ImagePlanarInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePlanarInfoWidget(QWidget *parent = nullptr);
    ~ImagePlanarInfoWidget() override;

    void setSectionDepthRange(double start, double stop);
    void setImageRealTimeInfo(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    // Empties what describes the point under the cursor (scale, depth, row, azimuth); the section stays.
    void clearRealTimeInfo();
    // The read-out's angle is the one the attitudes take: counted from the hole's low side, or an azimuth.
    void setAngleFromLowSide(bool fromLowSide);
    // Kept for the pane; nothing here shows it.
    void setPixelRange(int first, int last);
    int getFirstPixel() const { return m_nFirstPixel; }
    int getLastPixel() const { return m_nLastPixel; }
    void clearInfo();

signals:
    void imageColorBoostChanged();

private slots:
    void on_sliderImageContrast_valueChanged(int value);

private:
    static QString contrastText(int value);

    QGroupBox *groupBoxImageInfo = nullptr;
    QLabel *labelPageStart = nullptr;
    QLineEdit *lEditPageStart = nullptr;
    QLabel *labelHScale = nullptr;
    QLineEdit *lEditHScale = nullptr;
    QLabel *labelRealDepth = nullptr;
    QLineEdit *lEditRealDepth = nullptr;
    QLabel *labelImageContrast = nullptr;
    QSlider *sliderImageContrast = nullptr;
    int m_nFirstPixel = 0;
    int m_nLastPixel = 0;
};
