#include "rockdesc/rockczinfowidget.h"

RockCZInfoWidget::RockCZInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RockCZInfoWidget"));
}

RockCZInfoWidget::~RockCZInfoWidget() = default;

void RockCZInfoWidget::setMapPolygonInfo(const QString &, RockDescInfo) {}
void RockCZInfoWidget::setRockDescList(QList<QSharedPointer<RockDescInfo>>) {}
void RockCZInfoWidget::clearData() {}
void RockCZInfoWidget::setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>>) {}
void RockCZInfoWidget::setToolType(int) {}
void RockCZInfoWidget::setSelectedRockDesc(int) {}
void RockCZInfoWidget::setPixelRange(int, int) {}
void RockCZInfoWidget::clearRockDescText() {}
void RockCZInfoWidget::appendRockDescText(const QString &) {}
void RockCZInfoWidget::prependRockDescText(const QString &) {}
