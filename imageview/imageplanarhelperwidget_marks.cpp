// Stored marks: drawing, labels, selection and the requests to edit or delete.
#include "imageview/imageplanarhelperwidget.h"

#include <QPainter>

void ImagePlanarHelperWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    m_rockDescList.clear();
    m_rockDescList = list;
    m_nSelectedIndex = 0;
    update();
}

void ImagePlanarHelperWidget::clearRockDescList()
{
    m_rockDescList.clear();
}

void ImagePlanarHelperWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list)
{
    m_rockDescTempList = list;
}

void ImagePlanarHelperWidget::setSelectedRockDesc(int index)
{
    if (index == m_nSelectedIndex)
        return;
    m_nSelectedIndex = index;
    update();
}

void ImagePlanarHelperWidget::coordPosStr2ScreenPolygon(const QString &, QPolygon &polygon, bool &blWhole) const
{
    polygon.clear();
    blWhole = false;
}

QString ImagePlanarHelperWidget::circledNumberText(int n)
{
    return QStringLiteral("(%1)").arg(n);
}

void ImagePlanarHelperWidget::drawRockDesInfo(QPainter &) {}

void ImagePlanarHelperWidget::selectionPress(const QPoint &) {}

void ImagePlanarHelperWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

void ImagePlanarHelperWidget::showRockMenu(const QPoint &) {}

void ImagePlanarHelperWidget::onMenuRockEditTriggered()
{
    emit rockDescEditTrigged(m_nSelectedIndex);
}

void ImagePlanarHelperWidget::onMenuRockDelCurTriggered() {}

void ImagePlanarHelperWidget::onMenuRockDelAllTriggered() {}
