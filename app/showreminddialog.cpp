/*
 * Builds a notice box around one label, which the constructor creates empty; setText() can
 * therefore be called at any time afterwards, and each call replaces the text before it.
 */
#include "app/showreminddialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ShowRemindDialog::ShowRemindDialog(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    setupUi();
    QMetaObject::connectSlotsByName(this);
}

ShowRemindDialog::~ShowRemindDialog() = default;

void ShowRemindDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ShowRemindDialog"));
    setWindowTitle(tr("提示"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A starting size only: the label does not wrap, so a line wider than this raises the layout's
    // minimum width and the dialog widens with it.
    resize(400, 200);

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(20);

    m_holder = new QWidget(this);
    m_horizontalLayout = new QHBoxLayout(m_holder);
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_label = new QLabel(m_holder);
    m_label->setStyleSheet(QStringLiteral("font:bold 16px \"Microsoft YaHei\";"));
    m_label->setAlignment(Qt::AlignCenter);
    m_horizontalLayout->addWidget(m_label);
    m_verticalLayout->addWidget(m_holder);
}

void ShowRemindDialog::setText(const QString &text)
{
    m_label->setText(text);
}
