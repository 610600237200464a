#include "fracturestats/showpolargapwidget.h"

ShowPolarGapWidget::ShowPolarGapWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowPolarGapWidget"));
}

ShowPolarGapWidget::~ShowPolarGapWidget() = default;

void ShowPolarGapWidget::setData(QVector<QVector2D>, QStringList, QVector<QVector2D>, bool) {}
void ShowPolarGapWidget::clearData() {}

bool ShowPolarGapWidget::isCustomRockMode() const
{
    return false;
}
