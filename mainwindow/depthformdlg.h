#pragma once

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// The form shared by the section-length and depth-jump dialogs: the file's start and stop depth
// (read only), one editable value in metres, and the confirm and cancel buttons.
class DepthFormDlg : public QDialog
{
    Q_OBJECT
public:
    explicit DepthFormDlg(QWidget *parent = nullptr);
    ~DepthFormDlg() override;

protected:
    // Names of the editable row's label, edit and unit label, e.g. "labelSectionLen",
    // "lEditSectionLen", "labelSectionLenUnit".
    struct ValueRow {
        const char *labelName;
        const char *editName;
        const char *unitName;
        QString labelText;
    };
    void buildForm(const char *dialogName, const QString &title, const ValueRow &valueRow);
    // Shows the three values in fixed notation with two decimals.
    void setValues(float startDepth, float stopDepth, float value);
    // The typed value; 0 when the text is not a number.
    float typedValue() const;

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
    QLabel *labelValue = nullptr;
    QLineEdit *lEditValue = nullptr;
    QLabel *labelValueUnit = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
