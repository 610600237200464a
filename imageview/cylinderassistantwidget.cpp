#include "imageview/cylinderassistantwidget.h"

CylinderAssistantWidget::CylinderAssistantWidget(QWidget *parent) : QWidget(parent)
{
    setMargins(0, 50, 0, 0);
}

CylinderAssistantWidget::~CylinderAssistantWidget() = default;

void CylinderAssistantWidget::setSectionData(const QList<QSharedPointer<QImage>> &images,
                                             const QVector<QVector2D> &depthRanges, const QVector<QPoint> &rowRanges)
{
    setViewRect(0, 0, width() - 1, height() - 1);
    setImageData(images, depthRanges, rowRanges);
    update();
}

void CylinderAssistantWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescList = list;
    update();
}

void CylinderAssistantWidget::clearRockDescList()
{
    m_rockDescList.clear();
}

void CylinderAssistantWidget::setPixelRange(int first, int last)
{
    m_nStartPixel = first;
    m_nStopPixel = last;
}

void CylinderAssistantWidget::setRockInfoVisible(bool visible)
{
    if (visible == m_blRockInfoVisible)
        return;
    m_blRockInfoVisible = visible;
    update();
}

void CylinderAssistantWidget::setAbsElevation(bool abs)
{
    if (abs == m_blAbsElevation)
        return;
    m_blAbsElevation = abs;
    update();
}

void CylinderAssistantWidget::changeCylinderMode(int mode)
{
    m_fRadius = mode == 1 ? m_fRealRadius : 0.3f;
    setCylinderMode(mode);
}
