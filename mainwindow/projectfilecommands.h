#pragma once

#include <QString>
#include <QStringList>

class DataBaseOperation;
class QWidget;

// The dialogs and questions of the project commands (new and open project, adding data files), kept
// out of the main window so that its slots stay thin: each step takes the window as the parent of
// its dialogs and hands back what the user chose.
class ProjectFileCommands
{
public:
    // Where pickers start when no remembered folder exists (see StartFolder::fallbackFolder).
    static QString desktopFolder();
    // "成像数据库文件 (*.db)" and "成像仪数据文件 (*.qsi)" (translated descriptions).
    static QString databaseFilter();
    static QString dataFileFilter();

    // File > New up to the open: the save dialog proposing "新建数据库" on the desktop (it asks before an existing
    // file is chosen); the answer's folder is remembered. Empty when cancelled.
    static QString chooseNewProject(QWidget *parent);
    // Removes the file the user agreed to replace with a new project, once nothing can call the new project off;
    // false (said to the user) where it cannot be removed.
    static bool clearNewProjectPath(QWidget *parent, const QString &path);
    // File > Open up to the open: the open dialog in the last project folder (the desktop when that is
    // gone); the folder of the answer is remembered. Empty when cancelled or no such file.
    static QString chooseExistingProject(QWidget *parent);
    // The add command's dialog in the last data-file folder; the first file's folder is remembered.
    static QStringList chooseDataFiles(QWidget *parent);

    // The add command after its dialog: the rebase and mirror questions, the refusals and the storage
    // of each file, under the wait cursor. Input to the window is dropped until the add ends, and a close of
    // the window asked for meanwhile is done then. Returns how many files were stored.
    static int addDataFiles(QWidget *parent, DataBaseOperation *db, const QStringList &files);

    // The rebase question's text for a file starting at depth metres, saying where "是" moves its start: to
    // rebasedDepth metres, its header's start depth.
    static QString rebaseQuestion(double depth, const QString &path, double rebasedDepth);
    static QString mirrorQuestion(const QString &path);
};
