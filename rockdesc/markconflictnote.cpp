/*
 * Tells the user which records clash with another program's change. setRows() only stores the ids
 * and texts; showFor() then picks the message for one record and shows or hides the label, and
 * markRows() colours the table rows of the same ids. Both have to be called again after setRows()
 * to bring note and table up to date.
 */
#include "rockdesc/markconflictnote.h"

#include <QResizeEvent>

#include "rockdesc/recordtablehelper.h"

namespace
{

const QColor kConcernedRow(255, 236, 179);

} // namespace

MarkConflictNote::MarkConflictNote(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("labelOtherProgram"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // The other program's text may be worth taking over by hand.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::StyledPanel);
    setMargin(4);
    // Without this a child label does not fill itself with the palette's Window colour.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kConcernedRow);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    hide();
}

MarkConflictNote::~MarkConflictNote() = default;

void MarkConflictNote::setRows(const QHash<int, QString> &changedTexts, const QSet<int> &removed)
{
    m_changed = changedTexts;
    m_removed = removed;
}

void MarkConflictNote::clearRows()
{
    m_changed.clear();
    m_removed.clear();
    clear();
    hide();
}

void MarkConflictNote::showFor(int id)
{
    // Removal is tested first, so it wins for an id held in both sets. With two changed rows and
    // one removed, any other record gets the count 3.
    if (m_removed.contains(id)) {
        setText(tr("此记录已被其他程序删除，无法保存；其余记录的修改仍可提交。"));
    } else if (m_changed.contains(id)) {
        setText(tr("其他程序的当前内容：%1\n再次提交将以编辑框中的内容覆盖它。").arg(m_changed.value(id)));
    } else if (!m_changed.isEmpty() || !m_removed.isEmpty()) {
        setText(tr("表中标出的 %1 条记录已被其他程序修改或删除，选中可查看其当前内容。")
                    .arg(m_changed.size() + m_removed.size()));
    } else {
        clear();
        hide();
        return;
    }
    show();
}

QSize MarkConflictNote::sizeHint() const
{
    // The wrapped text's height at the note's own width, not at the narrow width QLabel guesses for it.
    const QSize hint = QLabel::sizeHint();
    return width() > 0 ? QSize(hint.width(), heightForWidth(width())) : hint;
}

void MarkConflictNote::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The height hint depends on the width, so the layout must ask again after a new width. A
    // change of height alone is skipped, as the layout's answer can itself cause one.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void MarkConflictNote::markRows(RecordTableHelper *table, const QList<int> &ids) const
{
    for (int row = 0; row < ids.size() && row < table->rowCount(); ++row) {
        if (!m_changed.contains(ids.at(row)) && !m_removed.contains(ids.at(row)))
            continue;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QTableWidgetItem *item = table->item(row, column))
                item->setBackground(kConcernedRow);
        }
    }
}
