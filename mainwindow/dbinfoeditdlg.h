#pragma once

#include <QDialog>

// The file path repair dialog. Only the empty dialog the main window creates with itself for now; its form and
// commands come with the file path repair command.
class DbInfoEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit DbInfoEditDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("DbInfoEditDlg"));
    }
};
