/*
 * Keeps a folder, a suffix and a current name, from which the list of file names is rebuilt. The
 * setters that take a path change this state without rebuilding; setCurrentFile() and
 * openCurrentFile() do both.
 */
#pragma once

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// Shows the folder of the current data file and lists the files of the same kind in it, leaving out
// those that hold no more than their header.
class FileListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FileListWidget(QWidget *parent = nullptr);
    ~FileListWidget() override;

    void setCurrentFile(const QString &path);
    bool openCurrentFile(const QString &path);
    void setCurrentDirFromPath(const QString &path);
    void setCurrentFileNameFromPath(const QString &path);
    void setSuffixFromPath(const QString &path);
    void setSuffixFilter(const QString &filter, const QString &suffix);
    void refreshFileList();
    void removeFile(int row);
    void clearFileList();
    bool isEmptyDataFile(const QString &path) const;
    // Empty for a row out of range.
    QString getFilePath(int row) const;
    void resetSelectedIndex();

    QString getCurrentDir() const { return m_currentDir; }
    QString getCurrentFileName() const { return m_currentFileName; }
    QString getSuffix() const { return m_suffix; }
    int getFileCount() const { return m_fileNames.size(); }
    QStringList getFileNameList() const { return m_fileNames; }
    int getSelectedIndex() const { return m_selectedIndex; }

signals:
    // Carries no row or path: receivers read the choice through the getters.
    void selectedFile();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    // The name ties the slot to the child "listWidgetFileName"; renaming either one alone breaks
    // the connection.
    void on_listWidgetFileName_itemDoubleClicked(QListWidgetItem *item);

private:
    void setupUi();

    QGridLayout *m_gridLayout = nullptr;
    QLabel *m_labelCurrentDirName = nullptr;
    QLineEdit *m_editCurrentDir = nullptr;
    QListWidget *m_listWidgetFileName = nullptr;
    QString m_currentDir;
    QString m_currentFileName;
    // Without the dot; selects the files listed and decides the header size in isEmptyDataFile().
    QString m_suffix;
    QString m_filter;
    // Bare names without the folder, in the order of the rows.
    QStringList m_fileNames;
    // Row of the chosen file, -1 for none.
    int m_selectedIndex = -1;
};
