#pragma once

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// Asks for a depth to jump to on the image page, showing the file's depth range.
class SeekDepthSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SeekDepthSetupDlg(QWidget *parent = nullptr);
    ~SeekDepthSetupDlg() override;

    // Shows the three values in fixed notation with two decimals.
    void setParams(float startDepth, float stopDepth, float seekDepth);
    // The typed depth; 0 when the text is not a number.
    float getSeekDepth() const;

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
    QLabel *labelSeekDepth = nullptr;
    QLineEdit *lEditSeekDepth = nullptr;
    QLabel *labelSeekDepthUnit = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
