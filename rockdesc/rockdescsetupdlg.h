#pragma once

#include <QDialog>
#include <QSharedPointer>

struct FileHeader;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

// The rock-description settings dialog: depth or elevation axis and the hole-mouth elevation of the open file,
// the attitude notation and angle display, the export layout and the decimals of depths, angles and areas.
// Nothing is written until the caller reads the dialog back after "确定".
class RockDescSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockDescSetupDlg(QWidget *parent = nullptr);
    ~RockDescSetupDlg() override;

    // Loads the controls from the record and the settings.
    void setData(QSharedPointer<FileHeader> *fileHeader);
    // Writes back what changed, the decimals included; returns the change bits (0x01 axis, 0x02 notation,
    // 0x04 angle display, 0x08 elevation, 0x10 export layout).
    int getData(QSharedPointer<FileHeader> *fileHeader);

    // The hole-mouth elevation as typed; false when it is no finite number.
    static bool parseElevation(const QString &text, double *value);
    // Elevations equal to a relative 1e-12 (compared as 1 + value) count as unchanged.
    static bool elevationChanged(double typed, double stored);

public slots:
    void accept() override;

private slots:
    void on_radioBtnDepth_toggled(bool checked);
    void on_radioBtnHigh_toggled(bool checked);

private:
    void setupUi();

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBoxDepth = nullptr;
    QGridLayout *gridLayout = nullptr;
    QRadioButton *radioBtnDepth = nullptr;
    QRadioButton *radioBtnHigh = nullptr;
    QLabel *labelStartDepth = nullptr;
    QLineEdit *lEditStartDepth = nullptr;
    QLabel *labelStartDepthUnit = nullptr;
    QLabel *labelAbsHigh = nullptr;
    QLineEdit *lEditAbsHigh = nullptr;
    QLabel *labelAbsHighUnit = nullptr;
    QGroupBox *groupBoxCZDesc = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QLabel *labelCZDescMode = nullptr;
    QComboBox *cBoxCZDescMode = nullptr;
    QLabel *labelCZDispMode = nullptr;
    QComboBox *cBoxCZDispMode = nullptr;
    QLabel *labelRockDescMode = nullptr;
    QComboBox *cBoxRockDescMode = nullptr;
    QGroupBox *groupBoxDecimalLen = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QLabel *labelDecimalDepth = nullptr;
    QComboBox *cBoxDecimalDepth = nullptr;
    QLabel *labelDecimalAngle = nullptr;
    QComboBox *cBoxDecimalAngle = nullptr;
    QLabel *labelDecimalArea = nullptr;
    QComboBox *cBoxDecimalArea = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;
};
