/*
 * Shows a description in a text box below a list of templates and joins a clicked template to the
 * front or the end of the text. setData() fills both; row 0 of the list is an added "空" entry that
 * inserts nothing. m_strDesc follows the box through the text-changed slot, so the next template
 * is joined to what the user has typed as well. The head or tail choice lives in SystemConfig
 * rather than in a member: the radio buttons write it and the click slot reads it.
 */
#include "rockdesc/rockdescpreeditdlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/dialogkeys.h"
#include "app/systemconfig.h"
#include "datafiles/miscutils.h"

RockDescPreEditDlg::RockDescPreEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RockDescPreEditDlg"));
    setWindowTitle(tr("岩性描述预编辑"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);
    resize(MiscUtils::getScaledSize(800, false), MiscUtils::getScaledSize(600, false));
    // Gives the widgets and btnGroup the names that connectSlotsByName() needs next. Renaming
    // plainTextEditDesc, for one, would stop m_strDesc from following the box.
    setupUi();
    QMetaObject::connectSlotsByName(this);
    // itemClicked comes from a click, so the setCurrentCell() call in setCurrentIndex() can select
    // a row without inserting its template.
    connect(tableWidgetRock, SIGNAL(itemClicked(QTableWidgetItem *)), this,
            SLOT(onSelectIndexChanged(QTableWidgetItem *)));
}

RockDescPreEditDlg::~RockDescPreEditDlg() = default;

void RockDescPreEditDlg::setupUi()
{
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(6, 6, 6, 6);

    labelRockTempList = new QLabel(tr("点击鼠标左键选择相应预设模板："), this);
    labelRockTempList->setObjectName(QStringLiteral("labelRockTempList"));
    verticalLayout->addWidget(labelRockTempList);

    tableWidgetRock = new QTableWidget(this);
    tableWidgetRock->setObjectName(QStringLiteral("tableWidgetRock"));
    tableWidgetRock->setColumnCount(1);
    tableWidgetRock->setHorizontalHeaderLabels({tr("预设模板列表")});
    tableWidgetRock->setRowCount(0);
    tableWidgetRock->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetRock->horizontalHeader()->setCascadingSectionResizes(true);
    tableWidgetRock->horizontalHeader()->setStretchLastSection(true);
    // Tab goes on to the description and the buttons; the arrows choose a template.
    tableWidgetRock->setTabKeyNavigation(false);
    verticalLayout->addWidget(tableWidgetRock);

    labelRockDesc = new QLabel(tr("用户可编辑岩性描述信息，最大输入250个字符："), this);
    labelRockDesc->setObjectName(QStringLiteral("labelRockDesc"));
    verticalLayout->addWidget(labelRockDesc);

    plainTextEditDesc = new QPlainTextEdit(this);
    plainTextEditDesc->setObjectName(QStringLiteral("plainTextEditDesc"));
    plainTextEditDesc->setMaximumHeight(120);
    // A description is one text for a table cell: Tab moves on rather than typing a tab into it.
    plainTextEditDesc->setTabChangesFocus(true);
    verticalLayout->addWidget(plainTextEditDesc);

    groupBoxAddType = new QGroupBox(tr("模板添加方式选择"), this);
    groupBoxAddType->setObjectName(QStringLiteral("groupBoxAddType"));
    horizontalLayout_2 = new QHBoxLayout(groupBoxAddType);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    radioButtonHead = new QRadioButton(tr("添加到信息头"), groupBoxAddType);
    radioButtonHead->setObjectName(QStringLiteral("radioButtonHead"));
    radioButtonTail = new QRadioButton(tr("添加到信息尾"), groupBoxAddType);
    radioButtonTail->setObjectName(QStringLiteral("radioButtonTail"));
    for (QRadioButton *radio : {radioButtonHead, radioButtonTail}) {
        radio->setMinimumHeight(40);
        radio->setMaximumHeight(40);
        horizontalLayout_2->addWidget(radio);
    }
    btnGroup = new QButtonGroup(this);
    btnGroup->setObjectName(QStringLiteral("btnGroup"));
    btnGroup->setExclusive(true);
    // The ids are the values kept in SystemConfig, 0 for the head and 1 for the tail. Swapping
    // them would turn round a choice that is already saved.
    btnGroup->addButton(radioButtonHead, 0);
    btnGroup->addButton(radioButtonTail, 1);
    verticalLayout->addWidget(groupBoxAddType);

    widgetCtrl = new QWidget(this);
    widgetCtrl->setObjectName(QStringLiteral("widgetCtrl"));
    horizontalLayout = new QHBoxLayout(widgetCtrl);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnConfirm = new QPushButton(tr("添加至岩性描述表"), widgetCtrl);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(tr("取消"), widgetCtrl);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {btnConfirm, btnCancel}) {
        button->setMinimumSize(120, 40);
        button->setMaximumHeight(40);
        horizontalLayout->addWidget(button);
    }
    verticalLayout->addWidget(widgetCtrl);
    DialogKeys::setReturnButton(this, btnConfirm);
}

