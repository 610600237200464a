#include "fracturestats/showgapanalysiswidget.h"

ShowGapAnalysisWidget::ShowGapAnalysisWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowGapAnalysisWidget"));
}

ShowGapAnalysisWidget::~ShowGapAnalysisWidget() = default;

void ShowGapAnalysisWidget::setData(QVector<QVector2D>, QVector<QVector2D>) {}
void ShowGapAnalysisWidget::setFileDepthRange(double, double) {}
