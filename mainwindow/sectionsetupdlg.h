#pragma once

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// Asks for the length of the loaded window (image page and gamma page), showing the depth range it
// applies to. The caller checks the value it reads back.
class SectionSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SectionSetupDlg(QWidget *parent = nullptr);
    ~SectionSetupDlg() override;

    // Shows the three values in fixed notation with two decimals.
    void setParams(float startDepth, float stopDepth, float sectionLen);
    // The typed length; 0 when the text is not a number.
    float getSectionLen() const;

    // Kept with the form: an empty hook, building the form, and wiring the buttons by name only.
    void initialize();
    void setupUi();
    void connectSlots();

private slots:
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();

private:
    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *labelStartDepth = nullptr;
    QLineEdit *lEditStartDepth = nullptr;
    QLabel *labelStartDepthUnit = nullptr;
    QLabel *labelStopDepth = nullptr;
    QLineEdit *lEditStopDepth = nullptr;
    QLabel *labelStopDepthUnit = nullptr;
    QLabel *labelSectionLen = nullptr;
    QLineEdit *lEditSectionLen = nullptr;
    QLabel *labelSectionLenUnit = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
