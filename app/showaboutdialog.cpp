/*
 * Builds the about box once, in the constructor: setupUi() lays out a single column of labels and
 * expanding spacers, all owned by the dialog or its layout, so the destructor has nothing to free.
 * The title and version texts come from static functions and can be read without making a dialog.
 */
#include "app/showaboutdialog.h"

#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "datafiles/miscutils.h"

ShowAboutDialog::ShowAboutDialog(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    setupUi();
    // Matches on_<object>_<signal> slots to children by object name, so it has to follow
    // setupUi(), which makes and names them.
    QMetaObject::connectSlotsByName(this);
}

ShowAboutDialog::~ShowAboutDialog() = default;

QString ShowAboutDialog::programTitle()
{
    return QStringLiteral("Orbis Viewer 钻孔全景图像分析系统");
}

QString ShowAboutDialog::versionText()
{
    return QStringLiteral("ORBISVIEWER-V") + QStringLiteral("1.0.0");
}

void ShowAboutDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ShowAboutDialog"));
    setWindowTitle(tr("关于软件"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(MiscUtils::getScaledSize(480, false), MiscUtils::getScaledSize(320, false));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(20);
    // Takes spare height together with the equal spacer at the bottom, so the labels keep their
    // own height and stay in the middle.
    m_topSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_verticalLayout->addItem(m_topSpacer);

    QFont font;
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPixelSize(MiscUtils::getScaledSize(20, false));

    // Row order is the order on screen; each row holds the address of the member that the loop
    // fills with its new label.
    const struct {
        QLabel **label;
        const char *name;
        QString text;
    } lines[] = {
        {&m_labelSoftwareName, "labelSoftwareName", programTitle()},
        {&m_labelSoftwareVersion, "labelSoftwareVersion", versionText()},
        {&m_labelWebsite, "labelWebsite", tr("www.kestrova.com")},
        {&m_labelCompanyName, "labelCompanyName", tr("Kestrova 科技有限公司")},
    };
    for (const auto &line : lines) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(line.name));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        label->setText(line.text);
        m_verticalLayout->addWidget(label);
        *line.label = label;
    }

    m_bottomSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_verticalLayout->addItem(m_bottomSpacer);
}
