#pragma once

#include <QDialog>

// The repair tool's dialog: detailed check, repair and mirror of image data files.
class RepairFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RepairFileDialog(QWidget *parent = nullptr);
    ~RepairFileDialog() override;
};
