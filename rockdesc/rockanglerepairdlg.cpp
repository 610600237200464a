/*
 * Lays out the dip check dialog and passes data between its caller, RockAngleCheck and the table.
 * setRockDescList computes with the width, diameter and attitude stored at that moment; a setter
 * called later recomputes nothing. The results go to the table and stay in members in the same row
 * order, so a row from getCheckedRows also indexes the angle, rewrite and direction lists. The
 * confirm and cancel buttons just close the dialog as accepted or rejected.
 */
#include "rockdesc/rockanglerepairdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>

#include "rockdesc/rockanglecheck.h"
#include "rockdesc/rockanglerepairtablehelper.h"

RockAngleRepairDlg::RockAngleRepairDlg(QWidget *parent) : QDialog(parent)
{
    setupUi();
    // Connects the on_..._clicked slots by object name, so it must run after setupUi has named the
    // buttons. Renaming a button without its slot breaks the link at run time, not at compile
    // time.
    QMetaObject::connectSlotsByName(this);
}

RockAngleRepairDlg::~RockAngleRepairDlg() = default;

void RockAngleRepairDlg::setupUi()
{
    setObjectName(QStringLiteral("RockAngleRepairDlg"));
    setWindowTitle(tr("岩性倾角检查"));
    resize(900, 600);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);

    // Passing this installs the layout on the dialog; the child widgets belong to the dialog and
    // are deleted with it.
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(10, 10, 10, 10);

    tableWidget = new RockAngleRepairTableHelper(this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tab goes on to the buttons instead of walking the cells for ever; the arrows move in the table.
    tableWidget->setTabKeyNavigation(false);
    gridLayout->addWidget(tableWidget, 0, 0, 1, 2);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMaximumHeight(45);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Added before the buttons, the expanding spacer takes the spare width and keeps them at the
    // right edge.
    horizontalLayout->addItem(horizontalSpacer);
    btnSelectAll = new QPushButton(tr("全选"), widget);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnCancelAll = new QPushButton(tr("取消全部选择"), widget);
    btnCancelAll->setObjectName(QStringLiteral("btnCancelAll"));
    btnCancel = new QPushButton(tr("取消所有修改"), widget);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnConfirm = new QPushButton(tr("提交所有修改"), widget);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    for (QPushButton *button : {btnSelectAll, btnCancelAll, btnCancel, btnConfirm}) {
        button->setMinimumWidth(120);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return in the table
        // could then press one of them.
        button->setAutoDefault(false);
        horizontalLayout->addWidget(button);
    }
    gridLayout->addWidget(widget, 3, 0, 1, 2);
}

void RockAngleRepairDlg::setImageWidth(int pixels)
{
    m_imageWidth = pixels;
}

void RockAngleRepairDlg::setHoleDiameter(double metres)
{
    m_holeDiameter = metres;
}

void RockAngleRepairDlg::setHoleAttitude(const HoleDirection &hole, const QHash<int, QVector2D> &rowAttitudes)
{
    m_hole = hole;
    m_rowAttitudes = rowAttitudes;
}

void RockAngleRepairDlg::setRockDescList(QList<QSharedPointer<RockDescInfo>> list)
{
    // This compares the pointers, not the records behind them. The dips are recomputed below in
    // either case, so a record edited in place is still read afresh.
    if (list != m_rockDescList)
        m_rockDescList = list;
    m_currentIndex = -1;
    // Leaving here keeps the table and the result lists of the earlier marks, so the getters go on
    // answering for those.
    if (m_rockDescList.isEmpty())
        return;
    const RockAngleCheck::Result result =
        RockAngleCheck::compute(m_rockDescList, m_imageWidth, m_holeDiameter, m_hole, m_rowAttitudes);
    m_angleList = result.angles;
    m_angleDecimal = result.decimals;
    m_rewriteList = result.rewrites;
    m_directionList = result.directions;
    tableWidget->fillRows(result.depths, result.angles, result.descriptions, result.decimals, result.proposed,
                          result.rewrites, result.directions, result.notes);
}

void RockAngleRepairDlg::setCurrentIndex(int index)
{
    if (index != m_currentIndex)
        m_currentIndex = index;
}

void RockAngleRepairDlg::clearRockDescList()
{
    // Lets go of the records only; the table and the results stay as they are.
    m_rockDescList.clear();
}

QVector<int> RockAngleRepairDlg::getCheckedRows() const
{
    return tableWidget->checkedRows();
}

int RockAngleRepairDlg::getAngleDecimal() const
{
    return m_angleDecimal;
}

QVector<QVector2D> RockAngleRepairDlg::getAngleList() const
{
    return m_angleList;
}

QVector<DipRepairRules::Rewrite> RockAngleRepairDlg::getRewriteList() const
{
    return m_rewriteList;
}

QVector<QVector2D> RockAngleRepairDlg::getDirectionList() const
{
    return m_directionList;
}

void RockAngleRepairDlg::on_btnSelectAll_clicked()
{
    tableWidget->setAllChecked(true);
}

void RockAngleRepairDlg::on_btnCancelAll_clicked()
{
    tableWidget->setAllChecked(false);
}

void RockAngleRepairDlg::on_btnCancel_clicked()
{
    reject();
}

void RockAngleRepairDlg::on_btnConfirm_clicked()
{
    // The ticks and lists remain readable after closing, for as long as the dialog object lives.
    accept();
}
