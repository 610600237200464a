#include "rockdesc/rockdescsetupdlg.h"

RockDescSetupDlg::RockDescSetupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RockDescSetupDlg"));
}

RockDescSetupDlg::~RockDescSetupDlg() = default;

void RockDescSetupDlg::setData(QSharedPointer<FileHeader> *) {}

int RockDescSetupDlg::getData(QSharedPointer<FileHeader> *)
{
    return 0;
}
