#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSharedPointer>

#include "datafiles/rockdescinfo.h"

class MarkConflictNote;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpacerItem;
class RockDataTableHelper;

// The description edit dialog: the description texts of the marks stored for the open file. It edits the records
// the caller hands in and never touches the project database; a text is stored only by the two commit buttons.
class RockDescEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit RockDescEditDlg(QWidget *parent = nullptr);
    ~RockDescEditDlg() override;

    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    // An index outside the list leaves the dialog without a current record.
    void setCurrentIndex(int index);
    void clearRockDescList();
    // After a save that another program's change refused: the rows it met by id, as the project now holds them
    // (null: removed). Each is shown beside the text the user typed; a removed one can no longer be edited.
    void setStandingRows(const QHash<int, QSharedPointer<RockDescInfo>> &rows);

    // "缝宽", "产状", "矩形面积" for mark types 1 to 3, "未知类型" for any other.
    static QString typeName(int descType);

private slots:
    void on_btnConfirmCurr_clicked();
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();
    void onSelectIndexChanged(int index);

private:
    void setupUi();
    void refreshTable();
    void showCurrentRecord();
    RockDescInfo *currentRecord() const;

    QList<QSharedPointer<RockDescInfo>> m_rockDescList;
    int m_currentIndex = -1;

    QGridLayout *gridLayout = nullptr;
    RockDataTableHelper *tableWidget = nullptr;
    QLabel *labelRockDesc = nullptr;
    QPlainTextEdit *plainEditRockDesc = nullptr;
    MarkConflictNote *labelOtherProgram = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *btnConfirmCurr = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
