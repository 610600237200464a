/*
 * Gives record tables their shared look and click path. A subclass calls setUpTable for its
 * columns and then resetRows before it fills cells with setCellText, because a cell needs its row
 * and column to exist. After connectClickSignal, a mouse click reaches onSelected, which passes
 * the current row on; setSelectedRow moves the current row without that signal. The corner button
 * made in the constructor is painted through eventFilter.
 */
#include "rockdesc/recordtablehelper.h"

#include <QAbstractButton>
#include <QHeaderView>

#include "app/tablecornerbutton.h"
#include "app/tablewidgetitem.h"
#include "rockdesc/diprepairrules.h"
#include "numeric/miscutils_numeric.h"

RecordTableHelper::RecordTableHelper(QWidget *parent) : QTableWidget(parent)
{
    m_cornerButton = TableCornerButton::setUp(this, tr("序号"), this);
    // Tab goes on to the next control; the arrows walk the cells.
    setTabKeyNavigation(false);
}

RecordTableHelper::~RecordTableHelper() = default;

void RecordTableHelper::setUpTable(const QStringList &headerTexts, const QList<int> &contentColumns)
{
    QStringList labels = headerTexts;
    // removeFirst must not be called on an empty list, so no headers simply gives no columns.
    if (!labels.isEmpty())
        labels.removeFirst(); // the corner's text, shown by the corner button
    setColumnCount(labels.size());
    setRowCount(0);
    // Double-click is the trigger, but no cell carries the editable flag: nothing can be edited.
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalHeaderLabels(labels);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // These modes replace the Stretch set for the whole header, so the loop has to follow it, and
    // the column count must be set by then.
    for (int column : contentColumns)
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void RecordTableHelper::connectClickSignal()
{
    QMetaObject::connectSlotsByName(this);
    // A second call would connect the click again and emit selectIndexChanged twice for each
    // click.
    connect(this, &QTableWidget::itemClicked, this, &RecordTableHelper::onSelected);
}

void RecordTableHelper::resetRows(int rows)
{
    clearContents();
    // Going through zero rows removes the old rows together with their cell widgets.
    setRowCount(0);
    setRowCount(rows);
    QStringList labels;
    for (int i = 0; i < rows; ++i)
        labels << QStringLiteral("%1").arg(i);
    setVerticalHeaderLabels(labels);
}

void RecordTableHelper::setCellText(int row, int column, const QString &text)
{
    auto *item = new TableWidgetItem(text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The table takes ownership of the item and deletes the one it replaces.
    setItem(row, column, item);
}

void RecordTableHelper::setSelectedRow(int row)
{
    if (row != currentRow())
        setCurrentCell(row, 2);
}

QString RecordTableHelper::numberText(double value, int decimals)
{
    return DipRepairRules::formatDip(value, decimals);
}

QString RecordTableHelper::depthRangeText(double start, double stop, int decimals)
{
    // Negative counts fall to 3 as well: -1 and 5 both show three decimals.
    const int shown = decimals >= 0 && decimals <= 2 ? decimals : 3;
    return MiscUtils::depthText(start, shown) + QStringLiteral(" ~ ") + MiscUtils::depthText(stop, shown);
}

void RecordTableHelper::onSelected(QTableWidgetItem *item)
{
    Q_UNUSED(item)
    emit selectIndexChanged(currentRow());
}

bool RecordTableHelper::eventFilter(QObject *watched, QEvent *event)
{
    // The view also filters its cell widgets (the check boxes of the dip check): paint only the corner.
    if (watched && watched == static_cast<QObject *>(m_cornerButton) && TableCornerButton::handlePaint(watched, event))
        return true;
    return QTableWidget::eventFilter(watched, event);
}