void RockDescPreEditDlg::clearData()
{
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->clear();
    // Empties m_strDesc too, by way of on_plainTextEditDesc_textChanged().
    plainTextEditDesc->clear();
    tableWidgetRock->clearContents();
    // clearContents() removes the items but leaves the rows standing, so the row count is reset as
    // well.
    tableWidgetRock->setRowCount(0);
}

void RockDescPreEditDlg::setData(QString currentText, QStringList templateTexts)
{
    m_strDesc = currentText;
    m_listTemplate = templateTexts;
    // Moves the caller's templates to rows 1 and up: two templates make three rows, and row 2
    // holds the second template. onSelectIndexChanged() counts on row 0 being no template.
    m_listTemplate.prepend(tr("空"));
    // The text-changed slot empties m_strDesc here and fills it again on the next line;
    // currentText is a separate copy and is not affected.
    plainTextEditDesc->clear();
    plainTextEditDesc->setPlainText(currentText);
    fillTemplateTable();
    setCurrentIndex(0);
    // setChecked() does not emit the group's buttonClicked signal, so showing the stored choice
    // does not write it back.
    const int mode = SystemConfig::getRockDescAddTempType();
    (mode > 0 ? radioButtonTail : radioButtonHead)->setChecked(true);
}

void RockDescPreEditDlg::fillTemplateTable()
{
    tableWidgetRock->clearContents();
    // The rows have to exist before the loop, because setItem() only reaches cells inside the
    // table.
    tableWidgetRock->setRowCount(m_listTemplate.size());
    for (int i = 0; i < m_listTemplate.size(); ++i) {
        auto *item = new QTableWidgetItem(m_listTemplate.at(i));
        // An edit in the cell would change the text shown but not m_listTemplate, from which the
        // click slot takes the template.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        tableWidgetRock->setItem(i, 0, item);
    }
}

void RockDescPreEditDlg::setCurrentIndex(int row)
{
    if (row == m_nCurrentIndex)
        return;
    // The row is remembered as chosen, so a later click on this same row inserts nothing.
    m_nCurrentIndex = row;
    if (tableWidgetRock->currentRow() != row)
        tableWidgetRock->setCurrentCell(row, 0);
}

QString RockDescPreEditDlg::getDescText() const
{
    const QString text = plainTextEditDesc->toPlainText();
    // Only a box with no characters at all gives the single blank; a text made of spaces is
    // returned as typed.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

void RockDescPreEditDlg::on_btnConfirm_clicked()
{
    accept();
}

void RockDescPreEditDlg::on_btnCancel_clicked()
{
    reject();
}

// The id is the one given to addButton(). A switch takes effect with the next template clicked;
// text already in the box is not rearranged.
void RockDescPreEditDlg::on_btnGroup_buttonClicked(int id)
{
    // Saved at once: the choice holds for the next opening whether or not this one is accepted.
    SystemConfig::setRockDescAddTempType(id);
}

void RockDescPreEditDlg::on_plainTextEditDesc_textChanged()
{
    m_strDesc = plainTextEditDesc->toPlainText();
}

void RockDescPreEditDlg::onSelectIndexChanged(QTableWidgetItem *item)
{
    Q_UNUSED(item)
    const int row = tableWidgetRock->currentRow();
    // A second click on the same row ends here, so a double click does not add the template twice.
    if (row == m_nCurrentIndex)
        return;
    // Remembered for row 0 too, so after a click on "空" the previous template can be added once
    // more.
    m_nCurrentIndex = row;
    if (row <= 0 || row >= m_listTemplate.size())
        return;
    const QString templ = m_listTemplate.at(row);
    const QString separator = tr(", ");
    // Each template is joined to the text as it now stands. With A in the box and the separator
    // untranslated, clicking T and then U gives "U, T, A" at the head or "A, T, U" at the tail.
    // The text has to be built before clear(), whose text-changed signal empties m_strDesc.
    const QString text =
        SystemConfig::getRockDescAddTempType() == 0 ? templ + separator + m_strDesc : m_strDesc + separator + templ;
    plainTextEditDesc->clear();
    plainTextEditDesc->setPlainText(text);
}
