/*
 * Fills the table of the dip check and reads its check boxes back. fillRows rebuilds the rows from
 * parallel lists and lets RockAngleCheck::needsCorrection decide which come red and ticked. The
 * choice is kept in the boxes alone, so checkedRows and setAllChecked fetch them again through
 * cellWidget. A disabled box stands for a row that is not offered, and both methods pass over it.
 */
#include "rockdesc/rockanglerepairtablehelper.h"

#include <QBrush>
#include <QCheckBox>

#include "rockdesc/rockanglecheck.h"

namespace
{
// Table columns do not count the corner's label: of the seven header texts the first goes to the
// corner, so "是否修正" is column 4 and "说明" column 5.
const int kCheckColumn = 4;
const int kNoteColumn = 5;
} // namespace

RockAngleRepairTableHelper::RockAngleRepairTableHelper(QWidget *parent) : RecordTableHelper(parent)
{
    setObjectName(QStringLiteral("RockAngleRepairTableHelper"));
    // Columns 1 to 4 fit their contents; the description (0) and the note (5) share the remaining
    // width.
    setUpTable(headerLabels(), {1, 2, 3, 4});
}

RockAngleRepairTableHelper::~RockAngleRepairTableHelper() = default;

QStringList RockAngleRepairTableHelper::headerLabels() const
{
    return {tr("序号"), tr("地质现象"), tr("深度(m)"), tr("当前倾角"), tr("修正倾角"), tr("是否修正"), tr("说明")};
}

void RockAngleRepairTableHelper::fillRows(const QVector<QVector2D> &depths, const QVector<QVector2D> &angles,
                                          const QStringList &descriptions, int decimals, bool proposed,
                                          const QVector<DipRepairRules::Rewrite> &rewrites,
                                          const QVector<QVector2D> &directions, const QStringList &notes)
{
    // The depth list sets the number of rows. The other lists are read with value(), which returns
    // a default where a list is shorter.
    const int rows = depths.size();
    resetRows(rows);
    // Dip direction and dip as a mark's attitude reads them: "164.86°, ∠17.80°".
    auto attitudeText = [decimals](double direction, double dip) {
        return tr("%1°, ∠%2°").arg(numberText(direction, decimals), numberText(dip, decimals));
    };
    for (int i = 0; i < rows; ++i) {
        const QVector2D pair = angles.value(i);
        const DipRepairRules::Rewrite rewrite = rewrites.value(i, DipRepairRules::RewriteDip);
        const QVector2D direction = directions.value(i);
        setCellText(i, 0, descriptions.value(i));
        setCellText(i, 1, depthRangeText(depths[i].x(), depths[i].y(), decimals));
        if (rewrite == DipRepairRules::RewriteAttitude) {
            setCellText(i, 2, attitudeText(direction.x(), pair.x()));
            setCellText(i, 3, attitudeText(direction.y(), pair.y()));
        } else {
            setCellText(i, 2, numberText(pair.x(), decimals));
            setCellText(i, 3, numberText(pair.y(), decimals));
        }
        auto *box = new QCheckBox(this);
        // A whole attitude is flagged by either angle: dips 30 and 30.4 alone would pass, but
        // directions 10 and 15 flag the row. A row that rewrites nothing stays unflagged.
        bool flag = false;
        if (rewrite == DipRepairRules::RewriteAttitude)
            flag = proposed && RockAngleCheck::needsCorrection(pair, direction);
        else if (rewrite == DipRepairRules::RewriteDip)
            flag = proposed && RockAngleCheck::needsCorrection(pair);
        if (flag)
            item(i, 3)->setBackground(QBrush(Qt::red));
        box->setChecked(flag);
        box->setEnabled(rewrite != DipRepairRules::RewriteNothing);
        // The table takes ownership of the box and deletes it with its row.
        setCellWidget(i, kCheckColumn, box);
        setCellText(i, kNoteColumn, notes.value(i));
        if (!notes.value(i).isEmpty())
            item(i, kNoteColumn)->setToolTip(notes.value(i));
    }
    // The notes say why a mark of a hole that climbs is rewritten whole or not offered: read whole, wrapped in their
    // column, and the column is there only where a row has one (holes going down show the table as it always was).
    bool anyNote = false;
    for (int i = 0; i < rows && !anyNote; ++i)
        anyNote = !notes.value(i).isEmpty();
    // Set on each fill, because a hidden column would otherwise stay hidden when a later list
    // brings notes.
    setColumnHidden(kNoteColumn, !anyNote);
    setWordWrap(true);
    // Heights are measured last, once the column is visible and wrapping is on, since both decide
    // how many lines a note takes.
    if (anyNote)
        resizeRowsToContents();
}

QVector<int> RockAngleRepairTableHelper::checkedRows() const
{
    QVector<int> rows;
    for (int i = 0; i < rowCount(); ++i) {
        const auto *box = qobject_cast<QCheckBox *>(cellWidget(i, kCheckColumn));
        if (box && box->isEnabled() && box->isChecked())
            rows.append(i);
    }
    return rows;
}

void RockAngleRepairTableHelper::setAllChecked(bool checked)
{
    for (int i = 0; i < rowCount(); ++i) {
        auto *box = qobject_cast<QCheckBox *>(cellWidget(i, kCheckColumn));
        if (box && box->isEnabled())
            box->setChecked(checked);
    }
}
