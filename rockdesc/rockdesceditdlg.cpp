/*
 * Lets the user pick a mark in a table and edit its description text in the box below.
 * setRockDescList() takes shared pointers to the caller's records, so a commit writes straight
 * into the caller's objects. The list and m_currentIndex are the shared state: a row picked in the
 * table or a call of setCurrentIndex() moves the index, showCurrentRecord() loads the box from it,
 * and refreshTable() rebuilds the rows from the list. The list has to be set before an index,
 * since setting it drops the current record.
 */
#include "rockdesc/rockdesceditdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVector2D>

#include "rockdesc/grrockdescselectdlg.h"
#include "rockdesc/markconflictnote.h"
#include "rockdesc/rockdatatablehelper.h"

RockDescEditDlg::RockDescEditDlg(QWidget *parent) : QDialog(parent)
{
    // Has to run before connectSlotsByName(), which finds the buttons by the object names given
    // here: renaming btnConfirm, for one, would leave on_btnConfirm_clicked() unconnected.
    setupUi();
    QMetaObject::connectSlotsByName(this);
    // The slot's name does not follow the pattern that connectSlotsByName() looks for, so it is
    // connected by hand.
    connect(tableWidget, SIGNAL(selectIndexChanged(int)), this, SLOT(onSelectIndexChanged(int)));
}

RockDescEditDlg::~RockDescEditDlg() = default;

void RockDescEditDlg::setupUi()
{
    setObjectName(QStringLiteral("RockDescEditDlg"));
    setWindowTitle(tr("岩性内容编辑"));
    resize(800, 600);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(6, 6, 6, 6);

    tableWidget = new RockDataTableHelper(this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tab goes on to the description and the buttons instead of walking the cells for ever; the arrows move in
    // the table.
    tableWidget->setTabKeyNavigation(false);
    gridLayout->addWidget(tableWidget, 0, 0, 1, 2);

    labelRockDesc = new QLabel(this);
    labelRockDesc->setObjectName(QStringLiteral("labelRockDesc"));
    labelRockDesc->setText(tr("用户可编辑岩性描述信息，最大输入250个字符："));
    labelRockDesc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    gridLayout->addWidget(labelRockDesc, 1, 0, 1, 2);

    plainEditRockDesc = new QPlainTextEdit(this);
    plainEditRockDesc->setObjectName(QStringLiteral("plainEditRockDesc"));
    plainEditRockDesc->setMaximumHeight(120);
    plainEditRockDesc->setFrameShadow(QFrame::Plain);
    // A description is one text for a table cell: Tab moves on rather than typing a tab into it.
    plainEditRockDesc->setTabChangesFocus(true);
    gridLayout->addWidget(plainEditRockDesc, 2, 0, 1, 2);

    labelOtherProgram = new MarkConflictNote(this);
    gridLayout->addWidget(labelOtherProgram, 3, 0, 1, 2);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMaximumHeight(45);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnConfirmCurr = new QPushButton(tr("提交当前修改"), widget);
    btnConfirmCurr->setObjectName(QStringLiteral("btnConfirmCurr"));
    btnConfirm = new QPushButton(tr("提交所有修改"), widget);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(tr("取消所有修改"), widget);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {btnConfirmCurr, btnConfirm, btnCancel}) {
        button->setMinimumWidth(120);
        // Enter in the text box must not close the dialog.
        button->setAutoDefault(false);
        horizontalLayout->addWidget(button);
    }
    gridLayout->addWidget(widget, 4, 0, 1, 2);
}

QString RockDescEditDlg::typeName(int descType)
{
    switch (descType) {
    case 1:
        return tr("缝宽");
    case 2:
        return tr("产状");
    case 3:
        return tr("矩形面积");
    default:
        return tr("未知类型");
    }
}

void RockDescEditDlg::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    // This compares the pointers, not the texts: the same records with changed texts count as
    // equal. The steps below run in both cases, so the current record is dropped even when the
    // same list comes back.
    if (list != m_rockDescList)
        m_rockDescList = list;
    labelOtherProgram->clearRows();
    m_currentIndex = -1;
    showCurrentRecord();
    refreshTable();
}

void RockDescEditDlg::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    // With 3 records, index 2 is kept, while 3 and -5 both become -1. The index is set before the
    // table selection moves, so a signal coming back with the same index ends at once in
    // onSelectIndexChanged().
    m_currentIndex = (index >= 0 && index < m_rockDescList.size()) ? index : -1;
    showCurrentRecord();
    tableWidget->setSelectedRow(m_currentIndex);
}

