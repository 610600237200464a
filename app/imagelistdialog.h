#pragma once

#include <QDialog>
#include <QStringList>

class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// A modal picker showing pictures with their names as large icons; returns the number of the chosen one.
class ImageListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ImageListDialog(QWidget *parent = nullptr);
    ~ImageListDialog() override;

    // names[i] is shown under the picture at paths[i]; the list is rebuilt when the dialog is next shown.
    void setImageList(const QStringList &names, const QStringList &paths);
    // 0-based; the item made current when the dialog is next shown.
    void setSelectedIndex(int index);
    void resetSelectedIndex();
    // 1-based picture number; 0 when nothing is selected.
    int getSelectedNumber() const;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_listWidgetImage_itemClicked(QListWidgetItem *item);
    void on_listWidgetImage_itemDoubleClicked(QListWidgetItem *item);
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();

private:
    void setupUi();
    void refillList();

    QVBoxLayout *m_verticalLayout = nullptr;
    QListWidget *m_listWidgetImage = nullptr;
    QWidget *m_buttonBar = nullptr;
    QHBoxLayout *m_horizontalLayout = nullptr;
    QSpacerItem *m_spacer = nullptr;
    QPushButton *m_btnConfirm = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QStringList m_names;
    QStringList m_paths;
    int m_selectedIndex = -1;
};
