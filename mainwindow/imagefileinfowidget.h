#pragma once

#include <QDialog>

// The project information dialog. Only the empty dialog the main window creates with itself for now; its form and
// commands come with the project information command.
class ImageFileInfoWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ImageFileInfoWidget(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ImageFileInfoWidget"));
    }
};
