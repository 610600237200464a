#pragma once

#include <QDialog>

class QLabel;
class QSpacerItem;
class QVBoxLayout;

// The about box: program title, version, web address and company, centred between two flexible spaces.
class ShowAboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShowAboutDialog(QWidget *parent = nullptr);
    ~ShowAboutDialog() override;

    // Product data shown by the box.
    static QString programTitle();
    static QString versionText();

private:
    void setupUi();

    QVBoxLayout *m_verticalLayout = nullptr;
    QSpacerItem *m_topSpacer = nullptr;
    QLabel *m_labelSoftwareName = nullptr;
    QLabel *m_labelSoftwareVersion = nullptr;
    QLabel *m_labelWebsite = nullptr;
    QLabel *m_labelCompanyName = nullptr;
    QSpacerItem *m_bottomSpacer = nullptr;
};
