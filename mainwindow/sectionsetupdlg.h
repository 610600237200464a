#pragma once

#include <QDialog>

// The section-length dialog. Only the empty dialog the main window creates with itself for now; its form and
// commands come with the section-length command.
class SectionSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SectionSetupDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("SectionSetupDlg"));
    }
};
