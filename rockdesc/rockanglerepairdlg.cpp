#include "rockdesc/rockanglerepairdlg.h"

RockAngleRepairDlg::RockAngleRepairDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RockAngleRepairDlg"));
}

RockAngleRepairDlg::~RockAngleRepairDlg() = default;

void RockAngleRepairDlg::setImageWidth(int) {}
void RockAngleRepairDlg::setHoleDiameter(float) {}
void RockAngleRepairDlg::setRockDescList(QList<QSharedPointer<RockDescInfo>>) {}
void RockAngleRepairDlg::setCurrentIndex(int) {}
void RockAngleRepairDlg::clearRockDescList() {}

QVector<int> RockAngleRepairDlg::getCheckedRows() const
{
    return {};
}

int RockAngleRepairDlg::getAngleDecimal() const
{
    return 0;
}

QVector<QVector2D> RockAngleRepairDlg::getAngleList() const
{
    return {};
}
