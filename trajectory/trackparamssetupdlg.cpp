#include "trajectory/trackparamssetupdlg.h"

TrackParamsSetupDlg::TrackParamsSetupDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TrackParamsSetupDlg"));
}

TrackParamsSetupDlg::~TrackParamsSetupDlg() = default;

void TrackParamsSetupDlg::updateWidgetFromData(QSharedPointer<FileHeader> *) {}

bool TrackParamsSetupDlg::updateDataFromWidget(QSharedPointer<FileHeader> *)
{
    return false;
}
