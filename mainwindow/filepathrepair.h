#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which corrected path the file path repair dialog's caller takes for a data file that has moved.
// Kept apart from the dialog so that the rule can be checked without a window.
class FilePathRepair
{
public:
    // The typed or browsed text with native separators turned into "/".
    static QString normalizedPath(const QString &typedPath);

    // The corrected path is taken only when, in this order: it is not empty; a file (not a folder)
    // exists there; its base name (the file name up to the first dot) equals the stored path's,
    // case-sensitively; its suffix (after the last dot) is "qsi" in any letter case (the field software
    // names its surveys ".QSI").
    static bool isAcceptable(const QString &storedPath, const QString &correctedPath);

    // The normalised corrected path when it is acceptable, else an empty text.
    static QString acceptedPath(const QString &storedPath, const QString &typedPath);
    // Why a corrected path is refused, for the user: a file that is there under another name is told that the
    // project keeps the survey's data under its file name, which must stay.
    static QString refusalText(const QString &storedPath, const QString &typedPath);

    // A project folder copied or moved elsewhere keeps its data files beside its database while the index
    // still names their old place. The file of the stored file's name in the database's folder (found in any
    // letter case of its name, as SiblingFile finds it) when the stored path names a place outside that folder
    // (the file there present or gone) and that file passes the corrected-path rule; else an empty text. A
    // stored file that is the same file (a link) gives nothing.
    static QString besideDatabase(const QString &databasePath, const QString &storedPath);

    // One index entry whose data file has a namesake beside the project database.
    struct Relocation {
        QString storedPath;
        QString besidePath;
        bool storedExists = false; // the file at the stored place is still there
    };
    // Every stored path that besideDatabase finds a namesake for, in the order given.
    static QList<Relocation> relocations(const QString &databasePath, const QStringList &storedPaths);
};
