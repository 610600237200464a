/*
 * Builds a small modal-style form in code and lets the user replace one file path by typing or
 * browsing. The caller sets the stored path, runs the dialog and, once it is accepted, reads the
 * corrected text back. Button clicks reach their slots through Qt's naming rule and not through
 * explicit connects, so the object names given while building are part of the wiring.
 */
#include "mainwindow/dbinfoeditdlg.h"

#include "app/dialogkeys.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

DbInfoEditDlg::DbInfoEditDlg(QWidget *parent) : QDialog(parent)
{
    setupUi();
    // Must follow setupUi: it matches slots named on_<object>_<signal> against children that
    // already exist and bear their names. Renaming btnSeek, btnConfirm or btnCancel without its
    // slot would leave that button dead.
    QMetaObject::connectSlotsByName(this);
}

DbInfoEditDlg::~DbInfoEditDlg() = default;

void DbInfoEditDlg::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DbInfoEditDlg"));
    resize(600, 150);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("文件路径修正"));

    // Made with this as parent, so it becomes the dialog's own layout. The grid and the button row
    // start without a parent and are taken over by addLayout.
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(20, 20, 20, 20);

    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    labelLastPath = new QLabel(tr("原始路径："), this);
    labelLastPath->setObjectName(QStringLiteral("labelLastPath"));
    lEditlLastPath = new QLineEdit(this);
    lEditlLastPath->setObjectName(QStringLiteral("lEditlLastPath"));
    lEditlLastPath->setReadOnly(true);
    labelCurrPath = new QLabel(tr("修改后路径："), this);
    labelCurrPath->setObjectName(QStringLiteral("labelCurrPath"));
    lEditlCurrPath = new QLineEdit(this);
    lEditlCurrPath->setObjectName(QStringLiteral("lEditlCurrPath"));
    btnSeek = new QPushButton(tr("..."), this);
    btnSeek->setObjectName(QStringLiteral("btnSeek"));
    btnSeek->setFixedSize(80, 28);
    gridLayout->addWidget(labelLastPath, 0, 0);
    gridLayout->addWidget(lEditlLastPath, 0, 1);
    gridLayout->addWidget(labelCurrPath, 1, 0);
    gridLayout->addWidget(lEditlCurrPath, 1, 1);
    gridLayout->addWidget(btnSeek, 1, 2);
    gridLayout->setColumnStretch(0, 0);
    gridLayout->setColumnStretch(1, 1);
    verticalLayout->addLayout(gridLayout);

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    // The expanding spacer comes first and pushes both buttons to the right edge.
    buttonSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    buttonLayout->addItem(buttonSpacer);
    btnConfirm = new QPushButton(tr("确认"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setMinimumSize(100, 40);
    btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setMinimumSize(100, 40);
    buttonLayout->addWidget(btnConfirm);
    buttonLayout->addWidget(btnCancel);
    verticalLayout->addLayout(buttonLayout);
    // Return takes the path typed; the picker "..." never takes it.
    DialogKeys::setReturnButton(this, btnConfirm);
}

void DbInfoEditDlg::setOriginalPath(const QString &path)
{
    // Both edits change together, so a correction typed for one file cannot be returned for the
    // next.
    lEditlLastPath->setText(path);
    lEditlCurrPath->clear();
}

QString DbInfoEditDlg::getModifiedPath() const
{
    // Cancelling does not clear the edit, so only the dialog's result tells whether this text was
    // confirmed.
    return lEditlCurrPath->text();
}

void DbInfoEditDlg::on_btnSeek_clicked()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Gives "成像数据文件 (*.qsi)", the label and pattern form that QFileDialog expects.
    const QString filter = QStringLiteral("%1 (*%2)").arg(tr("成像数据文件"), QStringLiteral(".qsi"));
    const QString path = QFileDialog::getOpenFileName(this, tr("打开文件"), desktop, filter);
    // A cancelled picker returns an empty path, and whatever was typed before then stays. Only a
    // browsed path has its separators turned into forward slashes.
    if (!path.isEmpty() && QFileInfo::exists(path))
        lEditlCurrPath->setText(QDir::fromNativeSeparators(path));
}

void DbInfoEditDlg::on_btnConfirm_clicked()
{
    // Closes even when the edit is empty; judging the path is left to the caller.
    accept();
}

void DbInfoEditDlg::on_btnCancel_clicked()
{
    reject();
}
