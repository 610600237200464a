#include "rockdesc/grrockdescselectdlg.h"

GrRockDescSelectDlg::GrRockDescSelectDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GrRockDescSelectDlg"));
}

GrRockDescSelectDlg::~GrRockDescSelectDlg() = default;

void GrRockDescSelectDlg::setRockDescList(QList<QSharedPointer<GrRockDescInfo>>) {}
void GrRockDescSelectDlg::setCurrentIndex(int) {}
void GrRockDescSelectDlg::clearRockDescList() {}
