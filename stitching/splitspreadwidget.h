#pragma once

#include <QImage>
#include <QSharedPointer>
#include <QWidget>

// The growing strip of the stitching page. Strip row r is kept at display row r modulo the view's
// height, so once the view is full the newest rows overwrite the oldest from the top; a blue mark in
// the left margin shows where the newest rows are.
class SplitSpreadWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SplitSpreadWidget(QWidget *parent = nullptr);

    // Writes an image that starts at strip row startRow into the display image and repaints its band.
    void appendSplitImage(QSharedPointer<QImage> image, float pitch, float roll, float azimuth, double depth,
                          int startRow, bool back, bool fusion);
    // White display image, bookkeeping back to empty; no repaint.
    void clearImage();

    const QImage *displayImage() const { return m_pImage.data(); }
    int leftMargin() const { return m_nLeftMargin; }
    int lastStartRow() const { return m_nLastStartRow; }
    int lastImageHeight() const { return m_nLastHeight; }
    qint64 stripEnd() const { return m_nStripEnd; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void newDisplayImage(const char *what);

    QSharedPointer<QImage> m_pImage;
    int m_nLeftMargin = 15;
    int m_nLastStartRow = 0;
    int m_nLastHeight = 0;
    qint64 m_nStripEnd = 0;
};
