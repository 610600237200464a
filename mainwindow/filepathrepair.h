#pragma once

#include <QString>

// Which corrected path the file path repair dialog's caller takes for a data file that has moved.
// Kept apart from the dialog so that the rule can be checked without a window.
class FilePathRepair
{
public:
    // The typed or browsed text with native separators turned into "/".
    static QString normalizedPath(const QString &typedPath);

    // The corrected path is taken only when, in this order: it is not empty; a file (not a folder)
    // exists there; its base name (the file name up to the first dot) equals the stored path's,
    // case-sensitively; its suffix (after the last dot) is exactly "qsi".
    static bool isAcceptable(const QString &storedPath, const QString &correctedPath);

    // The normalised corrected path when it is acceptable, else an empty text.
    static QString acceptedPath(const QString &storedPath, const QString &typedPath);
};
