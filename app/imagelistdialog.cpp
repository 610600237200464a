/*
 * Lets the user pick one picture from a grid of named icons. The caller passes names and paths,
 * then may preset an index, and the icons are built from them each time the dialog is shown. A
 * click, a double click or the confirm button stores the current row in m_selectedIndex, which
 * getSelectedNumber() gives back counted from 1. setImageList() clears the index, so
 * setSelectedIndex() has to come after it.
 */
#include "app/imagelistdialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "app/dialogkeys.h"
#include "datafiles/miscutils.h"

ImageListDialog::ImageListDialog(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    setupUi();
    // Works only after setupUi(): the slots are matched to the list and buttons by object name.
    QMetaObject::connectSlotsByName(this);
}

ImageListDialog::~ImageListDialog() = default;

void ImageListDialog::setupUi()
{
    setObjectName(QStringLiteral("ImageListDialog"));
    resize(1024, MiscUtils::getScaledSize(600, false));
    setWindowTitle(tr("图片选择列表"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(2);
    m_verticalLayout->setContentsMargins(2, 2, 2, 2);

    m_listWidgetImage = new QListWidget(this);
    m_listWidgetImage->setObjectName(QStringLiteral("listWidgetImage"));
    m_listWidgetImage->setViewMode(QListView::IconMode);
    m_listWidgetImage->setIconSize(QSize(150, 100));
    m_listWidgetImage->setSpacing(10);
    // Icon mode lays the icons out once by default; Adjust arranges them again when the window
    // changes its width.
    m_listWidgetImage->setResizeMode(QListView::Adjust);
    // Icon mode also lets icons be dragged by default; Static holds them in their places.
    m_listWidgetImage->setMovement(QListView::Static);
    m_listWidgetImage->setStyleSheet(QStringLiteral("background-color: rgb(240, 240, 240);"));
    m_verticalLayout->addWidget(m_listWidgetImage);

    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName(QStringLiteral("widget"));
    // 16777215 is Qt's largest widget size, so only the height is limited.
    m_buttonBar->setMaximumSize(16777215, MiscUtils::getScaledSize(50, false));

    m_horizontalLayout = new QHBoxLayout(m_buttonBar);
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_horizontalLayout->setContentsMargins(6, 2, 6, 2);
    m_spacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The stretching spacer comes before the buttons and pushes them to the right edge.
    m_horizontalLayout->addItem(m_spacer);

    m_btnConfirm = new QPushButton(m_buttonBar);
    m_btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    m_btnCancel = new QPushButton(m_buttonBar);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *button : {m_btnConfirm, m_btnCancel}) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(0);
        policy.setHeightForWidth(button->sizePolicy().hasHeightForWidth());
        button->setSizePolicy(policy);
        button->setMinimumSize(120, MiscUtils::getScaledSize(40, false));
    }
    m_btnConfirm->setText(tr("确定"));
    m_btnCancel->setText(tr("取消"));
    m_horizontalLayout->addWidget(m_btnConfirm);
    m_horizontalLayout->addWidget(m_btnCancel);

    m_verticalLayout->addWidget(m_buttonBar);
    // Comes after both buttons are built, so that it reaches the cancel button as well: Return
    // confirms even with the focus there.
    DialogKeys::setReturnButton(this, m_btnConfirm);
}

void ImageListDialog::setImageList(const QStringList &names, const QStringList &paths)
{
    m_names = names;
    m_paths = paths;
    // An index into the earlier list means nothing in the new one.
    m_selectedIndex = -1;
}

void ImageListDialog::setSelectedIndex(int index)
{
    // Not checked against the list: an index that matches no row leaves no picture current in
    // refillList().
    m_selectedIndex = index;
}

void ImageListDialog::resetSelectedIndex()
{
    m_selectedIndex = -1;
}

int ImageListDialog::getSelectedNumber() const
{
    // The first picture, index 0, gives 1; the unset index -1 gives 0.
    return m_selectedIndex + 1;
}

void ImageListDialog::showEvent(QShowEvent *event)
{
    // The base show handling is not needed: only the list is rebuilt.
    Q_UNUSED(event)
    refillList();
}

void ImageListDialog::refillList()
{
    // Items taken out belong to the caller and have to be deleted here.
    while (m_listWidgetImage->count() > 0)
        delete m_listWidgetImage->takeItem(0);

    // The loop below reads both lists with one index, so they must be equally long; otherwise the
    // list stays empty and disabled.
    if (m_names.isEmpty() || m_paths.isEmpty() || m_names.size() != m_paths.size()) {
        m_listWidgetImage->setEnabled(false);
        return;
    }
    // Undoes the disabling left by an earlier unusable list.
    m_listWidgetImage->setEnabled(true);
    for (int i = 0; i < m_names.size(); ++i) {
        // Made without a parent, the item joins the list only at addItem(), which takes ownership
        // of it.
        auto *item = new QListWidgetItem(nullptr, QListWidgetItem::Type);
        item->setIcon(QIcon(m_paths[i]));
        item->setText(m_names[i]);
        item->setBackground(QBrush(Qt::white));
        item->setSizeHint(QSize(150, MiscUtils::getScaledSize(120, false)));
        m_listWidgetImage->addItem(item);
        // Comes after addItem(), since only an item already in the list can be made current. An
        // index of -1 matches none.
        if (i == m_selectedIndex)
            m_listWidgetImage->setCurrentItem(item);
    }
}

// The press has already made the clicked item current, so the current row is the clicked one. The
// index is stored at once, before the dialog is confirmed.
void ImageListDialog::on_listWidgetImage_itemClicked(QListWidgetItem *item)
{
    Q_UNUSED(item)
    m_selectedIndex = m_listWidgetImage->currentRow();
}

void ImageListDialog::on_listWidgetImage_itemDoubleClicked(QListWidgetItem *item)
{
    Q_UNUSED(item)
    m_selectedIndex = m_listWidgetImage->currentRow();
    accept();
}

void ImageListDialog::on_btnConfirm_clicked()
{
    // The picture chosen with the arrow keys is as chosen as a clicked one.
    if (m_listWidgetImage->currentRow() >= 0)
        m_selectedIndex = m_listWidgetImage->currentRow();
    // With no current row the stored index is kept, so the number is 0 if none was set.
    accept();
}

void ImageListDialog::on_btnCancel_clicked()
{
    // An index stored by a click stays, so the caller tells a cancelled choice by the dialog's
    // result and not by the number.
    reject();
}
