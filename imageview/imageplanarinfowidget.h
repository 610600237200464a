#pragma once

#include <QVector2D>
#include <QWidget>

// The unrolled-image information panel at the top of the information pane (section range, cursor
// readout, contrast). For now an empty panel that accepts the pane's calls.
class ImagePlanarInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ImagePlanarInfoWidget(QWidget *parent = nullptr);
    ~ImagePlanarInfoWidget() override;

    void setSectionDepthRange(double start, double stop);
    void setImageRealTimeInfo(QVector2D scale, float fDepth, float angle, int pixel_h, ushort pixel);
    void setPixelRange(int first, int last);
    void clearInfo();

signals:
    void imageColorBoostChanged();
};
