#pragma once

#include <QString>

// Where the program keeps its settings, log and data folders.
class AppPaths
{
public:
    // The data root, ending in '/'. "C:/KESTROVA/ORBIS_VIEWER/" on Windows, "KESTROVA/ORBIS_VIEWER/"
    // under the user's data folder elsewhere; ORBIS_VIEWER_DATA_ROOT, when set, replaces it everywhere.
    static QString dataRoot();
    // dataRoot() + sub, e.g. subPath("etc/") or subPath("localDataDir/log.txt").
    static QString subPath(const QString &sub);
    // The free name a damaged or outdated file is moved aside to, in its own folder: "<base>_old.<suffix>",
    // then "<base>_old_2.<suffix>", ... Empty when no free name is left.
    static QString freeOldName(const QString &path);
    // Makes folder with any missing parents; false with why (the user's words) when one cannot be made.
    static bool makeFolder(const QString &folder, QString *why = nullptr);
    // Why a file or folder could not be made, in the user's words for the causes met in the field (errno).
    static QString systemReason(int error);
};
