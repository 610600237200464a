#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include "datafiles/grrockdescinfo.h"

class GrRockDataTableHelper;
class ImageListDialog;
class MarkConflictNote;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpacerItem;

// The gamma mark edit dialog: the description text and the rock legend of each gamma mark of the open file.
// It edits the records the caller hands in and never touches the project database: a picked legend is stored
// in its record at once, a text only through the two commit buttons.
class GrRockDescSelectDlg : public QDialog
{
    Q_OBJECT
    friend class TestGrRockDescSelectDlg; // points a legend at a picture that is missing
public:
    explicit GrRockDescSelectDlg(QWidget *parent = nullptr);
    ~GrRockDescSelectDlg() override;

    void setRockDescList(QList<QSharedPointer<GrRockDescInfo>> list);
    // An index outside the list leaves the dialog without a current record.
    void setCurrentIndex(int index);
    void clearRockDescList();
    // After a save that another program's change refused: the rows it met by id, as the project now holds them
    // (null: removed). Each is shown, text and legend, beside the user's own; a removed one can no longer be edited.
    void setStandingRows(const QHash<int, QSharedPointer<GrRockDescInfo>> &rows);

    // The text a commit stores: the box's text, a single blank for an empty box.
    static QString textToStore(const QString &boxText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btnConfirmCurr_clicked();
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();
    void onSelectIndexChanged(int index);
    void onLegendIndexChanged(int index);

private:
    void setupUi();
    void refreshTable();
    void showLegendPreview(int number);
    void showCurrentRecord();
    GrRockDescInfo *currentRecord() const;
    QString legendName(int number) const;
    bool isLegendNumber(int number) const;

    QList<QSharedPointer<GrRockDescInfo>> m_rockDescList;
    int m_currentIndex = -1;
    QStringList m_legendNames;
    QStringList m_legendPictures;
    ImageListDialog *m_imageListDlg = nullptr;

    QGridLayout *gridLayout = nullptr;
    GrRockDataTableHelper *tableWidget = nullptr;
    QLabel *labelRockDesc = nullptr;
    QPlainTextEdit *plainEditRockDesc = nullptr;
    QLabel *labelImageName = nullptr;
    QLabel *labelImage = nullptr;
    MarkConflictNote *labelOtherProgram = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *btnConfirmCurr = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
};
