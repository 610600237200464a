#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

// The template pre-edit dialog shown after an attitude measurement: the generated description, the
// attitude templates, and a click that puts a template at the head or the tail of the text.
class RockDescPreEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockDescPreEditDlg(QWidget *parent = nullptr);
    ~RockDescPreEditDlg() override;

    void clearData();
    void setData(QString currentText, QStringList templateTexts);
    void setCurrentIndex(int row);
    // The edited description; an empty text comes back as one blank.
    QString getDescText() const;

private slots:
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();
    void on_btnGroup_buttonClicked(int id);
    void on_plainTextEditDesc_textChanged();
    void onSelectIndexChanged(QTableWidgetItem *item);

private:
    void setupUi();
    void fillTemplateTable();

    QVBoxLayout *verticalLayout = nullptr;
    QLabel *labelRockTempList = nullptr;
    QTableWidget *tableWidgetRock = nullptr;
    QLabel *labelRockDesc = nullptr;
    QPlainTextEdit *plainTextEditDesc = nullptr;
    QGroupBox *groupBoxAddType = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QRadioButton *radioButtonHead = nullptr;
    QRadioButton *radioButtonTail = nullptr;
    QButtonGroup *btnGroup = nullptr;
    QWidget *widgetCtrl = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;

    QStringList m_listTemplate;
    QString m_strDesc;
    int m_nCurrentIndex = -1;
};
