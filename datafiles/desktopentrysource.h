#pragma once

#include <QStringList>

#include "datafiles/installedprogramsource.h"

// Installed programs as the desktop entries (".desktop" files) of the XDG application folders
// describe them: `Name` is the display name, `Path` (or else the folder of the program in `Exec`) the
// install location, given with a trailing '/'.
class DesktopEntrySource : public InstalledProgramSource
{
public:
    // The XDG application folders: $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS.
    DesktopEntrySource();
    // Application folders in XDG precedence order (first wins for the same desktop file id).
    explicit DesktopEntrySource(const QStringList &applicationFolders);

    static QStringList defaultApplicationFolders();

    // Folders of lower precedence are listed first, so that a user's own entries come last.
    QList<Entry> entries() const override;

    // Reads one desktop file; false when it is not a visible application entry.
    static bool readEntry(const QString &fileName, Entry &entry);

private:
    QStringList m_folders;
};
