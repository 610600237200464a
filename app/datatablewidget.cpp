/*
 * Fills a table with centred text cells, draws a caption in its corner button and reports user
 * actions through two signals. Clicks, key presses and takeSelectedRange lead to selectedChanged
 * with the current row, which is -1 when there is none; cell changes lead to
 * measurePointDataChanged. The label list is kept beside the header items, and the methods that
 * change a single text update both.
 */
#include "app/datatablewidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include "app/tablewidgetitem.h"

DataTableWidget::DataTableWidget(int rows, int columns, const QStringList &labels, QWidget *parent)
    : QTableWidget(parent), m_rowCount(rows), m_columnCount(columns), m_labels(labels)
{
    setColumnCount(columns);
    setRowCount(rows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);

    // The columns must exist by now, since only existing ones receive a label. mid(1) leaves out
    // the corner text.
    setHorizontalHeaderLabels(labels.mid(1));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    if (QAbstractButton *button = cornerButton()) {
        button->setText(labels.value(0));
        button->installEventFilter(this);
        // Measures the corner text as a header section. The corner is as wide as the vertical
        // header, so that header's minimum width is what makes room for the text.
        QStyleOptionHeader option;
        option.text = button->text();
        const QSize size = button->style()
                               ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), button)
                               .expandedTo(QApplication::globalStrut());
        if (size.isValid())
            verticalHeader()->setMinimumWidth(size.width());
    }

    QMetaObject::connectSlotsByName(this);
    connect(this, &QTableWidget::itemClicked, this, &DataTableWidget::onSelected);
    connect(this, &QTableWidget::cellChanged, this, &DataTableWidget::onCellChanged);
}

DataTableWidget::~DataTableWidget() = default;

// Qt offers no accessor for the corner button, so it is looked up as the table's first direct
// child that is a button. Callers handle null.
QAbstractButton *DataTableWidget::cornerButton() const
{
    return findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void DataTableWidget::setTableData(const QList<QStringList> &data)
{
    // Deletes the old items but keeps the headers, so a cell that a short row leaves unfilled is
    // empty instead of showing earlier data.
    clearContents();
    m_rowCount = data.size();
    setRowCount(m_rowCount);
    // The first row sets the width for all: with a first row of 3 values, a later one of 5 and a
    // table of 6 columns, min(3, 5, 6) = 3 cells are filled and the other 2 values are dropped.
    const int dataColumns = data.isEmpty() ? 0 : data.first().size();
    for (int i = 0; i < data.size(); ++i) {
        // A row shorter than the first, or data wider than the table, fills only the cells that exist.
        const int columns = qMin(qMin(dataColumns, data[i].size()), columnCount());
        for (int j = 0; j < columns; ++j) {
            auto *item = new TableWidgetItem(data[i][j]);
            // Set before the item joins the table, as changing an item already inside would raise
            // cellChanged once more.
            item->setTextAlignment(Qt::AlignCenter);
            setItem(i, j, item);
        }
    }
}

void DataTableWidget::clearTable()
{
    m_rowCount = 0;
    clearContents();
    setRowCount(0);
}

// Makes the row current through its cell in column 2, so the table needs at least three columns.
// No selectedChanged is emitted from here.
void DataTableWidget::setSelectedRow(int row)
{
    if (row != currentRow())
        setCurrentCell(row, 2);
}

void DataTableWidget::takeSelectedRange(int &topRow, int &bottomRow)
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) {
        topRow = -1;
        bottomRow = -1;
        return;
    }
    // Only the first range is reported. With rows 2 to 5 selected the caller gets 2 and 5, the
    // current cell moves to row 5 and selectedChanged(5) follows.
    const QTableWidgetSelectionRange range = ranges.first();
    topRow = range.topRow();
    bottomRow = range.bottomRow();
    setRangeSelected(range, false);
    setCurrentCell(bottomRow, 2);
    emit selectedChanged(currentRow());
}

void DataTableWidget::setCornerText(const QString &text)
{
    if (m_labels.isEmpty())
        return;
    m_labels[0] = text;
    if (QAbstractButton *button = cornerButton()) {
        button->setText(text);
        button->update();
    }
}

void DataTableWidget::setHeaderText(int labelIndex, const QString &text)
{
    // Index 0 is refused because the corner text belongs to setCornerText; index 3 changes the
    // header of column 2.
    if (labelIndex < 1 || labelIndex >= m_labels.size())
        return;
    m_labels[labelIndex] = text;
    if (QTableWidgetItem *header = horizontalHeaderItem(labelIndex - 1))
        header->setText(text);
    else if (labelIndex - 1 < columnCount())
        setHorizontalHeaderItem(labelIndex - 1, new QTableWidgetItem(text));
}

// Stores the list only: the headers and corner on screen stay as they are. Its length also sets
// which indexes setHeaderText accepts.
void DataTableWidget::setHeaderLabels(const QStringList &labels)
{
    m_labels = labels;
}

QStringList DataTableWidget::getHeaderLabels() const
{
    return m_labels;
}

void DataTableWidget::onSelected(QTableWidgetItem *item)
{
    Q_UNUSED(item)
    emit selectedChanged(currentRow());
}

void DataTableWidget::onCellChanged(int row, int column)
{
    // setItem raises cellChanged too, so this slot also runs while the table is being filled;
    // without a current item nothing is passed on.
    if (!currentItem())
        return;
    const QTableWidgetItem *changed = item(row, column);
    if (!changed)
        return;
    // Text that does not parse as a number goes out as 0.
    emit measurePointDataChanged(row, column, changed->data(Qt::EditRole).toFloat());
}

void DataTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QTableWidget::mousePressEvent(event);
    else if (event->button() == Qt::RightButton)
        QWidget::mousePressEvent(event); // a right-click keeps the selection
    else
        event->ignore();
}

void DataTableWidget::keyPressEvent(QKeyEvent *event)
{
    // The base class moves the current cell first, so the signal carries the new row. It follows
    // every key handled here, even one that leaves the row unchanged, so receivers must accept
    // repeats.
    QTableWidget::keyPressEvent(event);
    emit selectedChanged(currentRow());
}

// The corner button draws no text by itself: paint it as a header section showing the corner text.
bool DataTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            QStyleOptionHeader option;
            option.initFrom(button);
            QStyle::State state = QStyle::State_None;
            if (button->isEnabled())
                state |= QStyle::State_Enabled;
            if (button->isActiveWindow())
                state |= QStyle::State_Active;
            if (button->isDown())
                state |= QStyle::State_Sunken;
            // Replaces the state that initFrom filled in, so hover and focus do not show in the
            // corner.
            option.state = state;
            option.rect = button->rect();
            option.text = button->text();
            option.position = QStyleOptionHeader::OnlyOneSection;
            QStylePainter painter(button);
            painter.drawControl(QStyle::CE_Header, option);
            // Ends the paint event here; otherwise the button's own painting would follow and
            // cover the text.
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}
