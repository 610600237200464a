#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

// The template pre-edit dialog shown before an attitude mark is stored. For now an empty dialog.
class RockDescPreEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockDescPreEditDlg(QWidget *parent = nullptr);
    ~RockDescPreEditDlg() override;

    void clearData();
    void setData(QString currentText, QStringList templateTexts);
    // The edited description; an empty text comes back as one blank.
    QString getDescText() const;
};
