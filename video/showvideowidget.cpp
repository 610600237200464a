#include "video/showvideowidget.h"

ShowVideoWidget::ShowVideoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShowVideoWidget"));
}

ShowVideoWidget::~ShowVideoWidget() = default;

void ShowVideoWidget::setDataFilePath(const QString &) {}
