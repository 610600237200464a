#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "rockdesc/recordtablehelper.h"

// The table of the dip check: description, depth range, current and corrected dip, and a check box per attitude
// mark; the rows whose written dip differs from the corrected one by the check's tolerance or more, either way,
// come red and ticked.
class RockAngleRepairTableHelper : public RecordTableHelper
{
    Q_OBJECT
public:
    explicit RockAngleRepairTableHelper(QWidget *parent = nullptr);
    ~RockAngleRepairTableHelper() override;

    QStringList headerLabels() const;
    // One row per depth pair; depths and dips are written with decimals decimals. Without proposals (no hole
    // diameter) no row is flagged.
    void fillRows(const QVector<QVector2D> &depths, const QVector<QVector2D> &angles, const QStringList &descriptions,
                  int decimals, bool proposed = true);
    // The ticked rows in ascending order.
    QVector<int> checkedRows() const;
    void setAllChecked(bool checked);
};
