#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>

#include "rockdesc/diprepairrules.h"
#include "rockdesc/recordtablehelper.h"

// The table of the dip check: description, depth range, current and corrected dip, a check box and a note per
// attitude mark; the rows whose written dip differs from the corrected one by the check's tolerance or more, either
// way, come red and ticked. A row that rewrites the whole attitude shows dip direction and dip in both columns, as
// they stand and as they will be written; a row not offered has no box to tick, and its note says why.
class RockAngleRepairTableHelper : public RecordTableHelper
{
    Q_OBJECT
public:
    explicit RockAngleRepairTableHelper(QWidget *parent = nullptr);
    ~RockAngleRepairTableHelper() override;

    QStringList headerLabels() const;
    // One row per depth pair; depths and dips are written with decimals decimals. Without proposals (no hole
    // diameter) no row is flagged. rewrites, directions and notes as RockAngleCheck::Result gives them; a row
    // without an entry rewrites the dip only.
    void fillRows(const QVector<QVector2D> &depths, const QVector<QVector2D> &angles, const QStringList &descriptions,
                  int decimals, bool proposed = true, const QVector<DipRepairRules::Rewrite> &rewrites = {},
                  const QVector<QVector2D> &directions = {}, const QStringList &notes = {});
    // The ticked rows in ascending order (a row not offered is never ticked).
    QVector<int> checkedRows() const;
    // Ticks or unticks every row that is offered.
    void setAllChecked(bool checked);
};
