#pragma once

#include <QDialog>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// File path repair dialog (文件路径修正): shows the stored path of a data file that is no longer
// there and takes the corrected one, typed or browsed. It checks nothing: the caller decides
// whether the corrected path is taken (FilePathRepair).
class DbInfoEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit DbInfoEditDlg(QWidget *parent = nullptr);
    ~DbInfoEditDlg() override;

    // Shows the stored path and empties the corrected one left from the last use.
    void setOriginalPath(const QString &path);
    // The corrected path exactly as typed or browsed.
    QString getModifiedPath() const;

private slots:
    void on_btnSeek_clicked();
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();

private:
    void setupUi();

    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *labelLastPath = nullptr;
    QLineEdit *lEditlLastPath = nullptr;
    QLabel *labelCurrPath = nullptr;
    QLineEdit *lEditlCurrPath = nullptr;
    QPushButton *btnSeek = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    QSpacerItem *buttonSpacer = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
