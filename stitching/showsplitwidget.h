#pragma once

#include <QWidget>

// The live stitching page. For now an empty page.
class ShowSplitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowSplitWidget(QWidget *parent = nullptr);
    ~ShowSplitWidget() override;
};
