#include "imageview/imageplanarinfowidget.h"

ImagePlanarInfoWidget::ImagePlanarInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImagePlanarInfoWidget"));
}

ImagePlanarInfoWidget::~ImagePlanarInfoWidget() = default;

void ImagePlanarInfoWidget::setSectionDepthRange(double, double) {}
void ImagePlanarInfoWidget::setImageRealTimeInfo(QVector2D, float, float, int, ushort) {}
void ImagePlanarInfoWidget::setPixelRange(int, int) {}
void ImagePlanarInfoWidget::clearInfo() {}
