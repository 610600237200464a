#pragma once

#include <QDialog>

// The variable hole-diameter dialog. Only the empty dialog the main window creates with itself for now; its form and
// commands come with the hole-diameter command.
class HoleDiameterSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit HoleDiameterSetupDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("HoleDiameterSetupDlg"));
    }
};
