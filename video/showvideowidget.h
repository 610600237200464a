#pragma once

#include <QWidget>
#include <QString>

// The video page (player, stream information, live stitching). For now an empty page.
class ShowVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowVideoWidget(QWidget *parent = nullptr);
    ~ShowVideoWidget() override;

    void setDataFilePath(const QString &path);
};