void RockDescEditDlg::clearRockDescList()
{
    m_rockDescList.clear();
    labelOtherProgram->clearRows();
}

void RockDescEditDlg::setStandingRows(const QHash<int, QSharedPointer<RockDescInfo>> &rows)
{
    QHash<int, QString> texts;
    QSet<int> removed;
    // Splits the rows by their pointer: a live one passes on its text, a null one puts the id
    // among the removed. Both sets are keyed by record id, not by table row.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value())
            texts.insert(it.key(), it.value()->rock_desc);
        else
            removed.insert(it.key());
    }
    // Has to come before showCurrentRecord(), which asks the note whether the current record is
    // removed, and before refreshTable(), which has the note mark the rows.
    labelOtherProgram->setRows(texts, removed);
    // The records hold the user's text on the rows as they now stand.
    showCurrentRecord();
    refreshTable();
}

RockDescInfo *RockDescEditDlg::currentRecord() const
{
    // The bounds are tested on each call because clearRockDescList() empties the list without
    // touching the index. The list keeps ownership of the record returned.
    if (m_currentIndex < 0 || m_currentIndex >= m_rockDescList.size())
        return nullptr;
    return m_rockDescList.at(m_currentIndex).data();
}

void RockDescEditDlg::showCurrentRecord()
{
    plainEditRockDesc->clear();
    const RockDescInfo *record = currentRecord();
    if (record)
        plainEditRockDesc->setPlainText(record->rock_desc);
    // Without a record the box stays writable, but both commit slots then return before storing
    // anything.
    plainEditRockDesc->setReadOnly(record && labelOtherProgram->isRemoved(record->id));
    labelOtherProgram->showFor(record ? record->id : 0);
}

void RockDescEditDlg::refreshTable()
{
    if (m_rockDescList.isEmpty())
        return;
    // The four lists are filled in step, so entry i of each belongs to record i. Table rows and
    // list positions are taken as the same number when a row is selected or reported.
    QVector<QVector2D> depths;
    QStringList descriptions;
    QStringList types;
    QList<int> ids;
    for (const QSharedPointer<RockDescInfo> &record : qAsConst(m_rockDescList)) {
        // The table gets its depths in single precision: between 1024 and 2048 neighbouring values
        // lie about 0.00012 apart. The record keeps its own values.
        depths.append(QVector2D(float(record->start_depth), float(record->stop_depth)));
        descriptions.append(record->rock_desc);
        types.append(typeName(record->desc_type));
        ids.append(record->id);
    }
    tableWidget->fillRows(depths, descriptions, types);
    labelOtherProgram->markRows(tableWidget, ids);
    // The record being edited stays marked in the refilled table.
    tableWidget->setSelectedRow(currentRecord() ? m_currentIndex : -1);
}

void RockDescEditDlg::on_btnConfirmCurr_clicked()
{
    RockDescInfo *record = currentRecord();
    if (!record)
        return;
    // Goes through the same conversion as the other commit button. The table is then rebuilt to
    // show the new text, and the dialog stays open for further records.
    record->rock_desc = GrRockDescSelectDlg::textToStore(plainEditRockDesc->toPlainText());
    refreshTable();
}

void RockDescEditDlg::on_btnConfirm_clicked()
{
    RockDescInfo *record = currentRecord();
    if (!record)
        return;
    // Writes the record now in the box; the others hold what on_btnConfirmCurr_clicked() put into
    // them before.
    record->rock_desc = GrRockDescSelectDlg::textToStore(plainEditRockDesc->toPlainText());
    accept();
}

void RockDescEditDlg::on_btnCancel_clicked()
{
    reject();
}

void RockDescEditDlg::onSelectIndexChanged(int index)
{
    // A repeat of the current index stops here, so selecting the row again after a refill does not
    // reload the box. A row outside the list leaves the current record as it is, unlike
    // setCurrentIndex(), which drops it.
    if (index == m_currentIndex || index < 0 || index >= m_rockDescList.size())
        return;
    // The index moves first because showCurrentRecord() finds the record through it. That call
    // replaces the content of the box, so text not committed for the previous row is not carried
    // over.
    m_currentIndex = index;
    showCurrentRecord();
}
