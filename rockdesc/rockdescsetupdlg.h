#pragma once

#include <QDialog>
#include <QSharedPointer>

struct FileHeader;

// The rock-description settings dialog (axis, attitude notation, elevation, export format). For now an
// empty dialog: it changes nothing and reports no change.
class RockDescSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockDescSetupDlg(QWidget *parent = nullptr);
    ~RockDescSetupDlg() override;

    void setData(QSharedPointer<FileHeader> *fileHeader);
    int getData(QSharedPointer<FileHeader> *fileHeader);
};
