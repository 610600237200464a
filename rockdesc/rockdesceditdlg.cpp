#include "rockdesc/rockdesceditdlg.h"

RockDescEditDlg::RockDescEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RockDescEditDlg"));
}

RockDescEditDlg::~RockDescEditDlg() = default;

void RockDescEditDlg::setRockDescList(QList<QSharedPointer<RockDescInfo>>) {}
void RockDescEditDlg::setCurrentIndex(int) {}
void RockDescEditDlg::clearRockDescList() {}
