/*
 * Shows a list of drill-hole files as a read-only table and turns menu choices and key presses
 * into signals, leaving the work to whoever is connected. The whole list is filled in one call
 * from parallel containers; afterwards single cells of the current row can be updated in place.
 * The current row is the shared state: the setters write to it, and a receiver can ask for it to
 * learn which row a request concerns. Column positions are fixed numbers, so the headings, the
 * filling code, the setters and the file name lookup must change together.
 */
#include "database/showdatabasewidget.h"
#include "numeric/miscutils_numeric.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace
{
// Must match the number of headings and the columns 0 to 6 written for each row.
constexpr int kColumnCount = 7;
}

ShowDataBaseWidget::ShowDataBaseWidget(QWidget *parent) : QTableWidget(parent)
{
    setupUi();
    QMetaObject::connectSlotsByName(this);
}

void ShowDataBaseWidget::setupUi()
{
    setObjectName(QStringLiteral("ShowDataBaseWidget"));
    setColumnCount(kColumnCount);
    setRowCount(0);
    setHorizontalHeaderLabels(
        {tr("钻孔编号"), tr("钻孔直径"), tr("检测深度(m)"), tr("文件名"), tr("文件大小"), tr("像素深度"), tr("日期")});
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes on to the window's next control; the arrows walk the rows.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

namespace
{

// Clears only the editable flag: the cell can still be selected and made current, but a
// double-click opens no editor in it.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

void ShowDataBaseWidget::setDrillHoleInfoList(const QStringList &holeNums, const QVector<double> &diameters,
                                              const QVector<double> &depths, const QStringList &filePaths,
                                              const QVector<double> &fileSizes, const QVector<int> &pixelDepths,
                                              const QVector<int> &dateTimes)
{
    clearContents();
    setRowCount(0);
    // The containers come with equal lengths; a shorter one never makes a row read past its end.
    const int rows = std::min({holeNums.size(), diameters.size(), depths.size(), filePaths.size(), fileSizes.size(),
                               pixelDepths.size(), dateTimes.size()});
    setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        setItem(i, 0, readOnlyItem(holeNums.at(i)));
        setItem(i, 1, readOnlyItem(QString::asprintf("%.2f", diameters.at(i))));
        setItem(i, 2, readOnlyItem(MiscUtils::depthText(depths.at(i))));
        // Only the name is kept, without its folder, so getFileName() cannot give back a full
        // path.
        setItem(i, 3, readOnlyItem(QFileInfo(filePaths.at(i)).fileName()));
        setItem(i, 4, readOnlyItem(QString::asprintf("%.2fMB", fileSizes.at(i))));
        setItem(i, 5, readOnlyItem(QString::asprintf("%d", pixelDepths.at(i))));
        const QString format = tr("yyyy年MM月dd日");
        // The seconds are read as unsigned, which carries dates past January 2038: a stored
        // -2147483648 becomes 2147483648, one second after the largest signed value, instead of a
        // date in 1901.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(quint32(dateTimes.at(i))), Qt::LocalTime);
        setItem(i, 6, readOnlyItem(when.toString(format)));
    }
}

int ShowDataBaseWidget::getCurrentRow() const
{
    // Gives -1 when no row is current; getFileName() accepts that value and answers with an empty
    // string.
    return currentRow();
}

// Shared by the setters below. With no current row the call does nothing; an existing cell keeps
// its item and flags, and a missing one is created read-only.
void ShowDataBaseWidget::setCurrentText(int column, const QString &text)
{
    const int row = currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *cell = item(row, column);
    if (cell)
        cell->setText(text);
    else
        setItem(row, column, readOnlyItem(text));
}

void ShowDataBaseWidget::setCurrentHoleName(const QString &name)
{
    setCurrentText(0, name);
}

void ShowDataBaseWidget::setCurrentHoleDiameter(int diameter)
{
    // The same form as the list read from the project, so an edit does not change how the cell reads.
    setCurrentText(1, QString::asprintf("%.2f", double(diameter)));
}

void ShowDataBaseWidget::setCurrentHoleDepth(double depth)
{
    setCurrentText(2, MiscUtils::depthText(depth));
}

void ShowDataBaseWidget::clearTable()
{
    clearContents();
    setRowCount(0);
}

QString ShowDataBaseWidget::getFileName(int row) const
{
    if (row < 0 || row >= rowCount() || !item(row, 3))
        return QString();
    return item(row, 3)->text();
}

void ShowDataBaseWidget::mousePressEvent(QMouseEvent *event)
{
    // Only a plain right press opens the menu; with Ctrl or Shift held it is handled like any
    // other press.
    if (event->button() != Qt::RightButton || event->modifiers() != Qt::NoModifier) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // With no rows there is no menu, and the press is not passed on to the table.
    if (rowCount() == 0)
        return;
    auto *menu = new QMenu(this);
    auto *actAdd = new QAction(tr("添加钻孔数据"), this);
    auto *actDel = new QAction(tr("删除钻孔数据"), this);
    auto *actDir = new QAction(tr("打开文件位置"), this);
    // These connections are matched by name at run time, so renaming a slot still compiles and
    // only gives a warning when the menu is opened.
    connect(actAdd, SIGNAL(triggered()), this, SLOT(onMenuFileAddTriggered()));
    connect(actDel, SIGNAL(triggered()), this, SLOT(onMenuFileDelTriggered()));
    connect(actDir, SIGNAL(triggered()), this, SLOT(onMenuFileOpenTriggered()));
    menu->addAction(actAdd);
    menu->addAction(actDel);
    menu->addAction(actDir);
    // Blocks until the menu closes; the chosen action's slot has run by then, so the objects can
    // be deleted right after.
    menu->exec(event->globalPos());
    // The actions belong to the table, not to the menu, so deleting the menu would not free them
    // and they would pile up with each right-click.
    delete actAdd;
    delete actDel;
    delete actDir;
    delete menu;
    // The row under the pointer becomes current only after the menu: a request concerns the row
    // that was current before the right-click.
    QTableWidget::mousePressEvent(event);
}

void ShowDataBaseWidget::keyPressEvent(QKeyEvent *event)
{
    const bool plain = event->modifiers() == Qt::NoModifier;
    // Return (Enter on the keypad too) opens the current row's survey, as its double-click does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries the keypad modifier, which is masked out here; Ctrl+Return and
    // the like fall through to the table.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QTableWidgetItem *item = currentItem(); item && state() != EditingState)
            emit openRequested(item);
        // Accepted even when no row is current, so that Return does not travel on to the parent,
        // where a dialog would press its default button.
        event->accept();
        return;
    }
    // After the signal the key still goes to the table's own handling, which then sees the rows as
    // directly connected receivers left them.
    if (plain && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_A)) {
        if (rowCount() == 0)
            return;
        if (event->key() == Qt::Key_Delete)
            emit menuFileDelTriggered();
        else
            emit menuFileAddTriggered();
    }
    QTableWidget::keyPressEvent(event);
}

// The menu's slots only pass on the signals, so adding and deleting reach receivers the same way
// from the menu as from the keys.
void ShowDataBaseWidget::onMenuFileAddTriggered()
{
    emit menuFileAddTriggered();
}

void ShowDataBaseWidget::onMenuFileDelTriggered()
{
    emit menuFileDelTriggered();
}

void ShowDataBaseWidget::onMenuFileOpenTriggered()
{
    emit menuFileDirOpenTriggered();
}
