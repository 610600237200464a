#pragma once

#include <QImage>
#include <QSharedPointer>
#include <QWidget>

// The test bench's ring view: the ring image of the frame just processed with the unwrapping circles.
class AlgorithmBetaOriginWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AlgorithmBetaOriginWidget(QWidget *parent = nullptr);
    void setImage(QSharedPointer<QImage> image);
    void setRingInfo(int outerRadius, int innerRadius, int centerX, int centerY);
    QSharedPointer<QImage> image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawRing(QImage &image);

    QSharedPointer<QImage> m_image;
    int m_outR = 250;
    int m_inR = 230;
    int m_nCenterX = 448;
    int m_nCenterY = 256;
};
