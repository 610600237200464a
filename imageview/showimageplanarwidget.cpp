#include "imageview/showimageplanarwidget.h"

ShowImagePlanarWidget::ShowImagePlanarWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowImagePlanarWidget"));
}

ShowImagePlanarWidget::~ShowImagePlanarWidget() = default;

void ShowImagePlanarWidget::setData(const QList<QSharedPointer<ImageRowInfo>> &, const QList<QSharedPointer<QImage>> &,
                                    const QVector<QVector2D> &, const QVector<QPoint> &)
{
}

void ShowImagePlanarWidget::clearSectionData() {}

void ShowImagePlanarWidget::setShareData(QSharedPointer<FileHeader> fileHeader)
{
    m_pFileHeader = fileHeader;
}

QSharedPointer<FileHeader> ShowImagePlanarWidget::getShareData() const
{
    return m_pFileHeader;
}

void ShowImagePlanarWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>>) {}
void ShowImagePlanarWidget::clearRockDescList() {}
void ShowImagePlanarWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>>) {}
void ShowImagePlanarWidget::setToolType(int) {}
void ShowImagePlanarWidget::setSelectedRockDesc(int) {}
void ShowImagePlanarWidget::updateHoleDiameter() {}
void ShowImagePlanarWidget::updateElevationView(bool) {}
void ShowImagePlanarWidget::setPixelRange(int, int) {}
void ShowImagePlanarWidget::setRockInfoVisible(bool) {}
void ShowImagePlanarWidget::setAbsElevation(bool) {}
void ShowImagePlanarWidget::setChanzhMode(char) {}
void ShowImagePlanarWidget::setCZDisplayMode(char) {}
void ShowImagePlanarWidget::cylinderFaceTriggered(bool) {}

bool ShowImagePlanarWidget::isCylinderVisible() const
{
    return false;
}

void ShowImagePlanarWidget::jumpToDepth(float, float) {}
void ShowImagePlanarWidget::setVideoEnabled(bool) {}
void ShowImagePlanarWidget::setVideoShown(bool) {}
