/*
 * Fills a list with the files of one folder that share the current file's suffix. A path is split
 * into folder, name and suffix, and refreshFileList() rebuilds both m_fileNames and the visible
 * rows from these three. The two stay in step, so that one row number serves for both. Callers
 * hear of a new choice through selectedFile(), which setCurrentFile() emits and openCurrentFile()
 * does not.
 */
#include "app/filelistwidget.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

FileListWidget::FileListWidget(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // Has to follow setupUi(): the double-click slot is found by the list's object name, which is
    // set there.
    QMetaObject::connectSlotsByName(this);
}

FileListWidget::~FileListWidget() = default;

void FileListWidget::setupUi()
{
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setContentsMargins(2, 2, 2, 2);

    m_labelCurrentDirName = new QLabel(tr("当前目录"), this);
    m_labelCurrentDirName->setObjectName(QStringLiteral("labelCurrentDirName"));
    m_gridLayout->addWidget(m_labelCurrentDirName, 0, 0);

    m_editCurrentDir = new QLineEdit(this);
    m_editCurrentDir->setObjectName(QStringLiteral("editCurrentDir"));
    m_editCurrentDir->setEnabled(false);
    m_gridLayout->addWidget(m_editCurrentDir, 0, 1);

    m_listWidgetFileName = new QListWidget(this);
    m_listWidgetFileName->setObjectName(QStringLiteral("listWidgetFileName"));
    m_gridLayout->addWidget(m_listWidgetFileName, 1, 0, 1, 2);
}

void FileListWidget::resizeEvent(QResizeEvent *event)
{
    // The grid still follows the new size, since Qt hands a resize to the layout apart from this
    // handler.
    Q_UNUSED(event)
}

void FileListWidget::setCurrentFile(const QString &path)
{
    setCurrentFileNameFromPath(path);
    setCurrentDirFromPath(path);
    setSuffixFromPath(path);
    // Needs the name, folder and suffix set above; the signal comes last, so that receivers see
    // the finished list.
    refreshFileList();
    emit selectedFile();
}

bool FileListWidget::openCurrentFile(const QString &path)
{
    // A refused path leaves the folder, name, suffix and list as they were.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    setCurrentDirFromPath(path);
    setCurrentFileNameFromPath(path);
    setSuffixFromPath(path);
    refreshFileList();
    return true;
}

void FileListWidget::setCurrentDirFromPath(const QString &path)
{
    m_currentDir = QFileInfo(path).absolutePath();
    m_editCurrentDir->setText(m_currentDir);
}

void FileListWidget::setCurrentFileNameFromPath(const QString &path)
{
    m_currentFileName = QFileInfo(path).fileName();
}

void FileListWidget::setSuffixFromPath(const QString &path)
{
    // Only what follows the last dot, without the dot: "run.1.qnv" gives "qnv".
    m_suffix = QFileInfo(path).suffix();
    qDebug("刷新当前文件后缀 ... %s, %s", qUtf8Printable(path), qUtf8Printable(m_suffix));
}

void FileListWidget::setSuffixFilter(const QString &filter, const QString &suffix)
{
    // The rows shown do not change until refreshFileList() runs; setSuffixFromPath() replaces the
    // suffix given here.
    m_filter = filter;
    m_suffix = suffix;
}

bool FileListWidget::isEmptyDataFile(const QString &path) const
{
    static const QStringList withHeader{"qnv", "qsi", "qsg", "qsw"};
    // The header size goes by m_suffix and not by the path's own ending, so the suffix must be set
    // first. A "qnv" file of 512 bytes counts as empty and one of 513 does not; with a suffix
    // outside the list only 0 bytes do. A missing file has size 0 and counts as empty too.
    const qint64 headerSize = withHeader.contains(m_suffix) ? 512 : 0;
    return QFileInfo(path).size() <= headerSize;
}

void FileListWidget::refreshFileList()
{
    m_fileNames.clear();
    // Without a current file name nothing is listed and the widget ends up empty.
    if (!m_currentFileName.isEmpty()) {
        // Listed by name: the order the user sees does not depend on the file system.
        m_fileNames =
            QDir(m_currentDir)
                .entryList(QStringList{QStringLiteral("*.") + m_suffix}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    }
    // takeItem() gives the item up to the caller, so each one has to be deleted here.
    while (m_listWidgetFileName->count() > 0)
        delete m_listWidgetFileName->takeItem(0);

    bool currentRemoved = false;
    QStringList kept;
    for (const QString &name : qAsConst(m_fileNames)) {
        if (isEmptyDataFile(m_currentDir + tr("/") + name)) {
            if (name == m_currentFileName)
                currentRemoved = true;
        } else {
            kept << name;
        }
    }
    m_fileNames = kept;
    // When the current file was left out as empty, the first one kept takes its place; value(0)
    // gives an empty name when none is left.
    if (currentRemoved)
        m_currentFileName = m_fileNames.value(0);

    for (int i = 0; i < m_fileNames.size(); ++i) {
        // Building the item with the list as its parent appends it, which keeps row i equal to
        // index i in m_fileNames.
        auto *item = new QListWidgetItem(m_fileNames[i], m_listWidgetFileName);
        if (m_fileNames[i] == m_currentFileName) {
            m_listWidgetFileName->setCurrentItem(item);
            m_selectedIndex = i;
        }
    }
}

// Takes the row out of the list only; the file on disk stays and a later refresh can list it
// again.
void FileListWidget::removeFile(int row)
{
    // For a row out of range takeItem() gives null, and deleting null does nothing.
    delete m_listWidgetFileName->takeItem(row);
    if (row >= 0 && row < m_fileNames.size())
        m_fileNames.removeAt(row);
    // Keeps the index inside the shorter list: with 3 files and index 2, a removal leaves size 2
    // and index 1. Removing the last file left gives -1.
    if (m_selectedIndex >= m_fileNames.size())
        m_selectedIndex = m_fileNames.size() - 1;
    emit selectedFile();
}

// Emits nothing. With the name empty, a refresh lists no files until a new path is set.
void FileListWidget::clearFileList()
{
    m_listWidgetFileName->clear();
    m_fileNames.clear();
    m_currentDir.clear();
    m_currentFileName.clear();
    m_suffix.clear();
    m_selectedIndex = -1;
}

QString FileListWidget::getFilePath(int row) const
{
    if (row < 0 || row >= m_fileNames.size())
        return QString();
    return m_currentDir + tr("/") + m_fileNames[row];
}

void FileListWidget::resetSelectedIndex()
{
    // No row equals -1, so the next double click is reported even on the file chosen before.
    m_selectedIndex = -1;
}

void FileListWidget::on_listWidgetFileName_itemDoubleClicked(QListWidgetItem *item)
{
    Q_UNUSED(item)
    const int row = m_listWidgetFileName->currentRow();
    // A second double click on the chosen row is dropped, so that selectedFile() is not emitted
    // again for it.
    if (row == m_selectedIndex || !m_listWidgetFileName->currentItem())
        return;
    m_selectedIndex = row;
    m_currentFileName = m_listWidgetFileName->currentItem()->text();
    emit selectedFile();
}
