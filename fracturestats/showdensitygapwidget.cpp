#include "fracturestats/showdensitygapwidget.h"

ShowDensityGapWidget::ShowDensityGapWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowDensityGapWidget"));
}

ShowDensityGapWidget::~ShowDensityGapWidget() = default;

void ShowDensityGapWidget::setData(QVector<QVector2D>, QVector<QVector2D>, QVector<double>) {}
void ShowDensityGapWidget::clearData() {}
