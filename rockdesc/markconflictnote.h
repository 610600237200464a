#pragma once

#include <QHash>
#include <QLabel>
#include <QList>
#include <QSet>
#include <QString>

class RecordTableHelper;

// Under the text box of a mark edit dialog, after a save that another program's change refused: for the record being
// edited, the row as the other program left it (beside the user's own text in the box) or that it was removed; for
// any other record, how many rows are concerned. The concerned rows are marked in the dialog's table. Hidden while
// no save has met such a row.
class MarkConflictNote : public QLabel
{
    Q_OBJECT
public:
    explicit MarkConflictNote(QWidget *parent = nullptr);
    ~MarkConflictNote() override;

    // By record id: the text of each row another program changed, as it stands now, and the rows it removed.
    void setRows(const QHash<int, QString> &changedTexts, const QSet<int> &removed);
    void clearRows();
    bool isRemoved(int id) const { return m_removed.contains(id); }

    // The note for the record id being edited (0: none).
    void showFor(int id);
    // Marks the rows of table whose records (ids, in table order) another program changed or removed.
    void markRows(RecordTableHelper *table, const QList<int> &ids) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QHash<int, QString> m_changed;
    QSet<int> m_removed;
};
