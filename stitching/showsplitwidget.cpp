#include "stitching/showsplitwidget.h"

ShowSplitWidget::ShowSplitWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowSplitWidget"));
}

ShowSplitWidget::~ShowSplitWidget() = default;
