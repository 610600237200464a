#pragma once

#include <QString>
#include <QStringList>

// The files that lie beside a survey (its gamma log, depth files, recording and companion file), found as
// Windows finds them: a name matches in any letter case. The probe's field software writes "ZK-07.QSI" with
// "ZK-07.GRD" and "ZK-07-1.QSV", other tools lower-case endings; a copy to this system keeps whatever case
// the names had, and its file system tells them apart.
class SiblingFile
{
public:
    // The name beside a data file: its folder + "/" + its base name (up to the first dot) + ending, as
    // written here (nothing is looked up).
    static QString besideName(const QString &dataFilePath, const QString &ending);

    // Every file (not folder) in path's folder whose name is path's own in any letter case: path's own name
    // first when it is there, the others in name order. A folder that may be entered but not listed (a shared
    // folder of mode 711, its files given by name) gives path alone when it is there: no other case can be found.
    static QStringList namesakes(const QString &path);
    // Of namesakes(path), the one Windows would open under path: path itself when it is there, else the only
    // namesake. Empty when there is none, or several differing only by case and none is path itself (which
    // one Windows would take cannot be told here).
    static QString pick(const QString &path, const QStringList &namesakes);
    // Of namesakes, those that are not picked, each "path：reason" for the user: several differing only by case
    // with none of them path itself (picked empty), or a name in another case beside the one picked.
    static QStringList unreadNamesakes(const QStringList &namesakes, const QString &picked);
    // pick(path, namesakes(path)).
    static QString find(const QString &path);
    // find(path), or path itself when nothing is found: the name to read, or to create a new file under.
    static QString resolve(const QString &path);
    // resolve(besideName(dataFilePath, ending)).
    static QString beside(const QString &dataFilePath, const QString &ending);
};
