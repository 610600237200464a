#include "rockdesc/rockanglerepairtablehelper.h"

#include <QBrush>
#include <QCheckBox>

#include "rockdesc/rockanglecheck.h"

namespace
{
const int kCheckColumn = 4;
}

RockAngleRepairTableHelper::RockAngleRepairTableHelper(QWidget *parent) : RecordTableHelper(parent)
{
    setObjectName(QStringLiteral("RockAngleRepairTableHelper"));
    setUpTable(headerLabels(), {1, 2, 3, 4});
}

RockAngleRepairTableHelper::~RockAngleRepairTableHelper() = default;

QStringList RockAngleRepairTableHelper::headerLabels() const
{
    return {tr("序号"), tr("地质现象"), tr("深度(m)"), tr("当前倾角"), tr("修正倾角"), tr("是否修正")};
}

void RockAngleRepairTableHelper::fillRows(const QVector<QVector2D> &depths, const QVector<QVector2D> &angles,
                                          const QStringList &descriptions, int decimals, bool proposed)
{
    const int rows = depths.size();
    resetRows(rows);
    for (int i = 0; i < rows; ++i) {
        const QVector2D pair = angles.value(i);
        setCellText(i, 0, descriptions.value(i));
        setCellText(i, 1, depthRangeText(depths[i].x(), depths[i].y(), decimals));
        setCellText(i, 2, numberText(pair.x(), decimals));
        setCellText(i, 3, numberText(pair.y(), decimals));
        auto *box = new QCheckBox(this);
        const bool flag = proposed && RockAngleCheck::needsCorrection(pair);
        if (flag)
            item(i, 3)->setBackground(QBrush(Qt::red));
        box->setChecked(flag);
        setCellWidget(i, kCheckColumn, box);
    }
}

QVector<int> RockAngleRepairTableHelper::checkedRows() const
{
    QVector<int> rows;
    for (int i = 0; i < rowCount(); ++i) {
        const auto *box = qobject_cast<QCheckBox *>(cellWidget(i, kCheckColumn));
        if (box && box->isChecked())
            rows.append(i);
    }
    return rows;
}

void RockAngleRepairTableHelper::setAllChecked(bool checked)
{
    for (int i = 0; i < rowCount(); ++i) {
        if (auto *box = qobject_cast<QCheckBox *>(cellWidget(i, kCheckColumn)))
            box->setChecked(checked);
    }
}
