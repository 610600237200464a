#pragma once

#include <QList>
#include <QPoint>
#include <QSharedPointer>
#include <QVector>
#include <QVector2D>
#include <QWidget>

#include "imageview/imagebasewidget.h"

struct ImageRowInfo;

// The unrolled-image strip of the gamma page: the composed display section with a depth scale on its left and
// the compass points along its top. It draws only; it has no mouse handling and no signals.
class GrImageHelperWidget : public QWidget, public ImageBaseWidget
{
    Q_OBJECT
public:
    explicit GrImageHelperWidget(QWidget *parent = nullptr);
    ~GrImageHelperWidget() override;

    void setPixelRange(int start, int stop);
    void setSectionData(const QList<QSharedPointer<ImageRowInfo>> &rows, const QList<QSharedPointer<QImage>> &images,
                        const QVector<QVector2D> &depthRanges, const QVector<QPoint> &rowRanges);
    void clearImageData();
    void setGrMarkEnabled(int markType);
    // Screen positions of a finished gamma mark's two depths (azimuth 0 and 360); nothing draws them.
    void setGrMarkDepth(double start_h, double stop_h);
    void updateView();

    int getStartPixel() const { return m_nStartPixel; }
    int getStopPixel() const { return m_nStopPixel; }
    QVector<QPoint> getMarkPoints() const { return m_vecMarkPoint; }
    // The position of (depth, azimuth) in the composed view, or (-1, -1) when no section row holds it.
    QPoint depthToPoint(double depth, double azimuth) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawFrame(QPainter &p, int imageHeight);

    QList<QSharedPointer<ImageRowInfo>> m_rowList;
    int m_nStartPixel = 0;
    int m_nStopPixel = 0;
    bool m_blMarking = false;
    int m_nMarkType = 1;
    QVector<QPoint> m_vecMarkPoint;
};
