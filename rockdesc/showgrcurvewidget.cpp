#include "rockdesc/showgrcurvewidget.h"

ShowGrCurveWidget::ShowGrCurveWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowGrCurveWidget"));
}

ShowGrCurveWidget::~ShowGrCurveWidget() = default;

void ShowGrCurveWidget::setSectionData(const QList<QSharedPointer<ImageRowInfo>> &,
                                       const QList<QSharedPointer<QImage>> &, const QVector<QVector2D> &,
                                       const QVector<QPoint> &)
{
}

void ShowGrCurveWidget::clearImageData() {}
void ShowGrCurveWidget::setShareData(QSharedPointer<FileHeader>) {}
void ShowGrCurveWidget::setPixelRange(int, int) {}
void ShowGrCurveWidget::updateElevationView(bool) {}
void ShowGrCurveWidget::setGrDepthRange(int, int) {}
void ShowGrCurveWidget::setGrValueRange(double, double) {}
void ShowGrCurveWidget::setTempValueRange(double, double) {}
void ShowGrCurveWidget::setGrData(QList<QSharedPointer<GrDataInfo>>) {}
void ShowGrCurveWidget::clearGrData() {}
void ShowGrCurveWidget::setGrRockDescList(QList<QSharedPointer<GrRockDescInfo>>) {}
void ShowGrCurveWidget::clearGrRockDescList() {}
void ShowGrCurveWidget::setGrMarkEnabled(bool) {}
void ShowGrCurveWidget::setVideoEnabled(bool) {}
void ShowGrCurveWidget::setVideoShown(bool) {}
