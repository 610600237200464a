#pragma once

#include <QImage>
#include <QPoint>
#include <QSharedPointer>
#include <QWidget>

// The test bench's strip view: blocks of the stitched image in a circular display buffer, and the strip
// coordinates under the mouse.
class AlgorithmBetaSpreadWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AlgorithmBetaSpreadWidget(QWidget *parent = nullptr);

    void clearImage();
    void addSplitImage(QSharedPointer<QImage> image, float pitch, float roll, float heading, double depth, int yPos,
                       bool back, bool fusion);
    const QImage &displayImage() const { return m_display; }
    bool hasSavedCopy() const { return !m_saved.isNull(); }
    qint64 writtenTotal() const { return m_nWritten; }

signals:
    void coordHintInfo(QPoint pt);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_display;
    QImage m_saved;
    int m_nStartRow = 0;
    int m_nRows = 0;
    double m_dDepth = 0;
    float m_angles[3] = {0, 0, 0};
    qint64 m_nWritten = 0;
    int m_nLastWidth = 0;
};
