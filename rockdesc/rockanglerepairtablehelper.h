#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "rockdesc/recordtablehelper.h"

// The table of the dip check: description, depth range, current and corrected dip, and a check box per attitude
// mark; the rows whose dip the correction raises by at least 1° come red and ticked.
class RockAngleRepairTableHelper : public RecordTableHelper
{
    Q_OBJECT
public:
    explicit RockAngleRepairTableHelper(QWidget *parent = nullptr);
    ~RockAngleRepairTableHelper() override;

    QStringList headerLabels() const;
    // One row per depth pair; depths and dips are written with decimals decimals.
    void fillRows(const QVector<QVector2D> &depths, const QVector<QVector2D> &angles, const QStringList &descriptions,
                  int decimals);
    // The ticked rows in ascending order.
    QVector<int> checkedRows() const;
    void setAllChecked(bool checked);
};
